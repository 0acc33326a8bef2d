/*
 * Copies the tools' image names and the latest listing in and out under one mutex; requests set an
 * atomic flag and then wake the waiting loop.
 */
#include "supervision/supervisor_state.h"

#include <utility>

namespace supervision {

std::optional<std::string> SupervisorState::ImageName(Slot slot) const {
    std::lock_guard lock(mutex_);
    return image_names_[static_cast<std::size_t>(slot)];
}

void SupervisorState::SetImageName(Slot slot, std::optional<std::string> name) {
    std::lock_guard lock(mutex_);
    image_names_[static_cast<std::size_t>(slot)] = std::move(name);
}

std::optional<process::Listing> SupervisorState::ProcessNameList() const {
    std::lock_guard lock(mutex_);
    return process_name_list_;
}

void SupervisorState::SetProcessNameList(process::Listing listing) {
    // The old listing is destroyed outside the lock; it can be large.
    std::optional<process::Listing> previous(std::move(listing));
    {
        std::lock_guard lock(mutex_);
        process_name_list_.swap(previous);
    }
}

void SupervisorState::RequestPass() {
    // The flag is set before Notify because a woken waiter looks at its condition again and would
    // go back to sleep if it were still false.
    FORCE.store(true);
    wake_.Notify();
}

void SupervisorState::RequestExit() {
    EXITED.store(true);
    wake_.Notify();
}

}  // namespace supervision
