#include "literal_shortcut.h"

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "literal_dict.h"
#include "literal_text.h"
#include "thread_scratch.h"

namespace configini {
namespace {

// Deeper nesting goes the full way, which has the nesting limit and its message.
constexpr int kMaxDepth = 16;

bool IsDecimalDigit(char c) {
    return c >= '0' && c <= '9';
}

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\f';
}

bool IsWordByte(char c) {
    return IsDecimalDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}

int HexDigitValue(char c) {
    if (IsDecimalDigit(c)) {
        return c - '0';
    }
    const char lower = static_cast<char>(c | 0x20);
    return lower >= 'a' && lower <= 'f' ? lower - 'a' + 10 : -1;
}

// A number without sign in one of its plain spellings: a decimal integer of up to 18 digits
// with single underscores between digits and no leading zero, a hexadecimal integer of up to
// 15 digits, or a float of digits, a point and an exponent, without underscores, that
// std::from_chars reads in full and in range. Anything else is left to the tokenizer.
bool ReadPlainNumber(std::string_view s, bool negative, SettingValue& out) {
    if (s.empty() || !IsDecimalDigit(s[0])) {
        return false;
    }
    if (s.size() > 2 && s[0] == '0' && (s[1] | 0x20) == 'x') {
        if (s.size() - 2 > 15) {
            return false;
        }
        std::int64_t number = 0;
        for (const char c : s.substr(2)) {
            const int digit = HexDigitValue(c);
            if (digit < 0) {
                return false;
            }
            number = number * 16 + digit;
        }
        out.v = negative ? -number : number;
        return true;
    }
    std::uint64_t number = 0;
    std::size_t digits = 0;
    std::size_t i = 0;
    for (; i < s.size(); ++i) {
        if (IsDecimalDigit(s[i])) {
            number = number * 10 + static_cast<std::uint64_t>(s[i] - '0');
            ++digits;
        } else if (s[i] != '_' || i + 1 == s.size() || !IsDecimalDigit(s[i + 1])) {
            break;  // a digit always comes before an underscore taken here
        }
    }
    if (i == s.size()) {
        if (digits > 18 || (s[0] == '0' && s.size() > 1)) {
            return false;
        }
        const auto magnitude = static_cast<std::int64_t>(number);
        out.v = negative ? -magnitude : magnitude;
        return true;
    }
    std::size_t j = 0;
    while (j < s.size() && IsDecimalDigit(s[j])) {
        ++j;
    }
    bool is_float = false;
    if (j < s.size() && s[j] == '.') {
        is_float = true;
        ++j;
        while (j < s.size() && IsDecimalDigit(s[j])) {
            ++j;
        }
    }
    if (j < s.size() && (s[j] == 'e' || s[j] == 'E')) {
        ++j;
        if (j < s.size() && (s[j] == '+' || s[j] == '-')) {
            ++j;
        }
        const std::size_t exponent = j;
        while (j < s.size() && IsDecimalDigit(s[j])) {
            ++j;
        }
        if (j == exponent) {
            return false;
        }
        is_float = true;
    }
    if (j != s.size() || !is_float) {
        return false;
    }
    double value = 0;
    const auto [end, error] = std::from_chars(s.data(), s.data() + s.size(), value);
    if (error != std::errc() || end != s.data() + s.size()) {
        return false;  // out of range: the tokenizer makes it inf or zero
    }
    out.v = negative ? -value : value;
    return true;
}

// Room that every read needs and gives back empty, kept from one read to the next.
struct ShortcutScratch {
    std::vector<SettingValue> items;  // of the lists and tuples being read, innermost last
    std::string text;                 // a text's decoded characters
};

class Shortcut {
  public:
    Shortcut(std::string_view text, BlockPool* pool, ShortcutScratch& scratch)
        : s_(text), pool_(pool), items_(scratch.items), text_(scratch.text) {}
    Shortcut(const Shortcut&) = delete;
    Shortcut& operator=(const Shortcut&) = delete;
    // A read that gave up may leave elements behind; they may point into the caller's pool.
    ~Shortcut() { items_.clear(); }

    bool Run(SettingValue& out) {
        // A blank first is indentation, which the full parser reports.
        if (s_.empty() || IsBlank(s_[0]) || !Value(0, out)) {
            return false;
        }
        SkipBlanks();
        if (at_ == s_.size()) {
            return true;
        }
        // A comment ends the value, unless a line break or a NUL follows somewhere in it.
        return s_[at_] == '#' &&
               s_.find_first_of(std::string_view("\n\r\0", 3), at_) == std::string_view::npos;
    }

  private:
    void SkipBlanks() {
        while (at_ < s_.size() && IsBlank(s_[at_])) {
            ++at_;
        }
    }

    // The next character after blanks, or 0 at the end.
    char Peek() {
        SkipBlanks();
        return at_ < s_.size() ? s_[at_] : '\0';
    }

    bool Value(int depth, SettingValue& out) {
        if (at_ >= s_.size()) {
            return false;
        }
        const char c = s_[at_];
        if (IsDecimalDigit(c)) {
            return Number(false, out);
        }
        if (c == '-') {
            ++at_;
            return at_ < s_.size() && IsDecimalDigit(s_[at_]) && Number(true, out);
        }
        if (c == '\'' || c == '"') {
            return Quoted(false, out);
        }
        if (c == '[' || c == '(' || c == '{') {
            if (depth >= kMaxDepth) {
                return false;
            }
            ++at_;
            return c == '['   ? ListItems(depth, out)
                   : c == '(' ? Parenthesized(depth, out)
                              : DictItems(depth, out);
        }
        return Word(out);
    }

    // A number runs over letters, digits, '_', '.' and a sign right after a decimal exponent;
    // ReadPlainNumber takes it whole or not at all.
    bool Number(bool negative, SettingValue& out) {
        const std::size_t begin = at_;
        const bool hexadecimal =
            s_.size() - begin > 1 && s_[begin] == '0' && (s_[begin + 1] | 0x20) == 'x';
        while (at_ < s_.size()) {
            const char c = s_[at_];
            if (IsWordByte(c) || c == '.') {
                ++at_;
            } else if ((c == '+' || c == '-') && !hexadecimal && (s_[at_ - 1] | 0x20) == 'e') {
                ++at_;
            } else {
                break;
            }
        }
        return ReadPlainNumber(s_.substr(begin, at_ - begin), negative, out);
    }

    // None, True, False, or a prefix r/u right before a quote.
    bool Word(SettingValue& out) {
        const std::size_t begin = at_;
        while (at_ < s_.size() && IsWordByte(s_[at_])) {
            ++at_;
        }
        const std::string_view word = s_.substr(begin, at_ - begin);
        if (at_ < s_.size() && (s_[at_] == '\'' || s_[at_] == '"')) {
            if (word == "r" || word == "R") {
                return Quoted(true, out);
            }
            return (word == "u" || word == "U") && Quoted(false, out);
        }
        if (word == "None") {
            out.v = std::monostate{};
        } else if (word == "True" || word == "False") {
            out.v = word == "True";
        } else {
            return false;
        }
        return true;
    }

    // A text in one pair of quotes on one line. Its end is found first, refusing what Python's
    // tokenizer would refuse or read otherwise (control characters, an unclosed or tripled
    // quote, a text right after it); then it is decoded as the full parser decodes it.
    bool Quoted(bool raw, SettingValue& out) {
        const char quote = s_[at_];
        const std::size_t body = at_ + 1;
        if (body + 1 < s_.size() && s_[body] == quote && s_[body + 1] == quote) {
            return false;  // tripled quotes may span lines
        }
        bool escapes = false;
        std::size_t end = body;
        for (;; ++end) {
            if (end >= s_.size()) {
                return false;
            }
            const auto c = static_cast<unsigned char>(s_[end]);
            if (c == static_cast<unsigned char>(quote)) {
                break;
            }
            if (c < 0x20 || c == 0x7F) {
                return false;
            }
            if (c == '\\') {
                if (end + 1 >= s_.size() || static_cast<unsigned char>(s_[end + 1]) < 0x20) {
                    return false;
                }
                escapes = true;
                ++end;
            }
        }
        at_ = end + 1;
        const char next = Peek();
        if (next == '\'' || next == '"' || IsWordByte(next)) {
            return false;  // side-by-side texts join, and a word there is a fault
        }
        const std::string_view plain = s_.substr(body, end - body);
        // A raw text keeps every backslash with the character after it: it is its body.
        if (!escapes || raw) {
            out.v = Text::InPool(plain, pool_);
            return true;
        }
        if (!DecodeCommonEscapes(plain)) {
            text_.clear();
            const TextScan scan = ScanText(s_, body, TextForm{quote, false, raw}, text_);
            if (!scan.ok || scan.end != end + 1) {
                return false;
            }
        }
        out.v = Text::InPool(text_, pool_);
        return true;
    }

    // The escapes of Windows paths and short texts (\\ \' \" \n \t \r) into text_; false
    // at any other, which ScanText then decodes with the rest.
    bool DecodeCommonEscapes(std::string_view plain) {
        text_.clear();
        std::size_t run = 0;
        for (std::size_t i = plain.find('\\'); i != std::string_view::npos;
             i = plain.find('\\', run)) {
            char decoded = 0;
            switch (plain[i + 1]) {
                case '\\':
                case '\'':
                case '"':
                    decoded = plain[i + 1];
                    break;
                case 'n':
                    decoded = '\n';
                    break;
                case 't':
                    decoded = '\t';
                    break;
                case 'r':
                    decoded = '\r';
                    break;
                default:
                    return false;
            }
            text_.append(plain.data() + run, i - run);
            text_ += decoded;
            run = i + 2;
        }
        text_.append(plain.data() + run, plain.size() - run);
        return true;
    }

    // Elements up to `close`, each but perhaps the last followed by a comma, onto items_.
    bool Items(int depth, char close) {
        while (Peek() != close) {
            // Made aside, then moved on: a nested list grows items_ while this one is read.
            SettingValue item;
            if (!Value(depth + 1, item)) {
                return false;
            }
            items_.push_back(std::move(item));
            const char next = Peek();
            if (next == ',') {
                ++at_;
            } else if (next != close) {
                return false;
            }
        }
        ++at_;
        return true;
    }

    FixedArray<SettingValue> TakeItems(std::size_t base) {
        return FixedArray<SettingValue>::TakeTail(items_, base, pool_);
    }

    bool ListItems(int depth, SettingValue& out) {
        const std::size_t base = items_.size();
        if (!Items(depth, ']')) {
            return false;
        }
        out.v = TakeItems(base);
        return true;
    }

    // (), (1) which is just 1, (1,) and (1, 2).
    bool Parenthesized(int depth, SettingValue& out) {
        if (Peek() == ')') {
            ++at_;
            out.v = Tuple{};
            return true;
        }
        SettingValue first;
        if (!Value(depth + 1, first)) {
            return false;
        }
        const char next = Peek();
        if (next == ')') {
            ++at_;
            out = std::move(first);
            return true;
        }
        if (next != ',') {
            return false;
        }
        ++at_;
        const std::size_t base = items_.size();
        items_.push_back(std::move(first));
        if (!Items(depth, ')')) {
            return false;
        }
        out.v = Tuple{TakeItems(base)};
        return true;
    }

    bool DictItems(int depth, SettingValue& out) {
        DictBuilder dict;
        while (Peek() != '}') {
            SettingValue key;
            SettingValue value;
            if (!Value(depth + 1, key) || Peek() != ':') {
                return false;  // a set, or a fault the full parser names
            }
            ++at_;
            SkipBlanks();
            if (!Value(depth + 1, value) || dict.Add(std::move(key), std::move(value))) {
                return false;
            }
            const char next = Peek();
            if (next == ',') {
                ++at_;
            } else if (next != '}') {
                return false;
            }
        }
        ++at_;
        out.v = dict.Take(pool_);
        return true;
    }

    std::string_view s_;
    std::size_t at_ = 0;
    BlockPool* pool_;
    std::vector<SettingValue>& items_;
    std::string& text_;
};

}  // namespace

bool ReadCommonLiteral(std::string_view text, BlockPool* pool, SettingValue& out) {
    ShortcutScratch& scratch = ThreadScratch<ShortcutScratch>();
    if (Shortcut(text, pool, scratch).Run(out)) {
        return true;
    }
    out = SettingValue();
    return false;
}

}  // namespace configini
