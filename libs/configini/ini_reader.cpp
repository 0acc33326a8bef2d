#include "ini_reader.h"

#include "byte_search.h"
#include "name_hash.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace configini {
namespace {

constexpr std::string_view kDefaultSection = "DEFAULT";
constexpr std::string_view kNoBreakSpace = "\xC2\xA0";

constexpr std::array<bool, 256> kBlankBytes = [] {
    std::array<bool, 256> blank{};
    for (unsigned char c : {'\t', '\n', '\v', '\f', '\r', '\x1C', '\x1D', '\x1E', '\x1F', ' '}) {
        blank[c] = true;
    }
    return blank;
}();

bool IsBlankByte(unsigned char c) {
    return kBlankBytes[c];
}

// The characters that, first on a line, make it an option line if it has a delimiter, given a
// section and no value that the line could continue: not a blank, a comment sign, the '[' of a
// header nor the delimiter of a nameless option. 0xC2 stays out too, as the first byte of the
// no-break space.
constexpr std::array<bool, 256> kOptionStarts = [] {
    std::array<bool, 256> starts{};
    for (std::size_t c = 0; c < starts.size(); ++c) {
        starts[c] = !kBlankBytes[c];
    }
    for (unsigned char c : {'#', ';', '[', '=', ':', '\xC2'}) {
        starts[c] = false;
    }
    return starts;
}();

// The no-break space is the one blank of two bytes; 0xA0 alone is also the last byte of other
// two-byte characters (U+00E0 is C3 A0), so only C2 A0 counts. Most lines have nothing to
// strip, so the first byte decides at once.
std::string_view StripRight(std::string_view text) {
    while (!text.empty()) {
        const auto last = static_cast<unsigned char>(text.back());
        if (IsBlankByte(last)) {
            text.remove_suffix(1);
        } else if (last == 0xA0 && text.ends_with(kNoBreakSpace)) {
            text.remove_suffix(kNoBreakSpace.size());
        } else {
            break;
        }
    }
    return text;
}

// Strips the left side and counts the blanks removed, in characters as Python counts them.
std::string_view StripLeft(std::string_view text, std::size_t* indent = nullptr) {
    std::size_t count = 0;
    while (!text.empty()) {
        const auto first = static_cast<unsigned char>(text.front());
        if (IsBlankByte(first)) {
            text.remove_prefix(1);
        } else if (first == 0xC2 && text.starts_with(kNoBreakSpace)) {
            text.remove_prefix(kNoBreakSpace.size());
        } else {
            break;
        }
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

// Spaces and tabs are nearly the only blanks in a config, so they are stripped here, and the
// general rules above take over at any other blank.
inline std::string_view StripSpacesRight(std::string_view text) {
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) {
        text.remove_suffix(1);
    }
    if (!text.empty()) {
        const auto last = static_cast<unsigned char>(text.back());
        if (IsBlankByte(last) || last == 0xA0) {
            return StripRight(text);
        }
    }
    return text;
}

inline std::string_view StripSpacesLeft(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
        text.remove_prefix(1);
    }
    if (!text.empty()) {
        const auto first = static_cast<unsigned char>(text.front());
        if (IsBlankByte(first) || first == 0xC2) {
            return StripLeft(text);
        }
    }
    return text;
}

// str.lower() for every character that code page 1252 can produce. Each pair keeps its length
// in UTF-8, so the name is lower-cased where it lies.
void LowerName(std::span<char> out) {
    for (std::size_t i = 0; i < out.size(); ++i) {
        const auto c = static_cast<unsigned char>(out[i]);
        if (c >= 'A' && c <= 'Z') {
            out[i] = static_cast<char>(c + 0x20);
            continue;
        }
        if (c < 0x80 || i + 1 >= out.size()) {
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

bool IsLineEnd(char c) {
    return c == '\n' || c == '\r';
}

// The line end (CR or LF) at or after `at`, or `end`.
const char* FindLineEnd(const char* at, const char* end) {
    return FindFirstOf<'\n', '\r'>(at, end);
}

// The first '=', ':' or line end at or after `at`, or `end`.
const char* FindDelimiterOrLineEnd(const char* at, const char* end) {
    return FindFirstOf<'=', ':', '\n', '\r'>(at, end);
}

// Names are copied, lower-cased and hashed eight bytes at a time, the first byte of a word
// being its lowest.
static_assert(std::endian::native == std::endian::little, "words are read little-endian");

constexpr std::size_t kWord = 8;
constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
constexpr std::uint64_t kHighBits = 0x8080808080808080ULL;

std::uint64_t LoadWord(const char* at) {
    std::uint64_t word;
    std::memcpy(&word, at, kWord);
    return word;
}

void StoreWord(char* at, std::uint64_t word) {
    std::memcpy(at, &word, kWord);
}

// The first `count` (1 to 7) bytes of a word.
std::uint64_t FirstBytes(std::size_t count) {
    return (std::uint64_t{1} << (8 * count)) - 1;
}

// ASCII capitals of a word in lower case; other bytes stay.
std::uint64_t LowerAsciiWord(std::uint64_t word) {
    const std::uint64_t low7 = word & ~kHighBits;  // so that no byte carries into the next
    const std::uint64_t from_a = low7 + kOnes * (0x80 - 'A');
    const std::uint64_t past_z = low7 + kOnes * (0x80 - 'Z' - 1);
    const std::uint64_t capitals = from_a & ~past_z & ~word & kHighBits;
    return word | (capitals >> 2);  // 0x20 in each capital
}

constexpr std::uint64_t kHashMultiplier = 0x9E3779B97F4A7C15ULL;

std::uint64_t HashWord(std::uint64_t hash, std::uint64_t word) {
    return (hash ^ word) * kHashMultiplier;
}

// The low bits pick a slot of a NameIndex; a product's low bits depend only on low bits, so
// the high ones are folded in.
std::uint64_t FinishHash(std::uint64_t hash) {
    return hash ^ (hash >> 32);
}

struct KeptName {
    std::string_view name;
    std::uint64_t hash;  // for NameIndex
};

// Option names of one section (or DEFAULT), lower-cased. They last until Clear, whole blocks at
// a time: a name's storage costs a comparison and an addition. A name may be followed by up to
// a word of slack, which the next name overwrites, so that it is copied by words.
class NameStorage {
  public:
    // Keeps `name` in lower case as LowerName makes it, and hashes the copy, in one pass of
    // words; only a name with bytes beyond ASCII, rare in a config, also goes through
    // LowerName (its capitals take two bytes, which a word may split). The text from `name` up
    // to `readable_end` can be read: usually it reaches past the name to whole words.
    KeptName KeepLowered(std::string_view name, const char* readable_end) {
        const std::size_t size = name.size();
        const std::size_t rounded = (size + kWord - 1) / kWord * kWord;
        if (size + kWord > static_cast<std::size_t>(limit_ - free_)) {
            Refill(size + kWord);
        }
        char* const out = free_;
        free_ += size;
        const char* from = name.data();
        if (static_cast<std::size_t>(readable_end - from) < rounded) {
            // The text ends within the name's last word: the name is read from its copy.
            StoreWord(out + rounded - kWord, 0);
            std::memcpy(out, from, size);
            from = out;
        }
        std::uint64_t hash = size;
        std::uint64_t all_bytes = 0;
        const auto take = [&](std::size_t at, std::uint64_t word) {
            all_bytes |= word;
            word = LowerAsciiWord(word);
            StoreWord(out + at, word);
            hash = HashWord(hash, word);
        };
        std::size_t at = 0;
        for (; size - at >= kWord; at += kWord) {
            take(at, LoadWord(from + at));
        }
        if (at < size) {
            take(at, LoadWord(from + at) & FirstBytes(size - at));
        }
        if (all_bytes & kHighBits) {
            LowerName({out, size});
            return {{out, size}, HashName({out, size})};
        }
        return {{out, size}, FinishHash(hash)};
    }

    void Clear() {
        arena_.Clear();
        free_ = nullptr;
        limit_ = nullptr;
    }

  private:
    static constexpr std::size_t kChunk = 4096;

    void Refill(std::size_t size) {
        const std::size_t chunk = std::max(size, kChunk);
        free_ = arena_.Allocate(chunk);
        limit_ = free_ + chunk;
    }

    TextArena arena_;
    char* free_ = nullptr;
    char* limit_ = nullptr;
};

// The names of one section, for finding duplicates: an open-addressing table of the names
// themselves beside their hashes, so that a large file costs no allocation per name, a slot
// that holds another name is passed over on its hash alone, and growing the table hashes
// nothing again. Each slot is marked with the section it was filled in, so that forgetting
// a section's names costs nothing and its table serves the next section as it is.
class NameIndex {
  public:
    // Takes in `name`, which must not be empty and must last until the next Clear, unless it
    // is there already: then false.
    bool Insert(std::string_view name, std::uint64_t hash) {
        if (count_ == room_) {
            Grow();
        }
        const auto hash32 = static_cast<std::uint32_t>(hash);
        for (std::size_t i = hash32 & mask_;; i = (i + 1) & mask_) {
            Slot& slot = slots_[i];
            if (slot.generation != generation_) {
                slot = Slot{name.data(), name.size(), hash32, generation_};
                ++count_;
                return true;
            }
            if (slot.hash == hash32 && std::string_view(slot.name, slot.size) == name) {
                return false;
            }
        }
    }

    void Clear() {
        count_ = 0;
        if (++generation_ == 0) {  // every 2^32 sections, the marks start over
            std::fill(slots_.begin(), slots_.end(), Slot{});
            generation_ = 1;
        }
    }

  private:
    struct Slot {
        const char* name = nullptr;
        std::size_t size = 0;
        std::uint32_t hash = 0;        // the low bits, which also pick the slot
        std::uint32_t generation = 0;  // free unless it is the index's own
    };

    void Grow() {
        std::vector<Slot> old(std::max<std::size_t>(16, slots_.size() * 2));
        old.swap(slots_);
        mask_ = slots_.size() - 1;
        room_ = slots_.size() / 2;
        for (const Slot& slot : old) {
            if (slot.generation == generation_) {
                std::size_t i = slot.hash & mask_;
                while (slots_[i].generation == generation_) {
                    i = (i + 1) & mask_;
                }
                slots_[i] = slot;
            }
        }
    }

    std::vector<Slot> slots_;  // a power of two in size
    std::size_t mask_ = 0;     // the size less one
    std::size_t count_ = 0;
    std::size_t room_ = 0;  // names that fit before the table grows: half its size
    std::uint32_t generation_ = 1;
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

}  // namespace

class IniReader::Reader {
  public:
    explicit Reader(IniHandler& handler) : handler_(handler) {}

    // Nothing of `lines` is kept once this returns: names go into the reader's own storage,
    // and the value of an option that a later piece may still continue is copied.
    std::optional<IniError> Read(std::string_view lines) {
        const char* at = lines.data();
        const char* const end = at + lines.size();
        piece_end_ = end;
        while (at != end) {
            ++line_number_;
            const char* line_end = nullptr;
            if (!ReadLine(at, end, &line_end)) {
                return std::move(fatal_);
            }
            at = line_end;
            if (at != end) {
                ++at;
                if (*line_end == '\r' && at != end && *at == '\n') {
                    ++at;
                }
            }
        }
        if (pending_ && !continuing_) {
            continued_.assign(pending_value_);
            continuing_ = true;
        }
        return std::nullopt;
    }

    std::optional<IniError> Finish() {
        if (!bad_lines_.empty()) {
            return IniError{"lines that are neither header, option nor comment: " + bad_lines_};
        }
        FinishValue();
        handler_.OnEnd();
        return std::nullopt;
    }

  private:
    // Reads the line that begins at `at` and tells where it ends (its line end, or `end`);
    // false after a fault that ends the read, which is then in fatal_.
    bool ReadLine(const char* at, const char* end, const char** line_end) {
        // Nearly every line of a large file is "name = value" at the indentation of the option
        // before it. Such a line is read in one pass that finds the delimiter and then the line
        // end, instead of stripping it, searching it for a line end and for each delimiter in
        // turn, and deciding what it is one rule at a time. Whatever else the line may be, the
        // general way reads it.
        const char* first = at;
        while (first != end && (*first == ' ' || *first == '\t')) {
            ++first;
        }
        const auto indent = static_cast<std::size_t>(first - at);
        if (first != end && kOptionStarts[static_cast<unsigned char>(*first)] && current_index_ &&
            !(pending_ && indent > indent_level_)) {
            const char* const delimiter = FindDelimiterOrLineEnd(first + 1, end);
            if (delimiter != end && !IsLineEnd(*delimiter)) {
                *line_end = FindLineEnd(delimiter + 1, end);
                indent_level_ = indent;
                // The stripped line ends where its value does.
                const std::string_view stripped = StripSpacesRight({first, *line_end});
                const char* const value = delimiter + 1;
                return AddOption(StripSpacesRight({first, delimiter}),
                                 StripSpacesLeft({value, stripped.data() + stripped.size()}));
            }
            *line_end = delimiter;  // the line has no delimiter
        } else {
            *line_end = FindLineEnd(first, end);
        }
        return ReadAnyLine({at, *line_end});
    }

    bool ReadAnyLine(std::string_view line) {
        std::size_t indent = 0;
        const std::string_view stripped = StripRight(StripLeft(line, &indent));
        const bool comment = stripped.starts_with('#') || stripped.starts_with(';');
        if (stripped.empty() || comment) {
            // An empty line may belong to the value; one that holds a comment never does.
            if (!comment && pending_) {
                ++pending_empty_lines_;
            }
            return true;
        }
        if (pending_ && indent > indent_level_) {
            if (!continuing_) {
                continued_.assign(pending_value_);
                continuing_ = true;
            }
            continued_.append(pending_empty_lines_ + 1, '\n');
            continued_.append(stripped);
            pending_empty_lines_ = 0;
            return true;
        }
        indent_level_ = indent;
        if (std::optional<std::string_view> name = HeaderName(stripped)) {
            return OpenSection(*name);
        }
        if (!current_index_) {
            fatal_ = IniError{LineError(line_number_, "no section header before " + Quote(line))};
            return false;
        }
        return ReadOption(stripped, line);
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

    // The option that deeper lines could continue is complete: the handler gets it.
    void FinishValue() {
        if (pending_) {
            handler_.OnOption(pending_name_, continuing_ ? continued_ : pending_value_,
                              pending_in_default_);
            pending_ = false;
            continuing_ = false;
        }
        pending_empty_lines_ = 0;
    }

    bool OpenSection(std::string_view name) {
        FinishValue();
        if (name == kDefaultSection) {
            current_index_ = &default_index_;
            current_storage_ = &default_storage_;
            return true;
        }
        name = section_name_storage_.Keep(name);
        if (!section_names_.Insert(name, HashName(name))) {
            fatal_ =
                IniError{LineError(line_number_, "section " + Quote(name) + " already exists")};
            return false;
        }
        handler_.OnSection(name);
        // A section other than DEFAULT cannot be opened twice: only the current one's option
        // names are needed.
        section_index_.Clear();
        section_storage_.Clear();
        current_index_ = &section_index_;
        current_storage_ = &section_storage_;
        current_section_ = name;
        return true;
    }

    bool ReadOption(std::string_view stripped, std::string_view line) {
        // No line end is left in a line: this finds the first '=' or ':'.
        const char* const delimiter =
            FindDelimiterOrLineEnd(stripped.data(), stripped.data() + stripped.size());
        const auto name_size = static_cast<std::size_t>(delimiter - stripped.data());
        if (name_size == stripped.size()) {
            AddBadLine(line);
            return true;
        }
        const std::string_view raw_name = StripRight(stripped.substr(0, name_size));
        if (raw_name.empty()) {
            // Nothing can continue a nameless option; the load fails at the end anyway.
            FinishValue();
            AddBadLine(line);
            return true;
        }
        return AddOption(raw_name, Strip(stripped.substr(name_size + 1)));
    }

    // `raw_name` is stripped and not empty; `value` is stripped. Both lie in the piece being read.
    bool AddOption(std::string_view raw_name, std::string_view value) {
        const auto [name, hash] = current_storage_->KeepLowered(raw_name, piece_end_);
        if (!current_index_->Insert(name, hash)) {
            FailOnDuplicate(name);
            return false;
        }
        FinishValue();
        pending_ = true;
        pending_in_default_ = current_index_ == &default_index_;
        pending_name_ = name;
        pending_value_ = value;
        return true;
    }

    void FailOnDuplicate(std::string_view name) {
        const std::string_view section =
            current_index_ == &default_index_ ? kDefaultSection : current_section_;
        fatal_ = IniError{LineError(line_number_, "option " + Quote(name) + " in section " +
                                                      Quote(section) + " already exists")};
    }

    void AddBadLine(std::string_view line) {
        if (!bad_lines_.empty()) {
            bad_lines_ += ", ";
        }
        bad_lines_ += LineError(line_number_, Quote(line));
    }

    IniHandler& handler_;
    std::size_t line_number_ = 0;
    const char* piece_end_ = nullptr;  // of the piece being read
    std::optional<IniError> fatal_;
    // Every section's name, kept for the whole read: a handler may hold on to them.
    NameIndex section_names_;
    TextArena section_name_storage_;
    // Option names of the current section and of DEFAULT, lower-cased; the current section's
    // are kept until the next section opens.
    NameIndex section_index_;
    NameStorage section_storage_;
    NameIndex default_index_;
    NameStorage default_storage_;

    NameIndex* current_index_ = nullptr;  // null before the first header
    NameStorage* current_storage_ = nullptr;
    std::string_view current_section_;

    // The last option read, held back until no deeper line can continue it.
    bool pending_ = false;
    bool pending_in_default_ = false;
    std::string_view pending_name_;
    std::string_view pending_value_;  // a view into the piece being read
    // Its value so far, once a deeper line has continued it or the piece has ended.
    std::string continued_;
    bool continuing_ = false;
    std::size_t pending_empty_lines_ = 0;
    std::size_t indent_level_ = 0;
    std::string bad_lines_;
};

namespace {

// Keeps everything the reader hands over, for ReadIni's document.
class DocumentBuilder final : public IniHandler {
  public:
    void OnSection(std::string_view name) override {
        if (!document_.sections.empty()) {
            document_.sections.back().options.shrink_to_fit();  // the section is complete
        }
        document_.sections.push_back(RawSection{document_.storage.Keep(name), {}});
    }
    void OnOption(std::string_view name, std::string_view value, bool in_default) override {
        auto& options = in_default ? document_.defaults : document_.sections.back().options;
        options.push_back(RawOption{document_.storage.Keep(name), document_.storage.Keep(value)});
    }
    IniDocument Take() { return std::move(document_); }

  private:
    IniDocument document_;
};

}  // namespace

IniReader::IniReader(IniHandler& handler) : reader_(std::make_unique<Reader>(handler)) {}

IniReader::~IniReader() = default;

std::optional<IniError> IniReader::Read(std::string_view lines) {
    return reader_->Read(lines);
}

std::optional<IniError> IniReader::Finish() {
    return reader_->Finish();
}

std::optional<IniError> ReadIni(std::string_view text, IniHandler& handler) {
    IniReader reader(handler);
    if (std::optional<IniError> error = reader.Read(text)) {
        return error;
    }
    return reader.Finish();
}

std::string LowerOptionName(std::string_view name) {
    std::string lowered(name);
    LowerName(lowered);
    return lowered;
}

std::variant<IniDocument, IniError> ReadIni(std::string_view text) {
    DocumentBuilder builder;
    if (std::optional<IniError> error = ReadIni(text, builder)) {
        return *std::move(error);
    }
    return builder.Take();
}

}  // namespace configini
