/*
 * Turns a configuration value into argument text plus a flag for values of the wrong type, and
 * words the warning.
 */
#include "supervision/tool_arguments.h"

namespace supervision {

ToolArguments JudgeArguments(const configini::SettingValue& value) {
    if (value.IsNone()) {
        return {};
    }
    if (const configini::Text* text = value.AsText()) {
        return {text->Str(), false};
    }
    // Only the flag tells this result from that of None.
    return {{}, true};
}

std::string ArgumentsWarningNotice(const ToolProfile& profile) {
    return "WARNING: Arguments in 'config.ini', 'arguments', '" + std::string(profile.key) +
           "' are not a text.\n" + std::string(profile.name) + " is started without arguments.";
}

}  // namespace supervision
