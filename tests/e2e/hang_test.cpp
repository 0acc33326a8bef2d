// A tool that stops responding, under Wine: copies of the stand-in with a window of their own
// (their .hang file) play the tools, one of them freezing a few seconds after its start. With
// restart_hung_after set the program shows it "not responding", ends that process alone and
// starts the tool again; without it the frozen tool is left alone. A tool whose window keeps
// answering is never touched, and another copy of the frozen tool's program is not ended.

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "supervision_fixture.h"
#include "tool/standin_window.h"
#include "tray_driver.h"

namespace e2e_supervision {
namespace {

constexpr int kRecentEvents = 13;
constexpr int kQuit = 8;

// How long after its start the frozen stand-in stops taking messages.
const std::string kFreezeAfter = "3";
// A hang time of 15 s and checks every 5 s end a frozen tool within about 25 s of its freeze;
// the tests allow more, for a loaded machine.
constexpr auto kHangPatience = 45s;
// How long a test watches for something that must not happen.
constexpr auto kQuietSpell = 5s;

const Tool& kToolbox = kTools[1];
const Tool& kUmod = kTools[3];

class Hang : public Supervision {
  protected:
    // Every stand-in gets a window that answers; uMod's freezes after `umod_freezes_after`
    // seconds ("0": only when told to).
    void GiveWindows(const std::string& umod_freezes_after = kFreezeAfter) {
        for (const Tool& tool : kTools) {
            e2e::WriteBytes(HangFile(tool), &tool == &kUmod ? umod_freezes_after : "0");
        }
    }
    std::wstring HangFile(const Tool& tool) const {
        std::wstring name = Widen(tool.image);
        name.replace(name.size() - 4, 4, L".hang");
        return home_.File(tool.folder) + L"\\" + name;
    }
    void StartWith(const std::string& keepalive) {
        WriteConfig(AllPaths() + "[keepalive]\r\ninterval = 60\r\n" + keepalive +
                    "[settings]\r\nclose_all_executables_on_exit = False\r\n");
        StartProgram();
        const std::optional<HWND> tray = e2e_tray::WaitForTrayWindow(program_->pid());
        ASSERT_TRUE(tray.has_value());
        tray_ = *tray;
        ASSERT_TRUE(WaitFor([&] { return Journal().size() == 4; })) << e2e::PrefixState();
    }
    std::string Status() const {
        std::wstring text(2048, L'\0');
        const int length = GetWindowTextW(tray_, text.data(), static_cast<int>(text.size()));
        text.resize(length > 0 ? static_cast<std::size_t>(length) : 0);
        return Narrow(text);
    }
    std::string UmodLine() const {
        const std::string status = Status();
        return status.substr(status.rfind('\n') + 1);
    }
    std::size_t StartsOf(const Tool& tool) const {
        std::size_t starts = 0;
        for (const JournalLine& line : Journal()) {
            starts += line.image == tool.image ? 1 : 0;
        }
        return starts;
    }
    // The recent events as entry 13 shows them, read and closed.
    std::string RecentEvents() {
        e2e_tray::PostCommand(tray_, kRecentEvents);
        const std::optional<HWND> box = e2e::WaitForNoticeBox(*program_);
        if (!box) {
            return "(no notice)";
        }
        std::string text = e2e::NoticeText(*box);
        e2e::PressOk(*box);
        WaitFor([&] { return !IsWindow(*box); }, 5s);
        return text;
    }
    // The stand-in's window, made just after its journal line.
    HWND WindowOf(const Tool& tool) const {
        const DWORD pid = JournalPid(tool.image);
        HWND window = nullptr;
        WaitFor([&] { return (window = e2e::TopLevelWindowOf(pid, L"StandInToolWindow")); });
        return window;
    }
    // How many checks the stand-in's window has answered, from its title.
    static long ChecksAnswered(HWND window) {
        const std::string title = e2e::WindowText(window);
        const std::string_view prefix = standin::kAskedTitlePrefix;
        return title.starts_with(prefix) ? std::atol(title.c_str() + prefix.size()) : 0;
    }
    // Waits until a round of checks asks `window` again (they come every 5 s).
    bool WaitForNextCheck(HWND window) const {
        const long seen = ChecksAnswered(window);
        return WaitFor([&] { return ChecksAnswered(window) > seen; }, 15s);
    }
    void QuitAndWait() {
        e2e_tray::PostCommand(tray_, kQuit);
        EXPECT_EQ(program_->WaitForExit(), std::optional<DWORD>(0));
    }

    HWND tray_ = nullptr;
};

TEST_F(Hang, AFrozenToolReadsNotRespondingAndIsEndedAndStartedAgain) {
    GiveWindows();
    StartWith("restart_hung_after = 15\r\n");
    const e2e::ProcessIdentity frozen = e2e::IdentityOf(JournalPid(kUmod.image));
    // The copy started after the end answers.
    ASSERT_TRUE(DeleteFileW(HangFile(kUmod).c_str()));
    e2e::WriteBytes(HangFile(kUmod), "0");

    EXPECT_TRUE(WaitFor([&] { return UmodLine() == "uMod: not responding"; }, kHangPatience))
        << Status();
    EXPECT_TRUE(WaitFor([&] { return StartsOf(kUmod) == 2; }, kHangPatience))
        << "the frozen tool was not started again\n"
        << e2e::PrefixState();
    EXPECT_FALSE(e2e::StillRuns(frozen)) << "the frozen process still runs";
    EXPECT_TRUE(WaitFor([&] { return UmodLine() == "uMod: running, restarted 1 time"; }))
        << Status();

    const std::string events = RecentEvents();
    const std::size_t told = events.find("uMod stopped responding for ");
    ASSERT_NE(told, std::string::npos) << events;
    const std::size_t line_end = events.find('\n', told);
    const std::string line = events.substr(told, line_end - told);
    EXPECT_TRUE(line.ends_with(" s and was ended.")) << line;
    // The next line, after its time stamp.
    const std::string next = events.substr(line_end + 1 + 9);
    EXPECT_EQ(next.substr(0, next.find('\n')), "uMod started again by keep-alive.") << events;

    // The tool whose window answers was never touched.
    EXPECT_EQ(StartsOf(kToolbox), 1u);
    QuitAndWait();
}

// Quit while a check waits for a window that froze a moment ago: Windows counts a window hung
// only after 5 s, so until then a check of it waits, and the way out must not wait with it.
TEST_F(Hang, QuitWhileAJustFrozenToolIsCheckedEndsTheProgramAtOnce) {
    GiveWindows("0");
    StartWith("restart_hung_after = 15\r\n");
    const HWND toolbox = WindowOf(kToolbox);
    const HWND umod = WindowOf(kUmod);
    ASSERT_NE(toolbox, nullptr);
    ASSERT_NE(umod, nullptr);

    // uMod freezes 1.5 s after a round asked it; the next round asks GWToolbox and then uMod
    // about 3.5 s into the freeze, and that check of uMod waits.
    ASSERT_TRUE(WaitForNextCheck(umod));
    std::this_thread::sleep_for(1500ms);
    ASSERT_TRUE(PostMessageW(umod, standin::kFreezeNow, 0, 0));
    const long umod_answered = ChecksAnswered(umod);
    ASSERT_TRUE(WaitForNextCheck(toolbox));
    std::this_thread::sleep_for(300ms);

    e2e_tray::PostCommand(tray_, kQuit);
    EXPECT_EQ(program_->WaitForExit(3s), std::optional<DWORD>(0))
        << "Quit waited for the check of the frozen tool";
    EXPECT_EQ(ChecksAnswered(umod), umod_answered) << "uMod did not freeze";
}

TEST_F(Hang, WithoutAHangTimeAFrozenToolIsLeftRunning) {
    GiveWindows();
    StartWith("");
    const e2e::ProcessIdentity frozen = e2e::IdentityOf(JournalPid(kUmod.image));

    // Longer than a hang time of 15 s and a check would take.
    std::this_thread::sleep_for(25s);
    EXPECT_TRUE(e2e::StillRuns(frozen));
    EXPECT_EQ(StartsOf(kUmod), 1u);
    EXPECT_EQ(UmodLine(), "uMod: running");
    QuitAndWait();
}

TEST_F(Hang, AnotherCopyOfTheFrozenToolsProgramIsNotEnded) {
    GiveWindows();
    StartWith("restart_hung_after = 15\r\n");
    const e2e::ProcessIdentity frozen = e2e::IdentityOf(JournalPid(kUmod.image));
    // A second uMod.exe from another folder, whose window answers.
    const std::wstring other_folder = home_.File(L"other");
    ASSERT_TRUE(CreateDirectoryW(other_folder.c_str(), nullptr));
    const std::wstring other_exe = e2e::CopyProgram(ModuleFolder() + L"\\standin.exe",
                                                    other_folder, Widen(kUmod.image));
    e2e::WriteBytes(other_folder + L"\\uMod.hang", "0");
    e2e::WriteBytes(other_folder + L"\\standin-journal.txt", Narrow(home_.File(L"other.log")));
    e2e::Child other = e2e::Child::Start(other_exe);
    ASSERT_TRUE(other.started());

    EXPECT_TRUE(WaitFor([&] { return !e2e::StillRuns(frozen); }, kHangPatience))
        << "the frozen process was not ended\n"
        << e2e::PrefixState();
    EXPECT_TRUE(other.Running()) << "the other copy was ended too";
    // It runs, so the pass after the end starts no new copy; it answers, so it stays.
    std::this_thread::sleep_for(kQuietSpell);
    EXPECT_TRUE(other.Running());
    EXPECT_EQ(StartsOf(kUmod), 1u);
    QuitAndWait();
}

}  // namespace
}  // namespace e2e_supervision
