#pragma once
// The full path of a loaded module (the exe when `module` is null), UTF-8/WTF-8.

#include <windows.h>

#include <string>

namespace shell {

std::wstring ModulePathWide(HMODULE module);

}  // namespace shell
