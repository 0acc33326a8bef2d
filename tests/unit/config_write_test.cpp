/*
 * Checks that a save puts the new bytes in place of the config file, keeps the former ones as its
 * .bak, and leaves both alone when it refuses. WriteConfigWith is first run on a map that plays
 * the disk, where any one step can be told to fail, to cover the clean-up and the wording of each
 * refusal. WriteConfigSafely is then run on real files in a temporary folder. Both are given the
 * bytes read earlier along with the new ones, and must refuse when the file no longer holds the
 * former.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "config_write.h"
#include "config_write_steps.h"

namespace configini {
namespace {

namespace fs = std::filesystem;

// The steps over a folder in memory. One step can be made to fail; a write that fails leaves
// half its bytes behind first, as a full disk would.
enum class Step { kCreate, kWrite, kFlush, kRead, kReplace };

// `disk` maps each path to its bytes and is all there is of the folder, so comparing the map
// before and after covers the target, the backup and a forgotten temporary file at once. With
// `failing_step` empty each step does its work; otherwise the chosen one returns `failure`.
// RemoveTemporary has no Step, since it cannot fail.
class FakeSteps final : public WriteSteps {
  public:
    std::map<std::string, std::string> disk;
    std::optional<Step> failing_step;
    WriteFailure failure;
    // Set on creation and cleared by a flush that works or by RemoveTemporary. False at the end of
    // a test means that no path through the save left the temporary file open.
    bool temporary_open = false;

    std::variant<std::string, WriteFailure> ReadTarget(std::string_view target) override {
        if (failing_step == Step::kRead) {
            return failure;
        }
        const auto file = disk.find(std::string(target));
        if (file == disk.end()) {
            // Needs no failing step: a target that is not in the map is reported as missing by
            // itself.
            return WriteFailure{WriteCause::kMissing, "no such file"};
        }
        return file->second;
    }
    std::variant<std::string, WriteFailure> CreateTemporary(std::string_view target) override {
        if (failing_step == Step::kCreate) {
            return failure;
        }
        temporary_ = std::string(target) + ".7-0.tmp";
        // operator[] makes an empty entry, so the temporary file is visible on the disk from here
        // on and a save that gives up later has to remove it.
        disk[temporary_];
        temporary_open = true;
        return temporary_;
    }
    std::optional<WriteFailure> WriteTemporary(std::string_view bytes) override {
        if (failing_step == Step::kWrite) {
            // Of the 42 bytes of kNew, 21 stay behind. The comparison of the disk then fails
            // unless the save removes the partial file.
            disk[temporary_] += bytes.substr(0, bytes.size() / 2);
            return failure;
        }
        disk[temporary_] += bytes;
        return std::nullopt;
    }
    std::optional<WriteFailure> FlushTemporary() override {
        if (failing_step == Step::kFlush) {
            return failure;
        }
        // Flushing also closes the file. A flush that fails returns above with the file still
        // open, so then only RemoveTemporary can clear the flag.
        temporary_open = false;
        return std::nullopt;
    }
    std::optional<WriteFailure> ReplaceTarget(std::string_view target, std::string_view temporary,
                                              std::string_view backup) override {
        if (failing_step == Step::kReplace) {
            return failure;
        }
        // The old bytes are copied before the next line overwrites them. at() throws on an unknown
        // path, so a wrong target or temporary name surfaces instead of quietly creating an entry.
        // An older backup is overwritten.
        const std::string old = disk.at(std::string(target));
        disk[std::string(target)] = disk.at(std::string(temporary));
        disk[std::string(backup)] = old;
        disk.erase(std::string(temporary));
        return std::nullopt;
    }
    void RemoveTemporary(std::string_view temporary) override {
        temporary_open = false;
        disk.erase(std::string(temporary));
    }

  private:
    // Remembered from CreateTemporary because WriteTemporary is not told the name.
    std::string temporary_;
};

const std::string kTarget = "C:\\Games\\Tarrowind\\config.ini";
// Built from kTarget, which has to be defined first: objects in one file are initialised in the
// order of their definitions.
const std::string kBackup = kTarget + ".bak";
const std::string kOld = "[path]\r\numod = ''\r\n";
const std::string kNew = "[path]\r\numod = r'C:\\Games\\uMod\\uMod.exe'\r\n";
// Differs from both kOld and kNew, so a test can tell a backup that was left alone from one that
// was replaced.
const std::string kOlderBackup = "; the backup of an earlier save\n";

FakeSteps FolderWithConfig() {
    FakeSteps steps;
    steps.disk[kTarget] = kOld;
    steps.disk[kBackup] = kOlderBackup;
    return steps;
}

TEST(WriteConfigWith, ReplacesTheFileAndKeepsTheOldOneAsBackup) {
    FakeSteps steps = FolderWithConfig();
    EXPECT_EQ(WriteConfigWith(steps, kTarget, kOld, kNew), std::nullopt);
    // The whole map is compared, so a temporary file left beside these two would fail the test.
    const std::map<std::string, std::string> expected = {{kTarget, kNew}, {kBackup, kOld}};
    EXPECT_EQ(steps.disk, expected);
    EXPECT_FALSE(steps.temporary_open);
}

TEST(WriteConfigWith, FailureAtAnyStepLeavesEverythingAsItWas) {
    // Each text in `reason_says` must occur in the reason. For kOther the failure's own detail is
    // expected word for word, while a file that has gone missing gets the same sentence as one
    // that was changed.
    const struct {
        const char* what;
        Step step;
        WriteFailure failure;
        std::vector<std::string> reason_says;
    } cases[] = {
        {"folder without write access", Step::kCreate, {WriteCause::kFolderNotWritable, "EACCES"},
         {"folder that holds config.ini", "nothing was written"}},
        {"no free name", Step::kCreate, {WriteCause::kOther, "no free name for a temporary file"},
         {"config.ini could not be written: no free name for a temporary file"}},
        {"disk full while writing", Step::kWrite, {WriteCause::kDiskFull, "ENOSPC"},
         {"disk that holds config.ini is full", "free some space"}},
        {"disk full while flushing", Step::kFlush, {WriteCause::kDiskFull, "ENOSPC"},
         {"disk that holds config.ini is full"}},
        {"write failing otherwise", Step::kWrite,
         {WriteCause::kOther, "WriteFile failed with error 1117 (The request could not be performed because of an I/O device error)"},
         {"config.ini could not be written: WriteFile failed with error 1117 (The request could "
          "not be performed because of an I/O device error)"}},
        {"file locked against reading", Step::kRead, {WriteCause::kHeldOpen, "sharing"},
         {"config.ini is open in another program that does not let it be replaced; close it "
          "and try again"}},
        {"file gone before the comparison", Step::kRead, {WriteCause::kMissing, "ENOENT"},
         {"config.ini was changed by another program since it was read; nothing was written."}},
        {"read-only file", Step::kReplace, {WriteCause::kReadOnlyFile, "read-only"},
         {"config.ini is read-only", "Read-only"}},
        {"file held open", Step::kReplace, {WriteCause::kHeldOpen, "ERROR_SHARING_VIOLATION"},
         {"config.ini is open in another program that does not let it be replaced; close it "
          "and try again"}},
        {"disk full while replacing", Step::kReplace, {WriteCause::kDiskFull, "full"},
         {"disk that holds config.ini is full"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FakeSteps steps = FolderWithConfig();
        // Taken after the folder is filled and before the save, with the older backup in it.
        // Equality at the end thus also shows that a failed save did not already replace the
        // backup.
        const auto before = steps.disk;
        steps.failing_step = c.step;
        steps.failure = c.failure;
        const auto refusal = WriteConfigWith(steps, kTarget, kOld, kNew);
        // ASSERT, as the lines below dereference the optional.
        ASSERT_TRUE(refusal.has_value());
        for (const std::string& words : c.reason_says) {
            EXPECT_NE(refusal->reason.find(words), std::string::npos) << refusal->reason;
        }
        EXPECT_EQ(refusal->reason.find('\n'), std::string::npos) << "one line";
        EXPECT_EQ(steps.disk, before) << "the file and its backup as they were, no temporary file";
        EXPECT_FALSE(steps.temporary_open);
    }
}

TEST(WriteConfigWith, RefusesWhenTheFileChangedSinceItWasRead) {
    // What counts is bytes, not settings: the row with only the line breaks changed holds the same
    // option and value as kOld and must still be refused. A single added blank is enough as well.
    const struct {
        const char* what;
        std::string now;
    } cases[] = {
        {"an option changed", "[path]\r\numod = r'D:\\uMod.exe'\r\n"},
        {"only the line breaks changed", "[path]\numod = ''\n"},
        {"a byte added at the end", kOld + " "},
        {"emptied", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FakeSteps steps = FolderWithConfig();
        // Plays the other program: the file changes here, while the save below is still told that
        // kOld was read.
        steps.disk[kTarget] = c.now;
        const auto before = steps.disk;
        const auto refusal = WriteConfigWith(steps, kTarget, kOld, kNew);
        ASSERT_TRUE(refusal.has_value());
        EXPECT_EQ(refusal->reason,
                  "config.ini was changed by another program since it was read; nothing was "
                  "written.");
        EXPECT_EQ(steps.disk, before);
        EXPECT_FALSE(steps.temporary_open);
    }
}

TEST(WriteConfigWith, NamesTheFileByItsOwnName) {
    // The name is what follows the last separator, be it a backslash or a slash, with its case
    // kept; a path without a separator is the name itself.
    const struct {
        std::string path;
        std::string name;
    } cases[] = {
        {"C:\\Games\\Tarrowind\\settings.ini", "settings.ini"},
        {"/home/player/.config/tw/Config.INI", "Config.INI"},
        {"config.ini", "config.ini"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        FakeSteps steps;
        steps.disk[c.path] = "[s]\n";
        // The disk holds "[s]\n", so claiming that "[t]\n" was read forces the refusal for a
        // changed file.
        const auto changed = WriteConfigWith(steps, c.path, "[t]\n", kNew);
        ASSERT_TRUE(changed.has_value());
        EXPECT_TRUE(changed->reason.starts_with(c.name + " was changed by another program"))
            << changed->reason;
        steps.failing_step = Step::kReplace;
        steps.failure = {WriteCause::kReadOnlyFile, ""};
        // This time the bytes match those on the disk, so the save gets past the comparison and as
        // far as the replace step, which fails.
        const auto read_only = WriteConfigWith(steps, c.path, "[s]\n", kNew);
        ASSERT_TRUE(read_only.has_value());
        EXPECT_TRUE(read_only->reason.starts_with(c.name + " is read-only")) << read_only->reason;
    }
}

// The real steps, in a folder of the test's own under the system's temporary folder.
class SafeWriteOnDisk : public ::testing::Test {
  protected:
    void SetUp() override {
        // Process id and test name keep tests that run side by side apart. An earlier run that was
        // cut short may have left a folder of the same name, hence the removal first; removing
        // what is not there is no error.
        folder_ = fs::temp_directory_path() /
                  ("config_write_test_" + std::to_string(::getpid()) + "_" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder_);
        fs::create_directories(folder_);
        target_ = (folder_ / "config.ini").string();
    }
    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
    }
    void Put(const std::string& path, const std::string& bytes) {
        // Binary keeps CR LF as given, and an existing file is emptied first. The stream closes at
        // the end of the statement, so the bytes are in the file before the code under test opens
        // it.
        std::ofstream(path, std::ios::binary) << bytes;
    }
    std::string Get(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    // Lists what is in the folder under any name, so a leftover temporary file shows up without
    // the tests knowing how it is named.
    std::set<std::string> Names() {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder_)) {
            names.insert(entry.path().filename().string());
        }
        return names;
    }

    fs::path folder_;
    std::string target_;
};

TEST_F(SafeWriteOnDisk, ReplacesTheFileAndKeepsOneBackup) {
    const struct {
        const char* what;
        std::string old_bytes;
        std::string new_bytes;
    } cases[] = {
        {"CR LF and bytes beyond ASCII", kOld, "[path]\r\numod = r'C:\\Spiele\\\xE4\xE9.exe'\r\n"},
        {"to an empty file", kOld, ""},
        {"from an empty file", "", kNew},
        {"larger than one write", kOld, std::string(3 << 20, 'x')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Both files are written anew for each row, since the row before has replaced them.
        Put(target_, c.old_bytes);
        Put(target_ + ".bak", kOlderBackup);
        EXPECT_EQ(WriteConfigSafely(target_, c.old_bytes, c.new_bytes), std::nullopt);
        EXPECT_EQ(Get(target_), c.new_bytes);
        EXPECT_EQ(Get(target_ + ".bak"), c.old_bytes);
        EXPECT_EQ(Names(), (std::set<std::string>{"config.ini", "config.ini.bak"}));
    }
}

TEST_F(SafeWriteOnDisk, MakesTheBackupWhenThereWasNone) {
    Put(target_, kOld);
    EXPECT_EQ(WriteConfigSafely(target_, kOld, kNew), std::nullopt);
    EXPECT_EQ(Get(target_), kNew);
    EXPECT_EQ(Get(target_ + ".bak"), kOld);
    // A second save keeps one generation: the backup is the file as the second save found it.
    EXPECT_EQ(WriteConfigSafely(target_, kNew, "[s]\n"), std::nullopt);
    // kOld is gone by now: the second save has overwritten the backup of the first.
    EXPECT_EQ(Get(target_ + ".bak"), kNew);
    EXPECT_EQ(Names(), (std::set<std::string>{"config.ini", "config.ini.bak"}));
}

TEST_F(SafeWriteOnDisk, KeepsTheFilesPermissions) {
    Put(target_, kOld);
    // The new bytes arrive by way of a temporary file with a mode of its own. 0640 is neither of
    // the common modes for a new file, 0600 and 0644, so it is unlikely to match by chance.
    fs::permissions(target_, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_EQ(WriteConfigSafely(target_, kOld, kNew), std::nullopt);
    EXPECT_EQ(fs::status(target_).permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

TEST_F(SafeWriteOnDisk, RefusesAndWritesNothing) {
    const std::string changed = "[path]\r\numod = r'D:\\mine.exe'\r\n";
    const struct {
        const char* what;
        std::string on_disk;  // what another program left in the file since it was read
        bool read_only;
        std::string reason_starts;
    } cases[] = {
        {"changed since it was read", changed, false,
         "config.ini was changed by another program since it was read; nothing was written."},
        {"marked read-only", kOld, true, "config.ini is read-only"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Put(target_, c.on_disk);
        Put(target_ + ".bak", kOlderBackup);
        if (c.read_only) {
            // Leaves no write bit set. The bytes on disk equal kOld in this row, so the refusal
            // has to come from the mode and not from the comparison.
            fs::permissions(target_, fs::perms::owner_read | fs::perms::group_read);
        }
        const auto refusal = WriteConfigSafely(target_, kOld, kNew);
        ASSERT_TRUE(refusal.has_value());
        EXPECT_TRUE(refusal->reason.starts_with(c.reason_starts)) << refusal->reason;
        EXPECT_EQ(Get(target_), c.on_disk);
        EXPECT_EQ(Get(target_ + ".bak"), kOlderBackup);
        // The older backup is still there with its bytes, and nothing else has been added.
        EXPECT_EQ(Names(), (std::set<std::string>{"config.ini", "config.ini.bak"}));
        // Makes the file writable again; without this, Put could not open it for a row that
        // follows the read-only one.
        fs::permissions(target_, fs::perms::owner_read | fs::perms::owner_write);
    }
}

TEST_F(SafeWriteOnDisk, RefusesWhenTheFileOrItsFolderIsGone) {
    // SetUp creates the folder but no file, so the first row needs no removal. The second asks
    // only for a reason that begins with the file's name, leaving the wording for a missing folder
    // open.
    const struct {
        const char* what;
        std::string path;
        std::string reason_starts;
    } cases[] = {
        {"file removed since it was read", target_,
         "config.ini was changed by another program since it was read"},
        {"folder removed", (folder_ / "gone" / "config.ini").string(), "config.ini "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto refusal = WriteConfigSafely(c.path, kOld, kNew);
        ASSERT_TRUE(refusal.has_value());
        EXPECT_TRUE(refusal->reason.starts_with(c.reason_starts)) << refusal->reason;
        // Holds only if the save created neither a target, a backup or a temporary file, nor the
        // missing folder.
        EXPECT_TRUE(Names().empty());
    }
}

}  // namespace
}  // namespace configini
