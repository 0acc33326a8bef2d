#include "literal_parser.h"

#include <cstdint>
#include <iterator>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "big_int.h"
#include "literal_dict.h"
#include "literal_lexer.h"
#include "literal_shortcut.h"
#include "thread_scratch.h"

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
    Parser(std::string_view text, ParserScratch& scratch, BlockPool* pool)
        : lexer_(text), items_(scratch.items), open_(scratch.open), pool_(pool) {
        open_.clear();
    }
    // A parse that failed leaves its unfinished elements behind; they may point into the
    // caller's pool, which can be gone by the next parse.
    ~Parser() { items_.clear(); }
    Parser(const Parser&) = delete;
    Parser& operator=(const Parser&) = delete;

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
        out = Text::InPool(lexer_.Text(), pool_);
        lexer_.Text().clear();  // its room serves the next text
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
    List TakeItems(std::size_t base) { return List::TakeTail(items_, base, pool_); }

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
        out = dict.Take(pool_);
        return true;
    }

    Lexer lexer_;
    Token token_;
    // The elements of the lists and tuples being read, innermost last.
    std::vector<SettingValue>& items_;
    std::string error_;
    std::vector<std::pair<char, std::size_t>>& open_;  // brackets not yet closed, for messages
    BlockPool* pool_;  // where long texts and items go, or nullptr for the heap
};

}  // namespace

std::variant<SettingValue, LiteralError> ParseLiteral(std::string_view text, BlockPool* pool) {
    // Built in place: a value is not moved on its way out.
    std::variant<SettingValue, LiteralError> result;
    if (ReadCommonLiteral(text, pool, std::get<SettingValue>(result))) {
        return result;
    }
    return ParseLiteralInFull(text, pool);
}

std::variant<SettingValue, LiteralError> ParseLiteralInFull(std::string_view text,
                                                            BlockPool* pool) {
    // Python refuses source text holding a NUL before reading any of it.
    if (const std::size_t nul = text.find('\0'); nul != std::string_view::npos) {
        return LiteralError{"NUL character" + Where(text, nul)};
    }
    ParserScratch& scratch = ThreadScratch<ParserScratch>();
    if (text.find('\r') != std::string_view::npos) {
        const std::string normalized = NormalizeLineBreaks(text);
        return Parser(normalized, scratch, pool).Run();
    }
    return Parser(text, scratch, pool).Run();
}

}  // namespace configini
