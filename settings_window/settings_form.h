#pragma once
// What the settings window shows and what its Save does, without any window: the fields as
// config.ini's values fill them, the checks a Save makes before anything is written, and the
// edits it makes, only for values whose meaning the player changed.
//
// Every value is judged as the program judges it while it runs: the window never shows a
// setting the loop would read otherwise. A value it cannot show as it stands (a missing line,
// None, a number where a path belongs, an interval of 2.5, arguments that are not a text)
// starts as an empty field, and the message line names it.

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "libs/configini/configini.h"

namespace settings_window {

inline constexpr std::size_t kToolCount = 4;

// How the window names the tools, in supervision order.
inline constexpr std::array<std::string_view, kToolCount> kToolNames{"GW Launcher", "GWToolbox",
                                                                     "OpenTexMod", "uMod"};

struct ToolField {
    bool used = true;  // always for GW Launcher
    std::string path;  // UTF-8, as typed
    // What [arguments] adds to the tool's command line, UTF-8, as typed: empty for none. Kept
    // and written whether the tool is used or not.
    std::string arguments;
    bool operator==(const ToolField&) const = default;
};

// The window's fields as texts and ticks, exactly as the player sees them.
struct SettingsForm {
    std::array<ToolField, kToolCount> tools;
    bool keep_alive = true;
    std::string interval;
    std::string hang_time;  // empty: frozen tools are left alone
    bool umod_workaround = false;
    bool close_on_quit = false;
    bool toolbox_in_each_client = false;
    bool operator==(const SettingsForm&) const = default;
};

struct FormView {
    SettingsForm form;
    // The message line: empty when every value could be shown (and, from OpenSettings, when
    // Save would take the fields as they are).
    std::string message;
    // The control that has the focus as the window opens; 0 for the window's first field.
    int focus_id = 0;
};

// The fields for the sections of a config.ini that loaded.
FormView ShowSettings(const configini::SectionMap& sections);

// What a Save needs to know of the disk.
struct DiskLookup {
    // The name part of the file at `path` as the disk stores it (its capitals); nothing when
    // no file is there (a folder is none).
    std::function<std::optional<std::string>(std::string_view path)> stored_file_name;
};

// The field at fault (its control id) and why, in the player's words.
struct Fault {
    int control_id = 0;
    std::string reason;
    bool operator==(const Fault&) const = default;
};

// One value to write: the literal's text as it will stand in config.ini.
struct Edit {
    std::string section;
    std::string option;
    std::string literal;
    bool operator==(const Edit&) const = default;
};

// Checks every field, in the window's order, and gives the first fault; or the edits that
// make config.ini say what the form says: none when nothing changed its meaning. The paths
// written take their file names' capitals from the disk.
std::variant<std::vector<Edit>, Fault> PlanSave(const SettingsForm& form,
                                                const configini::SectionMap& sections,
                                                const DiskLookup& disk);

// What the window opens with: the fields of ShowSettings and, when they would not pass Save as
// they stand, Save's reason at the head of the message line and its field focused. A player sent
// to the window by a start that failed reads at once what to mend, instead of after a Save; a
// config.ini that Save would take as it is opens as ShowSettings shows it.
FormView OpenSettings(const configini::SectionMap& sections, const DiskLookup& disk);

}  // namespace settings_window
