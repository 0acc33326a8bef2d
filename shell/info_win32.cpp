/*
 * Builds the running executable's Info from its module path, then hands it to the error-log hook.
 */
#include <windows.h>

#include "error_hook_win32.h"
#include "info.h"
#include "module_path_win32.h"
#include "wide_text_win32.h"

namespace shell {

Info CreateInfo() {
    Info info = MakeInfo(FromWide(ModulePathWide(nullptr)));
    InstallErrorLogHook(info);
    return info;
}

}  // namespace shell
