#pragma once
// How a tool's [arguments] entry of config.ini is taken: the text to put after the tool's
// quoted path on its command line, and the warning for an entry that is no text.

#include <string>

#include "libs/configini/configini.h"
#include "supervision/tool_profile.h"

namespace supervision {

struct ToolArguments {
    std::string text;         // as written; empty: no arguments
    bool not_a_text = false;  // the value is there but is no text: warn once, start without
    bool operator==(const ToolArguments&) const = default;
};

// Missing, None and '' are no arguments. A text is taken as written, blanks, quotes and
// backslashes included: the tool reads its own command line. Anything else (a number, True,
// a list) is no text: no arguments, with a warning.
ToolArguments JudgeArguments(const configini::SettingValue& value);

// The warning for a tool whose arguments are no text.
std::string ArgumentsWarningNotice(const ToolProfile& profile);

}  // namespace supervision
