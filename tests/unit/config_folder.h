#pragma once
// A folder of the test's own for the config files it writes and loads, and an empty settings
// registry before and after it. ctest runs the cases of a test program side by side, one
// process each: the folder is named by the process and a count, so no two cases share one.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>

namespace fakes {

class ConfigFolder : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    // Writes `bytes` as they are to `file_name` in the folder; returns the file's path.
    std::string Write(std::string_view file_name, std::string_view bytes);

    std::filesystem::path folder_;
};

}  // namespace fakes
