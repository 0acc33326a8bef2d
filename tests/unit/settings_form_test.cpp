// The settings window's model: what each kind of value in config.ini shows as, what Save
// refuses and which field it names, and what Save writes.

#include "settings_window/settings_form.h"

#include <gtest/gtest.h>

#include <array>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "libs/configini/config_edit.h"
#include "libs/configini/literal_parser.h"
#include "settings_window/control_ids.h"

namespace settings_window {
namespace {

// These four paths appear both in the default file text and on the fake disk, so an unchanged form
// passes Save's file checks. Raw string literals keep the backslashes single, as config.ini holds
// them.
constexpr std::string_view kLauncher = R"(C:\Games\GW Launcher\GW Launcher.exe)";
constexpr std::string_view kToolbox = R"(C:\Games\GWToolbox\GWToolbox.exe)";
constexpr std::string_view kTexMod = R"(C:\Games\OpenTexMod\OpenTexMod.exe)";
constexpr std::string_view kUmod = R"(C:\Games\uMod\uMod.exe)";

// The bodies of config.ini's sections, without their headers. The defaults together make a file
// that shows without a message and that Save accepts with nothing to write, so a case replaces one
// member and whatever then differs comes from that member.
struct Lines {
    // The values are raw literals, r'...', so that the file holds the paths with single
    // backslashes. WithPath finds its line by the option name followed by " =", so that spacing
    // and the line feed after each value matter.
    std::string path = "gwlauncher = r'" + std::string(kLauncher) + "'\ngwtoolbox = r'" +
                       std::string(kToolbox) + "'\nopentexmod = r'" + std::string(kTexMod) +
                       "'\numod = r'" + std::string(kUmod) + "'\n";
    std::string keepalive = "interval = 60\nactive = True\n";
    std::string settings =
        "umod_cant_start_gwlauncher_workaround = False\nclose_all_executables_on_exit = False\n";
    // An empty text is a different case: Text then writes the [arguments] header with no options
    // under it.
    std::optional<std::string> arguments = std::nullopt;  // nothing: the file has no [arguments]
};

// Puts the headers and blank lines around the bodies. [arguments] comes last and is left out whole
// when the optional is empty, which gives a file from before anyone set arguments.
std::string Text(const Lines& lines) {
    return "; players' comment\n[path]\n" + lines.path + "\n[keepalive]\n" + lines.keepalive +
           "\n[settings]\n" + lines.settings +
           (lines.arguments ? "\n[arguments]\n" + *lines.arguments : "");
}

// Loads fixture text through the same parser the settings use. A text that does not load marks the
// test as failed and gives an empty map. ADD_FAILURE is used because gtest's ASSERT macros return
// void and cannot stand in a function that returns a value.
configini::SectionMap Sections(const std::string& text) {
    auto loaded = configini::LoadText(text, "config", "config.ini");
    if (const auto* refusal = std::get_if<configini::Refusal>(&loaded)) {
        ADD_FAILURE() << "the fixture does not load: " << refusal->reason << "\n" << text;
        return {};
    }
    return std::get<configini::SectionMap>(std::move(loaded));
}

// Gives the default file with one line of [path] replaced. `line` must bring its own line feed; an
// empty `line` drops the option. WithPath("umod", "umod = 5\n") changes the last line and keeps
// the other three.
Lines WithPath(std::string_view option, std::string_view line) {
    Lines lines;
    std::string kept;
    std::size_t at = 0;
    // Walks the body line by line. Each line must end in a line feed: without one, find gives
    // npos, adding 1 wraps `end` to 0, and the walk would start again from the top.
    while (at < lines.path.size()) {
        const std::size_t end = lines.path.find('\n', at) + 1;
        const std::string current = lines.path.substr(at, end - at);
        // rfind with position 0 tests for a prefix, without searching the rest of the line. An
        // option that matches no line leaves the body as it was.
        kept += current.rfind(std::string(option) + " =", 0) == 0 ? std::string(line) : current;
        at = end;
    }
    lines.path = kept;
    return lines;
}

// What the window shows for a file of `lines`.
FormView Shown(const Lines& lines) {
    return ShowSettings(Sections(Text(lines)));
}

// The message line: empty when `part` is, else it holds `part`.
void ExpectMessageWith(const std::string& message, const std::string& part) {
    // The empty case needs its own check, since find("") succeeds at position 0 of whatever
    // message there is and would let an unexpected one pass.
    if (part.empty()) {
        EXPECT_EQ(message, "");
    } else {
        EXPECT_NE(message.find(part), std::string::npos) << message;
    }
}

// The files that the fake disk holds, by path as typed in any capitals, with their names as
// stored.
DiskLookup FakeDisk(std::map<std::string, std::string> files = {}) {
    // The four default tools are on the disk whatever the caller adds. The stored name is the part
    // after the last backslash, so kUmod is stored as "uMod.exe". emplace keeps an entry that the
    // caller has already given for the same path.
    for (std::string_view path : {kLauncher, kToolbox, kTexMod, kUmod}) {
        files.emplace(std::string(path), std::string(path.substr(path.rfind('\\') + 1)));
    }
    // The lambda holds its own copy of the map, so the lookup stays usable after this function
    // returns and its parameter is gone.
    return {[files](std::string_view path) -> std::optional<std::string> {
        // Takes its text by value, so the stored path keeps its capitals. The cast matters for
        // UTF-8 bytes above 0x7F: where char is signed they are negative, and std::tolower is
        // undefined for such values.
        auto lower = [](std::string text) {
            for (char& c : text) {
                c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            }
            return text;
        };
        // A scan rather than files.find, because the keys keep their own capitals and must match a
        // path typed in others. The answer is the stored name, not the typed one, and no match
        // means that there is no such file.
        for (const auto& [stored_path, name] : files) {
            if (lower(stored_path) == lower(std::string(path))) {
                return name;
            }
        }
        return std::nullopt;
    }};
}

// ---- What the window shows

struct ToolCase {
    const char* what;
    std::string_view option;
    std::string line;  // empty: the line is left out
    // An index into form.tools: 0 is GW Launcher, 1 GWToolbox, 2 OpenTexMod and 3 uMod.
    std::size_t tool;
    // In the order used, path, arguments. The whole field is compared, so a bad path must also
    // leave the tool ticked and its arguments empty.
    ToolField shown;
    std::string message_part;  // empty: no message
};

// An empty text means "switched off" for the optional tools but is a fault for GW Launcher, which
// stays ticked. A missing line, None, a number or a list leaves the tool ticked with an empty path
// and a message that names the kind of fault.
TEST(SettingsFormShow, EachKindOfPathValue) {
    // The backslashes are escaped once for C++: the second case stands in the file as
    // 'C:\\T\\x.exe' and is shown as C:\T\x.exe, while the raw text of the first case is shown as
    // it stands.
    const ToolCase cases[] = {
        {"a raw text", "gwtoolbox", "gwtoolbox = r'C:\\T\\My Tool.exe'\n", 1,
         {true, "C:\\T\\My Tool.exe", ""}, ""},
        {"an escaped text", "gwtoolbox", "gwtoolbox = 'C:\\\\T\\\\x.exe'\n", 1,
         {true, "C:\\T\\x.exe", ""}, ""},
        {"switched off", "opentexmod", "opentexmod = ''\n", 2, {false, "", ""}, ""},
        {"missing", "gwtoolbox", "", 1, {true, "", ""}, "GWToolbox path (missing)"},
        {"None", "umod", "umod = None\n", 3, {true, "", ""}, "uMod path (None)"},
        {"a number", "umod", "umod = 5\n", 3, {true, "", ""}, "uMod path (not a text)"},
        {"a list", "gwtoolbox", "gwtoolbox = ['a.exe']\n", 1, {true, "", ""},
         "GWToolbox path (not a text)"},
        {"GW Launcher empty", "gwlauncher", "gwlauncher = ''\n", 0, {true, "", ""},
         "GW Launcher path (empty)"},
        {"GW Launcher missing", "gwlauncher", "", 0, {true, "", ""},
         "GW Launcher path (missing)"},
    };
    for (const ToolCase& c : cases) {
        SCOPED_TRACE(c.what);
        // The other sections keep their defaults, so a case without a message part also proves
        // that those raise none.
        const FormView view = Shown(WithPath(c.option, c.line));
        EXPECT_EQ(view.form.tools[c.tool], c.shown);
        ExpectMessageWith(view.message, c.message_part);
    }
}

struct KeepAliveCase {
    // The whole body of [keepalive], which also labels the case in a failure. A case that leaves a
    // line out tests the missing option as well.
    std::string keepalive;
    bool keep_alive;
    // The field's text, not a number. It is empty when the value cannot be shown, and the message
    // then says why.
    std::string interval;
    std::string hang_time;
    std::string message_part;
};

// `active` goes by truth: 0, 0.0 and False are off, while the text 'no' is on because it is not
// empty, and a missing line is on too. A number must be whole, so 60.0 shows as "60" and 2.5 is
// not shown; True does not count as a number. A hang time of None, 0 or below shows as empty
// without a message, but 14 is shown although Save refuses it.
TEST(SettingsFormShow, EachKindOfKeepAliveValue) {
    const KeepAliveCase cases[] = {
        {"interval = 60\nactive = True\n", true, "60", "", ""},
        {"interval = 60.0\nactive = 1\n", true, "60", "", ""},
        {"interval = 0\nactive = False\n", false, "0", "", ""},
        {"interval = 5\nactive = 0\n", false, "5", "", ""},
        {"interval = 5\nactive = 0.0\n", false, "5", "", ""},
        {"interval = 5\nactive = 'no'\n", true, "5", "", ""},
        {"interval = 5\n", true, "5", "", ""},
        {"interval = 2.5\n", true, "", "", "interval (not a whole number)"},
        {"interval = 'abc'\n", true, "", "", "interval (not a number)"},
        {"interval = True\n", true, "", "", "interval (not a number)"},
        {"active = True\n", true, "", "", "interval (missing)"},
        {"interval = None\n", true, "", "", "interval (None)"},
        {"interval = 5\nrestart_hung_after = None\n", true, "5", "", ""},
        {"interval = 5\nrestart_hung_after = 0\n", true, "5", "", ""},
        {"interval = 5\nrestart_hung_after = -3\n", true, "5", "", ""},
        {"interval = 5\nrestart_hung_after = 14\n", true, "5", "14", ""},
        {"interval = 5\nrestart_hung_after = 90\n", true, "5", "90", ""},
        {"interval = 5\nrestart_hung_after = 90.0\n", true, "5", "90", ""},
        {"interval = 5\nrestart_hung_after = 20.5\n", true, "5", "", "hang time (not a whole number)"},
        {"interval = 5\nrestart_hung_after = 'x'\n", true, "5", "", "hang time (not a number)"},
        {"interval = 5\nrestart_hung_after = False\n", true, "5", "", "hang time (not a number)"},
    };
    for (const KeepAliveCase& c : cases) {
        SCOPED_TRACE(c.keepalive);
        const FormView view = Shown(Lines{.keepalive = c.keepalive});
        EXPECT_EQ(view.form.keep_alive, c.keep_alive);
        EXPECT_EQ(view.form.interval, c.interval);
        EXPECT_EQ(view.form.hang_time, c.hang_time);
        ExpectMessageWith(view.message, c.message_part);
    }
}

// A switch is on for True, 1 or a text that is not empty, and off for False, 0, '', None or a
// missing line. Option names match in any capitals, as GWToolbox_In_Each_Client shows.
TEST(SettingsFormShow, SwitchesAreJudgedAsTheProgramJudgesThem) {
    const struct {
        std::string settings;
        bool workaround;
        bool close_on_quit;
        bool in_each_client;
    } cases[] = {
        {"umod_cant_start_gwlauncher_workaround = True\nclose_all_executables_on_exit = False\n",
         true, false, false},
        {"umod_cant_start_gwlauncher_workaround = 0\nclose_all_executables_on_exit = 1\n", false,
         true, false},
        {"close_all_executables_on_exit = 'yes'\n", false, true, false},
        {"umod_cant_start_gwlauncher_workaround = ''\n", false, false, false},
        {"gwtoolbox_in_each_client = True\n", false, false, true},
        {"GWToolbox_In_Each_Client = 1\n", false, false, true},
        {"gwtoolbox_in_each_client = 'yes'\n", false, false, true},
        {"gwtoolbox_in_each_client = False\n", false, false, false},
        {"gwtoolbox_in_each_client = 0\n", false, false, false},
        {"gwtoolbox_in_each_client = ''\n", false, false, false},
        {"gwtoolbox_in_each_client = None\n", false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.settings);
        const FormView view = Shown(Lines{.settings = c.settings});
        EXPECT_EQ(view.form.umod_workaround, c.workaround);
        EXPECT_EQ(view.form.close_on_quit, c.close_on_quit);
        EXPECT_EQ(view.form.toolbox_in_each_client, c.in_each_client);
        // No message for values such as 'yes' or None either: a switch can show any of these as on
        // or off, so none of them counts as a value the window cannot show.
        EXPECT_EQ(view.message, "");
    }
}

// Unlike a path, a missing, None or empty arguments value is plain "no arguments" and raises no
// message. A value that is not a text leaves the field empty and is named, and blanks inside the
// quotes belong to the value.
TEST(SettingsFormShow, EachKindOfArgumentsValue) {
    const struct {
        const char* what;
        std::optional<std::string> arguments;  // the [arguments] section; nothing: none
        // By tool index. {} stands for four empty texts, which is what the cases without usable
        // arguments expect.
        std::array<std::string, kToolCount> shown;
        std::string message_part;  // empty: no message
    } cases[] = {
        {"no section", std::nullopt, {}, ""},
        {"an empty section", "", {}, ""},
        {"raw and escaped texts",
         "gwlauncher = r'-x \"C:\\My Files\\\"'\ngwtoolbox = '/quiet \\'a\\''\n",
         {"-x \"C:\\My Files\\\"", "/quiet 'a'", "", ""}, ""},
        {"None and the empty text mean none", "opentexmod = None\numod = ''\n", {}, ""},
        {"blanks inside a text are kept", "umod = r'  -a  '\n", {"", "", "", "  -a  "}, ""},
        {"a number", "umod = 5\n", {}, "uMod arguments (not a text)"},
        {"a list", "gwlauncher = ['-a']\n", {}, "GW Launcher arguments (not a text)"},
        {"a switch", "gwtoolbox = True\n", {}, "GWToolbox arguments (not a text)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const FormView view = Shown(Lines{.arguments = c.arguments});
        // All four fields are checked for each case, so a value that ended up at another tool
        // would fail here too.
        for (std::size_t tool = 0; tool < kToolCount; ++tool) {
            EXPECT_EQ(view.form.tools[tool].arguments, c.shown[tool]) << kToolNames[tool];
        }
        ExpectMessageWith(view.message, c.message_part);
    }
}

// Puts one bad value into each of three sections to show that the first one found does not hide
// the rest. The parts are searched for one by one, so their order in the message is left open
// here.
TEST(SettingsFormShow, EveryValueNotShownIsNamedInOneMessage) {
    Lines lines = WithPath("gwlauncher", "");
    lines.keepalive = "interval = 'x'\n";
    lines.arguments = "opentexmod = 1.5\n";
    const FormView view = Shown(lines);
    EXPECT_NE(view.message.find("GW Launcher path (missing)"), std::string::npos) << view.message;
    EXPECT_NE(view.message.find("OpenTexMod arguments (not a text)"), std::string::npos)
        << view.message;
    EXPECT_NE(view.message.find("interval (not a number)"), std::string::npos) << view.message;
}

// ---- Save's checks

using Change = void (*)(SettingsForm&);

struct FaultCase {
    const char* what;
    Change change;
    // The ids run by tool index: 1001 to 1004 for the paths and 1061 to 1064 for the arguments.
    // The interval is 1031 and the hang time 1033. They are written out as numbers, so a changed
    // id shows up here.
    int control_id;         // 0: Save goes ahead
    std::string reason_part;
};

// Each case spoils a form that Save would accept, so the fault named must come from its change.
// With several faults at once, the one that comes first in the window's order is reported and the
// others are not.
TEST(SettingsFormSave, ChecksEachFieldAndNamesTheFirstAtFault) {
    // A full path starts with a drive and a backslash or with a server name; "C:GWToolbox.exe" and
    // "\Games\x.exe" lack one part. Neither readme.txt nor the path with the odd character is on
    // the fake disk, so their reasons also show that those checks come before the file lookup. An
    // interval starts at 1, and a hang time is empty, 0 or at least 15.
    const FaultCase cases[] = {
        {"GW Launcher empty", [](SettingsForm& f) { f.tools[0].path = "  "; }, 1001,
         "GW Launcher: enter the full path"},
        {"relative path", [](SettingsForm& f) { f.tools[1].path = "GWToolbox.exe"; }, 1002,
         "not a full path"},
        {"drive-relative path", [](SettingsForm& f) { f.tools[1].path = "C:GWToolbox.exe"; },
         1002, "not a full path"},
        {"rooted without drive", [](SettingsForm& f) { f.tools[1].path = "\\Games\\x.exe"; },
         1002, "not a full path"},
        {"missing file", [](SettingsForm& f) { f.tools[1].path = "C:\\Nope\\GWToolbox.exe"; },
         1002, "there is no file \"C:\\Nope\\GWToolbox.exe\""},
        {"not an exe", [](SettingsForm& f) { f.tools[2].path = "C:\\Games\\readme.txt"; }, 1003,
         "not a program"},
        {"outside the code page",
         [](SettingsForm& f) { f.tools[3].path = "C:\\Gry\\\xC4\x87wiczenia\\uMod.exe"; }, 1004,
         "\"\xC4\x87\", a character that config.ini cannot hold"},
        {"a tool in use without path", [](SettingsForm& f) { f.tools[3].path = ""; }, 1004,
         "or untick Use"},
        {"a tool not in use is not checked",
         [](SettingsForm& f) { f.tools[3] = {false, "nonsense", ""}; }, 0, ""},
        {"network path", [](SettingsForm& f) { f.tools[2].path = "\\\\server\\share\\t.exe"; }, 0,
         ""},
        {"quoted as Explorer copies it",
         [](SettingsForm& f) { f.tools[1].path = "\"" + std::string(kToolbox) + "\""; }, 0, ""},
        {"interval 0", [](SettingsForm& f) { f.interval = "0"; }, 1031, "Interval:"},
        {"interval abc", [](SettingsForm& f) { f.interval = "abc"; }, 1031, "Interval:"},
        {"interval empty", [](SettingsForm& f) { f.interval = ""; }, 1031, "Interval:"},
        {"interval fraction", [](SettingsForm& f) { f.interval = "1.5"; }, 1031, "Interval:"},
        {"interval negative", [](SettingsForm& f) { f.interval = "-1"; }, 1031, "Interval:"},
        {"interval past 64 bits", [](SettingsForm& f) { f.interval = "99999999999999999999"; },
         1031, "Interval:"},
        {"interval 1", [](SettingsForm& f) { f.interval = "1"; }, 0, ""},
        {"hang time empty", [](SettingsForm& f) { f.hang_time = ""; }, 0, ""},
        {"hang time 0", [](SettingsForm& f) { f.hang_time = "0"; }, 0, ""},
        {"hang time 14", [](SettingsForm& f) { f.hang_time = "14"; }, 1033, "Hang time:"},
        {"hang time 15", [](SettingsForm& f) { f.hang_time = "15"; }, 0, ""},
        {"hang time abc", [](SettingsForm& f) { f.hang_time = "abc"; }, 1033, "Hang time:"},
        {"hang time negative", [](SettingsForm& f) { f.hang_time = "-20"; }, 1033, "Hang time:"},
        {"first in the window's order",
         [](SettingsForm& f) {
             // Three faults at once: a hang time below 15 and two relative paths. OpenTexMod is
             // named because tools come before the hang time and index 2 comes before 3.
             f.hang_time = "3";
             f.tools[2].path = "relative.exe";
             f.tools[3].path = "relative.exe";
         },
         1003, "OpenTexMod:"},
        {"arguments with a line feed", [](SettingsForm& f) { f.tools[1].arguments = "-a\n-b"; },
         1062, "GWToolbox arguments: they hold a line break"},
        {"arguments with a carriage return",
         [](SettingsForm& f) { f.tools[0].arguments = "-a\r"; }, 1061,
         "GW Launcher arguments: they hold a line break"},
        {"arguments of a tool not in use",
         [](SettingsForm& f) {
             // The path of a tool not in use goes unchecked, but its arguments do not, because
             // Save keeps them in the file while the tool is off.
             f.tools[3].used = false;
             f.tools[3].arguments = "\n";
         },
         1064, "uMod arguments:"},
        {"arguments come under their path",
         [](SettingsForm& f) {
             // GW Launcher's arguments are reported before GWToolbox's path, so the checks finish
             // one tool before the next and do not run through the four paths first.
             f.tools[1].path = "relative.exe";
             f.tools[0].arguments = "\n";
         },
         1061, "GW Launcher arguments:"},
        {"arguments with quotes, blanks and backslashes",
         [](SettingsForm& f) { f.tools[2].arguments = " it's \"C:\\x\\\" \\"; }, 0, ""},
    };
    const configini::SectionMap sections = Sections(Text(Lines{}));
    // Adds the share's file for the "network path" case, which expects Save to go ahead and so
    // needs the file to exist.
    const DiskLookup disk = FakeDisk({{"\\\\server\\share\\t.exe", "t.exe"}});
    for (const FaultCase& c : cases) {
        SCOPED_TRACE(c.what);
        // A new form for each case, so that the change of one case does not carry over into the
        // next.
        SettingsForm form = ShowSettings(sections).form;
        c.change(form);
        const auto planned = PlanSave(form, sections, disk);
        if (c.control_id == 0) {
            // gtest evaluates the streamed text only when the check fails, and then the variant
            // does hold a Fault. Evaluated on success, std::get would throw.
            EXPECT_TRUE(std::holds_alternative<std::vector<Edit>>(planned))
                << std::get<Fault>(planned).reason;
            continue;
        }
        // ASSERT rather than EXPECT: the std::get below throws if Save went ahead, so the test
        // must stop here first.
        ASSERT_TRUE(std::holds_alternative<Fault>(planned));
        const Fault& fault = std::get<Fault>(planned);
        EXPECT_EQ(fault.control_id, c.control_id);
        EXPECT_NE(fault.reason.find(c.reason_part), std::string::npos) << fault.reason;
    }
}

// The path holds both kinds of quote, so neither r'...' nor r"..." can enclose it. Arguments fall
// back to an escaped literal in that case; a path is refused instead.
TEST(SettingsFormSave, APathTheRawSyntaxCannotHoldIsRefusedWithTheReason) {
    const std::string path = "C:\\It's \"odd\"\\tool.exe";
    const configini::SectionMap sections = Sections(Text(Lines{}));
    SettingsForm form = ShowSettings(sections).form;
    form.tools[1].path = path;
    // The path is put on the fake disk, so that the lookup succeeds and the refusal can come only
    // from the way the path would be written.
    const auto planned = PlanSave(form, sections, FakeDisk({{path, "tool.exe"}}));
    ASSERT_TRUE(std::holds_alternative<Fault>(planned));
    EXPECT_EQ(std::get<Fault>(planned).control_id, kPathFieldIds[1]);
    // Checks just the tool's name at the start, which leaves the wording of the reason free.
    EXPECT_EQ(std::get<Fault>(planned).reason.rfind("GWToolbox: ", 0), 0u);
}

// Arguments are written raw where the raw form holds them as they are, else escaped; either
// way the literal reads back as the very text typed.
TEST(SettingsFormSave, ArgumentsAreWrittenInAFormThatReadsBackExactly) {
    const struct {
        const char* what;
        std::string typed;
        std::string literal;
    } cases[] = {
        {"plain", "/quiet", "r'/quiet'"},
        {"backslashes", "-path C:\\Mods\\x", "r'-path C:\\Mods\\x'"},
        {"double quotes", "-path \"C:\\My Mods\\x\"", "r'-path \"C:\\My Mods\\x\"'"},
        {"a single quote", "it's", "r\"it's\""},
        {"blanks around", "  -a  ", "r'  -a  '"},
        {"a character of the code page", "-name Andr\xC3\xA9", "r'-name Andr\xC3\xA9'"},
        {"both quotes", "'a' \"b\"", "'\\'a\\' \"b\"'"},
        {"a backslash at the end", "-dir C:\\x\\", "'-dir C:\\\\x\\\\'"},
        {"a backslash before a quote", "-a \\'", "r\"-a \\'\""},
        {"a tab", "-a\t-b", "'-a\\t-b'"},
        {"another control character", "-a\x01", "'-a\\x01'"},
        {"outside the code page", "-name \xC4\x87", "'-name \\u0107'"},
        {"outside the code page, with the code page", "\xC3\xA9\xC4\x87", "'\xC3\xA9\\u0107'"},
        {"past the BMP", "\xF0\x9F\x98\x80", "'\\U0001f600'"},
        {"a lone surrogate", "\xED\xB2\x80", "'\\udc80'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const configini::SectionMap sections = Sections(Text(Lines{}));
        SettingsForm form = ShowSettings(sections).form;
        form.tools[2].arguments = c.typed;
        const auto planned = PlanSave(form, sections, FakeDisk());
        ASSERT_TRUE(std::holds_alternative<std::vector<Edit>>(planned))
            << std::get<Fault>(planned).reason;
        // One edit and no more: typing arguments for OpenTexMod must leave the other tools and
        // sections alone.
        const std::vector<Edit> expected{{"arguments", "opentexmod", c.literal}};
        EXPECT_EQ(std::get<std::vector<Edit>>(planned), expected);

        // Reads the literal back with the parser itself, so the expected literals in the table are
        // checked too and not just compared with what Save planned.
        const auto parsed = configini::ParseLiteral(c.literal);
        ASSERT_TRUE(std::holds_alternative<configini::SettingValue>(parsed));
        const configini::Text* read = std::get<configini::SettingValue>(parsed).AsText();
        // AsText gives a null pointer for a value that is not a text, so the test stops before it
        // is used.
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(read->View(), c.typed);
        // And as config.ini holds it: the field shows what was typed, and nothing changed.
        const auto edited =
            configini::EditOption(Text(Lines{}), "arguments", "opentexmod", c.literal, "config.ini");
        ASSERT_TRUE(std::holds_alternative<std::string>(edited))
            << std::get<configini::Refusal>(edited).reason;
        const configini::SectionMap saved = Sections(std::get<std::string>(edited));
        const SettingsForm shown = ShowSettings(saved).form;
        EXPECT_EQ(shown.tools[2].arguments, c.typed);
        // A second Save on the reread file must plan nothing. A literal that read back
        // differently, or a comparison by spelling instead of by value, would show up here as a
        // repeated edit.
        const auto again = PlanSave(shown, saved, FakeDisk());
        ASSERT_TRUE(std::holds_alternative<std::vector<Edit>>(again));
        EXPECT_EQ(std::get<std::vector<Edit>>(again), std::vector<Edit>{});
    }
}

// Only the last part of the path is corrected. The folders stay as typed, so
// c:\games\gwtoolbox\gwtoolbox.EXE is written with "GWToolbox.exe" at its end and its folders in
// small letters. A path that differs from the file's only in capitals still counts as changed.
TEST(SettingsFormSave, TheFileNameTakesItsCapitalsFromTheDisk) {
    const configini::SectionMap sections = Sections(Text(Lines{}));
    SettingsForm form = ShowSettings(sections).form;
    form.tools[1].path = "c:\\games\\gwtoolbox\\gwtoolbox.EXE";
    const auto planned = PlanSave(form, sections, FakeDisk());
    ASSERT_TRUE(std::holds_alternative<std::vector<Edit>>(planned));
    const std::vector<Edit> expected{
        {"path", "gwtoolbox", "r'c:\\games\\gwtoolbox\\GWToolbox.exe'"}};
    EXPECT_EQ(std::get<std::vector<Edit>>(planned), expected);
}

// ---- What Save writes

struct WriteCase {
    const char* what;
    Lines lines;
    Change change;
    // The full list in the order Save plans it. An edit too many, one missing or a changed order
    // fails the case.
    std::vector<Edit> edits;
};

// Replaces the whole body of [keepalive], so a case that gives no `active` line also shows that
// Save does not add one: a missing line already means on.
Lines KeepAlive(std::string keepalive) {
    Lines lines;
    lines.keepalive = std::move(keepalive);
    return lines;
}

// Save compares values, not spelling: " 060 " and 60.0 both mean 60 and write nothing, and blanks
// around a path are dropped. Nothing is removed from the file; an emptied hang time becomes 0 and
// a tool switched off becomes ''. A hang time or arguments value of the wrong kind is overwritten
// even when the user touches nothing, since the empty field means something else than the file
// does.
TEST(SettingsFormSave, WritesOnlyWhatChangedItsMeaning) {
    const auto nothing = [](SettingsForm&) {};
    const WriteCase cases[] = {
        {"nothing changed", Lines{}, nothing, {}},
        {"a number in another form", KeepAlive("interval = 60.0\nactive = 1\n"), nothing, {}},
        {"a number typed in another form", Lines{},
         [](SettingsForm& f) { f.interval = " 060 "; }, {}},
        {"a path in another form",
         WithPath("gwtoolbox", "gwtoolbox = 'C:\\\\Games\\\\GWToolbox\\\\GWToolbox.exe'\n"),
         nothing, {}},
        {"a path with blanks around it", Lines{},
         [](SettingsForm& f) { f.tools[2].path = "C:\\Games\\OpenTexMod\\OpenTexMod.exe "; },
         {}},
        {"a path changed", Lines{},
         [](SettingsForm& f) { f.tools[1].path = std::string(kUmod); },
         {{"path", "gwtoolbox", "r'" + std::string(kUmod) + "'"}}},
        {"a tool switched off", Lines{}, [](SettingsForm& f) { f.tools[3].used = false; },
         {{"path", "umod", "''"}}},
        {"a tool left off", WithPath("umod", "umod = ''\n"),
         [](SettingsForm& f) { f.tools[3].path = "stale text"; }, {}},
        {"a missing line filled in", WithPath("gwtoolbox", ""),
         [](SettingsForm& f) { f.tools[1].path = std::string(kToolbox); },
         {{"path", "gwtoolbox", "r'" + std::string(kToolbox) + "'"}}},
        {"a missing tool switched off", WithPath("opentexmod", ""),
         [](SettingsForm& f) { f.tools[2].used = false; }, {{"path", "opentexmod", "''"}}},
        {"keep-alive off", Lines{}, [](SettingsForm& f) { f.keep_alive = false; },
         {{"keepalive", "active", "False"}}},
        {"interval", Lines{}, [](SettingsForm& f) { f.interval = "30"; },
         {{"keepalive", "interval", "30"}}},
        {"an interval not shown", KeepAlive("interval = 2.5\n"),
         [](SettingsForm& f) { f.interval = "3"; }, {{"keepalive", "interval", "3"}}},
        {"hang time empty where the file has none", Lines{}, nothing, {}},
        {"hang time 0 where the file has none", Lines{},
         [](SettingsForm& f) { f.hang_time = "0"; }, {}},
        {"hang time empty where the file says 0",
         KeepAlive("interval = 60\nrestart_hung_after = 0\n"), nothing, {}},
        {"hang time emptied", KeepAlive("interval = 60\nrestart_hung_after = 60\n"),
         [](SettingsForm& f) { f.hang_time = ""; }, {{"keepalive", "restart_hung_after", "0"}}},
        {"hang time not a number left empty",
         KeepAlive("interval = 60\nrestart_hung_after = 'x'\n"), nothing,
         {{"keepalive", "restart_hung_after", "0"}}},
        {"hang time set", Lines{}, [](SettingsForm& f) { f.hang_time = "90"; },
         {{"keepalive", "restart_hung_after", "90"}}},
        {"hang time in another form", KeepAlive("interval = 60\nrestart_hung_after = 90.0\n"),
         nothing, {}},
        {"every switch", Lines{},
         [](SettingsForm& f) {
             // The first two switches stand in the default file as False and the third has no line
             // at all. It is still written, because a missing switch means off.
             f.umod_workaround = true;
             f.close_on_quit = true;
             f.toolbox_in_each_client = true;
         },
         {{"settings", "umod_cant_start_gwlauncher_workaround", "True"},
          {"settings", "close_all_executables_on_exit", "True"},
          {"settings", "gwtoolbox_in_each_client", "True"}}},
        {"GWToolbox put into each client", Lines{},
         [](SettingsForm& f) { f.toolbox_in_each_client = true; },
         {{"settings", "gwtoolbox_in_each_client", "True"}}},
        {"GWToolbox in each client in another form",
         Lines{.settings = "gwtoolbox_in_each_client = 'yes'\n"}, nothing, {}},
        {"GWToolbox in each client off in another form",
         Lines{.settings = "gwtoolbox_in_each_client = 0\n"}, nothing, {}},
        {"GWToolbox in each client switched off",
         Lines{.settings = "gwtoolbox_in_each_client = 1\n"},
         [](SettingsForm& f) { f.toolbox_in_each_client = false; },
         {{"settings", "gwtoolbox_in_each_client", "False"}}},
        {"arguments unchanged", Lines{.arguments = "gwtoolbox = r'/quiet'\numod = '\\t'\n"},
         nothing, {}},
        {"arguments where the file has no section", Lines{},
         [](SettingsForm& f) { f.tools[1].arguments = "/quiet"; },
         {{"arguments", "gwtoolbox", "r'/quiet'"}}},
        {"arguments for every tool, in tool order", Lines{},
         [](SettingsForm& f) {
             // Fills the four fields in one go to fix the order of the edits, which follows the
             // tool index and not the order of typing.
             for (ToolField& tool : f.tools) {
                 tool.arguments = "-a";
             }
         },
         {{"arguments", "gwlauncher", "r'-a'"},
          {"arguments", "gwtoolbox", "r'-a'"},
          {"arguments", "opentexmod", "r'-a'"},
          {"arguments", "umod", "r'-a'"}}},
        {"arguments changed", Lines{.arguments = "gwtoolbox = r'/quiet'\n"},
         [](SettingsForm& f) { f.tools[1].arguments = "/quiet /x"; },
         {{"arguments", "gwtoolbox", "r'/quiet /x'"}}},
        {"arguments emptied", Lines{.arguments = "gwtoolbox = r'/quiet'\n"},
         [](SettingsForm& f) { f.tools[1].arguments = ""; }, {{"arguments", "gwtoolbox", "''"}}},
        {"arguments left empty where the file means none",
         Lines{.arguments = "gwlauncher = None\ngwtoolbox = ''\n"}, nothing, {}},
        {"arguments not a text left empty", Lines{.arguments = "umod = 5\n"}, nothing,
         {{"arguments", "umod", "''"}}},
        {"arguments of a tool switched off are kept", Lines{.arguments = "umod = r'-a'\n"},
         [](SettingsForm& f) { f.tools[3].used = false; }, {{"path", "umod", "''"}}},
    };
    for (const WriteCase& c : cases) {
        SCOPED_TRACE(c.what);
        const configini::SectionMap sections = Sections(Text(c.lines));
        // The form comes from the case's own file, as in the window, so `change` stands for what
        // the user does after it is shown.
        SettingsForm form = ShowSettings(sections).form;
        c.change(form);
        const auto planned = PlanSave(form, sections, FakeDisk());
        ASSERT_TRUE(std::holds_alternative<std::vector<Edit>>(planned))
            << std::get<Fault>(planned).reason;
        EXPECT_EQ(std::get<std::vector<Edit>>(planned), c.edits);
    }
}

// ---- What the window opens with

TEST(SettingsFormOpen, OpensWithTheReasonSaveWouldGiveAndItsFieldFocused) {
    // Opening runs Save's checks on the untouched form. That catches what showing alone does not:
    // a path to a file that is gone, or a hang time of 5, is shown without a message but would be
    // refused.
    const struct {
        const char* what;
        Lines lines;
        int focus_id;             // 0: nothing to mend, the first field has the focus
        std::string reason_part;  // what Save says first; empty: no reason
    } cases[] = {
        {"a file Save takes as it is", Lines{}, 0, ""},
        {"GW Launcher missing", WithPath("gwlauncher", ""), 1001,
         "GW Launcher: enter the full path of its .exe file."},
        {"GW Launcher empty", WithPath("gwlauncher", "gwlauncher = ''\n"), 1001,
         "GW Launcher: enter the full path"},
        {"GW Launcher's file gone", WithPath("gwlauncher", "gwlauncher = r'C:\\Gone\\GW.exe'\n"),
         1001, "GW Launcher: there is no file \"C:\\Gone\\GW.exe\"."},
        {"GW Launcher not a program",
         WithPath("gwlauncher", "gwlauncher = r'C:\\Games\\readme.txt'\n"), 1001,
         "GW Launcher: \"C:\\Games\\readme.txt\" is not a program"},
        {"uMod's file gone", WithPath("umod", "umod = r'C:\\Gone\\uMod.exe'\n"), 1004,
         "uMod: there is no file"},
        {"the interval missing", KeepAlive("active = True\n"), 1031, "Interval:"},
        {"a hang time under 15", KeepAlive("interval = 60\nrestart_hung_after = 5\n"), 1033,
         "Hang time:"},
        // Values the window shows empty and Save writes as they are now: nothing to mend.
        {"a hang time not a number", KeepAlive("interval = 60\nrestart_hung_after = 'x'\n"), 0,
         ""},
        {"arguments not a text", Lines{.arguments = "umod = 5\n"}, 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const configini::SectionMap sections = Sections(Text(c.lines));
        const FormView shown = ShowSettings(sections);
        const FormView opened = OpenSettings(sections, FakeDisk());
        // Opening must not correct anything by itself: the fields equal what ShowSettings gives,
        // and just the message and the focus may differ.
        EXPECT_EQ(opened.form, shown.form);
        EXPECT_EQ(opened.focus_id, c.focus_id);
        if (c.focus_id == 0) {
            // As ShowSettings shows it: empty, or the values the window could not show.
            EXPECT_EQ(opened.message, shown.message);
            // No focus id has to mean that Save goes ahead. It does so even for the 'x' hang time
            // and the number in the arguments, which still have a message of their own.
            EXPECT_TRUE(std::holds_alternative<std::vector<Edit>>(
                PlanSave(opened.form, sections, FakeDisk())));
            continue;
        }
        // Save's own words first, then what ShowSettings said.
        const auto planned = PlanSave(opened.form, sections, FakeDisk());
        ASSERT_TRUE(std::holds_alternative<Fault>(planned));
        const Fault& fault = std::get<Fault>(planned);
        EXPECT_EQ(fault.control_id, c.focus_id);
        EXPECT_NE(fault.reason.find(c.reason_part), std::string::npos) << fault.reason;
        // When both texts exist they are joined by one blank, with Save's reason in front. A file
        // that is gone gives the reason alone, since ShowSettings has nothing to say about it.
        EXPECT_EQ(opened.message,
                  shown.message.empty() ? fault.reason : fault.reason + " " + shown.message);
    }
}

// Compares the whole message, so it fixes the order, the joining blank and the wording that the
// other tests check only in parts. A change to either sentence has to be made here too.
TEST(SettingsFormOpen, AMissingGwLauncherIsNamedTwiceOverWithWhatToDoFirst) {
    const FormView opened = OpenSettings(Sections(Text(WithPath("gwlauncher", ""))), FakeDisk());
    EXPECT_EQ(opened.message,
              "GW Launcher: enter the full path of its .exe file. config.ini holds values this "
              "window cannot show; their fields start empty: GW Launcher path (missing).");
    EXPECT_EQ(opened.focus_id, kPathFieldIds[0]);
}

}  // namespace
}  // namespace settings_window
