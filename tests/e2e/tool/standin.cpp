// Stands in for one of the supervised tools: notes its start in the journal, then stays alive
// with no window until it is ended by force, the way taskkill /F ends the real tools.

#include <windows.h>

#include "journal_win32.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    standin::WriteJournalLine();
    for (;;) {
        Sleep(INFINITE);
    }
}
