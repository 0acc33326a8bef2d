#pragma once
// One supervising copy of the program per home folder: a second copy started from the same
// folder while one supervises ends at once, while copies in different folders run side by side.
// The name is portable; claiming it is in single_instance_win32.h.

#include <string>
#include <string_view>

namespace shell {

// The name of the mutex that marks a supervising copy for the home folder `here` (UTF-16):
// "Local\Tarrowind-" and 16 hex digits of a hash of the folder in upper case. Windows compares
// paths without regard to case, so "C:\Games" and "c:\games" are one folder. The hash keeps
// the name short and free of backslashes, which a kernel object name may not carry past its
// namespace prefix. The caller may upper-case beyond ASCII first; ASCII is done here.
std::u16string SingleInstanceName(std::u16string_view here);

}  // namespace shell
