#pragma once
// The system's own text for an error, as a notice quotes it after its first sentence.

#include <windows.h>

#include <string>

namespace shell {

// FormatMessageW's text for a Win32 error code (UTF-8), without the line break and full stop it
// ends with, since the notices add their own. "Error <code>" when the system has no text.
std::string SystemMessage(DWORD code);

// The same for an HRESULT. One that wraps a Win32 error is looked up by that code: not every
// system (Wine, for one) has texts under the wrapped form.
std::string SystemMessageForResult(HRESULT result);

}  // namespace shell
