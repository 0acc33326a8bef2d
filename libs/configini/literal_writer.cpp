#include "literal_writer.h"

#include <variant>

#include "literal_parser.h"

namespace configini {

std::variant<std::string, Refusal> PathLiteral(std::string_view path) {
    if (path.find_first_of("\r\n") != std::string_view::npos) {
        return Refusal{"The path holds a line break, which a line of config.ini cannot hold."};
    }
    // In a raw text a backslash still keeps the quote after it from closing the text, so a
    // final backslash would swallow the closing quote.
    if (path.ends_with('\\')) {
        return Refusal{"The path '" + std::string(path) +
                       "' ends in a backslash, which config.ini cannot hold in a raw text: "
                       "leave out the backslash at its end."};
    }
    const bool single = path.find('\'') != std::string_view::npos;
    const bool dbl = path.find('"') != std::string_view::npos;
    if (single && dbl) {
        return Refusal{"The path '" + std::string(path) +
                       "' holds both kinds of quote (' and \"), which config.ini cannot hold in "
                       "a raw text."};
    }
    const char quote = single ? '"' : '\'';
    std::string literal = "r";
    literal += quote;
    literal += path;
    literal += quote;
    // A backslash before the quote inside the text, or a character the reader stops at (a NUL),
    // would still change what the store reads back: only a literal that reads back as this very
    // path is handed out.
    const auto parsed = ParseLiteral(literal);
    const auto* value = std::get_if<SettingValue>(&parsed);
    const Text* text = value ? value->AsText() : nullptr;
    if (!text || text->View() != path) {
        return Refusal{"The path '" + std::string(path) + "' cannot be written to config.ini as a "
                       "raw text."};
    }
    return literal;
}

std::string BoolLiteral(bool value) {
    return value ? "True" : "False";
}

std::string IntegerLiteral(std::int64_t value) {
    return std::to_string(value);
}

}  // namespace configini
