#include "supervision/start_gate.h"

namespace supervision {

void StartGate::BeginOwnAction() {
    holds_.fetch_add(1);
    AwaitNoLoopStart();
}

void StartGate::EndOwnAction() {
    holds_.fetch_sub(1);
    wake_.Notify();
}

void StartGate::BeginQuit() {
    QUITTING.store(true);
    AwaitNoLoopStart();
}

// The hold is raised before the look at the loop's starts, and the loop counts its start
// before it looks at the hold: one of the two always sees the other.
bool StartGate::TryBeginLoopStart() {
    loop_starts_.fetch_add(1);
    if (StartsHeld()) {
        EndLoopStart();
        return false;
    }
    return true;
}

void StartGate::EndLoopStart() {
    {
        std::lock_guard lock(mutex_);
        loop_starts_.fetch_sub(1);
    }
    starts_done_.notify_all();
}

void StartGate::AwaitNoLoopStart() {
    std::unique_lock lock(mutex_);
    starts_done_.wait(lock, [this] { return loop_starts_.load() == 0; });
}

}  // namespace supervision
