/*
 * Finds files by a module's own path and reads the start of one. ModulePath feeds ModuleFolder and
 * SiblingPath, which cut its result, and ReadSiblingFile opens what SiblingPath builds. An empty
 * path signals failure along that chain.
 */
#include "sibling_file_win32.h"

namespace standin {

std::wstring ModulePath(HMODULE module) {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length =
            GetModuleFileNameW(module, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0) {
            return {};
        }
        // A path that fills the buffer may have been cut short.
        if (length < path.size()) {
            path.resize(length);
            return path;
        }
        // 260 characters grow to 520, then 1040, until the path fits with its terminator.
        path.resize(path.size() * 2);
    }
}

std::wstring ModuleFolder(HMODULE module) {
    const std::wstring path = ModulePath(module);
    const std::size_t cut = path.find_last_of(L'\\');
    return cut == std::wstring::npos ? std::wstring() : path.substr(0, cut);
}

std::wstring SiblingPath(const wchar_t* extension, HMODULE module) {
    std::wstring path = ModulePath(module);
    const std::size_t name = path.find_last_of(L'\\') + 1;  // 0 without a backslash
    const std::size_t dot = path.find_last_of(L'.');
    // A dot before the name belongs to a folder: C:\v1.2\tool loses nothing and just gains the
    // extension.
    if (dot != std::wstring::npos && dot >= name) {
        path.resize(dot);
    }
    return path.empty() ? path : path + extension;
}

std::optional<std::string> ReadSiblingFile(const wchar_t* extension) {
    const std::wstring path = SiblingPath(extension);
    if (path.empty()) {
        return std::nullopt;
    }
    const HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return std::nullopt;
    }
    char text[64];
    DWORD read = 0;
    const BOOL ok = ReadFile(file, text, sizeof text, &read, nullptr);
    CloseHandle(file);
    // A failed read gives an empty string, not nullopt, so the file still counts as present.
    return std::string(text, ok ? read : 0);
}

std::string Trimmed(const std::string& text) {
    constexpr const char* kBlanks = " \t\r\n";
    const std::size_t first = text.find_first_not_of(kBlanks);
    if (first == std::string::npos) {
        return {};
    }
    // A non-blank exists here, so the last search cannot fail: " 5\r\n" has first 1 and last 1,
    // hence length 1.
    return text.substr(first, text.find_last_not_of(kBlanks) + 1 - first);
}

}  // namespace standin
