// The Windows side of run_recovery_bench.sh: starts, kills and watches stand-in tools under
// Wine, and prints what it saw as plain lines for the script to read. A process is its id
// together with its creation time, since Wine hands ids out again soon after a process ends.
//
//   supervision_probe.exe floor <program>...
//       Starts the programs one after another, each once the previous one is listed, the way
//       the supervision loop does at start-up but with nothing else around it.
//   supervision_probe.exe recover <kills> <spacing seconds> <image name>...
//       Waits for all the named tools, then ends them in turn with taskkill /F, one every
//       <spacing> seconds, and reports after how long a new process of the ended tool is listed.
//       Lines: "kill <n> <name> <ms>" or "kill <n> <name> none <ms waited>", or "skip <n> <name>"
//       when the tool was not running when its turn came.
//   supervision_probe.exe count <seconds> <image name>
//       Prints "ready", then after <seconds> "starts <n>": how many processes of that name were
//       seen in that time.
//   supervision_probe.exe hold
//       Keeps a hidden window, and with it Wine's desktop process, until it is ended.

#include <windows.h>
// After windows.h, which it needs.
#include <tlhelp32.h>

#include <cstdio>
#include <cwchar>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

// Fast enough to catch a tool that lives for two seconds many times over, and a listing costs
// a few milliseconds under Wine.
constexpr DWORD kPollMilliseconds = 20;

using ProcessId = std::pair<DWORD, ULONGLONG>;  // id, creation time

double NowMs() {
    static const LONGLONG frequency = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return f.QuadPart;
    }();
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return static_cast<double>(now.QuadPart) * 1000.0 / static_cast<double>(frequency);
}

bool SameName(const wchar_t* a, const std::wstring& b) {
    return _wcsicmp(a, b.c_str()) == 0;
}

ULONGLONG CreationTime(DWORD pid) {
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
    if (process == nullptr) {
        return 0;
    }
    FILETIME created{}, exited{}, kernel{}, user{};
    ULONGLONG time = 0;
    if (GetProcessTimes(process, &created, &exited, &kernel, &user)) {
        time = (static_cast<ULONGLONG>(created.dwHighDateTime) << 32) | created.dwLowDateTime;
    }
    CloseHandle(process);
    return time;
}

// The processes of one image name now running; an empty name lists none. Ids only when
// `with_times` is false: enough where no id can have come back yet.
std::set<ProcessId> Processes(const std::wstring& name, bool with_times = true) {
    std::set<ProcessId> found;
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE) {
        return found;
    }
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32FirstW(snapshot, &entry); more;
         more = Process32NextW(snapshot, &entry)) {
        if (SameName(entry.szExeFile, name)) {
            const ULONGLONG created = with_times ? CreationTime(entry.th32ProcessID) : 0;
            if (!with_times || created != 0) {
                found.emplace(entry.th32ProcessID, created);
            }
        }
        entry.dwSize = sizeof entry;
    }
    CloseHandle(snapshot);
    return found;
}

bool Listed(DWORD pid) {
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE) {
        return false;
    }
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof entry;
    bool listed = false;
    for (BOOL more = Process32FirstW(snapshot, &entry); more && !listed;
         more = Process32NextW(snapshot, &entry)) {
        listed = entry.th32ProcessID == pid;
    }
    CloseHandle(snapshot);
    return listed;
}

std::wstring FolderOf(const std::wstring& path) {
    const std::size_t cut = path.find_last_of(L"\\/");
    return cut == std::wstring::npos ? std::wstring() : path.substr(0, cut);
}

std::wstring BaseName(const std::wstring& path) {
    const std::size_t cut = path.find_last_of(L"\\/");
    return cut == std::wstring::npos ? path : path.substr(cut + 1);
}

// As the program starts a tool: full path as application name, quoted as command line, its
// folder as working folder, nothing inherited.
DWORD Start(const std::wstring& path) {
    std::wstring command_line = L"\"" + path + L"\"";
    const std::wstring folder = FolderOf(path);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info{};
    if (!CreateProcessW(path.c_str(), command_line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                        folder.empty() ? nullptr : folder.c_str(), &startup, &info)) {
        return 0;
    }
    CloseHandle(info.hThread);
    CloseHandle(info.hProcess);
    return info.dwProcessId;
}

int Floor(int argc, wchar_t** argv) {
    std::vector<double> listed_at;
    const double begin = NowMs();
    for (int i = 0; i < argc; ++i) {
        const DWORD pid = Start(argv[i]);
        if (pid == 0) {
            std::fwprintf(stderr, L"cannot start %ls (%lu)\n", argv[i], GetLastError());
            return 1;
        }
        // The loop lists once right after the start and finds the new process there; a short
        // pause only in case it does not.
        while (!Listed(pid)) {
            Sleep(2);
        }
        listed_at.push_back(NowMs() - begin);
    }
    for (std::size_t i = 0; i < listed_at.size(); ++i) {
        std::printf("listed %zu %.1f\n", i + 1, listed_at[i]);
    }
    return 0;
}

// taskkill from the system folder, the way a user or the program's own restart does it. Returns
// its process handle (to be closed by the caller), or nullptr.
HANDLE StartTaskkill(const std::wstring& name) {
    wchar_t system_folder[MAX_PATH + 1];
    const UINT length = GetSystemDirectoryW(system_folder, MAX_PATH + 1);
    if (length == 0 || length > MAX_PATH) {
        return nullptr;
    }
    const std::wstring application = std::wstring(system_folder, length) + L"\\taskkill.exe";
    std::wstring command_line = L"taskkill.exe /F /IM \"" + name + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info{};
    if (!CreateProcessW(application.c_str(), command_line.data(), nullptr, nullptr, FALSE,
                        CREATE_NO_WINDOW, nullptr, nullptr, &startup, &info)) {
        return nullptr;
    }
    CloseHandle(info.hThread);
    return info.hProcess;
}

bool AllRunning(const std::vector<std::wstring>& names) {
    for (const std::wstring& name : names) {
        if (Processes(name, false).empty()) {
            return false;
        }
    }
    return true;
}

int Recover(int kills, double spacing_ms, const std::vector<std::wstring>& names) {
    const double waiting_since = NowMs();
    while (!AllRunning(names)) {
        if (NowMs() - waiting_since > 60000) {
            std::printf("tools never all ran\n");
            return 1;
        }
        Sleep(kPollMilliseconds);
    }
    // The first kill comes one spacing after all four run, like every later one: each tool
    // has been steady for a while when it is ended.
    const double begin = NowMs();
    for (int k = 0; k < kills; ++k) {
        const std::wstring& name = names[static_cast<std::size_t>(k) % names.size()];
        const double due = begin + (k + 1) * spacing_ms;
        while (NowMs() < due) {
            Sleep(kPollMilliseconds);
        }
        const std::set<ProcessId> old = Processes(name);
        if (old.empty()) {
            std::printf("skip %d %ls\n", k + 1, name.c_str());
            std::fflush(stdout);
            continue;
        }
        // The kill counts from the moment the old process has ended, which a handle to it
        // shows exactly; taskkill's own start under Wine is not the program's to answer for.
        HANDLE victim = OpenProcess(SYNCHRONIZE, FALSE, old.begin()->first);
        HANDLE taskkill = StartTaskkill(name);
        if (taskkill == nullptr) {
            std::printf("taskkill failed\n");
            return 1;
        }
        if (victim != nullptr) {
            WaitForSingleObject(victim, 10000);
            CloseHandle(victim);
        }
        const double ended = NowMs();
        WaitForSingleObject(taskkill, 10000);
        CloseHandle(taskkill);
        // Until the next kill is due (one spacing for the last), the tool has time to return.
        const double deadline = ended + spacing_ms - 500;
        double back = -1;
        while (NowMs() < deadline) {
            for (const ProcessId& process : Processes(name)) {
                if (old.count(process) == 0) {
                    back = NowMs() - ended;
                    break;
                }
            }
            if (back >= 0) {
                break;
            }
            Sleep(kPollMilliseconds);
        }
        if (back >= 0) {
            std::printf("kill %d %ls %.0f\n", k + 1, name.c_str(), back);
        } else {
            std::printf("kill %d %ls none %.0f\n", k + 1, name.c_str(), deadline - ended);
        }
        std::fflush(stdout);
    }
    return 0;
}

int Count(double seconds, const std::wstring& name) {
    std::set<ProcessId> seen;
    std::printf("ready\n");
    std::fflush(stdout);
    const double end = NowMs() + seconds * 1000;
    while (NowMs() < end) {
        for (const ProcessId& process : Processes(name)) {
            seen.insert(process);
        }
        Sleep(kPollMilliseconds);
    }
    std::printf("starts %zu\n", seen.size());
    return 0;
}

int Hold() {
    HWND window = CreateWindowExW(0, L"STATIC", L"supervision_probe", WS_OVERLAPPED, 0, 0, 0, 0,
                                  nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    if (window == nullptr) {
        return 1;
    }
    std::printf("ready\n");
    std::fflush(stdout);
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        DispatchMessageW(&message);
    }
    return 0;
}

int Usage() {
    std::fwprintf(stderr,
                  L"usage: supervision_probe.exe floor <program>...\n"
                  L"       supervision_probe.exe recover <kills> <spacing s> <image name>...\n"
                  L"       supervision_probe.exe count <seconds> <image name>\n"
                  L"       supervision_probe.exe hold\n");
    return 2;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 2) {
        return Usage();
    }
    const std::wstring mode = argv[1];
    if (mode == L"floor" && argc >= 3) {
        return Floor(argc - 2, argv + 2);
    }
    if (mode == L"recover" && argc >= 5) {
        std::vector<std::wstring> names(argv + 4, argv + argc);
        for (std::wstring& name : names) {
            name = BaseName(name);
        }
        return Recover(_wtoi(argv[2]), _wtof(argv[3]) * 1000, names);
    }
    if (mode == L"count" && argc == 4) {
        return Count(_wtof(argv[2]), BaseName(argv[3]));
    }
    if (mode == L"hold" && argc == 2) {
        return Hold();
    }
    return Usage();
}
