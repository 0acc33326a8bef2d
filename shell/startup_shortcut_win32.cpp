/*
 * Finds, adds and removes .lnk files that start a given exe, in the user's Startup folder or in a
 * folder the caller names. The entry points that touch shortcuts open a ComScope and end in the
 * same three helpers: HasShortcut, AddShortcut and RemoveShortcuts. A shortcut is recognised by
 * the target it stores, not by its file name, so a renamed one still counts. Paths come in as
 * UTF-8 and are widened and made full before they are compared; a failed change goes back as a
 * ShortcutFailure with the system's text.
 */
#include "startup_shortcut.h"

#include <windows.h>
// After windows.h, which they need.
#include <knownfolders.h>
#include <objbase.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <string>
#include <utility>
#include <vector>

#include "system_message_win32.h"
#include "wide_text_win32.h"

namespace shell {
namespace {

// Past this many copies something else is wrong; better a notice than a search without end.
constexpr int kMostShortcutNames = 1000;

// COM for the length of one call, apartment-threaded as the shell's objects prefer. A thread
// already in the multithreaded apartment answers RPC_E_CHANGED_MODE: the objects work there
// too, and there is nothing to undo.
class ComScope {
  public:
    ComScope() : result_(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)) {}
    ComScope(const ComScope&) = delete;
    ComScope& operator=(const ComScope&) = delete;
    ~ComScope() {
        // S_FALSE, the answer when this thread had COM already, is a success too and needs its own
        // CoUninitialize, so the calls stay paired.
        if (SUCCEEDED(result_)) {
            CoUninitialize();
        }
    }

  private:
    HRESULT result_;
};

// One reference to a COM object, released once.
template <typename Interface>
class Com {
  public:
    Com() = default;
    Com(const Com&) = delete;
    Com& operator=(const Com&) = delete;
    ~Com() {
        if (pointer_ != nullptr) {
            pointer_->Release();
        }
    }
    Interface* operator->() const { return pointer_; }
    Interface* get() const { return pointer_; }
    // For a call that hands back a new reference. Only for an empty Com: a pointer already held
    // would be overwritten without its Release.
    void** out() { return reinterpret_cast<void**>(&pointer_); }

  private:
    Interface* pointer_ = nullptr;
};

// Two interfaces of one shell object, each holding its own reference: `link` sets and reads the
// target, `file` loads and saves it. Must be gone before the caller's ComScope closes.
struct ShellLink {
    Com<IShellLinkW> link;
    Com<IPersistFile> file;
};

// `file` is asked of the object behind `link`, so what is set through one is saved through the
// other. After a failure, `made` still releases whatever it got.
HRESULT MakeShellLink(ShellLink& made) {
    HRESULT result = CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER,
                                      IID_IShellLinkW, made.link.out());
    if (SUCCEEDED(result)) {
        result = made.link->QueryInterface(IID_IPersistFile, made.file.out());
    }
    return result;
}

// Asks twice: first for the size, which counts the closing null, then for the text, whose length
// does not. "C:\a.exe" gives size 9, then length 8. A relative path is resolved against the
// current folder; when the system has no answer, `path` comes back as given.
std::wstring FullPath(const std::wstring& path) {
    DWORD size = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    if (size == 0) {
        return path;
    }
    std::wstring full(size, L'\0');
    const DWORD length = GetFullPathNameW(path.c_str(), size, full.data(), nullptr);
    // A length of `size` or more means the text no longer fitted, as when the current folder
    // changed between the two calls.
    if (length == 0 || length >= size) {
        return path;
    }
    full.resize(length);
    return full;
}

// Windows compares file names without regard to case, beyond ASCII too.
bool SamePath(const std::wstring& a, const std::wstring& b) {
    return CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(),
                                static_cast<int>(b.size()), TRUE) == CSTR_EQUAL;
}

std::wstring Expanded(const std::wstring& path) {
    if (path.find(L'%') == std::wstring::npos) {
        return path;
    }
    const DWORD size = ExpandEnvironmentStringsW(path.c_str(), nullptr, 0);
    if (size == 0) {
        return path;
    }
    std::wstring expanded(size, L'\0');
    const DWORD length = ExpandEnvironmentStringsW(path.c_str(), expanded.data(), size);
    // Too long means that a variable grew between the calls. On success this length counts the
    // closing null, unlike the one in FullPath, hence the - 1 below.
    if (length == 0 || length > size) {
        return path;
    }
    expanded.resize(length - 1);
    return expanded;
}

// The full path a shortcut starts, or empty when the file is no shortcut or names no file.
// The raw path: a shortcut made elsewhere may store it with %VARIABLES%, expanded here, and
// the system's own expansion could swap in a different drive letter.
std::wstring ShortcutTarget(const std::wstring& shortcut) {
    ShellLink link;
    if (FAILED(MakeShellLink(link)) || FAILED(link.file->Load(shortcut.c_str(), STGM_READ))) {
        return {};
    }
    std::wstring target(32768, L'\0');
    // Compared with S_OK, not tested by SUCCEEDED: S_FALSE also counts as success but means that
    // there is no path.
    if (link.link->GetPath(target.data(), static_cast<int>(target.size()), nullptr,
                           SLGP_RAWPATH) != S_OK) {
        return {};
    }
    target.resize(wcsnlen(target.c_str(), target.size()));
    // Expanded first: FullPath would take a leading %VARIABLE% for a folder below the current one.
    return target.empty() ? target : FullPath(Expanded(target));
}

// "A.LNK" passes; "x.lnkx" ends in "lnkx" and does not. A name that is nothing but ".lnk" is
// refused by the size test.
bool EndsWithLnk(std::wstring_view name) {
    constexpr std::wstring_view kExtension = L".lnk";
    return name.size() > kExtension.size() &&
           CompareStringOrdinal(name.data() + name.size() - kExtension.size(),
                                static_cast<int>(kExtension.size()), kExtension.data(),
                                static_cast<int>(kExtension.size()), TRUE) == CSTR_EQUAL;
}

// With `error` set, `shortcuts` may still hold files: a search that breaks off keeps what it had
// found.
struct Listing {
    std::vector<std::wstring> shortcuts;  // full paths
    DWORD error = ERROR_SUCCESS;
};

// Every .lnk file of `folder`. A folder that does not exist holds none.
Listing ShortcutsIn(const std::wstring& folder) {
    Listing listing;
    WIN32_FIND_DATAW found{};
    const std::wstring pattern = folder + L"\\*.lnk";
    HANDLE search = FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &found,
                                     FindExSearchNameMatch, nullptr, 0);
    if (search == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        // No match is an ordinary empty listing. A missing folder stays in `error` as
        // ERROR_PATH_NOT_FOUND, for the caller to weigh.
        if (error != ERROR_FILE_NOT_FOUND && error != ERROR_NO_MORE_FILES) {
            listing.error = error;
        }
        return listing;
    }
    do {
        // The pattern also matches short 8.3 names: "x.lnkx" would come back.
        if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0 &&
            EndsWithLnk(found.cFileName)) {
            listing.shortcuts.push_back(folder + L"\\" + found.cFileName);
        }
    } while (FindNextFileW(search, &found));
    // Read before FindClose, which may replace it. ERROR_NO_MORE_FILES is the loop's normal end.
    const DWORD error = GetLastError();
    if (error != ERROR_NO_MORE_FILES) {
        listing.error = error;
    }
    FindClose(search);
    return listing;
}

// File names are joined on with a backslash of their own, so "C:\Menu\" becomes "C:\Menu" here.
std::wstring TrimmedFolder(std::wstring folder) {
    while (folder.size() > 1 && (folder.back() == L'\\' || folder.back() == L'/')) {
        folder.pop_back();
    }
    return folder;
}

ShortcutFailure Failure(ShortcutChange change, const std::wstring& folder, HRESULT result) {
    return ShortcutFailure{change, FromWide(folder), SystemMessageForResult(result)};
}

HRESULT LastError() {
    return HRESULT_FROM_WIN32(GetLastError());
}

// `path` counts only when `result` is a success.
struct KnownFolder {
    std::wstring path;
    HRESULT result = S_OK;
};

KnownFolder StartupFolderWide(bool create) {
    KnownFolder folder;
    PWSTR path = nullptr;
    folder.result = SHGetKnownFolderPath(FOLDERID_Startup, create ? KF_FLAG_CREATE : KF_FLAG_DEFAULT,
                                         nullptr, &path);
    if (SUCCEEDED(folder.result) && path != nullptr) {
        folder.path = path;
    } else if (SUCCEEDED(folder.result)) {
        // Success without a path is turned into a failure, so callers need to test `result` alone.
        folder.result = E_FAIL;
    }
    // The system's buffer is freed on every outcome, after its text was copied; null is allowed.
    CoTaskMemFree(path);
    return folder;
}

// Callers hold a ComScope.
bool HasShortcut(const std::wstring& folder, const std::wstring& exe) {
    // A listing error is passed over: a folder that cannot be read counts as one without the
    // shortcut. A shortcut that cannot be loaded gives an empty target and does not match a real
    // path.
    for (const std::wstring& shortcut : ShortcutsIn(folder).shortcuts) {
        if (SamePath(ShortcutTarget(shortcut), exe)) {
            return true;
        }
    }
    return false;
}

// 1 gives "Tarrowind.lnk", 2 gives "Tarrowind (2).lnk".
std::wstring ShortcutName(int number) {
    return number == 1 ? L"Tarrowind.lnk" : L"Tarrowind (" + std::to_wstring(number) + L").lnk";
}

// Does nothing, and reports success, when some shortcut in the folder already starts `exe_path`.
// Callers hold a ComScope.
std::optional<ShortcutFailure> AddShortcut(const std::wstring& folder_given,
                                           std::string_view exe_path,
                                           std::string_view working_folder) {
    const std::wstring folder = TrimmedFolder(folder_given);
    const std::wstring exe = FullPath(ToWide(exe_path));
    if (HasShortcut(folder, exe)) {
        return std::nullopt;
    }

    // The link is made ready before any name is claimed, so a failure up to here leaves no file
    // behind.
    ShellLink link;
    HRESULT result = MakeShellLink(link);
    if (SUCCEEDED(result)) {
        result = link.link->SetPath(exe.c_str());
    }
    if (SUCCEEDED(result)) {
        result = link.link->SetWorkingDirectory(FullPath(ToWide(working_folder)).c_str());
    }
    if (FAILED(result)) {
        return Failure(ShortcutChange::kAdd, folder, result);
    }

    for (int number = 1; number <= kMostShortcutNames; ++number) {
        const std::wstring name = folder + L"\\" + ShortcutName(number);
        // Claiming the name with a new, empty file first: a name that another file took a
        // moment ago is never written over.
        HANDLE claim = CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                   FILE_ATTRIBUTE_NORMAL, nullptr);
        if (claim == INVALID_HANDLE_VALUE) {
            // Kept at once, since GetFileAttributesW below may replace the last error.
            const DWORD error = GetLastError();
            const bool taken = error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS ||
                               // A folder of that name answers "access denied".
                               (error == ERROR_ACCESS_DENIED &&
                                GetFileAttributesW(name.c_str()) != INVALID_FILE_ATTRIBUTES);
            if (taken) {
                continue;
            }
            // Includes "access denied" with nothing of that name there: the folder itself refuses
            // new files, and another number would not help.
            return Failure(ShortcutChange::kAdd, folder, HRESULT_FROM_WIN32(error));
        }
        // The claim was opened without sharing, so it has to be closed before Save can write to
        // the file.
        CloseHandle(claim);
        result = link.file->Save(name.c_str(), TRUE);
        if (FAILED(result)) {
            // Takes the claimed file away again, or an empty shortcut would stay in the folder.
            DeleteFileW(name.c_str());
            return Failure(ShortcutChange::kAdd, folder, result);
        }
        return std::nullopt;
    }
    // Reached only when every numbered name was taken.
    return Failure(ShortcutChange::kAdd, folder, HRESULT_FROM_WIN32(ERROR_FILE_EXISTS));
}

// Deletes each shortcut that starts `exe_path`, whatever its name. One failure does not stop the
// rest; the first is the one returned. Callers hold a ComScope.
std::optional<ShortcutFailure> RemoveShortcuts(const std::wstring& folder_given,
                                               std::string_view exe_path) {
    const std::wstring folder = TrimmedFolder(folder_given);
    const std::wstring exe = FullPath(ToWide(exe_path));
    const Listing listing = ShortcutsIn(folder);
    std::optional<ShortcutFailure> failure;
    // A missing folder has nothing to remove, which is success. After any other error, the
    // shortcuts listed so far are still gone through.
    if (listing.error != ERROR_SUCCESS && listing.error != ERROR_PATH_NOT_FOUND) {
        failure = Failure(ShortcutChange::kRemove, folder, HRESULT_FROM_WIN32(listing.error));
    }
    for (const std::wstring& shortcut : listing.shortcuts) {
        if (SamePath(ShortcutTarget(shortcut), exe) && !DeleteFileW(shortcut.c_str()) &&
            !failure) {
            // LastError is evaluated before Failure runs, so nothing comes between it and the
            // failed DeleteFileW.
            failure = Failure(ShortcutChange::kRemove, folder, LastError());
        }
    }
    return failure;
}

}  // namespace

std::optional<std::string> StartupFolder() {
    const KnownFolder folder = StartupFolderWide(false);
    if (FAILED(folder.result)) {
        return std::nullopt;
    }
    return FromWide(folder.path);
}

// False also when the Startup folder cannot be found; the caller cannot tell the two apart.
bool HasStartupShortcut(std::string_view exe_path) {
    const KnownFolder folder = StartupFolderWide(false);
    if (FAILED(folder.result)) {
        return false;
    }
    ComScope com;
    return HasShortcut(TrimmedFolder(folder.path), FullPath(ToWide(exe_path)));
}

std::optional<ShortcutFailure> AddStartupShortcut(std::string_view exe_path,
                                                  std::string_view working_folder) {
    // Created when missing: a new profile need not have one yet.
    const KnownFolder folder = StartupFolderWide(true);
    if (FAILED(folder.result)) {
        // No folder is known at this point, so the failure carries an empty one.
        return Failure(ShortcutChange::kAdd, {}, folder.result);
    }
    ComScope com;
    return AddShortcut(folder.path, exe_path, working_folder);
}

std::optional<ShortcutFailure> RemoveStartupShortcuts(std::string_view exe_path) {
    const KnownFolder folder = StartupFolderWide(false);
    if (FAILED(folder.result)) {
        return Failure(ShortcutChange::kRemove, {}, folder.result);
    }
    ComScope com;
    return RemoveShortcuts(folder.path, exe_path);
}

bool HasShortcutIn(std::string_view folder, std::string_view exe_path) {
    ComScope com;
    return HasShortcut(TrimmedFolder(ToWide(folder)), FullPath(ToWide(exe_path)));
}

std::optional<ShortcutFailure> AddShortcutIn(std::string_view folder, std::string_view exe_path,
                                             std::string_view working_folder) {
    ComScope com;
    return AddShortcut(ToWide(folder), exe_path, working_folder);
}

std::optional<ShortcutFailure> RemoveShortcutsIn(std::string_view folder,
                                                 std::string_view exe_path) {
    ComScope com;
    return RemoveShortcuts(ToWide(folder), exe_path);
}

}  // namespace shell
