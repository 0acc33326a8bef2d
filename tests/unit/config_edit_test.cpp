/*
 * Pins down what setting one option in the bytes of an INI text may change and when it is refused.
 * Tables of small files go through two helpers that flatten EditOption's result, a new text or a
 * Refusal, into one string, so that a wrong outcome shows up as readable text. The disk tests
 * write each sample text to the fixture's folder and require the in-memory loader to agree with
 * load(), in its sections as well as in its message. The last test builds a corpus of the
 * project's config, the fuzz seeds and generated texts, skips what does not load, and has
 * editcheck::CheckEdit judge many edits of the rest.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "ansi_text.h"
#include "config_edit.h"
#include "config_edit_property.h"
#include "config_folder.h"
#include "configini.h"
#include "ini_reader.h"
#include "literal_parser.h"

namespace configini {
namespace {

namespace fs = std::filesystem;

// Folds both outcomes into one string for EXPECT_EQ. A refused edit comes back as "(refused:
// ...)", which equals none of the expected texts and puts the reason into the failure output.
std::string Edited(std::string_view bytes, std::string_view section, std::string_view option,
                   std::string_view literal) {
    auto result = EditOption(bytes, section, option, literal, "config.ini");
    if (const auto* refusal = std::get_if<Refusal>(&result)) {
        return "(refused: " + refusal->reason + ")";
    }
    return std::get<std::string>(result);
}

// The counterpart of Edited: an edit that goes through yields "(edited)", which contains none of
// the reasons the refusal table looks for, so a missing refusal fails the row.
std::string RefusalOf(std::string_view bytes, std::string_view section, std::string_view option,
                      std::string_view literal) {
    auto result = EditOption(bytes, section, option, literal, "config.ini");
    if (const auto* refusal = std::get_if<Refusal>(&result)) {
        return refusal->reason;
    }
    return "(edited)";
}

struct EditCase {
    const char* what;
    // Whole files as bytes of the ANSI code page, like `after`. A \x escape takes in every hex
    // digit that follows it, so a byte followed by a digit or by a letter from a to f needs the
    // string literal split there.
    std::string_view before;
    const char* section;
    // UTF-8, unlike the file texts. In the row with bytes beyond ASCII, the C3 88 of the option's
    // name has to match the file's single byte E8, its lower-case form, and the C3 AB of the
    // literal has to arrive in the file as EB.
    const char* option;
    const char* literal;
    std::string_view after;
};

// Each rule of the edit on a small file; the expected text is written out by hand.
TEST(EditOption, ChangesOnlyWhatItIsAskedTo) {
    // A value's lines reach to its last continuation line. In the row with `list = [1,` the empty
    // line before `  3]` goes with the value, while the one after it stays, since no continuation
    // line follows. A new option goes directly after the last option's lines, or after the header
    // when there are none, so a comment that closes the section keeps its place before the next
    // header. New lines take the file's own line break, and a text without a final break still has
    // none afterwards.
    const EditCase cases[] = {
        {"a value, LF", "[keepalive]\ninterval = 60\nactive = True\n", "keepalive", "interval",
         "30", "[keepalive]\ninterval = 30\nactive = True\n"},
        {"a value, CR LF, comments kept", "; mine\r\n[keepalive]\r\n# seconds\r\ninterval = 60\r\n",
         "keepalive", "interval", "5", "; mine\r\n[keepalive]\r\n# seconds\r\ninterval = 5\r\n"},
        {"lines ending in CR alone", "[keepalive]\rinterval = 60\ractive = True\r", "keepalive",
         "active", "False", "[keepalive]\rinterval = 60\ractive = False\r"},
        {"no final line break", "[keepalive]\ninterval = 60", "keepalive", "interval", "120",
         "[keepalive]\ninterval = 120"},
        {"':' and odd spacing kept, trailing blanks too", "[k]\nInterval\t:   60  \nx=1\n", "k",
         "interval", "7", "[k]\nInterval\t:   7  \nx=1\n"},
        {"a name in capitals matches in any case", "[keepalive]\nInterval = 60\n", "keepalive",
         "INTERVAL", "9", "[keepalive]\nInterval = 9\n"},
        {"an empty text", "[path]\numod = r'C:\\uMod\\uMod.exe'\n", "path", "umod", "''",
         "[path]\numod = ''\n"},
        {"continuation lines go, with the empty lines among them",
         "[s]\nlist = [1,\n  2,\n\n  3]\n\n# after\nnext = 1\n", "s", "list", "[]",
         "[s]\nlist = []\n\n# after\nnext = 1\n"},
        {"a comment among continuation lines stays", "[s]\nlist = [1,\n  # two\n  2]\nx = 1\n",
         "s", "list", "0", "[s]\nlist = 0\n  # two\nx = 1\n"},
        {"continuation lines to the end, no final break", "[s]\na = [1,\n  2]", "s", "a", "5",
         "[s]\na = 5"},
        {"an equals sign inside the value", "[s]\na = 'x=y'\n", "s", "a", "'p:q'",
         "[s]\na = 'p:q'\n"},
        {"the DEFAULT section", "[DEFAULT]\nactive = False\n\n[keepalive]\ninterval = 60\n",
         "DEFAULT", "active", "True", "[DEFAULT]\nactive = True\n\n[keepalive]\ninterval = 60\n"},
        {"a section lacking an option that DEFAULT has gets its own",
         "[DEFAULT]\nactive = False\n[keepalive]\ninterval = 60\n", "keepalive", "active", "True",
         "[DEFAULT]\nactive = False\n[keepalive]\ninterval = 60\nactive = True\n"},
        {"a missing option, after the last option, before the closing comment",
         "[path]\n; tools\ngwlauncher = ''\n\n; the next one\n[keepalive]\ninterval = 60\n",
         "path", "umod", "r'C:\\uMod\\uMod.exe'",
         "[path]\n; tools\ngwlauncher = ''\numod = r'C:\\uMod\\uMod.exe'\n\n; the next one\n"
         "[keepalive]\ninterval = 60\n"},
        {"a missing option after the last option's continuation lines",
         "[s]\na = [1,\n    2]\n\n[t]\n", "s", "b", "3", "[s]\na = [1,\n    2]\nb = 3\n\n[t]\n"},
        {"a missing option in a section without options", "[s]\n# nothing yet\n[t]\nx = 1\n", "s",
         "a", "1", "[s]\na = 1\n# nothing yet\n[t]\nx = 1\n"},
        {"a missing option takes the indentation of the line before it",
         "[s]\n  a = 1\n  [t]\n  x = 2\n", "s", "b", "2", "[s]\n  a = 1\n  b = 2\n  [t]\n  x = 2\n"},
        {"a missing option in an empty section before a header indented deeper",
         "[s]\n  [t]\n  x = 1\n", "s", "a", "1", "[s]\n  a = 1\n  [t]\n  x = 1\n"},
        {"a missing option, CR LF", "[s]\r\na = 1\r\n", "s", "B", "2", "[s]\r\na = 1\r\nB = 2\r\n"},
        {"a missing option after a last line without a break", "[s]\na = 1", "s", "b", "2",
         "[s]\na = 1\nb = 2"},
        {"a missing section, after one blank line", "[s]\na = 1\n", "path", "umod", "''",
         "[s]\na = 1\n\n[path]\numod = ''\n"},
        {"a missing section, CR LF", "[s]\r\na = 1\r\n", "path", "umod", "''",
         "[s]\r\na = 1\r\n\r\n[path]\r\numod = ''\r\n"},
        {"a missing section, no final break", "[s]\na = 1", "path", "umod", "''",
         "[s]\na = 1\n\n[path]\numod = ''"},
        {"a missing section after a blank last line", "[s]\na = 1\n\n", "t", "b", "2",
         "[s]\na = 1\n\n[t]\nb = 2\n"},
        {"a missing section in an empty file", "", "keepalive", "interval", "60",
         "[keepalive]\ninterval = 60\n"},
        {"bytes beyond ASCII stay, the literal goes into code page 1252",
         "; caf\xE9\n[path]\nmod\xE8le = r'C:\\Jeux\\\xC9t\xE9\\a.exe'\n", "path", "MOD\xC3\x88LE",
         "r'C:\\Jeux\\No\xC3\xABl\\a.exe'",
         "; caf\xE9\n[path]\nmod\xE8le = r'C:\\Jeux\\No\xEBl\\a.exe'\n"},
        {"blanks around the literal are the reader's, not the value's", "[s]\na = 1\n", "s", "a",
         "  2\t", "[s]\na = 2\n"},
    };
    for (const EditCase& c : cases) {
        SCOPED_TRACE(c.what);
        // EXPECT rather than ASSERT lets the remaining rows run after a failure; the trace above
        // tells which row it was.
        EXPECT_EQ(Edited(c.before, c.section, c.option, c.literal), c.after);
    }
}

// The literal text an option already has gives back the very same bytes, whatever its line.
TEST(EditOption, SameLiteralGivesIdenticalBytes) {
    // Lines on which any tidying would show: a tab before the colon, a blank after the value, no
    // final break, an indented option under DEFAULT. In the second row the literal's C3 A9 must
    // come back as the one byte E9 that the file holds.
    const struct {
        std::string_view text;
        const char* section;
        const char* option;
        const char* literal;
    } cases[] = {
        {"[k]\r\nInterval\t:  60 \r\n; c", "k", "interval", "60"},
        {"[k]\nx=r'C:\\\xE9'", "k", "X", "r'C:\\\xC3\xA9'"},
        {"[DEFAULT]\n a = True\n", "DEFAULT", "a", "True"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // The input is also the expected text, so a refusal fails here too.
        EXPECT_EQ(Edited(c.text, c.section, c.option, c.literal), c.text);
    }
}

struct RefusalCase {
    const char* what;
    std::string_view before;
    const char* section;
    const char* option;
    std::string_view literal;
    const char* reason;  // what the reason holds
};

TEST(EditOption, RefusesWhatCannotStandInTheFile) {
    // As in Python, a backslash before the closing quote of a raw string does not let the string
    // end, so r'C:\tools\' fails to parse. In the row with the euro and the rouble sign, the
    // message must name the character that has no place, not the first one beyond ASCII. In the
    // mixed-ends row the text ends in CR; an LF put right behind it would read as a single CR LF,
    // and the blank line meant to stand before the new section would vanish.
    const RefusalCase cases[] = {
        {"a literal that does not parse", "[s]\na = 1\n", "s", "a", "r'C:\\tools\\'",
         "The value r'C:\\tools\\' is not a valid value: "},
        {"a literal with a line break", "[s]\na = 1\n", "s", "a", "[1,\n2]",
         "holds a line break"},
        {"a literal with a lone CR", "[s]\na = 1\n", "s", "a", "1\r", "holds a line break"},
        {"an empty literal", "[s]\na = 1\n", "s", "a", "", "is not a valid value"},
        {"a character that code page 1252 lacks", "[s]\na = 1\n", "s", "a",
         "'\xD0\x96'",
         "The character '\xD0\x96' cannot be written to config.ini: the system's ANSI code page "
         "has no place for it."},
        {"the euro sign is in code page 1252, the rouble sign not", "[s]\na = 1\n", "s", "a",
         "'\xE2\x82\xAC \xE2\x82\xBD'", "The character '\xE2\x82\xBD' cannot be written"},
        {"a new option's name that code page 1252 lacks", "[s]\na = 1\n", "s", "\xD0\x96", "1",
         "The character '\xD0\x96' cannot be written"},
        {"an option name with a delimiter", "[s]\na = 1\n", "s", "b=c", "1",
         "'b=c' cannot be the name of an option"},
        {"an option name that would be a comment", "[s]\na = 1\n", "s", "#b", "1",
         "cannot be the name of an option"},
        {"an empty option name", "[s]\na = 1\n", "s", "", "1", "cannot be the name of an option"},
        {"a section name with a bracket", "[s]\na = 1\n", "t]u", "a", "1",
         "'t]u' cannot be the name of a section"},
        {"a CR alone before the new lines' LF would join two lines", "[s]\na = 1\r", "t", "b",
         "1", "config.ini mixes line ends"},
        {"a section name with blanks around it", "[s]\na = 1\n", " s", "a", "1",
         "cannot be the name of a section"},
    };
    for (const RefusalCase& c : cases) {
        SCOPED_TRACE(c.what);
        // A row holds only the telling part of the reason, hence the search for a substring. The
        // edit is run a second time only when the check fails, to print the whole reason.
        EXPECT_NE(RefusalOf(c.before, c.section, c.option, c.literal).find(c.reason),
                  std::string::npos)
            << RefusalOf(c.before, c.section, c.option, c.literal);
    }
}

// A folder of the test's own for files that load() reads.
class OnDisk : public fakes::ConfigFolder {
  protected:
    // What load() makes of the file: its sections, or its message.
    std::variant<SectionMap, std::string> Load(std::string_view bytes) {
        // The tests call this once per text, always with the same file name and the same config
        // name. Write truncates the earlier file, and clear() empties the registry, so the result
        // cannot be the sections of the text before.
        const std::string path = Write("config.ini", bytes);
        clear();
        try {
            // Only a ConfigStoreError counts as "does not load" and becomes the message. Any other
            // exception leaves the helper and fails the test.
            load("config", path);
        } catch (const ConfigStoreError& error) {
            return std::string(error.what());
        }
        const Lookup loaded = get("config");
        // get_if gives a pointer to the pointer held in the Lookup, hence the two stars. The map
        // is copied into the result, so the caller's value does not hang on the registry that the
        // next call clears.
        return **std::get_if<const SectionMap*>(&loaded);
    }
};

// Texts that load and texts that do not, each way the store can fail on a file's content.
constexpr std::string_view kTexts[] = {
    "[DEFAULT]\nactive = False\n[keepalive]\nInterval = 60\n[path]\nactive = True\n",
    "[s]\r\nlist = [1,\r\n  2]\r\nd = {'a': (1, 2)}\r\n",
    "; only a comment\n",
    "",
    "[s]\nna\xEFve = 'caf\xE9'\n",
    "a = 1\n[s]\n",                                  // before the first header
    "[s]\na = 1\n[s]\n",                             // a section twice
    "[s]\na = 1\nA = 2\n",                           // an option twice
    "[s]\nnot an option\n",                          // neither header, option nor comment
    "[s]\na = 1\nb = 'C:\\Users'\nc = 3\n[t]\n",     // a literal that fails
    "[DEFAULT]\nd = (\n[s]\nx = 1\n[t]\n",           // a DEFAULT literal that fails
};

TEST_F(OnDisk, LoadTextMakesWhatLoadMakes) {
    for (std::string_view text : kTexts) {
        SCOPED_TRACE(text);
        // The path that Load writes to. LoadText is given the same one, so that a message naming
        // the file can be compared word for word.
        const std::string path = (folder_ / "config.ini").string();
        const auto from_disk = Load(text);
        const auto in_memory = LoadText(text, "config", path);
        if (const auto* message = std::get_if<std::string>(&from_disk)) {
            // ASSERT, because the std::get below would throw on the other alternative.
            ASSERT_TRUE(std::holds_alternative<Refusal>(in_memory));
            EXPECT_EQ(std::get<Refusal>(in_memory).reason, *message);
        } else {
            // The streamed std::get<Refusal> is evaluated only when the assertion has failed,
            // which is when the variant does hold a Refusal.
            ASSERT_TRUE(std::holds_alternative<SectionMap>(in_memory))
                << std::get<Refusal>(in_memory).reason;
            EXPECT_TRUE(std::get<SectionMap>(in_memory) == std::get<SectionMap>(from_disk));
        }
    }
}

TEST_F(OnDisk, EditRefusesATextThatDoesNotLoadWithTheLoadsMessage) {
    for (std::string_view text : kTexts) {
        SCOPED_TRACE(text);
        // Loading comes first to learn the message to expect. The section, option and literal of
        // the edit are all acceptable ones, so a refusal can only stem from the text.
        const auto from_disk = Load(text);
        const auto* message = std::get_if<std::string>(&from_disk);
        if (!message) {
            continue;  // the loadable ones are edited elsewhere
        }
        // load() was given the path of config.ini, named "config": so is the edit.
        auto edited = EditOption(text, "s", "a", "1", (folder_ / "config.ini").string());
        ASSERT_TRUE(std::holds_alternative<Refusal>(edited));
        EXPECT_EQ(std::get<Refusal>(edited).reason, *message);
    }
}

// ---- The property over a corpus ----------------------------------------------------------

std::string ReadBytes(const fs::path& path) {
    // Binary mode, so that no line break is translated on the way in: the property compares bytes.
    // An empty file gives an empty string.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// Files that the reader may find hard: every layout feature in random mixes.
std::string GeneratedConfig(std::mt19937& random) {
    const char* const kBreaks[] = {"\n", "\r\n", "\r"};
    // Drawn once per text and used for every line of it, so a generated text does not mix line
    // ends, which the edit may refuse.
    const std::string line_break = kBreaks[random() % 3];
    const char* const kNames[] = {"interval", "Active", "UMOD", "gw\xE9", "a b", "x"};
    const char* const kValues[] = {"60",       "True",           "r'C:\\x\\y.exe'", "''",
                                   "[1, 2]",   "'caf\xE9'",      "None",            "-3",
                                   "{'a': 1}", "'x' # comment"};
    const char* const kDelimiters[] = {" = ", "=", " : ", ":\t", "  =   "};
    const char* const kIndents[] = {"", " ", "\t", "  "};
    std::string text;
    if (random() % 3 == 0) {
        text += "; a comment" + line_break;
    }
    const int sections = 1 + static_cast<int>(random() % 4);
    for (int s = 0; s < sections; ++s) {
        const std::string indent = kIndents[random() % 2];
        // DEFAULT can only be the first section, and the others carry their index, as in "sec2".
        // No section therefore occurs twice, which would keep the text from loading.
        const bool defaults = s == 0 && random() % 2 == 0;
        text += indent + "[" + (defaults ? std::string("DEFAULT") : "sec" + std::to_string(s)) +
                "]" + line_break;
        // Starts with the header's indentation, so an option is never shallower than its header.
        // The further lines of a list add three or four blanks to this, which makes them deeper
        // than the option and thus continuation lines.
        const std::string option_indent = indent + kIndents[random() % 2];
        std::vector<std::string> used;
        const int options = static_cast<int>(random() % 5);
        for (int o = 0; o < options; ++o) {
            std::string name = kNames[random() % std::size(kNames)];
            // Names differing only in case are one option to the reader, and a repeated option
            // would make the whole text unloadable. A repeat is dropped without a new draw, so
            // `options` is an upper limit: drawing "x", "Active", "x" leaves two.
            if (std::find(used.begin(), used.end(), LowerOptionName(name)) != used.end()) {
                continue;
            }
            used.push_back(LowerOptionName(name));
            text += option_indent + name + kDelimiters[random() % std::size(kDelimiters)];
            switch (random() % 6) {
                case 0:  // a list over several lines, perhaps with empty lines and comments
                    text += "[1," + line_break + option_indent + "    2," + line_break;
                    // Puts an empty line and a comment in the middle of the value, the spot where
                    // an edit must take the first away and keep the second.
                    if (random() % 2) {
                        text += line_break + option_indent + "  # inside" + line_break;
                    }
                    text += option_indent + "   3]";
                    break;
                case 1:
                    text += kValues[random() % std::size(kValues)] + std::string("  ");
                    break;
                default:
                    text += kValues[random() % std::size(kValues)];
            }
            text += line_break;
            if (random() % 3 == 0) {
                text += (random() % 2 ? "# between" : "") + line_break;
            }
        }
        if (random() % 2) {
            text += line_break + "; end of section" + line_break;
        }
    }
    if (random() % 3 == 0) {
        // There is at least one section, and each piece added above ends in line_break, so the
        // text is long enough and it is precisely the last break that goes: two bytes for CR LF,
        // otherwise one.
        text.resize(text.size() - line_break.size());  // no final line break
    }
    return text;
}

std::vector<std::pair<std::string, std::string>> Corpus() {
    std::vector<std::pair<std::string, std::string>> corpus;
    const fs::path source = TARROWIND_SOURCE_DIR;
    corpus.emplace_back("config.ini", ReadBytes(source / "config.ini"));
    // The iterator throws when the folder is missing, so the seeds cannot drop out of the corpus
    // unnoticed. Its order is unspecified, which is why each text travels with its name.
    for (const auto& entry : fs::directory_iterator(source / "fuzz/seeds/fuzz_configini")) {
        corpus.emplace_back(entry.path().filename().string(), ReadBytes(entry.path()));
    }
    // A fixed seed, and draws reduced with % instead of a library distribution, give the same 300
    // texts on each run, so "generated 17" can be looked at again. One draw more or less in
    // GeneratedConfig changes the texts that come after it.
    std::mt19937 random(28);
    for (int i = 0; i < 300; ++i) {
        corpus.emplace_back("generated " + std::to_string(i), GeneratedConfig(random));
    }
    return corpus;
}

TEST(EditOptionProperty, EveryOptionOfEveryLoadableFile) {
    int loadable = 0;
    for (const auto& [name, bytes] : Corpus()) {
        SCOPED_TRACE(name);
        // CheckEdit asks for a text that loads, and random layouts need not do so. They are
        // skipped here and the others counted, so that the check at the end notices a corpus of
        // mostly unusable texts.
        if (!std::holds_alternative<SectionMap>(LoadText(bytes, "config", "config.ini"))) {
            continue;
        }
        ++loadable;
        // The reader works on decoded text, so the names and values found here can serve as
        // CheckEdit's UTF-8 arguments, while `bytes` stays as it was in the file. `read` needs a
        // name of its own because `document` refers into it.
        auto read = ReadIni(DecodeAnsi(bytes));
        const auto& document = std::get<IniDocument>(read);
        // The document keeps DEFAULT apart from its sections. Listing it here under its name sends
        // it through the same checks, even when it has no options.
        std::vector<std::pair<std::string, std::vector<RawOption>>> sections;
        sections.emplace_back("DEFAULT", document.defaults);
        for (const auto& section : document.sections) {
            sections.emplace_back(std::string(section.name), section.options);
        }
        for (const auto& [section, options] : sections) {
            // Starts with a name that the generator does not use, so that adding an option is
            // tried in every section, also in one without options.
            std::vector<std::string> names{"zz_added"};
            for (const auto& option : options) {
                names.emplace_back(option.name);
                // The same option, its name in capitals, set to the text it has (single-line
                // ones only: a literal has no line break; and a DEFAULT value that no section
                // takes may be no literal at all).
                if (option.value.find('\n') == std::string_view::npos &&
                    std::holds_alternative<SettingValue>(ParseLiteral(option.value))) {
                    std::string upper(option.name);
                    for (char& c : upper) {
                        // The cast matters because toupper is undefined for a negative char. In
                        // the C locale bytes beyond ASCII stay as they are, so only ASCII letters
                        // are raised here.
                        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
                    }
                    const auto broken = editcheck::CheckEdit(bytes, section, upper, option.value);
                    // `*broken` is streamed only after a failure, when the optional has a value.
                    EXPECT_FALSE(broken) << section << "/" << upper << ": " << *broken;
                }
            }
            for (const std::string& option : names) {
                // A number, a raw path with a character that takes two bytes here but one in the
                // file, and an empty string. Each edit starts afresh from `bytes`, not from the
                // result of the one before.
                for (const char* literal : {"12345", "r'C:\\Games\\T\xC3\xA9st\\t.exe'", "''"}) {
                    const auto broken = editcheck::CheckEdit(bytes, section, option, literal);
                    EXPECT_FALSE(broken) << section << "/" << option << " = " << literal << ": "
                                         << *broken;
                }
            }
        }
        // The blanks inside the name are part of it; only those around a section name are refused.
        const auto broken = editcheck::CheckEdit(bytes, "zz new section", "opt", "True");
        EXPECT_FALSE(broken) << "a new section: " << *broken;
    }
    // The corpus must hold loadable files for the property to say anything.
    EXPECT_GT(loadable, 100);
}

}  // namespace
}  // namespace configini
