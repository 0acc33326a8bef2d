#pragma once
// The player's pause of keep-alive (PAUSED), and RESUME: a pass asked for at once, after a
// resume or when new settings are put in force. Both atomic; the loop's wait ends on RESUME.

#include <atomic>

#include "supervision/status_signal.h"
#include "supervision/wake.h"

namespace supervision {

class KeepAlivePause {
  public:
    KeepAlivePause(Wake& wake, StatusSignal& status) : wake_(wake), status_(status) {}
    KeepAlivePause(const KeepAlivePause&) = delete;
    KeepAlivePause& operator=(const KeepAlivePause&) = delete;

    bool Paused() const { return PAUSED.load(); }
    // Pauses keep-alive, or resumes it with a pass at once. A change shows in the status.
    void SetPaused(bool paused);
    // A pass at once, as after a resume: for new settings.
    void AskPass();
    // Takes and clears RESUME in one step.
    bool TakeResume() { return RESUME.exchange(false); }
    bool PassAsked() const { return RESUME.load(); }

  private:
    Wake& wake_;
    StatusSignal& status_;
    std::atomic<bool> PAUSED{false};
    std::atomic<bool> RESUME{false};
};

}  // namespace supervision
