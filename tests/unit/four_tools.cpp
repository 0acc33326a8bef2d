/*
 * Builds a config text, the fake programs it names and the timeline expected from starting them,
 * the last two from one image list.
 */
#include "four_tools.h"

#include <gtest/gtest.h>

#include "config_on_disk.h"

namespace fakes {

std::string FourToolsConfig(const std::string& keepalive, const std::string& settings,
                            const std::string& texmod) {
    // A non-empty keepalive must end in a newline, or the [settings] header joins its last line.
    return "[path]\ngwlauncher = r'C:\\Tools\\Launcher.exe'\ngwtoolbox = r'C:\\Tools\\Toolbox.exe'"
           "\nopentexmod = r'C:\\Tools\\" +
           texmod + "'\numod = r'C:\\Tools\\uMod.exe'\n[keepalive]\n" + keepalive +
           "[settings]\n" + settings;
}

void StartWithFourTools(supervision::SettingsInForce& settings, FakePlatform& platform,
                        const std::string& text) {
    // A failure leaves only this function; the calling test runs on.
    ASSERT_TRUE(LoadConfigText(text));
    settings.SetConfigPath(WriteConfigText(text));
    settings.Current();
    platform.AddDirectory("C:\\Tools");
    // A config built with another texmod names a program that is not added here.
    for (const char* image : kFourToolImages) {
        platform.AddProgram(std::string("C:\\Tools\\") + image);
    }
}

std::vector<std::string> StartAllAt(int second) {
    const std::string t = std::to_string(second) + " ";
    std::vector<std::string> lines{t + "list"};
    for (const char* image : kFourToolImages) {
        lines.push_back(t + "start " + image);
        lines.push_back(t + "list " + image);
    }
    return lines;
}

}  // namespace fakes
