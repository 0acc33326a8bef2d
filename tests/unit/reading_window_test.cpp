/*
 * Gives FindReadingWindow pairs of texts, before and after an edit, and checks the three offsets
 * it returns: one beginning that serves both texts, and an end for each, since an edit can change
 * the length. The cases hold no expected numbers: they name the header where the window begins and
 * the one where it ends, and LineStartingWith turns these into positions. A last check,
 * independent of those names, compares what lies outside the window byte for byte.
 */
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "reading_window.h"

namespace configini {
namespace {

// An edit, and where its window must begin and end in the text before it: at the line that
// begins with `begins_at` (empty: the file's start) and at the line that begins with `ends_at`
// (empty: the file's end).
struct WindowCase {
    const char* what;
    std::string_view before;
    std::string_view after;
    std::string_view begins_at;
    std::string_view ends_at;
};

// An empty `line` gives `none`, so the caller chooses which edge of the file that means: 0 for a
// beginning, the text's size for an end.
std::size_t LineStartingWith(std::string_view text, std::string_view line, std::size_t none) {
    if (line.empty()) {
        return none;
    }
    // This takes the first match anywhere in the text, not just at a line's start, so a case's
    // marker must not occur earlier inside another line.
    const std::size_t found = text.find(line);
    EXPECT_NE(found, std::string_view::npos) << line;
    return found;
}

TEST(ReadingWindow, IsBoundedByHeadersAtTheStartOfALine) {
    const WindowCase cases[] = {
        {"a value in the middle section", "[a]\nx = 1\n[b]\ny = 2\n[c]\nz = 3\n",
         "[a]\nx = 1\n[b]\ny = 20\n[c]\nz = 3\n", "[b]", "[c]"},
        {"CR LF", "[a]\r\nx = 1\r\n[b]\r\ny = 2\r\n[c]\r\nz = 3\r\n",
         "[a]\r\nx = 1\r\n[b]\r\ny = 20\r\n[c]\r\nz = 3\r\n", "[b]", "[c]"},
        {"CR alone", "[a]\rx = 1\r[b]\ry = 2\r[c]\rz = 3\r",
         "[a]\rx = 1\r[b]\ry = 20\r[c]\rz = 3\r", "[b]", "[c]"},
        {"the last section", "[a]\nx = 1\n[b]\ny = 2\n", "[a]\nx = 1\n[b]\ny = 20\n", "[b]", ""},
        {"no header before the change", "x = 1\n[b]\ny = 2\n", "x = 2\n[b]\ny = 2\n", "", "[b]"},
        {"an indented header bounds nothing", "  [a]\nx = 1\n  [b]\ny = 2\n[c]\n",
         "  [a]\nx = 10\n  [b]\ny = 2\n[c]\n", "", "[c]"},
        {"'[' without a ']' after a character is no header", "[a]\n[x = 1\ny = 2\n[x: 3\n[b]\n",
         "[a]\n[x = 1\ny = 4\n[x: 3\n[b]\n", "[a]", "[b]"},
        {"a header continued by the changed line's value is inside", "[a]\nx = 1\n  [c]\n[b]\n",
         "[a]\nx = 2\n  [c]\n[b]\n", "[a]", "[b]"},
        {"a line added after a header, which begins the window", "[a]\n[b]\n[c]\n",
         "[a]\nx = 1\n[b]\n[c]\n", "[a]", "[c]"},
        {"a section added at the end", "[a]\nx = 1\n[b]\ny = 2",
         "[a]\nx = 1\n[b]\ny = 2\n\n[n]\n"
         "z = 1",
         "[b]", ""},
        {"a header whose line the change reaches is not before it", "[a]\n[b]x = 1\n",
         "[a]\n[b]x = 2\n", "[a]", ""},
        {"the same text", "[a]\nx = 1\n[b]\n", "[a]\nx = 1\n[b]\n", "[b]", ""},
    };
    for (const WindowCase& each : cases) {
        SCOPED_TRACE(each.what);
        const ReadingWindow window = FindReadingWindow(each.before, each.after);
        EXPECT_EQ(window.begin, LineStartingWith(each.before, each.begins_at, 0));
        EXPECT_EQ(window.before_end,
                  LineStartingWith(each.before, each.ends_at, each.before.size()));
        // The end is looked up again in the new text: in the first case "[c]" is at 20 before the
        // edit and at 21 after it, because "2" became "20", while the window begins at 10 in both.
        EXPECT_EQ(window.after_end, LineStartingWith(each.after, each.ends_at, each.after.size()));
        // Outside the window the two texts are the same bytes.
        ASSERT_LE(window.begin, window.before_end);
        ASSERT_LE(window.begin, window.after_end);
        EXPECT_EQ(each.before.substr(0, window.begin), each.after.substr(0, window.begin));
        EXPECT_EQ(each.before.substr(window.before_end), each.after.substr(window.after_end));
    }
}

}  // namespace
}  // namespace configini
