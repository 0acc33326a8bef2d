#pragma once
// The launcher stand-in's view of game clients: which processes are clients (image name Gw.exe,
// in any case), whether one has a module loaded, and putting a DLL into one the way the real
// launcher does, through a thread of the client that runs LoadLibraryW.

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

namespace standin {

// The ids of every running process whose image name is Gw.exe, in any case.
std::vector<DWORD> ClientProcessIds();

// Opens process `pid` for putting a DLL into it, when it is a client; null when it is not one,
// has gone or cannot be opened. The caller closes the handle.
HANDLE OpenClient(DWORD pid);

// Whether process `pid` has a module of the name `module_name` (any case) loaded; nothing when
// its modules cannot be listed.
std::optional<bool> HasModule(DWORD pid, const std::wstring& module_name);

// Loads the DLL at `dll_path` into `process` and waits until that has happened; whether it
// loaded. `module_name` is the DLL's file name, to look for it when the thread's answer cannot
// tell.
bool LoadInto(HANDLE process, DWORD pid, const std::wstring& dll_path,
              const std::wstring& module_name);

}  // namespace standin
