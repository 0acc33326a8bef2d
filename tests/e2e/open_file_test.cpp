// Opening a file with the shell, as the tray opens config.ini: the editor starts on the very
// file and is not waited for; a failure comes back as text, and the shell shows no box of its
// own (the program's notice says it instead). Under Wine an .ini file opens in notepad.exe.

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "harness.h"
#include "open_file.h"

namespace {

using e2e::Narrow;
using namespace std::chrono_literals;

std::string SystemText(DWORD error) {
    wchar_t* buffer = nullptr;
    FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                       FORMAT_MESSAGE_IGNORE_INSERTS,
                   nullptr, error, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    std::wstring text = buffer != nullptr ? buffer : L"";
    LocalFree(buffer);
    while (!text.empty() && wcschr(L"\r\n .", text.back()) != nullptr) {
        text.pop_back();
    }
    return Narrow(text);
}

struct WindowSearch {
    DWORD pid;
    const wchar_t* class_name;  // or null: any class
    std::vector<HWND> found;
    std::vector<std::wstring> titles;
};

BOOL CALLBACK CollectWindow(HWND window, LPARAM context) {
    auto* search = reinterpret_cast<WindowSearch*>(context);
    DWORD pid = 0;
    GetWindowThreadProcessId(window, &pid);
    if (pid != search->pid || !IsWindowVisible(window)) {
        return TRUE;
    }
    wchar_t class_name[64] = {};
    GetClassNameW(window, class_name, 64);
    if (search->class_name == nullptr || wcscmp(class_name, search->class_name) == 0) {
        wchar_t title[512] = {};
        GetWindowTextW(window, title, 512);
        search->found.push_back(window);
        search->titles.push_back(title);
    }
    return TRUE;
}

WindowSearch WindowsOf(DWORD pid, const wchar_t* class_name) {
    WindowSearch search{pid, class_name, {}, {}};
    EnumWindows(CollectWindow, reinterpret_cast<LPARAM>(&search));
    return search;
}

// The notepad.exe processes running now, by identity (an id alone may come back).
std::vector<e2e::ProcessIdentity> Notepads() {
    std::vector<e2e::ProcessIdentity> found;
    for (const auto& [image, pids] : e2e::ProcessesByImage()) {
        if (_stricmp(image.c_str(), "notepad.exe") == 0) {
            for (DWORD pid : pids) {
                found.push_back(e2e::IdentityOf(pid));
            }
        }
    }
    return found;
}

// Runs OpenWithShell on a thread of its own while this one watches for a message box of this
// process: a box shown by the call would hold it until pressed, so it is pressed here.
struct Watched {
    std::optional<std::string> result;
    std::vector<std::string> boxes;  // titles of boxes this process showed meanwhile
};

Watched OpenWhileWatchingForBoxes(const std::string& path) {
    Watched watched;
    std::atomic<bool> done{false};
    std::thread opener([&] {
        watched.result = shell::OpenWithShell(path);
        done = true;
    });
    // A box shows up, if at all, during the call or soon after it: watch a second beyond.
    auto deadline = std::chrono::steady_clock::now() + e2e::kPatience;
    bool extended = false;
    while (std::chrono::steady_clock::now() < deadline) {
        if (done && !extended) {
            deadline = std::chrono::steady_clock::now() + 1s;
            extended = true;
        }
        const WindowSearch boxes = WindowsOf(GetCurrentProcessId(), L"#32770");
        for (size_t i = 0; i < boxes.found.size(); ++i) {
            watched.boxes.push_back(Narrow(boxes.titles[i]));
            SendMessageW(boxes.found[i], WM_COMMAND, IDOK, 0);
        }
        std::this_thread::sleep_for(50ms);
    }
    opener.join();
    return watched;
}

TEST(OpenFile, AMissingFileFailsWithTheSystemsTextAndNoBoxOfTheShell) {
    e2e::TempHome home(L"open");
    struct Case {
        const char* description;
        std::wstring path;
    };
    const Case cases[] = {
        {"no such file", home.File(L"config.ini")},
        {"no such folder", home.File(L"gone\\config.ini")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.description);
        const Watched watched = OpenWhileWatchingForBoxes(Narrow(c.path));

        EXPECT_TRUE(watched.boxes.empty()) << "a box appeared: " << watched.boxes.front();
        ASSERT_TRUE(watched.result.has_value());
        EXPECT_FALSE(watched.result->empty());
        EXPECT_TRUE(*watched.result == SystemText(ERROR_FILE_NOT_FOUND) ||
                    *watched.result == SystemText(ERROR_PATH_NOT_FOUND))
            << *watched.result;
        EXPECT_EQ(shell::OpenFailureNotice(Narrow(c.path), *watched.result),
                  "WARNING: Unable to open '" + Narrow(c.path) + "'.\n" + *watched.result + ".");
    }
}

TEST(OpenFile, AnIniFileOpensInTheEditorWithoutWaitingForIt) {
    // Letters beyond ASCII and blanks, in the folder and the name: the path must reach the
    // editor whole, quoted.
    e2e::TempHome home(L"open t\u00e4st");
    const std::wstring name = L"c\u00f6nfig for opening.ini";
    const std::wstring path = home.File(name);
    e2e::WriteBytes(path, "[path]\r\ngwlauncher = r'C:\\x.exe'\r\n");
    const std::vector<e2e::ProcessIdentity> before = Notepads();

    const Watched watched = OpenWhileWatchingForBoxes(Narrow(path));
    EXPECT_EQ(watched.result, std::nullopt);
    EXPECT_TRUE(watched.boxes.empty()) << "a box appeared: " << watched.boxes.front();

    // The editor shows the file's name in its title once it has the file open.
    const bool opened = e2e::WaitFor([&] {
        for (const e2e::ProcessIdentity& notepad : Notepads()) {
            if (std::find(before.begin(), before.end(), notepad) != before.end()) {
                continue;
            }
            for (const std::wstring& title : WindowsOf(notepad.pid, nullptr).titles) {
                if (title.find(name) != std::wstring::npos) {
                    return true;
                }
            }
        }
        return false;
    });
    EXPECT_TRUE(opened) << e2e::PrefixState();
    for (const e2e::ProcessIdentity& notepad : Notepads()) {
        if (std::find(before.begin(), before.end(), notepad) == before.end()) {
            e2e::EndProcess(notepad);
        }
    }
    EXPECT_EQ(e2e::ReadBytes(path), std::string("[path]\r\ngwlauncher = r'C:\\x.exe'\r\n"));
}

TEST(OpenFileNotice, QuotesThePathAndEndsTheSystemsTextWithAFullStop) {
    EXPECT_EQ(shell::OpenFailureNotice("C:\\Games\\Tarrowind\\config.ini",
                                       "The system cannot find the file specified"),
              "WARNING: Unable to open 'C:\\Games\\Tarrowind\\config.ini'.\n"
              "The system cannot find the file specified.");
}

}  // namespace
