#include "reading_window.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "ansi_text.h"
#include "byte_search.h"

namespace configini {
namespace {

bool IsLineEnd(char c) {
    return c == '\n' || c == '\r';
}

// The bytes that both texts begin with, compared a block at a time.
std::size_t CommonPrefix(std::string_view a, std::string_view b) {
    constexpr std::size_t kBlock = 4096;
    const std::size_t size = std::min(a.size(), b.size());
    std::size_t at = 0;
    while (at + kBlock <= size && std::memcmp(a.data() + at, b.data() + at, kBlock) == 0) {
        at += kBlock;
    }
    while (at < size && a[at] == b[at]) {
        ++at;
    }
    return at;
}

// The bytes that both end with, at most `limit`.
std::size_t CommonSuffix(std::string_view a, std::string_view b, std::size_t limit) {
    constexpr std::size_t kBlock = 4096;
    std::size_t count = 0;
    while (count + kBlock <= limit &&
           std::memcmp(a.data() + a.size() - count - kBlock, b.data() + b.size() - count - kBlock,
                       kBlock) == 0) {
        count += kBlock;
    }
    while (count < limit && a[a.size() - 1 - count] == b[b.size() - 1 - count]) {
        ++count;
    }
    return count;
}

// The end of the line that begins at `at`, without its line end.
std::size_t ContentEnd(std::string_view text, std::size_t at) {
    const char* const end = text.data() + text.size();
    return static_cast<std::size_t>(FindFirstOf<'\n', '\r'>(text.data() + at, end) - text.data());
}

// The line [at, content_end) is a header with nothing before its '[': the reader's header
// rule, "[", at least one character, then a "]", on the decoded text.
bool IsHeaderAtLineStart(std::string_view text, std::size_t at, std::size_t content_end) {
    if (at >= text.size() || text[at] != '[') {
        return false;
    }
    const std::string line = DecodeAnsi(text.substr(at, content_end - at));
    return line.find(']', 2) != std::string::npos;
}

}  // namespace

ReadingWindow FindReadingWindow(std::string_view before, std::string_view after) {
    const std::size_t prefix = CommonPrefix(before, after);
    const std::size_t suffix =
        CommonSuffix(before, after, std::min(before.size(), after.size()) - prefix);
    ReadingWindow window{0, before.size(), after.size()};
    // Back from the first difference: a line that begins at `start` and ends, line end and all,
    // before it. A line begins after an LF, or after a CR that no LF follows.
    for (std::size_t end = prefix; end > 0;) {
        std::size_t start = end;
        while (start > 0 && !IsLineEnd(before[start - 1])) {
            --start;
        }
        if (start < before.size() &&
            (start == 0 || before[start - 1] == '\n' || before[start] != '\n')) {
            const std::size_t content_end = ContentEnd(before, start);
            std::size_t next = content_end;
            if (next < before.size()) {
                next += before.substr(next).starts_with("\r\n") ? 2 : 1;
            }
            if (next <= prefix && IsHeaderAtLineStart(before, start, content_end)) {
                window.begin = start;
                break;
            }
        }
        if (start == 0) {
            break;
        }
        end = start - 1;
    }
    // Forward from the last difference: a line whose first byte and the line end before it are
    // both in the common end, so that it begins a line in both texts.
    const std::size_t changed_end = before.size() - suffix;
    for (std::size_t at = changed_end; at < before.size(); ++at) {
        if (!IsLineEnd(before[at]) || at + 1 >= before.size()) {
            continue;
        }
        const std::size_t start = at + 1;
        if (before[at] == '\r' && before[start] == '\n') {
            continue;
        }
        const std::size_t content_end = ContentEnd(before, start);
        if (IsHeaderAtLineStart(before, start, content_end)) {
            window.before_end = start;
            window.after_end = start + after.size() - before.size();
            break;
        }
        at = content_end - 1;
    }
    return window;
}

}  // namespace configini
