#include "startup.h"

#include "configini.h"

namespace shell {

std::string ConfigPath(std::string_view here) {
    std::string path(here);
    path += "\\config.ini";
    return path;
}

namespace {

// The store's messages end in their own period; the template adds another, so the middle line
// ends in two.
std::string LoadFailureNotice(std::string_view store_message, std::string_view last_line) {
    std::string text = "ERROR: Unable to load config file 'config.ini'.\n";
    text += store_message;
    text += ".\n";
    text += last_line;
    return text;
}

}  // namespace

std::string ConfigLoadFailureNotice(std::string_view store_message) {
    return LoadFailureNotice(store_message, "Exiting...");
}

std::string ConfigReloadFailureNotice(std::string_view store_message) {
    return LoadFailureNotice(store_message, "The settings in use are kept.");
}

std::optional<std::string> LoadConfig(std::string_view here) {
    try {
        configini::load(kConfigName, ConfigPath(here));
    } catch (const configini::ConfigStoreError& error) {
        return ConfigLoadFailureNotice(error.what());
    }
    return std::nullopt;
}

std::optional<std::string> ReloadConfig(std::string_view path) {
    try {
        // Only one config lives in the store; its last load goes first.
        configini::clear();
        configini::load(kConfigName, path);
    } catch (const configini::ConfigStoreError& error) {
        return ConfigReloadFailureNotice(error.what());
    }
    return std::nullopt;
}

}  // namespace shell
