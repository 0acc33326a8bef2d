#pragma once
// The supervisor and its loop: each pass lists the running programs and walks the four tools in
// order, starting every tool that is not seen running and waiting for it to show before the
// next; between passes it waits the configured interval, which the tray can cut short.

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "supervision/loop_settings.h"
#include "supervision/loop_waits.h"
#include "supervision/pass.h"
#include "supervision/platform.h"
#include "supervision/shared_records.h"
#include "supervision/tool_profile.h"

namespace supervision {

// Why the loop ended. In every case the program ends after it.
enum class CheckEnd {
    Quit,            // the user quit from the tray
    LauncherFailed,  // GW Launcher could not be started
    ListingFailed,   // a listing failed while waiting for a started tool
};

// The loop's own notices.
std::string IntervalWarningNotice();
std::string HangTimeWarningNotice();

class Main {
  public:
    // `before_last_notice` runs once, on the loop's thread, when supervision ends by itself
    // (GW Launcher could not be started, a listing failed while waiting for a tool): after
    // everything else the loop did and showed, just before the notice after which the program
    // ends. The start-up code gives up what marks a supervising copy there, so that the user
    // can start a corrected copy while that notice is still open. A quit from the tray does
    // not run it.
    //
    // The loop reads and writes most of the shared records: it hands each step only the ones
    // that step uses.
    Main(SharedRecords& records, Platform& platform, std::function<void()> before_last_notice = {})
        : records_(records),
          requests_(LoopRequests::Of(records)),
          platform_(platform),
          before_last_notice_(std::move(before_last_notice)) {}

    // Runs on the main thread until the user quits or supervision cannot go on; takes the
    // settings in force at the start of every pass.
    CheckEnd Check();

  private:
    // When each tool last had an early pass, on the platform's clock.
    using EarlyPasses = std::array<std::optional<std::chrono::milliseconds>, kSlotCount>;

    void EndByItself(std::string_view last_notice);
    // The wait between two passes with keep-alive on: the interval, cut short by the tray or by
    // a watched tool that ended. A game client that shows its window meanwhile gets Toolbox
    // at once, and the wait goes on. Nothing when the user has quit.
    std::optional<PassKind> WaitBetweenPasses(const Settings& settings,
                                              std::chrono::seconds interval, EarlyPasses& early,
                                              std::vector<std::uint32_t>& ended);
    // Toolbox into the clients that have just become ready, with the switch on and
    // keep-alive not paused.
    void ToolboxIntoNewClients(const Settings& settings, std::chrono::seconds interval);
    // Takes the reported exits (their processes into `ended`); true when one of them calls for
    // a pass now.
    bool TakeEarlyPass(std::chrono::milliseconds now, std::chrono::seconds interval,
                       EarlyPasses& early, std::vector<std::uint32_t>& ended);

    SharedRecords& records_;
    LoopRequests requests_;
    Platform& platform_;
    std::function<void()> before_last_notice_;
};

}  // namespace supervision
