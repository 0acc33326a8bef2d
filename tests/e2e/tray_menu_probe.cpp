// A hook library that the tray tests place into tarrowind.exe's tray thread, because a popup
// menu can be read only from inside the process that owns it (Wine keeps menus per process).
// When the probe message reaches the open popup menu, the hook reads the menu's items there
// and writes them, one UTF-8 line each, to the file that the message's wParam names by atom:
// "1" or "0" for whether the item shows a check mark, a tab, then the item's label.

#include <windows.h>

#include <string>

namespace {

std::string Utf8(const wchar_t* text, int length) {
    const int size = WideCharToMultiByte(CP_UTF8, 0, text, length, nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(size > 0 ? size : 0), '\0');
    if (size > 0) {
        WideCharToMultiByte(CP_UTF8, 0, text, length, out.data(), size, nullptr, nullptr);
    }
    return out;
}

void WriteLabels(HWND popup, ATOM file_atom) {
    wchar_t path[MAX_PATH] = {};
    if (GlobalGetAtomNameW(file_atom, path, MAX_PATH) == 0) {
        return;
    }
    constexpr UINT kGetMenu = 0x01E1;  // MN_GETHMENU
    const auto menu = reinterpret_cast<HMENU>(SendMessageW(popup, kGetMenu, 0, 0));
    std::string text;
    const int count = menu != nullptr ? GetMenuItemCount(menu) : -1;
    for (int i = 0; i < count; ++i) {
        wchar_t label[256] = {};
        const int length = GetMenuStringW(menu, static_cast<UINT>(i), label, 256, MF_BYPOSITION);
        const UINT state = GetMenuState(menu, static_cast<UINT>(i), MF_BYPOSITION);
        const bool checked = state != static_cast<UINT>(-1) && (state & MF_CHECKED) != 0;
        text += (checked ? "1\t" : "0\t") + Utf8(label, length > 0 ? length : 0) + "\n";
    }
    HANDLE file =
        CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return;
    }
    DWORD written = 0;
    WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    CloseHandle(file);
}

}  // namespace

extern "C" __declspec(dllexport) LRESULT CALLBACK
    ProbeHook(int code, WPARAM wparam, LPARAM lparam) {
    if (code == HC_ACTION) {
        const auto* sent = reinterpret_cast<const CWPSTRUCT*>(lparam);
        static const UINT probe = RegisterWindowMessageW(L"TarrowindTestReadMenu");
        if (sent->message == probe) {
            WriteLabels(sent->hwnd, static_cast<ATOM>(sent->wParam));
        }
    }
    return CallNextHookEx(nullptr, code, wparam, lparam);
}
