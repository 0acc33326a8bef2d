#pragma once
// Everything a player, a tool or Windows can do to the program, as a table of weighted
// actions. Each action gets the same three random draws whatever it does with them, so that a
// seed replays the same actions in the same order; an action that does not apply just then
// (no copy to end, a hang time that is off) is recorded as skipped.

#include <cstdint>
#include <vector>

namespace soak {

class Soak;

struct Draw {
    std::uint64_t a = 0;
    std::uint64_t b = 0;
    std::uint64_t c = 0;
};

struct Action {
    const char* kind;
    int weight;
    void (*take)(Soak&, const Draw&);
};

const std::vector<Action>& ActionTable();

// Leaves the program unpaused, without a shortcut, with every tool on and keep-alive on, so
// that the last figures and Quit are taken from a plain state.
void FinishActions(Soak& soak);

}  // namespace soak
