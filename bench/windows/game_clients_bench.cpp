// The cost of the looks into a game client that the program takes while it puts Toolbox into
// clients: one module listing (HasModule) and one walk of the desktop's windows
// (HasVisibleWindow), each the median of a number of calls, and the listing of the clients.
// Then the watch of the clients: the CPU time this program spends over a few seconds while the
// watch holds one ready client (it should sleep without a timer) and while it holds one whose
// window is hidden (it looks for the window four times a second).
//
// Usage: game_clients_bench [repeats]
// The client is a copy of gw_standin.exe (beside this program) started as Gw.exe from a
// temporary folder; it is ended by its handle before the program returns.

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "process/client_watch_win32.h"
#include "process/game_clients_win32.h"

namespace {

using namespace std::chrono_literals;

std::wstring ModuleFolder() {
    wchar_t path[MAX_PATH * 4];
    const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH * 4);
    const std::wstring self(path, length);
    return self.substr(0, self.find_last_of(L'\\'));
}

struct Figures {
    double min_us;
    double median_us;
    double max_us;
};

Figures Measure(int repeats, const std::function<void()>& body) {
    std::vector<double> samples;
    for (int i = 0; i < repeats; ++i) {
        const auto start = std::chrono::steady_clock::now();
        body();
        const auto end = std::chrono::steady_clock::now();
        samples.push_back(std::chrono::duration<double, std::micro>(end - start).count());
    }
    std::sort(samples.begin(), samples.end());
    return {samples.front(), samples[samples.size() / 2], samples.back()};
}

void Print(const char* what, const Figures& f) {
    std::printf("%-34s min %9.1f us  median %9.1f us  max %9.1f us\n", what, f.min_us, f.median_us,
                f.max_us);
}

// CPU time (user and kernel) this process has used so far, in milliseconds.
double CpuMs() {
    FILETIME created{}, exited{}, kernel{}, user{};
    GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user);
    auto ticks = [](const FILETIME& t) {
        return (static_cast<ULONGLONG>(t.dwHighDateTime) << 32) | t.dwLowDateTime;
    };
    return static_cast<double>(ticks(kernel) + ticks(user)) / 10'000.0;
}

class Quiet : public process::ClientReport {
  public:
    void ClientStarted(process::ProcessIdentity) override {}
    void ClientReady(process::ProcessIdentity) override {}
    void ClientEnded(process::ProcessIdentity, std::chrono::milliseconds, std::uint32_t) override {}
};

// CPU time spent over `spell` with a watch that holds `client`.
double WatchCpuMs(const process::ProcessIdentity& client, std::chrono::milliseconds spell) {
    Quiet quiet;
    process::ClientWatch watch;
    if (!watch.Start(quiet)) {
        return -1;
    }
    watch.Adopt(client);
    std::this_thread::sleep_for(500ms);  // taken up, and its first look done
    const double before = CpuMs();
    std::this_thread::sleep_for(spell);
    return CpuMs() - before;
}

struct Client {
    HANDLE process = nullptr;
    process::ProcessIdentity identity;
};

Client StartClient(const std::wstring& folder, const char* window_delay) {
    const std::wstring exe = folder + L"\\Gw.exe";
    const HANDLE delay = CreateFileW((folder + L"\\Gw.windowdelay").c_str(), GENERIC_WRITE, 0,
                                     nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (delay != INVALID_HANDLE_VALUE) {
        DWORD written = 0;
        WriteFile(delay, window_delay, static_cast<DWORD>(std::strlen(window_delay)), &written,
                  nullptr);
        CloseHandle(delay);
    }
    std::wstring command_line = L"\"" + exe + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info{};
    if (!CreateProcessW(exe.c_str(), command_line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                        folder.c_str(), &startup, &info)) {
        return {};
    }
    CloseHandle(info.hThread);
    FILETIME created{}, exited{}, kernel{}, user{};
    GetProcessTimes(info.hProcess, &created, &exited, &kernel, &user);
    return {info.hProcess,
            {info.dwProcessId,
             (static_cast<std::uint64_t>(created.dwHighDateTime) << 32) | created.dwLowDateTime}};
}

void End(Client& client) {
    if (client.process != nullptr) {
        TerminateProcess(client.process, 0);
        WaitForSingleObject(client.process, 10000);
        CloseHandle(client.process);
        client.process = nullptr;
    }
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    const int repeats = argc > 1 ? std::max(1, _wtoi(argv[1])) : 20;

    wchar_t temp[MAX_PATH + 1];
    const DWORD length = GetTempPathW(MAX_PATH + 1, temp);
    const std::wstring folder = std::wstring(temp, length) + L"tarrowind-clients-bench-" +
                                std::to_wstring(GetCurrentProcessId());
    const std::wstring hidden_folder = folder + L"\\hidden";
    CreateDirectoryW(folder.c_str(), nullptr);
    CreateDirectoryW(hidden_folder.c_str(), nullptr);
    const std::wstring standin = ModuleFolder() + L"\\gw_standin.exe";
    if (!CopyFileW(standin.c_str(), (folder + L"\\Gw.exe").c_str(), FALSE) ||
        !CopyFileW(standin.c_str(), (hidden_folder + L"\\Gw.exe").c_str(), FALSE)) {
        std::fprintf(stderr, "cannot copy gw_standin.exe beside the bench\n");
        return 1;
    }

    Client shown = StartClient(folder, "0");
    Client hidden = StartClient(hidden_folder, "-1");
    int result = 0;
    // Until its window shows, so that the looks measured find a client that is up.
    bool ready = false;
    for (int i = 0; i < 200 && shown.process != nullptr && !ready; ++i) {
        ready = process::HasVisibleWindow(shown.identity);
        if (!ready) {
            Sleep(50);
        }
    }
    if (!ready || hidden.process == nullptr) {
        std::fprintf(stderr, "the stand-in clients did not come up\n");
        result = 1;
    } else {
        const process::ProcessIdentity client = shown.identity;
        process::ModuleAnswer answer{};
        bool visible = false;
        std::printf("repeats: %d\n", repeats);
        Print("HasModule (not loaded)", Measure(repeats, [&] {
                  answer = process::HasModule(client, process::kToolboxModuleName);
              }));
        Print("HasModule (kernel32.dll)",
              Measure(repeats, [&] { answer = process::HasModule(client, "kernel32.dll"); }));
        Print("HasVisibleWindow (shown)",
              Measure(repeats, [&] { visible = process::HasVisibleWindow(client); }));
        Print("HasVisibleWindow (hidden)",
              Measure(repeats, [&] { visible = process::HasVisibleWindow(hidden.identity); }));
        Print("ListClients", Measure(repeats, [&] { process::ListClients(); }));
        // Wine counts a process's CPU time in steps of 10 ms.
        std::printf("(CPU time below in steps of 10 ms under Wine)\n");
        std::printf("CPU over 5 s, watch holding a ready client:  %7.1f ms\n",
                    WatchCpuMs(client, 5s));
        std::printf("CPU over 5 s, watch holding a hidden client: %7.1f ms\n",
                    WatchCpuMs(hidden.identity, 5s));
    }

    End(shown);
    End(hidden);
    for (const std::wstring& f : {hidden_folder, folder}) {
        DeleteFileW((f + L"\\Gw.exe").c_str());
        DeleteFileW((f + L"\\Gw.windowdelay").c_str());
        DeleteFileW((f + L"\\standin.journal").c_str());
        RemoveDirectoryW(f.c_str());
    }
    return result;
}
