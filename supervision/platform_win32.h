#pragma once
// The platform of the real program: notices as message boxes, processes through the Win32
// process services, files through wide-text attribute queries.

#include <string>
#include <utility>

#include "process/client_watch_win32.h"
#include "process/exit_watcher_win32.h"
#include "process/process_win32.h"
#include "supervision/platform.h"

namespace supervision {

class Win32Platform final : public Platform {
  public:
    // `exe_path` is this program's own file, `home` its folder: what a shortcut to it starts.
    Win32Platform(std::string exe_path, std::string home)
        : exe_path_(std::move(exe_path)), home_(std::move(home)) {}
    Win32Platform() = default;

    std::optional<std::string> OpenWithEditor(std::string_view path) override;
    bool StartsWithWindows() override;
    std::optional<std::string> SetStartWithWindows(bool on) override;
    bool WatchTool(EndReport& report, Slot slot, std::string_view name, std::uint32_t pid) override;
    void ShowNotice(std::string_view text) override;
    process::Listing GetRunningProcessNames(std::optional<std::string_view> name) override;
    process::StartResult StartProgram(std::string_view folder, std::string_view name,
                                      std::string_view arguments) override;
    void SilentKillProcess(std::string_view exe) override;
    std::vector<WindowsAnswer> CheckWindows(const std::vector<std::uint32_t>& pids,
                                            const std::atomic<bool>& give_up) override;
    bool EndHungProcess(Slot slot, std::uint32_t pid) override;
    std::optional<std::vector<process::ProcessIdentity>> ListClients() override;
    bool HasVisibleWindow(const process::ProcessIdentity& client) override;
    process::ModuleAnswer HasModule(const process::ProcessIdentity& client,
                                    std::string_view module) override;
    process::LaunchResult Launch(std::string_view folder, std::string_view name,
                                 std::string_view arguments, std::chrono::milliseconds max_wait,
                                 const std::function<bool()>& give_up) override;
    bool StillRunning(const process::ProcessIdentity& process) override;
    bool WatchClients(process::ClientReport& report) override;
    void WatchClient(const process::ProcessIdentity& client) override;
    bool IsDirectory(std::string_view path) override;
    bool Exists(std::string_view path) override;
    void Sleep(int seconds) override;

  private:
    process::ExitWatcher watcher_;
    process::ClientWatch client_watch_;
    // Touched by the hang checks' thread alone.
    process::AnsweredWindows answered_windows_;
    std::string exe_path_;
    std::string home_;
};

}  // namespace supervision
