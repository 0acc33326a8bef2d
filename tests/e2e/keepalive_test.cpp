// Keep-alive under Wine when a tool ends by itself: tarrowind.exe watches the tools' processes
// and, for a tool that had run steadily, starts it again at once instead of at the end of the
// interval. The rules that keep this from turning into a restart loop (one early pass per tool
// per interval, none for a tool that dies soon after its start) are checked with stand-ins
// that end on their own, and the exits the program causes itself (Restart all, a single
// restart, the uMod workaround, Quit with close-all) must never count as such an end.
//
// A tool "ends by itself" here the way a user's script or a crash ends it: the system's
// taskkill by image name, run by the test, not by the program.

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "supervision_fixture.h"

namespace e2e_supervision {
namespace {

const std::vector<std::string> kInOrder = {"GWLauncher.exe", "GWToolbox.exe", "OpenTexMod.exe",
                                           "uMod.exe"};

// How long a tool must have run before its end brings the early pass (the program's rule),
// with a margin so that a test never kills right at the edge.
constexpr auto kSteady = 11s;

// A FILETIME tick is 100 ns.
constexpr ULONGLONG kTicksPerSecond = 10'000'000;

struct LoopConfig {
    int interval = 60;
    const char* active = "True";
    const char* close_all = "False";
    const char* umod_workaround = "False";
};

ULONGLONG Now() {
    FILETIME now{};
    GetSystemTimeAsFileTime(&now);
    return (ULONGLONG{now.dwHighDateTime} << 32) | now.dwLowDateTime;
}

// Ends every process of `image` with the system's taskkill /F /IM, as a user's script would.
bool TaskkillByName(const std::string& image) {
    wchar_t system[MAX_PATH];
    const UINT length = GetSystemDirectoryW(system, MAX_PATH);
    const std::wstring exe = std::wstring(system, length) + L"\\taskkill.exe";
    e2e::Child killer = e2e::Child::Start(exe, L"/F /IM \"" + Widen(image) + L"\"");
    return killer.started() && killer.WaitForExit() == 0u;
}

// Every process of `image` running now.
std::vector<e2e::ProcessIdentity> ProcessesOf(const std::string& image) {
    std::vector<e2e::ProcessIdentity> found;
    for (DWORD pid : ProcessIdsOf(image)) {
        const e2e::ProcessIdentity process = e2e::IdentityOf(pid);
        if (process.created != 0) {
            found.push_back(process);
        }
    }
    return found;
}

// A process of `image` other than `old`, once one runs.
std::optional<e2e::ProcessIdentity> WaitForNewProcess(const std::string& image,
                                                      const e2e::ProcessIdentity& old,
                                                      std::chrono::milliseconds patience) {
    std::optional<e2e::ProcessIdentity> fresh;
    WaitFor(
        [&] {
            for (const e2e::ProcessIdentity& process : ProcessesOf(image)) {
                if (process != old) {
                    fresh = process;
                    return true;
                }
            }
            return false;
        },
        patience);
    return fresh;
}

// A handle on one process, held so that its exit time can still be read once it has ended.
class HeldProcess {
  public:
    explicit HeldProcess(const e2e::ProcessIdentity& process) : process_(process) {
        handle_ = OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, process.pid);
        if (handle_ != nullptr && Times().created != process.created) {
            CloseHandle(handle_);
            handle_ = nullptr;
        }
    }
    HeldProcess(HeldProcess&& other) noexcept
        : process_(other.process_), handle_(std::exchange(other.handle_, nullptr)) {}
    HeldProcess(const HeldProcess&) = delete;
    HeldProcess& operator=(const HeldProcess&) = delete;
    HeldProcess& operator=(HeldProcess&&) = delete;
    ~HeldProcess() {
        if (handle_ != nullptr) {
            CloseHandle(handle_);
        }
    }

    bool held() const { return handle_ != nullptr; }
    bool Ended() const {
        return handle_ != nullptr && WaitForSingleObject(handle_, 0) == WAIT_OBJECT_0;
    }
    // When it ended (FILETIME ticks), or 0 while it runs.
    ULONGLONG ExitTime() const { return Ended() ? Times().exited : 0; }

  private:
    struct CreatedExited {
        ULONGLONG created = 0;
        ULONGLONG exited = 0;
    };
    CreatedExited Times() const {
        FILETIME created{}, exited{}, kernel{}, user{};
        if (!GetProcessTimes(handle_, &created, &exited, &kernel, &user)) {
            return {};
        }
        return {(ULONGLONG{created.dwHighDateTime} << 32) | created.dwLowDateTime,
                (ULONGLONG{exited.dwHighDateTime} << 32) | exited.dwLowDateTime};
    }

    e2e::ProcessIdentity process_;
    HANDLE handle_ = nullptr;
};

class KeepAlive : public Supervision {
  protected:
    static std::string Config(const LoopConfig& config, const std::string& paths) {
        return paths + "[keepalive]\r\ninterval = " + std::to_string(config.interval) +
               "\r\nactive = " + config.active +
               "\r\n[settings]\r\nclose_all_executables_on_exit = " + config.close_all +
               "\r\numod_cant_start_gwlauncher_workaround = " + config.umod_workaround + "\r\n";
    }

    // Starts the program with `config` and waits for its first pass to have started all four.
    void StartWith(const LoopConfig& config) {
        WriteConfig(Config(config, AllPaths()));
        StartProgram();
        ASSERT_TRUE(WaitForJournalLines(4));
        ASSERT_EQ(ImagesInCreationOrder(), kInOrder);
    }

    // The process of `image` that the journal names last, as it runs now.
    e2e::ProcessIdentity Current(const std::string& image) const {
        return e2e::IdentityOf(JournalPid(image));
    }

    // Waits until every tool's process has run for kSteady since its creation, so that its end
    // would bring the early pass if it counted.
    void WaitUntilSteady() const {
        ULONGLONG newest = 0;
        for (const std::string& image : kInOrder) {
            const e2e::ProcessIdentity process = Current(image);
            ASSERT_NE(process.created, 0u) << image << " does not run";
            newest = std::max(newest, process.created);
        }
        const ULONGLONG steady_at = newest + kTicksPerSecond * kSteady.count();
        if (const ULONGLONG now = Now(); now < steady_at) {
            std::this_thread::sleep_for(std::chrono::milliseconds((steady_at - now) / 10'000));
        }
    }

    std::size_t StartsOf(const std::string& image) const {
        const std::vector<std::string> images = JournalImages();
        return static_cast<std::size_t>(std::count(images.begin(), images.end(), image));
    }

    // Had the program taken an end it caused for one of the tool's own, that end would have
    // used up the tool's early pass for this interval: a steady run ended now would then wait
    // for the ordinary pass instead of coming back at once.
    void ExpectEarlyPassStillDue(const std::string& image) {
        WaitUntilSteady();
        const e2e::ProcessIdentity old = Current(image);
        ASSERT_TRUE(TaskkillByName(image));
        EXPECT_TRUE(WaitForNewProcess(image, old, 3s).has_value())
            << image << " was not back within 3 s: its early pass was used up\n"
            << e2e::PrefixState();
    }

    HWND TrayWindow() const {
        HWND tray = nullptr;
        WaitFor([&] {
            return (tray = e2e::TopLevelWindowOf(program_->pid(), L"TarrowindTray")) != nullptr;
        });
        return tray;
    }

    void PostTrayCommand(int id) const {
        const HWND tray = TrayWindow();
        ASSERT_NE(tray, nullptr) << "no TarrowindTray window";
        PostMessageW(tray, WM_COMMAND, MAKEWPARAM(id, 0), 0);
    }

    // The status the tray window carries as its text: which tool runs and how often keep-alive
    // started it again.
    std::string Status() const {
        const HWND tray = TrayWindow();
        wchar_t text[1024] = {};
        DWORD_PTR copied = 0;
        SendMessageTimeoutW(tray, WM_GETTEXT, 1024, reinterpret_cast<LPARAM>(text),
                            SMTO_ABORTIFHUNG, 5000, &copied);
        return Narrow(text);
    }
};

// --- A steady tool that ends is back at once ------------------------------------------------

struct SteadyCase {
    const char* image;
    const char* status_name;  // how the tray's status names it
};

void PrintTo(const SteadyCase& c, std::ostream* out) {
    *out << c.image;
}

class SteadyToolEnds : public KeepAlive, public ::testing::WithParamInterface<SteadyCase> {};

TEST_P(SteadyToolEnds, ItIsStartedAgainAtOnceNotAtTheEndOfTheInterval) {
    const std::string image = GetParam().image;
    StartWith({.interval = 60});
    WaitUntilSteady();
    std::vector<e2e::ProcessIdentity> others;
    for (const std::string& other : kInOrder) {
        if (other != image) {
            others.push_back(Current(other));
        }
    }
    const e2e::ProcessIdentity old = Current(image);

    ASSERT_TRUE(TaskkillByName(image));
    // The next ordinary pass is almost a minute away: only the early pass brings it back now.
    const std::optional<e2e::ProcessIdentity> back = WaitForNewProcess(image, old, 3s);
    ASSERT_TRUE(back.has_value()) << image << " was not back within 3 s\n" << e2e::PrefixState();
    EXPECT_FALSE(e2e::StillRuns(old)) << "taskkill did not end " << image;

    ASSERT_TRUE(WaitForJournalLines(5));
    std::this_thread::sleep_for(2s);
    // Only the ended tool came back, once; the others are the very processes they were.
    EXPECT_EQ(Journal().size(), 5u) << e2e::PrefixState();
    EXPECT_EQ(JournalImages().back(), image);
    EXPECT_EQ(ProcessesOf(image), std::vector<e2e::ProcessIdentity>{*back});
    for (const e2e::ProcessIdentity& other : others) {
        EXPECT_TRUE(e2e::StillRuns(other)) << "pid " << other.pid << " was ended too";
    }
    // Keep-alive started it again, and says so.
    EXPECT_NE(Status().find(std::string(GetParam().status_name) + ": running, restarted 1 time"),
              std::string::npos)
        << Status();
}

INSTANTIATE_TEST_SUITE_P(Tools, SteadyToolEnds,
                         ::testing::Values(SteadyCase{"GWToolbox.exe", "GWToolbox"},
                                           SteadyCase{"uMod.exe", "uMod"},
                                           SteadyCase{"GWLauncher.exe", "GW Launcher"}),
                         [](const auto& info) {
                             std::string name = info.param.image;
                             return name.substr(0, name.find('.'));
                         });

// --- No restart loop --------------------------------------------------------------------------

TEST_F(KeepAlive, AToolThatDiesSoonAfterEachStartIsStartedOnlyByTheOrdinaryPasses) {
    // GWToolbox ends 2 s after each start: far short of a steady run.
    e2e::WriteBytes(home_.File(L"tools\\GWToolbox\\GWToolbox.lifetime"), "2");
    constexpr int kInterval = 5;
    StartWith({.interval = kInterval});
    const std::vector<JournalLine> lines = Journal();
    const auto first = std::find_if(lines.begin(), lines.end(), [](const JournalLine& line) {
        return line.image == "GWToolbox.exe";
    });
    ASSERT_NE(first, lines.end());
    // Read while the first copy still runs (it lives 2 s after its journal line).
    const ULONGLONG first_created = CreationTime(first->pid);
    ASSERT_NE(first_created, 0u) << "the first GWToolbox had already ended";

    std::this_thread::sleep_for(32s);
    const std::size_t starts = StartsOf("GWToolbox.exe");
    const ULONGLONG watched_seconds = (Now() - first_created) / kTicksPerSecond;
    // The passes are an interval apart at least, and each starts it once at most; a start on
    // every end would come every 2 to 3 s.
    EXPECT_LE(starts, watched_seconds / kInterval + 1)
        << "over " << watched_seconds << " s\n"
        << e2e::PrefixState();
    // It is still kept alive by the ordinary passes.
    EXPECT_GE(starts, 3u);
    for (const char* image : {"GWLauncher.exe", "OpenTexMod.exe", "uMod.exe"}) {
        EXPECT_EQ(StartsOf(image), 1u) << image;
    }
}

TEST_F(KeepAlive, AToolThatEndsAgainWithinTheIntervalWaitsForTheOrdinaryPass) {
    // Each copy of GWToolbox runs 13 s: steady, but it ends again well within the interval.
    e2e::WriteBytes(home_.File(L"tools\\GWToolbox\\GWToolbox.lifetime"), "13");
    constexpr auto kInterval = 30s;
    StartWith({.interval = static_cast<int>(kInterval.count())});
    const e2e::ProcessIdentity first = Current("GWToolbox.exe");
    ASSERT_NE(first.created, 0u);

    // Its first end brings the early pass.
    ASSERT_TRUE(WaitFor([&] { return !e2e::StillRuns(first); }, 25s)) << "it did not end";
    const std::optional<e2e::ProcessIdentity> second =
        WaitForNewProcess("GWToolbox.exe", first, 3s);
    ASSERT_TRUE(second.has_value()) << "not started again within 3 s\n" << e2e::PrefixState();
    const auto early_pass = std::chrono::steady_clock::now();
    // A new copy writes its journal line a moment after it shows in the process list.
    ASSERT_TRUE(WaitForJournalLines(5));
    ASSERT_EQ(StartsOf("GWToolbox.exe"), 2u);

    // Its second end comes 13 s later, inside the interval that the early pass began: nothing
    // is started until that interval is over.
    ASSERT_TRUE(WaitFor([&] { return !e2e::StillRuns(*second); }, 25s)) << "it did not end";
    std::this_thread::sleep_for(10s);
    EXPECT_EQ(StartsOf("GWToolbox.exe"), 2u) << "started again early a second time";
    EXPECT_TRUE(ProcessesOf("GWToolbox.exe").empty());
    ASSERT_LT(std::chrono::steady_clock::now() - early_pass, kInterval - 2s)
        << "the test itself was too slow to tell";

    // The ordinary pass, an interval after the early one, starts it.
    const std::optional<e2e::ProcessIdentity> third =
        WaitForNewProcess("GWToolbox.exe", *second, kInterval);
    ASSERT_TRUE(third.has_value()) << "the ordinary pass did not start it\n"
                                   << e2e::PrefixState();
    EXPECT_GE(std::chrono::steady_clock::now() - early_pass, kInterval - 2s)
        << "started before the interval was over";
    ASSERT_TRUE(WaitForJournalLines(6));
    EXPECT_EQ(StartsOf("GWToolbox.exe"), 3u);
}

// --- Exits the program causes itself ---------------------------------------------------------

TEST_F(KeepAlive, QuitWithCloseAllEndsTheFourAndStartsNoneAgain) {
    StartWith({.interval = 60, .close_all = "True"});
    WaitUntilSteady();
    std::vector<e2e::ProcessIdentity> tools;
    for (const std::string& image : kInOrder) {
        tools.push_back(Current(image));
    }

    PostTrayCommand(8);
    EXPECT_EQ(program_->WaitForExit(), std::optional<DWORD>(0))
        << "the program did not end on Quit with exit code 0";
    EXPECT_TRUE(WaitFor([&] {
        return std::none_of(tools.begin(), tools.end(),
                            [](const auto& tool) { return e2e::StillRuns(tool); });
    })) << "a tool outlived Quit\n"
        << e2e::PrefixState();

    std::this_thread::sleep_for(5s);
    for (const std::string& image : kInOrder) {
        EXPECT_TRUE(ProcessIdsOf(image).empty()) << image << " runs again";
    }
    EXPECT_EQ(Journal().size(), 4u) << "a tool was started after Quit";
}

TEST_F(KeepAlive, RestartAllStartsEachOnceMoreInOrderAfterAllHaveEnded) {
    StartWith({.interval = 60});
    WaitUntilSteady();
    std::vector<HeldProcess> old;
    for (const std::string& image : kInOrder) {
        old.emplace_back(Current(image));
        ASSERT_TRUE(old.back().held()) << image;
    }

    PostTrayCommand(1);
    EXPECT_EQ(NextNotice(), "INFO: Restarted all executables.");
    ASSERT_TRUE(WaitForJournalLines(8));
    ASSERT_TRUE(std::all_of(old.begin(), old.end(), [](const auto& p) { return p.Ended(); }));
    ULONGLONG last_end = 0;
    for (const HeldProcess& process : old) {
        last_end = std::max(last_end, process.ExitTime());
    }
    const std::vector<JournalLine> lines = Journal();
    std::vector<std::pair<ULONGLONG, std::string>> fresh;
    for (std::size_t i = 4; i < lines.size(); ++i) {
        const e2e::ProcessIdentity process = e2e::IdentityOf(lines[i].pid);
        EXPECT_NE(process.created, 0u) << lines[i].image << " no longer runs";
        EXPECT_GT(process.created, last_end) << lines[i].image << " started before all had ended";
        fresh.emplace_back(process.created, lines[i].image);
    }
    std::sort(fresh.begin(), fresh.end());
    std::vector<std::string> order;
    for (const auto& [created, image] : fresh) {
        order.push_back(image);
    }
    EXPECT_EQ(order, kInOrder);

    // The ends it caused bring no early pass and no extra start, and count as no restart.
    std::this_thread::sleep_for(5s);
    EXPECT_EQ(Journal().size(), 8u) << e2e::PrefixState();
    for (const std::string& image : kInOrder) {
        EXPECT_EQ(ProcessIdsOf(image).size(), 1u) << image;
    }
    EXPECT_EQ(Status().find("restarted"), std::string::npos) << Status();
    ExpectEarlyPassStillDue("GWToolbox.exe");
}

TEST_F(KeepAlive, RestartOfOneToolStartsExactlyOneNewProcessOfIt) {
    StartWith({.interval = 60});
    WaitUntilSteady();
    const e2e::ProcessIdentity old = Current("GWToolbox.exe");
    std::vector<e2e::ProcessIdentity> others;
    for (const char* image : {"GWLauncher.exe", "OpenTexMod.exe", "uMod.exe"}) {
        others.push_back(Current(image));
    }

    PostTrayCommand(4);
    // Every process of it that shows over the next 8 s, box or no box.
    std::set<std::pair<DWORD, ULONGLONG>> seen;
    std::optional<std::string> notice;
    const auto until = std::chrono::steady_clock::now() + 8s;
    while (std::chrono::steady_clock::now() < until) {
        for (const e2e::ProcessIdentity& process : ProcessesOf("GWToolbox.exe")) {
            if (process != old) {
                seen.emplace(process.pid, process.created);
            }
        }
        if (!notice) {
            if (const std::vector<HWND> boxes = e2e::NoticeBoxes(program_->pid());
                !boxes.empty()) {
                notice = e2e::NoticeText(boxes.front());
                e2e::PressOk(boxes.front());
            }
        }
        std::this_thread::sleep_for(50ms);
    }
    EXPECT_EQ(notice.value_or("(none)"), "INFO: Restarted GW Toolbox.");
    EXPECT_FALSE(e2e::StillRuns(old)) << "the old GWToolbox still runs";
    EXPECT_EQ(seen.size(), 1u) << "new GWToolbox processes seen: " << seen.size();
    EXPECT_EQ(Journal().size(), 5u) << e2e::PrefixState();
    EXPECT_EQ(JournalImages().back(), "GWToolbox.exe");
    EXPECT_EQ(ProcessIdsOf("GWToolbox.exe").size(), 1u);
    for (const e2e::ProcessIdentity& other : others) {
        EXPECT_TRUE(e2e::StillRuns(other)) << "pid " << other.pid << " was ended too";
    }
    EXPECT_EQ(Status().find("restarted"), std::string::npos) << Status();
    ExpectEarlyPassStillDue("GWToolbox.exe");
}

TEST_F(KeepAlive, TheUmodWorkaroundsEndOfUmodBringsNoEarlyPass) {
    constexpr auto kInterval = 20s;
    StartWith({.interval = static_cast<int>(kInterval.count()), .umod_workaround = "True"});
    WaitUntilSteady();
    HeldProcess umod(Current("uMod.exe"));
    ASSERT_TRUE(umod.held());

    // The launcher's end brings the early pass, and the workaround ends uMod before the
    // launcher is started on a later pass.
    ASSERT_TRUE(TaskkillByName("GWLauncher.exe"));
    ASSERT_TRUE(WaitFor([&] { return umod.Ended(); }, 5s))
        << "the workaround did not end uMod\n"
        << e2e::PrefixState();
    const auto umod_ended = std::chrono::steady_clock::now();

    // uMod had run steadily, yet its end is the program's own: nothing is started early for it.
    std::this_thread::sleep_for(8s);
    EXPECT_EQ(Journal().size(), 4u) << e2e::PrefixState();
    EXPECT_TRUE(ProcessIdsOf("uMod.exe").empty());
    EXPECT_TRUE(ProcessIdsOf("GWLauncher.exe").empty());
    ASSERT_LT(std::chrono::steady_clock::now() - umod_ended, kInterval - 2s)
        << "the test itself was too slow to tell";

    // The next ordinary pass starts both, the launcher first.
    ASSERT_TRUE(WaitForJournalLines(6));
    const std::vector<std::string> images = ImagesInCreationOrder();
    EXPECT_EQ(std::vector<std::string>(images.end() - 2, images.end()),
              (std::vector<std::string>{"GWLauncher.exe", "uMod.exe"}));
}

// --- Keep-alive off ---------------------------------------------------------------------------

TEST_F(KeepAlive, OffAToolThatEndsAfterASteadyRunIsNotStartedAgain) {
    StartWith({.interval = 60, .active = "False"});
    WaitUntilSteady();

    ASSERT_TRUE(TaskkillByName("GWToolbox.exe"));
    std::this_thread::sleep_for(8s);
    EXPECT_EQ(Journal().size(), 4u) << e2e::PrefixState();
    EXPECT_TRUE(ProcessIdsOf("GWToolbox.exe").empty());
    EXPECT_TRUE(program_->Running());
}

}  // namespace
}  // namespace e2e_supervision
