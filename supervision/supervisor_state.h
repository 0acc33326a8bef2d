#pragma once
// The state that the supervision loop, the start procedures and the tray actions share. The
// loop runs on the main thread and the tray on its own, so the image-name slots and the latest
// listing are read and replaced only as whole values under one lock, readers get copies, and
// the flags are atomic. No lock is ever held across a notice, a listing, a start or a wait.

#include <array>
#include <atomic>
#include <cstddef>
#include <mutex>
#include <optional>
#include <string>

#include "process/process_services.h"

namespace supervision {

// The image-name slot of each tool, in supervision order.
enum class Slot : std::size_t { GW_LAUNCHER_EXE, GW_TOOLBOX_EXE, OPENTEXMOD_EXE, UMOD_EXE };
inline constexpr std::size_t kSlotCount = 4;

class SupervisorState {
  public:
    // The tool's image name, or nothing until a start procedure has split its path (or when
    // the last split found no separator).
    std::optional<std::string> ImageName(Slot slot) const;
    void SetImageName(Slot slot, std::optional<std::string> name);

    // The latest full listing taken by the loop, or nothing before the first one.
    std::optional<process::Listing> ProcessNameList() const;
    void SetProcessNameList(process::Listing listing);

    // Sets FORCE; the loop's wait takes it.
    void RequestPass() { FORCE.store(true); }
    // Takes and clears FORCE in one step, so a request is seen exactly once.
    bool TakeForce() { return FORCE.exchange(false); }

    std::atomic<bool> INITIALIZED{false};
    std::atomic<bool> FORCE{false};
    std::atomic<bool> EXITED{false};

  private:
    mutable std::mutex mutex_;
    std::array<std::optional<std::string>, kSlotCount> image_names_;
    std::optional<process::Listing> process_name_list_;
};

}  // namespace supervision
