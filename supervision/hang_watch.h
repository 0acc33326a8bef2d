#pragma once
// The hang checks: every few seconds the windows of each watched tool are asked for an answer;
// a tool whose windows have answered none of the checks for the hang time set in config.ini
// is ended (that process alone) and started again by a pass at once. Off unless the player
// sets a hang time; never while keep-alive is paused or off.
//
// The checks run on a thread of their own: one check may wait five seconds for a frozen
// window, which neither the tray nor the loop's waits may do. The thread sleeps while there is
// nothing to check and ends at once when the user quits, a check in progress cut short.

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <thread>

#include "supervision/platform.h"
#include "supervision/shared_records.h"

namespace supervision {

// How often the windows are checked.
inline constexpr std::chrono::seconds kHangCheckEvery{5};

// The records the hang checks read and write.
struct HangRecords {
    SupervisorState& state;     // EXITED: the user has quit
    SettingsInForce& settings;  // the hang time
    KeepAlivePause& pause;      // no checks while paused
    WatchedTools& watched;      // what to check, and what did not answer
    PlayerNews& news;           // a hung tool's end, told
    EndReport& end_report;      // and shown and queued for the loop
    StatusSignal& status;       // wakes the checks for a tool watched now
    Wake& wake;

    static HangRecords Of(SharedRecords& records) {
        return {records.state, records.settings,   records.pause,  records.watched,
                records.news,  records.end_report, records.status, records.wake};
    }
};

class HangWatch {
  public:
    HangWatch(const HangRecords& records, Platform& platform)
        : records_(records), platform_(platform) {}
    ~HangWatch() { Stop(); }
    HangWatch(const HangWatch&) = delete;
    HangWatch& operator=(const HangWatch&) = delete;

    // Starts the thread; false when it could not be made (nothing is checked then).
    bool Start();
    // Ends the thread, soon after a check in progress is cut short. Called after the user has
    // quit.
    void Stop();

    // Whether checks are due now: a hang time set, keep-alive on and not paused.
    bool Due();
    // One round of checks, at the platform's time: asks each watched tool's windows, keeps the
    // status, and ends a tool that has been unresponsive for the hang time. With checks not
    // due, forgets what it had seen instead.
    void CheckRound();

  private:
    void Run();
    void Forget();

    HangRecords records_;
    Platform& platform_;
    // Per tool: the process being judged and when the first check of it that got no answer
    // began; nothing while it answers.
    struct Judged {
        std::uint32_t pid = 0;
        std::optional<std::chrono::milliseconds> silent_since;
    };
    std::array<Judged, kSlotCount> judged_{};
    std::thread thread_;
};

}  // namespace supervision
