#include "process/program_paths_win32.h"

#include <windows.h>

#include "process/process_services.h"
#include "shell/wide_text_win32.h"

namespace process {
namespace {

// CreateProcessW wants a fully qualified working folder; a relative one is taken against the
// program's current folder, the way the executable's own path is.
std::wstring FullPath(const std::wstring& path) {
    DWORD needed = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    if (needed == 0) {
        return path;
    }
    std::wstring full(needed, L'\0');
    DWORD written = GetFullPathNameW(path.c_str(), needed, full.data(), nullptr);
    if (written == 0 || written >= needed) {
        return path;
    }
    full.resize(written);
    return full;
}

}  // namespace

ProgramPaths ProgramPathsOf(std::string_view folder, std::string_view name,
                            std::string_view arguments) {
    ProgramPaths paths;
    const std::wstring wide_folder = shell::ToWide(folder);
    paths.application = FullPath(shell::ToWide(JoinFolderAndName(folder, name)));
    paths.working_folder = wide_folder.empty() ? std::wstring() : FullPath(wide_folder);
    // Quoted on the command line, a path with spaces is one word to the program.
    paths.command_line = shell::ToWide(CommandLineOf(shell::FromWide(paths.application), arguments));
    return paths;
}

}  // namespace process
