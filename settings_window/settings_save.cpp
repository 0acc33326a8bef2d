/*
 * Takes a snapshot of a config file (its path, raw bytes and parsed sections) and later turns a
 * list of edits into new bytes to be written against that snapshot. Opening reports trouble as
 * notice text, saving as a refusal. Both the edits and the final write start from the stored
 * bytes, so these must stay exactly as they were read.
 */
#include "settings_window/settings_save.h"

#include <utility>

#include "libs/configini/config_edit.h"
#include "libs/configini/config_file.h"
#include "libs/configini/config_write.h"
#include "shell/startup.h"

namespace settings_window {

std::variant<OpenedConfig, std::string> OpenConfig(std::string_view path) {
    // The same words the store uses when a load finds nothing, or cannot read what it finds.
    if (!configini::PathExists(path)) {
        return shell::ConfigReloadFailureNotice("Config '" + std::string(shell::kConfigName) +
                                                "' is not found at '" + std::string(path) + "'.");
    }
    auto read = configini::ReadFileBytes(path);
    if (std::holds_alternative<configini::NotReadable>(read)) {
        return shell::ConfigReloadFailureNotice("Unable to read config '" +
                                                std::string(shell::kConfigName) + "' at '" +
                                                std::string(path) +
                                                "': another program holds it open.");
    }
    if (const auto* failure = std::get_if<configini::ReadFailure>(&read)) {
        return shell::ConfigReloadFailureNotice("Unable to read config '" +
                                                std::string(shell::kConfigName) + "' at '" +
                                                std::string(path) + "': " + failure->description + ".");
    }
    OpenedConfig opened;
    opened.path = std::string(path);
    // Both failure alternatives have returned by now. The raw text is kept beside the parsed
    // sections because SaveEdits edits text, not sections.
    opened.bytes = std::get<std::string>(std::move(read));
    auto loaded = configini::LoadText(opened.bytes, shell::kConfigName, path);
    if (const auto* refusal = std::get_if<configini::Refusal>(&loaded)) {
        return shell::ConfigReloadFailureNotice(refusal->reason);
    }
    opened.sections = std::get<configini::SectionMap>(std::move(loaded));
    return opened;
}

std::optional<configini::Refusal> SaveEdits(const OpenedConfig& opened,
                                            const std::vector<Edit>& edits) {
    std::string bytes = opened.bytes;
    // Each edit works on the result of the one before. A refusal returns before anything is
    // written, so the edits go in all together or not at all.
    for (const Edit& edit : edits) {
        auto edited =
            configini::EditOption(bytes, edit.section, edit.option, edit.literal, opened.path);
        if (auto* refusal = std::get_if<configini::Refusal>(&edited)) {
            return std::move(*refusal);
        }
        bytes = std::get<std::string>(std::move(edited));
    }
    // The original bytes go along as the expected old content. `opened` is not updated, so after a
    // successful save it no longer matches the file.
    return configini::WriteConfigSafely(opened.path, opened.bytes, bytes);
}

}  // namespace settings_window
