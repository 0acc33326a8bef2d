#pragma once
// The supervisor and its loop: each pass lists the running programs and walks the four tools in
// order, starting every tool that is not seen running and waiting for it to show before the
// next; between passes it waits the configured interval, which the tray can cut short.

#include <functional>
#include <string>
#include <string_view>
#include <utility>

#include "supervision/loop_settings.h"
#include "supervision/platform.h"
#include "supervision/supervisor_state.h"
#include "supervision/tool_profile.h"

namespace supervision {

// Why the loop ended. In every case the program ends after it.
enum class CheckEnd {
    Quit,            // the user quit from the tray
    LauncherFailed,  // GW Launcher could not be started
    ListingFailed,   // a listing failed while waiting for a started tool
};

// How many one-second listings the loop waits for a started tool to show before it goes on
// with the next tool; the tool is tried again on the next pass.
inline constexpr int kToolAppearListings = 60;

// The loop's own notices.
std::string UnableToStartInLoopNotice(const ToolProfile& profile);
std::string ProcessListNotice(const ToolProfile& profile, std::string_view failure);
std::string IntervalWarningNotice();

class Main {
  public:
    // `before_last_notice` runs once, on the loop's thread, when supervision ends by itself
    // (GW Launcher could not be started, a listing failed while waiting for a tool): after
    // everything else the loop did and showed, just before the notice after which the program
    // ends. The start-up code gives up what marks a supervising copy there, so that the user
    // can start a corrected copy while that notice is still open. A quit from the tray does
    // not run it.
    Main(SupervisorState& state, Platform& platform, std::function<void()> before_last_notice = {})
        : state_(state), platform_(platform), before_last_notice_(std::move(before_last_notice)) {}

    // Runs on the main thread until the user quits or supervision cannot go on; reads the
    // settings loaded under the name "config" once, when it begins.
    CheckEnd Check();

  private:
    void EndByItself(std::string_view last_notice);

    SupervisorState& state_;
    Platform& platform_;
    std::function<void()> before_last_notice_;
};

}  // namespace supervision
