#pragma once
// A stand-in for the operating system in the native tests: a scripted process table that can
// fail on demand, a file system of known paths, recorded notices, starts, kills and sleeps, and
// time that passes without sleeping. Safe to share between threads.
//
// Virtual time: it starts at 0 and moves only inside Wait, to the end of the wait or to the
// first scripted event that ends it. Events scheduled with At run when time reaches them (in
// the order of their times), so a test can quit, ask for a pass or change the process table in
// the middle of a wait. Everything the loop does is also written to a timeline of short lines
// prefixed with the virtual second, e.g. "3 list GW.exe", so tests can check order and waits.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "fake_game.h"
#include "supervision/platform.h"

namespace fakes {

struct StartCall {
    std::string folder;
    std::string name;
    std::string arguments = {};  // as the start got them; empty: none
    bool operator==(const StartCall&) const = default;
};

class FakePlatform final : public supervision::Platform {
  public:
    // --- the scripted world
    // A process that runs from virtual second `started_at` on (by default long before the
    // test begins, so that its end counts as the end of a steady tool).
    void AddProcess(std::string image_name, std::uint32_t pid,
                    std::int64_t started_at = kLongAgo);
    static constexpr std::int64_t kLongAgo = -3600;
    // The next `count` listings, full or narrow, fail with `message`.
    void FailListings(int count, std::string message);
    // The next narrow listing of `image_name` fails with `message`.
    void FailNextListingOf(std::string image_name, std::string message);
    void AddDirectory(std::string path);
    void AddFile(std::string path);     // exists, but cannot be started
    void AddProgram(std::string path);  // exists and starts
    // Every start fails with `message`, program or not.
    void FailStarts(std::string message);
    // How the player answers Windows' consent prompt for a program that needs administrator
    // rights; Fail: the shell's start fails in another way.
    enum class Consent { Accept, Decline, Fail };
    // Programs of this image name need administrator rights: the plain start is refused with
    // ERROR_ELEVATION_REQUIRED, and the start through the shell gets `answer` (timeline:
    // "prompt <name>").
    void RequireElevation(std::string image_name, Consent answer);
    // Whether a started program shows up in later listings (it does unless told otherwise).
    void SetStartedProgramsAppear(bool appear);
    // A started program shows up only `seconds` of virtual time after its start.
    void SetStartedProgramsAppearAfter(int seconds);
    // Programs of this image name start but never show up (a starter that hands over).
    void NeverAppears(std::string image_name);
    // Runs `event` when virtual time reaches `second`; a wait that passes it stops there
    // first. Events run on the waiting thread without the fake's lock held.
    void At(std::int64_t second, std::function<void()> event);
    // Removes every process of that image name, as if the user had closed it (or it crashed,
    // with another exit code); a watched one is reported where its watch reports.
    void EndProcess(std::string_view image_name, std::uint32_t exit_code = 0);
    // Programs of this image name end by themselves `seconds` after they show up, with
    // `exit_code`.
    void SetLifetime(std::string image_name, int seconds, std::uint32_t exit_code = 0);
    // The local time of day at virtual second 0: 09:00:00.
    static constexpr std::int64_t kClockStart = 9 * 3600;

    // How the windows of the processes of this image name answer a hang check from now on
    // (without a call: they have none).
    void SetWindows(std::string image_name, supervision::WindowsAnswer answer);
    // Runs `during` inside every hang check, before its answers are given, as the time a
    // frozen window is waited for; it sees the check's give-up flag.
    void DuringChecks(std::function<void(const std::atomic<bool>& give_up)> during);
    // The processes that were asked (timeline: "check <pid>") and ended as hung ("end <pid>").
    std::vector<std::uint32_t> HungEnds() const;

    // The next opening of a file fails with `message`.
    void FailOpen(std::string message);
    // Changes of the Startup folder's shortcut fail with the notice `message`.
    void FailStartupChanges(std::string message);

    // The game's clients and GWToolbox's launcher (launches on the timeline: "launch <name>
    // <arguments>"; each takes a virtual second, one that stays open its whole wait).
    FakeGame& Game() { return game_; }

    // --- what happened
    std::vector<std::string> Notices() const;
    std::vector<StartCall> Starts() const;
    std::vector<std::string> Kills() const;
    std::vector<std::optional<std::string>> ListingRequests() const;  // nothing = full
    int SleptSeconds() const;
    std::int64_t Now() const;
    std::vector<std::string> Opened() const;
    std::vector<std::string> Timeline() const;
    // The process id that the slot's watch holds, if any.
    std::optional<std::uint32_t> Watched(supervision::Slot slot) const;

    // --- the platform
    void ShowNotice(std::string_view text) override;
    process::Listing GetRunningProcessNames(std::optional<std::string_view> name) override;
    process::StartResult StartProgram(std::string_view folder, std::string_view name,
                                      std::string_view arguments) override;
    void SilentKillProcess(std::string_view exe) override;
    bool IsDirectory(std::string_view path) override;
    bool Exists(std::string_view path) override;
    void Sleep(int seconds) override;
    // Fails the test (by throwing) when asked to wait without end while nothing is scheduled
    // that could end the wait and no other thread ends it within 20 real seconds: the real
    // program would hang there.
    void Wait(supervision::Wake& wake, std::optional<std::chrono::milliseconds> length,
              const std::function<bool()>& done) override;
    std::chrono::milliseconds MonotonicTime() override;
    // kClockStart plus the virtual time.
    supervision::TimeOfDay LocalTime() override;
    std::optional<std::string> OpenWithEditor(std::string_view path) override;
    bool StartsWithWindows() override;
    std::optional<std::string> SetStartWithWindows(bool on) override;
    bool WatchTool(supervision::EndReport& report, supervision::Slot slot, std::string_view name,
                   std::uint32_t pid) override;
    std::vector<supervision::WindowsAnswer> CheckWindows(
        const std::vector<std::uint32_t>& pids, const std::atomic<bool>& give_up) override;
    bool EndHungProcess(supervision::Slot slot, std::uint32_t pid) override;
    std::optional<std::vector<process::ProcessIdentity>> ListClients() override;
    bool HasVisibleWindow(const process::ProcessIdentity& client) override;
    process::ModuleAnswer HasModule(const process::ProcessIdentity& client,
                                    std::string_view module) override;
    process::LaunchResult Launch(std::string_view folder, std::string_view name,
                                 std::string_view arguments, std::chrono::milliseconds max_wait,
                                 const std::function<bool()>& give_up) override;
    bool StillRunning(const process::ProcessIdentity& process) override;
    bool WatchClients(process::ClientReport& report) override;

  private:
    struct Process {
        std::string image_name;
        std::uint32_t pid;
        std::int64_t started_at;
    };
    struct Pending {
        std::int64_t appear_at;
        std::string image_name;
        std::uint32_t pid;
    };
    struct Watch {
        supervision::EndReport* report;
        std::string image_name;
        std::uint32_t pid;
    };

    void Log(std::string what);   // with the lock held
    void AddAppearedProcesses();  // with the lock held
    // Removes the processes that `ends` picks and reports the watched ones.
    template <typename Pick>
    void EndProcesses(Pick&& ends, std::uint32_t exit_code);
    struct Lifetime {
        int seconds;
        std::uint32_t exit_code;
    };

    FakeGame game_;
    std::int64_t now_ = 0;
    std::multimap<std::int64_t, std::function<void()>> events_;
    int appear_after_ = 0;
    std::set<std::string, std::less<>> never_appear_;
    std::vector<Pending> pending_;
    std::map<std::string, Lifetime, std::less<>> lifetimes_;
    std::map<supervision::Slot, Watch> watches_;
    std::vector<std::string> timeline_;

    mutable std::mutex mutex_;
    std::vector<Process> processes_;
    std::uint32_t next_pid_ = 5000;
    int failing_listings_ = 0;
    std::string listing_failure_;
    std::map<std::string, std::string, std::less<>> narrow_failures_;
    std::set<std::string, std::less<>> directories_;
    std::set<std::string, std::less<>> files_;
    std::set<std::string, std::less<>> programs_;
    std::optional<std::string> start_failure_;
    std::map<std::string, Consent, std::less<>> elevated_;
    std::map<std::string, supervision::WindowsAnswer, std::less<>> windows_;
    std::function<void(const std::atomic<bool>&)> during_checks_;
    std::vector<std::uint32_t> hung_ends_;
    bool started_programs_appear_ = true;

    std::optional<std::string> open_failure_;
    std::optional<std::string> startup_failure_;
    bool starts_with_windows_ = false;
    std::vector<std::string> opened_;

    std::vector<std::string> notices_;
    std::vector<StartCall> starts_;
    std::vector<std::string> kills_;
    std::vector<std::optional<std::string>> listing_requests_;
    int slept_seconds_ = 0;
};

}  // namespace fakes
