#include "settings_window_driver.h"

#include <string_view>

namespace e2e_settings {
namespace {

constexpr std::wstring_view kTitle = L"Tarrowind settings";

struct WindowSearch {
    DWORD pid;
    HWND found;
};

BOOL CALLBACK FindSettings(HWND window, LPARAM param) {
    auto* search = reinterpret_cast<WindowSearch*>(param);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    wchar_t class_name[16] = {};
    GetClassNameW(window, class_name, 16);
    wchar_t title[64] = {};
    GetWindowTextW(window, title, 64);
    if (owner == search->pid && std::wstring_view(class_name) == L"#32770" && title == kTitle &&
        IsWindowVisible(window)) {
        search->found = window;
        return FALSE;
    }
    return TRUE;
}

}  // namespace

HWND SettingsWindowOf(DWORD pid) {
    WindowSearch search{pid, nullptr};
    EnumWindows(FindSettings, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

std::optional<HWND> WaitForSettingsWindow(const e2e::Child& child,
                                          std::chrono::milliseconds patience) {
    HWND found = nullptr;
    e2e::WaitFor(
        [&] { return (found = SettingsWindowOf(child.pid())) != nullptr || !child.Running(); },
        patience);
    return found != nullptr ? std::optional<HWND>(found) : std::nullopt;
}

std::optional<DWORD> CancelAndWaitForExit(HWND window, const e2e::Child& child,
                                          std::chrono::milliseconds patience) {
    SendMessageW(window, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(window, IDCANCEL)));
    return child.WaitForExit(patience);
}

}  // namespace e2e_settings
