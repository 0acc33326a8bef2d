#pragma once
// Why the store would not change or write a config, in words a player understands. Editing and
// writing config.ini refuse with one of these instead of raising: a refusal is an answer to show,
// not a fault.

#include <string>

namespace configini {

struct Refusal {
    std::string reason;
};

}  // namespace configini
