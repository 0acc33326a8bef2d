/*
 * Runs the program for a set time under randomly drawn actions and checks, from outside the
 * process, that it keeps its promises. Start must succeed before Run: it writes the config, starts
 * the program and finds the tray window that later posts and status reads go through. Run
 * alternates waiting with actions, and each wait is a chain of Ticks: Observe fills the tool
 * tracks from process list, journals and tray text, then CheckPromises judges them and hands
 * breaks to the record. Actions change the run's own expectations through Apply, SetPaused,
 * SetBehaviour and the like, so the checks know what to expect. Finish quits the program and
 * prints the totals.
 */
#include "soak_run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <sstream>
#include <thread>

#include "soak_actions.h"

namespace soak {
namespace {

using namespace std::chrono_literals;

// The pause after each look, and so the resolution of all that is observed: a start or an end is
// known only to lie between two looks.
constexpr auto kLook = 150ms;
// The status follows every change within a second; half a second more for the look itself.
constexpr auto kStatusWithin = 1500ms;
// Extra time for the moments when the program already reports a tool as running while the process
// list or the journal does not show it yet. CheckKeepAlive adds it to its bound; CheckStatus uses
// it in place of kStatusWithin.
constexpr auto kStartShowsWithin = 5s;
// Two copies of the program's own are allowed while one ends and the next starts, never longer.
constexpr auto kDoubledFor = 1s;
// Private bytes, handles and threads are taken as the baseline after this.
constexpr auto kWarmUp = 30s;
// The memory limit is baseline times this factor plus the slack: a baseline of 8 MiB allows 12 MiB
// plus 2 MiB, so 14 MiB. The fixed part keeps a small baseline from making the limit too tight.
constexpr double kMemoryFactor = 1.5;
constexpr std::uint64_t kMemorySlack = 2 << 20;
// Counted in handles; CheckFigures multiplies it by the step of the measure in use, which gives 50
// or 200.
constexpr std::uint64_t kHandleSlack = 50;
constexpr std::uint64_t kThreadSlack = 8;
// The break texts in Finish spell out these 3 s, so a change here has to be made there as well.
constexpr auto kQuitWithin = 3000ms;
// How long a late Quit is waited for before it is taken as never ending.
constexpr auto kQuitLateWithin = 30000ms;
// The command id posted to the tray window to quit; it has to stay equal to the id the program
// handles as Quit.
constexpr int kQuitId = 8;

std::string WindowText(HWND window) {
    // The length leaves out the terminator, hence the extra character in the buffer. The text can
    // change between the two calls, so the final size comes from what was really copied; a failure
    // gives an empty string.
    const int length = GetWindowTextLengthW(window);
    std::wstring text(static_cast<std::size_t>(std::max(length, 0)) + 1, L'\0');
    const int got = GetWindowTextW(window, text.data(), static_cast<int>(text.size()));
    text.resize(static_cast<std::size_t>(std::max(got, 0)));
    return e2e::Narrow(text);
}

// Seconds since local midnight, without a date: 01:02:03 gives 3723. Compare two such values with
// SecondsApart, not by plain subtraction, or midnight breaks the result.
int SecondOfDayAt(const SYSTEMTIME& time) {
    return time.wHour * 3600 + time.wMinute * 60 + time.wSecond;
}

// The local time of day of a FILETIME in UTC.
int SecondOfDayOf(ULONGLONG ticks) {
    // A FILETIME holds the 64-bit tick count as two 32-bit halves, so the cast keeps the low half
    // and the shift gives the high one.
    FILETIME utc{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
    FILETIME local{};
    SYSTEMTIME time{};
    // A time that cannot be converted falls back to the present second, so callers get a usable
    // time of day in either case.
    if (!FileTimeToLocalFileTime(&utc, &local) || !FileTimeToSystemTime(&local, &time)) {
        return SecondOfDay();
    }
    return SecondOfDayAt(time);
}

// Eight digits with leading zeros: 5 becomes 0x00000005. That is ten characters and the
// terminator, which fit the buffer.
std::string Hex(std::uint32_t code) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", code);
    return text;
}

// The part of a status line after "<tool>: " up to a restart count.
std::string StatusOf(const std::string& status, const std::string& name) {
    // The name has to open the line, so a mention further in does not count. "X: running,
    // restarted 2" gives "running" for X; without a comma the whole rest of the line is taken.
    std::istringstream lines(status);
    std::string line;
    const std::string prefix = name + ": ";
    while (std::getline(lines, line)) {
        if (line.rfind(prefix, 0) == 0) {
            std::string state = line.substr(prefix.size());
            return state.substr(0, state.find(','));
        }
    }
    // Equal to none of the states ExpectedStatus can ask for, so a missing line counts as a
    // disagreement and shows up in the report.
    return "(no line)";
}

std::string FirstLine(const std::string& text) {
    return text.substr(0, text.find('\n'));
}

// Takes a copy and turns line ends into bars, so that a multi-line status or notice fits into one
// line of a break.
std::string OneLine(std::string text) {
    std::replace(text.begin(), text.end(), '\n', '|');
    return text;
}

// How long ago a process was made, from its creation time.
Clock::duration AgeOf(ULONGLONG created) {
    FILETIME now{};
    GetSystemTimeAsFileTime(&now);
    // Both times are in units of 100 ns, so dividing the difference by 10 gives microseconds:
    // 25,000,000 ticks are 2.5 s. A creation time ahead of the clock counts as age zero, since the
    // unsigned subtraction would wrap.
    const ULONGLONG ticks = (ULONGLONG{now.dwHighDateTime} << 32) | now.dwLowDateTime;
    return std::chrono::duration_cast<Clock::duration>(
        std::chrono::microseconds(ticks > created ? (ticks - created) / 10 : 0));
}

// The processes the run knows of a tool, newest last, for a break's report.
std::string Processes(const ToolTrack& track) {
    std::string text;
    // Only the last four are listed to keep the report short: with six known processes the loop
    // begins at index 2.
    const std::size_t first = track.processes.size() > 4 ? track.processes.size() - 4 : 0;
    for (std::size_t i = first; i < track.processes.size(); ++i) {
        const ToolProcess& process = track.processes[i];
        text += ' ';
        text += std::to_string(process.id.pid);
        text += process.by_hand ? " by hand" : "";
        text += process.at_once ? " at once" : "";
        text += process.frozen ? " frozen" : "";
        text += process.ended ? " ended" : " runs";
        text += process.ended_by_run ? " by the run;" : ";";
    }
    return text;
}

}  // namespace

int SecondOfDay() {
    SYSTEMTIME now{};
    GetLocalTime(&now);
    return SecondOfDayAt(now);
}

// Signed distance from b to a by the shorter way round the clock, positive when a is later. For a
// = 5 and b = 86395 the plain difference is -86390, and adding a day gives 10: ten seconds apart
// across midnight.
int SecondsApart(int a, int b) {
    int apart = (a - b) % 86400;
    if (apart > 43200) {
        apart -= 86400;
    } else if (apart < -43200) {
        apart += 86400;
    }
    return apart;
}

// Record and generator get the same seed, so the seed printed in the summary is the one that
// repeats the run's draws.
Soak::Soak(std::uint64_t seed) : record_(seed, Clock::now()), random_(seed) {}

Soak::~Soak() {
    if (handle_ != nullptr) {
        CloseHandle(handle_);
    }
    program_.reset();
    by_hand_.clear();
    // The program leaves its tools running when it quits; so must they go with the home.
    const auto listed = e2e::ProcessesByImage();
    // Goes by image name and not by the tracks, so that a process whose journal line was never
    // read is ended too.
    for (const ToolInfo& tool : kTools) {
        if (const auto found = listed.find(tool.image); found != listed.end()) {
            for (DWORD pid : found->second) {
                e2e::EndProcess(e2e::IdentityOf(pid));
            }
        }
    }
}

// Returns false after recording a test failure, at the first step that does not work. The config
// comes first because the program is started on it; the tracks and clocks are set last, once there
// is a program to judge.
bool Soak::Start() {
    layout_.WriteConfig(settings_);
    // Also true for a failure recorded earlier in the same test, not just for one from
    // WriteConfig.
    if (::testing::Test::HasFailure()) {
        return false;
    }
    program_ = std::make_unique<e2e::Child>(e2e::Child::Start(layout_.exe()));
    if (!program_->started()) {
        ADD_FAILURE() << "CreateProcessW failed: " << program_->start_error();
        return false;
    }
    const auto found = e2e::WaitFor([&] {
        // Passing the last window found as the starting point walks through all top-level windows
        // of this class. The process id decides, because another running copy would own a window
        // of the same class. On a match tray_ keeps that window for the rest of the run.
        tray_ = FindWindowExW(nullptr, nullptr, L"TarrowindTray", nullptr);
        for (; tray_ != nullptr; tray_ = FindWindowExW(nullptr, tray_, L"TarrowindTray", nullptr)) {
            DWORD pid = 0;
            GetWindowThreadProcessId(tray_, &pid);
            if (pid == program_->pid()) {
                return true;
            }
        }
        return false;
    });
    if (!found) {
        ADD_FAILURE() << "no TarrowindTray window\n" << e2e::PrefixState();
        return false;
    }
    // Kept open for the whole run, since each TakeFigures reads through it; the destructor closes
    // it.
    handle_ = OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ | PROCESS_DUP_HANDLE, FALSE,
                          program_->pid());
    if (handle_ == nullptr) {
        ADD_FAILURE() << "cannot open the program's process";
        return false;
    }
    const auto now = Clock::now();
    // Every tool counts as missing from this moment, so the first start is held to the same bound
    // as a later restart.
    for (ToolTrack& track : tools_) {
        track.missing_since = now;
        track.missing_interval = settings_.interval;
        track.expected_since = now;
    }
    title_since_ = now;
    // Taken before the warm-up and only printed at the end; the limits are measured against
    // baseline_.
    first_ = TakeFigures(handle_, program_->pid());
    return true;
}

void Soak::Run(double minutes) {
    const auto start = Clock::now();
    // Fractions work: 0.5 gives 30 s. The end is tested only between actions, so an action under
    // way is carried through and the run can last somewhat longer.
    const auto end = start + std::chrono::duration_cast<Clock::duration>(
                                 std::chrono::duration<double, std::ratio<60>>(minutes));
    // The first CheckFigures after the warm-up sets the baseline; later ones compare with it, at
    // least a minute apart.
    auto next_figures = start + kWarmUp;
    const std::vector<Action>& table = ActionTable();
    std::vector<int> weights;
    for (const Action& action : table) {
        weights.push_back(action.weight);
    }
    // Draws an index with a chance proportional to its weight: weights 1 and 3 give 25 % and 75 %.
    // The index is used on the table directly, so both must keep the same order, and reordering
    // the table changes what a seed does.
    std::discrete_distribution<std::size_t> pick(weights.begin(), weights.end());
    std::uniform_int_distribution<int> pause(200, 3000);
    while (Clock::now() < end && program_->Running()) {
        // Every draw is made whatever the program is doing, so that a seed gives the same
        // actions in the same order.
        const std::size_t index = pick(random_);
        // Braces fix the evaluation order from left to right, so the three numbers land in the
        // same members for a given seed; as ordinary function arguments they would have no fixed
        // order.
        const Draw draw{random_(), random_(), random_()};
        const auto wait = std::chrono::milliseconds(pause(random_));
        Idle(wait);
        table[index].take(*this, draw);
        if (Clock::now() >= next_figures) {
            CheckFigures("at");
            next_figures = Clock::now() + 60s;
        }
    }
    // Reached as well when the program ended early, so the totals are printed in that case too.
    Finish();
}

void Soak::Finish() {
    // Back to a plain state: unpaused, no shortcut, every tool on; then the tools settle.
    if (program_->Running()) {
        FinishActions(*this);
        // One second longer than the keep-alive bound of interval plus 2 s: with an interval of 10
        // s the wait is 13 s against a bound of 12 s, so a tool that stays away can still be
        // reported.
        Idle(std::chrono::seconds(settings_.interval) + 3s);
        // In a run shorter than the warm-up this is the first call, so it sets the baseline and
        // compares nothing.
        CheckFigures("at the end");
    }
    // Has to be read before Quit, as an ended process has no figures to give; if the program is
    // gone already, an empty set is printed.
    const Figures last = program_->Running() ? TakeFigures(handle_, program_->pid()) : Figures{};
    // Posted, not sent: the call returns without waiting for the program to handle it, so the time
    // to quit is measured by the waits below.
    PostMessageW(tray_, WM_COMMAND, MAKEWPARAM(kQuitId, 0), 0);
    record_.Action("quit", "");
    const auto quit_at = Clock::now();
    // This first wait alone decides whether Quit was in time. The longer one after it only adds
    // detail to a break that is certain by then.
    std::optional<DWORD> code = program_->WaitForExit(kQuitWithin);
    if (!code) {
        // How late it is, or that it never ends, says where to look.
        code = program_->WaitForExit(kQuitLateWithin);
        // Counted from the post, so it includes the first wait: an end 2 s into the second one
        // reads as 5.0 s.
        const auto late = std::chrono::duration<double>(Clock::now() - quit_at).count();
        char seen[128];
        if (code) {
            std::snprintf(seen, sizeof seen,
                          "still running 3 s after Quit; ended after %.1f s, exit code %s", late,
                          Hex(*code).c_str());
        } else {
            std::snprintf(seen, sizeof seen, "still running %.0f s after Quit", late);
        }
        record_.Break("Quit ends the program within 3 s with exit code 0", seen);
    } else if (*code != 0) {
        // Reached only when the program ended in time, so a late end with a bad code gives a
        // single break that carries both facts.
        record_.Break("Quit ends the program within 3 s with exit code 0",
                      "exit code " + Hex(*code));
    }
    // Looked at after the quit, so that errors written while shutting down count as well. The
    // file's content becomes the text of the break.
    if (GetFileAttributesW(layout_.home().File(L"tarrowind_errors.log").c_str()) !=
        INVALID_FILE_ATTRIBUTES) {
        record_.Break("no tarrowind_errors.log is written",
                      e2e::ReadBytes(layout_.home().File(L"tarrowind_errors.log")).value_or(""));
    }
    // Measured from the record's start and not from Run's, so the start-up and this closing part
    // are included.
    const double minutes =
        std::chrono::duration<double, std::ratio<60>>(Clock::now() - record_.start()).count();
    std::printf("actions by kind:\n");
    for (const auto& [kind, count] : record_.by_kind()) {
        std::printf("  %-22s %d\n", kind.c_str(), count);
    }
    std::printf("breaks by promise:%s\n", record_.by_promise().empty() ? " none" : "");
    for (const auto& [promise, count] : record_.by_promise()) {
        std::printf("  %d  %s\n", count, promise.c_str());
    }
    PrintFigures("start", first_);
    // Still empty when the program ended before the first CheckFigures.
    if (baseline_) {
        PrintFigures("after warm-up", *baseline_);
    }
    PrintFigures("end", last);
    std::printf("soak: %d actions of %zu kinds in %.1f min, %d breaks (seed %llu)\n",
                record_.actions(), record_.by_kind().size(), minutes, record_.breaks(),
                static_cast<unsigned long long>(record_.seed()));
    std::fflush(stdout);
}

void Soak::PrintFigures(const char* when, const Figures& figures) const {
    std::printf(
        "figures %-14s %s %llu, %s %llu, threads %llu\n", when, figures.memory.measure.c_str(),
        static_cast<unsigned long long>(figures.memory.value), figures.handles.measure.c_str(),
        static_cast<unsigned long long>(figures.handles.value),
        static_cast<unsigned long long>(figures.threads));
}

// The first call made while the program runs stores the baseline; each later one prints the
// figures and holds them against it. A program that has ended is left to CheckPromises to report.
void Soak::CheckFigures(const char* when) {
    if (!program_->Running()) {
        return;
    }
    const Figures now = TakeFigures(handle_, program_->pid());
    if (!baseline_) {
        baseline_ = now;
        return;
    }
    std::printf("figures %s %s: memory %llu, handles %llu, threads %llu\n", when,
                record_.Since(Clock::now()).c_str(),
                static_cast<unsigned long long>(now.memory.value),
                static_cast<unsigned long long>(now.handles.value),
                static_cast<unsigned long long>(now.threads));
    std::fflush(stdout);
    // Handle values step by 4 when only the highest one placed can be read.
    const std::uint64_t handle_step = now.handles.measure == "handle count" ? 1 : 4;
    // All three must hold, and the limit itself still passes. From 200 handles and 12 threads the
    // limits are 250 handles, or 400 when values step by 4, and 20 threads.
    const bool within =
        now.memory.value <=
            static_cast<std::uint64_t>(baseline_->memory.value * kMemoryFactor) + kMemorySlack &&
        now.handles.value <= baseline_->handles.value + handle_step * kHandleSlack &&
        now.threads <= baseline_->threads + kThreadSlack;
    if (!within && !figures_reported_) {
        // Not cleared again, so steady growth gives one break for the run and not one at each
        // check.
        figures_reported_ = true;
        record_.Break("after a warm-up, private bytes, handles and threads stay within a bound",
                      "memory " + std::to_string(baseline_->memory.value) + " -> " +
                          std::to_string(now.memory.value) + ", handles " +
                          std::to_string(baseline_->handles.value) + " -> " +
                          std::to_string(now.handles.value) + ", threads " +
                          std::to_string(baseline_->threads) + " -> " +
                          std::to_string(now.threads));
    }
}

// Looking comes before judging, because the checks read only what Observe has stored. The sleep
// sits at the end so that no check works on a look that is already 150 ms old.
void Soak::Tick() {
    Observe();
    CheckPromises();
    std::this_thread::sleep_for(kLook);
}

void Soak::Idle(Clock::duration duration) {
    const auto end = Clock::now() + duration;
    // At least one look is made, even for a duration of zero. The end is tested only after a whole
    // Tick, so the wait can run over by one.
    do {
        Tick();
    } while (Clock::now() < end);
}

void Soak::Post(int id) {
    // Returns before the program has acted, so callers see the effect only in later Ticks. The
    // zero high word marks the command as coming from a menu.
    PostMessageW(tray_, WM_COMMAND, MAKEWPARAM(id, 0), 0);
}

void Soak::Observe() {
    // One listing serves all tools, so they are judged against the same snapshot of the system.
    const auto listed = e2e::ProcessesByImage();
    for (std::size_t i = 0; i < kToolCount; ++i) {
        ReadJournal(i, listed);
    }
    status_ = WindowText(tray_);
}

// Works in two steps: new journal lines become ToolProcess entries, and a start that ends a gap is
// judged on the way; then every entry not yet ended is checked against the listing.
void Soak::ReadJournal(std::size_t tool, const std::map<std::string, std::vector<DWORD>>& listed) {
    ToolTrack& track = tools_[tool];
    const auto now = Clock::now();
    const auto found = listed.find(kTools[tool].image);
    const std::vector<DWORD> pids = found == listed.end() ? std::vector<DWORD>{} : found->second;
    // True as soon as the image shows in the list, even when no journal line names the process
    // yet. The checks use it to avoid calling such a tool missing.
    track.listed = !pids.empty();
    // Reads the whole file at each look and goes on from the stored offset, which relies on the
    // journal only being appended to. A file that cannot be read counts as empty, and the offset
    // stays as it is.
    const std::string journal = e2e::ReadBytes(layout_.Journal(tool)).value_or("");
    while (track.journal_read < journal.size()) {
        const std::size_t line_end = journal.find('\n', track.journal_read);
        // A line without its end is still being written: the offset is left alone, so the next
        // look reads it whole.
        if (line_end == std::string::npos) {
            break;
        }
        std::vector<std::string> fields;
        std::istringstream line(journal.substr(track.journal_read, line_end - track.journal_read));
        for (std::string field; std::getline(line, field, '\t');) {
            fields.push_back(field);
        }
        // Moved on before the fields are counted, so a line that is too short is skipped once and
        // not met again at every look.
        track.journal_read = line_end + 1;
        if (fields.size() < 6) {
            continue;
        }
        ToolProcess process;
        // Process id and creation time together name a process, because Windows gives ids out
        // again after a process has ended.
        process.id = {static_cast<DWORD>(std::stoul(fields[1])), std::stoull(fields[5])};
        // Taken from the creation time and not from the moment of reading, since CheckRecentEvents
        // compares it with the times the program wrote down.
        process.started_second = SecondOfDayOf(process.id.created);
        process.alive_second = process.started_second;
        process.seen = now;
        // Copies the run started itself are marked here. They are left out when doubled copies,
        // late restarts and required event lines are judged.
        for (const auto& child : by_hand_) {
            process.by_hand = process.by_hand || e2e::IdentityOf(child->pid()) == process.id ||
                              child->pid() == process.id.pid;
        }
        // The first new journal line after SetBehaviour is taken to be the process that picked the
        // file up. Deleting the file at that point keeps later starts from behaving the same way.
        if (track.behaviour) {
            DeleteFileW(track.behaviour->c_str());
            FILETIME removed{};
            GetSystemTimeAsFileTime(&removed);
            // Kept in the same 100 ns ticks as creation times so that the two compare directly:
            // with a removal at tick 1000, a process made at 900 may have read the file, and one
            // made at 1100 cannot have.
            track.behaviour_removed_at =
                (static_cast<ULONGLONG>(removed.dwHighDateTime) << 32) | removed.dwLowDateTime;
            process.frozen = track.behaviour_freezes;
            process.at_once = !track.behaviour_freezes;
            track.behaviour.reset();
        } else if (track.behaviour_removed_at && process.id.created < *track.behaviour_removed_at) {
            // Its line came after the taker's, but it was made while the file was still there.
            process.may_have_taken_behaviour = true;
        }
        track.processes.push_back(process);
        if (track.missing_since && !track.missing_reported && !process.by_hand) {
            // Judged by when the process was made: under load a new process can take seconds to
            // show in the list and to write its line.
            const auto made = now - AgeOf(process.id.created);
            // With an interval of 5 s the bound is 7 s. A process made 6 s after the tool went
            // missing is in time, even if its line is read only after 9 s.
            const auto bound = std::chrono::seconds(track.missing_interval) + 2s;
            if (made - *track.missing_since > bound) {
                record_.Break(
                    "a tool that should run runs again within the interval plus 2 s of its end",
                    std::string(kTools[tool].image) + " missing since " +
                        record_.Since(*track.missing_since) + " (interval " +
                        std::to_string(track.missing_interval) + " s) was started only at " +
                        record_.Since(made));
            }
        }
        // Any new process closes the gap, one started by hand too; the next gap then gets a clock
        // and a report of its own.
        track.missing_since.reset();
        track.missing_reported = false;
    }
    for (ToolProcess& process : track.processes) {
        if (process.ended) {
            continue;
        }
        // The id alone is not enough: a new process may have been given it, and the old one would
        // then seem to live on. The creation time tells them apart.
        const bool alive = std::find(pids.begin(), pids.end(), process.id.pid) != pids.end() &&
                           e2e::CreationTime(process.id.pid) == process.id.created;
        if (alive) {
            process.alive_second = SecondOfDay();
        } else {
            // Together with alive_second this brackets the real end between two looks, which is
            // the span CheckRecentEvents searches. Whether a menu restart is under way is noted
            // now, because the flag may have changed by the time the events are checked.
            process.ended = now;
            process.ended_second = SecondOfDay();
            process.during_menu = menu_under_way_;
        }
    }
}

// Whether keep-alive owes this tool a restart. It says nothing about a copy that runs already:
// that may go on during a pause.
bool Soak::ShouldRun(std::size_t tool) const {
    return settings_.active && !paused_ && !settings_.off[tool];
}

// Off comes before all else, even while a copy still runs. Next, a live copy not started by hand
// means running, and no sign of any copy means not running. An empty result means there is no firm
// expectation, and CheckStatus skips the tool.
std::string Soak::ExpectedStatus(std::size_t tool) const {
    if (settings_.off[tool]) {
        return "off";
    }
    const ToolTrack& track = tools_[tool];
    bool own = false;
    bool any = false;
    for (const ToolProcess& process : track.processes) {
        if (!process.ended) {
            any = true;
            own = own || !process.by_hand;
        }
    }
    if (own) {
        return "running";
    }
    if (!any && !track.listed) {
        return "not running";
    }
    // Only copies started by hand, or one whose journal line is not in yet: the program knows
    // of them at its next listing.
    return "";
}

// The ending the first status line should have. A pause hides the off state when both apply.
std::string Soak::ExpectedTitle() const {
    if (paused_) {
        return " (keep-alive paused)";
    }
    return settings_.active ? "" : " (keep-alive off)";
}

// A program that has ended is reported once, and nothing else is judged after that, since every
// other promise needs it running.
void Soak::CheckPromises() {
    const auto now = Clock::now();
    if (!program_->Running()) {
        if (!program_gone_reported_) {
            program_gone_reported_ = true;
            // A wait of zero only fetches the exit code, so the check does not hold up the run.
            const auto code = program_->WaitForExit(0ms);
            record_.Break("the program runs until Quit",
                          "it ended with exit code " + (code ? Hex(*code) : std::string("?")));
        }
        return;
    }
    for (std::size_t i = 0; i < kToolCount; ++i) {
        CheckCopies(i, now);
        CheckKeepAlive(i, now);
    }
    CheckStatus(now);
    // While AwaitNotice is waiting it handles the boxes itself; CheckNotices would report and
    // dismiss the very box it waits for.
    if (!awaiting_notice_) {
        CheckNotices();
    }
}

void Soak::CheckCopies(std::size_t tool, Clock::time_point now) {
    ToolTrack& track = tools_[tool];
    std::vector<std::string> own;
    for (const ToolProcess& process : track.processes) {
        if (!process.ended && !process.by_hand) {
            own.push_back(std::to_string(process.id.pid));
        }
    }
    if (own.size() < 2) {
        // The time counts only while the copies stay doubled without a break from look to look.
        // Clearing the report as well lets a later doubling be told anew.
        track.doubled_since.reset();
        track.doubled_reported = false;
        return;
    }
    if (!track.doubled_since) {
        track.doubled_since = now;
    } else if (now - *track.doubled_since >= kDoubledFor && !track.doubled_reported) {
        track.doubled_reported = true;
        std::string pids;
        for (const std::string& pid : own) {
            pids += " " + pid;
        }
        record_.Break("never two copies of a tool that Tarrowind started",
                      std::string(kTools[tool].image) + " runs as processes" + pids);
    }
}

void Soak::CheckKeepAlive(std::size_t tool, Clock::time_point now) {
    ToolTrack& track = tools_[tool];
    // Either sign is enough: the list can show a process before its journal line is read, and the
    // tracks can hold a live one.
    const bool running = track.listed || std::any_of(track.processes.begin(), track.processes.end(),
                                                     [](const ToolProcess& p) { return !p.ended; });
    if (running || !ShouldRun(tool) || menu_under_way_) {
        // The tray's restarts end tools and start them again in their own time.
        track.missing_since.reset();
        track.missing_reported = false;
        return;
    }
    // The first look without the tool only starts the clock, so a gap is measured from when it was
    // noticed, and nothing is judged yet.
    if (!track.missing_since) {
        track.missing_since = now;
        track.missing_interval = settings_.interval;
        return;
    }
    // Tools start one after another, each once the one before it shows in a listing (taken
    // once a second): a tool's time runs from the start of the one before it.
    for (std::size_t before = 0; before < tool; ++before) {
        const ToolTrack& earlier = tools_[before];
        const bool earlier_missing =
            ShouldRun(before) && !earlier.listed &&
            std::none_of(earlier.processes.begin(), earlier.processes.end(),
                         [](const ToolProcess& p) { return !p.ended; });
        if (earlier_missing) {
            // While an earlier tool is still missing this clock starts again at each look, so the
            // later tool is not blamed for waiting its turn.
            track.missing_since = now;
        } else if (!earlier.processes.empty()) {
            // Only ever moves the clock forward. Missing since 10.0 with the earlier tool seen at
            // 14.2 becomes 15.2; with an interval of 5 s the start is then due by 22.2.
            track.missing_since =
                std::max(*track.missing_since, earlier.processes.back().seen + 1s);
        }
    }
    // The longest interval in force during the gap counts. A change from 5 s to 10 s raises the
    // bound to 12 s, and a change back does not lower it for this gap.
    track.missing_interval = std::max(track.missing_interval, settings_.interval);
    const auto bound = std::chrono::seconds(track.missing_interval) + 2s;
    // The program says it started it: its journal line tells when, and is judged then.
    const std::string shown = StatusOf(status_, kTools[tool].status_name);
    // "not responding" counts as well, because it too says that the program knows of a started
    // process.
    const bool said_running = shown == "running" || shown == "not responding";
    if (said_running && now - *track.missing_since <= bound + kStartShowsWithin) {
        return;
    }
    if (now - *track.missing_since > bound && !track.missing_reported) {
        // Gives one break for each gap, and also keeps ReadJournal from reporting the same gap
        // again when the late journal line arrives.
        track.missing_reported = true;
        record_.Break("a tool that should run runs again within the interval plus 2 s of its end",
                      std::string(kTools[tool].image) + " missing since " +
                          record_.Since(*track.missing_since) + " (interval " +
                          std::to_string(track.missing_interval) +
                          " s); status: " + OneLine(status_));
    }
}

void Soak::CheckStatus(Clock::time_point now) {
    if (status_held_) {
        return;
    }
    const std::string title = ExpectedTitle();
    // A changed expectation restarts the clock, so the program gets its full 1.5 s to follow each
    // change.
    if (title != expected_title_) {
        expected_title_ = title;
        title_since_ = now;
        title_reported_ = false;
    }
    const std::string first = FirstLine(status_);
    // Compares the end of the first line. Nothing to expect would match any ending, so the last
    // condition also ties the presence of a bracket to the expectation: "X (keep-alive off)" fails
    // when no remark is due.
    const bool title_agrees =
        first.size() >= title.size() &&
        first.compare(first.size() - title.size(), title.size(), title) == 0 &&
        (title.empty() == (first.find('(') == std::string::npos));
    if (title_agrees) {
        title_reported_ = false;
    } else if (now - title_since_ > kStatusWithin && !title_reported_) {
        title_reported_ = true;
        record_.Break(
            "the status text agrees with what runs, with paused and with off, within 1.5 s",
            "title \"" + first + "\", expected it to end \"" + title + "\" since " +
                record_.Since(title_since_));
    }
    for (std::size_t i = 0; i < kToolCount; ++i) {
        ToolTrack& track = tools_[i];
        const std::string expected = ExpectedStatus(i);
        // Dates the expectation, not the disagreement. A status that agreed for a while and then
        // drifts is therefore past its time at once and is reported at the next look.
        if (expected != track.expected_status) {
            track.expected_status = expected;
            track.expected_since = now;
            track.status_reported = false;
        }
        if (expected.empty()) {
            continue;
        }
        const std::string shown = StatusOf(status_, kTools[i].status_name);
        // A frozen tool still has a live process, so the tracks expect "running" while the program
        // may rightly say more.
        const bool agrees =
            shown == expected || (expected == "running" && shown == "not responding");
        // The program knows a tool it started runs from the start's own answer; the process
        // list may name the new process only a moment later, seconds under load.
        const auto within =
            expected == "not running" && shown == "running" ? kStartShowsWithin : kStatusWithin;
        if (agrees) {
            track.status_reported = false;
        } else if (now - track.expected_since > within && !track.status_reported) {
            track.status_reported = true;
            record_.Break(
                "the status text agrees with what runs, with paused and with off, within 1.5 s",
                std::string(kTools[i].status_name) + ": \"" + shown + "\", expected \"" + expected +
                    "\" since " + record_.Since(track.expected_since) +
                    "; status: " + OneLine(status_) + "; its processes:" + Processes(track));
        }
    }
}

void Soak::CheckNotices() {
    for (HWND box : e2e::NoticeBoxes(program_->pid())) {
        std::string text;
        // A box can be found before its text is set, so it gets up to a second to fill. If the
        // text stays empty the box is reported all the same.
        e2e::WaitFor([&] { return !(text = e2e::NoticeText(box)).empty(); }, 1000ms);
        record_.Break("no notice but those the actions call for", OneLine(text));
        // Closes the box so that it is not found and reported again at the next look.
        e2e::PressOk(box);
    }
}

// Goes on ticking while it waits, so the other promises are still checked. The first box that
// `accepts` agrees to ends the wait; any other box, also a second fitting one in the same look, is
// a break. It gives up after 60 s or when the program ends.
void Soak::AwaitNotice(const std::string& what,
                       const std::function<bool(const std::string&)>& accepts,
                       const std::function<void(const std::string&)>& read) {
    awaiting_notice_ = true;
    const auto deadline = Clock::now() + 60s;
    bool done = false;
    while (!done && program_->Running()) {
        if (Clock::now() > deadline) {
            record_.Break("no notice but those the actions call for",
                          "the notice \"" + what + "\" did not show within 60 s");
            break;
        }
        Tick();
        for (HWND box : e2e::NoticeBoxes(program_->pid())) {
            // The text is set once the box is shown; look again until it reads.
            std::string text;
            e2e::WaitFor([&] { return !(text = e2e::NoticeText(box)).empty(); }, 1000ms);
            if (!done && accepts(text)) {
                done = true;
                // `read` may be left empty. When given, it runs once, before the box is closed.
                if (read) {
                    read(text);
                }
            } else {
                record_.Break("no notice but those the actions call for",
                              OneLine(text) + " (while waiting for \"" + what + "\")");
            }
            e2e::PressOk(box);
        }
    }
    // The flag is dropped only once the boxes are gone, or after 10 s; otherwise CheckNotices
    // could take the accepted box, still closing, for an unasked one.
    e2e::WaitFor([&] { return e2e::NoticeBoxes(program_->pid()).empty(); }, 10s);
    awaiting_notice_ = false;
}

std::optional<e2e::ProcessIdentity> Soak::NewestCopy(std::size_t tool, bool any) const {
    const ToolTrack& track = tools_[tool];
    // Entries are stored in journal order, so going backwards meets the newest first. The system
    // is asked again because a process may have ended since the last look. Copies started by hand
    // count only when `any` is set.
    for (auto at = track.processes.rbegin(); at != track.processes.rend(); ++at) {
        if (!at->ended && (any || !at->by_hand) && e2e::StillRuns(at->id)) {
            return at->id;
        }
    }
    return std::nullopt;
}

void Soak::EndWithCode(std::size_t tool, const e2e::ProcessIdentity& process, std::uint32_t code) {
    // The case of a single copy: no gap between ends and no holding of the handle afterwards.
    EndTogether({{tool, process}}, code, {}, {});
}

// Ends the given copies in four passes: open and mark, terminate, wait, then hold and close.
// Copies that cannot be opened or are no longer the same process are passed over.
void Soak::EndTogether(const std::vector<std::pair<std::size_t, e2e::ProcessIdentity>>& copies,
                       std::uint32_t code, std::chrono::milliseconds apart,
                       std::chrono::milliseconds held) {
    // Every handle is opened first, so that the ends follow each other only `apart`.
    std::vector<HANDLE> ending;
    for (const auto& [tool, process] : copies) {
        for (ToolProcess& known : tools_[tool].processes) {
            if (known.id == process && !known.ended) {
                // Tells CheckRecentEvents that this end was caused by the run, and which exit code
                // its line has to report.
                known.ended_by_run = code;
            }
        }
        const HANDLE handle =
            OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE,
                        process.pid);
        if (handle == nullptr) {
            continue;
        }
        // Checked after opening on purpose: an open handle keeps the id from being given to
        // another process, so what was checked is what gets terminated.
        if (e2e::CreationTime(process.pid) != process.created) {
            CloseHandle(handle);
            continue;
        }
        ending.push_back(handle);
    }
    for (std::size_t i = 0; i < ending.size(); ++i) {
        // No wait before the first: three copies with 200 ms between them end at about 0, 200 and
        // 400 ms.
        if (i > 0 && apart.count() > 0) {
            std::this_thread::sleep_for(apart);
        }
        TerminateProcess(ending[i], code);
    }
    for (HANDLE handle : ending) {
        // TerminateProcess only begins the end, so this waits for it, up to 5 s for each copy,
        // before anything relies on the processes being over.
        WaitForSingleObject(handle, 5000);
    }
    // Ended processes are not gone while a handle holds them; a crash report holds one
    // for a while, and so does this.
    if (held.count() > 0) {
        // Looks go on during the hold, so the checks see how the program copes with processes that
        // have ended but are still held.
        Idle(held);
    }
    for (HANDLE handle : ending) {
        CloseHandle(handle);
    }
}

// A start that fails is only noted, since it is no promise of the program's. The kept child is
// what ReadJournal compares with to mark the process as started by hand.
void Soak::StartByHand(std::size_t tool) {
    auto copy = std::make_unique<e2e::Child>(e2e::Child::Start(layout_.ToolExe(tool)));
    if (!copy->started()) {
        record_.Note("could not start it: error " + std::to_string(copy->start_error()));
        return;
    }
    by_hand_.push_back(std::move(copy));
}

// Reads the tracks alone, so a copy started a moment ago counts only after a look has read its
// journal line.
bool Soak::HasLiveHandCopy(std::size_t tool) const {
    return std::any_of(tools_[tool].processes.begin(), tools_[tool].processes.end(),
                       [](const ToolProcess& p) { return p.by_hand && !p.ended; });
}

void Soak::SetBehaviour(std::size_t tool, std::wstring_view extension, const std::string& text) {
    ToolTrack& track = tools_[tool];
    // One behaviour at most is pending for a tool; a file that no process has taken yet is removed
    // before the new one is written.
    if (track.behaviour) {
        DeleteFileW(track.behaviour->c_str());
    }
    track.behaviour = layout_.ToolSibling(tool, extension);
    // Decides how ReadJournal marks the next process: frozen for this extension, ending at once
    // for any other.
    track.behaviour_freezes = extension == L".hang";
    e2e::WriteBytes(*track.behaviour, text);
}

void Soak::Apply(const Settings& settings) {
    // Changes only what the run expects; it writes no config itself.
    settings_ = settings;
    for (ToolTrack& track : tools_) {
        // A tool that should run again from now on gets its full time from now.
        if (track.missing_since) {
            track.missing_since = Clock::now();
        }
    }
}

void Soak::SetPaused(bool paused) {
    paused_ = paused;
    for (ToolTrack& track : tools_) {
        // Cleared on pausing and on resuming alike. After a resume the next look starts a new
        // clock, so time spent paused is not held against the program.
        track.missing_since.reset();
    }
}

void Soak::HoldStatus(bool hold) {
    status_held_ = hold;
    if (!hold) {
        // On release all status clocks start now, which gives the program its usual time to catch
        // up with changes made during the hold.
        const auto now = Clock::now();
        title_since_ = now;
        for (ToolTrack& track : tools_) {
            track.expected_since = now;
        }
    }
}

void Soak::StartSecondCopy() {
    e2e::Child second = e2e::Child::Start(layout_.exe());
    if (!second.started()) {
        record_.Note("could not start it");
        return;
    }
    std::optional<DWORD> code;
    const auto deadline = Clock::now() + 15s;
    // The zero wait polls for the exit code and the Tick in between keeps the first copy under
    // observation, for up to 15 s.
    while (!(code = second.WaitForExit(0ms)) && Clock::now() < deadline) {
        Tick();
        if (!e2e::NoticeBoxes(second.pid()).empty()) {
            record_.Break("no notice but those the actions call for",
                          "the second copy shows " +
                              OneLine(e2e::NoticeText(e2e::NoticeBoxes(second.pid()).front())));
            break;
        }
    }
    if (!code || *code != 0) {
        record_.Break("a second copy of Tarrowind from the same folder ends silently",
                      code ? "exit code " + Hex(*code) : std::string("still running after 15 s"));
    }
}

namespace {

constexpr const char* kEventsPromise =
    "recent events hold, in order, a line for every start and every end that the soak caused";

// What a line of the recent events tells. Lines of kind Other stay in the tool's list for reports
// but satisfy no expectation.
enum class Told { Start, End, Hang, Other };

struct EventLine {
    int second = 0;
    Told told = Told::Other;
    std::string text;
};

// An end happened between the last look that found the process and the look that found it
// gone; a line tells it with a time of day in between, give or take the rounding of seconds.
struct EndSpan {
    int from = 0;
    int to = 0;

    bool Holds(int second) const {
        // Both limits go through SecondsApart so that they hold across midnight. A process last
        // seen at second 100 and found gone at 101 accepts lines from 98 to 103.
        return SecondsApart(second, from) >= -2 && SecondsApart(second, to) <= 2;
    }
};

// One line that must be found among a tool's events: its kind, the span its time has to fall in,
// and the words it has to contain.
struct Expected {
    int second = 0;
    EndSpan span;
    Told told = Told::Start;
    std::string words;  // what the end line must say, when the run knows
    std::string what;
};

// Ends and hangs are recognised anywhere in the text, starts only by how the text closes. The ends
// are tried first, so they win if a line could pass for both.
Told ToldBy(const std::string& text) {
    if (text.find(" ended after ") != std::string::npos) {
        return Told::End;
    }
    if (text.find(" stopped responding for ") != std::string::npos) {
        return Told::Hang;
    }
    for (const char* start :
         {" started.", " started again by keep-alive.", " restarted from the menu."}) {
        // The length is tested first, as the subtraction after it would wrap for a text shorter
        // than the ending.
        if (text.size() >= std::string_view(start).size() &&
            text.compare(text.size() - std::string_view(start).size(), std::string::npos, start) ==
                0) {
            return Told::Start;
        }
    }
    return Told::Other;
}

std::string EndWords(std::uint32_t code) {
    if (code == 0) {
        return "closed normally (exit code 0)";
    }
    // Codes from here up are the range Windows uses for error statuses such as 0xC0000005, an
    // access violation, so the line is expected to speak of a crash and not give a plain number.
    if (code >= 0xC0000000u) {
        return "crashed";
    }
    // The closing full stop belongs to the match: "exit code 1." is not found in "exit code 12.",
    // as the bare number would be.
    return "exit code " + std::to_string(code) + ".";
}

}  // namespace

// Checks in both directions: each start and end the run knows of must have its line, in order, and
// each line that tells an end must have an end behind it. asked_second is the time of day the list
// is judged from.
void Soak::CheckRecentEvents(const std::string& text, int asked_second) {
    std::istringstream lines(text);
    std::string line;
    std::getline(lines, line);  // the heading
    std::array<std::vector<EventLine>, kToolCount> told;
    int shown = 0;
    std::optional<int> oldest;
    while (std::getline(lines, line)) {
        // An entry is a time as HH:MM:SS, one separator and the text, so the text begins at index
        // 9; lines of another shape are passed over. 13:05:09 becomes second 47109.
        if (line.size() < 9 || line[2] != ':' || line[5] != ':') {
            continue;
        }
        ++shown;
        const int second = std::stoi(line.substr(0, 2)) * 3600 + std::stoi(line.substr(3, 2)) * 60 +
                           std::stoi(line.substr(6, 2));
        if (!oldest) {
            // The first entry is taken as the oldest, so this relies on the list running from old
            // to new.
            oldest = second;
        }
        const std::string event = line.substr(9);
        for (std::size_t i = 0; i < kToolCount; ++i) {
            // The space after the name keeps a tool from claiming lines of another whose name
            // merely begins the same way.
            if (event.rfind(std::string(kTools[i].status_name) + " ", 0) == 0) {
                told[i].push_back({second, ToldBy(event), event});
            }
        }
    }
    // Twenty lines may have cut older ones; what is fresher than the entry may be missing yet.
    const bool cut = shown >= 20;
    // Leaves out what the list cannot be held to. Asked at second 1000, events up to 998 are
    // wanted; if the list is cut and its oldest line is from 700, only those from 703 on.
    const auto wanted = [&](int second) {
        return SecondsApart(asked_second - 2, second) >= 0 &&
               (!cut || (oldest && SecondsApart(second, *oldest) >= 3));
    };
    for (std::size_t i = 0; i < kToolCount; ++i) {
        std::vector<Expected> expected;
        std::vector<EndSpan> ends;  // every end the run saw, for the lines that tell one
        for (const ToolProcess& process : tools_[i].processes) {
            const std::string pid = " (process " + std::to_string(process.id.pid) + ")";
            if (!process.by_hand && wanted(process.started_second)) {
                expected.push_back({process.started_second,
                                    {process.started_second, process.started_second},
                                    Told::Start,
                                    "",
                                    "start" + pid});
            }
            if (!process.ended) {
                continue;
            }
            const EndSpan span{process.alive_second, process.ended_second};
            // The program's own ends (its restarts) are never told; a tool's own end is, even
            // while a restart runs when it ended at its start.
            if (!process.during_menu || process.at_once || process.frozen ||
                process.may_have_taken_behaviour || process.ended_by_run) {
                // Added before the test for copies started by hand: a line about the end of such a
                // copy is allowed, though none is demanded.
                ends.push_back(span);
            }
            if (process.by_hand || process.during_menu || !wanted(process.ended_second)) {
                continue;
            }
            // An end by the run comes first, because its exit code is what counts even if the
            // process was also meant to end at once or freeze. An end with none of the three
            // causes demands no line.
            if (process.ended_by_run) {
                expected.push_back({process.ended_second, span, Told::End,
                                    EndWords(*process.ended_by_run), "end" + pid});
            } else if (process.at_once) {
                expected.push_back(
                    {process.ended_second, span, Told::End, EndWords(0), "end at once" + pid});
            } else if (process.frozen) {
                expected.push_back(
                    {process.ended_second, span, Told::Hang, "", "end as frozen" + pid});
            }
        }
        // `at` only moves forward through the tool's lines, which is what enforces the order;
        // lines in between that fit nothing are skipped.
        std::size_t at = 0;
        for (const Expected& item : expected) {
            const std::size_t from = at;
            while (at < told[i].size() &&
                   !(told[i][at].told == item.told && item.span.Holds(told[i][at].second) &&
                     told[i][at].text.find(item.words) != std::string::npos)) {
                ++at;
            }
            if (at == told[i].size()) {
                std::string shown_lines;
                for (const EventLine& event : told[i]) {
                    shown_lines += "|" + event.text;
                }
                // Names the tool, the process and the second, which stay the same at later checks.
                // The list of shown lines changes from check to check, so it goes only into the
                // report.
                const std::string finding = std::string(kTools[i].status_name) +
                                            ": no line for the " + item.what + " at second " +
                                            std::to_string(item.second);
                BreakOnce(kEventsPromise, finding,
                          finding + (item.words.empty() ? "" : " (\"" + item.words + "\")") +
                              "; the tool's lines:" + shown_lines);
                // The lines after it are still checked against the ones after it.
                at = from;
                continue;
            }
            ++at;
        }
        // Every line that tells an end stands for an end of its own.
        for (const EventLine& event : told[i]) {
            if (event.told != Told::End && event.told != Told::Hang) {
                continue;
            }
            const auto match = std::find_if(ends.begin(), ends.end(), [&](const EndSpan& span) {
                return span.Holds(event.second);
            });
            if (match == ends.end()) {
                const std::string finding =
                    std::string(kTools[i].status_name) +
                    ": a line for an end nobody saw (told twice?): " + event.text + " at second " +
                    std::to_string(event.second);
                BreakOnce(kEventsPromise, finding,
                          finding + "; its processes:" + Processes(tools_[i]));
                continue;
            }
            // Each end answers for one line only. With a single end at second 100 and two lines
            // telling it, the second line finds nothing left and is reported.
            ends.erase(match);
        }
    }
}

// `finding` is the key that is remembered and `seen` the text that is reported. Anything that
// varies between checks belongs in `seen`, or the same break would be counted again.
void Soak::BreakOnce(const std::string& promise, const std::string& finding,
                     const std::string& seen) {
    // A line stays in the recent events for many checks: what it breaks is told the first time.
    if (told_findings_.insert(finding).second) {
        record_.Break(promise, seen);
    }
}

}  // namespace soak
