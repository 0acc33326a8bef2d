#pragma once

#include <string>

namespace fakes {

// Writes `text` to a config file of this test process's own and loads it as "config", after
// clearing the registry. ctest runs test cases as separate processes side by side, so a file
// name shared between processes would let one case read another's half-written config.
// Returns what configini::load returned; a failure to load escapes as ConfigStoreError.
bool LoadConfigText(const std::string& text);

// Writes `text` to that same file and returns its path, without loading it.
std::string WriteConfigText(const std::string& text);

}  // namespace fakes
