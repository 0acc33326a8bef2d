#pragma once
// The program's identity: its names and version, and where it lives.

#include <string>
#include <string_view>

namespace shell {

inline constexpr std::string_view kName = "Tarrowind";
inline constexpr std::string_view kBaseName = "tarrowind";
inline constexpr std::string_view kVersion = "v2022.08.23";
// The title of every notice and the tray's hover text: the name, one blank, the version.
inline constexpr std::string_view kNoticeTitle = "Tarrowind v2022.08.23";

static_assert(kNoticeTitle.size() == kName.size() + 1 + kVersion.size() &&
                  kNoticeTitle.substr(0, kName.size()) == kName &&
                  kNoticeTitle[kName.size()] == ' ' &&
                  kNoticeTitle.substr(kName.size() + 1) == kVersion,
              "the notice title is the name, one blank and the version");

// Made once, before anything else, and only read afterwards (no lock needed).
struct Info {
    std::string name{kName};
    std::string basename{kBaseName};
    std::string version{kVersion};
    // The executable's own absolute path (UTF-8/WTF-8). Named this_path because `this` is a
    // keyword. It comes from the module itself, not from argv[0], so a start through a relative
    // path or a shortcut still gives the real file.
    std::string this_path;
    // The folder of this_path, without a trailing backslash: the home folder that holds
    // config.ini, img\trayicon.ico and the error log.
    std::string here;
};

// The folder part of a Windows path: the text before its last backslash or slash; empty when
// the path has neither.
std::string FolderOf(std::string_view path);

// The file-name part: the text after the last backslash or slash.
std::string FileNameOf(std::string_view path);

// The identity for an executable at `this_path`.
Info MakeInfo(std::string this_path);

// Windows only: the identity of the running executable, read from the module itself; also
// installs the error-log hook, so that any later uncaught failure is recorded beside the exe.
Info CreateInfo();

}  // namespace shell
