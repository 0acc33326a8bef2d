#pragma once
// Opens a file the way a double-click in Explorer does, with the program Windows has for its
// kind: config.ini in the player's editor. Paths are UTF-8/WTF-8. Windows only
// (open_file_win32.cpp); the notice text is portable.
//
// COM: each call initialises COM on the calling thread itself (apartment-threaded) and
// uninitialises it before returning, as the shell asks of its callers; any thread may call.

#include <optional>
#include <string>
#include <string_view>

namespace shell {

// Asks the shell to open `path` with its "open" verb and returns at once, without waiting for
// the editor. Nothing on success, else the system's text for the error, without a closing
// full stop. The shell shows no box of its own on a failure: the caller tells the user.
std::optional<std::string> OpenWithShell(std::string_view path);

// "WARNING: Unable to open '<path>'.\n<message>."
std::string OpenFailureNotice(std::string_view path, std::string_view message);

}  // namespace shell
