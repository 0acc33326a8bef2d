#include "game_client_win32.h"

#include <tlhelp32.h>

namespace standin {
namespace {

bool SameNameIgnoringCase(const wchar_t* a, const wchar_t* b) {
    return CompareStringOrdinal(a, -1, b, -1, TRUE) == CSTR_EQUAL;
}

bool IsClientImage(const wchar_t* image) {
    return SameNameIgnoringCase(image, L"Gw.exe");
}

}  // namespace

std::vector<DWORD> ClientProcessIds() {
    std::vector<DWORD> ids;
    const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE) {
        return ids;
    }
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32FirstW(snapshot, &entry); more;
         more = Process32NextW(snapshot, &entry)) {
        if (IsClientImage(entry.szExeFile)) {
            ids.push_back(entry.th32ProcessID);
        }
    }
    CloseHandle(snapshot);
    return ids;
}

HANDLE OpenClient(DWORD pid) {
    constexpr DWORD kAccess = PROCESS_QUERY_LIMITED_INFORMATION | PROCESS_QUERY_INFORMATION |
                              PROCESS_CREATE_THREAD | PROCESS_VM_OPERATION | PROCESS_VM_READ |
                              PROCESS_VM_WRITE | SYNCHRONIZE;
    const HANDLE process = OpenProcess(kAccess, FALSE, pid);
    if (process == nullptr) {
        return nullptr;
    }
    // The name is read from the handle itself: a check by id and then an open by id could meet
    // two different processes, as ids come back.
    wchar_t path[MAX_PATH * 4];
    DWORD length = MAX_PATH * 4;
    if (!QueryFullProcessImageNameW(process, 0, path, &length)) {
        CloseHandle(process);
        return nullptr;
    }
    const wchar_t* image = path;
    for (DWORD i = 0; i < length; ++i) {
        if (path[i] == L'\\' || path[i] == L'/') {
            image = path + i + 1;
        }
    }
    if (!IsClientImage(image)) {
        CloseHandle(process);
        return nullptr;
    }
    return process;
}

std::optional<bool> HasModule(DWORD pid, const std::wstring& module_name) {
    HANDLE snapshot = INVALID_HANDLE_VALUE;
    // ERROR_BAD_LENGTH: the module list changed while it was read; a new try reads it whole.
    for (int attempt = 0; attempt < 20; ++attempt) {
        snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPMODULE | TH32CS_SNAPMODULE32, pid);
        if (snapshot != INVALID_HANDLE_VALUE || GetLastError() != ERROR_BAD_LENGTH) {
            break;
        }
    }
    if (snapshot == INVALID_HANDLE_VALUE) {
        return std::nullopt;
    }
    MODULEENTRY32W entry{};
    entry.dwSize = sizeof entry;
    bool found = false;
    for (BOOL more = Module32FirstW(snapshot, &entry); more && !found;
         more = Module32NextW(snapshot, &entry)) {
        found = SameNameIgnoringCase(entry.szModule, module_name.c_str());
    }
    CloseHandle(snapshot);
    return found;
}

bool LoadInto(HANDLE process, DWORD pid, const std::wstring& dll_path,
              const std::wstring& module_name) {
    // kernel32 lies at the same address in every 64-bit process of a session, so this
    // process's LoadLibraryW is the client's too.
    const HMODULE kernel32 = GetModuleHandleW(L"kernel32.dll");
    const FARPROC load_library =
        kernel32 != nullptr ? GetProcAddress(kernel32, "LoadLibraryW") : nullptr;
    if (load_library == nullptr) {
        return false;
    }
    const SIZE_T bytes = (dll_path.size() + 1) * sizeof(wchar_t);
    void* remote_path =
        VirtualAllocEx(process, nullptr, bytes, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
    if (remote_path == nullptr) {
        return false;
    }
    SIZE_T written = 0;
    HANDLE thread = nullptr;
    if (WriteProcessMemory(process, remote_path, dll_path.c_str(), bytes, &written) &&
        written == bytes) {
        thread = CreateRemoteThread(
            process, nullptr, 0,
            reinterpret_cast<LPTHREAD_START_ROUTINE>(reinterpret_cast<void*>(load_library)),
            remote_path, 0, nullptr);
    }
    DWORD answer = 0;
    if (thread != nullptr) {
        WaitForSingleObject(thread, INFINITE);
        GetExitCodeThread(thread, &answer);
        CloseHandle(thread);
    }
    // The memory is freed only once the thread has ended: LoadLibraryW reads the path from it.
    VirtualFreeEx(process, remote_path, 0, MEM_RELEASE);
    if (thread == nullptr) {
        return false;
    }
    // The thread's exit code is the low half of the module's address, which can be 0 for a
    // module that did load: a 0 is checked in the client's module list.
    return answer != 0 || HasModule(pid, module_name).value_or(false);
}

}  // namespace standin
