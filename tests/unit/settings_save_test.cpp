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
    // The process id keeps parallel runs apart, but two Folder objects in one process share the
    // same path, and the second would wipe the first. Tests therefore hold one at a time; in a
    // loop it is gone before the next round starts.
    Folder() : path_(fs::path(::testing::TempDir()) /
                     ("tarrowind_settings_" + std::to_string(::getpid()))) {
        // Clears what an earlier run with the same process id may have left, such as a .bak file
        // that would spoil the checks for one.
        fs::remove_all(path_);
        fs::create_directories(path_);
    }
    // Runs on a failed ASSERT too, since that just returns from the test. Copying is off because a
    // copy's destructor would remove the folder while the other object still uses it.
    ~Folder() { fs::remove_all(path_); }
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;

    // Builds the path and creates nothing, so a test can name a config.ini that does not exist.
    std::string File(const std::string& name) const { return (path_ / name).string(); }

  private:
    fs::path path_;
};

void Write(const std::string& path, const std::string& bytes) {
    // Binary mode keeps the CR LF pairs as given. The stream is a temporary that closes at the end
    // of the statement, so the bytes are written before the next call opens the file.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// Also binary, so that line ends are compared as stored. A file that cannot be opened reads as an
// empty text; whether one exists is asked with fs::exists.
std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// CR LF line ends, a comment and a value in another form: all must survive an edit elsewhere.
const std::string kFile =
    "; mine\r\n[path]\r\ngwlauncher = r'C:\\L\\GW Launcher.exe'\r\ngwtoolbox = ''\r\n"
    "[keepalive]\r\ninterval=60.0\r\nactive : True\r\n";

// The edits are given directly, without PlanSave. Only the two values change: "active : " keeps
// its colon and blanks, "interval=60.0" its spelling, and the .bak file holds the old bytes in
// full.
TEST(SettingsSave, WritesTheEditedLinesAndKeepsTheOldFileAsBak) {
    const Folder folder;
    const std::string config = folder.File("config.ini");
    Write(config, kFile);
    auto opened = OpenConfig(config);
    ASSERT_TRUE(std::holds_alternative<OpenedConfig>(opened)) << std::get<std::string>(opened);

    const std::vector<Edit> edits{{"path", "gwtoolbox", "r'C:\\T\\GWToolbox.exe'"},
                                  {"keepalive", "active", "False"}};
    const auto refusal = SaveEdits(std::get<OpenedConfig>(opened), edits);
    // An empty optional means that the file was saved; a refusal carries the reason.
    ASSERT_FALSE(refusal) << refusal->reason;

    EXPECT_EQ(Read(config),
              "; mine\r\n[path]\r\ngwlauncher = r'C:\\L\\GW Launcher.exe'\r\n"
              "gwtoolbox = r'C:\\T\\GWToolbox.exe'\r\n"
              "[keepalive]\r\ninterval=60.0\r\nactive : False\r\n");
    EXPECT_EQ(Read(config + ".bak"), kFile);
}

// The same with every tool named, so that Save has nothing to refuse.
const std::string kAllTools =
    kFile.substr(0, kFile.find("[keepalive]")) + "opentexmod = ''\r\numod = ''\r\n" +
    kFile.substr(kFile.find("[keepalive]"));

// What the window plans for a form, on the file as the window opened it. Every path exists.
std::vector<Edit> Planned(const OpenedConfig& opened, void (*change)(SettingsForm&)) {
    // Takes the window's own way from file to edits: show the form, change it, plan the save. The
    // caller passes the edits on to SaveEdits or expects none.
    SettingsForm form = ShowSettings(opened.sections).form;
    change(form);
    // Gives back the typed file name, so capitals are not altered. A path without a backslash
    // gives itself, because npos + 1 is 0.
    const DiskLookup disk{[](std::string_view path) -> std::optional<std::string> {
        return std::string(path.substr(path.find_last_of('\\') + 1));
    }};
    auto planned = PlanSave(form, opened.sections, disk);
    if (const auto* fault = std::get_if<Fault>(&planned)) {
        ADD_FAILURE() << fault->reason;
        return {};
    }
    return std::get<std::vector<Edit>>(std::move(planned));
}

// New options go after the last line of their section, and a missing section is added at the end
// after a blank line, with CR LF like the rest. An existing line keeps its place, its spelling
// "GWLauncher" and its colon, and only the value is replaced.
TEST(SettingsSave, TheNewSwitchAndArgumentsGoWhereAnEditorWouldPutThem) {
    const struct {
        const char* what;
        std::string before;
        void (*change)(SettingsForm&);
        std::string after;
    } cases[] = {
        {"[arguments] added at the end, the switch after the last of [settings]",
         kAllTools + "[settings]\r\nclose_all_executables_on_exit = False\r\n",
         [](SettingsForm& f) {
             f.toolbox_in_each_client = true;
             f.tools[1].arguments = "/quiet";
             f.tools[3].arguments = "it's \"x\"";
         },
         kAllTools +
             "[settings]\r\nclose_all_executables_on_exit = False\r\n"
             "gwtoolbox_in_each_client = True\r\n\r\n[arguments]\r\ngwtoolbox = r'/quiet'\r\n"
             "umod = 'it\\'s \"x\"'\r\n"},
        {"[settings] added too when the file has none", kAllTools,
         [](SettingsForm& f) { f.toolbox_in_each_client = true; },
         kAllTools + "\r\n[settings]\r\ngwtoolbox_in_each_client = True\r\n"},
        {"arguments edited in place, the comments kept",
         "[arguments]\r\n; mine\r\nGWLauncher : r'-a'\r\numod = 5\r\n" + kAllTools,
         [](SettingsForm& f) {
             // The window shows the 5 of uMod's line as an empty field, so the empty text set here
             // is no change on screen, yet Save turns the line into ''.
             f.tools[0].arguments = "-b";
             f.tools[3].arguments = "";
         },
         "[arguments]\r\n; mine\r\nGWLauncher : r'-b'\r\numod = ''\r\n" + kAllTools},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Folder folder;
        const std::string config = folder.File("config.ini");
        Write(config, c.before);
        auto opened = OpenConfig(config);
        ASSERT_TRUE(std::holds_alternative<OpenedConfig>(opened)) << std::get<std::string>(opened);
        const std::vector<Edit> edits = Planned(std::get<OpenedConfig>(opened), c.change);
        const auto refusal = SaveEdits(std::get<OpenedConfig>(opened), edits);
        ASSERT_FALSE(refusal) << refusal->reason;
        EXPECT_EQ(Read(config), c.after);

        // Opened again, the window shows what was saved and has nothing more to write.
        auto reopened = OpenConfig(config);
        ASSERT_TRUE(std::holds_alternative<OpenedConfig>(reopened));
        // Starts from the file as it was first opened and makes the same change again, so the
        // reopened file is compared with what the user saw when saving.
        SettingsForm expected = ShowSettings(std::get<OpenedConfig>(opened).sections).form;
        c.change(expected);
        EXPECT_EQ(ShowSettings(std::get<OpenedConfig>(reopened).sections).form, expected);
        EXPECT_EQ(Planned(std::get<OpenedConfig>(reopened), [](SettingsForm&) {}),
                  std::vector<Edit>{});
    }
}

// The other program adds just a comment, so no setting differs, and Save still refuses: writing
// the text it had loaded would lose that comment.
TEST(SettingsSave, AFileChangedSinceTheWindowOpenedIsLeftAlone) {
    const Folder folder;
    const std::string config = folder.File("config.ini");
    Write(config, kFile);
    auto opened = OpenConfig(config);
    ASSERT_TRUE(std::holds_alternative<OpenedConfig>(opened));
    const std::string theirs = kFile + "; added in an editor\r\n";
    Write(config, theirs);

    const auto refusal =
        SaveEdits(std::get<OpenedConfig>(opened), {{"keepalive", "active", "False"}});
    ASSERT_TRUE(refusal);
    EXPECT_NE(refusal->reason.find("changed by another program"), std::string::npos)
        << refusal->reason;
    EXPECT_EQ(Read(config), theirs);
    // The refusal comes before the backup step, so no .bak file appears either.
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
    ASSERT_TRUE(refusal);
    // The first edit is valid by itself. The unchanged bytes show that the edits are made as a
    // whole or not at all.
    EXPECT_EQ(Read(config), kFile);
}

// The user should read the same words whether the window or the running program finds the file
// broken. The cases cover a file that is absent, an option before the first section header and a
// raw text without its closing quote.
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
        const Folder folder;
        const std::string config = folder.File("config.ini");
        // For nullptr nothing is written, and the new folder stays without a config.ini.
        if (c.bytes != nullptr) {
            Write(config, c.bytes);
        }
        const auto opened = OpenConfig(config);
        ASSERT_TRUE(std::holds_alternative<std::string>(opened));
        // Runs the program's own reload on the same path and compares the full text, so a change
        // of wording on one side alone fails here.
        const std::optional<std::string> reload_notice = shell::ReloadConfig(config);
        ASSERT_TRUE(reload_notice);
        EXPECT_EQ(std::get<std::string>(opened), *reload_notice);
    }
}

}  // namespace
}  // namespace settings_window
