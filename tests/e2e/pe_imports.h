#pragma once
// The DLLs that a PE image (an exe or a DLL file) names in its import and delay-import tables,
// read from the file's bytes, and the judgement of those names against the DLLs that Windows
// always loads from the system folder.

#include <string>
#include <string_view>
#include <vector>

namespace e2e {

struct PeImports {
    std::vector<std::string> imported;      // loaded with the image
    std::vector<std::string> delay_loaded;  // loaded on the first call into them
    std::string error;                      // why the image could not be read; empty when it was
};

// 64-bit images only (PE32+), which is what this project builds.
PeImports ReadPeImports(std::string_view image);

// The KnownDLLs of Windows 10 and 11, the values of the registry key
// HKLM\SYSTEM\CurrentControlSet\Control\Session Manager\KnownDLLs, without the WOW64 and
// emulation entries that no program imports.
// The loader takes these from the system folder whatever the search order says; any other DLL
// is looked for beside the exe first.
const std::vector<std::string_view>& KnownDlls();

// The names among `dlls` that are not KnownDLLs, compared without regard to case.
std::vector<std::string> OutsideKnownDlls(const std::vector<std::string>& dlls);

}  // namespace e2e
