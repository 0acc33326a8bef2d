#pragma once
// The state that the supervision loop, the start procedures and the tray actions share. The
// loop runs on the main thread and the tray on its own, so the image-name slots and the latest
// listing are read and replaced only as whole values under one lock, readers get copies, and
// the flags are atomic. No lock is ever held across a notice, a listing, a start or a wait.

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <optional>
#include <string>

#include "process/process_services.h"

namespace supervision {

// The image-name slot of each tool, in supervision order.
enum class Slot : std::size_t { GW_LAUNCHER_EXE, GW_TOOLBOX_EXE, OPENTEXMOD_EXE, UMOD_EXE };
inline constexpr std::size_t kSlotCount = 4;

// What ends a wait early: a quit alone (the short pauses inside a pass, which must leave a
// restart request for the wait between passes), or a quit or a restart request.
enum class WakeOn { Exit, ExitOrPass };

class SupervisorState {
  public:
    // The tool's image name, or nothing until a start procedure has split its path (or when
    // the last split found no separator).
    std::optional<std::string> ImageName(Slot slot) const;
    void SetImageName(Slot slot, std::optional<std::string> name);

    // The latest full listing taken by the loop, or nothing before the first one.
    std::optional<process::Listing> ProcessNameList() const;
    void SetProcessNameList(process::Listing listing);

    // Sets FORCE ("Restart all") and wakes the loop's wait at once; the wait takes it.
    void RequestPass();
    // Sets EXITED (the user has quit) and wakes the loop's wait at once.
    void RequestExit();
    // Takes and clears FORCE in one step, so a request is seen exactly once.
    bool TakeForce() { return FORCE.exchange(false); }

    // Waits until `length` has passed (nothing: without end) or a request that `wake_on` names
    // is set, whichever comes first; a request set before the call ends it at once. Flags are
    // left as they are: the caller looks at them. Measured on the steady clock.
    void WaitForRequest(std::optional<std::chrono::seconds> length, WakeOn wake_on);

    std::atomic<bool> INITIALIZED{false};
    std::atomic<bool> FORCE{false};
    std::atomic<bool> EXITED{false};

  private:
    bool Requested(WakeOn wake_on) const;

    // Only for waking the wait: the requests take it briefly so that a request cannot slip in
    // between the waiter's look at the flags and its sleep.
    std::mutex wake_mutex_;
    std::condition_variable wake_;

    mutable std::mutex mutex_;
    std::array<std::optional<std::string>, kSlotCount> image_names_;
    std::optional<process::Listing> process_name_list_;
};

}  // namespace supervision
