#pragma once
// The soak's home folder: tarrowind.exe, the four stand-in tools each in a folder of its own,
// and config.ini written from the settings the run wants in force.

#include <windows.h>

#include <array>
#include <cstddef>
#include <string>

#include "harness.h"

namespace soak {

inline constexpr std::size_t kToolCount = 4;

struct ToolInfo {
    const wchar_t* folder;    // below the home folder
    const char* image;        // the stand-in's name there
    const char* key;          // in section [path]
    const char* status_name;  // as the status and the recent events name it
    const char* menu_name;    // as the tray's notices name it
    int restart_id;           // the tray's single-restart entry
};

inline constexpr std::array<ToolInfo, kToolCount> kTools{{
    {L"tools\\GW Launcher", "GWLauncher.exe", "gwlauncher", "GW Launcher", "GW Launcher", 3},
    {L"tools\\GWToolbox", "GWToolbox.exe", "gwtoolbox", "GWToolbox", "GW Toolbox", 4},
    {L"tools\\OpenTexMod", "OpenTexMod.exe", "opentexmod", "OpenTexMod", "OpenTexMod", 5},
    {L"tools\\uMod", "uMod.exe", "umod", "uMod", "uMod", 6},
}};

// What config.ini says. GW Launcher cannot be switched off, so `off[0]` stays false.
struct Settings {
    int interval = 1;
    int hang_after = 15;  // restart_hung_after; 0 leaves it out
    bool active = true;
    std::array<bool, kToolCount> off{};

    bool operator==(const Settings&) const = default;
};

class Layout {
  public:
    // Copies the program and the stand-in into a fresh home. Fails the test on error.
    Layout();

    const e2e::TempHome& home() const { return home_; }
    const std::wstring& exe() const { return exe_; }
    std::wstring ToolFolder(std::size_t tool) const { return home_.File(kTools[tool].folder); }
    std::wstring ToolExe(std::size_t tool) const;
    // A file beside the tool's exe named after it with `extension` (".hang", ".exitcode").
    std::wstring ToolSibling(std::size_t tool, std::wstring_view extension) const;
    std::wstring Journal(std::size_t tool) const;

    void WriteConfig(const Settings& settings) const;
    // A file the settings reader refuses: an unclosed tuple.
    void WriteBrokenConfig() const;

  private:
    e2e::TempHome home_{L"soak"};
    std::wstring exe_;
};

}  // namespace soak
