#include "open_file.h"

#include <windows.h>
// After windows.h, which they need.
#include <objbase.h>
#include <shellapi.h>

#include "system_message_win32.h"
#include "wide_text_win32.h"

namespace shell {
namespace {

// ShellExecuteExW does not always set the last error; its old SE_ERR_ code in hInstApp then
// says what went wrong.
DWORD ErrorOf(const SHELLEXECUTEINFOW& info) {
    const DWORD error = GetLastError();
    if (error != ERROR_SUCCESS) {
        return error;
    }
    switch (reinterpret_cast<INT_PTR>(info.hInstApp)) {
        case SE_ERR_FNF: return ERROR_FILE_NOT_FOUND;
        case SE_ERR_PNF: return ERROR_PATH_NOT_FOUND;
        case SE_ERR_ACCESSDENIED: return ERROR_ACCESS_DENIED;
        case SE_ERR_OOM: return ERROR_NOT_ENOUGH_MEMORY;
        case SE_ERR_SHARE: return ERROR_SHARING_VIOLATION;
        case SE_ERR_NOASSOC:
        case SE_ERR_ASSOCINCOMPLETE: return ERROR_NO_ASSOCIATION;
        case SE_ERR_DLLNOTFOUND: return ERROR_DLL_NOT_FOUND;
        case SE_ERR_DDETIMEOUT:
        case SE_ERR_DDEFAIL:
        case SE_ERR_DDEBUSY: return ERROR_DDE_FAIL;
        default: return ERROR_GEN_FAILURE;
    }
}

}  // namespace

std::optional<std::string> OpenWithShell(std::string_view path) {
    // The shell may hand the file to an extension that uses COM. RPC_E_CHANGED_MODE (a thread
    // in the multithreaded apartment) serves as well and leaves nothing to undo.
    const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    const std::wstring file = ToWide(path);
    SHELLEXECUTEINFOW info{};
    info.cbSize = sizeof info;
    // No box from the shell itself (Wine shows one for a missing file): the program's notice
    // says it. No process handle asked for: the editor is not waited for.
    info.fMask = SEE_MASK_FLAG_NO_UI;
    info.lpVerb = L"open";
    info.lpFile = file.c_str();
    info.nShow = SW_SHOWNORMAL;
    std::optional<std::string> failure;
    if (!ShellExecuteExW(&info)) {
        failure = SystemMessage(ErrorOf(info));
    }
    if (SUCCEEDED(com)) {
        CoUninitialize();
    }
    return failure;
}

}  // namespace shell
