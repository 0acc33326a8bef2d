/*
 * Pins the program's name and version texts and the splitting of its path into folder and file
 * name.
 */
#include <gtest/gtest.h>

#include "info.h"

namespace {

TEST(InfoConstants, NameVersionAndTitle) {
    EXPECT_EQ(shell::kName, "Tarrowind");
    EXPECT_EQ(shell::kBaseName, "tarrowind");
    EXPECT_EQ(shell::kVersion, "v2022.08.23");
    // The title contains the version, so a new version means changing both literals here, and the
    // one in the MakeInfo case.
    EXPECT_EQ(shell::kNoticeTitle, "Tarrowind v2022.08.23");
}

TEST(PathParts, FolderAndFileNameSplitAtTheLastSeparator) {
    struct Case {
        const char* path;
        const char* folder;
        const char* file_name;
    };
    // Either slash separates, and the separator itself is dropped: "C:\tarrowind.exe" gives "C:"
    // with no backslash. Without a separator the folder is empty; with one at the end the file
    // name is.
    const Case cases[] = {
        {"C:\\Games\\Tarrowind\\tarrowind.exe", "C:\\Games\\Tarrowind", "tarrowind.exe"},
        {"C:\\tarrowind.exe", "C:", "tarrowind.exe"},
        {"\\\\server\\share\\t.exe", "\\\\server\\share", "t.exe"},
        {"C:/Games/t.exe", "C:/Games", "t.exe"},
        {"C:\\Games/sub\\t.exe", "C:\\Games/sub", "t.exe"},
        {"tarrowind.exe", "", "tarrowind.exe"},
        {"C:\\Games\\", "C:\\Games", ""},
        {"", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(shell::FolderOf(c.path), c.folder);
        EXPECT_EQ(shell::FileNameOf(c.path), c.file_name);
    }
}

TEST(MakeInfo, KeepsThePathAndTakesItsFolderAsHome) {
    const shell::Info info = shell::MakeInfo("C:\\Program Files\\T\xC3\xA4r\\tarrowind.exe");
    EXPECT_EQ(info.name, "Tarrowind");
    EXPECT_EQ(info.basename, "tarrowind");
    EXPECT_EQ(info.version, "v2022.08.23");
    // The UTF-8 bytes of the path must come through unchanged.
    EXPECT_EQ(info.this_path, "C:\\Program Files\\T\xC3\xA4r\\tarrowind.exe");
    EXPECT_EQ(info.here, "C:\\Program Files\\T\xC3\xA4r");
}

}  // namespace
