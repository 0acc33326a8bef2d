/*
 * Runs SplitPathExe over a table of paths and compares folder and image name with the expected
 * parts. The separator at the cut belongs to neither part, and either part may come out empty.
 */
#include "supervision/split_path.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace supervision {
namespace {

struct SplitCase {
    const char* path;
    // nullopt means the path has no separator at all; "C:gw.exe" is such a path, since a colon
    // does not count. A lone backslash does split, into two empty parts.
    std::optional<PathParts> expected;
};

const SplitCase kSplitCases[] = {
    {R"(C:\Tools\GW Launcher\GW Launcher.exe)",
     PathParts{R"(C:\Tools\GW Launcher)", "GW Launcher.exe"}},
    {"C:/Tools/gwtoolbox.exe", PathParts{"C:/Tools", "gwtoolbox.exe"}},
    // The last backslash wins even when a forward slash follows it.
    {R"(C:\a/b\c/d.exe)", PathParts{R"(C:\a/b)", "c/d.exe"}},
    {R"(C:/a\b/c.exe)", PathParts{"C:/a", "b/c.exe"}},
    {R"(C:\Tools\)", PathParts{R"(C:\Tools)", ""}},
    {R"(\gw.exe)", PathParts{"", "gw.exe"}},
    {"/gw.exe", PathParts{"", "gw.exe"}},
    {R"(\)", PathParts{"", ""}},
    {R"(tools\gw.exe)", PathParts{"tools", "gw.exe"}},
    {R"(..\gw.exe)", PathParts{"..", "gw.exe"}},
    {R"(\\server\share\gw.exe)", PathParts{R"(\\server\share)", "gw.exe"}},
    {"C:\\T\xC3\xB6\xC3\xB6ls\\gw.exe", PathParts{"C:\\T\xC3\xB6\xC3\xB6ls", "gw.exe"}},
    // A multi-byte character whose bytes are not separators stays whole.
    {"C:\\\xE2\x82\xAC\\\xE2\x82\xAC.exe", PathParts{"C:\\\xE2\x82\xAC", "\xE2\x82\xAC.exe"}},
    {"gw.exe", std::nullopt},
    {"", std::nullopt},
    {"C:gw.exe", std::nullopt},
};

TEST(SplitPathExe, CutsAtTheLastBackslashOrElseTheLastSlash) {
    for (const SplitCase& c : kSplitCases) {
        SCOPED_TRACE(c.path);
        std::optional<PathParts> parts = SplitPathExe(c.path);
        // Must stop the test on a mismatch: the lines below read c.expected whenever parts holds a
        // value.
        ASSERT_EQ(parts.has_value(), c.expected.has_value());
        if (parts) {
            EXPECT_EQ(parts->folder, c.expected->folder);
            EXPECT_EQ(parts->image_name, c.expected->image_name);
        }
    }
}

}  // namespace
}  // namespace supervision
