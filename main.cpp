// Program entry and start-up sequence. The program has no window of its own and takes no
// command-line options; everything it needs sits beside the exe.

#include <windows.h>

#include <optional>
#include <string>

#include "info.h"
#include "notice.h"
#include "single_instance.h"
#include "startup.h"

int WINAPI wWinMain(HINSTANCE /*instance*/, HINSTANCE /*previous*/, PWSTR /*command_line*/,
                    int /*show*/) {
    // 1. Identity first: it also installs the error-log hook, so that every later failure that
    //    nothing catches is recorded beside the exe.
    const shell::Info info = shell::CreateInfo();

    // 2. One copy per home folder. A second start from the same folder ends here, silently;
    //    copies in other folders (other configurations) run side by side.
    if (!shell::ClaimSingleInstance(info.here)) {
        return 0;
    }

    // 3. Load the settings; a failure is told once, and the program ends when it is dismissed.
    if (const std::optional<std::string> notice = shell::LoadConfig(info.here)) {
        shell::ShowNotice(*notice);
        return 0;
    }

    // The tray attaches here: built and started on its own thread, returning at once.

    // The supervision loop attaches here and runs on this thread until it ends.

    // Nothing is done on the way out: no closing notice, no log line, no clean-up of the tools.
    return 0;
}
