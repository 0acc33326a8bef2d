/*
 * Checks the config store from loading a file to reading, changing, unloading and reloading its
 * values. A load turns the file's text into sections of parsed options under a name and records
 * facts about the file; get and info then look into these two registries, value fetches a single
 * value and set replaces one. Failures arrive as ConfigStoreError, and the tests compare their
 * full text or its start. The registries are shared by the whole process, so a loaded name must be
 * cleared or unloaded before it can be loaded again. A load that fails at a value leaves a partial
 * entry that can be read but does not count as loaded.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "config_folder.h"
#include "configini.h"

namespace configini {
namespace {

namespace fs = std::filesystem;

// A fresh folder per test for the files it loads, and an empty registry before and after.
class ConfigStore : public fakes::ConfigFolder {};

// Turns the outcome of a load into a text that can be compared. A load that succeeds gives
// "(loaded)", which no expected message equals, and an exception of another type passes through
// and fails the test.
std::string LoadFailure(std::string_view name, std::string_view path) {
    try {
        load(name, path);
    } catch (const ConfigStoreError& error) {
        return error.what();
    }
    return "(loaded)";
}

// Does the same as LoadFailure for any callable, whose return value is dropped.
template <typename Operation>
std::string FailureOf(Operation operation) {
    try {
        operation();
    } catch (const ConfigStoreError& error) {
        return error.what();
    }
    return "(no failure)";
}

// Lists the keys in the order in which the map yields them, so comparisons with the result check
// the order as well. It serves sections, options, file facts and both registries alike.
std::vector<std::string> Keys(const auto& map) {
    std::vector<std::string> keys;
    for (const auto& [key, value] : map) {
        keys.emplace_back(std::string_view(key));
    }
    return keys;
}

// Gives null when the name has no entry, and also for the empty name, which makes get return the
// whole registry. A partial entry is found too. The pointer leads into the registry, so fetch it
// again after a clear or a new load.
const SectionMap* Sections(std::string_view name) {
    const Lookup found = get(name);
    const auto* sections = std::get_if<const SectionMap*>(&found);
    return sections ? *sections : nullptr;
}

struct ValueCase {
    std::string_view what;
    std::string_view file;
    std::string_view section;
    std::string_view option;
    SettingValue expected;
};

TEST_F(ConfigStore, LoadsValuesAsTheProgramReadsThem) {
    // The C++ escapes come off first: the third case's file holds 'C:\tools\Example.exe', where \t
    // is then read as a tab but \E, being no known escape, keeps its backslash. In the code page
    // cases, byte 80 becomes the euro sign, E2 82 AC in UTF-8, while the undefined byte 81 becomes
    // the character with the same number, C2 81.
    const ValueCase cases[] = {
        {"a capitalised option name is found in lower case", "[keepalive]\nInterval = 60",
         "keepalive", "interval", 60},
        {"two single quotes are the empty text", "[path]\ngwtoolbox = ''", "path", "gwtoolbox", ""},
        {"backslash and t in plain quotes is a tab", "[path]\numod = 'C:\\tools\\Example.exe'",
         "path", "umod", "C:\tools\\Example.exe"},
        {"a raw text keeps the path", "[path]\numod = r'C:\\tools\\Example.exe'", "path", "umod",
         "C:\\tools\\Example.exe"},
        {"doubled backslashes keep the path", "[path]\numod = 'C:\\\\tools\\\\Example.exe'", "path",
         "umod", "C:\\tools\\Example.exe"},
        {"forward slashes keep the path", "[path]\numod = 'C:/tools/Example.exe'", "path", "umod",
         "C:/tools/Example.exe"},
        {"a comment after True", "[keepalive]\nactive = True    # on", "keepalive", "active", true},
        {"None is the empty value", "[keepalive]\nactive = None", "keepalive", "active",
         SettingValue{}},
        {"a float", "[keepalive]\ninterval = 2.5", "keepalive", "interval", 2.5},
        {"a list over continuation lines", "[s]\nl = [1,\n  2]", "s", "l", List{1, 2}},
        {"undefined code page bytes", "[s]\nt = '\x81\x9D'", "s", "t", "\xC2\x81\xC2\x9D"},
        {"a code page 1252 letter", "[s]\nt = '\x80\xE9'", "s", "t", "\xE2\x82\xAC\xC3\xA9"},
        {"a DEFAULT option reaches a section", "[DEFAULT]\nactive = False\n[keepalive]\n",
         "keepalive", "active", false},
        {"a section's own option beats DEFAULT",
         "[DEFAULT]\nactive = False\n[keepalive]\nactive = True", "keepalive", "active", true},
        {"percent signs are plain", "[s]\nt = '%(x)s'", "s", "t", "%(x)s"},
    };
    for (const ValueCase& c : cases) {
        SCOPED_TRACE(std::string(c.what));
        // Each case loads under the name config, which must be free again.
        clear();
        const std::string path = Write("config.ini", c.file);
        ASSERT_TRUE(load("config", path));
        const Lookup found = get("config", c.section, c.option);
        // Null here means that get found nothing or stopped at another level, and the assertion
        // below ends the test before the pointer is used.
        const auto* value = std::get_if<const SettingValue*>(&found);
        ASSERT_NE(value, nullptr);
        EXPECT_EQ(**value, c.expected);
        // Both ways of reading must agree: the pointer from get and the result of value.
        EXPECT_EQ(configini::value("config", c.section, c.option), c.expected);
    }
}

// A large file is read in pieces of 64 KiB: lines, CR LF line ends and continued values
// straddle the pieces' ends, and a section's name and options must outlast the piece they
// came in. Every value must be what a small file gives.
TEST_F(ConfigStore, ReadsAFileOfManyPiecesLikeASmallOne) {
    std::string text = "[DEFAULT]\r\nShared = 'caf\xE9'\r\n";
    // Counts the physical lines of the text for the line number expected at the end; the DEFAULT
    // header and its option are the first two.
    std::size_t lines = 2;
    // Gives 0 to 12 letters, so the lines differ in length and the ends of the pieces fall at
    // different places within them.
    const auto padding = [](int n) { return std::string(static_cast<std::size_t>(n % 13), 'x'); };
    for (int s = 0; s < 100; ++s) {
        text += "[Section " + std::to_string(s) + "]\r\n";
        for (int o = 0; o < 100; ++o) {
            // Each option takes two physical lines, because its list goes on in an indented second
            // line. For section 3 and option 7 the value is the list of 3007 and ten letters x.
            text += "Option" + std::to_string(o) + " = [" + std::to_string(s * 1000 + o) +
                    ",\r\n    '" + padding(s + o) + "']\r\n";
        }
        lines += 1 + 2 * 100;
    }
    // Guards the test itself: a shorter text would not cross enough ends of pieces to prove
    // anything.
    ASSERT_GT(text.size(), 3u * 64 * 1024);
    ASSERT_TRUE(load("big", Write("big.ini", text)));
    const SectionMap* sections = Sections("big");
    ASSERT_NE(sections, nullptr);
    // DEFAULT does not count as a section, but its one option is added to the hundred own options
    // of each section below.
    ASSERT_EQ(sections->Size(), 100u);
    for (int s = 0; s < 100; ++s) {
        const std::string section = "Section " + std::to_string(s);
        SCOPED_TRACE(section);
        ASSERT_NE(sections->Find(section), nullptr);
        EXPECT_EQ(sections->Find(section)->Size(), 101u);
        EXPECT_EQ(value("big", section, "shared"), "caf\xC3\xA9");
        for (int o = 0; o < 100; o += 7) {
            EXPECT_EQ(value("big", section, "option" + std::to_string(o)),
                      (List{s * 1000 + o, padding(s + o).c_str()}));
        }
    }
    // A fault found on the last line names it by its number in the whole file.
    text += "[Section 3]\r\n";
    const std::string path = Write("twice.ini", text);
    EXPECT_EQ(LoadFailure("twice", path),
              "Unable to read config 'twice' at '" + path + "': line " +
                  std::to_string(lines + 1) + ": section 'Section 3' already exists.");
}

// A file of megabytes takes its memory in huge blocks while much of it is still to come, and
// the blocks of a cleared registry serve the next load: every value must come out the same
// each time, and a copy taken before the clear must stay whole after it.
TEST_F(ConfigStore, LoadsAFileOfMegabytesAgainAndAgain) {
    // Writes five kinds of value in turn: a list, a dict with a tuple inside, a path, a float and
    // True. The lambda named expected below builds the same values by the same remainder, so the
    // two must change together.
    const auto option = [](int i) {
        switch (i % 5) {
            case 0:
                return "[" + std::to_string(i) + ", 'a text long enough for a block " +
                       std::to_string(i) + "']";
            case 1:
                return "{'key " + std::to_string(i) + "': (" + std::to_string(i) + ", None)}";
            case 2:
                return "'C:\\\\Games\\\\Tool " + std::to_string(i) + ".exe'";
            case 3:
                return std::to_string(i) + ".5";
            default:
                return std::string("True");
        }
    };
    std::string text;
    constexpr int kOptions = 80000;
    for (int i = 0; i < kOptions; ++i) {
        // A new header comes before every hundredth option, so option i is in section i / 100:
        // o997 is in s9, and the last one, o79999, is in s799.
        if (i % 100 == 0) {
            text += "[s" + std::to_string(i / 100) + "]\n";
        }
        text += "o" + std::to_string(i) + " = " + option(i) + "\n";
    }
    // Keeps the text in the range of sizes that this test is about, even if the options are made
    // shorter.
    ASSERT_GT(text.size(), 2u * 1024 * 1024);
    const std::string path = Write("megabytes.ini", text);
    const auto expected = [](int i) -> SettingValue {
        const std::string n = std::to_string(i);
        switch (i % 5) {
            case 0:
                return List{i, ("a text long enough for a block " + n).c_str()};
            case 1:
                return Dict{{{SettingValue("key " + n), SettingValue(Tuple{{i, SettingValue()}})}}};
            case 2:
                return SettingValue("C:\\Games\\Tool " + n + ".exe");
            case 3:
                // A whole number of this size plus one half is exact in a double, so the values
                // can be compared for equality.
                return SettingValue(i + 0.5);
            default:
                return SettingValue(true);
        }
    };
    SettingValue kept;
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        ASSERT_TRUE(load("big", path));
        // The step of 997 leaves the remainder 2 when divided by 5, so the samples o0, o997,
        // o1994, o2991 and o3988 already meet all five kinds of value.
        for (int i = 0; i < kOptions; i += 997) {
            const std::string section = "s" + std::to_string(i / 100);
            ASSERT_EQ(value("big", section, "o" + std::to_string(i)), expected(i)) << i;
        }
        // The samples end at o79760, so the last option is checked by itself to show that the end
        // of the file was read.
        ASSERT_EQ(value("big", "s" + std::to_string((kOptions - 1) / 100),
                        "o" + std::to_string(kOptions - 1)),
                  expected(kOptions - 1));
        // Option o0 is a list with a text in it, so the copy has nested content to lose. It is
        // compared after each of the three clears, and by then later loads have had the chance to
        // reuse the memory.
        if (round == 0) {
            kept = value("big", "s0", "o0");
        }
        clear();
        EXPECT_EQ(kept, expected(0));
    }
}

struct FailureCase {
    std::string_view what;
    std::string_view file;
    std::string_view message_start;  // "%p" stands for the path
};

TEST_F(ConfigStore, FailsLoadsWithTheUsersMessages) {
    // Two kinds of message are told apart. A value that cannot be parsed names its option and
    // section, while a fault in the structure of the file, such as a repeated header or a line
    // without a delimiter, names the config alone.
    const FailureCase cases[] = {
        {"an empty value", "[path]\ngwtoolbox =",
         "Unable to get option 'gwtoolbox' at section 'path' in config 'config' at '%p': "},
        {"a backslash and capital U without eight hex digits",
         "[path]\ngwlauncher = 'C:\\Users\\me\\GW.exe'",
         "Unable to get option 'gwlauncher' at section 'path' in config 'config' at '%p': "},
        {"an unquoted path", "[path]\numod = C:\\tools\\uMod.exe",
         "Unable to get option 'umod' at section 'path' in config 'config' at '%p': "},
        {"a failing DEFAULT option is reported under the section", "[DEFAULT]\nx = oops\n[s]\n",
         "Unable to get option 'x' at section 's' in config 'config' at '%p': "},
        {"a second header for one section", "[path]\na = 1\n[path]\n",
         "Unable to read config 'config' at '%p': "},
        {"one option twice", "[path]\numod = ''\nUMOD = ''",
         "Unable to read config 'config' at '%p': "},
        {"a byte-order mark before the first header", "\xEF\xBB\xBF[path]\numod = ''",
         "Unable to read config 'config' at '%p': "},
        {"an option before any header", "umod = ''\n[path]",
         "Unable to read config 'config' at '%p': "},
        {"a line without delimiter", "[path]\numod\n", "Unable to read config 'config' at '%p': "},
    };
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(std::string(c.what));
        clear();
        const std::string path = Write("config.ini", c.file);
        std::string expected(c.message_start);
        expected.replace(expected.find("%p"), 2, path);
        const std::string message = LoadFailure("config", path);
        // The description between the known start and the final period is left open, but it must
        // not be empty: the start and a period alone would be just one character longer than
        // expected.
        EXPECT_TRUE(message.starts_with(expected)) << message;
        EXPECT_TRUE(message.ends_with(".")) << message;
        EXPECT_GT(message.size(), expected.size() + 1) << "no description in " << message;
        // After either kind of failure the name is not loaded and has no file facts, whether or
        // not some values were stored.
        EXPECT_FALSE(loaded("config"));
        EXPECT_TRUE(std::holds_alternative<std::monostate>(info("config")));
    }
}

// Only option names are lower-cased on loading. Section names keep their case, so keepalive does
// not find KeepAlive.
TEST_F(ConfigStore, KeepsSectionNamesExact) {
    const std::string path = Write("config.ini", "[KeepAlive]\ninterval = 60\n");
    ASSERT_TRUE(load("config", path));
    EXPECT_TRUE(std::holds_alternative<std::monostate>(get("config", "keepalive")));
    EXPECT_TRUE(std::holds_alternative<std::monostate>(get("config", "keepalive", "interval")));
    EXPECT_EQ(value("config", "KeepAlive", "interval"), SettingValue(60));
}

// Section z has neither default and gets d2 and d1 in the order of DEFAULT. Section a has its own
// d1 = 9, which keeps its place and value, so d2 alone is added after c. DEFAULT stands between
// the two sections in the file but reaches both.
TEST_F(ConfigStore, KeepsFileOrderAndPutsDefaultsAfterOwnOptions) {
    const std::string path =
        Write("config.ini", "[z]\nb = 1\n[DEFAULT]\nd2 = 2\nd1 = 1\n[a]\nd1 = 9\nc = 3\n");
    ASSERT_TRUE(load("config", path));
    const SectionMap* sections = Sections("config");
    ASSERT_NE(sections, nullptr);
    EXPECT_EQ(Keys(*sections), (std::vector<std::string>{"z", "a"}));
    EXPECT_EQ(Keys(*sections->Find("z")), (std::vector<std::string>{"b", "d2", "d1"}));
    EXPECT_EQ(Keys(*sections->Find("a")), (std::vector<std::string>{"d1", "c", "d2"}));
    EXPECT_EQ(value("config", "a", "d1"), SettingValue(9));
    EXPECT_EQ(value("config", "z", "d1"), SettingValue(1));
}

// The option y has no value and fails, so x is stored but z and section b are not.
TEST_F(ConfigStore, KeepsWhatWasStoredBeforeAFailingOption) {
    const std::string path = Write("config.ini", "[a]\nx = 1\ny =\nz = 2\n[b]\nw = 1\n");
    EXPECT_NE(LoadFailure("config", path), "(loaded)");
    EXPECT_FALSE(loaded("config"));
    EXPECT_TRUE(std::holds_alternative<std::monostate>(info("config")));
    const SectionMap* sections = Sections("config");
    ASSERT_NE(sections, nullptr);
    EXPECT_EQ(Keys(*sections), (std::vector<std::string>{"a"}));
    EXPECT_EQ(Keys(*sections->Find("a")), (std::vector<std::string>{"x"}));
    // set() sees the partial entry.
    EXPECT_TRUE(set("config", "a", "x", 5));
    EXPECT_EQ(value("config", "a", "x"), SettingValue(5));
    // A later load of the name is allowed and replaces the partial entry.
    const std::string good = Write("good.ini", "[b]\nw = 2\n");
    // The failed load did not mark the name as loaded, so there is no need to clear or unload it
    // first.
    ASSERT_TRUE(load("config", good));
    // Section a is gone, which shows that the new load replaces the partial entry and does not
    // merge with it.
    EXPECT_EQ(Keys(*Sections("config")), (std::vector<std::string>{"b"}));
    EXPECT_TRUE(loaded("config"));
}

// Options are stored section by section, each section's own options before the DEFAULT ones it
// lacks; a failing literal keeps exactly what came before it in that order.
TEST_F(ConfigStore, PartialEntryFollowsTheOrderOfStoring) {
    // In the second case a gets k and then d from the DEFAULT at the end of the file, b exists but
    // is empty because its first option fails, and c is not reached. In the fourth case a has its
    // own d, so the bad default does no harm until b lacks it.
    const struct {
        std::string_view what;
        std::string_view file;
        std::string_view failing;  // "option in section"
        std::vector<std::string> sections;
        std::vector<std::vector<std::string>> options;  // per section, in order
    } cases[] = {
        {"a failing DEFAULT text fails in the first section, before later sections",
         "[DEFAULT]\nx = oops\n[a]\nk = 1\n[b]\nm = 2\n", "'x' at section 'a'", {"a"}, {{"k"}}},
        {"earlier sections get their defaults before a later own option fails",
         "[a]\nk = 1\n[b]\nm = bad\nn = 2\n[c]\no = 3\n[DEFAULT]\nd = 4\n",
         "'m' at section 'b'", {"a", "b"}, {{"k", "d"}, {}}},
        {"a DEFAULT written last still fails before a later section's own option",
         "[a]\nk = 1\n[b]\nm = bad\n[DEFAULT]\nd = oops\n", "'d' at section 'a'", {"a"},
         {{"k"}}},
        {"a DEFAULT that the first section has itself fails in the second",
         "[DEFAULT]\nd = oops\n[a]\nd = 1\n[b]\nk = 2\n[c]\n", "'d' at section 'b'",
         {"a", "b"}, {{"d"}, {"k"}}},
        {"the second of two defaults fails after the first is stored",
         "[DEFAULT]\nd1 = 1\nd2 = oops\n[a]\nk = 1\n", "'d2' at section 'a'", {"a"},
         {{"k", "d1"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.what));
        clear();
        const std::string path = Write("config.ini", c.file);
        const std::string message = LoadFailure("config", path);
        EXPECT_TRUE(message.starts_with("Unable to get option " + std::string(c.failing)))
            << message;
        EXPECT_FALSE(loaded("config"));
        const SectionMap* sections = Sections("config");
        ASSERT_NE(sections, nullptr);
        // Stops on a difference, because the loop below uses the result of Find for each expected
        // section without a check for null.
        ASSERT_EQ(Keys(*sections), c.sections);
        for (std::size_t i = 0; i < c.sections.size(); ++i) {
            EXPECT_EQ(Keys(*sections->Find(c.sections[i])), c.options[i]) << c.sections[i];
        }
    }
}

TEST_F(ConfigStore, AFaultOfTheFileWinsOverAFailingValueAndChangesNothing) {
    // The value fails first in the file, but the file itself is read in full before any value
    // counts: its fault is reported, and nothing of it is stored.
    const std::string path = Write("config.ini", "[a]\nk = 1\nm = bad\n[b]\njunk\n");
    const std::string message = LoadFailure("config", path);
    EXPECT_TRUE(message.starts_with("Unable to read config 'config' at '" + path + "': "))
        << message;
    // Not even section a is there, unlike after a failing value, which would have left a and k
    // behind.
    EXPECT_TRUE(std::holds_alternative<std::monostate>(get("config")));
}

// The message names the path that was refused, not the one in use, while the values and the
// recorded path stay those of the first file.
TEST_F(ConfigStore, LoadingALoadedNameFailsAndLeavesItAlone) {
    const std::string first = Write("first.ini", "[s]\na = 1\n");
    const std::string second = Write("second.ini", "[t]\nb = 2\n");
    ASSERT_TRUE(load("config", first));
    EXPECT_EQ(LoadFailure("config", second),
              "Config 'config' is already loaded at '" + second + "'.");
    EXPECT_EQ(value("config", "s", "a"), SettingValue(1));
    EXPECT_TRUE(std::holds_alternative<std::monostate>(get("config", "t")));
    const Lookup facts = info("config", "path");
    ASSERT_TRUE(std::holds_alternative<const SettingValue*>(facts));
    EXPECT_EQ(*std::get<const SettingValue*>(facts), SettingValue(first));
}

// A missing file fails before anything is stored, so there is no partial entry either.
TEST_F(ConfigStore, AMissingPathChangesNothing) {
    const std::string missing = (folder_ / "missing.ini").string();
    EXPECT_EQ(LoadFailure("config", missing), "Config 'config' is not found at '" + missing + "'.");
    EXPECT_FALSE(loaded("config"));
    EXPECT_TRUE(std::holds_alternative<std::monostate>(get("config")));
}

// A folder exists, so it is not reported as missing. The name counts as loaded and has an entry,
// but the entry is empty and lookups in it find nothing.
TEST_F(ConfigStore, AFolderLoadsAsAConfigWithoutSections) {
    const fs::path sub = folder_ / "config.ini";
    fs::create_directories(sub);
    ASSERT_TRUE(load("config", sub.string()));
    EXPECT_TRUE(loaded("config"));
    const SectionMap* sections = Sections("config");
    ASSERT_NE(sections, nullptr);
    EXPECT_TRUE(sections->Empty());
    EXPECT_TRUE(std::holds_alternative<std::monostate>(get("config", "path", "gwlauncher")));
}

TEST_F(ConfigStore, RecordsTheFileFacts) {
    const std::string content = "[s]\na = 1\n";
    const std::string path = Write("config.ini", content);
    // The half second shows that the fraction of the time is kept, and 1600000000.5 is exact in a
    // double.
    const auto stamp =
        std::chrono::sys_seconds(std::chrono::seconds(1600000000)) + std::chrono::milliseconds(500);
    // The file clock may count from another start than the system clock, hence the conversion. The
    // stamp is set before the load so that the recorded facts can contain it.
    fs::last_write_time(path, std::chrono::file_clock::from_sys(stamp));
    ASSERT_TRUE(load("config", path));

    const Lookup facts = info("config");
    ASSERT_TRUE(std::holds_alternative<const FileFacts*>(facts));
    const FileFacts& file = *std::get<const FileFacts*>(facts);
    EXPECT_EQ(Keys(file), (std::vector<std::string>{"path", "size", "last-modified"}));
    EXPECT_EQ(*file.Find("path"), SettingValue(path));
    EXPECT_EQ(*file.Find("size"), SettingValue(static_cast<std::int64_t>(content.size())));
    EXPECT_EQ(*file.Find("last-modified"), SettingValue(1600000000.5));
}

TEST_F(ConfigStore, GetAndInfoTreatEmptyArgumentsAsLeftOut) {
    const std::string path = Write("config.ini", "[s]\na = 1\n");
    ASSERT_TRUE(load("config", path));
    // The index tells how deep a lookup went: 0 is nothing found, 1 the registry, 2 the sections
    // of a config, 3 the options of a section, 4 the registry of files, 5 the facts of one file
    // and 6 a single value. A change in the order of the alternatives in Lookup changes these
    // numbers.
    struct GetCase {
        std::string_view what;
        Lookup found;
        std::size_t kind;  // index of the Lookup alternative expected
    };
    // The first empty argument ends the lookup, and what follows it is ignored: an empty name with
    // s and a still gives the whole registry. An unknown name, on the other hand, gives nothing
    // instead of the level above.
    const GetCase cases[] = {
        {"get()", get(), 1},
        {"get(\"\")", get(""), 1},
        {"get(\"\", \"s\", \"a\")", get("", "s", "a"), 1},
        {"get(name)", get("config"), 2},
        {"get(name, \"\")", get("config", ""), 2},
        {"get(name, \"\", \"a\")", get("config", "", "a"), 2},
        {"get(name, section)", get("config", "s"), 3},
        {"get(name, section, \"\")", get("config", "s", ""), 3},
        {"get(name, section, option)", get("config", "s", "a"), 6},
        {"get(unknown name)", get("other"), 0},
        {"get(unknown section)", get("config", "S"), 0},
        {"get(unknown option)", get("config", "s", "A"), 0},
        {"info()", info(), 4},
        {"info(\"\")", info(""), 4},
        {"info(\"\", header)", info("", "size"), 4},
        {"info(name)", info("config"), 5},
        {"info(name, \"\")", info("config", ""), 5},
        {"info(name, header)", info("config", "size"), 6},
        {"info(unknown name)", info("other"), 0},
        {"info(unknown header)", info("config", "mtime"), 0},
    };
    for (const GetCase& c : cases) {
        SCOPED_TRACE(std::string(c.what));
        EXPECT_EQ(c.found.index(), c.kind);
    }
    EXPECT_EQ(Keys(*std::get<const Registry*>(get())), std::vector<std::string>{"config"});
    EXPECT_EQ(Keys(*std::get<const FilesRegistry*>(info())), std::vector<std::string>{"config"});
    // The registry's own value, not a copy.
    EXPECT_EQ(std::get<const SettingValue*>(get("config", "s", "a")),
              std::get<const SettingValue*>(get("config", "s", "a")));
}

// The functions load, loaded, set and unload take the empty text as a name like any other, while
// get and info read it as an argument left out.
TEST_F(ConfigStore, TakesTheEmptyNameAsANameWhereArgumentsAreRequired) {
    const std::string path = Write("config.ini", "[s]\na = 1\n");
    ASSERT_TRUE(load("", path));
    EXPECT_TRUE(loaded(""));
    EXPECT_FALSE(loaded("config"));
    EXPECT_TRUE(set("", "s", "a", 2));
    // The way through the registry is needed here, since get with an empty name returns the
    // registry itself.
    EXPECT_EQ(*std::get<const Registry*>(get())->Find("")->Find("s")->Find("a"), SettingValue(2));
    EXPECT_TRUE(unload(""));
    EXPECT_FALSE(loaded(""));
}

TEST_F(ConfigStore, SetReplacesExistingValuesOnly) {
    const std::string path = Write("config.ini", "[s]\na = 1\n");
    ASSERT_TRUE(load("config", path));
    // The new value may be of another type than the old one: here a list takes the place of an
    // integer.
    EXPECT_TRUE(set("config", "s", "a", List{1, "x"}));
    EXPECT_EQ(value("config", "s", "a"), SettingValue(List{1, "x"}));

    struct SetCase {
        std::string_view what;
        std::string_view name, section, option;
        std::string_view message;
    };
    // The message names the first level that is missing, in the order config, section, option. The
    // name A fails although a exists, because set compares option names as given.
    const SetCase cases[] = {
        {"unknown config", "other", "s", "a", "Unable to locate config 'other'."},
        {"unknown section", "config", "S", "a", "Unable to locate section 'S' in config 'config'."},
        {"unknown option", "config", "s", "b",
         "Unable to locate option 'b' in section 's' in config 'config'."},
        {"an option name is not lower-cased", "config", "s", "A",
         "Unable to locate option 'A' in section 's' in config 'config'."},
        {"the empty name is a name", "", "s", "a", "Unable to locate config ''."},
    };
    for (const SetCase& c : cases) {
        SCOPED_TRACE(std::string(c.what));
        EXPECT_EQ(FailureOf([&] { set(c.name, c.section, c.option, 3); }), c.message);
    }
    // None of the failed calls added an option: a is still alone in its section.
    EXPECT_EQ(Keys(*std::get<const OptionMap*>(get("config", "s"))), std::vector<std::string>{"a"});
}

// Unloading removes both the values and the file facts, so a second unload fails just like one
// before any load.
TEST_F(ConfigStore, UnloadForgetsTheName) {
    const std::string path = Write("config.ini", "[s]\na = 1\n");
    EXPECT_EQ(FailureOf([] { unload("config"); }), "Config 'config' is not loaded.");
    ASSERT_TRUE(load("config", path));
    EXPECT_TRUE(unload("config"));
    EXPECT_FALSE(loaded("config"));
    EXPECT_TRUE(std::holds_alternative<std::monostate>(get("config")));
    EXPECT_TRUE(std::holds_alternative<std::monostate>(info("config")));
    EXPECT_EQ(FailureOf([] { unload("config"); }), "Config 'config' is not loaded.");
    // A partly loaded name is not loaded either.
    const std::string broken = Write("broken.ini", "[s]\na = 1\nb =\n");
    // This load stores a and then fails at b, so there is an entry, and unload must still refuse
    // the name.
    EXPECT_NE(LoadFailure("config", broken), "(loaded)");
    EXPECT_EQ(FailureOf([] { unload("config"); }), "Config 'config' is not loaded.");
}

// The call gives no path, so the one from the first load is used again. An option that is new in
// the file appears along with the changed value.
TEST_F(ConfigStore, ReloadReadsTheFileAgain) {
    const std::string path = Write("config.ini", "[s]\na = 1\n");
    ASSERT_TRUE(load("config", path));
    Write("config.ini", "[s]\na = 2\nb = 3\n");
    EXPECT_TRUE(reload("config"));
    EXPECT_EQ(value("config", "s", "a"), SettingValue(2));
    EXPECT_EQ(value("config", "s", "b"), SettingValue(3));
    EXPECT_TRUE(loaded("config"));
}

// The names are loaded as b and then a, so that load order and alphabetical order differ and the
// last check can tell them apart. For reload the empty name means all names, unlike for unload.
TEST_F(ConfigStore, ReloadWithoutANameReloadsAllInLoadOrder) {
    const std::string b = Write("b.ini", "[s]\na = 1\n");
    const std::string a = Write("a.ini", "[s]\na = 1\n");
    ASSERT_TRUE(load("b", b));
    ASSERT_TRUE(load("a", a));
    Write("b.ini", "[s]\na = 2\n");
    Write("a.ini", "[s]\na = 3\n");
    EXPECT_TRUE(reload());
    EXPECT_TRUE(reload(""));
    EXPECT_EQ(value("b", "s", "a"), SettingValue(2));
    EXPECT_EQ(value("a", "s", "a"), SettingValue(3));
    EXPECT_EQ(Keys(*std::get<const FilesRegistry*>(info())), (std::vector<std::string>{"b", "a"}));
}

// The first config drops out when its new text fails. The second is not reached: it stays loaded
// with the old value 1, although its file now says 2.
TEST_F(ConfigStore, ReloadStopsAtTheFirstFailure) {
    const std::string first = Write("first.ini", "[s]\na = 1\n");
    const std::string second = Write("second.ini", "[s]\na = 1\n");
    ASSERT_TRUE(load("first", first));
    ASSERT_TRUE(load("second", second));
    Write("first.ini", "[s]\na = 1\nb =\n");
    Write("second.ini", "[s]\na = 2\n");
    EXPECT_TRUE(FailureOf([] { reload(); }).starts_with("Unable to get option 'b'"));
    EXPECT_FALSE(loaded("first"));
    EXPECT_TRUE(loaded("second"));
    EXPECT_EQ(value("second", "s", "a"), SettingValue(1));
}

// The file of the loaded config has changed too, so the old value 1 shows that a wrong name does
// not set off a reload of the others.
TEST_F(ConfigStore, ReloadingANameThatIsNotLoadedChangesNothing) {
    const std::string path = Write("config.ini", "[s]\na = 1\n");
    ASSERT_TRUE(load("config", path));
    Write("config.ini", "[s]\na = 2\n");
    EXPECT_EQ(FailureOf([] { reload("other"); }), "Config 'other' is not loaded.");
    EXPECT_EQ(value("config", "s", "a"), SettingValue(1));
    EXPECT_TRUE(loaded("config"));
}

// The reload does not fall back to the old state when the file is gone: the name must be loaded
// anew before it can be used with reload again.
TEST_F(ConfigStore, ReloadOfADeletedFileLeavesTheNameUnloaded) {
    const std::string path = Write("config.ini", "[s]\na = 1\n");
    ASSERT_TRUE(load("config", path));
    fs::remove(path);
    EXPECT_EQ(FailureOf([] { reload("config"); }),
              "Config 'config' is not found at '" + path + "'.");
    EXPECT_FALSE(loaded("config"));
}

}  // namespace
}  // namespace configini
