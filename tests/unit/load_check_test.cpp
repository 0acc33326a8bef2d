#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <variant>

#include "ansi_text.h"
#include "config_edit.h"
#include "ini_reader.h"
#include "literal_parser.h"
#include "load_check.h"

namespace configini {
namespace {

// Texts the reader takes, with literals that parse and literals that do not, in sections and
// in DEFAULT.
constexpr std::string_view kTexts[] = {
    "[DEFAULT]\nactive = False\n[keepalive]\nInterval = 60\n[path]\nactive = True\n",
    "[s]\r\nlist = [1,\r\n  2]\r\nd = {'a': (1, 2)}\r\nt = '''two\r\n  lines'''\r\n",
    "; only a comment\n",
    "",
    "[s]\nna\xEFve = 'caf\xE9'\nn = -0x1F\nf = 1e-3\n",
    "[s]\na = 1\nb = 'C:\\Users'\nc = 3\n[t]\n",  // a literal that fails
    "[s]\na = 1\n[t]\nb = (\n",                   // the last one fails
    "[DEFAULT]\nd = (\n[s]\nx = 1\n[t]\n",        // a DEFAULT literal that sections take
    "[DEFAULT]\nd = (\n",                         // one that no section takes
    "[DEFAULT]\nd = (\n[s]\nd = 1\n",             // one that every section overrides
    "[DEFAULT]\nd = {1: }\n[s]\nd = 1\n[t]\nd = 2\n",
};

// Says "loads" only where LoadText loads; and where every literal parses, always says so.
TEST(LoadCheck, SaysLoadsExactlyWhereEveryLiteralParses) {
    for (std::string_view text : kTexts) {
        SCOPED_TRACE(text);
        LoadCheck check("s", "a");
        ASSERT_FALSE(ReadIni(DecodeAnsi(text), check).has_value());
        const bool loads = std::holds_alternative<SectionMap>(LoadText(text, "c", "c.ini"));
        if (check.EveryLiteralParses()) {
            EXPECT_TRUE(loads);
        }
        if (!loads) {
            EXPECT_FALSE(check.EveryLiteralParses());
        }
        // Its own verdict, literal by literal from the reader's document.
        auto read = ReadIni(DecodeAnsi(text));
        const auto& document = std::get<IniDocument>(read);
        bool all_parse = true;
        for (const auto& section : document.sections) {
            for (const auto& option : section.options) {
                all_parse =
                    all_parse && std::holds_alternative<SettingValue>(ParseLiteral(option.value));
            }
        }
        for (const auto& option : document.defaults) {
            all_parse =
                all_parse && std::holds_alternative<SettingValue>(ParseLiteral(option.value));
        }
        EXPECT_EQ(check.EveryLiteralParses(), all_parse);
    }
}

// A DEFAULT value that fails where every section has its own loads: the edit's quick check
// cannot tell, so the edit asks the builder, and goes ahead.
TEST(LoadCheck, AnEditGoesAheadWhereOnlyAnOverriddenDefaultFails) {
    const std::string_view text = "[DEFAULT]\nd = (\n[s]\nd = 1\nx = 2\n";
    auto edited = EditOption(text, "s", "x", "3", "config.ini");
    ASSERT_TRUE(std::holds_alternative<std::string>(edited)) << std::get<Refusal>(edited).reason;
    EXPECT_EQ(std::get<std::string>(edited), "[DEFAULT]\nd = (\n[s]\nd = 1\nx = 3\n");
    // A new section would take the failing value: refused, naming it.
    auto added = EditOption(text, "t", "x", "3", "config.ini");
    ASSERT_TRUE(std::holds_alternative<Refusal>(added));
    EXPECT_NE(std::get<Refusal>(added).reason.find("'d'"), std::string::npos)
        << std::get<Refusal>(added).reason;
}

struct Found {
    const char* section;
    const char* option;
    bool section_found;
    bool option_found;
    std::size_t other_defaults;
};

TEST(LoadCheck, TellsWhetherTheSectionAndOptionAreThere) {
    const std::string_view text =
        "[DEFAULT]\nActive = False\nkeep = 1\n[keepalive]\nInterval = 60\n[path]\n[DEFAULT]\n"
        "late = 2\n";
    const Found cases[] = {
        {"keepalive", "interval", true, true, 3},
        {"keepalive", "INTERVAL", true, true, 3},
        {"keepalive", "active", true, false, 3},  // DEFAULT's, not the section's own
        {"path", "interval", true, false, 3},
        {"Path", "interval", false, false, 3},  // section names match exactly
        {"missing", "x", false, false, 3},
        {"DEFAULT", "active", false, true, 2},
        {"DEFAULT", "late", false, true, 2},
        {"DEFAULT", "interval", false, false, 3},
    };
    for (const Found& each : cases) {
        SCOPED_TRACE(std::string(each.section) + "/" + each.option);
        LoadCheck check(each.section, each.option);
        ASSERT_FALSE(ReadIni(DecodeAnsi(text), check).has_value());
        EXPECT_EQ(check.SectionFound(), each.section_found);
        EXPECT_EQ(check.OptionFound(), each.option_found);
        EXPECT_EQ(check.Defaults().size(), each.other_defaults);
        EXPECT_TRUE(check.EveryLiteralParses());
    }
}

}  // namespace
}  // namespace configini
