/*
 * Turns a ShortcutFailure into a two-line notice, with the system's text on the second line.
 */
#include "startup_shortcut.h"

namespace shell {

std::string ShortcutFailureNotice(const ShortcutFailure& failure) {
    std::string text = "WARNING: ";
    // Tested before change, since both other sentences quote the folder's name.
    if (failure.folder.empty()) {
        text += "Unable to find the Startup folder.";
    } else if (failure.change == ShortcutChange::kAdd) {
        text += "Unable to add a shortcut to the Startup folder '" + failure.folder + "'.";
    } else {
        text += "Unable to remove the shortcut from the Startup folder '" + failure.folder + "'.";
    }
    return text + "\n" + failure.message + ".";
}

}  // namespace shell
