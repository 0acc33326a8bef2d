#include "ini_reader.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <unordered_set>

namespace configini {
namespace {

constexpr std::string_view kDefaultSection = "DEFAULT";
constexpr std::string_view kNoBreakSpace = "\xC2\xA0";

bool IsBlankByte(unsigned char c) {
    return c == ' ' || (c >= 0x09 && c <= 0x0D) || (c >= 0x1C && c <= 0x1F);
}

// Length in bytes of the blank at the start of `text`, or 0.
std::size_t LeadingBlank(std::string_view text) {
    if (text.empty()) {
        return 0;
    }
    if (IsBlankByte(static_cast<unsigned char>(text[0]))) {
        return 1;
    }
    return text.starts_with(kNoBreakSpace) ? kNoBreakSpace.size() : 0;
}

// Length in bytes of the blank at the end of `text`, or 0. 0xA0 alone is also the last byte of
// other two-byte characters (U+00E0 is C3 A0), so only C2 A0 counts.
std::size_t TrailingBlank(std::string_view text) {
    if (text.empty()) {
        return 0;
    }
    if (IsBlankByte(static_cast<unsigned char>(text.back()))) {
        return 1;
    }
    return text.ends_with(kNoBreakSpace) ? kNoBreakSpace.size() : 0;
}

std::string_view StripRight(std::string_view text) {
    while (std::size_t n = TrailingBlank(text)) {
        text.remove_suffix(n);
    }
    return text;
}

// Strips the left side and counts the blanks removed, in characters as Python counts them.
std::string_view StripLeft(std::string_view text, std::size_t* indent = nullptr) {
    std::size_t count = 0;
    while (std::size_t n = LeadingBlank(text)) {
        text.remove_prefix(n);
        ++count;
    }
    if (indent) {
        *indent = count;
    }
    return text;
}

std::string_view Strip(std::string_view text) {
    return StripRight(StripLeft(text));
}

// str.lower() for every character that code page 1252 can produce. Each pair keeps its length
// in UTF-8, so the result is built in place.
void LowerName(std::string_view name, std::string& out) {
    out.assign(name);
    for (std::size_t i = 0; i < out.size(); ++i) {
        const auto c = static_cast<unsigned char>(out[i]);
        if (c >= 'A' && c <= 'Z') {
            out[i] = static_cast<char>(c + 0x20);
            continue;
        }
        if (i + 1 >= out.size()) {
            continue;
        }
        const auto next = static_cast<unsigned char>(out[i + 1]);
        if (c == 0xC3 && next >= 0x80 && next <= 0x9E && next != 0x97) {  // À-Þ but not ×
            out[i + 1] = static_cast<char>(next + 0x20);
            ++i;
        } else if (c == 0xC5 && (next == 0xA0 || next == 0x92 || next == 0xBD)) {  // Š Œ Ž
            out[i + 1] = static_cast<char>(next + 1);
            ++i;
        } else if (c == 0xC5 && next == 0xB8) {  // Ÿ becomes ÿ, U+00FF
            out[i] = static_cast<char>(0xC3);
            out[i + 1] = static_cast<char>(0xBF);
            ++i;
        }
    }
}

// One line of the text at a time, without its line end.
class LineSplitter {
  public:
    explicit LineSplitter(std::string_view text) : text_(text), next_lf_(text.find('\n')) {}

    std::optional<std::string_view> Next() {
        if (at_ >= text_.size()) {
            return std::nullopt;
        }
        const std::size_t start = at_;
        // Two memchr scans: find_first_of("\r\n") would run one per character. The next LF is
        // remembered, so that a file with CR line ends is not searched to its end per line.
        if (next_lf_ < start) {
            next_lf_ = text_.find('\n', start);
        }
        std::size_t end = std::min(next_lf_, text_.size());
        const std::size_t cr = text_.substr(0, end).find('\r', start);
        if (cr != std::string_view::npos) {
            end = cr;
        }
        if (end == text_.size()) {
            at_ = end;
            return text_.substr(start);
        }
        at_ = end + 1;
        if (text_[end] == '\r' && at_ < text_.size() && text_[at_] == '\n') {
            ++at_;
        }
        return text_.substr(start, end - start);
    }

  private:
    std::string_view text_;
    std::size_t at_ = 0;
    std::size_t next_lf_;  // npos when there is none after at_
};

using Options = std::vector<RawOption>;

// The option names of one section, for finding duplicates: an open-addressing table of
// positions in the section's own list, so that a large file costs no allocation per name.
class NameIndex {
  public:
    bool Contains(const Options& options, std::string_view name) const {
        if (slots_.empty()) {
            return false;
        }
        for (std::size_t i = Hash(name);; i = (i + 1) & (slots_.size() - 1)) {
            if (slots_[i] == kEmpty) {
                return false;
            }
            if (options[slots_[i]].name == name) {
                return true;
            }
        }
    }

    // Takes in options.back(), which must not be there yet.
    void AddLast(const Options& options) {
        if ((options.size() + 1) * 2 > slots_.size()) {
            slots_.assign(std::max<std::size_t>(16, slots_.size() * 2), kEmpty);
            for (std::size_t position = 0; position + 1 < options.size(); ++position) {
                Place(options, position);
            }
        }
        Place(options, options.size() - 1);
    }

    void Clear() { slots_.clear(); }

  private:
    static constexpr std::uint32_t kEmpty = UINT32_MAX;

    std::size_t Hash(std::string_view name) const {
        return std::hash<std::string_view>{}(name) & (slots_.size() - 1);
    }

    void Place(const Options& options, std::size_t position) {
        std::size_t i = Hash(options[position].name);
        while (slots_[i] != kEmpty) {
            i = (i + 1) & (slots_.size() - 1);
        }
        slots_[i] = static_cast<std::uint32_t>(position);
    }

    std::vector<std::uint32_t> slots_;  // a power of two in size, at most half full
};

std::string Quote(std::string_view text) {
    std::string out = "'";
    out += text;
    out += '\'';
    return out;
}

std::string LineError(std::size_t line_number, std::string_view what) {
    return "line " + std::to_string(line_number) + ": " + std::string(what);
}

class Reader {
  public:
    std::variant<IniDocument, IniError> Read(std::string_view text) {
        LineSplitter lines(text);
        std::size_t line_number = 0;
        while (std::optional<std::string_view> line = lines.Next()) {
            ++line_number;
            if (std::optional<IniError> fatal = ReadLine(*line, line_number)) {
                return *std::move(fatal);
            }
        }
        if (!bad_lines_.empty()) {
            return IniError{"lines that are neither header, option nor comment: " + bad_lines_};
        }
        FinishValue();
        return std::move(document_);
    }

  private:
    std::optional<IniError> ReadLine(std::string_view line, std::size_t line_number) {
        std::size_t indent = 0;
        const std::string_view stripped = StripRight(StripLeft(line, &indent));
        const bool comment = stripped.starts_with('#') || stripped.starts_with(';');
        if (stripped.empty() || comment) {
            // An empty line may belong to the value; one that holds a comment never does.
            if (!comment && current_value_) {
                ++pending_empty_lines_;
            }
            return std::nullopt;
        }
        if (current_value_ && indent > indent_level_) {
            if (!continuing_) {
                continued_.assign(current_value_->value);
                continuing_ = true;
            }
            continued_.append(pending_empty_lines_ + 1, '\n');
            continued_.append(stripped);
            pending_empty_lines_ = 0;
            return std::nullopt;
        }
        indent_level_ = indent;
        if (std::optional<std::string_view> name = HeaderName(stripped)) {
            return OpenSection(*name, line_number);
        }
        if (!current_options_) {
            return IniError{LineError(line_number, "no section header before " + Quote(line))};
        }
        return ReadOption(stripped, line, line_number);
    }

    // "[", at least one character, then everything up to the first "]".
    static std::optional<std::string_view> HeaderName(std::string_view stripped) {
        if (!stripped.starts_with('[')) {
            return std::nullopt;
        }
        const std::size_t close = stripped.find(']', 2);
        if (close == std::string_view::npos) {
            return std::nullopt;
        }
        return stripped.substr(1, close - 1);
    }

    // The value that deeper lines continued is complete: it moves to the document's storage.
    void FinishValue() {
        if (continuing_) {
            current_value_->value = document_.storage.Keep(continued_);
            continuing_ = false;
        }
    }

    std::optional<IniError> OpenSection(std::string_view name, std::size_t line_number) {
        FinishValue();
        current_value_ = nullptr;
        pending_empty_lines_ = 0;
        if (name == kDefaultSection) {
            current_options_ = &document_.defaults;
            current_names_ = &default_names_;
            return std::nullopt;
        }
        if (!section_names_.emplace(name).second) {
            return IniError{LineError(line_number, "section " + Quote(name) + " already exists")};
        }
        if (!document_.sections.empty()) {
            document_.sections.back().options.shrink_to_fit();  // the section is complete
        }
        document_.sections.push_back(RawSection{name, {}});
        section_option_names_.Clear();
        current_options_ = &document_.sections.back().options;
        current_names_ = &section_option_names_;
        current_section_ = name;
        return std::nullopt;
    }

    std::optional<IniError> ReadOption(std::string_view stripped, std::string_view line,
                                       std::size_t line_number) {
        std::size_t delimiter = 0;
        while (delimiter < stripped.size() && stripped[delimiter] != '=' &&
               stripped[delimiter] != ':') {
            ++delimiter;
        }
        if (delimiter == stripped.size()) {
            AddBadLine(line, line_number);
            return std::nullopt;
        }
        const std::string_view raw_name = StripRight(stripped.substr(0, delimiter));
        if (raw_name.empty()) {
            // Nothing can continue a nameless option; the load fails at the end anyway.
            FinishValue();
            AddBadLine(line, line_number);
            current_value_ = nullptr;
            pending_empty_lines_ = 0;
            return std::nullopt;
        }
        LowerName(raw_name, lowered_);
        // Most names are lower case already and stay views of the text.
        const std::string_view name =
            lowered_ == raw_name ? raw_name : std::string_view(lowered_);
        if (current_names_->Contains(*current_options_, name)) {
            const std::string_view section =
                current_options_ == &document_.defaults ? kDefaultSection : current_section_;
            return IniError{LineError(line_number, "option " + Quote(name) + " in section " +
                                                       Quote(section) + " already exists")};
        }
        FinishValue();
        current_options_->push_back(
            RawOption{name.data() == raw_name.data() ? name : document_.storage.Keep(name),
                      Strip(stripped.substr(delimiter + 1))});
        current_names_->AddLast(*current_options_);
        current_value_ = &current_options_->back();
        pending_empty_lines_ = 0;
        return std::nullopt;
    }

    void AddBadLine(std::string_view line, std::size_t line_number) {
        if (!bad_lines_.empty()) {
            bad_lines_ += ", ";
        }
        bad_lines_ += LineError(line_number, Quote(line));
    }

    IniDocument document_;
    // Section names are views into the text being read, which outlives the reader.
    std::unordered_set<std::string_view> section_names_;
    // A section other than DEFAULT cannot be opened twice, so only the current one's option
    // names need an index.
    NameIndex section_option_names_;
    NameIndex default_names_;

    Options* current_options_ = nullptr;  // null before the first header
    NameIndex* current_names_ = nullptr;
    std::string_view current_section_;
    RawOption* current_value_ = nullptr;  // the option that a deeper line continues
    // The value of current_value_ so far, once a deeper line has continued it.
    std::string continued_;
    bool continuing_ = false;
    std::string lowered_;  // the name being read, lower-cased
    std::size_t pending_empty_lines_ = 0;
    std::size_t indent_level_ = 0;
    std::string bad_lines_;
};

}  // namespace

std::variant<IniDocument, IniError> ReadIni(std::string_view text) {
    return Reader().Read(text);
}

}  // namespace configini
