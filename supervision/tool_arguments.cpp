#include "supervision/tool_arguments.h"

#include "supervision/settings.h"

namespace supervision {

ToolArguments JudgeArguments(const configini::SettingValue& value) {
    if (value.IsNone()) {
        return {};
    }
    if (const configini::Text* text = value.AsText()) {
        return {text->Str(), false};
    }
    return {{}, true};
}

std::string ArgumentsWarningNotice(const ToolProfile& profile) {
    return "WARNING: Arguments in 'config.ini', 'arguments', '" + std::string(profile.key) +
           "' are not a text.\n" + std::string(profile.name) + " is started without arguments.";
}

std::vector<std::string> ArgumentsWarnings(const Settings& settings) {
    std::vector<std::string> warnings;
    for (const ToolProfile& profile : kToolProfiles) {
        if (!settings.ToolOff(profile.slot) &&
            JudgeArguments(settings.arguments[static_cast<std::size_t>(profile.slot)]).not_a_text) {
            warnings.push_back(ArgumentsWarningNotice(profile));
        }
    }
    return warnings;
}

}  // namespace supervision
