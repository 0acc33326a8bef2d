/*
 * Gives each test an empty folder and a cleared registry, and removes the folder afterwards.
 */
#include "config_folder.h"

#include <unistd.h>

#include <atomic>
#include <fstream>
#include <system_error>

#include "configini.h"

namespace fakes {

namespace fs = std::filesystem;

void ConfigFolder::SetUp() {
    static std::atomic<int> counter{0};
    folder_ = fs::temp_directory_path() /
              ("tarrowind_config_" + std::to_string(::getpid()) + "_" + std::to_string(counter++));
    fs::create_directories(folder_);
    configini::clear();
}

void ConfigFolder::TearDown() {
    configini::clear();
    std::error_code ignored;
    // With an error_code the removal reports failure instead of throwing, so a leftover folder
    // fails no test.
    fs::remove_all(folder_, ignored);
}

std::string ConfigFolder::Write(std::string_view file_name, std::string_view bytes) {
    const fs::path path = folder_ / file_name;
    // The unnamed stream is closed at the end of this statement, before the caller opens the path.
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return path.string();
}

}  // namespace fakes
