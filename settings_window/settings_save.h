#pragma once
// config.ini as the settings window opened it, and its Save: the edits applied one after
// another to the bytes read when the window opened, then written safely, so that nothing is
// written over a change another program made meanwhile.

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "libs/configini/configini.h"
#include "libs/configini/refusal.h"
#include "settings_window/settings_form.h"

namespace settings_window {

struct OpenedConfig {
    std::string path;
    std::string bytes;  // as read, in the ANSI code page
    configini::SectionMap sections;
};

// Reads config.ini at `path` and what it holds, without touching the settings store. A file
// that cannot be read or does not load gives the notice that Reload config.ini shows for it.
std::variant<OpenedConfig, std::string> OpenConfig(std::string_view path);

// Applies `edits` to the bytes read and writes the result in place of config.ini, keeping the
// old file as config.ini.bak. Nothing when written; otherwise config.ini is as it was and the
// refusal says why.
std::optional<configini::Refusal> SaveEdits(const OpenedConfig& opened,
                                            const std::vector<Edit>& edits);

}  // namespace settings_window
