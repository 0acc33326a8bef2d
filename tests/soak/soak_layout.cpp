#include "soak_layout.h"

#include <gtest/gtest.h>

namespace soak {

Layout::Layout() {
    exe_ = e2e::CopyProgram(e2e::ProgramUnderTest(), home_.path());
    // CreateDirectoryW makes one level only, so this parent must exist before the tool folders
    // below it.
    CreateDirectoryW(home_.File(L"tools").c_str(), nullptr);
    for (std::size_t i = 0; i < kToolCount; ++i) {
        const std::wstring folder = ToolFolder(i);
        EXPECT_TRUE(CreateDirectoryW(folder.c_str(), nullptr)) << e2e::Narrow(folder);
        EXPECT_TRUE(CopyFileW(e2e::KitFile(L"standin.exe").c_str(), ToolExe(i).c_str(), FALSE))
            << kTools[i].image;
    }
}

std::wstring Layout::ToolExe(std::size_t tool) const {
    return ToolFolder(tool) + L"\\" + e2e::Widen(kTools[tool].image);
}

std::wstring Layout::ToolSibling(std::size_t tool, std::wstring_view extension) const {
    std::wstring path = ToolExe(tool);
    // Relies on each image name ending in a four-character extension: GWToolbox.exe with ".hang"
    // gives GWToolbox.hang.
    path.resize(path.size() - 4);  // ".exe"
    return path + std::wstring(extension);
}

std::wstring Layout::Journal(std::size_t tool) const {
    return ToolFolder(tool) + L"\\standin.journal";
}

void Layout::WriteConfig(const Settings& settings) const {
    std::string config = "[path]\r\n";
    for (std::size_t i = 0; i < kToolCount; ++i) {
        config += std::string(kTools[i].key) + " = ";
        // The r prefix keeps the path's backslashes literal; an empty string stands for a tool
        // that is off.
        config += settings.off[i] ? std::string("''") : "r'" + e2e::Encoded(ToolExe(i), 1252) + "'";
        config += "\r\n";
    }
    config += "[keepalive]\r\ninterval = " + std::to_string(settings.interval) + "\r\n";
    config += std::string("active = ") + (settings.active ? "True" : "False") + "\r\n";
    if (settings.hang_after > 0) {
        config += "restart_hung_after = " + std::to_string(settings.hang_after) + "\r\n";
    }
    config +=
        "[settings]\r\numod_cant_start_gwlauncher_workaround = False\r\n"
        "close_all_executables_on_exit = False\r\n";
    e2e::WriteBytes(home_.File(L"config.ini"), config);
}

void Layout::WriteBrokenConfig() const {
    e2e::WriteBytes(home_.File(L"config.ini"),
                    "[path]\r\ngwlauncher = r'C:\\x.exe'\r\n"
                    "[keepalive]\r\ninterval = (1,\r\n");
}

}  // namespace soak
