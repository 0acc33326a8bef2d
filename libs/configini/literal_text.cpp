/*
 * Turns the body of one quoted text into its characters. ScanText copies plain characters in whole
 * runs and stops only at the quote, a backslash or a line feed; unless the text is raw, a
 * backslash goes to DecodeEscape, which appends the result and says where scanning resumes. Both
 * report through TextScan, and on a fault the buffer may already hold the part decoded so far.
 */
#include "literal_text.h"

#include "wtf8.h"

namespace configini {
namespace {

int HexValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

bool IsOctal(char c) {
    return c >= '0' && c <= '7';
}

// TextScan keeps only the pointer, so the fault must be a string that outlives the call, such as a
// literal.
TextScan Fail(std::size_t at, const char* fault) {
    return TextScan{false, at, fault};
}

// Decodes the escape whose letter is at `at` (just past the backslash). Returns the offset
// after the escape, or a fault. An escape Python does not know keeps its backslash: the letter
// itself is then read as an ordinary character by the caller.
TextScan DecodeEscape(std::string_view s, std::size_t at, std::string& out) {
    const char c = s[at];
    switch (c) {
        // A backslash before a line feed joins the two lines: nothing is appended, and even a
        // single-quoted text may go on this way.
        case '\n':
            return TextScan{true, at + 1, ""};
        case '\\':
        case '\'':
        case '"':
            out += c;
            return TextScan{true, at + 1, ""};
        case 'a':
            out += '\a';
            return TextScan{true, at + 1, ""};
        case 'b':
            out += '\b';
            return TextScan{true, at + 1, ""};
        case 'f':
            out += '\f';
            return TextScan{true, at + 1, ""};
        case 'n':
            out += '\n';
            return TextScan{true, at + 1, ""};
        case 'r':
            out += '\r';
            return TextScan{true, at + 1, ""};
        case 't':
            out += '\t';
            return TextScan{true, at + 1, ""};
        case 'v':
            out += '\v';
            return TextScan{true, at + 1, ""};
        case 'N':
            return Fail(at - 1,
                        "\\N{...} escapes are not supported (Unicode names are not decoded)");
        default:
            break;
    }
    if (IsOctal(c)) {
        // Up to three octal digits; above 0o377 the value is still taken as a code point.
        char32_t value = 0;
        // The digit limit decides where the escape ends: \101 gives 65, "A", while \1014 gives "A"
        // and then a plain "4".
        std::size_t i = at;
        for (; i < s.size() && i < at + 3 && IsOctal(s[i]); ++i) {
            value = value * 8 + static_cast<char32_t>(s[i] - '0');
        }
        wtf8::Append(out, value);
        return TextScan{true, i, ""};
    }
    std::size_t digits = 0;
    const char* truncated = "";
    if (c == 'x') {
        digits = 2, truncated = "truncated \\xXX escape";
    } else if (c == 'u') {
        digits = 4, truncated = "truncated \\uXXXX escape";
    } else if (c == 'U') {
        digits = 8, truncated = "truncated \\UXXXXXXXX escape";
    } else {
        // The end stays at the letter, not past it, so \d yields the backslash here and the "d"
        // from the caller's next run.
        out += '\\';
        return TextScan{true, at, ""};
    }
    char32_t value = 0;
    for (std::size_t i = 1; i <= digits; ++i) {
        // The end of the source counts as a bad digit, and so does a closing quote that comes too
        // early, as in '\x4'.
        const int h = at + i < s.size() ? HexValue(s[at + i]) : -1;
        if (h < 0) {
            return Fail(at - 1, truncated);
        }
        value = value * 16 + static_cast<char32_t>(h);
    }
    // Eight hex digits just fill 32 bits, so the value cannot have wrapped before this check.
    if (value > 0x10FFFF) {
        return Fail(at - 1, "\\U escape above U+10FFFF");
    }
    wtf8::Append(out, value);
    return TextScan{true, at + 1 + digits, ""};
}

}  // namespace

TextScan ScanText(std::string_view s, std::size_t body, TextForm form, std::string& out) {
    const char* unterminated =
        form.triple ? "unterminated triple-quoted string" : "unterminated string";
    std::size_t at = body;
    std::size_t run = at;  // start of plain characters not yet copied
    while (true) {
        if (at >= s.size()) {
            return Fail(body, unterminated);
        }
        const char c = s[at];
        if (c != form.quote && c != '\\' && c != '\n') {
            ++at;
            continue;
        }
        // The pending run must go out before anything is appended below, or the characters would
        // change order.
        out.append(s.data() + run, at - run);
        if (c == form.quote) {
            if (!form.triple) {
                return TextScan{true, at + 1, ""};
            }
            // Fewer than three quotes in a row are content; they are added one at a time, each
            // tested afresh.
            if (at + 2 < s.size() && s[at + 1] == c && s[at + 2] == c) {
                return TextScan{true, at + 3, ""};
            }
            out += c;
            run = ++at;
        } else if (c == '\n') {
            if (!form.triple) {
                return Fail(body, unterminated);
            }
            out += c;
            run = ++at;
        } else if (at + 1 >= s.size()) {
            // Past this check a character follows the backslash, which both the raw branch and
            // DecodeEscape read without a test of their own.
            return Fail(body, unterminated);
        } else if (form.raw) {
            // The backslash shields the next character from ending the text, but both stay.
            out += c;
            out += s[at + 1];
            run = at += 2;
        } else {
            const TextScan escape = DecodeEscape(s, at + 1, out);
            if (!escape.ok) {
                return escape;
            }
            run = at = escape.end;
        }
    }
}

}  // namespace configini
