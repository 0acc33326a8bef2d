#include "config_on_disk.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>

#include "libs/configini/configini.h"

namespace fakes {

std::string WriteConfigText(const std::string& text) {
    const std::string file =
        ::testing::TempDir() + "tarrowind_unit_config_" + std::to_string(::getpid()) + ".ini";
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << text;
    return file;
}

bool LoadConfigText(const std::string& text) {
    const std::string file = WriteConfigText(text);
    configini::clear();
    return configini::load("config", file);
}

}  // namespace fakes
