#pragma once
// How a tool's [arguments] entry of config.ini is taken: the text to put after the tool's
// quoted path on its command line, and the warning for an entry that is no text.

#include <string>
#include <vector>

#include "libs/configini/configini.h"
#include "supervision/tool_profile.h"

namespace supervision {

struct Settings;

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

// The warnings that `settings` call for, in supervision order: one for each tool whose
// arguments are no text, unless the tool is switched off, since it is then never started.
// Told whether keep-alive is on or off: every start uses the arguments.
std::vector<std::string> ArgumentsWarnings(const Settings& settings);

}  // namespace supervision
