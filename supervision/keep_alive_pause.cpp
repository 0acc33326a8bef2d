/*
 * Flags are stored before the wake or the status is told, so a woken waiter finds them set.
 */
#include "supervision/keep_alive_pause.h"

namespace supervision {

void KeepAlivePause::SetPaused(bool paused) {
    if (PAUSED.exchange(paused) == paused) {
        return;
    }
    if (!paused) {
        AskPass();
    }
    status_.Changed();
}

void KeepAlivePause::AskPass() {
    RESUME.store(true);
    wake_.Notify();
}

}  // namespace supervision
