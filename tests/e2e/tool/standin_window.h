#pragma once
// What a test and the stand-in's window (a copy with a .hang file) agree on.

#include <windows.h>

namespace standin {

// Posted to the window: its thread stops taking messages at once, as a frozen tool's does.
inline constexpr UINT kFreezeNow = WM_APP + 1;

// The window's title once it has answered `n` checks (WM_NULL): "Stand-in tool, asked n times".
inline constexpr wchar_t kAskedTitleFormat[] = L"Stand-in tool, asked %ld times";
inline constexpr char kAskedTitlePrefix[] = "Stand-in tool, asked ";

}  // namespace standin
