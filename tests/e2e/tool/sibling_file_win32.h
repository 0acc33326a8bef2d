#pragma once
// The files beside a stand-in that set how one copy behaves: named after the copy's own file,
// with another extension in place of its own (Gw.windowdelay beside Gw.exe, GWToolbox.behaviour
// beside GWToolbox.exe), so that copies under different names in one folder differ.

#include <windows.h>

#include <optional>
#include <string>

namespace standin {

// The full path of `module` (this exe when null); empty when it cannot be read.
std::wstring ModulePath(HMODULE module = nullptr);
// The folder that holds `module` (this exe when null), without a closing backslash.
std::wstring ModuleFolder(HMODULE module = nullptr);
// The path beside `module` named like it with `extension` (".behaviour") in place of its own.
std::wstring SiblingPath(const wchar_t* extension, HMODULE module = nullptr);
// The first bytes (at most 64) of the file beside this exe with `extension`, or nothing when
// there is no such file.
std::optional<std::string> ReadSiblingFile(const wchar_t* extension);
// `text` without the blanks and line breaks around it.
std::string Trimmed(const std::string& text);

}  // namespace standin
