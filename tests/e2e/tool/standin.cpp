// Stands in for one of the supervised tools: notes its start in the journal, then stays alive
// with no window until it is ended by force, the way taskkill /F ends the real tools; or, with
// standin-lifetime.txt beside it, ends by itself after that many milliseconds.

#include <windows.h>

#include "journal_win32.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    standin::WriteJournalLine();
    if (const unsigned long lifetime = standin::LifetimeMilliseconds()) {
        Sleep(lifetime);
        return 0;
    }
    for (;;) {
        Sleep(INFINITE);
    }
}
