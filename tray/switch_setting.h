#pragma once
// How the program reads an on/off option of config.ini: the value is on when it is true in the
// ordinary sense of the settings' literal language.

#include "libs/configini/setting_value.h"

namespace tray {

// True for True, a number other than zero, and a non-empty text, list, tuple or map; false for
// the empty value (a missing entry, None), False, 0, 0.0 and every empty value.
bool IsSwitchOn(const configini::SettingValue& value);

}  // namespace tray
