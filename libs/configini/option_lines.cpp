#include "option_lines.h"

#include <optional>
#include <string>

#include "ansi_text.h"
#include "byte_search.h"
#include "ini_reader.h"

namespace configini {
namespace {

bool IsAsciiBlank(unsigned char c) {
    return c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r' || c == ' ' ||
           (c >= 0x1C && c <= 0x1F);
}

// The no-break space is the one blank beyond ASCII, a single byte in the western code page and
// absent from some others.
std::string_view NoBreakSpace() {
    static const std::string bytes = EncodeAnsi("\xC2\xA0").value_or(std::string());
    return bytes;
}

// The blank at `at`: its length in bytes, or 0 when there is none.
std::size_t BlankAt(std::string_view text, std::size_t at) {
    if (at >= text.size()) {
        return 0;
    }
    if (IsAsciiBlank(static_cast<unsigned char>(text[at]))) {
        return 1;
    }
    const std::string_view nbsp = NoBreakSpace();
    return !nbsp.empty() && text.substr(at).starts_with(nbsp) ? nbsp.size() : 0;
}

// The blank that ends text[begin, end): its length, or 0.
std::size_t BlankBefore(std::string_view text, std::size_t begin, std::size_t end) {
    if (end <= begin) {
        return 0;
    }
    if (IsAsciiBlank(static_cast<unsigned char>(text[end - 1]))) {
        return 1;
    }
    const std::string_view nbsp = NoBreakSpace();
    return !nbsp.empty() && end - begin >= nbsp.size() &&
                   text.substr(end - nbsp.size(), nbsp.size()) == nbsp
               ? nbsp.size()
               : 0;
}

bool IsAscii(std::string_view text) {
    for (const char c : text) {
        if (static_cast<unsigned char>(c) >= 0x80) {
            return false;
        }
    }
    return true;
}

std::string Decoded(std::string_view bytes) {
    return IsAscii(bytes) ? std::string(bytes) : DecodeAnsi(bytes);
}

// One line of the file: its text [begin, content_end) and its line end up to `next`.
struct Line {
    std::size_t begin = 0;
    std::size_t content_end = 0;
    std::size_t next = 0;
};

// The first CR or LF at or after `at`, or the end. (string_view's find_first_of would call
// memchr once for every byte.)
std::size_t FindLineEnd(std::string_view bytes, std::size_t at) {
    const char* const end = bytes.data() + bytes.size();
    return static_cast<std::size_t>(FindFirstOf<'\n', '\r'>(bytes.data() + at, end) - bytes.data());
}

Line LineAt(std::string_view bytes, std::size_t at) {
    Line line{at, at, at};
    line.content_end = FindLineEnd(bytes, at);
    line.next = line.content_end;
    if (line.next < bytes.size()) {
        const bool crlf = bytes[line.next] == '\r' && line.next + 1 < bytes.size() &&
                          bytes[line.next + 1] == '\n';
        line.next += crlf ? 2 : 1;
    }
    return line;
}

// The reader's header rule: "[", at least one character, then everything up to the first "]".
std::optional<std::string> HeaderName(std::string_view line_bytes) {
    if (!line_bytes.starts_with('[')) {
        return std::nullopt;
    }
    const std::string stripped = Decoded(line_bytes);
    const std::size_t close = stripped.find(']', 2);
    if (close == std::string::npos) {
        return std::nullopt;
    }
    return stripped.substr(1, close - 1);
}

}  // namespace

OptionLines FindOptionLines(std::string_view bytes, std::string_view section,
                            std::string_view option) {
    OptionLines found;
    const std::string wanted = LowerOptionName(option);
    bool in_section = false;  // the lines are the wanted section's
    bool pending = false;     // an option that deeper lines would continue
    bool pending_is_wanted = false;
    std::size_t indent_level = 0;
    std::vector<ByteRange> empty_lines;  // since the pending value's last line
    // Where a new option would go: right after a header, and the indentation there.
    bool insert_after_header = false;
    std::size_t insert_indent = 0;
    for (std::size_t at = 0; at < bytes.size();) {
        const Line line = LineAt(bytes, at);
        at = line.next;
        std::size_t first = line.begin;
        std::size_t indent = 0;
        while (const std::size_t blank = BlankAt(bytes.substr(0, line.content_end), first)) {
            first += blank;
            ++indent;
        }
        if (first == line.content_end) {
            if (pending) {
                empty_lines.push_back({line.begin, line.next});
            }
            continue;
        }
        if (bytes[first] == '#' || bytes[first] == ';') {
            continue;
        }
        if (pending && indent > indent_level) {
            if (pending_is_wanted) {
                found.continuation.insert(found.continuation.end(), empty_lines.begin(),
                                          empty_lines.end());
                found.continuation.push_back({line.begin, line.next});
            }
            if (in_section) {
                found.insert_at = line.next;
            }
            empty_lines.clear();
            continue;
        }
        pending = false;
        pending_is_wanted = false;
        empty_lines.clear();
        indent_level = indent;
        // The reader strips the right side too; a header's ']' is no blank, so it is found
        // either way.
        const std::string_view rest = bytes.substr(first, line.content_end - first);
        if (const std::optional<std::string> name = HeaderName(rest)) {
            // A new line right after the wanted section's header must not be indented less than
            // this header, or the header would continue the new line's value.
            if (in_section && insert_after_header && indent > insert_indent) {
                found.indent = bytes.substr(line.begin, first - line.begin);
                insert_indent = indent;
            }
            if (found.section_found && section != "DEFAULT") {
                break;  // the section has ended, and no other opens twice in a text that loads
            }
            in_section = *name == section;
            if (in_section) {
                found.section_found = true;
                found.insert_at = line.next;
                found.indent = bytes.substr(line.begin, first - line.begin);
                insert_indent = indent;
                insert_after_header = true;
            }
            continue;
        }
        // In a text that loads, any other line is an option's: only the wanted section's need
        // a closer look.
        pending = true;
        if (!in_section) {
            continue;
        }
        std::size_t delimiter = 0;
        while (delimiter < rest.size() && rest[delimiter] != '=' && rest[delimiter] != ':') {
            ++delimiter;
        }
        std::size_t name_end = first + delimiter;
        while (const std::size_t blank = BlankBefore(bytes, first, name_end)) {
            name_end -= blank;
        }
        std::size_t last = line.content_end;
        while (const std::size_t blank = BlankBefore(bytes, first, last)) {
            last -= blank;
        }
        found.insert_at = line.next;
        found.indent = bytes.substr(line.begin, first - line.begin);
        insert_after_header = false;
        if (found.option_found ||
            LowerOptionName(Decoded(bytes.substr(first, name_end - first))) != wanted) {
            continue;
        }
        found.option_found = true;
        pending_is_wanted = true;
        std::size_t value_begin = first + delimiter + 1;
        while (const std::size_t blank =
                   BlankAt(bytes.substr(0, line.content_end), value_begin)) {
            value_begin += blank;
        }
        found.value = {value_begin, std::max(value_begin, last)};
    }
    return found;
}

std::string_view FirstLineBreak(std::string_view bytes) {
    const std::size_t found = bytes.find_first_of("\r\n");
    if (found == std::string_view::npos || bytes[found] == '\n') {
        return "\n";
    }
    return bytes.substr(found + 1).starts_with('\n') ? "\r\n" : "\r";
}

bool LastLineIsBlank(std::string_view bytes) {
    std::size_t end = bytes.size();
    if (end > 0 && bytes[end - 1] == '\n') {
        --end;
    }
    if (end > 0 && bytes[end - 1] == '\r') {
        --end;
    }
    std::size_t begin = bytes.find_last_of("\r\n", end == 0 ? 0 : end - 1);
    begin = begin == std::string_view::npos || end == 0 ? 0 : begin + 1;
    std::size_t at = end;
    while (const std::size_t blank = BlankBefore(bytes, begin, at)) {
        at -= blank;
    }
    return at == begin;
}

}  // namespace configini
