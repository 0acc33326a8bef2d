#include "config_edit_property.h"

#include <algorithm>
#include <span>
#include <variant>
#include <vector>

#include "ansi_text.h"
#include "config_edit.h"
#include "ini_reader.h"
#include "literal_parser.h"

namespace editcheck {
namespace {

using configini::IniDocument;
using configini::RawOption;

// A document in plain strings, so that an expected one can be built from another.
struct Section {
    std::string name;
    std::vector<std::pair<std::string, std::string>> options;
    bool operator==(const Section&) const = default;
};

struct Document {
    std::vector<Section> sections;  // the DEFAULT options first, under "DEFAULT"
    bool operator==(const Document&) const = default;
};

std::optional<Document> Read(std::string_view bytes) {
    auto read = configini::ReadIni(configini::DecodeAnsi(bytes));
    const auto* document = std::get_if<IniDocument>(&read);
    if (!document) {
        return std::nullopt;
    }
    Document out;
    auto copy = [](std::string_view name, const std::vector<RawOption>& options) {
        Section section{std::string(name), {}};
        for (const auto& [option, raw] : options) {
            section.options.emplace_back(std::string(option), std::string(raw));
        }
        return section;
    };
    out.sections.push_back(copy("DEFAULT", document->defaults));
    for (const auto& section : document->sections) {
        out.sections.push_back(copy(section.name, section.options));
    }
    return out;
}

// What reading the edited text must give.
Document Expected(Document document, std::string_view section, std::string_view option,
                  std::string_view literal) {
    const std::string name = configini::LowerOptionName(option);
    auto found = std::find_if(document.sections.begin(), document.sections.end(),
                              [&](const Section& each) { return each.name == section; });
    if (found == document.sections.end()) {
        document.sections.push_back({std::string(section), {{name, std::string(literal)}}});
        return document;
    }
    auto& options = found->options;
    auto slot = std::find_if(options.begin(), options.end(),
                             [&](const auto& each) { return each.first == name; });
    if (slot == options.end()) {
        options.emplace_back(name, std::string(literal));
    } else {
        slot->second = std::string(literal);
    }
    return document;
}

struct Line {
    std::string_view text;   // without its line end
    std::string_view end;    // "\r\n", "\n", "\r" or nothing
};

std::vector<Line> Lines(std::string_view bytes) {
    std::vector<Line> lines;
    for (std::size_t at = 0; at < bytes.size();) {
        std::size_t found = bytes.find_first_of("\r\n", at);
        if (found == std::string_view::npos) {
            lines.push_back({bytes.substr(at), {}});
            break;
        }
        const std::size_t size = bytes.substr(found).starts_with("\r\n") ? 2 : 1;
        lines.push_back({bytes.substr(at, found - at), bytes.substr(found, size)});
        at = found + size;
    }
    return lines;
}

bool IsBlankOrComment(std::string_view text, bool* comment) {
    const std::size_t first = text.find_first_not_of(" \t\v\f\x1C\x1D\x1E\x1F\xA0");
    *comment = first != std::string_view::npos && (text[first] == '#' || text[first] == ';');
    return first == std::string_view::npos || *comment;
}

// Every line of `added` from `from` on is a line of `removed` from `from` on, in order; what
// went is the value's own, never a comment.
std::optional<std::string> KeptInOrder(std::span<const Line> added, std::span<const Line> removed,
                                       std::size_t from) {
    std::size_t at = from;
    const auto went = [&](std::size_t until) -> std::optional<std::string> {
        for (; at < until; ++at) {
            bool comment = false;
            IsBlankOrComment(removed[at].text, &comment);
            if (comment) {
                return "a comment went: '" + std::string(removed[at].text) + "'";
            }
        }
        return std::nullopt;
    };
    for (std::size_t i = from; i < added.size(); ++i) {
        std::size_t match = at;
        while (match < removed.size() && removed[match].text != added[i].text) {
            ++match;
        }
        if (match == removed.size()) {
            return "a line came that the file did not have there: '" +
                   std::string(added[i].text) + "'";
        }
        if (auto broken = went(match)) {
            return broken;
        }
        ++at;
    }
    return went(removed.size());
}

// The lines outside the edit are the file's own; see the header for the rest.
std::optional<std::string> CheckLines(std::string_view before, std::string_view after) {
    if (before == after) {
        return std::nullopt;
    }
    const std::vector<Line> old_lines = Lines(before);
    const std::vector<Line> new_lines = Lines(after);
    std::vector<std::string_view> breaks;
    for (const Line& line : old_lines) {
        if (!line.end.empty()) {
            breaks.push_back(line.end);
        }
    }
    for (const Line& line : new_lines) {
        const bool known = breaks.empty() ? line.end == "\n" || line.end.empty()
                                          : line.end.empty() ||
                                                std::find(breaks.begin(), breaks.end(),
                                                          line.end) != breaks.end();
        if (!known) {
            return "a line end that the file does not use";
        }
    }
    const bool ended = before.ends_with('\n') || before.ends_with('\r');
    if (!before.empty() && ended != (after.ends_with('\n') || after.ends_with('\r'))) {
        return "the file's last line end changed";
    }
    // Lines are compared by their text; their ends were checked above.
    std::size_t prefix = 0;
    while (prefix < old_lines.size() && prefix < new_lines.size() &&
           old_lines[prefix].text == new_lines[prefix].text) {
        ++prefix;
    }
    std::size_t suffix = 0;
    while (suffix < old_lines.size() - prefix && suffix < new_lines.size() - prefix &&
           old_lines[old_lines.size() - 1 - suffix].text ==
               new_lines[new_lines.size() - 1 - suffix].text) {
        ++suffix;
    }
    const std::span<const Line> removed(old_lines.data() + prefix,
                                        old_lines.size() - prefix - suffix);
    const std::span<const Line> added(new_lines.data() + prefix,
                                      new_lines.size() - prefix - suffix);
    if (removed.empty()) {
        // An option line, perhaps after one blank line and a header.
        if (added.empty() || added.size() > 3) {
            return "an added option takes " + std::to_string(added.size()) + " lines";
        }
        return std::nullopt;
    }
    // Unless its line stayed as it was (only continuation lines went), the first line between
    // is the option's, with its name and delimiter kept.
    std::size_t from = 0;
    if (!added.empty() && KeptInOrder(added, removed, 0)) {
        const std::string_view old_line = removed.front().text;
        const std::string_view new_line = added.front().text;
        const std::size_t delimiter = old_line.find_first_of("=:");
        if (delimiter == std::string_view::npos ||
            new_line.substr(0, delimiter + 1) != old_line.substr(0, delimiter + 1)) {
            return "the option's name or delimiter changed: '" + std::string(old_line) +
                   "' became '" + std::string(new_line) + "'";
        }
        from = 1;
    }
    return KeptInOrder(added, removed, from);
}

}  // namespace

std::optional<std::string> CheckEdit(std::string_view bytes, std::string_view section,
                                     std::string_view option, std::string_view literal) {
    const std::optional<Document> before = Read(bytes);
    if (!before) {
        return "the text given does not read";
    }
    auto edited = configini::EditOption(bytes, section, option, literal, "config.ini");
    if (const auto* refusal = std::get_if<configini::Refusal>(&edited)) {
        // A DEFAULT value that does not parse fails no load while every section has that option
        // of its own; a section without it would fail, and the edit must refuse to make one.
        for (const auto& [option_name, raw] : before->sections.front().options) {
            if (std::holds_alternative<configini::LiteralError>(configini::ParseLiteral(raw)) &&
                refusal->reason.find("Unable to get option '" + option_name + "'") !=
                    std::string::npos) {
                return std::nullopt;
            }
        }
        // A line ending in a CR alone before one that begins with an LF: an edit between them
        // would join the two.
        for (std::size_t at = bytes.find('\r'); at != std::string_view::npos;
             at = bytes.find('\r', at + 1)) {
            if (!bytes.substr(at + 1).starts_with('\n') &&
                bytes.find('\n') != std::string_view::npos &&
                refusal->reason.starts_with("config.ini mixes line ends")) {
                return std::nullopt;
            }
        }
        // An option whose name begins with '[' stands on a line that is no header only while
        // the line has no ']': a literal with one would turn it into a header, which the edit
        // must refuse.
        if (option.starts_with('[') && literal.find(']') != std::string_view::npos &&
            refusal->reason.find("without changing other lines") != std::string::npos) {
            return std::nullopt;
        }
        return "refused: " + refusal->reason;
    }
    const std::string& after = std::get<std::string>(edited);
    const auto loaded = configini::LoadText(after, "config", "config.ini");
    if (const auto* refusal = std::get_if<configini::Refusal>(&loaded)) {
        return "the edited text does not load: " + refusal->reason;
    }
    const std::optional<Document> read = Read(after);
    if (!read || *read != Expected(*before, section, option, literal)) {
        return "the edited text reads differently than the edit asked";
    }
    if (section != "DEFAULT") {
        const auto& sections = std::get<configini::SectionMap>(loaded);
        const auto* options = sections.Find(section);
        const auto* value = options ? options->Find(configini::LowerOptionName(option)) : nullptr;
        const auto parsed = configini::ParseLiteral(literal);
        if (!value || !std::holds_alternative<configini::SettingValue>(parsed) ||
            !(*value == std::get<configini::SettingValue>(parsed))) {
            return "the option does not hold the literal's value";
        }
    }
    // An option that holds this very literal already: not a byte changes.
    const std::string name = configini::LowerOptionName(option);
    for (const Section& each : before->sections) {
        for (const auto& [option_name, raw] : each.options) {
            if (each.name == section && option_name == name && raw == literal && after != bytes) {
                return "setting the value it already has changed the text";
            }
        }
    }
    if (auto broken = CheckLines(bytes, after)) {
        return broken;
    }
    // The same literal again changes nothing more.
    auto again = configini::EditOption(after, section, option, literal, "config.ini");
    const auto* same = std::get_if<std::string>(&again);
    if (!same || *same != after) {
        return "setting the value it already has changed the text";
    }
    return std::nullopt;
}

}  // namespace editcheck
