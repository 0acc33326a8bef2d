// The cost of one process listing, full and narrow, with a chosen number of extra stand-in
// processes running. The supervision loop takes one full listing per pass and one narrow
// listing per second while it waits for a started tool.
//
// Usage: process_listing_bench [extra processes] [repeats]
// The extra processes are copies of standin.exe (beside this program) started from a temporary
// folder; they are ended by their handles before the program returns.

#include <windows.h>
// After windows.h, which it needs.
#include <tlhelp32.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <variant>
#include <vector>

#include "process/process_win32.h"

namespace {

std::wstring ModuleFolder() {
    wchar_t path[MAX_PATH * 4];
    DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH * 4);
    std::wstring self(path, length);
    return self.substr(0, self.find_last_of(L'\\'));
}

struct Figures {
    double min_us;
    double median_us;
    double mean_us;
};

Figures Measure(int repeats, const std::function<void()>& body) {
    std::vector<double> samples;
    samples.reserve(static_cast<std::size_t>(repeats));
    for (int i = 0; i < repeats; ++i) {
        auto start = std::chrono::steady_clock::now();
        body();
        auto end = std::chrono::steady_clock::now();
        samples.push_back(std::chrono::duration<double, std::micro>(end - start).count());
    }
    std::sort(samples.begin(), samples.end());
    double sum = 0;
    for (double s : samples) {
        sum += s;
    }
    return {samples.front(), samples[samples.size() / 2], sum / samples.size()};
}

std::size_t EntriesOf(const process::Listing& listing) {
    const auto* snapshot = std::get_if<process::ProcessSnapshot>(&listing);
    return snapshot == nullptr ? 0 : snapshot->size();
}

std::size_t CountProcesses() {
    // Every process, not one per name: the figure the listing's cost depends on.
    std::size_t count = 0;
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE) {
        return 0;
    }
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof(entry);
    for (BOOL more = Process32FirstW(snapshot, &entry); more;
         more = Process32NextW(snapshot, &entry)) {
        ++count;
    }
    CloseHandle(snapshot);
    return count;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    const int extra = argc > 1 ? _wtoi(argv[1]) : 200;
    const int repeats = argc > 2 ? _wtoi(argv[2]) : 200;

    wchar_t temp[MAX_PATH + 1];
    DWORD length = GetTempPathW(MAX_PATH + 1, temp);
    std::wstring folder = std::wstring(temp, length) + L"tarrowind-listing-bench-" +
                          std::to_wstring(GetCurrentProcessId());
    CreateDirectoryW(folder.c_str(), nullptr);
    std::wstring copy = folder + L"\\BenchStandin.exe";
    if (!CopyFileW((ModuleFolder() + L"\\standin.exe").c_str(), copy.c_str(), FALSE)) {
        std::fprintf(stderr, "cannot copy standin.exe beside the bench\n");
        return 1;
    }

    std::vector<HANDLE> children;
    for (int i = 0; i < extra; ++i) {
        std::wstring command_line = L"\"" + copy + L"\"";
        STARTUPINFOW startup{};
        startup.cb = sizeof(startup);
        PROCESS_INFORMATION info{};
        if (!CreateProcessW(copy.c_str(), command_line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                            folder.c_str(), &startup, &info)) {
            std::fprintf(stderr, "start %d failed: %lu\n", i, GetLastError());
            break;
        }
        CloseHandle(info.hThread);
        children.push_back(info.hProcess);
    }
    // Let the copies settle so that starting them is not measured.
    Sleep(2000);

    const std::size_t processes = CountProcesses();
    std::size_t full_entries = 0;
    std::size_t narrow_entries = 0;
    Figures full =
        Measure(repeats, [&] { full_entries = EntriesOf(process::GetRunningProcessNames()); });
    Figures narrow = Measure(repeats, [&] {
        narrow_entries = EntriesOf(process::GetRunningProcessNames(std::string_view("GW.exe")));
    });

    std::printf("processes running: %zu (extra stand-ins: %zu), repeats: %d\n", processes,
                children.size(), repeats);
    std::printf("full listing   (%3zu names): min %8.1f us  median %8.1f us  mean %8.1f us\n",
                full_entries, full.min_us, full.median_us, full.mean_us);
    std::printf("narrow listing (%3zu names): min %8.1f us  median %8.1f us  mean %8.1f us\n",
                narrow_entries, narrow.min_us, narrow.median_us, narrow.mean_us);

    for (HANDLE child : children) {
        TerminateProcess(child, 0);
    }
    for (HANDLE child : children) {
        WaitForSingleObject(child, 10000);
        CloseHandle(child);
    }
    DeleteFileW(copy.c_str());
    DeleteFileW((folder + L"\\standin.journal").c_str());
    RemoveDirectoryW(folder.c_str());
    return 0;
}
