#include "config_on_disk.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>

#include "libs/configini/configini.h"

namespace fakes {
namespace {

// The file of this test process, removed when the process ends so that a run of the tests
// leaves nothing in the temporary folder (ctest starts one process per case).
class ProcessConfigFile {
  public:
    ProcessConfigFile()
        : path_(::testing::TempDir() + "tarrowind_unit_config_" + std::to_string(::getpid()) +
                ".ini") {}
    ProcessConfigFile(const ProcessConfigFile&) = delete;
    ProcessConfigFile& operator=(const ProcessConfigFile&) = delete;
    ~ProcessConfigFile() {
        if (written_) {
            std::remove(path_.c_str());
        }
    }

    const std::string& Write(const std::string& text) {
        std::ofstream out(path_, std::ios::binary | std::ios::trunc);
        out << text;
        written_ = true;
        return path_;
    }

  private:
    std::string path_;
    bool written_ = false;
};

ProcessConfigFile& ConfigFile() {
    static ProcessConfigFile file;
    return file;
}

}  // namespace

std::string WriteConfigText(const std::string& text) {
    return ConfigFile().Write(text);
}

bool LoadConfigText(const std::string& text) {
    const std::string file = WriteConfigText(text);
    configini::clear();
    return configini::load("config", file);
}

}  // namespace fakes
