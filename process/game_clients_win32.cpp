#include "process/game_clients_win32.h"

#include <windows.h>
// After windows.h, which it needs.
#include <tlhelp32.h>

#include <algorithm>
#include <string>

#include "process/owned_handle_win32.h"
#include "process/process_identity_win32.h"
#include "process/process_services.h"
#include "process/program_paths_win32.h"
#include "shell/system_message_win32.h"
#include "shell/wide_text_win32.h"

namespace process {
namespace {

// "<call> failed (<code>): <system text>", as the program's other start failures read.
std::string DescribeFailure(const char* call, DWORD code) {
    return std::string(call) + " failed (" + std::to_string(code) +
           "): " + shell::SystemMessage(code);
}


std::uint64_t CreationTimeOf(DWORD pid) {
    const OwnedHandle process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid));
    return process.valid() ? CreationTime(process.get()) : 0;
}

// A module list read while the process loads or frees a module fails with ERROR_BAD_LENGTH;
// the next try reads the list whole.
constexpr int kModuleListTries = 5;

// How often a launch's wait looks at its give-up question.
constexpr DWORD kLaunchSliceMs = 200;

}  // namespace

std::optional<std::vector<ProcessIdentity>> ListClients() {
    const OwnedHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    if (!snapshot.valid()) {
        return std::nullopt;
    }
    const std::wstring client_name = shell::ToWide(kClientImageName);
    std::vector<ProcessIdentity> clients;
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32FirstW(snapshot.get(), &entry);;
         more = Process32NextW(snapshot.get(), &entry)) {
        if (!more) {
            // The end of the list comes as this error; any other is a listing that failed
            // part way, which is no listing: a client missing from it would count as gone.
            if (GetLastError() == ERROR_NO_MORE_FILES) {
                break;
            }
            return std::nullopt;
        }
        // szExeFile is the image name alone, terminated within the array.
        if (SameFileName(entry.szExeFile, client_name)) {
            clients.push_back({entry.th32ProcessID, CreationTimeOf(entry.th32ProcessID)});
        }
        entry.dwSize = sizeof entry;
    }
    return clients;
}

std::vector<std::uint32_t> WithVisibleWindow(const std::vector<std::uint32_t>& pids) {
    struct Search {
        const std::vector<std::uint32_t>* pids;
        std::vector<std::uint32_t> found;
    } search{&pids, {}};
    if (pids.empty()) {
        return {};
    }
    // EnumWindows walks the top-level windows alone (owned pop-ups among them), never children.
    EnumWindows(
        [](HWND window, LPARAM data) -> BOOL {
            auto* s = reinterpret_cast<Search*>(data);
            DWORD owner = 0;
            if (GetWindowThreadProcessId(window, &owner) == 0 || !IsWindowVisible(window)) {
                return TRUE;
            }
            if (std::find(s->pids->begin(), s->pids->end(), owner) != s->pids->end() &&
                std::find(s->found.begin(), s->found.end(), owner) == s->found.end()) {
                s->found.push_back(owner);
            }
            // Every process has its answer: the rest of the desktop need not be walked.
            return s->found.size() < s->pids->size() ? TRUE : FALSE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

bool HasVisibleWindow(const ProcessIdentity& client) {
    // Held through the walk, so that the id names this process and no later one meanwhile.
    OwnedHandle held;
    if (client.created != 0) {
        held = OpenIdentified(client, SYNCHRONIZE);
        if (!held.valid()) {
            return false;
        }
    }
    return !WithVisibleWindow({client.pid}).empty();
}

ModuleAnswer HasModule(const ProcessIdentity& client, std::string_view module) {
    // Held through the listing: the snapshot is taken by id, and the id cannot be handed to
    // another process while this handle is open.
    const OwnedHandle process = OpenIdentified(client, SYNCHRONIZE);
    if (!process.valid()) {
        // A process that refuses even this much (one protected by the system) would refuse a
        // look at its modules too; one that has gone has no answer to give.
        return GetLastError() == ERROR_ACCESS_DENIED ? ModuleAnswer::Denied : ModuleAnswer::NotYet;
    }
    if (WaitForSingleObject(process.get(), 0) != WAIT_TIMEOUT) {
        return ModuleAnswer::NotYet;
    }
    // Both flags: without TH32CS_SNAPMODULE32 a 64-bit program sees only the 64-bit modules of
    // a 32-bit process (its WOW64 layer), never the game's own DLLs. Only 64-bit processes
    // can be tried under Wine here; on Windows this is what reaches the 32-bit client.
    OwnedHandle snapshot;
    DWORD error = ERROR_SUCCESS;
    for (int attempt = 0; attempt < kModuleListTries; ++attempt) {
        snapshot = OwnedHandle(CreateToolhelp32Snapshot(TH32CS_SNAPMODULE | TH32CS_SNAPMODULE32,
                                                        static_cast<DWORD>(client.pid)));
        if (snapshot.valid()) {
            break;
        }
        error = GetLastError();
        if (error != ERROR_BAD_LENGTH) {
            break;
        }
    }
    if (!snapshot.valid()) {
        // A client run with administrator rights refuses a program without them: an answer,
        // and asking again will not change it. ERROR_PARTIAL_COPY (a process still starting, or
        // held suspended by a launcher), a process gone meanwhile, or a list that kept changing
        // are no answer yet.
        return error == ERROR_ACCESS_DENIED ? ModuleAnswer::Denied : ModuleAnswer::NotYet;
    }
    const std::wstring wanted = shell::ToWide(module);
    MODULEENTRY32W entry{};
    entry.dwSize = sizeof entry;
    bool any = false;
    for (BOOL more = Module32FirstW(snapshot.get(), &entry); more;
         more = Module32NextW(snapshot.get(), &entry)) {
        any = true;
        // szModule is the file name alone, whatever folder the module was loaded from.
        if (SameFileName(entry.szModule, wanted)) {
            return ModuleAnswer::Loaded;
        }
        entry.dwSize = sizeof entry;
    }
    // Every process has its exe among its modules: an empty list is one not yet laid out.
    return any ? ModuleAnswer::NotLoaded : ModuleAnswer::NotYet;
}

LaunchResult Launch(std::string_view folder, std::string_view name, std::string_view arguments,
                    std::chrono::milliseconds max_wait, const std::function<bool()>& give_up) {
    const ProgramPaths paths = ProgramPathsOf(folder, name, arguments);
    const std::wstring& application = paths.application;
    const std::wstring& working_folder = paths.working_folder;
    const std::wstring& command = paths.command_line;

    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info{};
    DWORD error = ERROR_SUCCESS;
    bool started = false;
    // ERROR_INTERNAL_ERROR gets one more try at once, as for the tools: under Wine a new
    // process can die while it lays out its address space, and the next start gets a new
    // layout. Every other failure would only fail again.
    for (int attempt = 0; attempt < 2 && !started; ++attempt) {
        // CreateProcessW may write into the command line, so each try gets a writable copy.
        std::wstring command_line = command;
        // No creation flags: the launcher is a GUI program, started as the tools are.
        started =
            CreateProcessW(application.c_str(), command_line.data(), nullptr, nullptr, FALSE, 0,
                           nullptr, working_folder.empty() ? nullptr : working_folder.c_str(),
                           &startup, &info) != FALSE;
        if (!started) {
            error = GetLastError();
            if (error != ERROR_INTERNAL_ERROR) {
                break;
            }
        }
    }
    if (!started) {
        return {LaunchResult::Kind::NotStarted, 0, {}, DescribeFailure("CreateProcessW", error)};
    }
    // The thread's handle is of no use; the process's is what the wait and the exit code need.
    CloseHandle(info.hThread);
    const OwnedHandle launcher(info.hProcess);
    const ProcessIdentity identity{info.dwProcessId, CreationTime(launcher.get())};

    const ULONGLONG budget = max_wait.count() > 0 ? static_cast<ULONGLONG>(max_wait.count()) : 0;
    const ULONGLONG began = GetTickCount64();
    for (;;) {
        const ULONGLONG waited = GetTickCount64() - began;
        const DWORD slice =
            waited >= budget
                ? 0
                : static_cast<DWORD>(std::min<ULONGLONG>(kLaunchSliceMs, budget - waited));
        const DWORD result = WaitForSingleObject(launcher.get(), slice);
        if (result == WAIT_OBJECT_0) {
            DWORD code = 0;
            // The handle that saw the end can always read its code.
            GetExitCodeProcess(launcher.get(), &code);
            return {LaunchResult::Kind::Exited, code, identity, {}};
        }
        if (give_up && give_up()) {
            return {LaunchResult::Kind::GaveUp, 0, identity, {}};
        }
        // A wait that fails cannot be waited on again: the launcher is left to run, as when
        // the time is over.
        if (result == WAIT_FAILED || GetTickCount64() - began >= budget) {
            return {LaunchResult::Kind::StillRunning, 0, identity, {}};
        }
    }
}

bool StillRunning(const ProcessIdentity& process) {
    const OwnedHandle handle = OpenIdentified(process, SYNCHRONIZE);
    return handle.valid() && WaitForSingleObject(handle.get(), 0) == WAIT_TIMEOUT;
}

}  // namespace process
