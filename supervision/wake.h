#pragma once
// The one wait that the loop and the hang checks sleep in. Whatever may end a wait (a request
// from the tray, a tool's end, a status change, a quit) is changed first, in its own record,
// and then Notify wakes every waiter to look at its condition again: one condition variable
// with one deadline per wait, so an idle program sleeps until the interval is over or
// something happens, and a restart or a quit is seen at once.

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>

namespace supervision {

class Wake {
  public:
    // After a change that a waiter may be waiting for. Takes the wake's lock only for a moment,
    // so a change made before it cannot slip in between a waiter's look and its sleep.
    void Notify();

    // Waits until `done()` is true or `length` has passed (nothing: without end); a condition
    // true before the call ends it at once. `done` is looked at with the wake's lock held: it
    // reads atomics only and never takes another lock. Measured on the steady clock.
    void Wait(std::optional<std::chrono::milliseconds> length, const std::function<bool()>& done);

  private:
    std::mutex mutex_;
    std::condition_variable changed_;
};

}  // namespace supervision
