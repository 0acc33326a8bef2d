#include "startup.h"

#include "configini.h"

namespace shell {

std::string ConfigPath(std::string_view here) {
    std::string path(here);
    path += "\\config.ini";
    return path;
}

std::string ConfigLoadFailureNotice(std::string_view store_message) {
    // The store's messages end in their own period; the template adds another, so the middle
    // line ends in two.
    std::string text = "ERROR: Unable to load config file 'config.ini'.\n";
    text += store_message;
    text += ".\nExiting...";
    return text;
}

std::optional<std::string> LoadConfig(std::string_view here) {
    try {
        configini::load(kConfigName, ConfigPath(here));
    } catch (const configini::ConfigStoreError& error) {
        return ConfigLoadFailureNotice(error.what());
    }
    return std::nullopt;
}

}  // namespace shell
