// Stands in for the game client (copied as Gw.exe, or gw.exe): notes its start in the journal,
// makes its top-level window, shows it a moment later (a client counts as ready once its window
// is visible), takes messages and lives until it is ended by force (taskkill /F,
// TerminateProcess), with the exit code its killer gives. It ignores WM_CLOSE, so only force
// ends it. What a test can ask of its window is in gw_standin_messages.h.
//
// A file beside it named after its exe sets when the window shows:
//
//   <name>.windowdelay  whole milliseconds after the start (Gw.windowdelay beside Gw.exe; 0: at
//                       once), or -1: never by itself, only when a test sends kShowWindowNow.
//                       Blanks and line breaks around the number are allowed; anything else
//                       counts as no file, which means kDefaultWindowDelayMs.
//
// The file is read before the journal line is written: once a copy's line is in the journal, a
// test may change or remove it for the copies that come after.

#include <windows.h>

#include <charconv>
#include <optional>
#include <string>

#include "gw_standin_messages.h"
#include "journal_win32.h"
#include "sibling_file_win32.h"

namespace {

constexpr UINT_PTR kShowTimer = 1;
// Freeing stops here even if the module is still there (one pinned by its own code would
// otherwise keep the window thread in the loop for good).
constexpr int kMostFrees = 64;

// The delay before the window shows, or nothing for never.
std::optional<UINT> WindowDelay() {
    const std::string text =
        standin::Trimmed(standin::ReadSiblingFile(L".windowdelay").value_or(""));
    if (text == "-1") {
        return std::nullopt;
    }
    UINT delay = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), delay);
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) {
        return gw_standin::kDefaultWindowDelayMs;
    }
    return delay;
}

LRESULT LoadRequested(const COPYDATASTRUCT& data) {
    if (data.dwData != gw_standin::kLoadDll || data.lpData == nullptr || data.cbData < 2) {
        return 0;
    }
    std::wstring path(static_cast<const wchar_t*>(data.lpData), data.cbData / sizeof(wchar_t));
    while (!path.empty() && path.back() == L'\0') {
        path.pop_back();
    }
    return !path.empty() && LoadLibraryW(path.c_str()) != nullptr ? 1 : 0;
}

LRESULT UnloadToolbox() {
    int frees = 0;
    for (HMODULE module; frees < kMostFrees &&
                         (module = GetModuleHandleW(gw_standin::kToolboxDllName)) != nullptr;) {
        if (!FreeLibrary(module)) {
            break;
        }
        ++frees;
    }
    return frees;
}

LRESULT CALLBACK ClientWindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
        case WM_NULL:
            return 0;
        case WM_TIMER:
            if (wparam != kShowTimer) {
                break;
            }
            KillTimer(window, kShowTimer);
            [[fallthrough]];
        case gw_standin::kShowWindowNow:
            // Not activated: a test elsewhere on the desktop may be reading a box of its own.
            ShowWindow(window, SW_SHOWNOACTIVATE);
            return 0;
        case gw_standin::kUnloadToolbox:
            return UnloadToolbox();
        case WM_COPYDATA:
            return LoadRequested(*reinterpret_cast<const COPYDATASTRUCT*>(lparam));
        case WM_CLOSE:
            return 0;
        default:
            break;
    }
    return DefWindowProcW(window, message, wparam, lparam);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
    const std::optional<UINT> delay = WindowDelay();
    standin::WriteJournalLine();

    WNDCLASSW window_class{};
    window_class.lpfnWndProc = ClientWindowProc;
    window_class.hInstance = instance;
    window_class.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    window_class.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    window_class.lpszClassName = gw_standin::kWindowClass;
    if (RegisterClassW(&window_class) == 0) {
        return 2;
    }
    const HWND window =
        CreateWindowExW(0, gw_standin::kWindowClass, gw_standin::kWindowTitle, WS_OVERLAPPEDWINDOW,
                        40, 40, 480, 320, nullptr, nullptr, instance, nullptr);
    if (window == nullptr) {
        return 3;
    }
    if (delay) {
        // SetTimer takes 0 as its shortest period, so "0" shows the window within milliseconds.
        SetTimer(window, kShowTimer, *delay, nullptr);
    }
    // The window is never destroyed (WM_CLOSE is ignored), so the loop ends only with the
    // process.
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return 0;
}
