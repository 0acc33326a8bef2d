// Stands in for Toolbox's own library, GWToolboxdll.dll, which the launcher puts into a game
// client. It does nothing in the client but note each load and each unload in the file beside it
// named after it with .loads (GWToolboxdll.loads), one line each, UTF-8 with tabs:
//   loaded TAB process id TAB process creation time CR LF
//   unloaded TAB process id TAB process creation time CR LF
// the creation time as FILETIME ticks in decimal, since Wine soon hands a process id out again.
// "unloaded" is written when the library is freed (FreeLibrary), not when its process is ended.
//
// This runs under the loader lock: only kernel32 calls that take no other lock of this process
// (a file append, a mutex that nothing else in the process holds), no thread, no other library.

#include <windows.h>

#include <string>

#include "sibling_file_win32.h"

namespace {

std::string CreationTicks() {
    FILETIME created{}, exited{}, kernel{}, user{};
    if (!GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user)) {
        return "0";
    }
    return std::to_string((ULONGLONG{created.dwHighDateTime} << 32) | created.dwLowDateTime);
}

// Several clients may load the library at one moment, and Wine can lose one of several
// appends made to a file at once: the writers take turns on a mutex. Only DllMain takes it, and
// DllMain runs one at a time in a process, so the wait is for other processes alone, and it is
// short: a line written without the turn beats a client held in its loader.
void AppendLine(HMODULE self, const char* event) {
    const std::wstring path = standin::SiblingPath(L".loads", self);
    if (path.empty()) {
        return;
    }
    const std::string line = std::string(event) + "\t" + std::to_string(GetCurrentProcessId()) +
                             "\t" + CreationTicks() + "\r\n";
    const HANDLE turn = CreateMutexW(nullptr, FALSE, L"standin-gwtoolboxdll-loads");
    const DWORD waited = turn != nullptr ? WaitForSingleObject(turn, 2000) : WAIT_FAILED;
    const HANDLE file = CreateFileW(path.c_str(), FILE_APPEND_DATA,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
        DWORD written = 0;
        WriteFile(file, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
        CloseHandle(file);
    }
    if (waited == WAIT_OBJECT_0 || waited == WAIT_ABANDONED) {
        ReleaseMutex(turn);
    }
    if (turn != nullptr) {
        CloseHandle(turn);
    }
}

}  // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE self, DWORD reason, LPVOID reserved) {
    if (reason == DLL_PROCESS_ATTACH) {
        DisableThreadLibraryCalls(self);
        AppendLine(self, "loaded");
    } else if (reason == DLL_PROCESS_DETACH && reserved == nullptr) {
        // reserved is null for FreeLibrary and set when the whole process is ending.
        AppendLine(self, "unloaded");
    }
    return TRUE;
}
