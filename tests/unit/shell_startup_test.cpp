/*
 * Checks how the shell loads config.ini at startup and which notice it gives on failure.
 * LoadConfig reads the file named by ConfigPath into the process-wide configini store as "config"
 * and returns the notice, or nullopt on success. The fixture gives a test its own folder and an
 * empty store, so results do not depend on the order of the tests.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "configini.h"
#include "startup.h"

namespace {

TEST(ConfigPath, IsConfigIniInTheHomeFolderJoinedByABackslash) {
    EXPECT_EQ(shell::ConfigPath("C:\\Games\\Tarrowind"), "C:\\Games\\Tarrowind\\config.ini");
}

// The store's message brings its own period and the notice adds another, so the doubled period
// belongs to the exact text.
TEST(ConfigLoadFailureNotice, WrapsTheStoreMessageInThreeLines) {
    EXPECT_EQ(
        shell::ConfigLoadFailureNotice("Config 'config' is not found at 'C:\\T\\config.ini'."),
        "ERROR: Unable to load config file 'config.ini'.\n"
        "Config 'config' is not found at 'C:\\T\\config.ini'..\n"
        "Exiting...");
}

// The native store takes paths literally, so "<folder>\config.ini" is one file name there;
// that keeps the Windows path shape of ConfigPath while the test runs on Linux.
class LoadConfigTest : public ::testing::Test {
  protected:
    void SetUp() override {
        configini::clear();
        const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
        // Test name and process id keep test processes running at the same time out of each
        // other's folder.
        folder_ = std::filesystem::temp_directory_path() /
                  ("shell_startup_" + std::string(test->name()) + "_" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder_);
        // "home" is never created: on Linux the file is "home\config.ini" directly in folder_, the
        // only folder that must exist.
        here_ = (folder_ / "home").string();
    }
    void TearDown() override {
        configini::clear();
        std::filesystem::remove_all(folder_);
    }
    void WriteConfig(const std::string& bytes) {
        std::ofstream out(shell::ConfigPath(here_), std::ios::binary);
        out << bytes;
    }

    std::filesystem::path folder_;
    std::string here_;
};

TEST_F(LoadConfigTest, MissingFileGivesTheNotFoundNoticeEndingInTwoPeriods) {
    const std::optional<std::string> notice = shell::LoadConfig(here_);
    ASSERT_TRUE(notice.has_value());
    EXPECT_EQ(*notice,
              "ERROR: Unable to load config file 'config.ini'.\n"
              "Config 'config' is not found at '" +
                  here_ +
                  "\\config.ini'..\n"
                  "Exiting...");
    EXPECT_FALSE(configini::loaded("config"));
}

TEST_F(LoadConfigTest, MalformedFileGivesTheStoreMessageInTheMiddleLine) {
    // An entry before any [section] header makes the file malformed.
    WriteConfig("gwlauncher = 'x'\r\n");
    const std::optional<std::string> notice = shell::LoadConfig(here_);
    ASSERT_TRUE(notice.has_value());
    const std::string head =
        "ERROR: Unable to load config file 'config.ini'.\nUnable to read "
        "config 'config' at '" +
        here_ + "\\config.ini': ";
    EXPECT_EQ(notice->substr(0, head.size()), head);
    // The last 13 characters are two periods, a newline and the 10 of "Exiting..."; the parser's
    // own detail before them is left open.
    EXPECT_EQ(notice->substr(notice->size() - 13), "..\nExiting...");
}

TEST_F(LoadConfigTest, ValidFileLoadsUnderTheNameConfig) {
    WriteConfig("[path]\r\ngwlauncher = r'C:\\Games\\GW Launcher.exe'\r\n");
    EXPECT_EQ(shell::LoadConfig(here_), std::nullopt);
    EXPECT_TRUE(configini::loaded("config"));
    const configini::SettingValue& value = configini::value("config", "path", "gwlauncher");
    ASSERT_NE(value.AsText(), nullptr);
    EXPECT_EQ(*value.AsText(), "C:\\Games\\GW Launcher.exe");
}

}  // namespace
