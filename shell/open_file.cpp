/*
 * Formats the open-failure notice, supplying the full stop after the caller's message.
 */
#include "open_file.h"

namespace shell {

std::string OpenFailureNotice(std::string_view path, std::string_view message) {
    return "WARNING: Unable to open '" + std::string(path) + "'.\n" + std::string(message) + ".";
}

}  // namespace shell
