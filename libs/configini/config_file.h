#pragma once
// The few file operations that loading a config needs. Paths are UTF-8 (WTF-8 on Windows).

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

namespace configini {

// Something (a file, a folder, anything else) is at `path`.
bool PathExists(std::string_view path);

// The path exists but cannot be opened for reading: a folder, or a file that another program
// holds locked.
struct NotReadable {};

struct ReadFailure {
    std::string description;
};

// Every byte of the file at `path`.
std::variant<std::string, NotReadable, ReadFailure> ReadFileBytes(std::string_view path);

// The file's text, decoded from the ANSI code page (ansi_text.h). Outside Windows it is decoded
// as it is read, so that a large file's bytes never stand beside its text.
std::variant<std::string, NotReadable, ReadFailure> ReadFileText(std::string_view path);

struct FileFactsRaw {
    std::int64_t size = 0;
    double last_modified = 0;  // seconds since 1970-01-01 UTC
};

std::variant<FileFactsRaw, ReadFailure> StatPath(std::string_view path);

}  // namespace configini
