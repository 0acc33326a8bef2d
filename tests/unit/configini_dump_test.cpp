/*
 * Runs the dump tool inside the test process, through DumpConfigs or through RunDumpTool with a
 * list of arguments, and compares the status it returns and what it writes to string streams. Each
 * test writes small ini files to its own folder and then dumps, checks or edits them. The tests
 * expect status 0 for success, 1 when a file or an edit fails and 2 for wrong arguments. They
 * share the configini registry of the process, so the fixture empties it around each test.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "configini.h"
#include "configini_dump.h"

namespace tools {
namespace {

namespace fs = std::filesystem;

class DumpTool : public ::testing::Test {
  protected:
    void SetUp() override {
        // The process id keeps parallel runs of the test program apart, and the test's name keeps
        // the tests of one run apart.
        folder_ = fs::temp_directory_path() /
                  ("configini_dump_test_" + std::to_string(::getpid()) + "_" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(folder_);
        // The registry outlives a test: a name left loaded by an earlier one would fail as already
        // loaded.
        configini::clear();
    }
    void TearDown() override {
        configini::clear();
        // With an error code, a folder that cannot be removed does not throw out of the teardown.
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
    }
    // Replaces a file of the same name, so a test can reuse one path. Binary mode keeps CR LF and
    // single bytes as given, and the temporary stream closes at the end of its statement, so the
    // file is complete when the path is returned.
    std::string Write(const std::string& name, const std::string& bytes) {
        const fs::path path = folder_ / name;
        std::ofstream(path, std::ios::binary) << bytes;
        return path.string();
    }

    fs::path folder_;
};

struct DumpCase {
    std::string what;
    std::string file;
    std::string line;  // "%p" stands for the path
};

TEST_F(DumpTool, PrintsOneJsonLinePerFile) {
    const DumpCase cases[] = {
        {"sections, options and values in order",
         "[path]\nUmod = 'C:\\\\u\\\\uMod.exe'\n[keepalive]\ninterval = 2.5\nactive = True\n",
         R"({"ok":true,"sections":[["path",[["umod",{"t":"str","v":"C:\\u\\uMod.exe"}]]],)"
         R"(["keepalive",[["interval",{"t":"float","v":"2.5"}],)"
         R"(["active",{"t":"bool","v":true}]]]]})"},
        {"no sections", "# nothing\n", R"({"ok":true,"sections":[]})"},
        {"a failing value", "[s]\na =\n",
         R"({"ok":false,"message":"Unable to get option 'a' at section 's' in config '%p' at '%p': )"},
        {"a failing file", "a = 1\n",
         R"({"ok":false,"message":"Unable to read config '%p' at '%p': )"},
    };
    for (const DumpCase& c : cases) {
        SCOPED_TRACE(c.what);
        // The path doubles as the config's name here and the cases share one path, so without this
        // the second case would fail as already loaded.
        configini::clear();
        const std::string path = Write("config.ini", c.file);
        std::string expected = c.line;
        // A failing case holds %p twice, once as the config's name and once as its place, so the
        // search repeats until none is left.
        for (std::size_t at; (at = expected.find("%p")) != std::string::npos;) {
            expected.replace(at, 2, path);
        }
        std::ostringstream out;
        const int status = DumpConfigs({path}, DumpMode::kValues, out);
        EXPECT_TRUE(out.str().starts_with(expected)) << out.str();
        EXPECT_TRUE(out.str().ends_with("}\n")) << out.str();
        EXPECT_EQ(status, expected.starts_with(R"({"ok":true)") ? 0 : 1);
    }
}

// A failing file does not stop the ones after it: three arguments give three lines, and one
// success among them does not turn the status to 0.
TEST_F(DumpTool, FailsWhenAnyFileFails) {
    const std::string good = Write("good.ini", "[s]\na = 1\n");
    const std::string missing = (folder_ / "missing.ini").string();
    std::ostringstream out;
    EXPECT_EQ(DumpConfigs({good, missing, good}, DumpMode::kValues, out), 1);
    std::istringstream lines(out.str());
    std::vector<std::string> got;
    for (std::string line; std::getline(lines, line);) {
        got.push_back(line);
    }
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0], R"({"ok":true,"sections":[["s",[["a",{"t":"int","v":"1"}]]]]})");
    EXPECT_EQ(got[1], R"({"ok":false,"message":"Config ')" + missing + "' is not found at '" +
                          missing + R"('."})");
    // The same argument again is the same name again.
    EXPECT_EQ(got[2], R"({"ok":false,"message":"Config ')" + good + "' is already loaded at '" +
                          good + R"('."})");
}

// The bare words would fail as values, but raw mode prints them as texts. Option names are still
// lower-cased, and d from DEFAULT still follows the section's own options, with no DEFAULT section
// in the output.
TEST_F(DumpTool, RawModePrintsTheTextsBeforeParsing) {
    const std::string path = Write("config.ini", "[DEFAULT]\nd = x y\n[s]\nA = not a literal\n");
    std::ostringstream out;
    EXPECT_EQ(RunDumpTool({"--raw", path}, out, out), 0);
    EXPECT_EQ(out.str(), R"({"ok":true,"sections":[["s",[["a",{"t":"str","v":"not a literal"}],)"
                         R"(["d",{"t":"str","v":"x y"}]]]]})"
                         "\n");
}

// The first value is -2 to the power of 64, which no 64-bit integer can hold. The digits go out as
// a JSON string, so a reader that keeps numbers as doubles does not round them.
TEST_F(DumpTool, PrintsBigIntegersWithEveryDigit) {
    const std::string path =
        Write("config.ini", "[s]\na = -0x1_0000_0000_0000_0000\nb = [123456789012345678901234567890]\n");
    std::ostringstream out;
    EXPECT_EQ(DumpConfigs({path}, DumpMode::kValues, out), 0);
    EXPECT_EQ(out.str(), R"({"ok":true,"sections":[["s",[["a",{"t":"int","v":"-18446744073709551616"}],)"
                         R"(["b",{"t":"list","v":[{"t":"int","v":"123456789012345678901234567890"}]}]]]]})"
                         "\n");
}

// Lines as the program would show them: the config is named "config", as at start-up.
TEST_F(DumpTool, CheckPrintsOkOrTheMessagePerFile) {
    const std::string good = Write("good.ini", "[keepalive]\ninterval = 60\n");
    // 60*5 is an expression, not a literal, so the value fails, while bad_file has an option
    // before any header and fails as a file.
    const std::string bad_value = Write("bad_value.ini", "[keepalive]\ninterval = 60*5\n");
    const std::string bad_file = Write("bad_file.ini", "interval = 60\n");
    const std::string missing = (folder_ / "missing.ini").string();
    // The same good file twice is ok twice, unlike in DumpConfigs: each check must give up the
    // name config before the next one can load under it.
    const struct {
        std::vector<std::string> paths;
        int status;
        std::vector<std::string> lines;  // each line's start
    } cases[] = {
        {{good}, 0, {good + ": ok"}},
        {{good, good}, 0, {good + ": ok", good + ": ok"}},
        {{bad_value, good},
         1,
         {bad_value + ": Unable to get option 'interval' at section 'keepalive' in config "
                      "'config' at '" + bad_value + "': ",
          good + ": ok"}},
        {{good, bad_file}, 1, {good + ": ok", bad_file + ": Unable to read config 'config' at '" + bad_file + "': line 1: "}},
        {{missing}, 1, {missing + ": Config 'config' is not found at '" + missing + "'."}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.paths.front());
        std::vector<std::string> arguments = {"--check"};
        arguments.insert(arguments.end(), c.paths.begin(), c.paths.end());
        std::ostringstream out;
        std::ostringstream err;
        EXPECT_EQ(RunDumpTool(arguments, out, err), c.status);
        // Failures are part of the report in check mode, so they go to the output stream.
        EXPECT_TRUE(err.str().empty());
        std::istringstream lines(out.str());
        std::vector<std::string> got;
        for (std::string line; std::getline(lines, line);) {
            got.push_back(line);
        }
        ASSERT_EQ(got.size(), c.lines.size()) << out.str();
        for (std::size_t i = 0; i < got.size(); ++i) {
            EXPECT_TRUE(got[i].starts_with(c.lines[i])) << got[i];
            EXPECT_EQ(got[i].find('{'), std::string::npos) << "no JSON in check mode";
        }
        // Nothing stays loaded: the check leaves the registry as it found it.
        EXPECT_FALSE(configini::loaded("config"));
    }
}

// A mode without a file is as wrong as no argument at all, and --set needs exactly four arguments:
// the cases give it none, three and five.
TEST_F(DumpTool, ExplainsItsUsageWithoutFiles) {
    const std::vector<std::string> cases[] = {
        {}, {"--raw"}, {"--check"}, {"--set"}, {"--set", "config.ini", "path", "umod"},
        {"--set", "config.ini", "path", "umod", "''", "extra"},
    };
    for (const auto& arguments : cases) {
        SCOPED_TRACE(arguments.empty() ? "no arguments" : arguments.front());
        std::ostringstream out;
        std::ostringstream err;
        EXPECT_EQ(RunDumpTool(arguments, out, err), 2);
        EXPECT_TRUE(out.str().empty());
        EXPECT_NE(err.str().find("usage: configini_dump"), std::string::npos);
        EXPECT_NE(err.str().find("--set file.ini SECTION OPTION VALUE"), std::string::npos);
    }
}

// The edit replaces the text of the value and nothing else: the spelling Umod, the colon, the
// comment, the CR LF line ends and the missing line end after the last option all stay.
TEST_F(DumpTool, SetChangesOneValueAndKeepsTheOldFile) {
    const std::string before =
        "[path]\r\n; where uMod is\r\nUmod : ''\r\n\r\n[keepalive]\r\ninterval = 60";
    // In the second case the letter given as the two bytes C3 84 must be stored as the single byte
    // C4.
    const struct {
        const char* what;
        std::string value;       // as the command line gives it: UTF-8
        std::string umod_line;   // as the file holds it: code page 1252
    } cases[] = {
        {"a path", "r'C:\\Games\\uMod\\uMod.exe'", "Umod : r'C:\\Games\\uMod\\uMod.exe'"},
        {"a letter beyond ASCII", "r'C:\\Spiele\\\xC3\x84pfel.exe'",
         "Umod : r'C:\\Spiele\\\xC4pfel.exe'"},
    };
    const auto read = [](const fs::path& file) {
        std::ifstream in(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = Write("config.ini", before);
        std::ostringstream out;
        std::ostringstream err;
        EXPECT_EQ(RunDumpTool({"--set", path, "path", "umod", c.value}, out, err), 0);
        EXPECT_TRUE(out.str().empty());
        EXPECT_TRUE(err.str().empty()) << err.str();
        EXPECT_EQ(read(path), "[path]\r\n; where uMod is\r\n" + c.umod_line +
                                  "\r\n\r\n[keepalive]\r\ninterval = 60");
        EXPECT_EQ(read(path + ".bak"), before);
        // The two entries are the config and its backup, so no temporary file may stay behind.
        EXPECT_EQ(std::distance(fs::directory_iterator(folder_), fs::directory_iterator()), 2);
    }
}

TEST_F(DumpTool, SetRefusesWithTheReasonAndLeavesTheFileAlone) {
    const std::string before = "[keepalive]\ninterval = 60\n";
    const std::string good = Write("config.ini", before);
    const std::string bad = Write("bad.ini", "interval = 60\n");
    const std::string missing = (folder_ / "missing.ini").string();
    const struct {
        std::string what;
        std::vector<std::string> arguments;
        std::string reason_starts;
    } cases[] = {
        {"a value that is no literal", {"--set", good, "keepalive", "interval", "60*2"},
         "The value 60*2 is not a valid value"},
        {"a character outside the code page", {"--set", good, "keepalive", "interval", "'\u03A9'"},
         "The character '\u03A9' cannot be written to config.ini"},
        {"a file that does not load", {"--set", bad, "keepalive", "interval", "30"},
         "Unable to read config 'config' at '" + bad + "': line 1: "},
        {"a missing file", {"--set", missing, "keepalive", "interval", "30"},
         "Config 'config' is not found at '" + missing + "'."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::ostringstream out;
        std::ostringstream err;
        EXPECT_EQ(RunDumpTool(c.arguments, out, err), 1);
        EXPECT_TRUE(out.str().empty());
        const std::string said = err.str();
        EXPECT_TRUE(said.starts_with(c.reason_starts)) << said;
        EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << "one line";
    }
    std::ifstream in(good, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()),
              before);
    // A backup belongs to an edit that went through, and --set must not create a file that was
    // missing.
    EXPECT_FALSE(fs::exists(good + ".bak"));
    EXPECT_FALSE(fs::exists(missing));
}

}  // namespace
}  // namespace tools
