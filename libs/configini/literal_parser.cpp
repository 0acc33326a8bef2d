#include "literal_parser.h"

#include <charconv>
#include <cstdint>
#include <system_error>
#include <iterator>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "big_int.h"
#include "literal_dict.h"
#include "literal_lexer.h"

namespace configini {
namespace {

constexpr int kMaxDepth = 100;
constexpr std::uint64_t kMaxInt = std::numeric_limits<std::int64_t>::max();
constexpr std::size_t kMaxDecimalDigits = 4300;

// Python reads a lone CR and CR LF as line breaks; the file reader never leaves them, but the
// parser may be handed any text.
std::string NormalizeLineBreaks(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\r') {
            out += text[i];
        } else if (i + 1 >= text.size() || text[i + 1] != '\n') {
            out += '\n';
        }
    }
    return out;
}

// Room that every parse needs and gives back empty: kept from one parse to the next on each
// thread, so that reading a hundred thousand values does not grow it a hundred thousand times.
struct ParserScratch {
    std::vector<SettingValue> items;
    std::vector<std::pair<char, std::size_t>> open;
};

class Parser {
  public:
    Parser(std::string_view text, ParserScratch& scratch)
        : lexer_(text), items_(scratch.items), open_(scratch.open) {
        // A parse that failed may have left its unfinished elements behind.
        items_.clear();
        open_.clear();
    }

    std::variant<SettingValue, LiteralError> Run() {
        if (!Advance()) {
            return Failure();
        }
        while (token_.kind == TokenKind::kNewline) {
            if (!Advance()) {
                return Failure();
            }
        }
        if (token_.kind == TokenKind::kEnd) {
            return LiteralError{"empty value"};
        }
        SettingValue value;
        if (!ParseValue(0, value)) {
            return Failure();
        }
        if (token_.kind == TokenKind::kComma) {
            Fail(token_.begin, "a tuple needs parentheses around its elements");
            return Failure();
        }
        while (token_.kind == TokenKind::kNewline) {
            if (!Advance()) {
                return Failure();
            }
        }
        if (token_.kind != TokenKind::kEnd) {
            if (!IsOperator()) {
                Fail(token_.begin, "unexpected text after the value");
            }
            return Failure();
        }
        return value;
    }

  private:
    LiteralError Failure() { return LiteralError{std::move(error_)}; }

    bool Fail(std::size_t at, std::string_view what) {
        error_.assign(what);
        error_ += Where(lexer_.Source(), at);
        return false;
    }

    bool Advance() {
        token_ = lexer_.Next();
        if (token_.kind == TokenKind::kError) {
            error_ = lexer_.Fault();
            return false;
        }
        return true;
    }

    bool Expect(TokenKind kind, std::string_view what) {
        if (token_.kind != kind) {
            return Unexpected(what);
        }
        return Advance();
    }

    // A + or - after a value is arithmetic, or the second half of a complex number such as
    // 1+2j, which the number's own description names better.
    bool IsOperator() {
        if (token_.kind != TokenKind::kPlus && token_.kind != TokenKind::kMinus) {
            return false;
        }
        const std::size_t at = token_.begin;
        if (Advance()) {
            Fail(at, "arithmetic is not supported");
        }
        return true;
    }

    bool Unexpected(std::string_view expected = {}) {
        if (IsOperator()) {
            return false;
        }
        if (token_.kind == TokenKind::kEnd || token_.kind == TokenKind::kNewline) {
            if (!open_.empty()) {
                const auto [bracket, at] = open_.back();
                return Fail(at, std::string("'") + bracket + "' was never closed");
            }
            return Fail(token_.begin, "unexpected end of value");
        }
        if (!expected.empty()) {
            return Fail(token_.begin, std::string("expected ") + std::string(expected));
        }
        return Fail(token_.begin, "invalid syntax");
    }

    bool Open(int depth, char bracket) {
        if (depth >= kMaxDepth) {
            return Fail(token_.begin, "nesting deeper than 100 levels");
        }
        open_.emplace_back(bracket, token_.begin);
        return Advance();
    }

    bool Close(TokenKind kind, std::string_view what) {
        if (token_.kind != kind) {
            return Unexpected(what);
        }
        open_.pop_back();
        return Advance();
    }

    // `depth` counts the brackets around the value.
    bool ParseValue(int depth, SettingValue& out) {
        switch (token_.kind) {
            case TokenKind::kPlus:
            case TokenKind::kMinus:
                return ParseSigned(depth, out);
            case TokenKind::kInt:
                return TakeInteger(false, out) && Advance();
            case TokenKind::kFloat:
                out = token_.number;
                return Advance();
            case TokenKind::kText:
                return ParseText(out);
            case TokenKind::kName:
                return ParseName(out);
            case TokenKind::kOpenBracket:
                return ParseList(depth, out);
            case TokenKind::kOpenParen:
                return ParseParenthesized(depth, out);
            case TokenKind::kOpenBrace:
                return ParseDict(depth, out);
            default:
                return Unexpected();
        }
    }

    // The integer of the current token, which fits in 64 bits in the common case; anything
    // larger is read again from its digits, exactly.
    bool TakeInteger(bool negative, SettingValue& out) {
        const Token& number = token_;
        if (!number.too_large && number.magnitude <= kMaxInt) {
            const auto magnitude = static_cast<std::int64_t>(number.magnitude);
            out = negative ? -magnitude : magnitude;
            return true;
        }
        std::string_view digits = lexer_.Source().substr(number.begin, number.end - number.begin);
        int base = 10;
        if (digits.size() > 1 && digits[0] == '0') {
            const char prefix = static_cast<char>(digits[1] | 0x20);
            base = prefix == 'x' ? 16 : prefix == 'o' ? 8 : 2;
            digits.remove_prefix(2);
        } else if (number.digits > kMaxDecimalDigits) {
            return TooManyDigits(number);
        }
        IntegerValue value = MakeInteger(negative, MagnitudeFromDigits(digits, base));
        if (value.small) {
            out = *value.small;
        } else {
            out = std::move(value.big);
        }
        return true;
    }

    // Python refuses decimal integer literals of more than 4300 digits by default (reading
    // them takes time that grows with the square of their length); other bases have no limit.
    bool TooManyDigits(const Token& number) {
        return Fail(number.begin, "a decimal integer may have at most " +
                                      std::to_string(kMaxDecimalDigits) + " digits, this one has " +
                                      std::to_string(number.digits) +
                                      " (use 0x for hexadecimal)");
    }

    // Python takes exactly one sign, and only on a number, which may stand in parentheses.
    bool ParseSigned(int depth, SettingValue& out) {
        const bool negative = token_.kind == TokenKind::kMinus;
        const std::size_t sign_at = token_.begin;
        if (!Advance()) {
            return false;
        }
        int parentheses = 0;
        while (token_.kind == TokenKind::kOpenParen) {
            if (!Open(depth + parentheses, '(')) {
                return false;
            }
            ++parentheses;
        }
        const Token number = token_;
        if (number.kind == TokenKind::kInt) {
            if (!TakeInteger(negative, out)) {
                return false;
            }
        } else if (number.kind == TokenKind::kFloat) {
            out = negative ? -number.number : number.number;
        } else if (number.kind == TokenKind::kEnd || number.kind == TokenKind::kNewline) {
            return Unexpected();
        } else {
            return Fail(sign_at, "a sign must be followed by a number");
        }
        if (!Advance()) {
            return false;
        }
        for (; parentheses > 0; --parentheses) {
            if (!Close(TokenKind::kCloseParen, "')'")) {
                return false;
            }
        }
        return true;
    }

    bool ParseText(SettingValue& out) {
        // Side-by-side texts join: each one's characters went to the same buffer.
        while (token_.kind == TokenKind::kText) {
            if (!Advance()) {
                return false;
            }
        }
        out = std::move(lexer_.Text());
        lexer_.Text().clear();
        return true;
    }

    bool ParseName(SettingValue& out) {
        const std::string_view name =
            lexer_.Source().substr(token_.begin, token_.end - token_.begin);
        if (name == "None") {
            out = SettingValue();
        } else if (name == "True") {
            out = true;
        } else if (name == "False") {
            out = false;
        } else {
            const std::size_t at = token_.begin;
            if (name == "set" && Advance() && token_.kind == TokenKind::kOpenParen) {
                return Fail(at, "sets are not supported");
            }
            return Fail(at, "unknown name '" + std::string(name) + "'");
        }
        return Advance();
    }

    bool ParseList(int depth, SettingValue& out) {
        if (!Open(depth, '[')) {
            return false;
        }
        const std::size_t base = items_.size();
        if (!ParseItems(depth, TokenKind::kCloseBracket) ||
            !Close(TokenKind::kCloseBracket, "',' or ']'")) {
            return false;
        }
        out = TakeItems(base);
        return true;
    }

    // Elements up to `close`, each followed by a comma except perhaps the last, onto items_.
    bool ParseItems(int depth, TokenKind close) {
        while (token_.kind != close) {
            SettingValue item;
            if (!ParseValue(depth + 1, item)) {
                return false;
            }
            items_.push_back(std::move(item));
            if (token_.kind != TokenKind::kComma) {
                break;
            }
            if (!Advance()) {
                return false;
            }
        }
        return true;
    }

    // The elements from `base` on, as a list of exactly their number: values live as long as
    // the program, so they keep no room to grow.
    List TakeItems(std::size_t base) {
        List items(std::make_move_iterator(items_.begin() + static_cast<std::ptrdiff_t>(base)),
                   std::make_move_iterator(items_.end()));
        items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(base), items_.end());
        return items;
    }

    // (), (1) which is just 1, (1,) and (1, 2).
    bool ParseParenthesized(int depth, SettingValue& out) {
        if (!Open(depth, '(')) {
            return false;
        }
        Tuple tuple;
        if (token_.kind == TokenKind::kCloseParen) {
            open_.pop_back();
            out = std::move(tuple);
            return Advance();
        }
        SettingValue first;
        if (!ParseValue(depth + 1, first)) {
            return false;
        }
        if (token_.kind == TokenKind::kCloseParen) {
            open_.pop_back();
            out = std::move(first);
            return Advance();
        }
        if (!Expect(TokenKind::kComma, "',' or ')'")) {
            return false;
        }
        const std::size_t base = items_.size();
        items_.push_back(std::move(first));
        if (!ParseItems(depth, TokenKind::kCloseParen) ||
            !Close(TokenKind::kCloseParen, "',' or ')'")) {
            return false;
        }
        tuple.items = TakeItems(base);
        out = std::move(tuple);
        return true;
    }

    bool ParseDict(int depth, SettingValue& out) {
        if (!Open(depth, '{')) {
            return false;
        }
        DictBuilder dict;
        bool first = true;
        while (token_.kind != TokenKind::kCloseBrace) {
            const std::size_t key_at = token_.begin;
            SettingValue key;
            SettingValue value;
            if (!ParseValue(depth + 1, key)) {
                return false;
            }
            if (first &&
                (token_.kind == TokenKind::kComma || token_.kind == TokenKind::kCloseBrace)) {
                return Fail(key_at, "sets are not supported");
            }
            first = false;
            if (!Expect(TokenKind::kColon, "':'") || !ParseValue(depth + 1, value)) {
                return false;
            }
            if (std::optional<std::string> fault = dict.Add(std::move(key), std::move(value))) {
                return Fail(key_at, *fault);
            }
            if (token_.kind != TokenKind::kComma) {
                break;
            }
            if (!Advance()) {
                return false;
            }
        }
        if (!Close(TokenKind::kCloseBrace, "',' or '}'")) {
            return false;
        }
        out = dict.Take();
        return true;
    }

    Lexer lexer_;
    Token token_;
    // The elements of the lists and tuples being read, innermost last.
    std::vector<SettingValue>& items_;
    std::string error_;
    std::vector<std::pair<char, std::size_t>>& open_;  // brackets not yet closed, for messages
};

bool IsDecimalDigit(char c) {
    return c >= '0' && c <= '9';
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

// The forms that nearly every value of config.ini takes, read without the tokenizer: None, True,
// False, a plain number (above) with perhaps a minus sign, and a text in single or double
// quotes, plain or raw, on one line without control characters or a quote inside and, unless
// raw, with no escape but doubled backslashes. Anything more (blanks, a comment, another
// escape) goes the full way, so both ways give the same value.
bool ReadSimple(std::string_view text, SettingValue& out) {
    if (text == "None") {
        out.v = std::monostate{};
        return true;
    }
    if (text == "True" || text == "False") {
        out.v = text == "True";
        return true;
    }
    const bool negative = text.starts_with('-');
    if (ReadPlainNumber(text.substr(negative ? 1 : 0), negative, out)) {
        return true;
    }
    std::string_view quoted = text;
    bool raw = false;
    if (!quoted.empty() && (quoted[0] == 'r' || quoted[0] == 'R' || quoted[0] == 'u' ||
                            quoted[0] == 'U')) {
        raw = quoted[0] == 'r' || quoted[0] == 'R';
        quoted.remove_prefix(1);
    }
    if (quoted.size() < 2 || (quoted[0] != '\'' && quoted[0] != '"') ||
        quoted.back() != quoted[0]) {
        return false;
    }
    const std::string_view body = quoted.substr(1, quoted.size() - 2);
    bool doubled_backslashes = false;
    for (std::size_t i = 0; i < body.size(); ++i) {
        const auto c = static_cast<unsigned char>(body[i]);
        if (c < 0x20 || c == 0x7F || c == '\'' || c == '"') {
            return false;
        }
        if (c == '\\' && !raw) {
            // Two backslashes, as in a Windows path, stand for one; any other escape goes
            // the full way.
            if (i + 1 == body.size() || body[i + 1] != '\\') {
                return false;
            }
            doubled_backslashes = true;
            ++i;
        }
    }
    // A raw text may not end in a backslash: it would keep the closing quote.
    if (raw && body.ends_with('\\')) {
        return false;
    }
    if (!doubled_backslashes) {
        out.v = std::string(body);
        return true;
    }
    std::string unescaped;
    unescaped.reserve(body.size());
    for (std::size_t i = 0; i < body.size(); ++i) {
        unescaped += body[i];
        i += body[i] == '\\' ? 1 : 0;
    }
    out.v = std::move(unescaped);
    return true;
}

}  // namespace

std::variant<SettingValue, LiteralError> ParseLiteral(std::string_view text) {
    // Built in place: a value is not moved on its way out.
    std::variant<SettingValue, LiteralError> result;
    if (ReadSimple(text, std::get<SettingValue>(result))) {
        return result;
    }
    // Python refuses source text holding a NUL before reading any of it.
    if (const std::size_t nul = text.find('\0'); nul != std::string_view::npos) {
        return LiteralError{"NUL character" + Where(text, nul)};
    }
    thread_local ParserScratch scratch;
    if (text.find('\r') != std::string_view::npos) {
        const std::string normalized = NormalizeLineBreaks(text);
        return Parser(normalized, scratch).Run();
    }
    return Parser(text, scratch).Run();
}

}  // namespace configini
