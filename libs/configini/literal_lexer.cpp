/*
 * Each call of Lexer::Next yields one token: it skips blanks, comments and joined lines, deals
 * with punctuation itself and passes numbers, names and quoted texts to Number, NameOrText and
 * Text. They share the cursor at_, which these three move only once their token is accepted.
 * LineStart runs at the first token and after each unjoined line break, since the bracket depth in
 * level_ decides whether indentation and line breaks count. A failure comes back as a kError
 * token, with its description and position left in fault_ until the next failure overwrites it.
 */
#include "literal_lexer.h"

#include <array>
#include <charconv>
#include <cstdio>
#include <limits>
#include <system_error>

#include "literal_text.h"
#include "wtf8.h"

namespace configini {
namespace {

constexpr int kTabSize = 8;  // Python's tokenizer counts indentation with tab stops of eight

// Range checks keep the result independent of the locale and defined for negative char values,
// which std::isdigit does not promise.
bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}
bool IsLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool IsNameStart(char c) {
    return IsLetter(c) || c == '_';
}
// Non-ASCII bytes continue a name as Python's tokenizer lets them; such a name fails anyway.
bool IsNameChar(char c) {
    // Where char is signed, bytes from 0x80 up are negative, so without the cast this comparison
    // would never hold.
    return IsNameStart(c) || IsDigit(c) || static_cast<unsigned char>(c) >= 0x80;
}

// Gives -1 for a character that is no digit in `base`. The start value 99 exceeds every base used
// here, so other characters fail the last comparison: 'b' is 11 in base 16 but -1 in base 2.
int DigitValue(char c, int base) {
    int value = 99;
    if (IsDigit(c)) {
        value = c - '0';
    } else if (c >= 'a' && c <= 'f') {
        value = c - 'a' + 10;
    } else if (c >= 'A' && c <= 'F') {
        value = c - 'A' + 10;
    }
    return value < base ? value : -1;
}

// Rough decimal exponent of a float literal without underscores ("0.00123e5" gives 3): enough
// to tell an overflow from an underflow when std::from_chars reports a range error.
long long DecimalMagnitude(std::string_view digits) {
    // Ends up as the number of integer digits from the first nonzero one on, or minus the zeros
    // between the point and that digit. "0.00123e5" gives -2 here, and the exponent 5 brings it to
    // 3.
    long long magnitude = 0;
    long long exponent = 0;
    bool seen_point = false;
    bool significant = false;
    std::size_t i = 0;
    for (; i < digits.size() && digits[i] != 'e' && digits[i] != 'E'; ++i) {
        const char c = digits[i];
        if (c == '.') {
            seen_point = true;
        } else if (!significant && c == '0') {
            magnitude -= seen_point ? 1 : 0;
        } else if (!significant) {
            significant = true;
            magnitude += seen_point ? 0 : 1;
        } else if (!seen_point) {
            ++magnitude;
        }
    }
    if (i < digits.size()) {
        ++i;
        const bool negative = i < digits.size() && digits[i] == '-';
        if (i < digits.size() && (digits[i] == '-' || digits[i] == '+')) {
            ++i;
        }
        for (; i < digits.size(); ++i) {
            // Further digits are dropped once the exponent reaches 10^9, so it stays below 10^10
            // and cannot overflow. The caller needs only the sign of the sum.
            if (exponent < 1'000'000'000) {
                exponent = exponent * 10 + (digits[i] - '0');
            }
        }
        exponent = negative ? -exponent : exponent;
    }
    return magnitude + exponent;
}

double ToDouble(std::string_view literal) {
    // Underscores go; the rest is the syntax std::from_chars reads, correctly rounded.
    std::array<char, 128> small;
    std::string large;
    char* digits = small.data();
    // Removing underscores never lengthens the literal, so its own size is room enough. Up to 128
    // bytes stay on the stack.
    if (literal.size() > small.size()) {
        large.resize(literal.size());
        digits = large.data();
    }
    std::size_t length = 0;
    for (const char c : literal) {
        if (c != '_') {
            digits[length++] = c;
        }
    }
    double value = 0;
    const auto [end, error] = std::from_chars(digits, digits + length, value);
    (void)end;
    // On a range error std::from_chars leaves `value` untouched, so the result is chosen here as
    // Python would: "1e400" has magnitude 401 and becomes infinity, "1e-400" has -399 and becomes
    // 0.0.
    if (error == std::errc::result_out_of_range) {
        return DecimalMagnitude(std::string_view(digits, length)) > 0
                   ? std::numeric_limits<double>::infinity()
                   : 0.0;
    }
    return value;
}

// Tests before multiplying, as the product itself could wrap around. With 1844674407370955161 so
// far in base 10, a 5 still fits (2^64 - 1) and a 6 sets too_large. That flag is never cleared,
// and from then on the magnitude no longer stands for the literal.
void AddDigit(Token& token, int digit, int base) {
    const std::uint64_t limit = std::numeric_limits<std::uint64_t>::max();
    if (token.magnitude > (limit - static_cast<std::uint64_t>(digit)) / base) {
        token.too_large = true;
    } else {
        token.magnitude = token.magnitude * base + static_cast<std::uint64_t>(digit);
    }
}

// Decodes the whole character that starts at `at`, not just its first byte. The buffer holds "U+",
// up to eight hex digits and the terminator.
std::string CharacterName(std::string_view text, std::size_t at) {
    std::size_t next = at;
    const char32_t c = wtf8::Next(text, next);
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "U+%04X", static_cast<unsigned>(c));
    return buffer;
}

}  // namespace

// Scans from the start of the text on each call, a cost paid here only when an error is built. An
// offset past the end counts as the end.
std::string Where(std::string_view text, std::size_t offset) {
    if (offset > text.size()) {
        offset = text.size();
    }
    std::size_t line = 1;
    std::size_t line_start = 0;
    for (std::size_t i = 0; i < offset; ++i) {
        if (text[i] == '\n') {
            ++line;
            line_start = i + 1;
        }
    }
    std::size_t column = 1;
    for (std::size_t i = line_start; i < offset; ++i) {
        // UTF-8 continuation bytes (10xxxxxx) add nothing, so a two-byte character before the
        // offset moves the column by one.
        column += (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80 ? 1 : 0;
    }
    if (line == 1) {
        return " at column " + std::to_string(column);
    }
    return " at line " + std::to_string(line) + ", column " + std::to_string(column);
}

// Blanks dropped here never reach LineStart, so " 1" is accepted while a value indented on a later
// line is not. The lexer keeps only a view, so the caller's text must outlive it.
Lexer::Lexer(std::string_view text) : text_(text) {
    // ast.literal_eval strips spaces and tabs from the front before tokenizing.
    while (at_ < text_.size() && (text_[at_] == ' ' || text_[at_] == '\t')) {
        ++at_;
    }
}

// Leaves at_ alone and returns an empty range at the place of the fault. `what` comes first in the
// message because Where starts with a space.
Token Lexer::Error(std::size_t at, std::string_view what) {
    fault_.assign(what);
    fault_ += Where(text_, at);
    Token token;
    token.kind = TokenKind::kError;
    token.begin = token.end = at;
    return token;
}

// Measures the indentation of a new line as Python does. Blank and comment lines may be indented
// freely; outside brackets, the line that holds the value must not be.
bool Lexer::LineStart(Token& error) {
    int column = 0;
    int continued_column = 0;
    while (at_ < text_.size()) {
        const char c = text_[at_];
        if (c == ' ') {
            ++column;
        } else if (c == '\t') {
            // Moves to the next tab stop, even from a stop itself: column 3 becomes 8, and 8
            // becomes 16.
            column = (column / kTabSize + 1) * kTabSize;
        } else if (c == '\f') {
            // A form feed restarts the count, so blanks before it are no indentation.
            column = 0;
        } else if (c == '\\') {
            // Joined lines still count as one indentation, measured where the first join began.
            continued_column = continued_column != 0 ? continued_column : column;
            if (at_ + 1 >= text_.size() || text_[at_ + 1] != '\n') {
                error = Error(at_, "unexpected character after line continuation");
                return false;
            }
            at_ += 2;
            if (at_ >= text_.size()) {
                error = Error(at_, "unexpected end of value after line continuation");
                return false;
            }
            // Skips the ++at_ below, as both bytes of the join are already consumed. `column` is
            // not reset and goes on counting.
            continue;
        } else {
            break;
        }
        ++at_;
    }
    // The break or comment is left for Next to consume, and the line after it is measured afresh.
    if (at_ < text_.size() && (text_[at_] == '#' || text_[at_] == '\n')) {
        return true;
    }
    // A join at column 0 leaves continued_column at 0, so the blanks after that join decide
    // instead.
    if (level_ == 0 && (continued_column != 0 ? continued_column : column) > 0) {
        error = Error(at_, "unexpected indent");
        return false;
    }
    return true;
}

Token Lexer::Next() {
    while (true) {
        if (at_line_start_) {
            // Cleared first, so that the indentation is measured once per line and not again
            // before its second token.
            at_line_start_ = false;
            Token error;
            if (!LineStart(error)) {
                return error;
            }
        }
        while (at_ < text_.size() &&
               (text_[at_] == ' ' || text_[at_] == '\t' || text_[at_] == '\f')) {
            ++at_;
        }
        Token token;
        token.begin = token.end = at_;
        if (at_ >= text_.size()) {
            // The default kind is kEnd. at_ stays put, so further calls give kEnd again, and a
            // last line without a break gets no kNewline before it.
            return token;
        }
        const char c = text_[at_];
        if (c == '#') {
            // Stops in front of the break, so that a comment after a value still lets the line end
            // with kNewline.
            while (at_ < text_.size() && text_[at_] != '\n') {
                ++at_;
            }
            continue;
        }
        if (c == '\n') {
            ++at_;
            at_line_start_ = true;
            // Inside brackets the flag stays set across lines, so "[1,\n2]\n" gives a single
            // kNewline, after the bracket. Blank and comment lines give none.
            if (level_ == 0 && line_has_tokens_) {
                line_has_tokens_ = false;
                token.kind = TokenKind::kNewline;
                token.end = at_;
                return token;
            }
            continue;
        }
        if (c == '\\') {
            if (at_ + 1 >= text_.size() || text_[at_ + 1] != '\n') {
                return Error(at_, "unexpected character after line continuation");
            }
            // at_line_start_ is not set, so the joined line may begin with any blanks, and no
            // kNewline comes between its parts.
            at_ += 2;
            if (at_ >= text_.size()) {
                return Error(at_, "unexpected end of value after line continuation");
            }
            continue;
        }
        line_has_tokens_ = true;
        // A point starts a number only before a digit. A sign is a token of its own: "-1" is
        // kMinus, then kInt.
        if (IsDigit(c) || (c == '.' && at_ + 1 < text_.size() && IsDigit(text_[at_ + 1]))) {
            return Number(at_);
        }
        if (c == '\'' || c == '"') {
            return Text(at_, at_, false);
        }
        if (IsNameStart(c)) {
            return NameOrText(at_);
        }
        token.end = ++at_;
        switch (c) {
            case '(':
                token.kind = TokenKind::kOpenParen;
                ++level_;
                return token;
            case '[':
                token.kind = TokenKind::kOpenBracket;
                ++level_;
                return token;
            case '{':
                token.kind = TokenKind::kOpenBrace;
                ++level_;
                return token;
            case ')':
                token.kind = TokenKind::kCloseParen;
                // Stops at zero: a negative depth would make the level_ == 0 tests fail for a
                // stray closer's whole remaining text. Bracket kinds are not matched here, so "(]"
                // gives two ordinary tokens.
                level_ -= level_ > 0 ? 1 : 0;
                return token;
            case ']':
                token.kind = TokenKind::kCloseBracket;
                level_ -= level_ > 0 ? 1 : 0;
                return token;
            case '}':
                token.kind = TokenKind::kCloseBrace;
                level_ -= level_ > 0 ? 1 : 0;
                return token;
            case ',':
                token.kind = TokenKind::kComma;
                return token;
            case ':':
                token.kind = TokenKind::kColon;
                return token;
            case '+':
                token.kind = TokenKind::kPlus;
                return token;
            case '-':
                token.kind = TokenKind::kMinus;
                return token;
            default:
                break;
        }
        if (text_.substr(token.begin, 3) == "...") {
            return Error(token.begin, "the Ellipsis (...) is not supported");
        }
        const auto byte = static_cast<unsigned char>(c);
        // Control and non-ASCII bytes are named by code point, since a raw byte could garble the
        // message or be half a character. A carriage return shows as U+000D.
        if (byte < 0x20 || byte >= 0x7F) {
            return Error(token.begin, "unexpected character " + CharacterName(text_, token.begin));
        }
        return Error(token.begin, std::string("unexpected '") + c + "'");
    }
}

// Follows the number rules of Python's tokenizer step by step, so that the same spellings pass
// and fail: underscores only between digits, no leading zeros on decimal integers, and no name
// glued to the end.
Token Lexer::Number(std::size_t begin) {
    const std::string_view s = text_;
    // Reads past the end as '\0', which is no digit, letter, point or underscore, so the lookahead
    // below needs no bounds checks.
    const auto ch = [&](std::size_t i) { return i < s.size() ? s[i] : '\0'; };
    Token token;
    token.begin = begin;
    std::size_t i = begin;
    const char* kind = "decimal";
    bool decimal = true;  // digits still to be added up in finish()

    // Digits of a decimal part from `i`, which is a digit; 0 on a misplaced underscore.
    const auto decimal_tail = [&](std::size_t j) -> std::size_t {
        // Zero can mean failure because a valid end lies past at least one digit. "1_000" runs to
        // its end, while "1_" and "1__0" give 0.
        while (true) {
            while (IsDigit(ch(j))) {
                ++j;
            }
            if (ch(j) != '_') {
                return j;
            }
            ++j;
            if (!IsDigit(ch(j))) {
                return 0;
            }
        }
    };
    const auto finish = [&](std::size_t end, bool is_float) -> Token {
        // Tested before the name check, which would also catch the j but with a vaguer message.
        if (ch(end) == 'j' || ch(end) == 'J') {
            return Error(begin, "complex numbers are not supported");
        }
        if (IsNameChar(ch(end))) {
            return Error(begin, std::string("invalid ") + kind + " literal");
        }
        at_ = token.end = end;
        if (is_float) {
            token.kind = TokenKind::kFloat;
            token.number = ToDouble(s.substr(begin, end - begin));
            return token;
        }
        token.kind = TokenKind::kInt;
        // Only now is it certain that the digits form an integer and not the start of a float.
        // "1_000" gives magnitude 1000 and 4 digits; prefixed literals were added up while being
        // read.
        if (decimal) {
            for (std::size_t j = begin; j < end; ++j) {
                if (s[j] != '_') {
                    AddDigit(token, s[j] - '0', 10);
                    ++token.digits;
                }
            }
        }
        return token;
    };
    const auto exponent_and_rest = [&](std::size_t j) -> Token {
        // `j` is past the integer and fraction parts.
        if (ch(j) == 'e' || ch(j) == 'E') {
            std::size_t k = j + 1;
            if (ch(k) == '+' || ch(k) == '-') {
                ++k;
            }
            if (!IsDigit(ch(k))) {
                return Error(begin, "invalid decimal literal");
            }
            k = decimal_tail(k);
            if (k == 0) {
                return Error(begin, "invalid decimal literal");
            }
            return finish(k, true);
        }
        return finish(j, true);
    };
    const auto fraction = [&](std::size_t j) -> Token {
        // `j` is past the decimal point.
        if (IsDigit(ch(j))) {
            j = decimal_tail(j);
            if (j == 0) {
                return Error(begin, "invalid decimal literal");
            }
        }
        return exponent_and_rest(j);
    };

    if (ch(i) == '.') {
        return fraction(i + 1);
    }
    if (ch(i) == '0') {
        const char prefix = ch(i + 1);
        int base = 0;
        if (prefix == 'x' || prefix == 'X') {
            base = 16, kind = "hexadecimal";
        } else if (prefix == 'o' || prefix == 'O') {
            base = 8, kind = "octal";
        } else if (prefix == 'b' || prefix == 'B') {
            base = 2, kind = "binary";
        }
        if (base != 0) {
            decimal = false;
            i += 2;
            // Each round takes one optional underscore and then needs a digit: "0x_ff" and "0xf_f"
            // pass, "0x_" and "0xf__f" fail.
            do {
                if (ch(i) == '_') {
                    ++i;
                }
                if (DigitValue(ch(i), base) < 0) {
                    if (IsDigit(ch(i))) {
                        return Error(begin, std::string("invalid digit '") + ch(i) + "' in " +
                                                kind + " literal");
                    }
                    return Error(begin, std::string("invalid ") + kind + " literal");
                }
                while (DigitValue(ch(i), base) >= 0) {
                    AddDigit(token, DigitValue(ch(i), base), base);
                    ++i;
                }
            } while (ch(i) == '_');
            // A decimal digit too big for the base ends the loop above, as the 2 in "0b102" does,
            // and gets its own message.
            if (IsDigit(ch(i))) {
                return Error(begin,
                             std::string("invalid digit '") + ch(i) + "' in " + kind + " literal");
            }
            return finish(i, false);
        }
        // Zeros, then perhaps more digits: only a float may go on that way.
        ++i;
        while (true) {
            if (ch(i) == '_') {
                ++i;
                if (!IsDigit(ch(i))) {
                    return Error(begin, "invalid decimal literal");
                }
            }
            if (ch(i) != '0') {
                break;
            }
            ++i;
        }
        // "012" fails as an integer, but "012.5" and "012e1" are floats, so the error has to wait
        // until what follows is known. "00" has no such digit and passes as zero.
        bool nonzero = false;
        if (IsDigit(ch(i))) {
            nonzero = true;
            i = decimal_tail(i);
            if (i == 0) {
                return Error(begin, "invalid decimal literal");
            }
        }
        if (ch(i) == '.') {
            return fraction(i + 1);
        }
        if (ch(i) == 'e' || ch(i) == 'E') {
            return exponent_and_rest(i);
        }
        if (ch(i) == 'j' || ch(i) == 'J') {
            return Error(begin, "complex numbers are not supported");
        }
        if (nonzero) {
            return Error(begin,
                         "leading zeros in a decimal integer are not allowed (use 0o for octal)");
        }
        return finish(i, false);
    }
    i = decimal_tail(i);
    if (i == 0) {
        return Error(begin, "invalid decimal literal");
    }
    if (ch(i) == '.') {
        return fraction(i + 1);
    }
    if (ch(i) == 'e' || ch(i) == 'E') {
        return exponent_and_rest(i);
    }
    return finish(i, false);
}

Token Lexer::NameOrText(std::size_t begin) {
    std::size_t i = begin;
    while (i < text_.size() && IsNameChar(text_[i])) {
        ++i;
    }
    const std::string_view word = text_.substr(begin, i - begin);
    if (i < text_.size() && (text_[i] == '\'' || text_[i] == '"') && word.size() <= 2) {
        bool raw = false, bytes = false, format = false, unicode = false;
        bool known = true;
        for (const char c : word) {
            // Setting bit 0x20 lowercases ASCII letters; no other byte a name can hold turns into
            // one of the four prefix letters.
            const char lower = static_cast<char>(c | 0x20);
            bool* flag = lower == 'r'   ? &raw
                         : lower == 'b' ? &bytes
                         : lower == 'f' ? &format
                         : lower == 'u' ? &unicode
                                        : nullptr;
            // A repeated letter, as in "rr", is no prefix either.
            if (flag == nullptr || *flag) {
                known = false;
            } else {
                *flag = true;
            }
        }
        // Python's prefixes: u alone, or r combined with at most one of b and f.
        known = known && !(unicode && word.size() > 1) && !(bytes && format);
        if (known) {
            if (bytes) {
                return Error(begin, "bytes are not supported");
            }
            if (format) {
                return Error(begin, "f-strings are not supported");
            }
            return Text(begin, i, raw);
        }
    }
    // An unknown prefix ends up here as well: the word becomes a name, and the quote after it
    // starts the next token.
    at_ = i;
    Token token;
    token.kind = TokenKind::kName;
    token.begin = begin;
    token.end = i;
    return token;
}

Token Lexer::Text(std::size_t begin, std::size_t quote, bool raw) {
    TextForm form;
    form.quote = text_[quote];
    form.raw = raw;
    std::size_t body = quote + 1;
    // Three equal quotes open a triple-quoted text. For an empty text such as '' the third
    // character differs or is missing, so the second quote is left for ScanText.
    if (body + 1 < text_.size() && text_[body] == form.quote && text_[body + 1] == form.quote) {
        form.triple = true;
        body += 2;
    }
    const TextScan scan = ScanText(text_, body, form, text_buffer_);
    if (!scan.ok) {
        // A fault placed at the very start of the body is reported at `begin` instead, which
        // points to the prefix or opening quote.
        return Error(scan.end == body ? begin : scan.end, scan.fault);
    }
    at_ = scan.end;
    Token token;
    token.kind = TokenKind::kText;
    token.begin = begin;
    token.end = scan.end;
    return token;
}

}  // namespace configini
