// Placed where a careless start would pick it up (as taskkill.exe beside the caller, or as
// C:\...\with.exe in front of a folder "with space"): it notes that it ran, then leaves at once
// so that a caller waiting for it is not held.

#include <windows.h>

#include "journal_win32.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    standin::WriteJournalLine();
    return 0;
}
