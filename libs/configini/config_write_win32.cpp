// The steps of a safe write on Windows. ReplaceFileW swaps the new file in under the old one's
// name, keeps the old one's attributes and security, and keeps the old file as a backup.

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <string>

#include "config_write_steps.h"
#include "wtf8.h"

namespace configini {
namespace {

// Paths arrive as WTF-8; std::filesystem::path(std::string) would take them as ANSI instead.
std::wstring WidePath(std::string_view path) {
    const std::u16string wide = wtf8::ToUtf16(path);
    return std::wstring(reinterpret_cast<const wchar_t*>(wide.data()), wide.size());
}

std::string Utf8Path(const std::wstring& path) {
    return wtf8::FromUtf16(
        std::u16string_view(reinterpret_cast<const char16_t*>(path.data()), path.size()));
}

std::string SystemText(DWORD error) {
    wchar_t* text = nullptr;
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::string message;
    if (length > 0 && text) {
        std::u16string_view wide(reinterpret_cast<const char16_t*>(text), length);
        while (!wide.empty() && (wide.back() == u'\r' || wide.back() == u'\n' ||
                                 wide.back() == u' ' || wide.back() == u'.')) {
            wide.remove_suffix(1);
        }
        message = wtf8::FromUtf16(wide);
    }
    if (text) {
        LocalFree(text);
    }
    return message;
}

// `error` is GetLastError() as saved right after `call` failed.
WriteFailure Failed(const char* call, DWORD error) {
    WriteFailure failure;
    failure.detail = std::string(call) + " failed with error " + std::to_string(error);
    if (const std::string text = SystemText(error); !text.empty()) {
        failure.detail += " (" + text + ")";
    }
    switch (error) {
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL:
            failure.cause = WriteCause::kDiskFull;
            break;
        case ERROR_FILE_NOT_FOUND:
            failure.cause = WriteCause::kMissing;
            break;
        case ERROR_SHARING_VIOLATION:
        case ERROR_LOCK_VIOLATION:
            failure.cause = WriteCause::kHeldOpen;
            break;
        case ERROR_WRITE_PROTECT:
            failure.cause = WriteCause::kReadOnlyFile;
            break;
        default:
            failure.cause = WriteCause::kOther;
            break;
    }
    return failure;
}

bool MarkedReadOnly(const std::wstring& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY);
}

// Why the target could not be replaced: a replace that fails on a file marked read-only is
// refused for that, whatever error Windows names; one that is denied otherwise (the folder was
// writable, the temporary file was made in it) meets a program that holds the file open.
WriteFailure ReplaceFailed(const char* call, DWORD error, const std::wstring& target) {
    WriteFailure failure = Failed(call, error);
    if (MarkedReadOnly(target)) {
        failure.cause = WriteCause::kReadOnlyFile;
    } else if (error == ERROR_ACCESS_DENIED || error == ERROR_UNABLE_TO_REMOVE_REPLACED) {
        failure.cause = WriteCause::kHeldOpen;
    }
    return failure;
}

class Win32WriteSteps final : public WriteSteps {
  public:
    ~Win32WriteSteps() override { CloseTemporary(); }

    std::variant<std::string, WriteFailure> ReadTarget(std::string_view target) override {
        // Share everything: an editor that keeps the file open for writing must not stop the
        // comparison, only a real lock.
        const HANDLE file = CreateFileW(WidePath(target).c_str(), GENERIC_READ,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                        nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE) {
            const DWORD error = GetLastError();
            return Failed("CreateFileW", error == ERROR_PATH_NOT_FOUND ? ERROR_FILE_NOT_FOUND
                                                                        : error);
        }
        std::string bytes;
        char buffer[1 << 16];
        for (;;) {
            DWORD got = 0;
            if (!ReadFile(file, buffer, sizeof buffer, &got, nullptr)) {
                const DWORD error = GetLastError();
                CloseHandle(file);
                return Failed("ReadFile", error);
            }
            if (got == 0) {
                break;
            }
            bytes.append(buffer, got);
        }
        CloseHandle(file);
        return bytes;
    }

    std::variant<std::string, WriteFailure> CreateTemporary(std::string_view target) override {
        static std::atomic<unsigned> count{0};
        for (unsigned attempt = 0; attempt < 100; ++attempt) {
            std::string path = std::string(target) + "." + std::to_string(GetCurrentProcessId()) +
                               "-" + std::to_string(count.fetch_add(1)) + ".tmp";
            // CREATE_NEW: the name is taken and the file made in one step. No sharing: nobody
            // else has any business with it before it takes the target's place.
            file_ = CreateFileW(WidePath(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
            if (file_ != INVALID_HANDLE_VALUE) {
                return path;
            }
            const DWORD error = GetLastError();
            if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS) {
                continue;
            }
            WriteFailure failure = Failed("CreateFileW", error);
            if (error == ERROR_ACCESS_DENIED || error == ERROR_WRITE_PROTECT) {
                failure.cause = WriteCause::kFolderNotWritable;
            }
            return failure;
        }
        return WriteFailure{WriteCause::kOther, "no free name for a temporary file"};
    }

    std::optional<WriteFailure> WriteTemporary(std::string_view bytes) override {
        while (!bytes.empty()) {
            const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1 << 20));
            DWORD put = 0;
            if (!WriteFile(file_, bytes.data(), chunk, &put, nullptr)) {
                return Failed("WriteFile", GetLastError());
            }
            bytes.remove_prefix(put);
        }
        return std::nullopt;
    }

    std::optional<WriteFailure> FlushTemporary() override {
        if (!FlushFileBuffers(file_)) {
            return Failed("FlushFileBuffers", GetLastError());
        }
        const HANDLE file = file_;
        file_ = INVALID_HANDLE_VALUE;
        if (!CloseHandle(file)) {
            return Failed("CloseHandle", GetLastError());
        }
        return std::nullopt;
    }

    std::optional<WriteFailure> ReplaceTarget(std::string_view target_view,
                                              std::string_view temporary_view,
                                              std::string_view backup_view) override {
        const std::wstring target = WidePath(target_view);
        const std::wstring temporary = WidePath(temporary_view);
        const std::wstring backup = WidePath(backup_view);
        // The old file goes to a backup name of its own first, so that an earlier backup is
        // replaced only once the new file is in place.
        const std::wstring staged = temporary + L".bak";
        DeleteFileW(staged.c_str());
        if (!ReplaceFileW(target.c_str(), temporary.c_str(), staged.c_str(),
                          REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr)) {
            const DWORD error = GetLastError();
            if (error == ERROR_UNABLE_TO_MOVE_REPLACEMENT_2) {
                // The old file has become the backup and the new one could not take its
                // place: put the old one back under its name.
                if (!MoveFileExW(staged.c_str(), target.c_str(), MOVEFILE_WRITE_THROUGH)) {
                    WriteFailure failure = Failed("ReplaceFileW", error);
                    failure.cause = WriteCause::kOther;
                    failure.detail += "; the file as it was is now " + Utf8Path(staged);
                    return failure;
                }
                return ReplaceFailed("ReplaceFileW", error, target);
            }
            // Some file systems (network shares among them) cannot replace a file this way.
            if (error != ERROR_INVALID_FUNCTION && error != ERROR_NOT_SUPPORTED) {
                // Whatever ReplaceFileW left under the backup's name while the file itself is
                // still in place is not a backup of anything.
                if (GetFileAttributesW(target.c_str()) != INVALID_FILE_ATTRIBUTES) {
                    DeleteFileW(staged.c_str());
                }
                return ReplaceFailed("ReplaceFileW", error, target);
            }
            if (auto failure = ReplaceByMoving(target, temporary, staged)) {
                return failure;
            }
        }
        // The new file is in place: a backup that cannot take its name is a loss we accept
        // rather than undo the player's change.
        if (!MoveFileExW(staged.c_str(), backup.c_str(),
                         MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
            DeleteFileW(staged.c_str());
        }
        return std::nullopt;
    }

    void RemoveTemporary(std::string_view temporary) override {
        CloseTemporary();
        DeleteFileW(WidePath(temporary).c_str());
    }

  private:
    // The replacement without ReplaceFileW: a copy of the old file as the backup, then the new
    // file moved over the old one. A file marked read-only is not replaced by the move (the
    // copy would carry the mark, the move would not respect it).
    static std::optional<WriteFailure> ReplaceByMoving(const std::wstring& target,
                                                       const std::wstring& temporary,
                                                       const std::wstring& staged) {
        if (MarkedReadOnly(target)) {
            return WriteFailure{WriteCause::kReadOnlyFile, "the file is marked read-only"};
        }
        if (!CopyFileW(target.c_str(), staged.c_str(), FALSE)) {
            return ReplaceFailed("CopyFileW", GetLastError(), target);
        }
        if (!MoveFileExW(temporary.c_str(), target.c_str(),
                         MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
            const DWORD error = GetLastError();
            DeleteFileW(staged.c_str());
            return ReplaceFailed("MoveFileExW", error, target);
        }
        return std::nullopt;
    }

    void CloseTemporary() {
        if (file_ != INVALID_HANDLE_VALUE) {
            CloseHandle(file_);
            file_ = INVALID_HANDLE_VALUE;
        }
    }

    HANDLE file_ = INVALID_HANDLE_VALUE;
};

}  // namespace

std::unique_ptr<WriteSteps> SystemWriteSteps() { return std::make_unique<Win32WriteSteps>(); }

}  // namespace configini
