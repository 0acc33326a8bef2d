#include "settings_window_driver.h"

#include <string_view>

namespace e2e_settings {
namespace {

constexpr std::wstring_view kTitle = L"Tarrowind settings";

}  // namespace

HWND SettingsWindowOf(DWORD pid) {
    return e2e::TopLevelWindowOf(pid, L"#32770", true, kTitle);
}

std::optional<HWND> WaitForSettingsWindow(const e2e::Child& child,
                                          std::chrono::milliseconds patience) {
    HWND found = nullptr;
    // The child's exit also stops the wait, so an early end does not use up the patience; `found`
    // then stays null.
    e2e::WaitFor(
        [&] { return (found = SettingsWindowOf(child.pid())) != nullptr || !child.Running(); },
        patience);
    return found != nullptr ? std::optional<HWND>(found) : std::nullopt;
}

std::optional<HWND> WaitForSettingsWindowAfterNotices(const e2e::Child& child,
                                                      std::vector<std::string>& notices,
                                                      std::size_t most_notices,
                                                      std::chrono::milliseconds patience) {
    for (;;) {
        HWND window = nullptr;
        bool notice = false;
        e2e::WaitFor(
            [&] {
                window = SettingsWindowOf(child.pid());
                notice = !e2e::NoticeBoxes(child.pid()).empty();
                return window != nullptr || notice || !child.Running();
            },
            patience);
        if (window != nullptr) {
            return window;
        }
        if (!notice || notices.size() == most_notices) {
            return std::nullopt;
        }
        notices.push_back(e2e::ReadAndDismissNotice(child));
    }
}

std::optional<DWORD> CancelAndWaitForExit(HWND window, const e2e::Child& child,
                                          std::chrono::milliseconds patience) {
    // Returns only after the window's thread has handled the command, so `patience` covers just
    // the exit that follows.
    SendMessageW(window, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(window, IDCANCEL)));
    return child.WaitForExit(patience);
}

}  // namespace e2e_settings
