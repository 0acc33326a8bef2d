#include "error_log.h"

#include <cstdio>

namespace shell {

namespace {

constexpr std::string_view kLineBreak = "\r\n";

// A report line must stay one line in the file: a message with its own line breaks (an
// exception's what() may have them) would otherwise end in a bare LF or break the layout.
void AppendLine(std::string& out, std::string_view line) {
    for (std::size_t at = 0; at < line.size(); ++at) {
        const char c = line[at];
        if (c == '\r') {
            if (at + 1 < line.size() && line[at + 1] == '\n') {
                ++at;
            }
            out += kLineBreak;
        } else if (c == '\n') {
            out += kLineBreak;
        } else {
            out += c;
        }
    }
    out += kLineBreak;
}

// The rows of "=" match the header in characters, not bytes: a UTF-8 sequence counts once.
std::size_t CharacterCount(std::string_view text) {
    std::size_t count = 0;
    for (const char c : text) {
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) {
            ++count;
        }
    }
    return count;
}

}  // namespace

std::string ErrorLogHeader(std::string_view name, const std::tm& local_time) {
    // Formatted by hand rather than by strftime: the year must have four digits whatever the
    // C library does with years before 1000, and no locale may change the layout.
    char stamp[64];
    std::snprintf(stamp, sizeof stamp, "[%02d/%02d/%04d ~%02d:%02d:%02d]", local_time.tm_mday,
                  local_time.tm_mon + 1, local_time.tm_year + 1900, local_time.tm_hour,
                  local_time.tm_min, local_time.tm_sec);
    std::string header = "[";
    header += name;
    header += "] ";
    header += stamp;
    return header;
}

std::string FormatErrorRecord(std::string_view name, const std::tm& local_time,
                              const std::vector<std::string>& report_lines) {
    const std::string header = ErrorLogHeader(name, local_time);
    const std::string rule(CharacterCount(header), '=');
    std::string record;
    record += header;
    record += kLineBreak;
    record += rule;
    record += kLineBreak;
    for (const std::string& line : report_lines) {
        AppendLine(record, line);
    }
    record += rule;
    record += kLineBreak;
    record += kLineBreak;
    return record;
}

std::string ErrorLogPath(std::string_view here, std::string_view basename) {
    std::string path(here);
    path += '\\';
    path += basename;
    path += "_errors.log";
    return path;
}

}  // namespace shell
