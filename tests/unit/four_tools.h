#pragma once
// The four tools as the native tests of the loop and the tray lay them out: programs in
// C:\Tools on the fake platform, and a config.ini that names them.

#include <string>
#include <vector>

#include "fake_platform.h"
#include "supervision/shared_records.h"

namespace fakes {

inline constexpr const char* kFourToolImages[] = {"Launcher.exe", "Toolbox.exe", "TexMod.exe",
                                                  "uMod.exe"};

// config.ini with the four tools in C:\Tools (OpenTexMod's program named `texmod`), then
// `keepalive` in [keepalive] and `settings` in [settings].
std::string FourToolsConfig(const std::string& keepalive, const std::string& settings = "",
                            const std::string& texmod = "TexMod.exe");

// Loads `text` as the program does at start-up and puts it in force, with the four tools
// installed on `platform`. Fails the test when the text does not load.
void StartWithFourTools(supervision::SettingsInForce& settings, FakePlatform& platform,
                        const std::string& text);

// What the first pass does at virtual second `second` when nothing runs and every tool shows
// at once, as the fake platform's timeline has it: one listing, then each tool started and
// looked for, in supervision order.
std::vector<std::string> StartAllAt(int second);

}  // namespace fakes
