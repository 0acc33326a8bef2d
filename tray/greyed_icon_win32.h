#pragma once
// The tray icon as it is drawn while keep-alive is paused: the same picture in grey, faded.

#include <windows.h>

namespace tray {

// A new icon of `width` x `height` made from `icon`, or nullptr when it cannot be made (then the
// ordinary icon stays). The caller destroys it.
HICON GreyedIcon(HICON icon, int width, int height);

}  // namespace tray
