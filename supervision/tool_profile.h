#pragma once
// The four supervised tools, in supervision order, and the notices of their start procedure.

#include <array>
#include <string>
#include <string_view>

#include "supervision/tool_exit.h"

namespace supervision {

enum class Tool { GwLauncher, GwToolbox, OpenTexMod, Umod };

struct ToolProfile {
    Tool tool;
    std::string_view procedure;  // the start procedure's name
    std::string_view key;        // option in section "path" of config.ini
    Slot slot;
    bool optional;              // an empty path switches it off
    std::string_view severity;  // first word of its notices
    std::string_view name;      // how its notices name it
};

inline constexpr std::array<ToolProfile, 4> kToolProfiles{{
    {Tool::GwLauncher, "RunGuildWarsLauncher", "gwlauncher", Slot::GW_LAUNCHER_EXE, false, "ERROR",
     "GWLauncher"},
    {Tool::GwToolbox, "RunGWToolBox", "gwtoolbox", Slot::GW_TOOLBOX_EXE, true, "WARNING",
     "GWToolBox"},
    {Tool::OpenTexMod, "RunOpenTexMod", "opentexmod", Slot::OPENTEXMOD_EXE, true, "WARNING",
     "OpenTexMod"},
    {Tool::Umod, "RunUmod", "umod", Slot::UMOD_EXE, true, "WARNING", "Umod"},
}};

const ToolProfile& ProfileOf(Tool tool);

// How the status and the recent events name the tool of a slot ("GW Launcher", "GWToolbox",
// "OpenTexMod", "uMod"): not how the notices do.
std::string_view ToolName(Slot slot);

// The start procedure's notices, one per step that can fail.
std::string UnableToRetrieveNotice(const ToolProfile& profile);  // no path entry, or None
std::string NotValidNotice(const ToolProfile& profile);          // no separator in the path
std::string DoesNotExistNotice(const ToolProfile& profile);      // nothing on disk there
std::string UnableToStartNotice(const ToolProfile& profile);     // the start failed
// The program needs administrator rights and the player declined Windows' prompt for them.
std::string DeclinedNotice(const ToolProfile& profile);

}  // namespace supervision
