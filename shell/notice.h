#pragma once
// The one way the program speaks to the user: a plain message box titled kNoticeTitle.

#include <string_view>

namespace shell {

// Shows `text` (UTF-8/WTF-8; "\n" breaks lines) in a message box with no owner, a single OK
// button and no icon, and returns once the user has dismissed it. Blocks only the calling
// thread, whichever it is.
void ShowNotice(std::string_view text);

}  // namespace shell
