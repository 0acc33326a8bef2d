#pragma once
// What the tray asks of supervision: each entry of the menu is one call here, and supervision
// does every step of it. The tray keeps the menu, the icon, the notices and their words; it
// reads the status, the balloons and the recent events through here too, and never reaches
// into the records themselves.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "process/process_services.h"
#include "supervision/platform.h"
#include "supervision/restarts.h"
#include "supervision/shared_records.h"
#include "supervision/tool_profile.h"

namespace supervision {

class PlayerActions {
  public:
    PlayerActions(SharedRecords& records, Platform& platform)
        : records_(records), platform_(platform) {}

    // "Restart all": see RestartAllTools.
    std::optional<process::ListingFailure> RestartAll();
    // A tool's restart entry: see RestartOneTool.
    RestartOutcome RestartTool(Tool tool);

    // Pauses keep-alive (passes start nothing until it resumes), or resumes it with a pass at
    // once; the change is told in the events first.
    void TogglePause();
    bool Paused() const { return records_.pause.Paused(); }

    // Reads config.ini again by the start-up rules. Loaded: the new settings are in force at
    // once and the loop runs a pass (one that only looks while keep-alive is paused); not
    // loaded: the settings in use are kept and the notice that says why is handed back. Either
    // way an event tells it.
    std::optional<std::string> Reload();

    // The quit entry, in two steps: with close_all_executables_on_exit on, the tools are ended
    // first (nothing, or the listing's failure); then the loop is told to end, whatever
    // happened before.
    std::optional<process::ListingFailure> EndToolsBeforeQuit();
    void Quit();

    // --- what the tray shows
    std::vector<std::string> RecentEvents(std::size_t count) const;
    std::string ConfigPath() const { return records_.settings.ConfigPath(); }
    StatusView Status() { return TakeStatus(records_.Status()); }
    std::vector<Balloon> TakeBalloons() { return records_.news.TakeBalloons(); }
    // Called after every change of the status, on the thread that made it (see StatusSignal).
    void SetStatusListener(std::function<void()> listener);
    // The user has quit: what is still open goes without asking.
    bool ProgramEnding() const { return records_.state.EXITED.load(); }

  private:
    RestartRecords Restarts() { return {records_.settings, StartRecordsOf(records_)}; }

    SharedRecords& records_;
    Platform& platform_;
};

}  // namespace supervision
