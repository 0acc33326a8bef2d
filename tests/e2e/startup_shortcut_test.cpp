// "Start with Windows" against the real Startup folder of the prefix (or of the Windows user
// running the kit), with copies of tarrowind.exe in folders of their own. Every test removes
// what it put into the Startup folder; a folder that already holds a Tarrowind shortcut (a
// player's own) is left alone and the tests that need the names free are skipped.
//
// Under Wine, saving a shortcut below the Start menu runs winemenubuilder, which writes menu
// entries on the host: scripts/wine-env switches it off, and so does this program for what it
// starts, in case it is run without that.

#include <windows.h>
// After windows.h, which they need.
#include <objbase.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "harness.h"
#include "startup_shortcut.h"

namespace {

using e2e::Narrow;
using e2e::Widen;

// Switches winemenubuilder off for the processes this one starts (the shortcut objects start
// it), when running under Wine. Wine reads the overrides from the environment it inherits.
class NoMenuBuilder : public ::testing::Environment {
  public:
    // Runs once before the first test, so before any shortcut object is made. On real Windows
    // ntdll has no wine_get_version export, and the environment stays as it is.
    void SetUp() override {
        HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
        if (ntdll == nullptr || GetProcAddress(ntdll, "wine_get_version") == nullptr) {
            return;
        }
        // 32767 characters is the most an environment variable can hold, so one call is enough.
        // The call returns the length without the null, or 0 when the variable is missing, and
        // then the string ends up empty.
        std::wstring overrides(32767, L'\0');
        const DWORD length = GetEnvironmentVariableW(L"WINEDLLOVERRIDES", overrides.data(),
                                                     static_cast<DWORD>(overrides.size()));
        overrides.resize(length < overrides.size() ? length : 0);
        // Overrides already set are kept and the new one is joined on: "mshtml=d" becomes
        // "mshtml=d;winemenubuilder.exe=d". Empty text gets no leading semicolon, and text that
        // already has the entry is left alone.
        if (overrides.find(L"winemenubuilder.exe=d") == std::wstring::npos) {
            overrides += (overrides.empty() ? L"" : L";") + std::wstring(L"winemenubuilder.exe=d");
            SetEnvironmentVariableW(L"WINEDLLOVERRIDES", overrides.c_str());
        }
    }
};
// Registered while globals are initialised, before the tests run. GoogleTest takes ownership of
// the object and deletes it, so nothing here may.
const auto* const kNoMenuBuilder = ::testing::AddGlobalTestEnvironment(new NoMenuBuilder);

struct ShortcutContents {
    std::wstring target;
    std::wstring working_folder;
};

// Read back through the shell's own shortcut object, as Windows reads it at sign-in.
std::optional<ShortcutContents> ReadShortcut(const std::wstring& path) {
    // COM must be initialised on the calling thread. The steps are chained, so the first failure
    // skips the rest and the result stays empty; each pointer is released only if it was obtained.
    IShellLinkW* link = nullptr;
    IPersistFile* file = nullptr;
    std::optional<ShortcutContents> contents;
    if (SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER,
                                   IID_IShellLinkW, reinterpret_cast<void**>(&link))) &&
        SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file))) &&
        SUCCEEDED(file->Load(path.c_str(), STGM_READ))) {
        wchar_t target[MAX_PATH * 4] = {};
        wchar_t folder[MAX_PATH * 4] = {};
        // GetPath answers S_FALSE, which SUCCEEDED would accept, when the shortcut has no path, so
        // only S_OK counts.
        if (link->GetPath(target, MAX_PATH * 4, nullptr, 0) == S_OK &&
            SUCCEEDED(link->GetWorkingDirectory(folder, MAX_PATH * 4))) {
            contents = ShortcutContents{target, folder};
        }
    }
    if (file != nullptr) {
        file->Release();
    }
    if (link != nullptr) {
        link->Release();
    }
    return contents;
}

// A shortcut as a player makes one by hand, under any name.
void MakeShortcut(const std::wstring& path, const std::wstring& target) {
    // Needs COM on this thread, like ReadShortcut. A failed ASSERT leaves only this helper: the
    // failure is recorded, but the calling test goes on. No working folder is set, so the target
    // alone ties the shortcut to a program.
    IShellLinkW* link = nullptr;
    IPersistFile* file = nullptr;
    ASSERT_HRESULT_SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER,
                                              IID_IShellLinkW, reinterpret_cast<void**>(&link)));
    ASSERT_HRESULT_SUCCEEDED(link->SetPath(target.c_str()));
    ASSERT_HRESULT_SUCCEEDED(
        link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file)));
    EXPECT_HRESULT_SUCCEEDED(file->Save(path.c_str(), TRUE));
    file->Release();
    link->Release();
}

bool Exists(const std::wstring& path) {
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// Compares whole strings by character code with case ignored, whatever the user's locale, since
// two spellings of one Windows path may differ in capitals.
bool SameText(const std::wstring& a, const std::wstring& b) {
    return CompareStringOrdinal(a.c_str(), -1, b.c_str(), -1, TRUE) == CSTR_EQUAL;
}

// Names in `folder` that match `pattern`, sorted.
std::vector<std::wstring> NamesIn(const std::wstring& folder, const std::wstring& pattern) {
    // A missing folder or no match gives an empty list. Folders are listed too, and the pattern
    // "*" also brings "." and "..". Sorting goes by character code, where the blank (32) comes
    // before the dot (46), so "Tarrowind (2).lnk" precedes "Tarrowind.lnk".
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW found{};
    HANDLE search = FindFirstFileW((folder + L"\\" + pattern).c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) {
        return names;
    }
    do {
        names.push_back(found.cFileName);
    } while (FindNextFileW(search, &found));
    FindClose(search);
    std::sort(names.begin(), names.end());
    return names;
}

// Gives the system's message for an error code in the form a ShortcutFailure is expected to carry,
// without closing full stop, blanks or line break: "Access is denied.\r\n" becomes "Access is
// denied".
std::wstring SystemText(DWORD error) {
    // With FORMAT_MESSAGE_ALLOCATE_BUFFER the call allocates the text and stores its address
    // through the argument, hence the cast of &buffer. If it fails, buffer stays null, the text is
    // empty, and LocalFree accepts the null.
    wchar_t* buffer = nullptr;
    FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                       FORMAT_MESSAGE_IGNORE_INSERTS,
                   nullptr, error, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    std::wstring text = buffer != nullptr ? buffer : L"";
    LocalFree(buffer);
    while (!text.empty() && wcschr(L"\r\n .", text.back()) != nullptr) {
        text.pop_back();
    }
    return text;
}

// A copy of the program in a folder of its own, as a player's installation.
struct Copy {
    explicit Copy(std::wstring_view label)
        : home(label), exe(e2e::CopyProgram(e2e::ProgramUnderTest(), home.path())) {}
    // Declared before exe and so built first: the initialiser of exe copies the program into
    // home.path(). With the two members swapped it would use home before it exists.
    e2e::TempHome home;
    std::wstring exe;
    std::string exe_utf8() const { return Narrow(exe); }
    std::string home_utf8() const { return Narrow(home.path()); }
};

// Guards the Startup folder around each test. com_ and clean_ record how far SetUp came, and
// TearDown, which GoogleTest runs even after a failed or skipped SetUp, goes by them in what it
// undoes.
class StartupShortcut : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_HRESULT_SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
        com_ = true;
        const std::optional<std::string> folder = shell::StartupFolder();
        ASSERT_TRUE(folder.has_value());
        folder_ = Widen(*folder);
        ASSERT_TRUE(CreateDirectoryW(folder_.c_str(), nullptr) ||
                    GetLastError() == ERROR_ALREADY_EXISTS);
        // GTEST_SKIP returns from SetUp, so clean_ stays false and TearDown deletes nothing.
        // clean_ may be set only after this check, or a player's own shortcuts would be removed.
        const std::vector<std::wstring> before = NamesIn(folder_, L"Tarrowind*");
        if (!before.empty()) {
            GTEST_SKIP() << "the Startup folder already holds " << Narrow(before.front())
                         << ": left alone";
        }
        clean_ = true;
    }

    void TearDown() override {
        if (clean_) {
            // The folder held no such name at the start, so what matches now came with the test.
            // DeleteFileW fails on a folder, so one made under a shortcut's name goes to
            // RemoveDirectoryW, which takes only empty folders.
            for (const std::wstring& name : NamesIn(folder_, L"Tarrowind*")) {
                const std::wstring path = folder_ + L"\\" + name;
                if (!DeleteFileW(path.c_str())) {
                    RemoveDirectoryW(path.c_str());
                }
            }
            // These names need not begin with Tarrowind, so the pattern above can miss them.
            // Deleting one that the test has already removed fails without harm.
            for (const std::wstring& path : extra_) {
                DeleteFileW(path.c_str());
            }
            EXPECT_TRUE(NamesIn(folder_, L"Tarrowind*").empty());
        }
        // Each successful CoInitializeEx needs one CoUninitialize; a failed one must not be
        // answered with it.
        if (com_) {
            CoUninitialize();
        }
    }

    std::wstring InFolder(std::wstring_view name) const {
        return folder_ + L"\\" + std::wstring(name);
    }
    // A file the test puts into the Startup folder under a name of its own.
    std::wstring Extra(std::wstring_view name) {
        // Noted before the caller makes the file, so it is cleaned up even if the test stops right
        // after. The path is returned as a copy and stays valid when extra_ grows.
        extra_.push_back(InFolder(name));
        return extra_.back();
    }

    std::wstring folder_;

  private:
    bool com_ = false;
    bool clean_ = false;
    std::vector<std::wstring> extra_;
};

TEST_F(StartupShortcut, AddedShortcutStartsThisExeInItsHomeFolder) {
    // Letters beyond ASCII and a blank: the paths must reach the shortcut whole.
    Copy copy(L"t\u00e4rr\u00f6 wind");
    Copy other(L"other");
    ASSERT_FALSE(shell::HasStartupShortcut(copy.exe_utf8()));

    ASSERT_EQ(shell::AddStartupShortcut(copy.exe_utf8(), copy.home_utf8()), std::nullopt);

    EXPECT_EQ(NamesIn(folder_, L"Tarrowind*"), std::vector<std::wstring>{L"Tarrowind.lnk"});
    const std::optional<ShortcutContents> contents = ReadShortcut(InFolder(L"Tarrowind.lnk"));
    ASSERT_TRUE(contents.has_value());
    // Compared exactly, capitals included, so a letter lost between UTF-8 and the shortcut shows
    // here.
    EXPECT_EQ(Narrow(contents->target), copy.exe_utf8());
    EXPECT_EQ(Narrow(contents->working_folder), copy.home_utf8());

    EXPECT_TRUE(shell::HasStartupShortcut(copy.exe_utf8()));
    std::wstring upper = copy.exe;
    CharUpperBuffW(upper.data(), static_cast<DWORD>(upper.size()));
    EXPECT_TRUE(shell::HasStartupShortcut(Narrow(upper)));
    EXPECT_FALSE(shell::HasStartupShortcut(other.exe_utf8()));
    // Same folder, another file: the whole path counts, not the folder or the name alone.
    EXPECT_FALSE(shell::HasStartupShortcut(copy.home_utf8() + "\\tarrowind2.exe"));
    // The same exe named through "..": compared as full paths.
    const std::wstring leaf = copy.home.path().substr(copy.home.path().rfind(L'\\') + 1);
    // For a home of C:\T\abc the leaf is abc, and the path asked for is
    // C:\T\abc\..\abc\tarrowind.exe, which resolves to the exe in the shortcut.
    EXPECT_TRUE(shell::HasStartupShortcut(copy.home_utf8() + "\\..\\" + Narrow(leaf) +
                                          "\\tarrowind.exe"));
}

TEST_F(StartupShortcut, EachCopyGetsTheNextFreeNameAndAddingTwiceAddsNothing) {
    Copy first(L"first");
    Copy second(L"second");
    Copy third(L"third");

    ASSERT_EQ(shell::AddStartupShortcut(first.exe_utf8(), first.home_utf8()), std::nullopt);
    ASSERT_EQ(shell::AddStartupShortcut(second.exe_utf8(), second.home_utf8()), std::nullopt);
    // Adding first again must find its shortcut and succeed without a new file. Had it taken
    // "Tarrowind (3).lnk", third would end up with (4).
    ASSERT_EQ(shell::AddStartupShortcut(first.exe_utf8(), first.home_utf8()), std::nullopt);
    ASSERT_EQ(shell::AddStartupShortcut(third.exe_utf8(), third.home_utf8()), std::nullopt);

    EXPECT_EQ(NamesIn(folder_, L"Tarrowind*"),
              (std::vector<std::wstring>{L"Tarrowind (2).lnk", L"Tarrowind (3).lnk",
                                         L"Tarrowind.lnk"}));
    const struct {
        const wchar_t* name;
        const Copy& copy;
    } expected[] = {
        {L"Tarrowind.lnk", first}, {L"Tarrowind (2).lnk", second}, {L"Tarrowind (3).lnk", third}};
    for (const auto& e : expected) {
        SCOPED_TRACE(Narrow(e.name));
        const std::optional<ShortcutContents> contents = ReadShortcut(InFolder(e.name));
        ASSERT_TRUE(contents.has_value());
        EXPECT_TRUE(SameText(contents->target, e.copy.exe)) << Narrow(contents->target);
        EXPECT_TRUE(SameText(contents->working_folder, e.copy.home.path()));
        EXPECT_TRUE(shell::HasStartupShortcut(e.copy.exe_utf8()));
    }
}

TEST_F(StartupShortcut, NamesHeldByOtherFilesArePassedOverAndLeftAsTheyWere) {
    const std::string foreign_bytes = "not a shortcut at all\r\n";
    struct Case {
        const char* description;
        std::vector<const wchar_t*> plain_files;
        std::vector<const wchar_t*> folders;
        const wchar_t* expected;
    };
    // Each case needs the Tarrowind names free at its start, so the end of the loop clears what
    // the case made. The third depends on it: its folder can be created only once the file
    // Tarrowind.lnk of the case before is gone. The last case shows that the lowest free name is
    // taken, not the one after the highest number.
    const Case cases[] = {
        {"a plain file as Tarrowind.lnk", {L"Tarrowind.lnk"}, {}, L"Tarrowind (2).lnk"},
        {"plain files as the first two names",
         {L"Tarrowind.lnk", L"Tarrowind (2).lnk"}, {}, L"Tarrowind (3).lnk"},
        {"a folder as Tarrowind.lnk", {}, {L"Tarrowind.lnk"}, L"Tarrowind (2).lnk"},
        {"a gap: only the second name held", {L"Tarrowind (2).lnk"}, {}, L"Tarrowind.lnk"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.description);
        Copy copy(L"copy");
        for (const wchar_t* name : c.plain_files) {
            e2e::WriteBytes(InFolder(name), foreign_bytes);
        }
        for (const wchar_t* name : c.folders) {
            ASSERT_TRUE(CreateDirectoryW(InFolder(name).c_str(), nullptr));
        }
        // A file that is no shortcut, or a folder with a shortcut's name, must not be taken for a
        // shortcut to this exe.
        EXPECT_FALSE(shell::HasStartupShortcut(copy.exe_utf8()));

        ASSERT_EQ(shell::AddStartupShortcut(copy.exe_utf8(), copy.home_utf8()), std::nullopt);

        const std::optional<ShortcutContents> contents = ReadShortcut(InFolder(c.expected));
        ASSERT_TRUE(contents.has_value());
        EXPECT_TRUE(SameText(contents->target, copy.exe));
        // One new entry and no more: in the second case 2 files + 0 folders + 1 = 3.
        EXPECT_EQ(NamesIn(folder_, L"Tarrowind*").size(),
                  c.plain_files.size() + c.folders.size() + 1);
        for (const wchar_t* name : c.plain_files) {
            EXPECT_EQ(e2e::ReadBytes(InFolder(name)), foreign_bytes) << Narrow(name);
        }
        EXPECT_TRUE(shell::HasStartupShortcut(copy.exe_utf8()));

        // Removing takes the shortcut only.
        ASSERT_EQ(shell::RemoveStartupShortcuts(copy.exe_utf8()), std::nullopt);
        EXPECT_FALSE(Exists(InFolder(c.expected)));
        for (const wchar_t* name : c.plain_files) {
            EXPECT_EQ(e2e::ReadBytes(InFolder(name)), foreign_bytes) << Narrow(name);
            DeleteFileW(InFolder(name).c_str());
        }
        for (const wchar_t* name : c.folders) {
            // Success here also proves that the folder was still there and still empty after the
            // removal.
            EXPECT_TRUE(RemoveDirectoryW(InFolder(name).c_str()));
        }
    }
}

TEST_F(StartupShortcut, RemovingTakesEveryShortcutOfThisExeAndNothingElse) {
    // The order of the two adds gives Tarrowind.lnk to mine and Tarrowind (2).lnk to other; the
    // checks below rely on these names.
    Copy mine(L"mine");
    Copy other(L"other");
    ASSERT_EQ(shell::AddStartupShortcut(mine.exe_utf8(), mine.home_utf8()), std::nullopt);
    ASSERT_EQ(shell::AddStartupShortcut(other.exe_utf8(), other.home_utf8()), std::nullopt);
    // One the player made by hand, under a name of their own, the path in other capitals.
    std::wstring upper = mine.exe;
    CharUpperBuffW(upper.data(), static_cast<DWORD>(upper.size()));
    const std::wstring by_hand = Extra(L"My game helper.lnk");
    // The target decides, not the file name: by_hand must go although its name is foreign and its
    // capitals differ, while unrelated, which points to another program, must stay.
    MakeShortcut(by_hand, upper);
    const std::wstring unrelated = Extra(L"Unrelated helper.lnk");
    MakeShortcut(unrelated, e2e::KitFile(L"startup_shortcut_test.exe"));

    ASSERT_EQ(shell::RemoveStartupShortcuts(mine.exe_utf8()), std::nullopt);

    EXPECT_FALSE(Exists(InFolder(L"Tarrowind.lnk")));
    EXPECT_FALSE(Exists(by_hand));
    EXPECT_FALSE(shell::HasStartupShortcut(mine.exe_utf8()));
    EXPECT_TRUE(Exists(InFolder(L"Tarrowind (2).lnk")));
    EXPECT_TRUE(Exists(unrelated));
    EXPECT_TRUE(shell::HasStartupShortcut(other.exe_utf8()));

    // Nothing left to remove is no failure; the next copy to add takes the freed name.
    EXPECT_EQ(shell::RemoveStartupShortcuts(mine.exe_utf8()), std::nullopt);
    ASSERT_EQ(shell::AddStartupShortcut(mine.exe_utf8(), mine.home_utf8()), std::nullopt);
    const std::optional<ShortcutContents> contents = ReadShortcut(InFolder(L"Tarrowind.lnk"));
    ASSERT_TRUE(contents.has_value());
    EXPECT_TRUE(SameText(contents->target, mine.exe));
}

TEST_F(StartupShortcut, AShortcutThatCannotBeDeletedIsReportedWithTheFolderAndTheSystemsText) {
    Copy mine(L"mine");
    Copy other(L"other");
    ASSERT_EQ(shell::AddStartupShortcut(mine.exe_utf8(), mine.home_utf8()), std::nullopt);
    const std::wstring second = Extra(L"Second Tarrowind shortcut.lnk");
    MakeShortcut(second, mine.exe);
    // Held open without leave to delete, as an antivirus scan may hold it.
    HANDLE held = CreateFileW(InFolder(L"Tarrowind.lnk").c_str(), GENERIC_READ, FILE_SHARE_READ,
                              nullptr, OPEN_EXISTING, 0, nullptr);
    // The sharing mode still lets others read the shortcut, so its target can be matched, but
    // without FILE_SHARE_DELETE a delete fails with ERROR_SHARING_VIOLATION, whose text is
    // expected below.
    ASSERT_NE(held, INVALID_HANDLE_VALUE);

    const std::optional<shell::ShortcutFailure> failure =
        shell::RemoveStartupShortcuts(mine.exe_utf8());
    // Closed before the first check: a failing ASSERT returns at once, and TearDown could not
    // delete the file while it is held.
    CloseHandle(held);

    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(failure->change, shell::ShortcutChange::kRemove);
    EXPECT_TRUE(SameText(Widen(failure->folder), folder_)) << failure->folder;
    EXPECT_EQ(failure->message, Narrow(SystemText(ERROR_SHARING_VIOLATION)));
    EXPECT_EQ(shell::ShortcutFailureNotice(*failure),
              "WARNING: Unable to remove the shortcut from the Startup folder '" +
                  failure->folder + "'.\n" + failure->message + ".");
    // The others are still taken away.
    EXPECT_FALSE(Exists(second));
    EXPECT_TRUE(Exists(InFolder(L"Tarrowind.lnk")));

    // With the handle closed the same call succeeds, so a removal that failed in part can simply
    // be repeated.
    EXPECT_EQ(shell::RemoveStartupShortcuts(mine.exe_utf8()), std::nullopt);
    EXPECT_FALSE(shell::HasStartupShortcut(mine.exe_utf8()));
}

// Adding where no folder can be written: the path of the folder is a plain file, or a folder
// that does not exist. The Startup folder itself is the user's and is not broken for this.
TEST(ShortcutFolder, AddingWhereNoFileCanBeMadeFailsWithTheFolderAndTheSystemsText) {
    e2e::TempHome home(L"blocked");
    const std::wstring not_a_folder = home.File(L"plain file");
    e2e::WriteBytes(not_a_folder, "x");
    const std::wstring exe = e2e::CopyProgram(e2e::ProgramUnderTest(), home.path());
    struct Case {
        const char* description;
        std::wstring folder;
    };
    // Both paths lie in home, so the listing at the end shows anything a failed add left behind in
    // either place.
    const Case cases[] = {
        {"a plain file", not_a_folder},
        {"a folder that does not exist", home.File(L"missing")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.description);
        const std::optional<shell::ShortcutFailure> failure =
            shell::AddShortcutIn(Narrow(c.folder), Narrow(exe), Narrow(home.path()));
        ASSERT_TRUE(failure.has_value());
        EXPECT_EQ(failure->change, shell::ShortcutChange::kAdd);
        EXPECT_EQ(failure->folder, Narrow(c.folder));
        EXPECT_FALSE(failure->message.empty());
        // The wording depends on the system, so only its form is checked: some text, without the
        // full stop and line break at the end, because the notice adds its own full stop.
        EXPECT_NE(failure->message.back(), '.');
        EXPECT_NE(failure->message.back(), '\n');
        EXPECT_EQ(shell::ShortcutFailureNotice(*failure),
                  "WARNING: Unable to add a shortcut to the Startup folder '" +
                      Narrow(c.folder) + "'.\n" + failure->message + ".");
        EXPECT_FALSE(shell::HasShortcutIn(Narrow(c.folder), Narrow(exe)));
        EXPECT_EQ(e2e::ReadBytes(not_a_folder), std::string("x"));
    }
    // The missing folder was not created and no partly written shortcut remains; "." and ".." come
    // from the search pattern.
    EXPECT_EQ(NamesIn(home.path(), L"*"),
              (std::vector<std::wstring>{L".", L"..", L"plain file", L"tarrowind.exe"}));
}

TEST(ShortcutFolder, AGivenFolderWorksLikeTheStartupFolder) {
    e2e::TempHome folder(L"links");
    e2e::TempHome home(L"home");
    const std::string exe = Narrow(e2e::CopyProgram(e2e::ProgramUnderTest(), home.path()));
    // There is no fixture here to start COM, and ReadShortcut needs it on this thread, so the test
    // starts it and ends it itself.
    ASSERT_HRESULT_SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));

    ASSERT_EQ(shell::AddShortcutIn(Narrow(folder.path()), exe, Narrow(home.path())),
              std::nullopt);
    EXPECT_TRUE(shell::HasShortcutIn(Narrow(folder.path()), exe));
    // A folder given with a closing backslash is the same folder.
    EXPECT_TRUE(shell::HasShortcutIn(Narrow(folder.path()) + "\\", exe));
    const std::optional<ShortcutContents> contents = ReadShortcut(folder.File(L"Tarrowind.lnk"));
    ASSERT_TRUE(contents.has_value());
    EXPECT_EQ(Narrow(contents->target), exe);

    ASSERT_EQ(shell::RemoveShortcutsIn(Narrow(folder.path()), exe), std::nullopt);
    EXPECT_FALSE(shell::HasShortcutIn(Narrow(folder.path()), exe));
    EXPECT_EQ(NamesIn(folder.path(), L"*"), (std::vector<std::wstring>{L".", L".."}));
    CoUninitialize();
}

TEST(ShortcutNotice, NamesTheChangeTheFolderAndTheSystemsText) {
    // The failures are filled in by hand in the order change, folder, message, so the wording is
    // pinned without provoking a real failure. The last case has a text of its own, which quotes
    // no folder and mentions neither adding nor removing.
    const struct {
        shell::ShortcutFailure failure;
        const char* expected;
    } cases[] = {
        {{shell::ShortcutChange::kAdd, "C:\\Users\\P\\Start", "Access is denied"},
         "WARNING: Unable to add a shortcut to the Startup folder 'C:\\Users\\P\\Start'.\n"
         "Access is denied."},
        {{shell::ShortcutChange::kRemove, "C:\\S", "The process cannot access the file"},
         "WARNING: Unable to remove the shortcut from the Startup folder 'C:\\S'.\n"
         "The process cannot access the file."},
        {{shell::ShortcutChange::kRemove, "", "Element not found"},
         "WARNING: Unable to find the Startup folder.\nElement not found."},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(shell::ShortcutFailureNotice(c.failure), c.expected);
    }
}

}  // namespace
