#pragma once
// What Save asks of the disk, answered by Windows.

#include "settings_window/settings_form.h"

namespace settings_window {

DiskLookup Win32DiskLookup();

}  // namespace settings_window
