#pragma once
// One chaos run of tarrowind.exe: the program in its home, what the run knows of every tool's
// processes (from the stand-ins' journals and the process list), what the run has told the
// program (settings, pause, Start with Windows), and the look taken a few times a second at
// the program from outside, after which every promise is checked.

#include <windows.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "harness.h"
#include "soak_layout.h"
#include "soak_probe_win32.h"
#include "soak_record.h"

namespace soak {

// Seconds since midnight, local time: the recent events carry the time of day only.
int SecondOfDay();
// a - b in seconds, across midnight.
int SecondsApart(int a, int b);

// One process of a tool, from its journal line on.
struct ToolProcess {
    e2e::ProcessIdentity id;
    int started_second = 0;    // of day, from its creation time
    Clock::time_point seen{};  // when its journal line was read
    bool by_hand = false;      // the run started it, not the program
    bool at_once = false;      // it took the file that ends it right after its start
    bool frozen = false;       // it took the file that stops its window answering
    // Made before the run removed such a file, after the copy that took it: a copy that
    // started in that moment (a restart right after keep-alive's start) may have taken it too,
    // and then its own end is told even while a restart runs.
    bool may_have_taken_behaviour = false;
    int alive_second = 0;      // of day, at the last look that found it running
    std::optional<Clock::time_point> ended;
    int ended_second = 0;                       // of day, at the look that found it gone
    std::optional<std::uint32_t> ended_by_run;  // the run ended it, with this exit code
    bool during_menu = false;  // ended while a tray entry that ends tools was under way
};

struct ToolTrack {
    std::vector<ToolProcess> processes;  // in journal order
    std::size_t journal_read = 0;        // bytes of the journal taken
    // A behaviour file written for the tool's next start (".exitcode", ".hang"), removed once a
    // start has taken it.
    std::optional<std::wstring> behaviour;
    bool behaviour_freezes = false;
    // When the run removed the last such file (FILETIME ticks, as the journal's creation times).
    std::optional<ULONGLONG> behaviour_removed_at;
    // Listed by image name this look, whether or not its journal line is in yet.
    bool listed = false;
    // The keep-alive promise: since when the tool has been missing while it should run, and the
    // longest interval in force since.
    std::optional<Clock::time_point> missing_since;
    int missing_interval = 0;
    bool missing_reported = false;
    // Two of the program's copies at once: since when, and which.
    std::optional<Clock::time_point> doubled_since;
    bool doubled_reported = false;
    // The status promise: what the status should say, since when, and whether told.
    std::string expected_status;
    Clock::time_point expected_since{};
    bool status_reported = false;
};

class Soak {
  public:
    explicit Soak(std::uint64_t seed);
    ~Soak();
    Soak(const Soak&) = delete;
    Soak& operator=(const Soak&) = delete;

    // Starts the program and waits for its tray window; false (with a failure) when it fails.
    bool Start();
    // Takes actions for `minutes`, then lets the tools settle, quits and checks the end.
    void Run(double minutes);

    // --- for the actions
    RunRecord& record() { return record_; }
    const Layout& layout() const { return layout_; }
    const Settings& settings() const { return settings_; }
    bool paused() const { return paused_; }
    bool startup_on() const { return startup_on_; }
    std::array<ToolTrack, kToolCount>& tools() { return tools_; }

    // Looks at the program and checks every promise; about 150 ms.
    void Tick();
    // Ticks for `duration`.
    void Idle(Clock::duration duration);
    // Picks a tray entry the scripted way.
    void Post(int id);
    // Waits, ticking, for the notice an action calls for: a box whose text `accepts` takes;
    // `read` gets the text before OK is pressed. Any other box is a broken promise.
    void AwaitNotice(const std::string& what,
                     const std::function<bool(const std::string&)>& accepts,
                     const std::function<void(const std::string&)>& read = {});
    // The newest of the program's own running copies of `tool`, or of any copy with `any`.
    std::optional<e2e::ProcessIdentity> NewestCopy(std::size_t tool, bool any = false) const;
    // Ends that process with `code`, the way a crash or a close leaves it.
    void EndWithCode(std::size_t tool, const e2e::ProcessIdentity& process, std::uint32_t code);
    // Ends several processes, each of its tool, with `code`, one `apart` after the other, and
    // holds them ended for `held` before letting them go.
    void EndTogether(const std::vector<std::pair<std::size_t, e2e::ProcessIdentity>>& copies,
                     std::uint32_t code, std::chrono::milliseconds apart,
                     std::chrono::milliseconds held);
    // Starts a copy of `tool` as a player would, double-clicking it.
    void StartByHand(std::size_t tool);
    bool HasLiveHandCopy(std::size_t tool) const;
    // Puts a behaviour file beside the tool for its next start.
    void SetBehaviour(std::size_t tool, std::wstring_view extension, const std::string& text);
    // Settings the program takes from now on (after a reload's notice).
    void Apply(const Settings& settings);
    void SetPaused(bool paused);
    void SetStartupOn(bool on) { startup_on_ = on; }
    // While a tray entry that ends tools runs, the ends it causes are the program's.
    void SetMenuUnderWay(bool on) { menu_under_way_ = on; }
    // No status is expected until the next look after `Settle`: a reload is under way.
    void HoldStatus(bool hold);
    // Checks the text of the Recent events notice, asked for at `asked_second` of the day,
    // against the starts and ends of the run.
    void CheckRecentEvents(const std::string& text, int asked_second);
    // Starts the program a second time from its folder: it must end at once, silently.
    void StartSecondCopy();

    DWORD program_pid() const { return program_ ? program_->pid() : 0; }

  private:
    void Observe();
    void ReadJournal(std::size_t tool, const std::map<std::string, std::vector<DWORD>>& listed);
    void CheckPromises();
    void CheckCopies(std::size_t tool, Clock::time_point now);
    void CheckKeepAlive(std::size_t tool, Clock::time_point now);
    void CheckStatus(Clock::time_point now);
    void CheckNotices();
    void CheckFigures(const char* when);
    bool ShouldRun(std::size_t tool) const;
    std::string ExpectedStatus(std::size_t tool) const;
    std::string ExpectedTitle() const;
    void Finish();
    // Reports a break unless the same `finding` has been reported before.
    void BreakOnce(const std::string& promise, const std::string& finding, const std::string& seen);
    void PrintFigures(const char* when, const Figures& figures) const;

    Layout layout_;
    std::unique_ptr<e2e::Child> program_;
    HWND tray_ = nullptr;
    HANDLE handle_ = nullptr;
    RunRecord record_;
    std::mt19937_64 random_;
    Settings settings_;
    bool paused_ = false;
    bool startup_on_ = false;
    bool menu_under_way_ = false;
    bool status_held_ = false;
    bool awaiting_notice_ = false;
    std::array<ToolTrack, kToolCount> tools_{};
    std::string expected_title_;
    Clock::time_point title_since_{};
    bool title_reported_ = false;
    std::string status_;  // the tray window's text at the last look
    bool program_gone_reported_ = false;
    std::vector<std::unique_ptr<e2e::Child>> by_hand_;
    std::optional<Figures> baseline_;
    Figures first_{};
    bool figures_reported_ = false;
    std::set<std::string> told_findings_;
    friend class Actions;
};

}  // namespace soak
