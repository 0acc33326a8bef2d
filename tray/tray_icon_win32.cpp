// The notification-area icon on Windows: a hidden top-level window on a thread of its own owns
// the icon and the popup menu, and runs the menu's actions as WM_COMMAND arrives.

#include <windows.h>
// After windows.h, which they build on.
#include <shellapi.h>
#include <windowsx.h>

#include <atomic>
#include <exception>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>

#include "resource_ids.h"
#include "settings_window/settings_window_win32.h"
#include "shell/wide_text_win32.h"
#include "tray/greyed_icon_win32.h"
#include "tray/status_feed.h"
#include "tray/status_text.h"
#include "tray/tray_actions.h"
#include "tray/tray_icon.h"
#include "tray/tray_menu.h"

namespace tray {
namespace {

constexpr wchar_t kWindowClass[] = L"TarrowindTray";
constexpr UINT kIconId = 1;
// The icon's callback message. Scripts may post it too: with wParam holding the screen point
// (x in the low word, y in the high word) and LOWORD(lParam) = WM_CONTEXTMENU it opens the menu.
constexpr UINT kCallbackMessage = WM_APP + 1;
// Sent by Stop() from another thread: end the message loop.
constexpr UINT kStopMessage = WM_APP + 2;
// Posted when what the status shows has changed.
constexpr UINT kStatusMessage = WM_APP + 3;
constexpr UINT_PTR kRetryTimer = 1;
constexpr UINT_PTR kStatusTimer = 2;
// Explorer may not be up yet at logon: a failed add is tried again this often.
constexpr UINT kRetryMilliseconds = 2000;

using shell::ToWide;

// Move-only owners: each handle is released exactly once, by whoever holds it last.
template <typename Handle, BOOL(WINAPI* Release)(Handle)>
class Owned {
  public:
    Owned() = default;
    explicit Owned(Handle handle) : handle_(handle) {}
    Owned(Owned&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}
    Owned& operator=(Owned&& other) noexcept {
        if (this != &other) {
            Reset();
            handle_ = std::exchange(other.handle_, nullptr);
        }
        return *this;
    }
    Owned(const Owned&) = delete;
    Owned& operator=(const Owned&) = delete;
    ~Owned() { Reset(); }

    Handle get() const { return handle_; }
    void Reset() {
        if (handle_ != nullptr) {
            Release(std::exchange(handle_, nullptr));
        }
    }

  private:
    Handle handle_ = nullptr;
};

using OwnedIcon = Owned<HICON, &DestroyIcon>;
using OwnedMenu = Owned<HMENU, &DestroyMenu>;
using OwnedWindow = Owned<HWND, &DestroyWindow>;

// The small-icon size for the DPI of the monitor the window is on. The per-DPI calls exist
// from Windows 10 1607 on; before that the system metric stands in.
int SmallIconSize(HWND window, int metric) {
    using GetDpiForWindowFn = UINT(WINAPI*)(HWND);
    using GetSystemMetricsForDpiFn = int(WINAPI*)(int, UINT);
    const HMODULE user32 = GetModuleHandleW(L"user32.dll");
    if (user32 != nullptr) {
        const auto dpi_for_window = reinterpret_cast<GetDpiForWindowFn>(
            reinterpret_cast<void*>(GetProcAddress(user32, "GetDpiForWindow")));
        const auto metrics_for_dpi = reinterpret_cast<GetSystemMetricsForDpiFn>(
            reinterpret_cast<void*>(GetProcAddress(user32, "GetSystemMetricsForDpi")));
        if (dpi_for_window != nullptr && metrics_for_dpi != nullptr) {
            const UINT dpi = dpi_for_window(window);
            if (dpi != 0) {
                return metrics_for_dpi(metric, dpi);
            }
        }
    }
    return GetSystemMetrics(metric);
}

// The icon file beside the exe, or the icon built into the exe when that file is missing or
// is no icon.
OwnedIcon LoadTrayIcon(HWND window, const std::string& path) {
    const int cx = SmallIconSize(window, SM_CXSMICON);
    const int cy = SmallIconSize(window, SM_CYSMICON);
    const std::wstring wide_path = ToWide(path);
    if (HANDLE from_file =
            LoadImageW(nullptr, wide_path.c_str(), IMAGE_ICON, cx, cy, LR_LOADFROMFILE)) {
        return OwnedIcon(static_cast<HICON>(from_file));
    }
    return OwnedIcon(static_cast<HICON>(LoadImageW(
        GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDI_TARROWIND), IMAGE_ICON, cx, cy, 0)));
}

// Marks the checkable entries as they stand now: asked when the menu opens, never cached.
void UpdateChecks(HMENU menu, supervision::Platform& platform,
                  supervision::PlayerActions& actions) {
    for (const MenuEntry& entry : MenuEntries()) {
        if (entry.checked == nullptr) {
            continue;
        }
        const bool checked = entry.checked(platform, actions);
        CheckMenuItem(menu, static_cast<UINT>(entry.id),
                      MF_BYCOMMAND | (checked ? MF_CHECKED : MF_UNCHECKED));
    }
}

OwnedMenu BuildMenu() {
    OwnedMenu menu(CreatePopupMenu());
    if (menu.get() == nullptr) {
        return menu;
    }
    for (const MenuEntry& entry : MenuEntries()) {
        const std::wstring label = ToWide(entry.label);
        AppendMenuW(menu.get(), MF_STRING, static_cast<UINT_PTR>(entry.id), label.c_str());
    }
    return menu;
}

class Win32TrayIcon final : public TrayIcon {
  public:
    Win32TrayIcon(TrayIconOptions options, supervision::Platform& platform,
                  supervision::PlayerActions& actions)
        : options_(std::move(options)), platform_(platform), actions_(actions) {}

    ~Win32TrayIcon() override { Stop(); }

    bool Start() override {
        if (thread_.joinable()) {
            return true;
        }
        std::promise<bool> ready;
        std::future<bool> started = ready.get_future();
        try {
            thread_ =
                std::thread([this, promise = std::move(ready)]() mutable { ThreadMain(promise); });
        } catch (const std::exception&) {
            return false;
        }
        const bool ok = started.get();
        if (!ok) {
            thread_.join();
        }
        return ok;
    }

    void Stop() override {
        if (!thread_.joinable() || thread_.get_id() == std::this_thread::get_id()) {
            return;
        }
        if (const HWND window = window_for_stop_.load()) {
            PostMessageW(window, kStopMessage, 0, 0);
        }
        thread_.join();
    }

  private:
    // The thread's entry: nothing may leave it.
    void ThreadMain(std::promise<bool>& ready) noexcept {
        bool signalled = false;
        try {
            if (!CreateTrayWindow()) {
                ready.set_value(false);
                return;
            }
            icon_ = LoadTrayIcon(window_.get(), options_.icon_path);
            paused_icon_ = OwnedIcon(GreyedIcon(icon_.get(),
                                                SmallIconSize(window_.get(), SM_CXSMICON),
                                                SmallIconSize(window_.get(), SM_CYSMICON)));
            menu_ = BuildMenu();
            window_for_stop_.store(window_.get());
            // From now on every change of the status wakes this thread with one message, and
            // the tick takes the status besides (StatusFeed says why). The listener holds only
            // what it posts with, never the tray itself, which another thread may be
            // destroying meanwhile.
            status_post_->window.store(window_.get());
            actions_.SetStatusListener([post = status_post_] {
                const HWND window = post->window.load();
                if (window != nullptr && post->feed.WakeUpDue()) {
                    PostMessageW(window, kStatusMessage, 0, 0);
                }
            });
            SetTimer(window_.get(), kStatusTimer,
                     static_cast<UINT>(StatusFeed::kTick.count()), nullptr);
            RefreshStatus();
            AddIcon();
            ready.set_value(true);
            signalled = true;
            RunMessageLoop();
        } catch (...) {
        }
        // Quit, the session's end or Stop(): the program ends, and an open settings window
        // goes with it, unsaved.
        try {
            settings_window::AbandonSettingsWindow();
        } catch (...) {
        }
        try {
            if (!signalled) {
                ready.set_value(false);
            }
        } catch (...) {
        }
        window_for_stop_.store(nullptr);
        status_post_->window.store(nullptr);
        actions_.SetStatusListener({});
        RemoveIcon();
        window_.Reset();
        menu_.Reset();
        icon_.Reset();
        paused_icon_.Reset();
    }

    bool CreateTrayWindow() {
        const HINSTANCE instance = GetModuleHandleW(nullptr);
        WNDCLASSEXW window_class{};
        window_class.cbSize = sizeof(window_class);
        window_class.lpfnWndProc = &Win32TrayIcon::WindowProc;
        window_class.hInstance = instance;
        window_class.lpszClassName = kWindowClass;
        if (RegisterClassExW(&window_class) == 0 && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) {
            return false;
        }
        taskbar_created_ = RegisterWindowMessageW(L"TaskbarCreated");
        // Top-level and never shown: a message-only window would not hear TaskbarCreated.
        window_ = OwnedWindow(CreateWindowExW(0, kWindowClass, L"Tarrowind", WS_OVERLAPPED, 0, 0, 0,
                                              0, nullptr, nullptr, instance, this));
        if (window_.get() == nullptr) {
            return false;
        }
        if (taskbar_created_ != 0) {
            // Lets the broadcast through when the program runs with more rights than Explorer.
            ChangeWindowMessageFilterEx(window_.get(), taskbar_created_, MSGFLT_ALLOW, nullptr);
        }
        return true;
    }

    void RunMessageLoop() {
        MSG message;
        while (GetMessageW(&message, nullptr, 0, 0) > 0) {
            // The settings window's keys first: Tab, Enter, Esc and its Alt shortcuts.
            if (settings_window::IsSettingsDialogMessage(&message)) {
                continue;
            }
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }

    NOTIFYICONDATAW IconData() const {
        NOTIFYICONDATAW data{};
        data.cbSize = sizeof(data);
        data.hWnd = window_.get();
        data.uID = kIconId;
        return data;
    }

    // The icon as the status wants it: greyed while keep-alive is paused.
    HICON CurrentIcon() const {
        return paused_ && paused_icon_.get() != nullptr ? paused_icon_.get() : icon_.get();
    }

    // Shows the balloons that are waiting, oldest first; the system shows them in its own time
    // and never makes us wait. Without an icon they are let go: the events hold the same news.
    void ShowBalloons() {
        for (const supervision::Balloon& balloon : actions_.TakeBalloons()) {
            if (!added_) {
                continue;
            }
            NOTIFYICONDATAW data = IconData();
            data.uFlags = NIF_INFO;
            data.dwInfoFlags = NIIF_WARNING | NIIF_RESPECT_QUIET_TIME;
            wcsncpy_s(data.szInfoTitle, ToWide(balloon.title).c_str(), _TRUNCATE);
            wcsncpy_s(data.szInfo, ToWide(balloon.text).c_str(), _TRUNCATE);
            Shell_NotifyIconW(NIM_MODIFY, &data);
        }
    }

    // Takes the status when it changed: the window's text (for scripts), the hover text and the
    // icon; and the balloons, which come with a change of the status.
    void RefreshStatus() {
        ShowBalloons();
        const std::optional<supervision::StatusView> changed = status_post_->feed.Take(actions_);
        if (!changed) {
            return;
        }
        const supervision::StatusView& status = *changed;
        const std::wstring text = ToWide(StatusText(status));
        if (text != window_text_) {
            SetWindowTextW(window_.get(), text.c_str());
            window_text_ = text;
        }
        const std::wstring tip = ToWide(TooltipText(status));
        const bool icon_changed = paused_ != status.paused;
        paused_ = status.paused;
        if (tip == tip_ && !icon_changed) {
            return;
        }
        tip_ = tip;
        if (!added_) {
            return;
        }
        NOTIFYICONDATAW data = IconData();
        data.uFlags = NIF_TIP | NIF_SHOWTIP | NIF_ICON;
        data.hIcon = CurrentIcon();
        wcsncpy_s(data.szTip, tip_.c_str(), _TRUNCATE);
        Shell_NotifyIconW(NIM_MODIFY, &data);
    }

    // Adds the icon; when the taskbar is not there to take it, tries again on a timer.
    void AddIcon() {
        NOTIFYICONDATAW data = IconData();
        data.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP | NIF_SHOWTIP;
        data.uCallbackMessage = kCallbackMessage;
        data.hIcon = CurrentIcon();
        wcsncpy_s(data.szTip, tip_.c_str(), _TRUNCATE);
        // After an Explorer restart the old icon is gone; a stale one would make the add fail.
        Shell_NotifyIconW(NIM_DELETE, &data);
        added_ = Shell_NotifyIconW(NIM_ADD, &data) != FALSE;
        if (!added_) {
            SetTimer(window_.get(), kRetryTimer, kRetryMilliseconds, nullptr);
            return;
        }
        KillTimer(window_.get(), kRetryTimer);
        data.uVersion = NOTIFYICON_VERSION_4;
        Shell_NotifyIconW(NIM_SETVERSION, &data);
    }

    void RemoveIcon() {
        if (!added_ || window_.get() == nullptr) {
            return;
        }
        NOTIFYICONDATAW data = IconData();
        Shell_NotifyIconW(NIM_DELETE, &data);
        added_ = false;
    }

    void ShowMenu(int x, int y) {
        if (menu_.get() == nullptr) {
            return;
        }
        UpdateChecks(menu_.get(), platform_, actions_);
        // Without the foreground the menu would not close when the user clicks elsewhere, and
        // without the WM_NULL after it, the next opening would close at once.
        SetForegroundWindow(window_.get());
        TrackPopupMenuEx(menu_.get(), TPM_RIGHTBUTTON | GetAlignment(), x, y, window_.get(),
                         nullptr);
        PostMessageW(window_.get(), WM_NULL, 0, 0);
    }

    static UINT GetAlignment() {
        return GetSystemMetrics(SM_MENUDROPALIGNMENT) != 0 ? TPM_RIGHTALIGN : TPM_LEFTALIGN;
    }

    // Modeless on this thread: keep-alive, the status, the balloons and the menu all go on
    // while it is open.
    void ShowSettingsWindow() override {
        settings_window::WindowOptions options;
        options.config_path = actions_.ConfigPath();
        options.show_notice = [this](const std::string& notice) { platform_.ShowNotice(notice); };
        options.on_saved = [this] { ApplySavedSettings(platform_, actions_); };
        settings_window::OpenSettingsWindow(options);
    }

    void EndTray() {
        RemoveIcon();
        PostQuitMessage(0);
    }

    LRESULT Handle(UINT message, WPARAM wparam, LPARAM lparam) {
        if (message == kCallbackMessage) {
            // Version 4 of the icon protocol: the event in LOWORD(lParam), the point in wParam.
            switch (LOWORD(lparam)) {
                case WM_CONTEXTMENU:
                case NIN_SELECT:
                case NIN_KEYSELECT:
                    ShowMenu(GET_X_LPARAM(wparam), GET_Y_LPARAM(wparam));
                    break;
                default:
                    break;
            }
            return 0;
        }
        if (taskbar_created_ != 0 && message == taskbar_created_) {
            added_ = false;
            AddIcon();
            return 0;
        }
        switch (message) {
            case WM_COMMAND:
                if (RunCommand(LOWORD(wparam), this, platform_, actions_) ==
                    AfterCommand::EndTray) {
                    EndTray();
                }
                return 0;
            case WM_TIMER:
                if (wparam == kRetryTimer && !added_) {
                    AddIcon();
                }
                if (wparam == kStatusTimer) {
                    RefreshStatus();
                }
                return 0;
            case WM_QUERYENDSESSION:
                return TRUE;
            case WM_ENDSESSION:
                if (wparam != FALSE) {
                    OnSessionEnd(actions_);
                    EndTray();
                }
                return 0;
            case kStopMessage:
                PostQuitMessage(0);
                return 0;
            case kStatusMessage:
                RefreshStatus();
                return 0;
            default:
                return DefWindowProcW(window_.get(), message, wparam, lparam);
        }
    }

    // No exception may cross into the system's code that called us.
    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wparam,
                                       LPARAM lparam) noexcept {
        try {
            if (message == WM_NCCREATE) {
                const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lparam);
                SetWindowLongPtrW(window, GWLP_USERDATA,
                                  reinterpret_cast<LONG_PTR>(create->lpCreateParams));
            }
            auto* self = reinterpret_cast<Win32TrayIcon*>(GetWindowLongPtrW(window, GWLP_USERDATA));
            if (self == nullptr || self->window_.get() != window) {
                return DefWindowProcW(window, message, wparam, lparam);
            }
            return self->Handle(message, wparam, lparam);
        } catch (...) {
            return 0;
        }
    }

    TrayIconOptions options_;
    supervision::Platform& platform_;
    supervision::PlayerActions& actions_;
    std::thread thread_;
    // Touched by the tray thread only.
    OwnedWindow window_;
    OwnedIcon icon_;
    OwnedIcon paused_icon_;
    OwnedMenu menu_;
    std::wstring window_text_;
    std::wstring tip_;
    bool paused_ = false;
    UINT taskbar_created_ = 0;
    bool added_ = false;
    // The window as Stop() on another thread may post to it; empty once the loop has ended.
    std::atomic<HWND> window_for_stop_{nullptr};
    // Where a change of the status is posted, and the feed that says when.
    struct StatusPost {
        std::atomic<HWND> window{nullptr};
        StatusFeed feed;
    };
    std::shared_ptr<StatusPost> status_post_ = std::make_shared<StatusPost>();
};

}  // namespace

std::unique_ptr<TrayIcon> CreateTrayIcon(TrayIconOptions options, supervision::Platform& platform,
                                         supervision::PlayerActions& actions) {
    return std::make_unique<Win32TrayIcon>(std::move(options), platform, actions);
}

}  // namespace tray
