#pragma once
// Reads the INI dialect of config.ini from decoded text into sections of raw option texts.
//
// The dialect by example. This file:
//
//     # a comment; so is a line whose first non-blank character is ';'
//     [DEFAULT]
//     active = False
//
//     [path]
//     GWLauncher = 'C:\\Games\\GW Launcher.exe'   # stays in the raw text
//     list: [1,
//         2,
//
//         3]
//     [keepalive] trailing text is ignored
//     Interval=60
//
// yields the section "path" with the options "gwlauncher" ("'C:\\Games\\GW Launcher.exe'   #
// stays in the raw text") and "list" ("[1,\n2,\n\n3]"), the section "keepalive" with "interval"
// ("60"), and the defaults "active" ("False"), which the store offers to both sections.
//
// The rules are those of Python 3.11's configparser.ConfigParser(strict=True,
// interpolation=None):
// - Blanks are tab, LF, VT, FF, CR, 0x1C-0x1F, space and no-break space; lines, names and
//   values are stripped of them, and indentation is counted in them (one per character).
// - A line ends at CR LF, LF or CR. A byte-order mark is ordinary text of the first line.
// - A line is a comment when its stripped text begins with '#' or ';'. There are no comments
//   at the end of a line.
// - An option line splits at its first '=' or ':'. The name is stripped and lower-cased (ASCII,
//   the Latin-1 capitals and Š Œ Ž Ÿ); the value is stripped and may be empty.
// - A line indented deeper than the line that began the current option continues its value
//   after a line break. Empty lines inside a value stay unless they hold a comment; empty
//   lines at its end are dropped.
// - The section DEFAULT may be opened more than once; another section named twice, or an
//   option named twice in one section, is an error, reported at once.
// - A line before the first header is an error, reported at once. Lines that are neither
//   comment, header, option nor continuation are collected and reported together at the end.
//
// Where this reader differs from Python: a header's name ends at the first ']' that follows at
// least one character ("[a]b]" is the section "a"; Python reads "a]b"). The blanks above are
// all the whitespace that code page 1252 can produce, so the two agree on them.

#include <memory>
#include <string>
#include <string_view>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

#include "text_arena.h"

namespace configini {

// What a reader of config.ini is told, in file order. A section's name lasts as long as the
// reader; an option's name until the next section opens; its value only for the call.
class IniHandler {
  public:
    // A section other than DEFAULT opens; its options follow.
    virtual void OnSection(std::string_view name) = 0;
    // An option of the current section, or of DEFAULT: its lower-cased name and its complete
    // raw text (continuation lines joined).
    virtual void OnOption(std::string_view name, std::string_view value, bool in_default) = 0;
    // The whole file has been read without fault; the views of the last section's options are
    // still valid here.
    virtual void OnEnd() {}

  protected:
    ~IniHandler() = default;
};

struct RawOption {
    std::string_view name;   // lower-cased
    std::string_view value;  // the raw text
};

struct RawSection {
    std::string_view name;
    std::vector<RawOption> options;
};

// The whole file at once, for tests and tools; names and texts are in its own storage.
struct IniDocument {
    std::vector<RawSection> sections;  // file order, DEFAULT not among them
    std::vector<RawOption> defaults;   // the DEFAULT section's options
    TextArena storage;
};

struct IniError {
    std::string description;  // fills the last "%s" of "Unable to read config ..."
};

// `text` is UTF-8 (decoded from the file's code page); lines end at CR LF, LF or CR. The
// handler hears of every section and option up to the first fault; a fault that the reader
// finds only at the end (lines that are none of header, option or comment) comes after all of
// them, so a handler keeps what it heard aside until ReadIni has returned no error.
std::optional<IniError> ReadIni(std::string_view text, IniHandler& handler);

// The same, for a text that arrives in pieces, so that a large file never stands whole in
// memory: each piece is whole lines, the last ending with its line end (only the file's last
// piece may end without one), and none of it needs to outlast the call that reads it. After
// an error, read no more.
class IniReader {
  public:
    explicit IniReader(IniHandler& handler);
    IniReader(const IniReader&) = delete;
    IniReader& operator=(const IniReader&) = delete;
    ~IniReader();

    std::optional<IniError> Read(std::string_view lines);
    // The text has ended; reports the lines that were none of header, option or comment.
    std::optional<IniError> Finish();

  private:
    class Reader;
    std::unique_ptr<Reader> reader_;
};

std::variant<IniDocument, IniError> ReadIni(std::string_view text);

// An option's name (UTF-8) in lower case, as the reader hands it over.
std::string LowerOptionName(std::string_view name);

}  // namespace configini
