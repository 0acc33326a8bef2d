#pragma once
// The part of start-up that needs no Windows: where the settings live and what the user is
// told when they cannot be loaded.

#include <optional>
#include <string>
#include <string_view>

namespace shell {

// The name under which config.ini is loaded into the settings store.
inline constexpr std::string_view kConfigName = "config";

// <here>\config.ini
std::string ConfigPath(std::string_view here);

// The notice for a settings file that could not be loaded, around the store's message.
std::string ConfigLoadFailureNotice(std::string_view store_message);

// Loads <here>\config.ini under kConfigName. Returns nothing on success, or the notice text to
// show before the program ends.
std::optional<std::string> LoadConfig(std::string_view here);

}  // namespace shell
