#include "four_tools.h"

#include <gtest/gtest.h>

#include "config_on_disk.h"

namespace fakes {

std::string FourToolsConfig(const std::string& keepalive, const std::string& settings,
                            const std::string& texmod) {
    return "[path]\ngwlauncher = r'C:\\Tools\\Launcher.exe'\ngwtoolbox = r'C:\\Tools\\Toolbox.exe'"
           "\nopentexmod = r'C:\\Tools\\" +
           texmod + "'\numod = r'C:\\Tools\\uMod.exe'\n[keepalive]\n" + keepalive +
           "[settings]\n" + settings;
}

void StartWithFourTools(supervision::SupervisorState& state, FakePlatform& platform,
                        const std::string& text) {
    ASSERT_TRUE(LoadConfigText(text));
    state.SetConfigPath(WriteConfigText(text));
    state.CurrentSettings();
    platform.AddDirectory("C:\\Tools");
    for (const char* image : kFourToolImages) {
        platform.AddProgram(std::string("C:\\Tools\\") + image);
    }
}

}  // namespace fakes
