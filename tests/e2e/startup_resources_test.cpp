// What Explorer and the tray read from tarrowind.exe itself: version information, the icon and
// the manifest.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "harness.h"

namespace {

using namespace e2e;

// Looks up one string of the version block and returns a copy, so the result does not depend on
// the block. Only the table 040904b0 is searched: a string stored under another language or code
// page comes back empty, which fails the caller's comparison.
std::wstring VersionString(const std::vector<char>& block, const wchar_t* name) {
    const std::wstring key = std::wstring(L"\\StringFileInfo\\040904b0\\") + name;
    void* value = nullptr;
    UINT length = 0;
    if (!VerQueryValueW(block.data(), key.c_str(), &value, &length) || length == 0) {
        return {};
    }
    // VerQueryValueW counts the closing null, so it is dropped: "Tarrowind" is reported as 10
    // characters and makes a string of 9. The check for 0 above keeps the subtraction from
    // wrapping.
    return std::wstring(static_cast<const wchar_t*>(value), length - 1);
}

TEST(Resources, VersionInformationNamesTheProgramAndItsVersion) {
    const std::wstring exe = ProgramUnderTest();
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(exe.c_str(), &ignored);
    ASSERT_GT(size, 0u) << "no version information";
    std::vector<char> block(size);
    ASSERT_TRUE(GetFileVersionInfoW(exe.c_str(), 0, size, block.data()));

    struct Case {
        const wchar_t* name;
        const wchar_t* value;
    };
    const Case cases[] = {{L"ProductName", L"Tarrowind"},
                          {L"FileDescription", L"Tarrowind"},
                          {L"ProductVersion", L"v2022.08.23"},
                          {L"FileVersion", L"v2022.08.23"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(Narrow(c.name));
        EXPECT_EQ(VersionString(block, c.name), c.value);
    }

    // The root block holds the version as numbers, apart from the strings, so both must be changed
    // together. MAKELONG takes the low word first: 2022.8.23.0 is 2022 above 8 in the MS half and
    // 23 above 0 in the LS half.
    void* fixed = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueW(block.data(), L"\\", &fixed, &length));
    const auto* info = static_cast<const VS_FIXEDFILEINFO*>(fixed);
    EXPECT_EQ(info->dwFileVersionMS, MAKELONG(8, 2022));
    EXPECT_EQ(info->dwFileVersionLS, MAKELONG(0, 23));
    EXPECT_EQ(info->dwProductVersionMS, MAKELONG(8, 2022));
    EXPECT_EQ(info->dwProductVersionLS, MAKELONG(0, 23));
}

// The exe's resources, loaded as data only: nothing of it runs.
class ExeResources : public ::testing::Test {
  protected:
    void SetUp() override {
        module_ = LoadLibraryExW(ProgramUnderTest().c_str(), nullptr,
                                 LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
        ASSERT_NE(module_, nullptr) << "LoadLibraryExW failed: " << GetLastError();
    }
    void TearDown() override {
        // Runs even when the assertion in SetUp failed, with module_ still null.
        if (module_ != nullptr) {
            FreeLibrary(module_);
        }
    }
    HMODULE module_ = nullptr;
};

TEST_F(ExeResources, IconOneHoldsEveryTraySizeIn32BitColour) {
    // The icon group's directory: a 6-byte header, then 14 bytes per image (width, height,
    // colour count, reserved, planes, bits per pixel, byte count, id).
    const HRSRC found = FindResourceW(module_, MAKEINTRESOURCEW(1), RT_GROUP_ICON);
    ASSERT_NE(found, nullptr) << "no icon with id 1";
    const auto* bytes =
        static_cast<const unsigned char*>(LockResource(LoadResource(module_, found)));
    ASSERT_NE(bytes, nullptr);
    // Two-byte fields have the low byte first. The entry at index 2 starts at byte 6 + 14 * 2 =
    // 34, and its bits per pixel are bytes 40 and 41.
    const int count = bytes[4] | (bytes[5] << 8);
    std::vector<int> sizes;
    for (int index = 0; index < count; ++index) {
        const unsigned char* entry = bytes + 6 + 14 * index;
        EXPECT_EQ(entry[0], entry[1]) << "not square";
        EXPECT_EQ(entry[6] | (entry[7] << 8), 32) << "size " << int(entry[0]);
        sizes.push_back(entry[0]);
    }
    // The order counts too: the images must be stored from small to large.
    EXPECT_EQ(sizes, (std::vector<int>{16, 20, 24, 32, 48}));

    // Without LR_SHARED the icon belongs to the caller, hence the DestroyIcon below.
    const HANDLE icon = LoadImageW(module_, MAKEINTRESOURCEW(1), IMAGE_ICON, 16, 16, 0);
    EXPECT_NE(icon, nullptr) << "the system cannot load it";
    if (icon != nullptr) {
        DestroyIcon(static_cast<HICON>(icon));
    }
}

TEST_F(ExeResources, ManifestAsksForPerMonitorDpiCommonControlsAndTheUsersOwnRights) {
    const HRSRC found = FindResourceW(module_, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));
    ASSERT_NE(found, nullptr) << "no manifest";
    const HGLOBAL loaded = LoadResource(module_, found);
    ASSERT_NE(loaded, nullptr);
    // The resource need not end in a null, so its size bounds the string.
    const std::string manifest(static_cast<const char*>(LockResource(loaded)),
                               SizeofResource(module_, found));
    const char* expected[] = {
        "<dpiAware "
        "xmlns=\"http://schemas.microsoft.com/SMI/2005/WindowsSettings\">true/pm</dpiAware>",
        ">PerMonitorV2, PerMonitor</dpiAwareness>",
        "name=\"Microsoft.Windows.Common-Controls\" version=\"6.0.0.0\"",
        "level=\"asInvoker\"",
        "<supportedOS Id=\"{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}\"/>",
    };
    // Searched as exact text: other spacing or attribute order in the manifest fails even where
    // the meaning is the same.
    for (const char* text : expected) {
        SCOPED_TRACE(text);
        EXPECT_NE(manifest.find(text), std::string::npos);
    }
}

}  // namespace
