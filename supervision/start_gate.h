#pragma once
// The gate through which the player's own actions hold the loop's starts. While an action that
// ends tools is under way (a restart from the menu, a quit that ends the tools) the loop starts
// nothing: it would start a tool that the action is about to end, or a second copy beside the
// one the action starts.

#include <atomic>
#include <condition_variable>
#include <mutex>

#include "supervision/wake.h"

namespace supervision {

class StartGate {
  public:
    // `wake` is told when the last hold ends: the loop waits for that.
    explicit StartGate(Wake& wake) : wake_(wake) {}
    StartGate(const StartGate&) = delete;
    StartGate& operator=(const StartGate&) = delete;

    // Holds nest. Both return once no start of the loop's is under way any more, so that the
    // action's own listing sees every tool the loop has started.
    void BeginOwnAction();
    void EndOwnAction();
    // A quit that ends the tools: from now on the loop starts nothing, ever.
    void BeginQuit();
    bool StartsHeld() const { return holds_.load() > 0 || QUITTING.load(); }

    // The loop's side: false, and nothing to end, while starts are held; otherwise a start may
    // go ahead, and EndLoopStart must follow it.
    bool TryBeginLoopStart();
    void EndLoopStart();

  private:
    void AwaitNoLoopStart();

    Wake& wake_;
    std::atomic<int> holds_{0};
    std::atomic<bool> QUITTING{false};
    std::atomic<int> loop_starts_{0};
    std::mutex mutex_;
    std::condition_variable starts_done_;
};

// Holds the loop's starts for as long as it lives.
class OwnAction {
  public:
    explicit OwnAction(StartGate& gate) : gate_(gate) { gate_.BeginOwnAction(); }
    ~OwnAction() { gate_.EndOwnAction(); }
    OwnAction(const OwnAction&) = delete;
    OwnAction& operator=(const OwnAction&) = delete;

  private:
    StartGate& gate_;
};

}  // namespace supervision
