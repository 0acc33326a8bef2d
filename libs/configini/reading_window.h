#pragma once
// The part of config.ini that an edit can make read differently, so that checking the edit
// reads that part again instead of the whole file.
//
// Two texts that are byte for byte the same before `begin` and after the window's ends are read
// the same outside the window, because the window is bounded by headers at the start of a line
// (or by the file's ends). Such a line is never the continuation of a value (that takes a line
// indented deeper than the option's, and nothing is shallower than no indentation) and it is
// a header whatever came before it, so the reader leaves any value there and starts a section
// afresh: it reads on from such a line as it would read a file that begins there. What carries
// over a header is only the names seen so far, which refuse a section or a DEFAULT option named
// twice; an edit that keeps the window's reading, but for one option, adds no name that the
// file had elsewhere when the file lacked that option (the caller makes sure of that).

#include <cstddef>
#include <string_view>

namespace configini {

struct ReadingWindow {
    std::size_t begin = 0;       // the same in both texts
    std::size_t before_end = 0;  // in the first text
    std::size_t after_end = 0;   // in the second
};

// `before` and `after` in the ANSI code page. The window starts at the last header line at the
// start of a line that ends before the texts first differ (else at 0), and ends where the first
// such header begins after the last byte in which they differ (else at their ends).
ReadingWindow FindReadingWindow(std::string_view before, std::string_view after);

}  // namespace configini
