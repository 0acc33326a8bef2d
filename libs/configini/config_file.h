#pragma once
// The few file operations that loading a config needs. Paths are UTF-8 (WTF-8 on Windows).

#include <cstdint>
#include <functional>
#include <optional>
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

// The file's text, decoded from the ANSI code page (ansi_text.h), handed to `take` in pieces of
// whole lines (ini_reader.h's IniReader takes them so) until the file ends or `take` returns
// false. Outside Windows the file is decoded as it is read, so that neither its bytes nor its
// text ever stand whole in memory; on Windows, where the code page may take two bytes for one
// character, the text is decoded whole and handed over in one piece. Nothing when the file was
// read, or `take` stopped it.
std::optional<std::variant<NotReadable, ReadFailure>> ReadFileLines(
    std::string_view path, const std::function<bool(std::string_view)>& take);

struct FileFactsRaw {
    std::int64_t size = 0;
    double last_modified = 0;  // seconds since 1970-01-01 UTC
};

std::variant<FileFactsRaw, ReadFailure> StatPath(std::string_view path);

}  // namespace configini
