#include "notice.h"

#include <windows.h>

#include <string>

#include "info.h"
#include "wide_text_win32.h"

namespace shell {

void ShowNotice(std::string_view text) {
    const std::wstring wide_text = ToWide(text);
    const std::wstring title = ToWide(kNoticeTitle);
    // Style 0: one OK button, no icon. No owner window: the program has none, and the box
    // must not depend on any thread's window being alive.
    MessageBoxW(nullptr, wide_text.c_str(), title.c_str(), 0);
}

}  // namespace shell
