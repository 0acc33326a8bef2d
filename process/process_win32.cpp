#include "process/process_win32.h"

#include <windows.h>
// After windows.h, which they need.
#include <objbase.h>
#include <shellapi.h>
#include <tlhelp32.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "process/owned_handle_win32.h"
#include "process/program_paths_win32.h"
#include "shell/wide_text_win32.h"

namespace process {
namespace {

// "<call> failed (<code>): <system text>", with the system's text as FormatMessageW gives it.
std::string DescribeError(const char* call, DWORD code) {
    wchar_t* buffer = nullptr;
    DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    std::string text;
    if (length != 0 && buffer != nullptr) {
        text = shell::FromWide(std::wstring_view(buffer, length));
    }
    if (buffer != nullptr) {
        LocalFree(buffer);
    }
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ' ||
                             text.back() == '.')) {
        text.pop_back();
    }
    std::string message = std::string(call) + " failed (" + std::to_string(code) + ")";
    if (!text.empty()) {
        message += ": " + text;
    }
    return message;
}

}  // namespace

Listing GetRunningProcessNames(std::optional<std::string_view> name) {
    OwnedHandle snapshot_handle(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    if (!snapshot_handle.valid()) {
        return ListingFailure{DescribeError("CreateToolhelp32Snapshot", GetLastError())};
    }
    PROCESSENTRY32W entry{};
    bool first = true;
    auto next = [&]() -> EnumerationStep {
        entry.dwSize = sizeof(entry);
        const char* call = first ? "Process32FirstW" : "Process32NextW";
        BOOL more = first ? Process32FirstW(snapshot_handle.get(), &entry)
                          : Process32NextW(snapshot_handle.get(), &entry);
        first = false;
        if (!more) {
            // The end of the list is reported as this error, not as a failure.
            DWORD error = GetLastError();
            if (error == ERROR_NO_MORE_FILES) {
                return EndOfList{};
            }
            return ListingFailure{DescribeError(call, error)};
        }
        // szExeFile is the image name alone, terminated within the array.
        return ListedProcess{shell::FromWide(entry.szExeFile), entry.th32ProcessID};
    };
    return CollectListing(next, name);
}

namespace {

// The plain start: the full path as the application name, and the command line that
// CommandLineOf makes of it and the arguments.
StartAttempt CreateToolProcess(const std::wstring& application, const std::wstring& working_folder,
                               const std::wstring& command) {
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION info{};
    // ERROR_INTERNAL_ERROR gets one more try at once: under Wine a new process can die while it
    // lays out its address space (its heap placed at random over a fixed Windows address), and
    // the next start gets a new layout. Every other failure (no file, no access, not a program,
    // administrator rights needed) would only fail again.
    DWORD error = ERROR_SUCCESS;
    for (int attempt = 0; attempt < 2; ++attempt) {
        // CreateProcessW may write into the command line, so each try gets a writable copy.
        std::wstring command_line = command;
        if (CreateProcessW(application.c_str(), command_line.data(), nullptr, nullptr, FALSE, 0,
                           nullptr, working_folder.empty() ? nullptr : working_folder.c_str(),
                           &startup, &info)) {
            // Both handles go at once: the exit watch opens the process again by its id, which
            // it checks against the image name, as it does for a process found in a listing.
            CloseHandle(info.hThread);
            CloseHandle(info.hProcess);
            return {info.dwProcessId, 0, {}};
        }
        error = GetLastError();
        if (error != ERROR_INTERNAL_ERROR) {
            break;
        }
    }
    return {0, error, DescribeError("CreateProcessW", error)};
}

// The start the way Explorer opens a program: for one whose manifest asks for administrator
// rights, Windows shows its consent prompt, and this returns once the player has answered.
StartAttempt ShellStartToolProcess(const std::wstring& application,
                                   const std::wstring& working_folder,
                                   const std::wstring& arguments) {
    // The shell may use COM on the way. RPC_E_CHANGED_MODE (a thread in the multithreaded
    // apartment) serves as well and leaves nothing to undo.
    const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    SHELLEXECUTEINFOW info{};
    info.cbSize = sizeof info;
    // The process handle for its id; no box of the shell's own (the program's notices say what
    // failed); done before the call returns.
    info.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_FLAG_NO_UI | SEE_MASK_NOASYNC;
    info.lpVerb = L"open";
    info.lpFile = application.c_str();
    // The shell quotes lpFile itself; the arguments follow it as written.
    info.lpParameters = arguments.empty() ? nullptr : arguments.c_str();
    info.lpDirectory = working_folder.empty() ? nullptr : working_folder.c_str();
    info.nShow = SW_SHOWNORMAL;
    StartAttempt attempt;
    if (ShellExecuteExW(&info)) {
        if (info.hProcess != nullptr) {
            // The exit watch opens it again by its id, with the rights a program without
            // administrator rights is granted.
            attempt.pid = GetProcessId(info.hProcess);
            CloseHandle(info.hProcess);
        }
    } else {
        DWORD error = GetLastError();
        if (error == ERROR_SUCCESS) {
            error = ERROR_GEN_FAILURE;
        }
        attempt = {0, error, DescribeError("ShellExecuteExW", error)};
    }
    if (SUCCEEDED(com)) {
        CoUninitialize();
    }
    return attempt;
}

}  // namespace

StartResult StartProgram(std::string_view folder, std::string_view name,
                         std::string_view arguments) {
    const ProgramPaths paths = ProgramPathsOf(folder, name, arguments);
    const std::wstring wide_arguments = shell::ToWide(arguments);
    return StartWithConsent(
        [&] { return CreateToolProcess(paths.application, paths.working_folder, paths.command_line); },
        [&] { return ShellStartToolProcess(paths.application, paths.working_folder, wide_arguments); });
}

namespace {

// How long a window is waited for in all, and in one go: the way out must not wait for a
// frozen tool, so the wait is cut into slices with a look at `give_up` between them.
constexpr ULONGLONG kAnswerPatienceMs = 5000;
constexpr UINT kAnswerSliceMs = 200;

// A thread that takes messages answers WM_NULL at once; one that does not is waited for 5 s,
// and, once Windows counts it hung, not at all. False as well when given up.
bool Answers(HWND window, const std::atomic<bool>& give_up) {
    const ULONGLONG began = GetTickCount64();
    while (!give_up.load()) {
        const ULONGLONG slice_began = GetTickCount64();
        DWORD_PTR result = 0;
        if (SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_ABORTIFHUNG | SMTO_BLOCK,
                                kAnswerSliceMs, &result) != 0) {
            return true;
        }
        const ULONGLONG now = GetTickCount64();
        // Refused well before the slice was over: the window is gone or its thread counts as
        // hung, and no later slice would get an answer either.
        if (now - slice_began < kAnswerSliceMs / 2 || now - began >= kAnswerPatienceMs) {
            return false;
        }
    }
    return false;
}

}  // namespace

std::vector<WindowsAnswer> CheckWindows(const std::vector<std::uint32_t>& pids,
                                        AnsweredWindows& answered,
                                        const std::atomic<bool>& give_up) {
    std::vector<WindowsAnswer> answers(pids.size(), WindowsAnswer::NoWindow);
    // The window that answered last time, while it is still that process's.
    std::vector<std::uint32_t> unsettled;
    for (std::size_t i = 0; i < pids.size(); ++i) {
        const auto known = answered.find(pids[i]);
        if (known != answered.end()) {
            const HWND window = static_cast<HWND>(known->second);
            DWORD owner = 0;
            if (GetWindowThreadProcessId(window, &owner) != 0 && owner == pids[i] &&
                Answers(window, give_up)) {
                answers[i] = WindowsAnswer::Answered;
                continue;
            }
        }
        unsettled.push_back(pids[i]);
    }
    // Given up: no listing of the desktop's windows either.
    if (give_up.load()) {
        return answers;
    }
    // Forget the processes no longer asked about, and those whose window did not answer.
    std::erase_if(answered, [&](const auto& known) {
        return std::find(pids.begin(), pids.end(), known.first) == pids.end() ||
               std::find(unsettled.begin(), unsettled.end(), known.first) != unsettled.end();
    });
    if (unsettled.empty()) {
        return answers;
    }
    // One window per thread of each process asked about.
    struct Found {
        DWORD pid;
        DWORD thread;
        HWND window;
    };
    struct Search {
        const std::vector<std::uint32_t>* pids;
        std::vector<Found> found;
    } search{&unsettled, {}};
    EnumWindows(
        [](HWND window, LPARAM data) -> BOOL {
            auto* s = reinterpret_cast<Search*>(data);
            DWORD owner = 0;
            const DWORD thread = GetWindowThreadProcessId(window, &owner);
            if (std::find(s->pids->begin(), s->pids->end(), owner) != s->pids->end() &&
                std::none_of(s->found.begin(), s->found.end(),
                             [thread](const Found& known) { return known.thread == thread; })) {
                s->found.push_back({owner, thread, window});
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    for (std::size_t i = 0; i < pids.size(); ++i) {
        if (answers[i] == WindowsAnswer::Answered) {
            continue;
        }
        for (const Found& found : search.found) {
            if (found.pid != pids[i]) {
                continue;
            }
            if (Answers(found.window, give_up)) {
                answers[i] = WindowsAnswer::Answered;
                answered[pids[i]] = found.window;
                break;
            }
            answers[i] = WindowsAnswer::NoAnswer;
        }
    }
    return answers;
}

void SilentKillProcess(std::string_view exe) {
    std::optional<std::string> arguments = KillCommandLine(exe);
    if (!arguments) {
        return;
    }
    // From the system folder by full path: a taskkill.exe beside the program or in the current
    // folder must never be the one that runs.
    wchar_t system_folder[MAX_PATH + 1];
    UINT length = GetSystemDirectoryW(system_folder, MAX_PATH + 1);
    if (length == 0 || length > MAX_PATH) {
        return;
    }
    std::wstring application = std::wstring(system_folder, length) + L"\\taskkill.exe";
    std::wstring command_line = shell::ToWide(*arguments);

    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION info{};
    if (!CreateProcessW(application.c_str(), command_line.data(), nullptr, nullptr, FALSE,
                        CREATE_NO_WINDOW, nullptr, nullptr, &startup, &info)) {
        return;
    }
    OwnedHandle thread(info.hThread);
    OwnedHandle child(info.hProcess);
    WaitForSingleObject(child.get(), INFINITE);
}

}  // namespace process
