#pragma once
// The settings in force: the fourteen options of config.ini that the program reads (four paths,
// three of [keepalive], three switches of [settings] and each tool's arguments), taken out of
// the settings store in one go. The loop and the tray share one immutable value of it; a reload
// from the tray builds a new one and replaces the old whole, so nobody ever sees half of each.

#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "libs/configini/configini.h"
#include "supervision/loop_settings.h"
#include "supervision/tool_exit.h"

namespace supervision {

struct Settings {
    // [path], by slot: gwlauncher, gwtoolbox, opentexmod, umod.
    std::array<configini::SettingValue, kSlotCount> paths;
    // [arguments], by slot as [path]: what follows the tool's quoted path on its command line.
    std::array<configini::SettingValue, kSlotCount> arguments;
    configini::SettingValue active;                // [keepalive]
    configini::SettingValue interval;              // [keepalive]
    configini::SettingValue restart_hung_after;    // [keepalive]
    configini::SettingValue umod_workaround;       // [settings]
    configini::SettingValue close_all_on_exit;     // [settings]
    configini::SettingValue gwtoolbox_in_each_client;  // [settings]

    // How the loop judges the [keepalive] and workaround options.
    LoopSettings Loop() const;
    // Switched off in the status: the path is '' or its entry is missing.
    bool ToolOff(Slot slot) const;
    bool CloseAllOnExit() const { return IsOn(close_all_on_exit); }
    bool ToolboxInEachClient() const { return IsOn(gwtoolbox_in_each_client); }
    // The tool's arguments as written; empty when there are none or the value is no text.
    std::string Arguments(Slot slot) const;
    // The warnings these settings call for, in supervision order: one for each tool whose
    // arguments are no text, unless the tool is switched off, since it is then never started.
    // Told whether keep-alive is on or off: every start uses the arguments.
    std::vector<std::string> ArgumentsWarnings() const;
};

using SettingsPtr = std::shared_ptr<const Settings>;

// Copies the fourteen options of the config loaded under `config_name`; a missing one is the
// empty value, as the store hands it out.
SettingsPtr ReadSettings(std::string_view config_name);

}  // namespace supervision
