#pragma once
// The state that the supervision loop, the start procedures and the tray actions share. The
// loop runs on the main thread and the tray on its own (and, on Windows, the exits of the tools
// are reported from a watching thread), so everything here is read and replaced only as whole
// values under one lock, readers get copies, and the flags are atomic. No lock is ever held
// across a notice, a listing, a start or a wait.

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "process/process_services.h"
#include "supervision/event_log.h"
#include "supervision/tool_ends.h"
#include "supervision/tool_exit.h"

namespace supervision {

struct Settings;
using SettingsPtr = std::shared_ptr<const Settings>;

// What ends a wait early:
//   Exit         a quit alone (the short pauses inside a pass, which leave everything else for
//                the wait between passes);
//   ExitOrPass   a quit, a pass asked for (restart all, resume, reload) or a tool that ended;
//   ExitOrFree   a quit, or the end of every action of the player's that holds the loop's starts.
enum class WakeOn { Exit, ExitOrPass, ExitOrFree };

// What the status line of each tool and the title are made of, at one moment.
struct StatusView {
    SettingsPtr settings;
    std::array<bool, kSlotCount> running{};
    std::array<int, kSlotCount> restarts{};
    // Waiting for the player after a declined request for administrator rights.
    std::array<bool, kSlotCount> declined{};
    // Running, but its windows did not answer the last check.
    std::array<bool, kSlotCount> not_responding{};
    bool paused = false;
    // Counts the changes: two views with the same generation show the same status.
    std::uint64_t generation = 0;
};

class SupervisorState {
  public:
    // The tool's image name, or nothing until a start procedure has split its path (or when
    // the last split found no separator).
    std::optional<std::string> ImageName(Slot slot) const;
    void SetImageName(Slot slot, std::optional<std::string> name);

    // The latest full listing taken by the loop, or nothing before the first one.
    std::optional<process::Listing> ProcessNameList() const;
    void SetProcessNameList(process::Listing listing);

    // --- settings
    // The settings in force. Before any were set, those of the config loaded under the name
    // "config" are taken (and kept).
    SettingsPtr CurrentSettings();
    // Puts new settings in force, whole; the loop sees them at its next look and, when `wake`,
    // runs a pass at once.
    void ReplaceSettings(SettingsPtr settings, bool wake);
    // Counts the replacements: the loop compares it to know that the settings changed.
    std::uint64_t SettingsGeneration() const;
    // Where the settings come from: the config.ini that a reload reads again.
    std::string ConfigPath() const;
    void SetConfigPath(std::string path);

    // --- requests from the tray
    // Sets FORCE ("Restart all") and wakes the loop's wait at once; the wait takes it.
    void RequestPass();
    // Sets EXITED (the user has quit) and wakes the loop's wait at once.
    void RequestExit();
    // Takes and clears FORCE in one step, so a request is seen exactly once.
    bool TakeForce() { return FORCE.exchange(false); }
    // Pauses keep-alive, or resumes it with a pass at once.
    void SetPaused(bool paused);
    bool Paused() const { return PAUSED.load(); }
    bool TakeResume() { return RESUME.exchange(false); }

    // --- the player's own actions that end tools
    // While one is under way the loop starts nothing: it would start a tool that the action is
    // about to end, or a second copy beside the one the action starts. Holds nest. Both
    // return once no start of the loop's is under way any more, so that the action's own
    // listing sees every tool the loop has started.
    void BeginOwnAction();
    void EndOwnAction();
    bool StartsHeld() const { return holds_.load() > 0 || QUITTING.load(); }
    // A quit that ends the tools: from now on the loop starts nothing, ever.
    void BeginQuit();
    // The loop's side: false, and nothing to end, while starts are held; otherwise a start may
    // go ahead, and EndLoopStart must follow it.
    bool TryBeginLoopStart();
    void EndLoopStart();

    // --- tool exits, reported as they happen
    // Also tells the player: an event, at `at`, and a balloon when the end calls for one.
    void ReportToolExit(ToolExit exit, TimeOfDay at);
    std::vector<ToolExit> TakeToolExits();

    // --- what the player is told
    // Adds one line to the recent events.
    void RecordEvent(TimeOfDay at, std::string_view text);
    // The newest `count` events, oldest first, each "HH:MM:SS text".
    std::vector<std::string> RecentEvents(std::size_t count) const;
    // Adds a balloon for the tray to show.
    void ShowBalloon(Balloon balloon);
    // The balloons not shown yet, oldest first; the tray takes them as it takes the status. A
    // tray that cannot show them lets them go: the events hold the same news.
    std::vector<Balloon> TakeBalloons();

    // --- what the tray shows
    void SetRunning(Slot slot, bool running);
    void CountRestart(Slot slot);

    // --- the process the exit watch holds for each tool, for the hang checks
    void SetWatchedProcess(Slot slot, std::optional<std::uint32_t> pid);
    // The tool's process whose end was seen last (reported, or ended as hung).
    std::optional<std::uint32_t> LastEnded(Slot slot) const;
    std::array<std::optional<std::uint32_t>, kSlotCount> WatchedProcesses() const;

    // --- tools whose windows stopped answering
    // Only while `pid` is still the tool's watched process: an end seen meanwhile has the last
    // word.
    void SetNotResponding(Slot slot, std::uint32_t pid, bool not_responding);
    // A hung tool's process was ended: the loop runs a pass at once, which starts it again
    // (a keep-alive restart), and counts `pid` as gone even while a listing still shows it.
    void RequestHangPass(std::uint32_t pid);
    // The processes ended as hung since the last call; empty: no pass asked for.
    std::vector<std::uint32_t> TakeHangEnds();

    // Waits until the status changes from generation `seen`, the user quits, or `length` has
    // passed (nothing: without end). For the hang checks' thread, which sleeps while it has
    // nothing to check.
    void WaitForStatusChange(std::uint64_t seen, std::optional<std::chrono::milliseconds> length);
    std::uint64_t StatusGeneration() const { return status_generation_.load(); }

    // --- tools that need administrator rights the player declined to give
    // Keep-alive starts such a tool no more (no prompt, no notice) until the player asks for
    // it again: its restart entry, Restart all, a reload, or a copy of it seen running.
    void SetDeclined(Slot slot, bool declined);
    bool Declined(Slot slot) const;
    void ClearDeclined();
    StatusView Status();
    // Called after every change of the status, on the thread that made it and without a lock
    // held; the tray wakes its thread there (see tray::StatusFeed). Set once, before the
    // threads start.
    void SetStatusListener(std::function<void()> listener);

    // Waits until `length` has passed (nothing: without end) or a request that `wake_on` names
    // is set, whichever comes first; a request set before the call ends it at once. Flags are
    // left as they are: the caller looks at them. Measured on the steady clock.
    void WaitForRequest(std::optional<std::chrono::milliseconds> length, WakeOn wake_on);

    // True when a request that `wake_on` names is set.
    bool Requested(WakeOn wake_on) const;

    std::atomic<bool> INITIALIZED{false};
    std::atomic<bool> FORCE{false};
    std::atomic<bool> EXITED{false};
    std::atomic<bool> PAUSED{false};
    std::atomic<bool> RESUME{false};
    std::atomic<bool> QUITTING{false};

  private:
    // Sets a flag (or anything else `change` does) under the wake lock and wakes the wait.
    template <typename Change>
    void Wake(Change&& change);
    void StatusChanged();
    // With the lock held.
    void PushBalloon(Balloon balloon);
    void AwaitNoLoopStart();

    // Only for waking the wait: the requests take it briefly so that a request cannot slip in
    // between the waiter's look at the flags and its sleep.
    std::mutex wake_mutex_;
    std::condition_variable wake_;
    std::atomic<int> holds_{0};
    std::atomic<int> loop_starts_{0};
    std::condition_variable starts_done_;
    std::atomic<bool> exits_pending_{false};
    std::atomic<bool> hang_pending_{false};
    std::condition_variable status_changed_;
    std::atomic<std::uint64_t> settings_generation_{0};
    std::atomic<std::uint64_t> status_generation_{0};

    mutable std::mutex mutex_;
    std::array<std::optional<std::string>, kSlotCount> image_names_;
    std::optional<process::Listing> process_name_list_;
    SettingsPtr settings_;
    std::string config_path_;
    std::vector<ToolExit> exits_;
    std::array<bool, kSlotCount> running_{};
    std::array<int, kSlotCount> restarts_{};
    std::array<bool, kSlotCount> declined_{};
    std::array<bool, kSlotCount> not_responding_{};
    std::array<std::optional<std::uint32_t>, kSlotCount> watched_{};
    std::array<std::optional<std::uint32_t>, kSlotCount> last_ended_{};
    std::vector<std::uint32_t> hang_ends_;
    std::function<void()> status_listener_;
    EventLog events_;
    ToolEndJudge end_judge_;
    std::vector<Balloon> balloons_;
};

}  // namespace supervision
