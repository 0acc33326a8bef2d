#pragma once
// What a test and the launcher stand-in (gwtoolbox_standin.exe, copied as GWToolbox.exe beside
// GWToolboxdll.dll) agree on: the box it shows when no client runs, and the window it shows
// when several do and it was not told which one.

namespace gwtoolbox_standin {

// A message box (class #32770) with Retry and Cancel.
inline constexpr wchar_t kBoxTitle[] = L"GWToolbox";
inline constexpr wchar_t kNoClientText[] =
    L"Couldn't find any valid process to start GWToolboxpp. Ensure Guild Wars is running before "
    L"trying to run GWToolbox.";

// A plain top-level window that lists the clients and waits to be closed (WM_CLOSE).
inline constexpr wchar_t kChooserClass[] = L"StandinGwToolboxChooser";
inline constexpr wchar_t kChooserTitle[] = L"GWToolbox - choose a client";

}  // namespace gwtoolbox_standin
