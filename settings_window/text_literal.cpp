#include "settings_window/text_literal.h"

#include <variant>

#include "libs/configini/ansi_text.h"
#include "libs/configini/literal_parser.h"
#include "libs/configini/literal_writer.h"
#include "libs/wtf8/wtf8.h"

namespace settings_window {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

bool IsControl(char32_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

// Decodes the whole text, or nothing when a byte is not WTF-8 (the decoder answers U+FFFD for
// it, which a real U+FFFD in the text is told apart from by its three bytes).
std::optional<std::u32string> CodePoints(std::string_view text) {
    std::u32string points;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t from = at;
        const char32_t c = wtf8::Next(text, at);
        if (c == kReplacement && text.substr(from, at - from) != "\xEF\xBF\xBD") {
            return std::nullopt;
        }
        points += c;
    }
    return points;
}

// Raw only for what a player reads as it stands: no control character (a tab looks like
// blanks), nothing that the code page cannot hold.
std::optional<std::string> RawLiteral(std::string_view text, const std::u32string& points) {
    for (const char32_t c : points) {
        if (IsControl(c)) {
            return std::nullopt;
        }
    }
    if (!configini::EncodeAnsi(text)) {
        return std::nullopt;
    }
    // PathLiteral hands out only a raw text that reads back as this very text.
    auto raw = configini::PathLiteral(text);
    if (auto* literal = std::get_if<std::string>(&raw)) {
        return std::move(*literal);
    }
    return std::nullopt;
}

void AppendHex(std::string& out, char32_t c, int digits) {
    constexpr char kDigits[] = "0123456789abcdef";
    for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4) {
        out += kDigits[(c >> shift) & 0xF];
    }
}

std::string EscapedLiteral(const std::u32string& points) {
    std::string literal = "'";
    for (const char32_t c : points) {
        std::string character;
        wtf8::Append(character, c);
        if (c == '\\' || c == '\'') {
            literal += '\\';
            literal += static_cast<char>(c);
        } else if (c == '\t') {
            literal += "\\t";
        } else if (c < 0x100 && IsControl(c)) {
            literal += "\\x";
            AppendHex(literal, c, 2);
        } else if (c < 0x80 || configini::EncodeAnsi(character)) {
            literal += character;
        } else if (c < 0x10000) {
            literal += "\\u";
            AppendHex(literal, c, 4);
        } else {
            literal += "\\U";
            AppendHex(literal, c, 8);
        }
    }
    literal += '\'';
    return literal;
}

}  // namespace

std::optional<std::string> TextLiteral(std::string_view text) {
    if (text.find_first_of("\r\n") != std::string_view::npos) {
        return std::nullopt;
    }
    const std::optional<std::u32string> points = CodePoints(text);
    if (!points) {
        return std::nullopt;
    }
    if (std::optional<std::string> raw = RawLiteral(text, *points)) {
        return raw;
    }
    std::string escaped = EscapedLiteral(*points);
    // The same promise as for the raw form: only a literal that reads back as the text.
    const auto parsed = configini::ParseLiteral(escaped);
    const auto* value = std::get_if<configini::SettingValue>(&parsed);
    const configini::Text* read = value == nullptr ? nullptr : value->AsText();
    if (read == nullptr || read->View() != text) {
        return std::nullopt;
    }
    return escaped;
}

}  // namespace settings_window
