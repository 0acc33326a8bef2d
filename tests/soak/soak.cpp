// A long run of tarrowind.exe under Wine, as a player's machine lives it for weeks squeezed into
// minutes: keep-alive every second, the tools ended by force at random, extra copies of them
// started by hand, "Restart all" and the single restarts picked from the tray at random, and one
// tool configured to a program that ends the moment it starts. Throughout, every tool that should
// run comes back, no notice shows but the ones the actions announce, the tray window keeps
// answering, and the program's handles and memory stay flat.
//
// Usage: soak.exe --minutes N (fractions allowed; GoogleTest's own flags work too).

#include <windows.h>

#include <gtest/gtest.h>
#include <tlhelp32.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "harness.h"
#include "soak_probe_win32.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using e2e::CreationTime;
using e2e::Narrow;
using e2e::ProcessesByImage;
using e2e::Widen;

double g_minutes = 2.0;

constexpr int kIntervalSeconds = 1;
// How long the loop waits, listing once a second, for a started tool to show.
constexpr auto kAppearWait = 60s;
// A tool ended just after the loop started it, before the loop saw it, costs one full wait;
// the tool that ends at once costs another in every pass. Beyond those and the interval, a
// tool must be back within a generous margin.
constexpr auto kBackBound = std::chrono::seconds(kIntervalSeconds) + 2 * kAppearWait + 15s;
// Only stand-ins that have run this long are ended at random, so that the loop has seen them.
constexpr auto kSeenAge = 2500ms;
constexpr UINT kTrayAnswerMs = 5000;
constexpr int kHandleGrowthLimit = 50;

struct Tool {
    const wchar_t* folder;  // below the home folder
    const char* image;
    const char* key;  // in section [path]
    int restart_id;   // the tray's single-restart command
    const char* restart_notice;
    bool ends_at_once;  // configured to the program that ends the moment it starts
};

// uMod is the tool that ends at once. The loop gives up waiting for it without a word, and its
// single restart announces itself like the others, so no notice beyond the tray's own is
// expected from it.
constexpr std::array<Tool, 4> kTools{{
    {L"tools\\GW Launcher", "GWLauncher.exe", "gwlauncher", 3, "INFO: Restarted GW Launcher.",
     false},
    {L"tools\\GWToolbox", "GWToolbox.exe", "gwtoolbox", 4, "INFO: Restarted GW Toolbox.", false},
    {L"tools\\OpenTexMod", "OpenTexMod.exe", "opentexmod", 5, "INFO: Restarted OpenTexMod.", false},
    {L"tools\\uMod", "uMod.exe", "umod", 6, "INFO: Restarted uMod.", true},
}};

constexpr int kRestartAllId = 1;
constexpr const char* kRestartAllNotice = "INFO: Restarted all executables.";
constexpr int kQuitId = 8;

ULONGLONG Now() {
    FILETIME now{};
    GetSystemTimeAsFileTime(&now);
    return (ULONGLONG{now.dwHighDateTime} << 32) | now.dwLowDateTime;
}

struct WindowSearch {
    DWORD pid;
    HWND found = nullptr;
};

BOOL CALLBACK MatchTrayWindow(HWND window, LPARAM data) {
    auto* search = reinterpret_cast<WindowSearch*>(data);
    DWORD pid = 0;
    GetWindowThreadProcessId(window, &pid);
    wchar_t class_name[64] = {};
    GetClassNameW(window, class_name, 64);
    if (pid == search->pid && std::wstring_view(class_name) == L"TarrowindTray") {
        search->found = window;
        return FALSE;
    }
    return TRUE;
}

std::optional<HWND> WaitForTrayWindow(DWORD pid) {
    const auto deadline = Clock::now() + e2e::kPatience;
    while (Clock::now() < deadline) {
        WindowSearch search{pid};
        EnumWindows(&MatchTrayWindow, reinterpret_cast<LPARAM>(&search));
        if (search.found != nullptr) {
            return search.found;
        }
        std::this_thread::sleep_for(100ms);
    }
    return std::nullopt;
}

std::string Ansi(const std::wstring& text) {
    const int size = WideCharToMultiByte(1252, 0, text.data(), static_cast<int>(text.size()),
                                         nullptr, 0, nullptr, nullptr);
    std::string bytes(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(1252, 0, text.data(), static_cast<int>(text.size()), bytes.data(), size,
                        nullptr, nullptr);
    return bytes;
}

std::string Seconds(Clock::duration d) {
    return std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(d).count() / 1000.0)
               .substr(0, 6) +
           " s";
}

class SoakRun {
  public:
    void Run() {
        LayOut();
        if (::testing::Test::HasFatalFailure()) {
            return;
        }
        program_ = std::make_unique<e2e::Child>(e2e::Child::Start(exe_));
        ASSERT_TRUE(program_->started()) << "CreateProcessW failed: " << program_->start_error();
        const std::optional<HWND> tray = WaitForTrayWindow(program_->pid());
        ASSERT_TRUE(tray.has_value()) << "no TarrowindTray window";
        tray_ = *tray;
        handle_ = OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ | PROCESS_DUP_HANDLE,
                              FALSE, program_->pid());
        ASSERT_NE(handle_, nullptr);

        // Settle: the first pass starts every tool once.
        const auto settle_end = Clock::now() + 5s;
        while (Clock::now() < settle_end) {
            Watch(true);
        }
        const soak::Figure first_handles = soak::HandleFigure(handle_);
        const soak::Figure first_memory = soak::MemoryFigure(handle_);
        std::printf(
            "first: handles %llu (%s), memory %llu (%s)\n",
            static_cast<unsigned long long>(first_handles.value), first_handles.measure.c_str(),
            static_cast<unsigned long long>(first_memory.value), first_memory.measure.c_str());
        std::fflush(stdout);

        const auto start = Clock::now();
        const auto end = start + std::chrono::duration_cast<Clock::duration>(
                                     std::chrono::duration<double, std::ratio<60>>(g_minutes));
        auto next_report = start + 60s;
        while (Clock::now() < end && !::testing::Test::HasFatalFailure()) {
            const auto pause_end = Clock::now() + std::chrono::milliseconds(Pick(300, 2500));
            while (Clock::now() < pause_end) {
                Watch(true);
            }
            Act();
            if (Clock::now() >= next_report) {
                next_report += 60s;
                Report(std::chrono::duration_cast<std::chrono::minutes>(Clock::now() - start));
            }
        }
        if (::testing::Test::HasFatalFailure()) {
            return;
        }

        // The last action's tools come back before the last figures are taken.
        const auto calm_end = Clock::now() + kBackBound;
        while (!AllBack() && Clock::now() < calm_end) {
            Watch(true);
        }
        EXPECT_TRUE(AllBack()) << "a tool is still missing at the end";
        const soak::Figure last_handles = soak::HandleFigure(handle_);
        const soak::Figure last_memory = soak::MemoryFigure(handle_);
        std::printf(
            "last:  handles %llu (%s), memory %llu (%s)\n",
            static_cast<unsigned long long>(last_handles.value), last_handles.measure.c_str(),
            static_cast<unsigned long long>(last_memory.value), last_memory.measure.c_str());
        std::printf(
            "actions: %d tools ended, %d copies by hand, %d restart all, %d single "
            "restarts; longest absence of a tool: %s\n",
            ended_, by_hand_, restart_all_, single_restarts_, Seconds(longest_absence_).c_str());
        std::fflush(stdout);

        ASSERT_NE(first_handles.value, 0u) << "no handle figure";
        EXPECT_EQ(first_handles.measure, last_handles.measure);
        EXPECT_LE(last_handles.value, first_handles.value * 2) << "handles grew";
        if (first_handles.measure == "handle count") {
            EXPECT_LE(last_handles.value, first_handles.value + kHandleGrowthLimit)
                << "handles grew";
        } else {
            // Handle values step by 4: fifty more handles lift the highest one by 200.
            EXPECT_LE(last_handles.value, first_handles.value + 4 * kHandleGrowthLimit)
                << "handles grew";
        }
        ASSERT_NE(first_memory.value, 0u) << "no memory figure";
        EXPECT_EQ(first_memory.measure, last_memory.measure);
        EXPECT_LE(last_memory.value, first_memory.value * 2) << "memory grew";

        // Quit from the tray: the program ends, and it never recorded a failure.
        PostMessageW(tray_, WM_COMMAND, MAKEWPARAM(kQuitId, 0), 0);
        EXPECT_TRUE(program_->WaitForExit().has_value()) << "the program did not end after Quit";
        EXPECT_EQ(GetFileAttributesW(home_.File(L"tarrowind_errors.log").c_str()),
                  INVALID_FILE_ATTRIBUTES)
            << "the program wrote an error log";
    }

    ~SoakRun() {
        if (handle_ != nullptr) {
            CloseHandle(handle_);
        }
        program_.reset();
        const auto processes = ProcessesByImage();
        for (const Tool& tool : kTools) {
            if (const auto found = processes.find(tool.image); found != processes.end()) {
                for (DWORD pid : found->second) {
                    e2e::EndProcess(e2e::IdentityOf(pid));
                }
            }
        }
    }

  private:
    void LayOut() {
        exe_ = e2e::CopyProgram(e2e::ProgramUnderTest(), home_.path());
        CreateDirectoryW(home_.File(L"tools").c_str(), nullptr);
        std::string config = "[path]\r\n";
        for (const Tool& tool : kTools) {
            const std::wstring folder = home_.File(tool.folder);
            ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr)) << Narrow(folder);
            const std::wstring source =
                e2e::KitFile(tool.ends_at_once ? L"soak_quitter.exe" : L"standin.exe");
            ASSERT_TRUE(
                CopyFileW(source.c_str(), (folder + L"\\" + Widen(tool.image)).c_str(), FALSE));
            config += std::string(tool.key) + " = r'" + Ansi(folder) + "\\" + tool.image + "'\r\n";
        }
        config += "[keepalive]\r\nactive = True\r\ninterval = " + std::to_string(kIntervalSeconds) +
                  "\r\n";
        e2e::WriteBytes(home_.File(L"config.ini"), config);
    }

    bool AllBack() const {
        const auto processes = ProcessesByImage();
        return std::all_of(kTools.begin(), kTools.end(), [&](const Tool& tool) {
            const auto found = processes.find(tool.image);
            return tool.ends_at_once || (found != processes.end() && !found->second.empty());
        });
    }

    int Pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }

    // One look at everything that must hold at all times. `idle`: no tray action is under way,
    // so no notice may show and the tray window must answer at once.
    void Watch(bool idle) {
        ASSERT_TRUE(program_->Running()) << "the program ended";
        if (idle) {
            const std::vector<HWND> boxes = e2e::NoticeBoxes(program_->pid());
            for (HWND box : boxes) {
                ADD_FAILURE() << "unexpected notice: " << e2e::NoticeText(box);
                e2e::PressOk(box);
            }
            DWORD_PTR result = 0;
            EXPECT_NE(
                SendMessageTimeoutW(tray_, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, kTrayAnswerMs, &result),
                0)
                << "the tray window did not answer";
        }
        const auto processes = ProcessesByImage();
        const auto now = Clock::now();
        for (std::size_t i = 0; i < kTools.size(); ++i) {
            if (kTools[i].ends_at_once) {
                continue;
            }
            const auto found = processes.find(kTools[i].image);
            if (found != processes.end() && !found->second.empty()) {
                if (absent_since_[i]) {
                    longest_absence_ = std::max(longest_absence_, now - *absent_since_[i]);
                }
                absent_since_[i].reset();
                reported_[i] = false;
                continue;
            }
            if (!absent_since_[i]) {
                absent_since_[i] = now;
            } else if (now - *absent_since_[i] > kBackBound && !reported_[i]) {
                reported_[i] = true;
                ADD_FAILURE() << kTools[i].image << " has not come back for "
                              << Seconds(now - *absent_since_[i]);
            }
        }
        std::this_thread::sleep_for(150ms);
    }

    void Act() {
        switch (Pick(0, 5)) {
            case 0:
            case 1:
                EndOneStandIn();
                break;
            case 2:
                StartCopyByHand();
                break;
            case 3:
                ++restart_all_;
                PickFromTray(kRestartAllId, kRestartAllNotice);
                break;
            default: {
                const Tool& tool = kTools[static_cast<std::size_t>(Pick(0, 3))];
                ++single_restarts_;
                PickFromTray(tool.restart_id, tool.restart_notice);
                break;
            }
        }
    }

    void EndOneStandIn() {
        const auto processes = ProcessesByImage();
        std::vector<e2e::ProcessIdentity> seen;
        const ULONGLONG now = Now();
        const ULONGLONG age =
            std::chrono::duration_cast<std::chrono::microseconds>(kSeenAge).count() * 10;
        for (const Tool& tool : kTools) {
            if (const auto found = processes.find(tool.image); found != processes.end()) {
                for (DWORD pid : found->second) {
                    const ULONGLONG created = CreationTime(pid);
                    if (created != 0 && now - created >= age) {
                        seen.push_back({pid, created});
                    }
                }
            }
        }
        if (seen.empty()) {
            return;
        }
        e2e::EndProcess(seen[static_cast<std::size_t>(Pick(0, static_cast<int>(seen.size()) - 1))]);
        ++ended_;
    }

    void StartCopyByHand() {
        const Tool& tool = kTools[static_cast<std::size_t>(Pick(0, 3))];
        const auto processes = ProcessesByImage();
        if (const auto found = processes.find(tool.image);
            found != processes.end() && found->second.size() >= 3) {
            return;
        }
        e2e::Child copy = e2e::Child::Start(home_.File(tool.folder) + L"\\" + Widen(tool.image));
        EXPECT_TRUE(copy.started()) << "could not start " << tool.image;
        // Child ends its process on destruction; a copy started by hand lives on.
        hand_started_.push_back(std::make_unique<e2e::Child>(std::move(copy)));
        ++by_hand_;
    }

    // Picks a tray entry the scripted way, waits for the notice that announces it, checks its
    // text and presses OK. Tools keep being watched meanwhile; the tray thread is busy with the
    // action until its notice shows.
    void PickFromTray(int id, const std::string& expected) {
        PostMessageW(tray_, WM_COMMAND, MAKEWPARAM(id, 0), 0);
        const auto deadline = Clock::now() + 60s;
        std::vector<HWND> boxes;
        while (boxes.empty()) {
            if (Clock::now() > deadline) {
                ADD_FAILURE() << "no notice after command " << id;
                return;
            }
            Watch(false);
            if (::testing::Test::HasFatalFailure()) {
                return;
            }
            boxes = e2e::NoticeBoxes(program_->pid());
        }
        // The box's text is set once it is shown; look again until it reads.
        std::string text;
        for (int tries = 0; tries < 20 && text.empty(); ++tries) {
            text = e2e::NoticeText(boxes.front());
            if (text.empty()) {
                std::this_thread::sleep_for(50ms);
            }
        }
        EXPECT_EQ(text, expected) << "after command " << id;
        for (HWND box : boxes) {
            if (box != boxes.front()) {
                ADD_FAILURE() << "a second notice at once: " << e2e::NoticeText(box);
            }
            e2e::PressOk(box);
        }
        const auto gone_deadline = Clock::now() + 10s;
        while (!e2e::NoticeBoxes(program_->pid()).empty() && Clock::now() < gone_deadline) {
            std::this_thread::sleep_for(50ms);
        }
    }

    void Report(std::chrono::minutes elapsed) {
        const soak::Figure handles = soak::HandleFigure(handle_);
        const soak::Figure memory = soak::MemoryFigure(handle_);
        std::printf("minute %d: handles %llu, memory %llu\n", static_cast<int>(elapsed.count()),
                    static_cast<unsigned long long>(handles.value),
                    static_cast<unsigned long long>(memory.value));
        std::fflush(stdout);
    }

    e2e::TempHome home_{L"soak"};
    std::wstring exe_;
    std::unique_ptr<e2e::Child> program_;
    HWND tray_ = nullptr;
    HANDLE handle_ = nullptr;
    std::mt19937 random_{std::random_device{}()};
    std::array<std::optional<Clock::time_point>, kTools.size()> absent_since_{};
    std::array<bool, kTools.size()> reported_{};
    Clock::duration longest_absence_{};
    std::vector<std::unique_ptr<e2e::Child>> hand_started_;
    int ended_ = 0;
    int by_hand_ = 0;
    int restart_all_ = 0;
    int single_restarts_ = 0;
};

TEST(Soak, ToolsComeBackAndTheProgramStaysFlatAndAnswering) {
    std::printf("soak: %.2f minutes\n", g_minutes);
    SoakRun run;
    run.Run();
}

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]) == "--minutes" && i + 1 < argc) {
            g_minutes = std::atof(argv[++i]);
        }
    }
    if (!(g_minutes > 0.0)) {
        std::fprintf(stderr, "usage: soak.exe --minutes N\n");
        return 2;
    }
    return RUN_ALL_TESTS();
}
