/*
 * Setters alter one slot's entry under the lock and signal the status only after releasing it, so
 * a listener can call View from inside the signal without deadlocking. Readers get copies.
 */
#include "supervision/status_board.h"

namespace supervision {

void StatusBoard::Change(std::array<bool, kSlotCount> BoardView::*field, Slot slot, bool value) {
    {
        std::lock_guard lock(mutex_);
        bool& current = (board_.*field)[static_cast<std::size_t>(slot)];
        // Setting a flag to the value it already holds ends here, so repeating SetRunning(slot,
        // true) raises no further signal.
        if (current == value) {
            return;
        }
        current = value;
    }
    status_.Changed();
}

void StatusBoard::SetRunning(Slot slot, bool running) {
    Change(&BoardView::running, slot, running);
}

// Unlike Change, this has no equality check: every call alters the count, so every call signals.
void StatusBoard::CountRestart(Slot slot) {
    {
        std::lock_guard lock(mutex_);
        ++board_.restarts[static_cast<std::size_t>(slot)];
    }
    status_.Changed();
}

void StatusBoard::SetDeclined(Slot slot, bool declined) {
    Change(&BoardView::declined, slot, declined);
}

bool StatusBoard::Declined(Slot slot) const {
    std::lock_guard lock(mutex_);
    return board_.declined[static_cast<std::size_t>(slot)];
}

void StatusBoard::ClearDeclined() {
    {
        std::lock_guard lock(mutex_);
        if (board_.declined == std::array<bool, kSlotCount>{}) {
            return;
        }
        board_.declined = {};
    }
    status_.Changed();
}

BoardView StatusBoard::View() const {
    std::lock_guard lock(mutex_);
    return board_;
}

}  // namespace supervision
