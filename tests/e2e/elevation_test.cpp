// A tool whose manifest asks for administrator rights, under Wine: a copy of the stand-in built
// with such a manifest plays uMod beside three ordinary stand-ins. Under Wine every program runs
// with administrator rights, so no consent prompt ever shows and the plain start succeeds; the
// test shows that such a tool is started, watched, started again after a crash and restarted
// from the menu like any other, and that nothing about the ordinary tools changes. The consent
// prompt and its declined answer are covered against the native tests' fake platform.

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "harness.h"
#include "tray_driver.h"

namespace {

using namespace e2e;
using namespace e2e_tray;

constexpr int kRestartUmod = 6;
constexpr int kQuit = 8;

const std::vector<std::string> kToolOrder = {"Launcher.exe", "Toolbox.exe", "TexMod.exe",
                                             "uMod.exe"};

// The manifest built into a program, or nothing when it has none.
std::optional<std::string> ManifestOf(const std::wstring& exe) {
    const HMODULE module = LoadLibraryExW(exe.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    if (module == nullptr) {
        return std::nullopt;
    }
    std::optional<std::string> manifest;
    if (const HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(1), RT_MANIFEST)) {
        const HGLOBAL loaded = LoadResource(module, found);
        const void* bytes = loaded != nullptr ? LockResource(loaded) : nullptr;
        if (bytes != nullptr) {
            manifest.emplace(static_cast<const char*>(bytes), SizeofResource(module, found));
        }
    }
    FreeLibrary(module);
    return manifest;
}

std::vector<JournalStart> StartsOf(const Tools& tools, const std::string& image) {
    std::vector<JournalStart> found;
    for (const JournalStart& start : ReadJournal(tools)) {
        if (start.image_name == image) {
            found.push_back(start);
        }
    }
    return found;
}

// The tray window's text: the status.
std::string StatusOf(HWND tray) {
    std::wstring text(2048, L'\0');
    const int length = GetWindowTextW(tray, text.data(), static_cast<int>(text.size()));
    text.resize(length > 0 ? static_cast<std::size_t>(length) : 0);
    return Narrow(text);
}

const std::string kAllRunning =
    "Tarrowind v2022.08.23\nGW Launcher: running\nGWToolbox: running\nOpenTexMod: running\n"
    "uMod: running";

TEST(AdministratorTool, IsStartedWatchedAndRestartedLikeAnyOtherTool) {
    const std::wstring admin_standin = KitFile(L"standin_admin.exe");
    const std::optional<std::string> manifest = ManifestOf(admin_standin);
    ASSERT_TRUE(manifest.has_value()) << "standin_admin.exe carries no manifest";
    ASSERT_NE(manifest->find("requireAdministrator"), std::string::npos) << *manifest;

    TempHome home(L"elevation");
    const Tools tools = LayOutTools(home.File(L"tools"));
    CopyProgram(admin_standin, tools.folder, L"uMod.exe");
    const std::string folder = Narrow(tools.folder);
    std::string config = "[path]\r\n";
    for (const auto& [key, image] : {std::pair{"gwlauncher", "Launcher.exe"},
                                     std::pair{"gwtoolbox", "Toolbox.exe"},
                                     std::pair{"opentexmod", "TexMod.exe"},
                                     std::pair{"umod", "uMod.exe"}}) {
        config += std::string(key) + " = r'" + folder + "\\" + image + "'\r\n";
    }
    config += "[keepalive]\r\ninterval = 60\r\nactive = True\r\n"
              "[settings]\r\nclose_all_executables_on_exit = False\r\n";
    WriteBytes(home.File(L"config.ini"), config);
    const std::wstring exe = CopyProgram(ProgramUnderTest(), home.path());

    const Running running = StartWithTray(exe);
    ASSERT_NE(running.tray, nullptr);
    EXPECT_EQ(CreationOrder(WaitForStarts(tools, 4)), kToolOrder);
    EXPECT_TRUE(WaitFor([&] { return StatusOf(running.tray) == kAllRunning; }))
        << StatusOf(running.tray);

    // A crash of the tool after a steady run brings it back at once, as for any tool.
    const std::vector<JournalStart> first = StartsOf(tools, "uMod.exe");
    ASSERT_EQ(first.size(), 1u);
    std::this_thread::sleep_until(std::chrono::steady_clock::now() + 11s);
    EndProcess(first.front().process);
    EXPECT_TRUE(WaitFor([&] { return StartsOf(tools, "uMod.exe").size() == 2; }, 10s))
        << "the ended tool was not started again within seconds\n"
        << PrefixState();

    // Its restart entry ends it and starts it again. OK hides the notice at once, but the
    // program's tray thread destroys it a moment later: the box is waited for until it has gone,
    // or the check below that nothing asked the player anything finds it still there.
    PostCommand(running.tray, kRestartUmod);
    EXPECT_EQ(ReadAndDismissNotice(running.child), "INFO: Restarted uMod.");
    EXPECT_TRUE(WaitFor([&] { return StartsOf(tools, "uMod.exe").size() == 3; }))
        << "the restart entry did not start it again";
    // The crash's start counts as keep-alive's; the player's own restart does not.
    EXPECT_TRUE(WaitFor([&] {
        return StatusOf(running.tray) == kAllRunning + ", restarted 1 time";
    })) << StatusOf(running.tray);

    // The ordinary tools were started once each, and nothing asked the player anything.
    for (const char* image : {"Launcher.exe", "Toolbox.exe", "TexMod.exe"}) {
        EXPECT_EQ(StartsOf(tools, image).size(), 1u) << image;
    }
    const std::vector<SeenBox> boxes = BoxesOf(running.child.pid());
    EXPECT_TRUE(boxes.empty()) << Describe(boxes) << PrefixState();

    PostCommand(running.tray, kQuit);
    EXPECT_EQ(running.child.WaitForExit(), std::optional<DWORD>(0));
    EndStandIns(tools);
}

}  // namespace
