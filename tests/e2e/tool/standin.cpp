// Stands in for one of the supervised tools: notes its start in the journal, then stays alive
// (with no window, unless told otherwise) until it is ended by force, the way taskkill /F ends
// the real tools.
//
// The program is started without arguments, as the real tools are, so files beside it named
// after its exe set how one copy behaves (GWToolbox.lifetime for GWToolbox.exe, and so on):
//
//   <name>.lifetime  a whole number of seconds: the copy ends on its own that long after its
//                    journal line, with exit code 0.
//   <name>.exitcode  a number, decimal ("3") or hex with 0x ("0xC0000005"), at most 32 bits:
//                    the copy ends with that exit code after its lifetime, or at once after its
//                    journal line without a .lifetime file (or with 0 in it). It ends through
//                    TerminateProcess on itself: the code becomes the process's exit code as a
//                    crash's NTSTATUS does, with no crash dialog or debugger in the way. A file
//                    that holds anything else is ignored.
//   <name>.hang      a whole number of seconds: the copy has a top-level window (never shown,
//                    as a tool minimised to the tray keeps its own) and takes its messages;
//                    that long after its journal line its thread stops taking them for good,
//                    as a frozen tool's does. 0: it never stops. The copy then lives until it
//                    is ended; .lifetime and .exitcode do not apply. The window's title counts
//                    the checks it has answered ("Stand-in tool, asked 3 times"), and a
//                    posted standin::kFreezeNow freezes it at once: a test sees when the
//                    program asks and picks the moment of a freeze.
//
// Without either file the copy lives until it is ended. Both files are read before the journal
// line is written: once a copy's line is in the journal, a test may change or remove them for
// the copies that come after it.

#include <windows.h>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "journal_win32.h"
#include "standin_window.h"

namespace {

// The text of the file beside this program that has its name with `extension` in place of
// ".exe" (at most a few bytes are read), or nothing when there is no such file.
std::optional<std::string> SiblingFile(const wchar_t* extension) {
    wchar_t path[MAX_PATH * 4];
    const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH * 4);
    if (length == 0 || length >= MAX_PATH * 4 - 16) {
        return std::nullopt;
    }
    wchar_t* dot = nullptr;
    for (wchar_t* at = path; at < path + length; ++at) {
        if (*at == L'\\') {
            dot = nullptr;
        } else if (*at == L'.') {
            dot = at;
        }
    }
    lstrcpyW(dot != nullptr ? dot : path + length, extension);
    const HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return std::nullopt;
    }
    char text[32];
    DWORD read = 0;
    const BOOL ok = ReadFile(file, text, sizeof text, &read, nullptr);
    CloseHandle(file);
    return std::string(text, ok ? read : 0);
}

// The whole seconds at the start of `text`; 0 when it does not begin with a digit.
DWORD SecondsIn(const std::string& text) {
    DWORD seconds = 0;
    for (std::size_t i = 0; i < text.size() && text[i] >= '0' && text[i] <= '9' && seconds < 100000;
         ++i) {
        seconds = seconds * 10 + static_cast<DWORD>(text[i] - '0');
    }
    return seconds;
}

// The seconds named in the copy's .lifetime file, or 0 (live until ended) without one.
DWORD LifetimeSeconds() {
    return SecondsIn(SiblingFile(L".lifetime").value_or(""));
}

bool freeze_now = false;
long checks_answered = 0;

LRESULT CALLBACK ToolWindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_NULL) {
        wchar_t title[64];
        wsprintfW(title, standin::kAskedTitleFormat, ++checks_answered);
        SetWindowTextW(window, title);
        return 0;
    }
    if (message == standin::kFreezeNow) {
        freeze_now = true;
        return 0;
    }
    return DefWindowProcW(window, message, wparam, lparam);
}

// Takes the messages of a window of its own until `freeze_after` seconds have passed (0:
// forever) or it is told to freeze, then stops taking them and never ends by itself.
[[noreturn]] void RunWindowThenFreeze(DWORD freeze_after) {
    WNDCLASSW window_class{};
    window_class.lpfnWndProc = ToolWindowProc;
    window_class.hInstance = GetModuleHandleW(nullptr);
    window_class.lpszClassName = L"StandInToolWindow";
    RegisterClassW(&window_class);
    CreateWindowExW(0, window_class.lpszClassName, L"Stand-in tool", WS_OVERLAPPEDWINDOW, 0, 0,
                    200, 100, nullptr, nullptr, window_class.hInstance, nullptr);
    const ULONGLONG freeze_at = GetTickCount64() + ULONGLONG{freeze_after} * 1000;
    for (;;) {
        DWORD wait = INFINITE;
        if (freeze_after > 0) {
            const ULONGLONG now = GetTickCount64();
            if (now >= freeze_at) {
                break;
            }
            wait = static_cast<DWORD>(freeze_at - now);
        }
        MsgWaitForMultipleObjects(0, nullptr, FALSE, wait, QS_ALLINPUT);
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
        if (freeze_now) {
            break;
        }
    }
    for (;;) {
        Sleep(INFINITE);
    }
}

// The code in the copy's .exitcode file: blanks and line breaks around it are allowed, anything
// else that is not a number of at most 32 bits counts as no file.
std::optional<UINT> ExitCode() {
    const std::string file = SiblingFile(L".exitcode").value_or("");
    std::string_view text = file;
    constexpr std::string_view kBlanks = " \t\r\n";
    text.remove_prefix(std::min(text.find_first_not_of(kBlanks), text.size()));
    text.remove_suffix(text.size() - (text.find_last_not_of(kBlanks) + 1));
    int base = 10;
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        text.remove_prefix(2);
    }
    std::uint32_t code = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), code, base);
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return static_cast<UINT>(code);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    const DWORD seconds = LifetimeSeconds();
    const std::optional<UINT> exit_code = ExitCode();
    const std::optional<std::string> hang = SiblingFile(L".hang");
    standin::WriteJournalLine();
    if (hang) {
        RunWindowThenFreeze(SecondsIn(*hang));
    }
    if (seconds == 0 && !exit_code) {
        for (;;) {
            Sleep(INFINITE);
        }
    }
    Sleep(seconds * 1000);
    if (exit_code) {
        TerminateProcess(GetCurrentProcess(), *exit_code);
    }
    return 0;
}
