/*
 * Feeds small INI texts to the reader and compares a compact one-line rendering of the result with
 * an expected string. Each table row goes through Check(), which reads the text twice: whole, by
 * ReadIni(), and in pieces, by an IniReader that reports to a Recorder. Render() turns the first
 * result into text and Recorder builds the same form from callbacks, so the two can be compared as
 * plain strings. Recorder depends on call order: OnEnd() has to come before Rendered(), because
 * the options of the last section are still pending until then.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "ini_reader.h"

namespace configini {
namespace {

// A document as one line of text: "[section]name=value;..." with the defaults first as
// "[DEFAULT]...", and line breaks inside values as "\n".
std::string Render(const IniDocument& document) {
    std::string out;
    // Generic so that one body serves both the defaults and the options of a section. Each option
    // ends in ";", the last one too, so "a=1" and "b=2" give "a=1;b=2;".
    const auto options = [&out](const auto& list) {
        for (const auto& [name, value] : list) {
            out.append(name).append("=").append(value).append(";");
        }
    };
    // A DEFAULT section that was opened but holds no options leaves no trace in the text.
    // Recorder::Rendered() applies the same condition, otherwise the two readings of such a
    // document would differ.
    if (!document.defaults.empty()) {
        out += "[DEFAULT]";
        options(document.defaults);
    }
    // The header is written even when the section has no options, so "[s]\n[S]" shows as "[s][S]"
    // and an empty section can't get lost unnoticed.
    for (const RawSection& section : document.sections) {
        out.append("[").append(section.name).append("]");
        options(section.options);
    }
    return out;
}

// Renders what a reader hands over as Render() shows a document, holding each name only as
// long as the reader promises: a section's name to the end, an option's name until the next
// section opens.
class Recorder final : public IniHandler {
  public:
    void OnSection(std::string_view name) override {
        // Must run before the new name is pushed: the pending options belong to the section opened
        // before. On the first section it finds no section and adds nothing, which keeps
        // rendered_options_ one entry behind sections_ while a section is open.
        RenderOptions();
        // The view itself is stored, not a copy. ReadLineByLine() overwrites its buffer after
        // every piece, so the name stays readable here only if the reader keeps its own storage
        // for it.
        sections_.push_back(name);
    }
    void OnOption(std::string_view name, std::string_view value, bool in_default) override {
        // The flag alone separates defaults from section options, so a DEFAULT section opened
        // between or after others still collects into one string. The text is copied at once, and
        // nothing here relies on how long a default's name stays valid.
        if (in_default) {
            defaults_.append(name).append("=").append(value).append(";");
        } else {
            // The value is copied because only names are promised to outlive the call. The name
            // stays a view on purpose, to put that promise to the test when RenderOptions() reads
            // it later.
            options_.emplace_back(name, std::string(value));
        }
    }
    // No further section follows to flush the last one, so this does it. Without it
    // rendered_options_ would be one entry short and Rendered() would index past its end.
    void OnEnd() override { RenderOptions(); }

    std::string Rendered() const {
        std::string out = defaults_.empty() ? "" : "[DEFAULT]" + defaults_;
        // Pairs both vectors by index, which holds once OnEnd() has run and each section has its
        // rendered text.
        for (std::size_t i = 0; i < sections_.size(); ++i) {
            out.append("[").append(sections_[i]).append("]").append(rendered_options_[i]);
        }
        return out;
    }

  private:
    void RenderOptions() {
        // With no section open there is nothing to close. Adding an entry here would shift each
        // later section's options by one.
        if (sections_.empty()) {
            return;
        }
        // The entry is added before looking at the options, so a section without any gets an empty
        // string and the indexes stay in step.
        std::string& out = rendered_options_.emplace_back();
        for (const auto& [name, value] : options_) {
            out.append(name).append("=").append(value).append(";");
        }
        // Drops the name views before the next section opens, which is the moment from which they
        // may no longer be read.
        options_.clear();
    }

    std::string defaults_;
    std::vector<std::string_view> sections_;
    std::vector<std::string> rendered_options_;  // one per section
    std::vector<std::pair<std::string_view, std::string>> options_;  // of the current section
};

// Reads `text` one line per piece, as a file is read in pieces. Each piece lies in one buffer
// that is overwritten once the reader has it, so a view that the reader should not have kept
// shows as garbage.
std::variant<std::string, IniError> ReadLineByLine(std::string_view text) {
    Recorder recorder;
    IniReader reader(recorder);
    std::string buffer;
    // An empty text makes no pass through the loop, so the reader then gets Finish() without any
    // Read(). Otherwise each pass hands over one piece and moves on to its end.
    for (std::size_t at = 0; at < text.size();) {
        // Pieces are cut after LF only: "a=1\n\r  2" becomes "a=1\n" and "\r  2", and CR LF stays
        // together. A text with lone CRs, such as "[s]\ra=1", arrives as one piece holding several
        // lines. A last line without LF forms a shorter final piece.
        const std::size_t lf = text.find('\n', at);
        const std::size_t end = lf == std::string_view::npos ? text.size() : lf + 1;
        buffer.assign(text.substr(at, end - at));
        // Stops at the first error handed back, since a caller that reads a file would not go on
        // either. What the recorder has collected by then is dropped.
        if (std::optional<IniError> error = reader.Read(buffer)) {
            return *error;
        }
        // Runs after Read() and before the next assign(). It matters most for the last piece,
        // which no later piece would overwrite: without the fill, a view wrongly kept into it
        // would still look right to Finish() and Rendered().
        std::fill(buffer.begin(), buffer.end(), '\x01');
        at = end;
    }
    // Closes the input after the last piece. It can return an error of its own, so a text counts
    // as read only when this call returns none as well.
    if (std::optional<IniError> error = reader.Finish()) {
        return *error;
    }
    return recorder.Rendered();
}

// One table row. The members are views and own nothing, so the strings behind them must live until
// Check() returns; literals do, and so do temporaries built inside the call expression itself.
struct ReadCase {
    std::string_view what;
    std::string_view text;
    std::string_view expected;  // Render() of the result, or "!" and a part of the error
};

void CheckLineByLine(const ReadCase& c);

// Runs one case both ways. A fatal assertion in CheckLineByLine() leaves only that function, so
// the whole-text check below still runs and one case can report two separate failures.
void Check(const ReadCase& c) {
    // Called before the trace is set up, so its failures carry just their own label with "line by
    // line" added.
    CheckLineByLine(c);
    SCOPED_TRACE(std::string(c.what));
    auto result = ReadIni(c.text);
    if (c.expected.starts_with('!')) {
        // Has to be a fatal check, because std::get<IniError>() below throws if the text was read.
        // The streamed message is built only on failure, when the result does hold a document.
        ASSERT_TRUE(std::holds_alternative<IniError>(result))
            << "read as " << Render(std::get<IniDocument>(result));
        // A part of the description is enough, so a row can pin just the line number or just the
        // quoted name and leave the rest of the wording open.
        EXPECT_NE(std::get<IniError>(result).description.find(c.expected.substr(1)),
                  std::string::npos)
            << std::get<IniError>(result).description;
        return;
    }
    ASSERT_TRUE(std::holds_alternative<IniDocument>(result))
        << std::get<IniError>(result).description;
    EXPECT_EQ(Render(std::get<IniDocument>(result)), c.expected);
}

// Every case reads the same, with the same errors and line numbers, line by line.
void CheckLineByLine(const ReadCase& c) {
    // The expected string of the case plays no part here. The reading in one piece is the
    // yardstick, and Check() compares that with the table.
    SCOPED_TRACE(std::string(c.what) + ", line by line");
    auto whole = ReadIni(c.text);
    auto pieces = ReadLineByLine(c.text);
    // On failure the whole descriptions must be equal, not just a part of them, so a line number
    // that restarted with each piece would show up here.
    if (const auto* error = std::get_if<IniError>(&whole)) {
        ASSERT_TRUE(std::holds_alternative<IniError>(pieces)) << std::get<std::string>(pieces);
        EXPECT_EQ(std::get<IniError>(pieces).description, error->description);
        return;
    }
    ASSERT_TRUE(std::holds_alternative<std::string>(pieces))
        << std::get<IniError>(pieces).description;
    EXPECT_EQ(std::get<std::string>(pieces), Render(std::get<IniDocument>(whole)));
}

TEST(IniReader, SplitsOptionLinesAtTheFirstDelimiter) {
    const ReadCase cases[] = {
        {"equals sign", "[s]\na=1", "[s]a=1;"},
        {"colon", "[s]\na:1", "[s]a=1;"},
        {"later equals signs stay in the value", "[s]\na = b = c", "[s]a=b = c;"},
        {"colon before equals sign wins", "[s]\na : b = c", "[s]a=b = c;"},
        {"equals sign before colon wins", "[s]\na = b : c", "[s]a=b : c;"},
        {"inner blanks of a name stay", "[s]\nName With  Space = x", "[s]name with  space=x;"},
        {"empty value", "[s]\na=", "[s]a=;"},
        {"blank value", "[s]\na = \t ", "[s]a=;"},
        {"a comment sign inside a value stays", "[s]\na=1 # c", "[s]a=1 # c;"},
        {"a semicolon inside a value stays", "[s]\na=1 ; c", "[s]a=1 ; c;"},
        {"percent and dollar are plain", "[s]\na=%(b)s $x", "[s]a=%(b)s $x;"},
        {"an opening bracket alone makes an option name", "[s]\n[x=1", "[s][x=1;"},
        {"an indented option right after a header", "[s]\n  a=1", "[s]a=1;"},
        {"no name", "[s]\n=1", "!line 2"},
        {"blank name", "[s]\n \t: 1", "!line 2"},
        {"no delimiter", "[s]\njunk", "!line 2"},
    };
    for (const ReadCase& c : cases) {
        Check(c);
    }
}

// Most of these pairs differ in the second UTF-8 byte alone: C3 80 becomes C3 A0, and C5 A0
// becomes C5 A1. C5 B8 turns into C3 BF, so the lead byte changes too. C3 97 lies in the middle of
// the capitals and must be left out. Names are compared after lowering, which makes "a" and "A"
// duplicates.
TEST(IniReader, LowerCasesOptionNamesLikePython) {
    const ReadCase cases[] = {
        {"ASCII", "[s]\nInterval=1", "[s]interval=1;"},
        {"Latin-1 capitals", "[s]\n\xC3\x80\xC3\x89\xC3\x9E=1", "[s]\xC3\xA0\xC3\xA9\xC3\xBE=1;"},
        {"the multiplication sign has no lower case", "[s]\n\xC3\x97=1", "[s]\xC3\x97=1;"},
        {"S, OE and Z with hacek or ligature", "[s]\n\xC5\xA0\xC5\x92\xC5\xBD=1",
         "[s]\xC5\xA1\xC5\x93\xC5\xBE=1;"},
        {"Y with diaeresis becomes U+00FF", "[s]\n\xC5\xB8=1", "[s]\xC3\xBF=1;"},
        {"lower-case letters and sharp s stay", "[s]\n\xC3\x9F\xC3\xA0=1",
         "[s]\xC3\x9F\xC3\xA0=1;"},
        {"values keep their case", "[s]\na=ABC", "[s]a=ABC;"},
        {"the same name in two cases is a duplicate", "[s]\na=1\nA=2", "!'a'"},
    };
    for (const ReadCase& c : cases) {
        Check(c);
    }
}

// A name reads the same wherever it lies in the line and whatever its bytes: capitals of one or
// two bytes at any position, characters that are next to capitals, control characters.
TEST(IniReader, ReadsNamesAlikeWhateverTheirBytes) {
    // Names of eight and nine bytes put a capital just before and just after a boundary of eight.
    // In C5 A1 the lead byte without its top bit is 45, the letter E, so lowering must not ignore
    // that bit. Literals are split after "\x1B" because a following "A" would be taken as another
    // hex digit.
    const ReadCase cases[] = {
        {"a long name in mixed case", "[s]\nAbCdEfGhIjKlMnOpQrStUvWxYz0123=1",
         "[s]abcdefghijklmnopqrstuvwxyz0123=1;"},
        {"a capital last in a word of eight", "[s]\nabcdefgH=1", "[s]abcdefgh=1;"},
        {"a capital first in the second word", "[s]\nabcdefghI=1", "[s]abcdefghi=1;"},
        {"the characters beside A and Z stay", "[s]\nx@Z[`az{=1", "[s]x@z[`az{=1;"},
        {"Latin-1 capitals in a long name", "[s]\nABCDEFG\xC3\x89HIJ\xC3\x80=1",
         "[s]abcdefg\xC3\xA9hij\xC3\xA0=1;"},
        {"Y with diaeresis across two words", "[s]\nABCDEFG\xC5\xB8=1", "[s]abcdefg\xC3\xBF=1;"},
        {"bytes whose low seven bits are a capital stay", "[s]\nA\xC5\xA1\xC3\x9A\xC3\x97=1",
         "[s]a\xC5\xA1\xC3\xBA\xC3\x97=1;"},
        {"tabs and control characters inside a name",
         "[s]\nName\tWith\x01Tabs\x1B"
         "And More=1",
         "[s]name\twith\x01tabs\x1b"
         "and more=1;"},
        {"a name at the very end of the text", "[s]\nABCDEFGHIJK=", "[s]abcdefghijk=;"},
        {"a name of one character at the end", "[s]\nA:", "[s]a=;"},
        {"names alike up to the ninth byte", "[s]\nabcdefgh1=1\nabcdefgh2=2",
         "[s]abcdefgh1=1;abcdefgh2=2;"},
        {"a name and its prefixes", "[s]\nabcdefghi=1\nabcdefgh=2\nabcdefg=3",
         "[s]abcdefghi=1;abcdefgh=2;abcdefg=3;"},
        {"a duplicate in another case after the first word",
         "[s]\nLongOptionName=1\nlongoptionNAME=2",
         "!line 3: option 'longoptionname' in section 's' already exists"},
        {"a duplicate in another Latin-1 case", "[s]\n\xC3\x89T\xC3\xA9=1\n\xC3\xA9t\xC3\x89=2",
         "!line 3: option '\xC3\xA9t\xC3\xA9' in section 's' already exists"},
    };
    for (const ReadCase& c : cases) {
        Check(c);
    }
}

// A no-break space is the two bytes C2 A0, so neither byte decides alone. C3 A0 is a letter that
// ends in the same byte, and C2 A9 is a sign with the same lead byte; both have to survive. Blanks
// inside a value stay, since only its ends are stripped.
TEST(IniReader, StripsEveryBlankAroundTheDelimiter) {
    const ReadCase cases[] = {
        {"spaces and tabs", "[s]\nname \t = \t value \t", "[s]name=value;"},
        {"no blanks", "[s]\nname=value", "[s]name=value;"},
        {"a no-break space before the delimiter", "[s]\nname\xC2\xA0= value", "[s]name=value;"},
        {"a no-break space after the delimiter", "[s]\nname =\xC2\xA0value", "[s]name=value;"},
        {"a no-break space at the end", "[s]\nname = value\xC2\xA0", "[s]name=value;"},
        {"no-break spaces between spaces", "[s]\nname \xC2\xA0 = \xC2\xA0 value \xC2\xA0 ",
         "[s]name=value;"},
        {"vertical tab and form feed beside spaces", "[s]\nname \x0b= \x0cvalue\x0b ",
         "[s]name=value;"},
        {"separators beside tabs", "[s]\nname\t\x1c\t:\x1d\tvalue\t\x1f", "[s]name=value;"},
        {"a letter ending in A0 before the delimiter", "[s]\nnam\xC3\xA0 = \xC3\xA0",
         "[s]nam\xC3\xA0=\xC3\xA0;"},
        {"a no-break space as the whole value", "[s]\nname = \xC2\xA0", "[s]name=;"},
        {"blanks of every kind as the whole value", "[s]\nname =\t\x0b\x0c\x1c \xC2\xA0\t",
         "[s]name=;"},
        {"inner blanks of a value stay", "[s]\nname = a \xC2\xA0\t\x0b b",
         "[s]name=a \xC2\xA0\t\x0b b;"},
        {"a colon before an equals sign far into the line", "[s]\nabcdefghijklmnopqrstuvw: x = y",
         "[s]abcdefghijklmnopqrstuvw=x = y;"},
        {"an equals sign before a colon far into the line", "[s]\nabcdefghijklmnopqrstuvw = x : y",
         "[s]abcdefghijklmnopqrstuvw=x : y;"},
        {"a no-break space before the name", "[s]\n\xC2\xA0name = value", "[s]name=value;"},
        {"a letter of two bytes first", "[s]\n\xC3\x89t\xC3\xA9 = 1", "[s]\xC3\xA9t\xC3\xA9=1;"},
        {"a lead byte C2 that is no blank", "[s]\n\xC2\xA9 = 1", "[s]\xC2\xA9=1;"},
        {"a long line without delimiter", "[s]\nabcdefghijklmnopqrstuvwxyz value", "!line 2"},
        {"a delimiter only after the line end", "[s]\nabcdefghijklmnopqrstuvwxyz\n=1", "!line 2"},
    };
    for (const ReadCase& c : cases) {
        Check(c);
    }
}

// Where the delimiter and the line end fall decides nothing: every offset reads alike.
TEST(IniReader, ReadsLinesOfEveryLength) {
    for (const std::string_view line_end : {"\n", "\r\n", "\r"}) {
        // Forty lengths for each of the three line ends move the delimiter and the line end over
        // every offset in that range.
        for (std::size_t length = 1; length <= 40; ++length) {
            std::string name;
            std::string lowered;
            for (std::size_t i = 0; i < length; ++i) {
                const char letter = static_cast<char>('a' + i % 26);
                // Every third letter is a capital, starting with the first: length 4 gives "AbcD"
                // in the text and "abcd" in the expected name.
                name += i % 3 == 0 ? static_cast<char>(letter - 'a' + 'A') : letter;
                lowered += letter;
            }
            const std::string value(length, 'v');
            std::string text = "[s]";
            text.append(line_end).append(name).append("=").append(value).append(line_end);
            // The added "x" keeps the second name from being a duplicate of the first. The
            // delimiter differs as well, so both kinds move through the offsets.
            text.append(name).append("x:").append(value).append(line_end);
            // Two blanks make this line deeper than its option, so it continues the value. For
            // length 1 and LF the text is "[s]\nA=v\nAx:v\n  v\n" and the result
            // "[s]a=v;ax=v\nv;". The joint is "\n" whichever line end the text uses.
            text.append("  ").append(value).append(line_end);
            const std::string expected =
                "[s]" + lowered + "=" + value + ";" + lowered + "x=" + value + "\n" + value + ";";
            Check({"name and value of " + std::to_string(length), text, expected});
        }
    }
}

// A name needs at least one character and ends at the first "]" after it, so "[]]" names a section
// "]" while "[]" is no header and fails for want of a delimiter. A header is recognised before an
// option, which makes "[x]=1" a section. Section names keep their case and inner blanks, unlike
// option names.
TEST(IniReader, ReadsSectionHeaders) {
    const ReadCase cases[] = {
        {"case is kept", "[KeepAlive]\na=1", "[KeepAlive]a=1;"},
        {"inner and outer blanks", "  [ s ]  \na=1", "[ s ]a=1;"},
        {"text after the header is ignored", "[s] trailing\na=1", "[s]a=1;"},
        {"the name ends at the first closing bracket", "[a]b]\nx=1", "[a]x=1;"},
        {"a closing bracket can be the one character", "[]]\nx=1", "[]]x=1;"},
        {"a header that looks like an option", "[s]\n[x]=1", "[s][x]"},
        {"empty brackets are no header", "[]\nx=1", "!line 1"},
        {"empty brackets inside a section", "[s]\n[]", "!line 2"},
        {"an unclosed bracket", "[s]\n[t", "!line 2"},
        {"a section with no options", "[s]", "[s]"},
        {"the same name in another case is another section", "[s]\n[S]", "[s][S]"},
        {"a second header of one section", "[s]\na=1\n[t]\n[s]", "!'s'"},
        {"lower-case default is an ordinary section", "[default]\na=1", "[default]a=1;"},
    };
    for (const ReadCase& c : cases) {
        Check(c);
    }
}

// A line continues the value when it is indented deeper than the line that holds the option's
// name, not deeper than the line before. In "[s]\n  a=1\n b=2" the depths are 2 and 1, so b is an
// option. Comment lines vanish, while empty lines count if more text follows: "1", empty, comment,
// blank, "3" gives "1\n\n\n3".
TEST(IniReader, JoinsDeeperIndentedLinesToTheValue) {
    const ReadCase cases[] = {
        {"continuation lines", "[s]\na=1\n  2\n\t3", "[s]a=1\n2\n3;"},
        {"empty lines inside stay", "[s]\na=1\n\n  2", "[s]a=1\n\n2;"},
        {"empty lines at the end go", "[s]\na=1\n  2\n\n\n[t]", "[s]a=1\n2;[t]"},
        {"comment lines inside are skipped", "[s]\na=1\n  # c\n; d\n  2", "[s]a=1\n2;"},
        {"empty and comment lines mixed", "[s]\na=1\n\n# c\n \n  3", "[s]a=1\n\n\n3;"},
        {"an empty first line", "[s]\na=\n  x", "[s]a=\nx;"},
        {"a header indented under a value is text", "[s]\na=1\n  [t]", "[s]a=1\n[t];"},
        {"an option indented under a value is text", "[s]\na=1\n  b=2", "[s]a=1\nb=2;"},
        {"the same indentation starts an option", "[s]\n  a=1\n  b=2", "[s]a=1;b=2;"},
        {"less indentation starts an option", "[s]\n  a=1\n b=2", "[s]a=1;b=2;"},
        {"deeper than the option's own line", "[s]\n  a=1\n   b=2", "[s]a=1\nb=2;"},
        {"nothing continues a header", "[s]\n  x", "!line 2"},
        {"a bad line fails the read though a value follows", "[s]\na=1\nbad\n   2", "!line 3"},
        {"a tab indents as deep as a space", "[s]\n a=1\n\tb=2", "[s]a=1;b=2;"},
        {"a tab and a space indent deeper than a tab", "[s]\n\ta=1\n\t b=2", "[s]a=1\nb=2;"},
        {"a vertical tab indents as deep as a space",
         "[s]\n a=1\n\x0b"
         "b=2",
         "[s]a=1;b=2;"},
        {"each no-break space indents by one",
         "[s]\n\xC2\xA0\xC2\xA0"
         "a=1\n  b=2\n   c=3",
         "[s]a=1;b=2\nc=3;"},
        {"an option after a continued value", "[s]\na=1\n  2\nb=3", "[s]a=1\n2;b=3;"},
        {"an option as deep as the one before, after an empty line", "[s]\n  a=1\n\n  b=2",
         "[s]a=1;b=2;"},
    };
    for (const ReadCase& c : cases) {
        Check(c);
    }
}

// The control characters 1C to 1F count as blanks, 01 does not. A line of such blanks alone is an
// empty line and stays inside a continued value. Literals are split where a digit or a letter up
// to "f" follows a hex escape, which would otherwise swallow it.
TEST(IniReader, TreatsPythonWhitespaceAsBlank) {
    const ReadCase cases[] = {
        {"tab, vertical tab and form feed",
         "[s]\n\ta\x0b=\x0c"
         "1\t",
         "[s]a=1;"},
        {"file, group, record and unit separators",
         "[s]\n\x1c"
         "a\x1d=\x1e"
         "1\x1f",
         "[s]a=1;"},
        {"no-break space",
         "[s]\n\xC2\xA0"
         "a\xC2\xA0=\xC2\xA0"
         "1\xC2\xA0",
         "[s]a=1;"},
        {"no-break space indents",
         "[s]\na=1\n\xC2\xA0"
         "b",
         "[s]a=1\nb;"},
        {"a letter ending in byte A0 is no blank", "[s]\na=\xC3\xA0", "[s]a=\xC3\xA0;"},
        {"a blank-only line is empty", "[s]\na=1\n\x0c\x1c\n  2", "[s]a=1\n\n2;"},
        {"other control characters are text", "[s]\na=\x01", "[s]a=\x01;"},
        {"blanks around a header", "\x0b[s]\xC2\xA0\na=1", "[s]a=1;"},
    };
    for (const ReadCase& c : cases) {
        Check(c);
    }
}

// CR LF has to be taken as one line end before CR alone is considered, or each Windows line would
// add an empty one. LF CR is the reverse order and does give an empty line between.
TEST(IniReader, EndsLinesAtCrLfLfOrCr) {
    const ReadCase cases[] = {
        {"CR LF", "[s]\r\na=1\r\n  2\r\n", "[s]a=1\n2;"},
        {"CR", "[s]\ra=1\r  2\rb=3", "[s]a=1\n2;b=3;"},
        {"CR CR is an empty line between", "[s]\na=1\r\r  2", "[s]a=1\n\n2;"},
        {"LF CR is two line ends", "[s]\na=1\n\r  2", "[s]a=1\n\n2;"},
        {"no line end at the end", "[s]\na=1", "[s]a=1;"},
    };
    for (const ReadCase& c : cases) {
        Check(c);
    }
}

// DEFAULT may be opened again and its options add up, unlike an ordinary section, but a name may
// still occur there once. The same name in a section is no duplicate, and both values are kept.
TEST(IniReader, KeepsDefaultOptionsApart) {
    const ReadCase cases[] = {
        {"defaults", "[DEFAULT]\nactive=False\n[s]\na=1", "[DEFAULT]active=False;[s]a=1;"},
        {"DEFAULT opened twice", "[DEFAULT]\na=1\n[s]\n[DEFAULT]\nb=2", "[DEFAULT]a=1;b=2;[s]"},
        {"one option twice in DEFAULT", "[DEFAULT]\na=1\n[DEFAULT]\na=2", "!'a'"},
        {"an option both in DEFAULT and a section", "[DEFAULT]\na=1\n[s]\na=2",
         "[DEFAULT]a=1;[s]a=2;"},
        {"continuation in DEFAULT", "[DEFAULT]\na=1\n 2", "[DEFAULT]a=1\n2;"},
    };
    for (const ReadCase& c : cases) {
        Check(c);
    }
}

// A text without any header or option reads as an empty document, which renders as the empty
// string. The byte-order mark is neither a blank nor part of a comment sign, so the line it starts
// is taken for an option outside a section.
TEST(IniReader, NeedsAHeaderBeforeTheFirstOption) {
    const ReadCase cases[] = {
        {"empty text", "", ""},
        {"only blanks and comments", "\n  \n# c\n;d\n", ""},
        {"comments before the header", "# c\n\n[s]\na=1", "[s]a=1;"},
        {"an option before the header", "a=1\n[s]", "!line 1"},
        {"a byte-order mark before the header", "\xEF\xBB\xBF[s]\na=1", "!line 1"},
        {"a byte-order mark before a comment", "\xEF\xBB\xBF# c\n[s]", "!line 1"},
    };
    for (const ReadCase& c : cases) {
        Check(c);
    }
}

// Combines in one text what the tables test one by one. The comment after the path stays in the
// value, both backslashes of each pair stay, and the empty line inside the list is kept because a
// deeper line follows it.
TEST(IniReader, ReadsTheSampleShownInItsHeader) {
    Check({"the sample of ini_reader.h",
           "# a comment; so is a line whose first non-blank character is ';'\n"
           "[DEFAULT]\n"
           "active = False\n"
           "\n"
           "[path]\n"
           "GWLauncher = 'C:\\\\Games\\\\GW Launcher.exe'   # stays in the raw text\n"
           "list: [1,\n"
           "    2,\n"
           "\n"
           "    3]\n"
           "[keepalive] trailing text is ignored\n"
           "Interval=60\n",
           "[DEFAULT]active=False;"
           "[path]gwlauncher='C:\\\\Games\\\\GW Launcher.exe'   # stays in the raw text;"
           "list=[1,\n2,\n\n3];"
           "[keepalive]interval=60;"});
}

// A section of `options` lines "<prefix>0 = 0", "<prefix>1 = 1" and on, and how Render() shows
// it; the prefix has ASCII letters and blanks only.
std::pair<std::string, std::string> NumberedSection(std::string_view name, int options,
                                                    std::string_view prefix) {
    // The reader lowers option names, so the expected side needs the prefix in lower case while
    // the text keeps it as given.
    std::string lowered(prefix);
    std::transform(lowered.begin(), lowered.end(), lowered.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 0x20) : c; });
    std::string text = "[" + std::string(name) + "]\n";
    // DEFAULT gets no heading here. Its options render ahead of all sections wherever it stands in
    // the text, so the caller puts "[DEFAULT]" in front.
    std::string rendered = name == "DEFAULT" ? "" : "[" + std::string(name) + "]";
    for (int i = 0; i < options; ++i) {
        const std::string number = std::to_string(i);
        // A section takes options + 1 lines: the header and one line for each option. The line
        // numbers expected by the callers are computed from that.
        text.append(prefix).append(number).append(" = ").append(number).append("\n");
        rendered.append(lowered).append(number).append("=").append(number).append(";");
    }
    return {text, rendered};
}

// Large sections, and small ones after them, find every duplicate and no other.
TEST(IniReader, FindsDuplicatesAmongManyOptions) {
    std::string text;
    std::string expected;
    // The first entry names std::pair so that the element type can be deduced for the others. The
    // sizes go from large to small, none and one, then large again, with the same option names, so
    // names left over from an earlier section would show as false duplicates.
    for (const auto& [name, options] :
         {std::pair{"big", 300}, {"small", 3}, {"empty", 0}, {"one", 1}, {"big again", 300}}) {
        const auto [part, rendered] = NumberedSection(name, options, "Option");
        text += part;
        expected += rendered;
    }
    const auto [defaults, rendered_defaults] = NumberedSection("DEFAULT", 40, "Default Name ");
    // DEFAULT comes last in the text but first in the expected string.
    Check({"sections that reuse the names", text + defaults,
           "[DEFAULT]" + rendered_defaults + expected});

    // Five headers and 604 options make 609 lines, so a line appended to the text is number 610.
    const auto lines = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
    Check({"a duplicate late in a section", text + "OPTION17 = x\n",
           "!line " + std::to_string(lines + 1) +
               ": option 'option17' in section 'big again' already exists"});
    Check({"the last name of a large section again", text + "Option299 = x\n",
           "!line " + std::to_string(lines + 1) +
               ": option 'option299' in section 'big again' already exists"});
    Check({"a duplicate late in a section after a large one",
           text + NumberedSection("last", 300, "Option").first + "option150=x\n",
           "!line " + std::to_string(lines + 302) +
               ": option 'option150' in section 'last' already exists"});
    Check({"DEFAULT opened again after many sections",
           defaults + text + "[DEFAULT]\ndefault name 39 = 1\n",
           "!line " + std::to_string(lines + 43) +
               ": option 'default name 39' in section 'DEFAULT' already exists"});
    Check({"a section named again after many", text + "[big again]\n",
           "!line " + std::to_string(lines + 1) + ": section 'big again' already exists"});
}

// A line without a delimiter doesn't stop the reading: the good line between the two is passed and
// both bad lines end up in one description, each with its number and its text.
TEST(IniReader, ReportsAllBadLinesTogether) {
    auto result = ReadIni("[s]\njunk\na=1\nmore junk\n");
    ASSERT_TRUE(std::holds_alternative<IniError>(result));
    const std::string& description = std::get<IniError>(result).description;
    EXPECT_NE(description.find("line 2: 'junk'"), std::string::npos) << description;
    EXPECT_NE(description.find("line 4: 'more junk'"), std::string::npos) << description;
}

TEST(IniReader, ReportsADuplicateAtOnce) {
    auto result = ReadIni("[s]\njunk\na=1\na=2\n");
    ASSERT_TRUE(std::holds_alternative<IniError>(result));
    const std::string& description = std::get<IniError>(result).description;
    EXPECT_NE(description.find("line 4"), std::string::npos) << description;
    EXPECT_NE(description.find("option 'a' in section 's' already exists"), std::string::npos)
        << description;
}

}  // namespace
}  // namespace configini
