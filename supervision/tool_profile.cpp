/*
 * Builds the notices for a failed tool start and looks up tool names and profiles. The notice
 * functions put a profile's fields into fixed wording and return a new string, showing nothing
 * themselves. Both lookups index a table straight by enum value with no range check, so table
 * order matters.
 */
#include "supervision/tool_profile.h"

namespace supervision {
namespace {

std::string Concat(std::initializer_list<std::string_view> pieces) {
    std::string text;
    for (std::string_view piece : pieces) {
        text += piece;
    }
    return text;
}

// Row i must hold the tool with enum value i. Swapping two rows of kToolProfiles makes this false
// and stops the build, where ProfileOf would otherwise return the wrong tool's row.
constexpr bool TableFollowsToolOrder() {
    for (std::size_t i = 0; i < kToolProfiles.size(); ++i) {
        if (kToolProfiles[i].tool != static_cast<Tool>(i)) {
            return false;
        }
    }
    return true;
}
static_assert(TableFollowsToolOrder(), "ProfileOf indexes the table by Tool");

}  // namespace

std::string_view ToolName(Slot slot) {
    // These names follow the order of Slot, which the assertion above does not check.
    constexpr std::array<std::string_view, kSlotCount> kNames{"GW Launcher", "GWToolbox",
                                                              "OpenTexMod", "uMod"};
    return kNames[static_cast<std::size_t>(slot)];
}

const ToolProfile& ProfileOf(Tool tool) {
    return kToolProfiles[static_cast<std::size_t>(tool)];
}

std::string UnableToRetrieveNotice(const ToolProfile& p) {
    // Only an optional tool can be switched off, so only its notice says how.
    std::string text =
        Concat({p.severity, ": Unable to retrieve ", p.name, " path in 'config.ini', 'path', '",
                p.key, "'.\nPlease check this entry exists and is valid"});
    // The shared text has no final full stop: an optional tool gets a further sentence, while GW
    // Launcher gets just the stop.
    if (p.optional) {
        return text +
               Concat({"\nIf you just want to disable ", p.name, ", just enter an empty path."});
    }
    return text + ".";
}

std::string NotValidNotice(const ToolProfile& p) {
    return Concat({p.severity, ": ", p.name, " path in 'config.ini', 'path', '", p.key,
                   "' is not valid.\nPlease enter a valid path."});
}

std::string DoesNotExistNotice(const ToolProfile& p) {
    return Concat({p.severity, ": ", p.name, " path doesn't exists.\nPlease enter a valid ", p.name,
                   " path."});
}

std::string DeclinedNotice(const ToolProfile& p) {
    // The severity is fixed here, so even GW Launcher, whose profile says ERROR, gets a WARNING.
    return Concat({"WARNING: ", p.name,
                   " needs administrator rights, and Windows' request for them was declined.\n"
                   "Tarrowind will not ask again by itself: pick its restart entry, Restart all "
                   "or Reload config.ini to try again, or start Tarrowind as administrator."});
}

std::string UnableToStartNotice(const ToolProfile& p) {
    return Concat({p.severity, ": Unable to start ", p.name,
                   " from the path in 'config.ini'.\nPlease check 'config.ini' for ", p.name, "."});
}

}  // namespace supervision
