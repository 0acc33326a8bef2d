#include "config_edit.h"

#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "ansi_text.h"
#include "edit_digest.h"
#include "ini_reader.h"
#include "literal_parser.h"
#include "load_check.h"
#include "option_lines.h"
#include "reading_window.h"
#include "sections_builder.h"
#include "store_messages.h"
#include "wtf8.h"

namespace configini {
namespace {

// The config name that load() is given for config.ini, for the messages of a text that does
// not load.
constexpr std::string_view kConfigName = "config";

bool IsBlank(char32_t c) {
    return c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r' || c == ' ' ||
           (c >= 0x1C && c <= 0x1F) || c == 0xA0;
}

// `bytes` decoded for the reader. Bytes below 0x80 are the same characters in every ANSI code
// page, so a file of nothing else is its own decoding, and a large one is not copied for it.
std::string_view DecodedForReading(std::string_view bytes, std::string& storage) {
    std::size_t at = 0;
    for (; at + 8 <= bytes.size(); at += 8) {
        std::uint64_t word;
        std::memcpy(&word, bytes.data() + at, sizeof word);
        if (word & 0x8080808080808080ULL) {
            break;
        }
    }
    for (; at < bytes.size(); ++at) {
        if (static_cast<unsigned char>(bytes[at]) >= 0x80) {
            storage = DecodeAnsi(bytes);
            return storage;
        }
    }
    return bytes;
}

bool HasLineBreak(std::string_view text) {
    return text.find_first_of("\r\n") != std::string_view::npos;
}

// The text without the blanks the reader strips from names and values.
std::string_view StripBlanks(std::string_view text) {
    std::size_t begin = 0;
    for (std::size_t at = 0; at < text.size();) {
        if (!IsBlank(wtf8::Next(text, at))) {
            break;
        }
        begin = at;
    }
    std::size_t end = begin;
    for (std::size_t at = begin; at < text.size();) {
        if (!IsBlank(wtf8::Next(text, at))) {
            end = at;
        }
    }
    return text.substr(begin, end - begin);
}

// `text` in the ANSI code page, or the refusal that names the first character it cannot hold.
std::variant<std::string, Refusal> Encode(std::string_view text) {
    if (std::optional<std::string> bytes = EncodeAnsi(text)) {
        return *std::move(bytes);
    }
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t from = at;
        wtf8::Next(text, at);
        const std::string_view character = text.substr(from, at - from);
        if (!EncodeAnsi(character)) {
            return Refusal{"The character '" + std::string(character) +
                           "' cannot be written to config.ini: the system's ANSI code page has "
                           "no place for it."};
        }
    }
    return Refusal{"The text '" + std::string(text) + "' cannot be written to config.ini in the "
                   "system's ANSI code page."};
}

std::optional<Refusal> CheckSectionName(std::string_view section) {
    if (section.empty() || HasLineBreak(section) || StripBlanks(section) != section ||
        section.find(']') != std::string_view::npos) {
        return Refusal{Format("'%s' cannot be the name of a section in config.ini.", {section})};
    }
    return std::nullopt;
}

std::optional<Refusal> CheckOptionName(std::string_view option) {
    if (option.empty() || HasLineBreak(option) || StripBlanks(option) != option ||
        option.find_first_of("=:") != std::string_view::npos || option.starts_with('#') ||
        option.starts_with(';') || option.starts_with('[')) {
        return Refusal{Format("'%s' cannot be the name of an option in config.ini.", {option})};
    }
    return std::nullopt;
}

// The literal as it will stand in the file, or why it cannot.
std::variant<std::string_view, Refusal> CheckLiteral(std::string_view literal) {
    if (HasLineBreak(literal)) {
        return Refusal{"The value " + std::string(literal) +
                       " holds a line break, which a line of config.ini cannot hold."};
    }
    const std::string_view stripped = StripBlanks(literal);
    const auto parsed = ParseLiteral(stripped);
    if (const auto* error = std::get_if<LiteralError>(&parsed)) {
        return Refusal{"The value " + std::string(stripped) + " is not a valid value: " +
                       error->description + "."};
    }
    return stripped;
}

bool EndsWithLineBreak(std::string_view bytes) {
    return bytes.ends_with('\n') || bytes.ends_with('\r');
}

// The new text, put together from pieces of the old one and new lines. A line that ends in a
// CR alone followed by one that begins with an LF would become one line end: the lines are
// then not the file's any more, so such a joint is noted.
class Joiner {
  public:
    explicit Joiner(std::size_t size) { out_.reserve(size); }
    Joiner& operator<<(std::string_view piece) {
        if (!piece.empty() && piece.front() == '\n' && out_.ends_with('\r')) {
            joined_lines_ = true;
        }
        out_.append(piece);
        return *this;
    }
    bool JoinedLines() const { return joined_lines_; }
    std::string& Text() { return out_; }

  private:
    std::string out_;
    bool joined_lines_ = false;
};

// The edit itself, on a text that loads; the names and the literal are in the file's code page.
// Nothing when it would join two lines.
std::optional<std::string> Edit(std::string_view bytes, const OptionLines& place,
                                std::string_view section, std::string_view option,
                                std::string_view literal) {
    const std::string_view line_break = FirstLineBreak(bytes);
    Joiner out(bytes.size() + section.size() + option.size() + literal.size() + 16);
    if (place.option_found) {
        out << bytes.substr(0, place.value.begin) << literal;
        std::size_t kept = place.value.end;
        for (const ByteRange& range : place.continuation) {
            out << bytes.substr(kept, range.begin - kept);
            kept = range.end;
        }
        out << bytes.substr(kept);
        // The value's last line was the file's, without a line end: so is the new last line.
        std::string& text = out.Text();
        if (!EndsWithLineBreak(bytes) && EndsWithLineBreak(text)) {
            text.resize(text.size() - (text.ends_with("\r\n") ? 2 : 1));
        }
    } else if (place.section_found) {
        out << bytes.substr(0, place.insert_at);
        if (place.insert_at == bytes.size() && !EndsWithLineBreak(bytes)) {
            // After the file's last line, which has no line end: the new line is the last one.
            out << line_break << place.indent << option << " = " << literal;
        } else {
            out << place.indent << option << " = " << literal << line_break
                << bytes.substr(place.insert_at);
        }
    } else {
        const bool ended = bytes.empty() || EndsWithLineBreak(bytes);
        out << bytes;
        if (!bytes.empty()) {
            if (!ended) {
                out << line_break;
            }
            if (!LastLineIsBlank(bytes)) {
                out << line_break;
            }
        }
        out << "[" << section << "]" << line_break << option << " = " << literal;
        if (ended) {
            out << line_break;
        }
    }
    if (out.JoinedLines()) {
        return std::nullopt;
    }
    return std::move(out.Text());
}

// Reads `text` into `builder` through `handler` (which passes everything on to the builder) and
// says what load() would say when that fails.
std::optional<Refusal> ReadAndBuild(std::string_view text, std::string_view name,
                                    std::string_view path, SectionsBuilder& builder,
                                    IniHandler& handler) {
    builder.Progress(text.size(), text.size());  // the whole text is here: no guessing
    if (std::optional<IniError> error = ReadIni(text, handler)) {
        return Refusal{Format(kUnableToRead, {name, path, error->description})};
    }
    if (std::optional<OptionFailure> failure = builder.Complete()) {
        return Refusal{Format(kUnableToGetOption, {failure->option, failure->section, name, path,
                                                   failure->description})};
    }
    return std::nullopt;
}

constexpr std::string_view kUnreadable = "The change would make config.ini unreadable: ";

// Every DEFAULT value parses, which a new section takes; `defaults` as the original file has them.
std::optional<Refusal> CheckDefaults(
    const std::vector<std::pair<std::string, std::string>>& defaults, std::string_view section,
    std::string_view path) {
    for (const auto& [name, raw] : defaults) {
        const auto parsed = ParseLiteral(raw);
        if (const auto* error = std::get_if<LiteralError>(&parsed)) {
            return Refusal{std::string(kUnreadable) +
                           Format(kUnableToGetOption, {name, section, kConfigName, path,
                                                       error->description})};
        }
    }
    return std::nullopt;
}

// What the edit must keep (edit_digest.h): nothing when it kept it. A new section takes every
// DEFAULT value, which the file may never have needed before.
std::optional<Refusal> CheckReading(std::string_view edited, const EditDigest& before,
                                    std::string_view section, std::string_view option,
                                    std::string_view literal, bool new_section,
                                    std::string_view path) {
    EditDigest after(section, option);
    if (std::optional<IniError> error = ReadIni(DecodeAnsi(edited), after)) {
        return Refusal{std::string(kUnreadable) +
                       Format(kUnableToRead, {kConfigName, path, error->description})};
    }
    if (!after.SameReadingAs(before) || !after.Option() ||
        *after.Option() != DecodeAnsi(literal)) {
        return Refusal{"The change could not be made without changing other lines of "
                       "config.ini."};
    }
    if (new_section && section != "DEFAULT") {
        return CheckDefaults(before.Defaults(), section, path);
    }
    return std::nullopt;
}

// The edited text reads as `bytes` does but for the option, which reads as `literal`: checked
// on the part of the two that can differ (reading_window.h) rather than on all of it. False
// says only that this quick way could not show it.
bool WindowReadsAsBefore(std::string_view bytes, std::string_view edited, std::string_view section,
                         std::string_view option, std::string_view literal) {
    const ReadingWindow window = FindReadingWindow(bytes, edited);
    EditDigest before(section, option);
    EditDigest after(section, option);
    if (ReadIni(DecodeAnsi(bytes.substr(window.begin, window.before_end - window.begin)), before) ||
        ReadIni(DecodeAnsi(edited.substr(window.begin, window.after_end - window.begin)), after)) {
        return false;
    }
    return after.SameReadingAs(before) && after.Option() && *after.Option() == DecodeAnsi(literal);
}

}  // namespace

std::variant<SectionMap, Refusal> LoadText(std::string_view bytes, std::string_view name,
                                           std::string_view path) {
    SectionsBuilder builder;
    if (auto refusal = ReadAndBuild(DecodeAnsi(bytes), name, path, builder, builder)) {
        return *std::move(refusal);
    }
    return builder.Take();
}

std::variant<std::string, Refusal> EditOption(std::string_view bytes, std::string_view section,
                                              std::string_view option, std::string_view literal,
                                              std::string_view path) {
    // The text must load as it is. Whether it does is told without building its values; only
    // a literal that fails needs the builder, for the load's own message.
    LoadCheck loads(section, option);
    std::string decoded;
    if (std::optional<IniError> error = ReadIni(DecodedForReading(bytes, decoded), loads)) {
        return Refusal{Format(kUnableToRead, {kConfigName, path, error->description})};
    }
    if (!loads.EveryLiteralParses()) {
        auto loaded = LoadText(bytes, kConfigName, path);
        if (auto* refusal = std::get_if<Refusal>(&loaded)) {
            return std::move(*refusal);
        }
    }
    const auto checked = CheckLiteral(literal);
    if (const auto* refusal = std::get_if<Refusal>(&checked)) {
        return *refusal;
    }
    auto encoded_literal = Encode(std::get<std::string_view>(checked));
    if (auto* refusal = std::get_if<Refusal>(&encoded_literal)) {
        return std::move(*refusal);
    }
    const OptionLines place = FindOptionLines(bytes, section, option);
    std::string encoded_section;
    std::string encoded_option;
    // Names that the file already has stand as they are; only a new one must make a line that
    // reads back as that name.
    if (!place.section_found) {
        if (auto refusal = CheckSectionName(section)) {
            return *std::move(refusal);
        }
    }
    if (!place.option_found) {
        if (auto refusal = CheckOptionName(option)) {
            return *std::move(refusal);
        }
        auto section_bytes = Encode(section);
        auto option_bytes = Encode(option);
        for (auto* encoded : {&section_bytes, &option_bytes}) {
            if (auto* refusal = std::get_if<Refusal>(encoded)) {
                return std::move(*refusal);
            }
        }
        encoded_section = std::get<std::string>(std::move(section_bytes));
        encoded_option = std::get<std::string>(std::move(option_bytes));
    }
    std::optional<std::string> edited = Edit(bytes, place, encoded_section, encoded_option,
                                             std::get<std::string>(encoded_literal));
    if (!edited) {
        return Refusal{"config.ini mixes line ends (a CR alone before an LF) where the change "
                       "would go: save it with one kind of line end and try again."};
    }
    // The edit keeps what the reader makes of every other line; should it ever not, nothing is
    // written rather than a file that Tarrowind would read differently, or refuse. The quick
    // check leans on the file's having neither the section nor the option where the edit added
    // them; whatever it cannot show, reading both texts whole shows or refuses with the reason.
    const std::string& new_literal = std::get<std::string>(encoded_literal);
    const bool place_as_read =
        place.option_found == loads.OptionFound() &&
        (section == "DEFAULT" || place.section_found == loads.SectionFound());
    if (place_as_read && WindowReadsAsBefore(bytes, *edited, section, option, new_literal)) {
        if (!place.section_found && section != "DEFAULT") {
            if (auto refusal = CheckDefaults(loads.Defaults(), section, path)) {
                return *std::move(refusal);
            }
        }
        return *std::move(edited);
    }
    EditDigest before(section, option);
    if (ReadIni(DecodeAnsi(bytes), before)) {
        return Refusal{"The change could not be made without changing other lines of "
                       "config.ini."};
    }
    if (auto refusal = CheckReading(*edited, before, section, option, new_literal,
                                    !place.section_found, path)) {
        return *std::move(refusal);
    }
    return *std::move(edited);
}

}  // namespace configini
