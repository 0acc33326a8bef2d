#pragma once
// What the status shows of each tool: running or not, how often keep-alive started it again,
// and whether it waits for the player after a declined request for administrator rights.

#include <array>
#include <mutex>

#include "supervision/status_signal.h"
#include "supervision/tool_exit.h"

namespace supervision {

struct BoardView {
    std::array<bool, kSlotCount> running{};
    std::array<int, kSlotCount> restarts{};
    // Waiting for the player after a declined request for administrator rights.
    std::array<bool, kSlotCount> declined{};
};

class StatusBoard {
  public:
    explicit StatusBoard(StatusSignal& status) : status_(status) {}
    StatusBoard(const StatusBoard&) = delete;
    StatusBoard& operator=(const StatusBoard&) = delete;

    void SetRunning(Slot slot, bool running);
    void CountRestart(Slot slot);

    // Keep-alive starts a declined tool no more (no prompt, no notice) until the player asks
    // for it again: its restart entry, Restart all, a reload, or a copy of it seen running.
    void SetDeclined(Slot slot, bool declined);
    bool Declined(Slot slot) const;
    void ClearDeclined();

    BoardView View() const;

  private:
    // Sets `field` to `value` under the lock; tells the status when it changed.
    void Change(std::array<bool, kSlotCount> BoardView::*field, Slot slot, bool value);

    StatusSignal& status_;
    mutable std::mutex mutex_;
    BoardView board_;
};

}  // namespace supervision
