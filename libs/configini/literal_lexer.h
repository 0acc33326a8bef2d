#pragma once
// Splits the raw text of one option into the tokens of the literal syntax, the way Python's
// tokenizer does: it tracks bracket depth, line joining, blank lines and indentation.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace configini {

enum class TokenKind {
    kEnd,
    kNewline,  // a line break that ends a line holding tokens, outside brackets
    kOpenParen,
    kCloseParen,
    kOpenBracket,
    kCloseBracket,
    kOpenBrace,
    kCloseBrace,
    kComma,
    kColon,
    kPlus,
    kMinus,
    kInt,
    kFloat,
    kText,  // decoded characters appended to Lexer::Text()
    kName,
    kError,  // description in Lexer::Fault()
};

struct Token {
    TokenKind kind = TokenKind::kEnd;
    std::size_t begin = 0;  // byte offsets into the text
    std::size_t end = 0;
    std::uint64_t magnitude = 0;  // kInt
    bool too_large = false;       // kInt above 2^64 - 1
    std::size_t digits = 0;       // kInt in decimal: its digits, underscores not counted
    double number = 0;            // kFloat
};

class Lexer {
  public:
    explicit Lexer(std::string_view text);

    Token Next();

    std::string_view Source() const { return text_; }
    // The characters of the kText tokens read so far; the parser takes them out.
    std::string& Text() { return text_buffer_; }
    const std::string& Fault() const { return fault_; }

  private:
    Token Error(std::size_t at, std::string_view what);
    bool LineStart(Token& error);
    Token Number(std::size_t begin);
    Token NameOrText(std::size_t begin);
    Token Text(std::size_t begin, std::size_t quote, bool raw);

    std::string_view text_;
    std::size_t at_ = 0;
    int level_ = 0;  // open brackets
    bool at_line_start_ = true;
    bool line_has_tokens_ = false;
    std::string text_buffer_;
    std::string fault_;
};

// " at column C", or " at line L, column C" past the first line; columns count characters.
std::string Where(std::string_view text, std::size_t offset);

}  // namespace configini
