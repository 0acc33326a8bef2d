#pragma once
// The error-log hook: failures that nothing caught end up as one record in the error log
// beside the exe, and the process ends without any crash dialog of the system.

#include "info.h"

namespace shell {

// Installs the hook for C++ exceptions that escape (on any thread) and for structured
// exceptions such as access violations. Called once, when Info is made.
void InstallErrorLogHook(const Info& info);

}  // namespace shell
