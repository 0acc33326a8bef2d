#pragma once
// What a test and the game client's stand-in (gw_standin.exe, copied as Gw.exe) agree on. The
// client has one top-level window, found by its class and its process id; a test asks it for
// things by messages to that window.

#include <windows.h>

namespace gw_standin {

inline constexpr wchar_t kWindowClass[] = L"StandinGwClient";
inline constexpr wchar_t kWindowTitle[] = L"Guild Wars stand-in";

// The window shows this long after the start unless <exe base name>.windowdelay says otherwise.
inline constexpr UINT kDefaultWindowDelayMs = 700;

// Posted or sent: the window shows now (it does nothing more when it is shown already).
inline constexpr UINT kShowWindowNow = WM_APP + 1;

// Sent: the client frees GWToolboxdll.dll until it is no longer loaded, as Toolbox does when
// the player closes it inside the game. The answer is the number of FreeLibrary calls that took
// (0 when it was not loaded; 2 when it had been loaded twice).
inline constexpr UINT kUnloadToolbox = WM_APP + 2;

// WM_COPYDATA with this dwData, lpData the UTF-16 full path of a DLL (a closing NUL is allowed,
// not needed), cbData its size in bytes: the client calls LoadLibraryW on it on its window's
// thread. The answer is 1 when it loaded, 0 when it did not.
inline constexpr ULONG_PTR kLoadDll = 0x4C4F4144;  // "LOAD"

// The module that kUnloadToolbox frees, and that the launcher stand-in puts into a client.
inline constexpr wchar_t kToolboxDllName[] = L"GWToolboxdll.dll";

}  // namespace gw_standin
