#include "supervision/tool_arguments.h"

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

}  // namespace supervision
