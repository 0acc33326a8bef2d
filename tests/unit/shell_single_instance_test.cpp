/*
 * Checks the name by which running copies of the program in one folder find each other. The name
 * is a fixed prefix plus a hash of the folder, so the cases ask for a known value, for equal names
 * when only the spelling of the folder differs, and for different names otherwise.
 */
#include <gtest/gtest.h>

#include <string>

#include "single_instance.h"

namespace {

// Replaces anything outside ASCII with '?', so different texts can look alike; where names are
// compared with each other, the UTF-16 strings are used.
std::string Narrow(const std::u16string& text) {
    std::string out;
    for (const char16_t c : text) {
        out += c < 0x80 ? static_cast<char>(c) : '?';
    }
    return out;
}

TEST(SingleInstanceName, IsLocalNamespaceProgramNameAndSixteenHexDigits) {
    // FNV-1a (64 bits) of the UTF-16LE bytes of "C:\GAMES\TARROWIND", worked out by hand
    // in Python: the name must be the same in every build, since separately built copies
    // of one version meet through it.
    EXPECT_EQ(Narrow(shell::SingleInstanceName(u"C:\\Games\\Tarrowind")),
              "Local\\Tarrowind-b5e1d4f2cac7be47");
}

TEST(SingleInstanceName, SameFolderWrittenDifferentlyGivesTheSameName) {
    const std::u16string base = shell::SingleInstanceName(u"C:\\Games\\Tarrowind");
    const char16_t* same[] = {u"c:\\games\\tarrowind", u"C:\\GAMES\\TARROWIND",
                              u"C:\\Games\\Tarrowind\\", u"C:\\Games\\Tarrowind\\\\"};
    for (const char16_t* folder : same) {
        SCOPED_TRACE(Narrow(folder));
        EXPECT_EQ(shell::SingleInstanceName(folder), base);
    }
}

TEST(SingleInstanceName, DifferentFoldersGiveDifferentNames) {
    const char16_t* folders[] = {u"C:\\Games\\Tarrowind",      u"C:\\Games\\Tarrowind2",
                                 u"D:\\Games\\Tarrowind",      u"C:\\Games",
                                 u"C:\\Games\\Tarr\u00f6wind", u""};
    for (const char16_t* a : folders) {
        for (const char16_t* b : folders) {
            // Compares pointers, which skips an entry paired with itself.
            if (a == b) {
                continue;
            }
            SCOPED_TRACE(Narrow(a) + " vs " + Narrow(b));
            EXPECT_NE(shell::SingleInstanceName(a), shell::SingleInstanceName(b));
        }
    }
}

TEST(SingleInstanceName, CarriesNoBackslashAfterTheNamespace) {
    const std::u16string name = shell::SingleInstanceName(u"\\\\server\\share\\T\u00e4r\\x");
    ASSERT_EQ(name.rfind(u"Local\\", 0), 0u);
    // The search starts at 6, just past "Local\". Windows allows a backslash in such a name only
    // after the namespace, so those of the folder must not be carried over.
    EXPECT_EQ(name.find(u'\\', 6), std::u16string::npos);
    EXPECT_EQ(name.size(), std::u16string(u"Local\\Tarrowind-").size() + 16);
}

}  // namespace
