// Stands in for one of the supervised tools: notes its start in the journal, then stays alive
// with no window until it is ended by force, the way taskkill /F ends the real tools.
//
// A tool that ends by itself: a file "<exe name without .exe>.lifetime" beside the program
// (GWToolbox.lifetime for GWToolbox.exe), holding a whole number of seconds, makes it end on
// its own that long after its journal line, with exit code 0. The program is started without
// arguments, as the real tools are, so the file is how a test sets this per copy.

#include <windows.h>

#include "journal_win32.h"

namespace {

// The seconds named in the copy's .lifetime file, or 0 (live until ended) without one.
DWORD LifetimeSeconds() {
    wchar_t path[MAX_PATH * 4];
    const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH * 4);
    if (length == 0 || length >= MAX_PATH * 4 - 16) {
        return 0;
    }
    wchar_t* dot = nullptr;
    for (wchar_t* at = path; at < path + length; ++at) {
        if (*at == L'\\') {
            dot = nullptr;
        } else if (*at == L'.') {
            dot = at;
        }
    }
    lstrcpyW(dot != nullptr ? dot : path + length, L".lifetime");
    const HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return 0;
    }
    char text[32] = {};
    DWORD read = 0;
    ReadFile(file, text, sizeof text - 1, &read, nullptr);
    CloseHandle(file);
    DWORD seconds = 0;
    for (DWORD i = 0; i < read && text[i] >= '0' && text[i] <= '9' && seconds < 100000; ++i) {
        seconds = seconds * 10 + static_cast<DWORD>(text[i] - '0');
    }
    return seconds;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    standin::WriteJournalLine();
    if (const DWORD seconds = LifetimeSeconds(); seconds > 0) {
        Sleep(seconds * 1000);
        return 0;
    }
    for (;;) {
        Sleep(INFINITE);
    }
}
