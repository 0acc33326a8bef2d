#include "journal_win32.h"

#include <windows.h>

#include <string>

namespace standin {
namespace {

std::wstring ModulePath() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0) {
            return {};
        }
        if (length < path.size()) {
            path.resize(length);
            return path;
        }
        path.resize(path.size() * 2);
    }
}

std::string Utf8(const std::wstring& text) {
    if (text.empty()) {
        return {};
    }
    int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr,
                                   0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size,
                        nullptr, nullptr);
    return out;
}

std::wstring Wide(const std::string& text) {
    if (text.empty()) {
        return {};
    }
    int size =
        MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring out(static_cast<std::size_t>(size), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size);
    return out;
}

std::string ReadSmallFile(const std::wstring& path) {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return {};
    }
    char buffer[4096];
    DWORD read = 0;
    BOOL ok = ReadFile(file, buffer, sizeof(buffer), &read, nullptr);
    CloseHandle(file);
    return ok ? std::string(buffer, read) : std::string();
}

std::wstring JournalPath(const std::wstring& folder) {
    std::string named = ReadSmallFile(folder + L"\\standin-journal.txt");
    std::size_t end = named.find_first_of("\r\n");
    if (end != std::string::npos) {
        named.resize(end);
    }
    if (!named.empty()) {
        return Wide(named);
    }
    return folder + L"\\standin.journal";
}

std::wstring CurrentFolder() {
    DWORD needed = GetCurrentDirectoryW(0, nullptr);
    std::wstring folder(needed, L'\0');
    DWORD length = GetCurrentDirectoryW(needed, folder.data());
    folder.resize(length < needed ? length : 0);
    return folder;
}

std::wstring LocalTime() {
    SYSTEMTIME now;
    GetLocalTime(&now);
    wchar_t text[64];
    wsprintfW(text, L"%04u-%02u-%02u %02u:%02u:%02u.%03u", now.wYear, now.wMonth, now.wDay,
              now.wHour, now.wMinute, now.wSecond, now.wMilliseconds);
    return text;
}

// FILETIME ticks, so that lines sort by it as numbers. Lines are written in whatever order the
// processes get round to it, which need not be the order they were started in.
std::wstring CreationTicks() {
    FILETIME created{}, exited{}, kernel{}, user{};
    if (!GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user)) {
        return L"0";
    }
    return std::to_wstring((static_cast<unsigned long long>(created.dwHighDateTime) << 32) |
                           created.dwLowDateTime);
}

// The mutex that all writers of one journal share: named after the journal's full path,
// lower-cased since Windows paths ignore case, with its backslashes replaced since a mutex
// name may hold none beyond its namespace. A path too long for a name is replaced by its hash.
std::wstring WriterMutexName(const std::wstring& journal) {
    std::wstring full(GetFullPathNameW(journal.c_str(), 0, nullptr, nullptr), L'\0');
    const DWORD length = full.empty() ? 0
                                      : GetFullPathNameW(journal.c_str(),
                                                         static_cast<DWORD>(full.size()),
                                                         full.data(), nullptr);
    full.resize(length < full.size() ? length : 0);
    if (full.empty()) {
        full = journal;
    }
    CharLowerBuffW(full.data(), static_cast<DWORD>(full.size()));
    for (wchar_t& c : full) {
        if (c == L'\\') {
            c = L'/';
        }
    }
    std::wstring name = L"standin-journal:" + full;
    if (name.size() < MAX_PATH) {
        return name;
    }
    unsigned long long hash = 14695981039346656037ull;
    for (wchar_t c : full) {
        hash = (hash ^ c) * 1099511628211ull;
    }
    return L"standin-journal#" + std::to_wstring(hash);
}

// FILE_APPEND_DATA puts the whole line at the end. A sharing clash with a reader is waited out
// briefly.
void AppendToFile(const std::wstring& path, const std::string& bytes) {
    for (int attempt = 0; attempt < 50; ++attempt) {
        HANDLE file = CreateFileW(path.c_str(), FILE_APPEND_DATA,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE) {
            DWORD written = 0;
            WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
            CloseHandle(file);
            return;
        }
        Sleep(20);
    }
}

}  // namespace

void WriteJournalLine() {
    std::wstring self = ModulePath();
    std::size_t cut = self.find_last_of(L'\\');
    std::wstring folder = cut == std::wstring::npos ? std::wstring() : self.substr(0, cut);
    std::wstring image = cut == std::wstring::npos ? self : self.substr(cut + 1);

    std::wstring line = image + L"\t" + std::to_wstring(GetCurrentProcessId()) + L"\t" +
                        CurrentFolder() + L"\t" + GetCommandLineW() + L"\t" + LocalTime() + L"\t" +
                        CreationTicks() + L"\r\n";
    std::string bytes = Utf8(line);

    // Many copies may start at once, and Wine can lose one of several appends to a file made at
    // the same moment, whatever the share mode: the writers take turns on a mutex named after
    // the journal. A writer killed while it holds the mutex leaves it abandoned, which the next
    // one owns all the same. Should the mutex never come, the line is still written: a line
    // lost now and then is noticed by the tests, a stand-in that hangs at its start is worse.
    std::wstring journal = JournalPath(folder);
    HANDLE turn = CreateMutexW(nullptr, FALSE, WriterMutexName(journal).c_str());
    bool owned = false;
    if (turn != nullptr) {
        const DWORD waited = WaitForSingleObject(turn, 30000);
        owned = waited == WAIT_OBJECT_0 || waited == WAIT_ABANDONED;
    }
    AppendToFile(journal, bytes);
    if (owned) {
        ReleaseMutex(turn);
    }
    if (turn != nullptr) {
        CloseHandle(turn);
    }
}

}  // namespace standin
