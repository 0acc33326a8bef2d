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
// The same when it could not be loaded again while the program runs on with its settings.
std::string ConfigReloadFailureNotice(std::string_view store_message);

// Loads <here>\config.ini under kConfigName. Returns nothing on success, or the notice text to
// show before the program ends.
std::optional<std::string> LoadConfig(std::string_view here);

// Loads the config file at `path` again under kConfigName, by the same rules, in place of what
// the store held. Returns nothing on success, or the notice text. The store is read only to
// take the settings out of it, so a half-loaded store after a failure harms nothing.
std::optional<std::string> ReloadConfig(std::string_view path);

}  // namespace shell
