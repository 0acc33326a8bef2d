// Times, from the Windows side, how soon a running tarrowind.exe puts Toolbox into a game client
// that has just shown its window, and the cost of one launcher run on the same machine:
//
//   game_probe.exe toolbox <Gw.exe> <rounds>              (with tarrowind.exe running)
//   game_probe.exe launcher <Gw.exe> <GWToolbox.exe> <rounds>   (without it)
//
// toolbox: each round starts a client (the stand-in shows its window a moment after its
// start), polls until its window is visible and then until GWToolboxdll.dll is in it, and ends
// it. launcher: each round starts a client, waits for its window and times
// `GWToolbox.exe /pid N /quiet` from its start to its end. Prints min, median and max in ms.

#include <windows.h>

#include <tlhelp32.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct Found {
    DWORD pid;
    bool visible = false;
};

BOOL CALLBACK LookAtWindow(HWND window, LPARAM data) {
    auto* found = reinterpret_cast<Found*>(data);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    if (owner == found->pid && IsWindowVisible(window)) {
        found->visible = true;
        return FALSE;
    }
    return TRUE;
}

bool HasVisibleWindow(DWORD pid) {
    Found found{pid};
    EnumWindows(LookAtWindow, reinterpret_cast<LPARAM>(&found));
    return found.visible;
}

bool HasToolbox(DWORD pid) {
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPMODULE | TH32CS_SNAPMODULE32, pid);
    if (snapshot == INVALID_HANDLE_VALUE) {
        return false;
    }
    MODULEENTRY32W entry{};
    entry.dwSize = sizeof(entry);
    bool found = false;
    for (BOOL more = Module32FirstW(snapshot, &entry); more && !found;
         more = Module32NextW(snapshot, &entry)) {
        found = lstrcmpiW(entry.szModule, L"GWToolboxdll.dll") == 0;
    }
    CloseHandle(snapshot);
    return found;
}

PROCESS_INFORMATION Start(const std::wstring& exe, const std::wstring& arguments) {
    std::wstring line = L"\"" + exe + L"\"" + (arguments.empty() ? L"" : L" " + arguments);
    const std::wstring folder = exe.substr(0, exe.find_last_of(L'\\'));
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION info{};
    if (!CreateProcessW(exe.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                        folder.c_str(), &startup, &info)) {
        std::fprintf(stderr, "game_probe: cannot start %ls (%lu)\n", exe.c_str(), GetLastError());
        std::exit(1);
    }
    CloseHandle(info.hThread);
    return info;
}

void End(PROCESS_INFORMATION& process) {
    TerminateProcess(process.hProcess, 0);
    WaitForSingleObject(process.hProcess, 5000);
    CloseHandle(process.hProcess);
}

template <typename Condition>
bool PollUntil(Condition condition, std::chrono::seconds patience) {
    const auto deadline = Clock::now() + patience;
    while (Clock::now() < deadline) {
        if (condition()) {
            return true;
        }
        Sleep(2);
    }
    return condition();
}

void Print(const char* what, std::vector<double> ms) {
    std::sort(ms.begin(), ms.end());
    std::printf("%s: min %.0f ms, median %.0f ms, max %.0f ms (%zu rounds)\n", what, ms.front(),
                ms[ms.size() / 2], ms.back(), ms.size());
}

double Ms(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    const std::wstring mode = argc > 1 ? argv[1] : L"";
    if (!((mode == L"toolbox" && argc == 4) || (mode == L"launcher" && argc == 5))) {
        std::fprintf(stderr, "usage: game_probe toolbox <Gw.exe> <rounds>\n"
                             "       game_probe launcher <Gw.exe> <GWToolbox.exe> <rounds>\n");
        return 2;
    }
    const std::wstring client_exe = argv[2];
    const int rounds = _wtoi(argv[argc - 1]);
    std::vector<double> ms;
    for (int round = 0; round < rounds; ++round) {
        PROCESS_INFORMATION client = Start(client_exe, L"");
        if (!PollUntil([&] { return HasVisibleWindow(client.dwProcessId); },
                       std::chrono::seconds(30))) {
            std::fprintf(stderr, "game_probe: the client's window never showed\n");
            End(client);
            return 1;
        }
        const auto began = Clock::now();
        if (mode == L"launcher") {
            PROCESS_INFORMATION run =
                Start(argv[3], L"/pid " + std::to_wstring(client.dwProcessId) + L" /quiet");
            WaitForSingleObject(run.hProcess, 60000);
            ms.push_back(Ms(Clock::now() - began));
            CloseHandle(run.hProcess);
        } else {
            if (!PollUntil([&] { return HasToolbox(client.dwProcessId); },
                           std::chrono::seconds(60))) {
                std::fprintf(stderr, "game_probe: Toolbox never came into client %lu\n",
                             client.dwProcessId);
                End(client);
                return 1;
            }
            ms.push_back(Ms(Clock::now() - began));
        }
        End(client);
        Sleep(500);
    }
    Print(mode == L"launcher" ? "one launcher run (GWToolbox.exe /pid N /quiet)"
                              : "window shown -> Toolbox in it, by tarrowind.exe",
          ms);
    return 0;
}
