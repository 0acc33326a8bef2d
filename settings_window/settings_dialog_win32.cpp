// The settings window: a modeless dialog that shows the model of settings_form.h and does what
// its Save plans. Everything here runs on the thread that opened the window, except the two
// calls that only post to it or look for it.

#include <windows.h>
// After windows.h, which they build on.
#include <shobjidl.h>

#include <array>
#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "resource_ids.h"
#include "settings_window/control_ids.h"
#include "settings_window/dialog_template_win32.h"
#include "settings_window/disk_lookup_win32.h"
#include "settings_window/running_programs_win32.h"
#include "settings_window/settings_form.h"
#include "settings_window/settings_save.h"
#include "settings_window/settings_window_win32.h"
#include "shell/wide_text_win32.h"

namespace settings_window {
namespace {

using shell::FromWide;
using shell::ToWide;

constexpr wchar_t kTitle[] = L"Tarrowind settings";
constexpr wchar_t kDialogClass[] = L"#32770";
// Posted by AbandonSettingsWindow from another thread: the program ends, let the window go.
constexpr UINT kAbandonMessage = WM_APP + 1;
constexpr int kNoId = -1;

constexpr std::array<std::wstring_view, kToolCount> kRowLabels{L"GW &Launcher:", L"GW&Toolbox:",
                                                               L"&OpenTexMod:", L"u&Mod:"};
// One label text four times over, each with a letter of its own for Alt: the others are taken.
constexpr std::array<std::wstring_view, kToolCount> kArgumentLabels{
    L"&Arguments:", L"Ar&guments:", L"Arg&uments:", L"Argume&nts:"};

struct Window {
    WindowOptions options;
    OpenedConfig opened;
    HWND handle = nullptr;
    bool alive = true;
    // What a field held when its Use box was unticked, given back when it is ticked again.
    std::array<std::wstring, kToolCount> set_aside;
    // The tool whose path Running programs… fills: the row the player was last in.
    std::size_t last_row = 0;
    RunOutcome* outcome = nullptr;  // RunSettingsWindow's answer, when it runs the window
};

// The open window. Its owner is the thread that opened it; other threads read only the handle.
std::shared_ptr<Window> g_open;
std::atomic<HWND> g_handle{nullptr};

// ---- Layout, in dialog units, in Tab order.

std::unique_ptr<DialogTemplate> BuildTemplate() {
    constexpr DWORD kStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | DS_MODALFRAME |
                             DS_CENTER;
    auto dialog = std::make_unique<DialogTemplate>(kTitle, kStyle,
                                                   WS_EX_APPWINDOW | WS_EX_CONTROLPARENT, 340, 310);
    using enum ControlClass;
    constexpr DWORD kLabel = SS_LEFT;
    constexpr DWORD kField = WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL;
    constexpr DWORD kButton = WS_TABSTOP | BS_PUSHBUTTON;
    constexpr DWORD kBox = WS_TABSTOP | BS_AUTOCHECKBOX;

    // Each tool takes two lines: its path with Browse… and Use, then the arguments under it. A
    // label comes right before its field, which its Alt shortcut reaches.
    dialog->Add(Button, L"Programs", kNoId, BS_GROUPBOX, 7, 4, 326, 144);
    for (std::size_t row = 0; row < kToolCount; ++row) {
        const short y = static_cast<short>(16 + 28 * row);
        dialog->Add(Static, kRowLabels[row], kNoId, kLabel, 14, y + 2, 50, 8);
        dialog->Add(Edit, L"", kPathFieldIds[row], kField, 66, y, 180, 12);
        dialog->Add(Button, L"Browse\u2026", kBrowseIds[row], kButton, 250, y - 1, 46, 14);
        if (kUseBoxIds[row] != 0) {
            dialog->Add(Button, L"Use", kUseBoxIds[row], kBox, 302, y + 1, 28, 10);
        }
        dialog->Add(Static, kArgumentLabels[row], kNoId, kLabel, 22, y + 15, 42, 8);
        dialog->Add(Edit, L"", kArgumentFieldIds[row], kField, 66, y + 13, 230, 12);
    }
    dialog->Add(Static, L"Running programs\u2026 fills the path you were last in with a program "
                        L"that runs now.",
                kNoId, kLabel, 14, 130, 230, 16);
    dialog->Add(Button, L"&Running programs\u2026", kRunningProgramsId, kButton, 250, 129, 80, 14);

    dialog->Add(Button, L"Keep-alive", kNoId, BS_GROUPBOX, 7, 152, 326, 60);
    dialog->Add(Button, L"&Keep the tools running: start again every tool that has ended",
                kKeepAliveId, kBox, 14, 164, 312, 10);
    dialog->Add(Static, L"Check e&very", kNoId, kLabel, 14, 180, 100, 8);
    dialog->Add(Edit, L"", kIntervalId, kField, 116, 178, 36, 12);
    dialog->Add(Static, L"seconds", kNoId, kLabel, 156, 180, 170, 8);
    dialog->Add(Static, L"Restart a &frozen tool after", kNoId, kLabel, 14, 196, 100, 8);
    dialog->Add(Edit, L"", kHangTimeId, kField, 116, 194, 36, 12);
    dialog->Add(Static, L"seconds (15 or more; empty: never)", kNoId, kLabel, 156, 196, 170, 8);

    dialog->Add(Button, L"Options", kNoId, BS_GROUPBOX, 7, 216, 326, 49);
    dialog->Add(Button, L"&End uMod before GW Launcher is started again (uMod can keep it from "
                        L"starting)",
                kUmodWorkaroundId, kBox, 14, 227, 312, 10);
    dialog->Add(Button, L"&Close all four tools when you quit Tarrowind", kCloseOnQuitId, kBox,
                14, 239, 312, 10);
    dialog->Add(Button, L"&Put GWToolbox into each Guild Wars client", kToolboxInEachClientId,
                kBox, 14, 251, 312, 10);

    // Beside the buttons, four lines: the reason a Save gives, then the values not shown.
    dialog->Add(Static, L"", kMessageId, SS_LEFT | SS_NOPREFIX, 7, 269, 216, 34);
    dialog->Add(Button, L"&Save", kSaveId, WS_TABSTOP | BS_DEFPUSHBUTTON, 229, 289, 50, 14);
    dialog->Add(Button, L"Cancel", kCancelId, kButton, 283, 289, 50, 14);
    return dialog;
}

// ---- Fields

std::wstring FieldText(HWND dialog, int id) {
    const HWND field = GetDlgItem(dialog, id);
    std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(field)) + 1, L'\0');
    text.resize(static_cast<std::size_t>(GetWindowTextW(field, text.data(),
                                                        static_cast<int>(text.size()))));
    return text;
}

void SetField(HWND dialog, int id, std::string_view text) {
    SetDlgItemTextW(dialog, id, ToWide(text).c_str());
}

void SetBox(HWND dialog, int id, bool ticked) {
    CheckDlgButton(dialog, id, ticked ? BST_CHECKED : BST_UNCHECKED);
}

bool Box(HWND dialog, int id) { return IsDlgButtonChecked(dialog, id) == BST_CHECKED; }

// A tool switched off keeps its arguments, greyed, for when it is used again.
void EnableRow(HWND dialog, std::size_t row, bool used) {
    EnableWindow(GetDlgItem(dialog, kPathFieldIds[row]), used);
    EnableWindow(GetDlgItem(dialog, kBrowseIds[row]), used);
    EnableWindow(GetDlgItem(dialog, kArgumentFieldIds[row]), used);
}

void ShowForm(Window& window, const FormView& view) {
    const HWND dialog = window.handle;
    for (std::size_t row = 0; row < kToolCount; ++row) {
        SetField(dialog, kPathFieldIds[row], view.form.tools[row].path);
        SetField(dialog, kArgumentFieldIds[row], view.form.tools[row].arguments);
        if (kUseBoxIds[row] != 0) {
            SetBox(dialog, kUseBoxIds[row], view.form.tools[row].used);
        }
        EnableRow(dialog, row, view.form.tools[row].used);
    }
    SetBox(dialog, kKeepAliveId, view.form.keep_alive);
    SetField(dialog, kIntervalId, view.form.interval);
    SetField(dialog, kHangTimeId, view.form.hang_time);
    SetBox(dialog, kUmodWorkaroundId, view.form.umod_workaround);
    SetBox(dialog, kCloseOnQuitId, view.form.close_on_quit);
    SetBox(dialog, kToolboxInEachClientId, view.form.toolbox_in_each_client);
    SetField(dialog, kMessageId, view.message);
}

SettingsForm ReadForm(HWND dialog) {
    SettingsForm form;
    for (std::size_t row = 0; row < kToolCount; ++row) {
        form.tools[row].used = kUseBoxIds[row] == 0 || Box(dialog, kUseBoxIds[row]);
        form.tools[row].path = FromWide(FieldText(dialog, kPathFieldIds[row]));
        form.tools[row].arguments = FromWide(FieldText(dialog, kArgumentFieldIds[row]));
    }
    form.keep_alive = Box(dialog, kKeepAliveId);
    form.interval = FromWide(FieldText(dialog, kIntervalId));
    form.hang_time = FromWide(FieldText(dialog, kHangTimeId));
    form.umod_workaround = Box(dialog, kUmodWorkaroundId);
    form.close_on_quit = Box(dialog, kCloseOnQuitId);
    form.toolbox_in_each_client = Box(dialog, kToolboxInEachClientId);
    return form;
}

void FocusField(HWND dialog, int id) {
    const HWND field = GetDlgItem(dialog, id);
    // WM_NEXTDLGCTL, not SetFocus: the dialog then moves its default button and selection too.
    SendMessageW(dialog, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(field), TRUE);
    SendMessageW(field, EM_SETSEL, 0, -1);
}

// ---- Closing

// The program is about to end: the window takes no more input and is forgotten, unsaved, but
// neither hidden nor destroyed. The end of its thread or of the process takes it off the screen
// at once, whereas hiding a window waits until the desktop has taken it down (under Wine
// without a window manager, 2 s for every window), time that would only delay the end.
void Abandon(const std::shared_ptr<Window>& window) {
    if (window->outcome != nullptr) {
        *window->outcome = RunOutcome::Closed;
    }
    window->alive = false;
    EnableWindow(window->handle, FALSE);
    g_handle.store(nullptr);
    g_open.reset();
}

void Close(const std::shared_ptr<Window>& window, RunOutcome outcome, bool written) {
    // A window that runs its own loop and closes unsaved is the program's last step.
    if (window->outcome != nullptr && outcome == RunOutcome::Closed) {
        Abandon(window);
        return;
    }
    if (window->outcome != nullptr) {
        *window->outcome = outcome;
    }
    // The saved file is put in force before the window goes: taking the window down can take
    // seconds (under Wine it waits for the desktop), and a script or another program that sees
    // the window gone and then changes config.ini must find the Save already applied, not have
    // its change read in the Save's place.
    if (written && window->options.on_saved) {
        window->options.on_saved();
    }
    DestroyWindow(window->handle);
}

void Save(const std::shared_ptr<Window>& window) {
    const HWND dialog = window->handle;
    const auto planned = PlanSave(ReadForm(dialog), window->opened.sections, Win32DiskLookup());
    if (const auto* fault = std::get_if<Fault>(&planned)) {
        SetField(dialog, kMessageId, fault->reason);
        FocusField(dialog, fault->control_id);
        return;
    }
    const auto& edits = std::get<std::vector<Edit>>(planned);
    if (edits.empty()) {
        Close(window, RunOutcome::Saved, false);
        return;
    }
    if (const std::optional<configini::Refusal> refusal = SaveEdits(window->opened, edits)) {
        SetField(dialog, kMessageId, refusal->reason);
        return;
    }
    Close(window, RunOutcome::Saved, true);
}

// ---- Filling a path

void FillPath(Window& window, std::size_t row, const std::wstring& path) {
    if (kUseBoxIds[row] != 0 && !Box(window.handle, kUseBoxIds[row])) {
        SetBox(window.handle, kUseBoxIds[row], true);
        EnableRow(window.handle, row, true);
    }
    SetDlgItemTextW(window.handle, kPathFieldIds[row], path.c_str());
    FocusField(window.handle, kPathFieldIds[row]);
}

// Releases a COM interface when it goes out of scope.
template <typename Interface>
class ComPtr {
  public:
    ComPtr() = default;
    ComPtr(const ComPtr&) = delete;
    ComPtr& operator=(const ComPtr&) = delete;
    ~ComPtr() {
        if (pointer_ != nullptr) {
            pointer_->Release();
        }
    }
    Interface* operator->() const { return pointer_; }
    Interface* get() const { return pointer_; }
    Interface** put() { return &pointer_; }

  private:
    Interface* pointer_ = nullptr;
};

// The system's file dialog for one .exe file, opened in the folder of `current`. Nothing when
// the player cancels it or it cannot be shown.
std::optional<std::wstring> PickProgram(HWND owner, const std::wstring& current) {
    // COM on this thread for as long as the dialog is open; a thread that has it already in
    // another model keeps it, and the dialog still works there.
    const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    std::optional<std::wstring> picked;
    {
        ComPtr<IFileOpenDialog> dialog;
        if (SUCCEEDED(CoCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER,
                                       IID_PPV_ARGS(dialog.put())))) {
            const COMDLG_FILTERSPEC programs[] = {{L"Programs (*.exe)", L"*.exe"}};
            dialog->SetFileTypes(1, programs);
            FILEOPENDIALOGOPTIONS options = 0;
            dialog->GetOptions(&options);
            dialog->SetOptions(options | FOS_FORCEFILESYSTEM | FOS_FILEMUSTEXIST |
                               FOS_PATHMUSTEXIST | FOS_NOCHANGEDIR);
            const std::size_t cut = current.find_last_of(L"\\/");
            if (cut != std::wstring::npos) {
                const std::wstring folder = current.substr(0, cut + 1);
                ComPtr<IShellItem> start;
                if (SUCCEEDED(SHCreateItemFromParsingName(folder.c_str(), nullptr,
                                                          IID_PPV_ARGS(start.put())))) {
                    dialog->SetFolder(start.get());
                }
                dialog->SetFileName(current.substr(cut + 1).c_str());
            }
            ComPtr<IShellItem> result;
            PWSTR path = nullptr;
            if (SUCCEEDED(dialog->Show(owner)) && SUCCEEDED(dialog->GetResult(result.put())) &&
                SUCCEEDED(result->GetDisplayName(SIGDN_FILESYSPATH, &path))) {
                picked = path;
                CoTaskMemFree(path);
            }
        }
    }
    if (SUCCEEDED(com)) {
        CoUninitialize();
    }
    return picked;
}

void Browse(const std::shared_ptr<Window>& window, std::size_t row) {
    window->last_row = row;
    const std::optional<std::wstring> picked =
        PickProgram(window->handle, FieldText(window->handle, kPathFieldIds[row]));
    // The file dialog runs the thread's messages: the window may have closed meanwhile (Quit).
    if (picked && window->alive) {
        FillPath(*window, row, *picked);
    }
}

// A menu text shows & as a shortcut mark unless doubled.
std::wstring MenuText(std::wstring_view text) {
    std::wstring escaped;
    for (const wchar_t c : text) {
        escaped += c;
        if (c == L'&') {
            escaped += L'&';
        }
    }
    return escaped;
}

void PickRunningProgram(const std::shared_ptr<Window>& window) {
    const std::size_t row = window->last_row;
    const std::vector<std::wstring> paths = RunningProgramPaths();
    const HMENU menu = CreatePopupMenu();
    if (menu == nullptr) {
        return;
    }
    const std::wstring heading =
        L"Fill in the " + ToWide(kToolNames[row]) + L" path with:";
    AppendMenuW(menu, MF_STRING | MF_GRAYED, 0, heading.c_str());
    AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    if (paths.empty()) {
        AppendMenuW(menu, MF_STRING | MF_GRAYED, 0, L"No running program could be read");
    }
    for (std::size_t index = 0; index < paths.size(); ++index) {
        AppendMenuW(menu, MF_STRING, index + 1, MenuText(paths[index]).c_str());
    }
    RECT button{};
    GetWindowRect(GetDlgItem(window->handle, kRunningProgramsId), &button);
    const auto chosen = static_cast<std::size_t>(
        TrackPopupMenuEx(menu, TPM_RETURNCMD | TPM_LEFTALIGN | TPM_TOPALIGN | TPM_RIGHTBUTTON,
                         button.left, button.bottom, window->handle, nullptr));
    DestroyMenu(menu);
    if (chosen > 0 && chosen <= paths.size() && window->alive) {
        FillPath(*window, row, paths[chosen - 1]);
    }
}

void UseToggled(Window& window, std::size_t row) {
    window.last_row = row;
    const bool used = Box(window.handle, kUseBoxIds[row]);
    const int field = kPathFieldIds[row];
    if (used) {
        if (FieldText(window.handle, field).empty()) {
            SetDlgItemTextW(window.handle, field, window.set_aside[row].c_str());
        }
    } else {
        // A tool switched off has an empty, greyed field; what it held comes back on a tick.
        window.set_aside[row] = FieldText(window.handle, field);
        SetDlgItemTextW(window.handle, field, L"");
    }
    EnableRow(window.handle, row, used);
}

void Command(const std::shared_ptr<Window>& window, int id, int code) {
    switch (id) {
        case kSaveId:
            Save(window);
            return;
        case kCancelId:
            Close(window, RunOutcome::Closed, false);
            return;
        case kRunningProgramsId:
            PickRunningProgram(window);
            return;
        default:
            break;
    }
    for (std::size_t row = 0; row < kToolCount; ++row) {
        if ((id == kPathFieldIds[row] || id == kArgumentFieldIds[row]) && code == EN_SETFOCUS) {
            window->last_row = row;
        } else if (id == kBrowseIds[row] && code == BN_CLICKED) {
            Browse(window, row);
        } else if (id == kUseBoxIds[row] && id != 0 && code == BN_CLICKED) {
            UseToggled(*window, row);
        }
    }
}

void SetIcons(HWND dialog) {
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    for (const auto& [which, metric] : {std::pair{ICON_SMALL, SM_CXSMICON},
                                        std::pair{ICON_BIG, SM_CXICON}}) {
        const int size = GetSystemMetrics(metric);
        // LR_SHARED: the system keeps the icon; it is never destroyed here.
        if (HANDLE icon = LoadImageW(instance, MAKEINTRESOURCEW(IDI_TARROWIND), IMAGE_ICON, size,
                                     size, LR_SHARED)) {
            SendMessageW(dialog, WM_SETICON, which, reinterpret_cast<LPARAM>(icon));
        }
    }
}

// No exception may cross into the system's code that called us.
INT_PTR CALLBACK DialogProc(HWND dialog, UINT message, WPARAM wparam, LPARAM /*lparam*/) noexcept {
    try {
        // Held for the whole message: closing the window lets go of the global one.
        const std::shared_ptr<Window> window = g_open;
        if (window == nullptr) {
            return FALSE;
        }
        switch (message) {
            case WM_INITDIALOG:
                window->handle = dialog;
                SetIcons(dialog);
                return TRUE;  // the first field takes the focus
            case WM_COMMAND:
                Command(window, LOWORD(wparam), HIWORD(wparam));
                return TRUE;
            case kAbandonMessage:
                Abandon(window);
                return TRUE;
            case WM_DESTROY:
                window->alive = false;
                g_handle.store(nullptr);
                g_open.reset();
                return TRUE;
            default:
                return FALSE;
        }
    } catch (...) {
        return FALSE;
    }
}

bool BringToFront(HWND window) {
    if (IsIconic(window)) {
        ShowWindow(window, SW_RESTORE);
    }
    SetForegroundWindow(window);
    return true;
}

bool Open(const WindowOptions& options, RunOutcome* outcome) {
    if (const HWND open = g_handle.load()) {
        return BringToFront(open);
    }
    auto read = OpenConfig(options.config_path);
    if (const auto* notice = std::get_if<std::string>(&read)) {
        if (options.show_notice) {
            options.show_notice(*notice);
        }
        return false;
    }
    auto window = std::make_shared<Window>();
    window->options = options;
    window->opened = std::get<OpenedConfig>(std::move(read));
    window->outcome = outcome;
    const FormView view = OpenSettings(window->opened.sections, Win32DiskLookup());

    g_open = window;
    const std::unique_ptr<DialogTemplate> layout = BuildTemplate();
    const HWND dialog = CreateDialogIndirectParamW(GetModuleHandleW(nullptr), layout->Get(),
                                                   nullptr, &DialogProc, 0);
    if (dialog == nullptr) {
        g_open.reset();
        return false;
    }
    window->handle = dialog;
    ShowForm(*window, view);
    g_handle.store(dialog);
    ShowWindow(dialog, SW_SHOW);
    SetForegroundWindow(dialog);
    // Once shown: activating the window gives the focus back to its first field.
    if (view.focus_id != 0) {
        FocusField(dialog, view.focus_id);
    }
    return true;
}

// The folder of the exe that process `id` runs, or nothing when it cannot be read.
std::optional<std::wstring> ExeFolderOf(DWORD id) {
    const HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, id);
    if (process == nullptr) {
        return std::nullopt;
    }
    std::wstring path(32768, L'\0');
    DWORD size = static_cast<DWORD>(path.size());
    const BOOL read = QueryFullProcessImageNameW(process, 0, path.data(), &size);
    CloseHandle(process);
    if (!read) {
        return std::nullopt;
    }
    path.resize(size);
    return path.substr(0, path.find_last_of(L"\\/"));
}

struct Search {
    std::wstring folder;
    HWND found = nullptr;
};

BOOL CALLBACK TakeIfOurs(HWND window, LPARAM lparam) noexcept {
    try {
        auto& search = *reinterpret_cast<Search*>(lparam);
        wchar_t text[64] = {};
        if (GetClassNameW(window, text, 64) == 0 || std::wstring_view(text) != kDialogClass) {
            return TRUE;
        }
        if (GetWindowTextW(window, text, 64) == 0 || std::wstring_view(text) != kTitle) {
            return TRUE;
        }
        DWORD id = 0;
        GetWindowThreadProcessId(window, &id);
        const std::optional<std::wstring> folder = ExeFolderOf(id);
        if (folder && CompareStringOrdinal(folder->c_str(), static_cast<int>(folder->size()),
                                           search.folder.c_str(),
                                           static_cast<int>(search.folder.size()),
                                           TRUE) == CSTR_EQUAL) {
            search.found = window;
            return FALSE;
        }
        return TRUE;
    } catch (...) {
        return TRUE;
    }
}

}  // namespace

bool OpenSettingsWindow(const WindowOptions& options) {
    return Open(options, nullptr);
}

bool IsSettingsDialogMessage(MSG* message) {
    const HWND dialog = g_handle.load();
    return dialog != nullptr && IsDialogMessageW(dialog, message) != FALSE;
}

void AbandonSettingsWindow() {
    const HWND dialog = g_handle.load();
    if (dialog == nullptr) {
        return;
    }
    // On its own thread the window is let go before this returns; from another, a post never
    // waits for a thread that may be busy.
    if (GetWindowThreadProcessId(dialog, nullptr) == GetCurrentThreadId()) {
        SendMessageW(dialog, kAbandonMessage, 0, 0);
    } else {
        PostMessageW(dialog, kAbandonMessage, 0, 0);
    }
}

HWND SettingsWindowHandle() {
    return g_handle.load();
}

RunOutcome RunSettingsWindow(const WindowOptions& options) {
    RunOutcome outcome = RunOutcome::Closed;
    const auto ending = [&options] { return options.program_ending && options.program_ending(); };
    if (ending() || !Open(options, &outcome)) {
        return outcome;
    }
    // Not a GetMessageW loop: a message that another program SENDS (a script pressing Save or
    // Cancel with SendMessage, as the README invites) is handled inside GetMessageW, which then
    // goes on waiting for a posted message. When that sent message closed the window, nothing
    // may ever be posted again, and the program would hang with no window. PeekMessageW hands
    // sent messages over too and returns; the window is looked at after every message, and the
    // wait wakes for sent messages as well as posted ones (QS_ALLINPUT holds QS_SENDMESSAGE).
    for (;;) {
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            if (message.message == WM_QUIT) {
                // The thread is told to end: the window goes unsaved, and the caller's own
                // loop hears the same.
                AbandonSettingsWindow();
                PostQuitMessage(static_cast<int>(message.wParam));
                return outcome;
            }
            if (!IsSettingsDialogMessage(&message)) {
                TranslateMessage(&message);
                DispatchMessageW(&message);
            }
            if (g_handle.load() == nullptr) {
                return outcome;
            }
        }
        if (g_handle.load() == nullptr) {
            return outcome;
        }
        if (ending()) {
            AbandonSettingsWindow();
            return RunOutcome::Closed;
        }
        // A quarter of a second at most, so that a quit that came before the window opened
        // (and so found no window to close) is seen.
        if (MsgWaitForMultipleObjectsEx(0, nullptr, 250, QS_ALLINPUT, MWMO_INPUTAVAILABLE) ==
            WAIT_FAILED) {
            AbandonSettingsWindow();
            return outcome;
        }
    }
}

bool BringSettingsWindowToFront(std::string_view here) {
    Search search;
    search.folder = ToWide(here);
    while (!search.folder.empty() &&
           (search.folder.back() == L'\\' || search.folder.back() == L'/')) {
        search.folder.pop_back();
    }
    EnumWindows(&TakeIfOurs, reinterpret_cast<LPARAM>(&search));
    return search.found != nullptr && BringToFront(search.found);
}

}  // namespace settings_window
