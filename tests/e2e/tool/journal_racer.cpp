// Appends to its journal at a signal, so that a test can make several copies append at the same
// moment. Started as: journal_racer.exe <ready semaphore> <go event>. It says it is ready by
// releasing the semaphore once, waits for the event, writes its line with the very code of the
// stand-in, and leaves.

#include <windows.h>

#include <shellapi.h>

#include "journal_win32.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    int count = 0;
    wchar_t** arguments = CommandLineToArgvW(GetCommandLineW(), &count);
    if (arguments == nullptr || count != 3) {
        return 2;
    }
    HANDLE ready = OpenSemaphoreW(SEMAPHORE_MODIFY_STATE, FALSE, arguments[1]);
    HANDLE go = OpenEventW(SYNCHRONIZE, FALSE, arguments[2]);
    LocalFree(arguments);
    if (ready == nullptr || go == nullptr) {
        return 3;
    }
    ReleaseSemaphore(ready, 1, nullptr);
    const DWORD waited = WaitForSingleObject(go, 60000);
    CloseHandle(ready);
    CloseHandle(go);
    if (waited != WAIT_OBJECT_0) {
        return 4;
    }
    standin::WriteJournalLine();
    return 0;
}
