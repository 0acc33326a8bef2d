#pragma once
// Resource ids of tarrowind.exe, shared by the resource script and the code.

// The application icon. Explorer shows the lowest-numbered icon as the exe's own; the tray falls
// back to it when img\trayicon.ico beside the exe cannot be loaded.
#define IDI_TARROWIND 1
