// Pokes the tray of a running tarrowind.exe the way a desktop script does, for the README's
// screenshots: "menu X Y" opens the menu as a right click on the icon at screen point (X, Y),
// "command N" picks entry N, "escape" closes an open menu, "await-notice" waits (half a minute
// at most) until one of the program's notices shows, "ok" presses OK on the open notice. Exits 1
// when there is no tray window on this desktop, or no notice came.

#include <windows.h>

#include <cwchar>
#include <string_view>

namespace {

// The program's open notice, if one shows.
HWND OpenNotice() {
    const HWND box = FindWindowW(L"#32770", L"Tarrowind v2022.08.23");
    return box != nullptr && IsWindowVisible(box) ? box : nullptr;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    const HWND tray = FindWindowW(L"TarrowindTray", nullptr);
    if (tray == nullptr || argc < 2) {
        return 1;
    }
    const std::wstring_view verb = argv[1];
    if (verb == L"menu" && argc == 4) {
        const int x = static_cast<int>(std::wcstol(argv[2], nullptr, 10));
        const int y = static_cast<int>(std::wcstol(argv[3], nullptr, 10));
        // The icon's callback message, version 4 of the protocol: the point in wParam.
        PostMessageW(tray, WM_APP + 1, MAKEWPARAM(x, y), MAKELPARAM(WM_CONTEXTMENU, 1));
        return 0;
    }
    if (verb == L"command" && argc == 3) {
        const int id = static_cast<int>(std::wcstol(argv[2], nullptr, 10));
        PostMessageW(tray, WM_COMMAND, MAKEWPARAM(id, 0), 0);
        return 0;
    }
    if (verb == L"await-notice") {
        // A tray entry's notice follows its work (a restart of all tools first ends them all),
        // so its time is not known beforehand.
        for (int waited = 0; waited < 300; ++waited) {
            if (OpenNotice() != nullptr) {
                return 0;
            }
            Sleep(100);
        }
        return 1;
    }
    if (verb == L"ok") {
        const HWND box = OpenNotice();
        if (box == nullptr) {
            return 1;
        }
        SendMessageW(box, WM_COMMAND, IDOK, 0);
        return 0;
    }
    if (verb == L"escape") {
        if (const HWND popup = FindWindowW(L"#32768", nullptr)) {
            PostMessageW(popup, WM_KEYDOWN, VK_ESCAPE, 0);
        }
        return 0;
    }
    return 2;
}
