/*
 * Takes the options out of the config store as raw values and judges them only when asked.
 * ReadSettings fills one Settings and hands it out as const, so the methods work each answer out
 * afresh from values that no longer change, without a lock. Paths and arguments are both indexed
 * by a profile's slot.
 */
#include "supervision/settings.h"

#include "supervision/tool_arguments.h"
#include "supervision/tool_profile.h"

namespace supervision {

LoopSettings Settings::Loop() const {
    LoopSettings loop;
    // On unless the value counts as false; the workaround below is the reverse, off unless its
    // value counts as on.
    loop.keep_alive = !EqualsFalse(active);
    loop.interval = IntervalSeconds(interval);
    loop.umod_workaround = IsOn(umod_workaround);
    loop.hang = JudgeHangTime(restart_hung_after);
    return loop;
}

bool Settings::ToolOff(Slot slot) const {
    const configini::SettingValue& path = paths[static_cast<std::size_t>(slot)];
    if (path.IsNone()) {
        return true;
    }
    const configini::Text* text = path.AsText();
    // A value that is neither none nor text leaves the tool on: only '' or none switches it off.
    return text != nullptr && text->empty();
}

std::string Settings::Arguments(Slot slot) const {
    return JudgeArguments(arguments[static_cast<std::size_t>(slot)]).text;
}

std::vector<std::string> Settings::ArgumentsWarnings() const {
    std::vector<std::string> warnings;
    for (const ToolProfile& profile : kToolProfiles) {
        // The same judgement as in Arguments, so a warning and the text a start gets cannot
        // disagree.
        if (!ToolOff(profile.slot) &&
            JudgeArguments(arguments[static_cast<std::size_t>(profile.slot)]).not_a_text) {
            warnings.push_back(ArgumentsWarningNotice(profile));
        }
    }
    return warnings;
}

SettingsPtr ReadSettings(std::string_view config_name) {
    auto settings = std::make_shared<Settings>();
    for (const ToolProfile& profile : kToolProfiles) {
        // One key serves both sections, and one slot both arrays, so a tool's path and arguments
        // stay paired.
        settings->paths[static_cast<std::size_t>(profile.slot)] =
            configini::value(config_name, "path", profile.key);
        settings->arguments[static_cast<std::size_t>(profile.slot)] =
            configini::value(config_name, "arguments", profile.key);
    }
    settings->active = configini::value(config_name, "keepalive", "active");
    settings->interval = configini::value(config_name, "keepalive", "interval");
    settings->restart_hung_after =
        configini::value(config_name, "keepalive", "restart_hung_after");
    settings->umod_workaround =
        configini::value(config_name, "settings", "umod_cant_start_gwlauncher_workaround");
    settings->close_all_on_exit =
        configini::value(config_name, "settings", "close_all_executables_on_exit");
    settings->gwtoolbox_in_each_client =
        configini::value(config_name, "settings", "gwtoolbox_in_each_client");
    return settings;
}

}  // namespace supervision
