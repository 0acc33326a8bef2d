/*
 * A scripted operating system that answers the supervision code from in-memory tables. A started
 * program gets a pending entry first, becomes a running process once its second has come, and
 * leaves the table when it is killed, closed or its lifetime is over. Wait drives the rest: it
 * moves the virtual clock and runs scheduled events on the waiting thread. One non-recursive mutex
 * guards the tables, so events, exit reports and the hang-check hook run after it is released and
 * may call back in. Log and AddAppearedProcesses expect the caller to hold it. Questions about
 * game clients go to the FakeGame member, which has its own mutex.
 */
#include "fake_platform.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace fakes {

// Goes straight into the running table, past the pending list, so a lifetime set for this name
// does not apply to it: lifetimes are looked up only when a pending entry appears.
void FakePlatform::AddProcess(std::string image_name, std::uint32_t pid,
                              std::int64_t started_at) {
    std::lock_guard lock(mutex_);
    processes_.push_back({std::move(image_name), pid, started_at});
}

// Replaces the count that is left rather than adding to it.
void FakePlatform::FailListings(int count, std::string message) {
    std::lock_guard lock(mutex_);
    failing_listings_ = count;
    listing_failure_ = std::move(message);
}

// Holds one message per name: a second call before the failure is used up overwrites the first.
void FakePlatform::FailNextListingOf(std::string image_name, std::string message) {
    std::lock_guard lock(mutex_);
    narrow_failures_[std::move(image_name)] = std::move(message);
}

// Paths are compared as exact strings, so they must be spelled just as the code under test builds
// them.
void FakePlatform::AddDirectory(std::string path) {
    std::lock_guard lock(mutex_);
    directories_.insert(std::move(path));
}

void FakePlatform::AddFile(std::string path) {
    std::lock_guard lock(mutex_);
    files_.insert(std::move(path));
}

// A start finds the program only if this equals what JoinFolderAndName makes of the start's folder
// and name.
void FakePlatform::AddProgram(std::string path) {
    std::lock_guard lock(mutex_);
    programs_.insert(std::move(path));
}

// Stays in force for all later starts, and Launch answers NotStarted with the same message.
void FakePlatform::FailStarts(std::string message) {
    std::lock_guard lock(mutex_);
    start_failure_ = std::move(message);
}

void FakePlatform::SetStartedProgramsAppear(bool appear) {
    std::lock_guard lock(mutex_);
    started_programs_appear_ = appear;
}

// Read at the moment of a start; entries already pending keep the second they were given.
void FakePlatform::SetStartedProgramsAppearAfter(int seconds) {
    std::lock_guard lock(mutex_);
    appear_after_ = seconds;
}

// The start still succeeds and hands out a pid, but nothing is put on the pending list, so
// WatchTool refuses that pid.
void FakePlatform::NeverAppears(std::string image_name) {
    std::lock_guard lock(mutex_);
    never_appear_.insert(std::move(image_name));
}

// Events for the same second run in the order they were added. One set for a second already past
// runs in the next wait that gets to the events, without turning the clock back.
void FakePlatform::At(std::int64_t second, std::function<void()> event) {
    std::lock_guard lock(mutex_);
    events_.emplace(second, std::move(event));
}

void FakePlatform::EndProcess(std::string_view image_name, std::uint32_t exit_code) {
    EndProcesses([image_name](const Process& process) { return process.image_name == image_name; },
                 exit_code);
}

// Takes effect when a program appears; an end that is already scheduled does not move.
void FakePlatform::SetLifetime(std::string image_name, int seconds, std::uint32_t exit_code) {
    std::lock_guard lock(mutex_);
    lifetimes_[std::move(image_name)] = {seconds, exit_code};
}

supervision::TimeOfDay FakePlatform::LocalTime() {
    std::lock_guard lock(mutex_);
    // Wraps at midnight. At virtual second 75 the sum is 32400 + 75 = 32475, which gives 09:01:15;
    // at second 54000 it is 86400, which gives 00:00:00.
    const std::int64_t second_of_day = ((kClockStart + now_) % 86400 + 86400) % 86400;
    return {static_cast<int>(second_of_day / 3600), static_cast<int>(second_of_day / 60 % 60),
            static_cast<int>(second_of_day % 60)};
}

// Works in two phases: under the lock it removes the processes and their watches and collects the
// reports, then it delivers them unlocked. `ends` is called with the lock held, so it must not
// call a method that takes it.
template <typename Pick>
void FakePlatform::EndProcesses(Pick&& ends, std::uint32_t exit_code) {
    std::vector<std::pair<supervision::EndReport*, supervision::ToolExit>> reports;
    {
        std::lock_guard lock(mutex_);
        std::erase_if(processes_, [&](const Process& process) {
            if (!ends(process)) {
                return false;
            }
            // Several slots may watch the same pid, and each gets its own report. Dropping the
            // watch here means an end is reported once.
            for (auto watch = watches_.begin(); watch != watches_.end();) {
                if (watch->second.pid == process.pid) {
                    // The run time counts from the process's start: one added with the default
                    // start of -3600 that ends at second 5 ran 3605 seconds.
                    reports.push_back(
                        {watch->second.report,
                         {watch->first, process.pid,
                          std::chrono::seconds(now_ - process.started_at), exit_code}});
                    watch = watches_.erase(watch);
                } else {
                    ++watch;
                }
            }
            return true;
        });
    }
    // Must stay outside the locked block: LocalTime takes the mutex itself, and a receiver may
    // call the fake again.
    for (const auto& [report, exit] : reports) {
        report->ToolExited(exit, LocalTime());
    }
}

std::optional<std::uint32_t> FakePlatform::Watched(supervision::Slot slot) const {
    std::lock_guard lock(mutex_);
    const auto watch = watches_.find(slot);
    if (watch == watches_.end()) {
        return std::nullopt;
    }
    return watch->second.pid;
}

// A slot holds one watch, and a new one replaces it. Only a pointer to `report` is kept, so the
// report must outlive the watch.
bool FakePlatform::WatchTool(supervision::EndReport& report, supervision::Slot slot,
                             std::string_view name, std::uint32_t pid) {
    std::lock_guard lock(mutex_);
    // A process that has not shown in the listings yet can be watched too, as on Windows.
    const bool exists =
        std::any_of(processes_.begin(), processes_.end(),
                    [pid](const Process& process) { return process.pid == pid; }) ||
        std::any_of(pending_.begin(), pending_.end(),
                    [pid](const Pending& entry) { return entry.pid == pid; });
    // A failed attempt also clears the slot's earlier watch, so Watched then answers nothing.
    if (!exists) {
        watches_.erase(slot);
        return false;
    }
    watches_[slot] = {&report, std::string(name), pid};
    return true;
}

void FakePlatform::SetWindows(std::string image_name, supervision::WindowsAnswer answer) {
    std::lock_guard lock(mutex_);
    windows_[std::move(image_name)] = answer;
}

std::vector<std::uint32_t> FakePlatform::HungEnds() const {
    std::lock_guard lock(mutex_);
    return hung_ends_;
}

void FakePlatform::DuringChecks(std::function<void(const std::atomic<bool>& give_up)> during) {
    std::lock_guard lock(mutex_);
    during_checks_ = std::move(during);
}

// Gives one answer per pid, in the order asked; a pid that is not in the table, or whose name has
// no scripted answer, gets NoWindow. The give-up flag is only handed to the hook and does not
// shorten the list.
std::vector<supervision::WindowsAnswer> FakePlatform::CheckWindows(
    const std::vector<std::uint32_t>& pids, const std::atomic<bool>& give_up) {
    // Copied out so that the hook runs unlocked and can change the process table. The table is
    // read after it, so a process the hook ends is answered as NoWindow.
    std::function<void(const std::atomic<bool>&)> during;
    {
        std::lock_guard lock(mutex_);
        during = during_checks_;
    }
    if (during) {
        during(give_up);
    }
    std::lock_guard lock(mutex_);
    std::vector<supervision::WindowsAnswer> answers;
    for (const std::uint32_t pid : pids) {
        Log("check " + std::to_string(pid));
        supervision::WindowsAnswer answer = supervision::WindowsAnswer::NoWindow;
        for (const Process& process : processes_) {
            if (process.pid == pid) {
                const auto windows = windows_.find(process.image_name);
                if (windows != windows_.end()) {
                    answer = windows->second;
                }
            }
        }
        answers.push_back(answer);
    }
    return answers;
}

// A process still pending counts as not there: the answer is false, and nothing is logged or
// recorded.
bool FakePlatform::EndHungProcess(supervision::Slot slot, std::uint32_t pid) {
    std::lock_guard lock(mutex_);
    const auto process = std::find_if(processes_.begin(), processes_.end(),
                                      [pid](const Process& p) { return p.pid == pid; });
    if (process == processes_.end()) {
        return false;
    }
    Log("end " + std::to_string(pid));
    hung_ends_.push_back(pid);
    // As the real platform: the watch goes before the end, which is ours.
    if (const auto watch = watches_.find(slot); watch != watches_.end() && watch->second.pid == pid) {
        watches_.erase(watch);
    }
    processes_.erase(process);
    return true;
}

void FakePlatform::FailOpen(std::string message) {
    std::lock_guard lock(mutex_);
    open_failure_ = std::move(message);
}

void FakePlatform::FailStartupChanges(std::string message) {
    std::lock_guard lock(mutex_);
    startup_failure_ = std::move(message);
}

std::vector<std::string> FakePlatform::Opened() const {
    std::lock_guard lock(mutex_);
    return opened_;
}

std::optional<std::string> FakePlatform::OpenWithEditor(std::string_view path) {
    std::lock_guard lock(mutex_);
    if (open_failure_) {
        // Hands out the message and clears it in one step, so the next opening works again.
        return std::exchange(open_failure_, std::nullopt);
    }
    opened_.emplace_back(path);
    return std::nullopt;
}

bool FakePlatform::StartsWithWindows() {
    std::lock_guard lock(mutex_);
    return starts_with_windows_;
}

std::optional<std::string> FakePlatform::SetStartWithWindows(bool on) {
    std::lock_guard lock(mutex_);
    // Unlike a failed opening, this failure is not used up: each later change fails too, and the
    // setting keeps its old value.
    if (startup_failure_) {
        return startup_failure_;
    }
    starts_with_windows_ = on;
    return std::nullopt;
}

std::chrono::milliseconds FakePlatform::MonotonicTime() {
    std::lock_guard lock(mutex_);
    return std::chrono::seconds(now_);
}

std::int64_t FakePlatform::Now() const {
    std::lock_guard lock(mutex_);
    return now_;
}

std::vector<std::string> FakePlatform::Timeline() const {
    std::lock_guard lock(mutex_);
    return timeline_;
}

// Writes the current virtual second, a space and the text, so an entry's prefix is the time at
// which it was logged.
void FakePlatform::Log(std::string what) {
    timeline_.push_back(std::to_string(now_) + " " + what);
}

// Called by listings and starts, not by the clock: a program due during a wait enters the table,
// and gets its end scheduled, only at the next such call.
void FakePlatform::AddAppearedProcesses() {
    std::erase_if(pending_, [this](const Pending& entry) {
        if (entry.appear_at > now_) {
            return false;
        }
        // The start time is the second it was due, not the second it was noticed. Started at 10
        // with a delay of 5 and first listed at 20, it counts as running since 15.
        processes_.push_back({entry.image_name, entry.pid, entry.appear_at});
        if (auto lifetime = lifetimes_.find(entry.image_name); lifetime != lifetimes_.end()) {
            const std::uint32_t pid = entry.pid;
            const std::uint32_t exit_code = lifetime->second.exit_code;
            // Bound to the pid, not the name, so a later process of the same name is not ended by
            // it. If the process is already gone, the event finds nothing to end. It takes the
            // lock itself, which works because Wait runs events unlocked.
            events_.emplace(entry.appear_at + lifetime->second.seconds, [this, pid, exit_code] {
                EndProcesses([pid](const Process& process) { return process.pid == pid; },
                             exit_code);
            });
        }
        return true;
    });
}

std::vector<std::string> FakePlatform::Notices() const {
    std::lock_guard lock(mutex_);
    return notices_;
}

std::vector<StartCall> FakePlatform::Starts() const {
    std::lock_guard lock(mutex_);
    return starts_;
}

std::vector<std::string> FakePlatform::Kills() const {
    std::lock_guard lock(mutex_);
    return kills_;
}

std::vector<std::optional<std::string>> FakePlatform::ListingRequests() const {
    std::lock_guard lock(mutex_);
    return listing_requests_;
}

int FakePlatform::SleptSeconds() const {
    std::lock_guard lock(mutex_);
    return slept_seconds_;
}

void FakePlatform::ShowNotice(std::string_view text) {
    std::lock_guard lock(mutex_);
    notices_.emplace_back(text);
    Log("notice " + std::string(text));
}

// The request is recorded and due programs are added before any failure is considered, so a failed
// listing still does both. A counted failure goes first and leaves a narrow one waiting for a
// later listing of that name.
process::Listing FakePlatform::GetRunningProcessNames(std::optional<std::string_view> name) {
    std::lock_guard lock(mutex_);
    listing_requests_.push_back(name ? std::optional<std::string>(*name) : std::nullopt);
    AddAppearedProcesses();
    const std::string what = name ? "list " + std::string(*name) : std::string("list");
    if (failing_listings_ > 0) {
        --failing_listings_;
        Log(what + " failed");
        return process::ListingFailure{listing_failure_};
    }
    if (name) {
        if (auto failure = narrow_failures_.find(*name); failure != narrow_failures_.end()) {
            // Built before the erase, which destroys the stored message.
            process::ListingFailure result{failure->second};
            narrow_failures_.erase(failure);
            Log(what + " failed");
            return result;
        }
    }
    Log(what);
    process::ProcessSnapshot snapshot;
    for (const Process& process : processes_) {
        process::RecordProcess(snapshot, process.image_name, process.pid, name);
    }
    return snapshot;
}

void FakePlatform::RequireElevation(std::string image_name, Consent answer) {
    std::lock_guard lock(mutex_);
    elevated_[std::move(image_name)] = answer;
}

// The call is recorded and logged before its outcome is known, so Starts also holds the failed
// ones. The lock is held throughout, and the callables below rely on that.
process::StartResult FakePlatform::StartProgram(std::string_view folder, std::string_view name,
                                                std::string_view arguments) {
    std::lock_guard lock(mutex_);
    starts_.push_back({std::string(folder), std::string(name), std::string(arguments)});
    Log("start " + std::string(name));
    // The program's start, as the system would answer it.
    auto create = [&]() -> process::StartAttempt {
        if (start_failure_) {
            return {0, 2, *start_failure_};
        }
        // A path known only through AddFile ends here too: it exists but does not start.
        if (!programs_.contains(process::JoinFolderAndName(folder, name))) {
            return {0, 193, "not a program"};
        }
        // Only a start that succeeds uses up a pid, so the first one gets 5000, the next 5001.
        const std::uint32_t pid = next_pid_++;
        if (started_programs_appear_ && !never_appear_.contains(name)) {
            pending_.push_back({now_ + appear_after_, std::string(name), pid});
            // With no delay the entry is due at once and moves into the table now, so its lifetime
            // starts running even if nothing lists processes before the next wait.
            AddAppearedProcesses();
        }
        return {pid, 0, {}};
    };
    const auto elevated = elevated_.find(name);
    if (elevated == elevated_.end()) {
        return process::StartWithConsent(create, [] { return process::StartAttempt{}; });
    }
    // For such a program the plain start is refused without calling create, so a pid is given out
    // only after Accept. Even then create can fail, for a missing program or a scripted start
    // failure.
    const Consent answer = elevated->second;
    return process::StartWithConsent(
        [] {
            return process::StartAttempt{0, process::kErrorElevationRequired,
                                         "CreateProcessW failed (740)"};
        },
        [&]() -> process::StartAttempt {
            Log("prompt " + std::string(name));
            switch (answer) {
                case Consent::Accept:
                    return create();
                case Consent::Decline:
                    return {0, process::kErrorCancelled,
                            "ShellExecuteExW failed (1223): The operation was canceled by the user"};
                case Consent::Fail:
                    break;
            }
            return {0, 5, "ShellExecuteExW failed (5): Access is denied"};
        });
}

void FakePlatform::SilentKillProcess(std::string_view exe) {
    std::lock_guard lock(mutex_);
    kills_.emplace_back(exe);
    Log("kill " + std::string(exe));
    // As the real platform: the watch goes before the kill, so an exit we caused is never
    // reported.
    std::erase_if(watches_, [exe](const auto& watch) { return watch.second.image_name == exe; });
    std::erase_if(processes_, [exe](const Process& process) { return process.image_name == exe; });
    // Without this, a program killed before it was due would still show up later.
    std::erase_if(pending_, [exe](const Pending& entry) { return entry.image_name == exe; });
}

bool FakePlatform::IsDirectory(std::string_view path) {
    std::lock_guard lock(mutex_);
    return directories_.contains(path);
}

bool FakePlatform::Exists(std::string_view path) {
    std::lock_guard lock(mutex_);
    return directories_.contains(path) || files_.contains(path) || programs_.contains(path);
}

// Only adds to the total; the virtual clock stays where it is, and no events run.
void FakePlatform::Sleep(int seconds) {
    std::lock_guard lock(mutex_);
    if (seconds > 0) {
        slept_seconds_ += seconds;
    }
}

// Jumps from event to event instead of waiting in real time. With a length it returns at the
// latest when virtual time reaches the end, and never touches `wake`; without one it runs whatever
// is scheduled until `done` holds, and blocks on `wake` only when no events are left.
void FakePlatform::Wait(supervision::Wake& wake, std::optional<std::chrono::milliseconds> length,
                        const std::function<bool()>& done) {
    const std::function<bool()>& requested = done;
    std::optional<std::int64_t> end;
    {
        std::lock_guard lock(mutex_);
        // Virtual time moves in whole seconds.
        const std::optional<std::int64_t> seconds =
            length ? std::optional((length->count() + 999) / 1000) : std::nullopt;
        // Lengths are rounded up: 1500 ms gives (1500 + 999) / 1000 = 2 seconds, 2000 ms stays 2,
        // and 0 stays 0.
        Log(seconds ? "wait " + std::to_string(*seconds) + "s" : "wait until request");
        if (seconds) {
            end = now_ + *seconds;
        }
    }
    // Asked before time moves, so a request that is already there costs no virtual time, though
    // the wait is on the timeline.
    if (requested()) {
        return;
    }
    for (;;) {
        std::function<void()> event;
        {
            std::lock_guard lock(mutex_);
            auto next = events_.begin();
            // An event due exactly at the end still belongs to this wait. A wait of 5 seconds
            // begun at 10 runs the events up to 15 and leaves one at 16 for later.
            if (next == events_.end() || (end && next->first > *end)) {
                if (end) {
                    now_ = *end;
                    return;
                }
            }
            if (next == events_.end()) {
                break;
            }
            // An overdue event runs at the current second; the clock must not go back to its time.
            now_ = std::max(now_, next->first);
            // Taken out of the map before it runs, so it runs once and may itself schedule more
            // events.
            event = std::move(next->second);
            events_.erase(next);
        }
        // Runs unlocked, since events call methods such as EndProcess that take the mutex. `done`
        // is asked after each one, so the clock stops at the event that fulfilled it.
        event();
        if (requested()) {
            return;
        }
    }
    // Nothing scheduled could end this wait: only another thread can (a tray action that holds
    // the loop's starts ends). If none does within real seconds, the real program would hang.
    wake.Wait(std::chrono::seconds(20), done);
    if (!requested()) {
        throw std::logic_error("a wait without end that nothing is scheduled to end");
    }
}

std::optional<std::vector<process::ProcessIdentity>> FakePlatform::ListClients() {
    return game_.ListClients();
}

bool FakePlatform::HasVisibleWindow(const process::ProcessIdentity& client) {
    return game_.HasVisibleWindow(client);
}

// No client ever has another module: for any other name the answer is NotLoaded without asking the
// game.
process::ModuleAnswer FakePlatform::HasModule(const process::ProcessIdentity& client,
                                              std::string_view module) {
    return module == process::kToolboxModuleName ? game_.HasModule(client)
                                                 : process::ModuleAnswer::NotLoaded;
}

// Checks that the launcher can start, gets its plan from the game, lets the virtual time pass and
// only then asks for the result. The lock covers just the first step, because Wait takes it again.
process::LaunchResult FakePlatform::Launch(std::string_view folder, std::string_view name,
                                           std::string_view arguments,
                                           std::chrono::milliseconds max_wait,
                                           const std::function<bool()>& give_up) {
    {
        std::lock_guard lock(mutex_);
        Log("launch " + std::string(name) + " " + std::string(arguments));
        // Answered before the game plans anything and before any time passes, so a launcher that
        // did not start costs no virtual second.
        if (start_failure_ || !programs_.contains(process::JoinFolderAndName(folder, name))) {
            return {process::LaunchResult::Kind::NotStarted, 0, {},
                    start_failure_.value_or("The system cannot find the file specified")};
        }
    }
    const FakeGame::Plan plan = game_.PlanLaunch(arguments);
    // The launcher's run in virtual time: what is scheduled meanwhile happens meanwhile.
    supervision::Wake wake;
    // A plan without seconds stands for a launcher that stays open, so the whole of `max_wait`
    // passes. A length is given in both cases, so nobody needs to signal the local `wake`.
    Wait(wake, plan.seconds ? std::chrono::seconds(*plan.seconds) : max_wait, give_up);
    // Asked again because Wait does not say why it returned. After giving up, FinishLaunch is not
    // called.
    if (give_up()) {
        return {process::LaunchResult::Kind::GaveUp, 0, {}, {}};
    }
    return game_.FinishLaunch(plan);
}

bool FakePlatform::StillRunning(const process::ProcessIdentity& process) {
    return game_.StillRunning(process);
}

// The game keeps the pointer, so `report` must outlive its use there. The watch is never refused.
bool FakePlatform::WatchClients(process::ClientReport& report) {
    game_.SetWatch(&report);
    return true;
}

}  // namespace fakes
