#include "supervision/platform_win32.h"

#include <windows.h>

#include <string>

#include "libs/wtf8/wtf8.h"
#include "process/game_clients_win32.h"
#include "process/process_win32.h"
#include "shell/notice.h"
#include "shell/open_file.h"
#include "shell/startup_shortcut.h"

namespace supervision {
namespace {

// Attributes of a path given as UTF-8. The wide form matters: the ANSI calls (and
// std::filesystem::path built from a narrow string) would read the text as code page 1252 and
// miss folders such as Tööls.
DWORD AttributesOf(std::string_view path) {
    std::u16string wide = wtf8::ToUtf16(path);
    // The cast works because wchar_t is 16 bits wide on Windows, the same as char16_t.
    return GetFileAttributesW(reinterpret_cast<const wchar_t*>(wide.c_str()));
}

}  // namespace

void Win32Platform::ShowNotice(std::string_view text) {
    shell::ShowNotice(text);
}

process::Listing Win32Platform::GetRunningProcessNames(std::optional<std::string_view> name) {
    return process::GetRunningProcessNames(name);
}

process::StartResult Win32Platform::StartProgram(std::string_view folder, std::string_view name,
                                                  std::string_view arguments) {
    return process::StartProgram(folder, name, arguments);
}

std::optional<std::string> Win32Platform::OpenWithEditor(std::string_view path) {
    return shell::OpenWithShell(path);
}

bool Win32Platform::StartsWithWindows() {
    // A default-constructed platform has no exe path, so it answers false without looking for a
    // shortcut.
    return !exe_path_.empty() && shell::HasStartupShortcut(exe_path_);
}

// Nothing means success; otherwise the text is the notice for the failure.
std::optional<std::string> Win32Platform::SetStartWithWindows(bool on) {
    const std::optional<shell::ShortcutFailure> failure =
        on ? shell::AddStartupShortcut(exe_path_, home_) : shell::RemoveStartupShortcuts(exe_path_);
    if (!failure) {
        return std::nullopt;
    }
    return shell::ShortcutFailureNotice(*failure);
}

bool Win32Platform::WatchTool(EndReport& report, Slot slot, std::string_view name,
                              std::uint32_t pid) {
    // The callback keeps `this` and a reference to `report`, so both must outlive the watch. The
    // slot is copied, and the time of day is taken when the callback runs.
    return watcher_.Watch(
        static_cast<std::size_t>(slot), name, pid,
        [this, &report, slot](std::uint32_t ended, std::chrono::milliseconds lived,
                              std::uint32_t exit_code) {
            report.ToolExited({slot, ended, lived, exit_code}, LocalTime());
        });
}

void Win32Platform::SilentKillProcess(std::string_view exe) {
    // Its exit is ours, not one to tell or to start the tool again for.
    watcher_.EndName(exe, [exe] { process::SilentKillProcess(exe); });
}

std::vector<WindowsAnswer> Win32Platform::CheckWindows(const std::vector<std::uint32_t>& pids,
                                                      const std::atomic<bool>& give_up) {
    return process::CheckWindows(pids, answered_windows_, give_up);
}

bool Win32Platform::EndHungProcess(Slot slot, std::uint32_t pid) {
    return watcher_.EndWatched(static_cast<std::size_t>(slot), pid);
}

bool Win32Platform::IsDirectory(std::string_view path) {
    if (path.empty()) {
        return false;
    }
    DWORD attributes = AttributesOf(path);
    // The failure value is 0xFFFFFFFF, which has the directory bit (0x10) set too, so without the
    // first test a missing path would pass as a folder.
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool Win32Platform::Exists(std::string_view path) {
    if (path.empty()) {
        return false;
    }
    return AttributesOf(path) != INVALID_FILE_ATTRIBUTES;
}

void Win32Platform::Sleep(int seconds) {
    // A negative count would turn into a huge unsigned one: -1 would sleep for 4294966296 ms,
    // about 49 days.
    if (seconds > 0) {
        ::Sleep(static_cast<DWORD>(seconds) * 1000);
    }
}

std::optional<std::vector<process::ProcessIdentity>> Win32Platform::ListClients() {
    return process::ListClients();
}

bool Win32Platform::HasVisibleWindow(const process::ProcessIdentity& client) {
    return process::HasVisibleWindow(client);
}

process::ModuleAnswer Win32Platform::HasModule(const process::ProcessIdentity& client,
                                               std::string_view module) {
    return process::HasModule(client, module);
}

process::LaunchResult Win32Platform::Launch(std::string_view folder, std::string_view name,
                                            std::string_view arguments,
                                            std::chrono::milliseconds max_wait,
                                            const std::function<bool()>& give_up) {
    return process::Launch(folder, name, arguments, max_wait, give_up);
}

bool Win32Platform::StillRunning(const process::ProcessIdentity& process) {
    return process::StillRunning(process);
}

bool Win32Platform::WatchClients(process::ClientReport& report) {
    return client_watch_.Start(report);
}

void Win32Platform::WatchClient(const process::ProcessIdentity& client) {
    client_watch_.Adopt(client);
}

}  // namespace supervision
