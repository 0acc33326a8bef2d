#include "config_on_disk.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>

#include "libs/configini/configini.h"

namespace fakes {

bool LoadConfigText(const std::string& text) {
    const std::string file =
        ::testing::TempDir() + "tarrowind_unit_config_" + std::to_string(::getpid()) + ".ini";
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out << text;
    }
    configini::clear();
    return configini::load("config", file);
}

}  // namespace fakes
