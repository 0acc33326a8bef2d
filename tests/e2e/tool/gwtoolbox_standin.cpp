// Stands in for Toolbox's launcher (copied as GWToolbox.exe, with GWToolboxdll.dll beside it):
// it puts that DLL into a running game client, the way the real launcher does.
//
//   GWToolbox.exe /pid N [flags...]   Process N must be a client (image name Gw.exe, any case)
//                                     that can be opened, or the exit code is 1. When it has
//                                     GWToolboxdll.dll loaded already: exit code 0 at once.
//                                     Otherwise the DLL beside this exe is loaded into it: 0 when
//                                     it loaded, 1 when not. Flags after N (/quiet, update
//                                     flags) are ignored.
//   GWToolbox.exe [flags...]          No client: a message box (kNoClientText, Retry and
//                                     Cancel). Retry starts this program again with the same
//                                     command line and exits 0; Cancel exits 1. One client: as
//                                     with /pid of it. Several: a window (kChooserTitle) that
//                                     waits until it is closed, then exit code 1.
//
// The journal line, with the whole command line, comes first of all. A file beside the exe
// named after it, <name>.behaviour (GWToolbox.behaviour), changes what follows for a test; it is
// read before the journal line, and blanks and line breaks around its text are allowed:
//
//   fail     exit code 1 after a short moment, nothing put anywhere, with or without /pid
//   hang     with /pid: never exits, puts nothing anywhere, until it is ended by force; without
//            /pid it does not apply
//   slow N   waits N milliseconds (a whole number), then does its job as usual
//
// Anything else in the file, or no file, is the usual behaviour.

#include <windows.h>

#include <shellapi.h>

#include <optional>
#include <string>
#include <vector>

#include "game_client_win32.h"
#include "gw_standin_messages.h"
#include "gwtoolbox_standin_texts.h"
#include "journal_win32.h"
#include "sibling_file_win32.h"

namespace {

constexpr DWORD kFailAfterMs = 300;

struct Behaviour {
    enum Kind { kUsual, kFail, kHang, kSlow } kind = kUsual;
    DWORD slow_ms = 0;
};

// A whole number of at most 32 bits and nothing else, or nothing.
template <typename Char>
std::optional<DWORD> WholeNumber(const std::basic_string<Char>& text) {
    if (text.empty() || text.size() > 10) {
        return std::nullopt;
    }
    unsigned long long value = 0;
    for (const Char c : text) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        value = value * 10 + static_cast<unsigned>(c - '0');
    }
    if (value > MAXDWORD) {
        return std::nullopt;
    }
    return static_cast<DWORD>(value);
}

Behaviour ReadBehaviour() {
    const std::string text = standin::Trimmed(standin::ReadSiblingFile(L".behaviour").value_or(""));
    if (text == "fail") {
        return {Behaviour::kFail};
    }
    if (text == "hang") {
        return {Behaviour::kHang};
    }
    if (text.rfind("slow", 0) == 0 && text.size() > 4 && (text[4] == ' ' || text[4] == '\t')) {
        if (const std::optional<DWORD> ms = WholeNumber(standin::Trimmed(text.substr(5)))) {
            return {Behaviour::kSlow, *ms};
        }
    }
    return {};
}

struct Arguments {
    bool has_pid = false;
    std::optional<DWORD> pid;  // nothing when /pid is not followed by a process id
};

Arguments ReadArguments() {
    Arguments arguments;
    int count = 0;
    wchar_t** words = CommandLineToArgvW(GetCommandLineW(), &count);
    if (words == nullptr) {
        return arguments;
    }
    for (int i = 1; i < count; ++i) {
        if (CompareStringOrdinal(words[i], -1, L"/pid", -1, TRUE) == CSTR_EQUAL) {
            arguments.has_pid = true;
            if (i + 1 < count) {
                arguments.pid = WholeNumber(std::wstring(words[i + 1]));
            }
            break;
        }
    }
    LocalFree(words);
    return arguments;
}

int PutToolboxInto(DWORD pid) {
    const HANDLE client = standin::OpenClient(pid);
    if (client == nullptr) {
        return 1;
    }
    const std::wstring name = gw_standin::kToolboxDllName;
    const std::optional<bool> loaded = standin::HasModule(pid, name);
    int exit_code = 1;
    if (loaded == true) {
        exit_code = 0;
    } else if (loaded == false) {
        const std::wstring dll = standin::ModuleFolder() + L"\\" + name;
        exit_code = standin::LoadInto(client, pid, dll, name) ? 0 : 1;
    }
    CloseHandle(client);
    return exit_code;
}

// Starts this program again with this very command line; whether it started.
bool StartAgain() {
    const std::wstring self = standin::ModulePath();
    // CreateProcessW may write into the command line: it gets a copy of its own.
    std::wstring command_line = GetCommandLineW();
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION started{};
    if (self.empty() || !CreateProcessW(self.c_str(), command_line.data(), nullptr, nullptr, FALSE,
                                        0, nullptr, nullptr, &startup, &started)) {
        return false;
    }
    CloseHandle(started.hThread);
    CloseHandle(started.hProcess);
    return true;
}

int AskForAClient() {
    const int answer = MessageBoxW(nullptr, gwtoolbox_standin::kNoClientText,
                                   gwtoolbox_standin::kBoxTitle, MB_RETRYCANCEL);
    if (answer == IDRETRY) {
        return StartAgain() ? 0 : 1;
    }
    return 1;
}

LRESULT CALLBACK ChooserWindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_DESTROY) {
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcW(window, message, wparam, lparam);
}

// The window that a player gets when several clients run and none was named: it lists them and
// waits to be closed.
int ShowChooser(const std::vector<DWORD>& clients) {
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSW window_class{};
    window_class.lpfnWndProc = ChooserWindowProc;
    window_class.hInstance = instance;
    window_class.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    window_class.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    window_class.lpszClassName = gwtoolbox_standin::kChooserClass;
    RegisterClassW(&window_class);
    const HWND window =
        CreateWindowExW(0, gwtoolbox_standin::kChooserClass, gwtoolbox_standin::kChooserTitle,
                        WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU, CW_USEDEFAULT, CW_USEDEFAULT, 320,
                        240, nullptr, nullptr, instance, nullptr);
    if (window == nullptr) {
        return 1;
    }
    const HWND list =
        CreateWindowExW(WS_EX_CLIENTEDGE, L"LISTBOX", nullptr, WS_CHILD | WS_VISIBLE | WS_VSCROLL,
                        8, 8, 288, 180, window, nullptr, instance, nullptr);
    for (const DWORD pid : clients) {
        const std::wstring line = L"Gw.exe, process " + std::to_wstring(pid);
        SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line.c_str()));
    }
    ShowWindow(window, SW_SHOW);
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return 1;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    const Behaviour behaviour = ReadBehaviour();
    standin::WriteJournalLine();
    const Arguments arguments = ReadArguments();

    if (behaviour.kind == Behaviour::kFail) {
        Sleep(kFailAfterMs);
        return 1;
    }
    if (behaviour.kind == Behaviour::kHang && arguments.has_pid) {
        for (;;) {
            Sleep(INFINITE);
        }
    }
    if (behaviour.kind == Behaviour::kSlow) {
        Sleep(behaviour.slow_ms);
    }

    if (arguments.has_pid) {
        return arguments.pid ? PutToolboxInto(*arguments.pid) : 1;
    }
    const std::vector<DWORD> clients = standin::ClientProcessIds();
    if (clients.empty()) {
        return AskForAClient();
    }
    if (clients.size() == 1) {
        return PutToolboxInto(clients.front());
    }
    return ShowChooser(clients);
}
