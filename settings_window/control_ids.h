#pragma once
// The settings window's control identifiers. They are part of the program's outside face:
// scripts find the window by its title and fill it through these (GetDlgItem, WM_SETTEXT,
// BM_CLICK), so they never change.

#include <array>

namespace settings_window {

// By tool, in supervision order: GW Launcher, GWToolbox, OpenTexMod, uMod.
inline constexpr std::array<int, 4> kPathFieldIds{1001, 1002, 1003, 1004};
inline constexpr std::array<int, 4> kBrowseIds{1011, 1012, 1013, 1014};
// GW Launcher is required and has no Use box: 0 in its place.
inline constexpr std::array<int, 4> kUseBoxIds{0, 1022, 1023, 1024};
// What [arguments] adds to each tool's command line.
inline constexpr std::array<int, 4> kArgumentFieldIds{1061, 1062, 1063, 1064};

inline constexpr int kRunningProgramsId = 1030;
inline constexpr int kIntervalId = 1031;
inline constexpr int kKeepAliveId = 1032;
inline constexpr int kHangTimeId = 1033;
inline constexpr int kUmodWorkaroundId = 1041;
inline constexpr int kCloseOnQuitId = 1042;
inline constexpr int kToolboxInEachClientId = 1043;
inline constexpr int kMessageId = 1050;
// Save and Cancel are the dialog's IDOK (1) and IDCANCEL (2).
inline constexpr int kSaveId = 1;
inline constexpr int kCancelId = 2;

}  // namespace settings_window
