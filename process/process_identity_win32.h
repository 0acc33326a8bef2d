#pragma once
// A process known again by its id and its creation time: Windows (and Wine, soon) hands an id
// out again once its process has gone, but never while a handle to that process is open. So a
// process is opened by id, its creation time checked on that handle, and the handle held for as
// long as the id must keep meaning that process.

#include <windows.h>

#include <cstdint>
#include <string_view>

#include "process/game_client_answers.h"
#include "process/owned_handle_win32.h"

namespace process {

// Whether two file names are the same as Windows compares them (ordinal, any case).
bool SameFileName(std::wstring_view a, std::wstring_view b);

// When `process` was made (FILETIME ticks), or 0 when that cannot be read.
std::uint64_t CreationTime(HANDLE process);

// Whether the file-name part of `process`'s image is `name`, as Windows compares file names.
// False when the image cannot be read.
bool ImageFileNameIs(HANDLE process, std::wstring_view name);

// Opens `identity.pid` with `access` (and the right to read its times) when it is still that
// process: its creation time is the identity's, unless the identity's is 0 (not known), when the id
// alone is taken. An invalid handle when it has gone, its id now names another process, or it
// cannot be opened; then GetLastError says why (ERROR_INVALID_PARAMETER for gone or another
// process, as OpenProcess answers for an id that names none).
OwnedHandle OpenIdentified(const ProcessIdentity& identity, DWORD access);

}  // namespace process
