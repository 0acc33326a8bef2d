// The settings window's Save on a real folder: config.ini opened as the window opens it, the
// edits written safely, and the refusals that leave the file as it was.

#include "settings_window/settings_save.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <variant>

#include "shell/startup.h"

namespace settings_window {
namespace {

namespace fs = std::filesystem;

// A folder of this test process's own: ctest runs the cases side by side.
class Folder {
  public:
    // The process id keeps cases in separate processes apart, but two Folder objects alive in one
    // process would share the same path, so a test holds one at a time.
    Folder() : path_(fs::path(::testing::TempDir()) /
                     ("tarrowind_settings_" + std::to_string(::getpid()))) {
        // A run that was killed may leave files under a reused process id. Since
        // create_directories accepts an existing folder, a stale config.ini.bak would otherwise
        // survive and upset the checks that no backup exists.
        fs::remove_all(path_);
        fs::create_directories(path_);
    }
    ~Folder() { fs::remove_all(path_); }
    // A copy would name the same path, and whichever object died first would delete the folder
    // under the other.
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;

    std::string File(const std::string& name) const { return (path_ / name).string(); }

  private:
    fs::path path_;
};

void Write(const std::string& path, const std::string& bytes) {
    // The temporary stream is destroyed at the end of the statement, which flushes and closes the
    // file before the caller opens it again. Binary mode keeps CR LF as written.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

std::string Read(const std::string& path) {
    // Binary mode here too, so the comparison sees the exact bytes on disk, line ends included.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// CR LF line ends, a comment and a value in another form: all must survive an edit elsewhere.
const std::string kFile =
    "; mine\r\n[path]\r\ngwlauncher = r'C:\\L\\GW Launcher.exe'\r\ngwtoolbox = ''\r\n"
    "[keepalive]\r\ninterval=60.0\r\nactive : True\r\n";

TEST(SettingsSave, WritesTheEditedLinesAndKeepsTheOldFileAsBak) {
    const Folder folder;
    const std::string config = folder.File("config.ini");
    Write(config, kFile);
    auto opened = OpenConfig(config);
    // The variant holds either the opened config or a notice string, so on failure the string
    // alternative can be printed as the reason.
    ASSERT_TRUE(std::holds_alternative<OpenedConfig>(opened)) << std::get<std::string>(opened);

    // Only the value part of each line is replaced: "active : True" becomes "active : False" with
    // its colon and spacing kept, and the literal for gwtoolbox goes in with its r'' quoting as
    // given.
    const std::vector<Edit> edits{{"path", "gwtoolbox", "r'C:\\T\\GWToolbox.exe'"},
                                  {"keepalive", "active", "False"}};
    const auto refusal = SaveEdits(std::get<OpenedConfig>(opened), edits);
    // An empty result means the edits were saved; a refusal carries its reason.
    ASSERT_FALSE(refusal) << refusal->reason;

    EXPECT_EQ(Read(config),
              "; mine\r\n[path]\r\ngwlauncher = r'C:\\L\\GW Launcher.exe'\r\n"
              "gwtoolbox = r'C:\\T\\GWToolbox.exe'\r\n"
              "[keepalive]\r\ninterval=60.0\r\nactive : False\r\n");
    EXPECT_EQ(Read(config + ".bak"), kFile);
}

TEST(SettingsSave, AFileChangedSinceTheWindowOpenedIsLeftAlone) {
    const Folder folder;
    const std::string config = folder.File("config.ini");
    Write(config, kFile);
    auto opened = OpenConfig(config);
    ASSERT_TRUE(std::holds_alternative<OpenedConfig>(opened));
    // The write happens after OpenConfig, so the file on disk no longer matches what the opened
    // config was read from.
    const std::string theirs = kFile + "; added in an editor\r\n";
    Write(config, theirs);

    const auto refusal =
        SaveEdits(std::get<OpenedConfig>(opened), {{"keepalive", "active", "False"}});
    ASSERT_TRUE(refusal);
    EXPECT_NE(refusal->reason.find("changed by another program"), std::string::npos)
        << refusal->reason;
    EXPECT_EQ(Read(config), theirs);
    // A refused save must not leave a backup either, so the check for changes has to come before
    // the old file is kept as .bak.
    EXPECT_FALSE(fs::exists(config + ".bak"));
}

TEST(SettingsSave, AnEditThatCannotBeMadeWritesNothing) {
    const Folder folder;
    const std::string config = folder.File("config.ini");
    Write(config, kFile);
    auto opened = OpenConfig(config);
    ASSERT_TRUE(std::holds_alternative<OpenedConfig>(opened));

    // The second edit's literal does not parse: the first must not be written alone.
    const auto refusal = SaveEdits(std::get<OpenedConfig>(opened),
                                   {{"keepalive", "active", "False"}, {"keepalive", "interval", "'"}});
    // The first edit is valid by itself, so a save that applied edits one at a time would leave
    // "active : False" in the file and fail the comparison below.
    ASSERT_TRUE(refusal);
    EXPECT_EQ(Read(config), kFile);
}

TEST(SettingsSave, AFileThatDoesNotLoadGivesTheNoticeOfReloadConfig) {
    const struct {
        const char* what;
        const char* bytes;  // nullptr: no file
    } cases[] = {
        {"no file", nullptr},
        {"an option outside any section", "interval = 60\n"},
        {"a literal that does not parse", "[path]\ngwlauncher = r'C:\\x.exe\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Built anew for each case, because the path is the same within one process: a config.ini
        // from the previous case must not be found by the next.
        const Folder folder;
        const std::string config = folder.File("config.ini");
        if (c.bytes != nullptr) {
            Write(config, c.bytes);
        }
        const auto opened = OpenConfig(config);
        ASSERT_TRUE(std::holds_alternative<std::string>(opened));
        // The expected text comes from ReloadConfig on the same file, not from a literal, so the
        // wording may change as long as both functions give the same notice.
        const std::optional<std::string> reload_notice = shell::ReloadConfig(config);
        ASSERT_TRUE(reload_notice);
        EXPECT_EQ(std::get<std::string>(opened), *reload_notice);
    }
}

}  // namespace
}  // namespace settings_window
