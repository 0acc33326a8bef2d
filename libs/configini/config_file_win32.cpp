/*
 * Answers whether a path exists, what its file holds, and its size and last write time, through
 * the wide-character Win32 calls. Each path goes through WidePath first, and a failed call's error
 * code is turned into readable text by SystemError. ReadFileLines rests on ReadFileBytes, so both
 * share its sharing mode, its size limit and its split between NotReadable (the open failed) and
 * ReadFailure (a later step failed).
 */
#include <windows.h>

#include <climits>
#include <string>

#include "ansi_text.h"
#include "config_file.h"
#include "wtf8.h"

namespace configini {
namespace {

// Paths arrive as WTF-8; std::filesystem::path(std::string) would take them as ANSI instead.
std::wstring WidePath(std::string_view path) {
    const std::u16string wide = wtf8::ToUtf16(path);
    // wchar_t is 16 bits wide on Windows, so the UTF-16 units carry over one for one.
    return std::wstring(reinterpret_cast<const wchar_t*>(wide.data()), wide.size());
}

// The caller passes the code from GetLastError() as an argument, so it is fetched before any call
// made here can overwrite it. The number stays in the message even when the system has no text for
// it.
std::string SystemError(const char* call, DWORD error) {
    wchar_t* text = nullptr;
    // With ALLOCATE_BUFFER the system allocates the text and stores its address in `text`, hence
    // the cast and the LocalFree below. IGNORE_INSERTS leaves placeholders such as %1 alone, as no
    // arguments are passed for them.
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::string message = std::string(call) + " failed with error " + std::to_string(error);
    if (length > 0 && text) {
        std::u16string_view wide(reinterpret_cast<const char16_t*>(text), length);
        // System messages end in a full stop and a line break: "Access is denied.\r\n" becomes
        // "Access is denied", which fits inside a longer sentence.
        while (!wide.empty() && (wide.back() == u'\r' || wide.back() == u'\n' ||
                                 wide.back() == u' ' || wide.back() == u'.')) {
            wide.remove_suffix(1);
        }
        message += ": " + wtf8::FromUtf16(wide);
    }
    if (text) {
        LocalFree(text);
    }
    return message;
}

// Owns one handle and closes it on every return path. Copying is deleted because two owners would
// close the same handle twice.
class FileHandle {
  public:
    explicit FileHandle(HANDLE handle) : handle_(handle) {}
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;
    ~FileHandle() {
        if (handle_ != INVALID_HANDLE_VALUE) {
            CloseHandle(handle_);
        }
    }
    HANDLE get() const { return handle_; }

  private:
    HANDLE handle_;
};

// FILETIME counts ticks of 100 ns from 1601, so 10,000,000 make a second: 116444736010000000 ticks
// give 1.0. The subtraction is signed, so that a time before 1970 comes out negative instead of
// wrapping round.
double FileTimeToUnixSeconds(const FILETIME& time) {
    ULARGE_INTEGER ticks{};
    ticks.LowPart = time.dwLowDateTime;
    ticks.HighPart = time.dwHighDateTime;
    constexpr long long kTicksFrom1601To1970 = 116444736000000000LL;
    return static_cast<double>(static_cast<long long>(ticks.QuadPart) - kTicksFrom1601To1970) / 1e7;
}

}  // namespace

bool PathExists(std::string_view path) {
    return GetFileAttributesW(WidePath(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::variant<std::string, NotReadable, ReadFailure> ReadFileBytes(std::string_view path) {
    // Other programs may keep the file open for writing (an editor); share everything so that
    // only a real lock stops the read. A folder fails here: it needs backup semantics.
    const FileHandle file(CreateFileW(WidePath(path).c_str(), GENERIC_READ,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    // Any failure to open ends here, a missing file included, and the error code is dropped.
    if (file.get() == INVALID_HANDLE_VALUE) {
        return NotReadable{};
    }
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(file.get(), &size)) {
        return ReadFailure{SystemError("GetFileSizeEx", GetLastError())};
    }
    if (size.QuadPart > INT_MAX) {
        return ReadFailure{"the file is larger than 2 GiB"};
    }
    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(size.QuadPart));
    char buffer[1 << 16];
    for (;;) {
        DWORD got = 0;
        if (!ReadFile(file.get(), buffer, sizeof buffer, &got, nullptr)) {
            return ReadFailure{SystemError("ReadFile", GetLastError())};
        }
        if (got == 0) {
            return bytes;
        }
        // Writers are let in by the sharing mode, so the file can grow after its size was taken;
        // the limit is checked again before each append.
        if (bytes.size() + got > static_cast<std::size_t>(INT_MAX)) {
            return ReadFailure{"the file is larger than 2 GiB"};
        }
        bytes.append(buffer, got);
    }
}

std::optional<std::variant<NotReadable, ReadFailure>> ReadFileLines(
    std::string_view path, const std::function<bool(std::string_view)>& take) {
    // The whole file at once: the ANSI code page may take two bytes for one character.
    auto bytes = ReadFileBytes(path);
    if (auto* content = std::get_if<std::string>(&bytes)) {
        const std::string text = DecodeAnsi(*content);
        // An empty file never reaches `take`. Its result is not needed, since no second piece
        // follows.
        if (!text.empty()) {
            take(text);
        }
        return std::nullopt;
    }
    if (auto* failure = std::get_if<ReadFailure>(&bytes)) {
        return *failure;
    }
    return NotReadable{};
}

std::variant<FileFactsRaw, ReadFailure> StatPath(std::string_view path) {
    WIN32_FILE_ATTRIBUTE_DATA facts{};
    if (!GetFileAttributesExW(WidePath(path).c_str(), GetFileExInfoStandard, &facts)) {
        return ReadFailure{SystemError("GetFileAttributesExW", GetLastError())};
    }
    ULARGE_INTEGER size{};
    size.LowPart = facts.nFileSizeLow;
    size.HighPart = facts.nFileSizeHigh;
    return FileFactsRaw{static_cast<std::int64_t>(size.QuadPart),
                        FileTimeToUnixSeconds(facts.ftLastWriteTime)};
}

}  // namespace configini
