// Prints the private bytes (PrivateUsage) and working set of every process of one image name
// in the prefix, one line each: "<pid> <private bytes> <working set bytes>".
// Usage: private_bytes.exe tarrowind.exe

#include <windows.h>

#include <psapi.h>
#include <tlhelp32.h>

#include <cstdio>
#include <cwchar>

int wmain(int argc, wchar_t** argv) {
    if (argc != 2) {
        std::fwprintf(stderr, L"usage: private_bytes.exe <image name>\n");
        return 2;
    }
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE) {
        return 1;
    }
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof entry;
    int found = 0;
    for (BOOL more = Process32FirstW(snapshot, &entry); more;
         more = Process32NextW(snapshot, &entry)) {
        if (std::wcscmp(entry.szExeFile, argv[1]) != 0) {
            continue;
        }
        HANDLE process =
            OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, entry.th32ProcessID);
        if (process == nullptr) {
            continue;
        }
        PROCESS_MEMORY_COUNTERS_EX counters{};
        counters.cb = sizeof counters;
        if (GetProcessMemoryInfo(process, reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&counters),
                                 sizeof counters)) {
            std::printf("%lu %llu %llu\n", entry.th32ProcessID,
                        static_cast<unsigned long long>(counters.PrivateUsage),
                        static_cast<unsigned long long>(counters.WorkingSetSize));
            ++found;
        }
        CloseHandle(process);
    }
    CloseHandle(snapshot);
    return found > 0 ? 0 : 1;
}
