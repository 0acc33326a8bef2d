#pragma once
// The record the loop, the start procedures and the tray's restarts share about the tools'
// programs: the image name of each tool as the start procedures last split it from its path,
// the latest full listing of the running programs, and three flags: INITIALIZED (the loop's
// first pass is complete), FORCE (the player asked for "Restart all") and EXITED (the user has
// quit). Whole values under its own lock, copies out; the flags are atomic. The other things
// the threads share are records of their own beside it (see shared_records.h).

#include <array>
#include <atomic>
#include <mutex>
#include <optional>
#include <string>

#include "process/process_services.h"
#include "supervision/tool_exit.h"
#include "supervision/wake.h"

namespace supervision {

class SupervisorState {
  public:
    // `wake` is told of FORCE and EXITED, which end the loop's waits.
    explicit SupervisorState(Wake& wake) : wake_(wake) {}
    SupervisorState(const SupervisorState&) = delete;
    SupervisorState& operator=(const SupervisorState&) = delete;

    // The tool's image name, or nothing until a start procedure has split its path (or when
    // the last split found no separator).
    std::optional<std::string> ImageName(Slot slot) const;
    void SetImageName(Slot slot, std::optional<std::string> name);

    // The latest full listing taken by the loop, or nothing before the first one.
    std::optional<process::Listing> ProcessNameList() const;
    void SetProcessNameList(process::Listing listing);

    // Sets FORCE ("Restart all") and wakes the loop's wait at once; the wait takes it.
    void RequestPass();
    // Sets EXITED (the user has quit) and wakes every wait at once.
    void RequestExit();
    // Takes and clears FORCE in one step, so a request is seen exactly once.
    bool TakeForce() { return FORCE.exchange(false); }

    std::atomic<bool> INITIALIZED{false};
    std::atomic<bool> FORCE{false};
    std::atomic<bool> EXITED{false};

  private:
    Wake& wake_;
    mutable std::mutex mutex_;
    std::array<std::optional<std::string>, kSlotCount> image_names_;
    std::optional<process::Listing> process_name_list_;
};

}  // namespace supervision
