// The steps of a safe write outside Windows: the developer tools and the native tests use them.
// rename() replaces a file in one step; the old file is kept by giving it a second name (a hard
// link) before the rename, so that the file never stops being there under its own name.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <string>

#include "config_write_steps.h"

namespace configini {
namespace {

WriteFailure Failed(const char* call, int error) {
    WriteFailure failure;
    failure.detail = std::string(call) + " failed: " + std::strerror(error);
    switch (error) {
        case ENOSPC:
        case EDQUOT:
            failure.cause = WriteCause::kDiskFull;
            break;
        case ENOENT:
            failure.cause = WriteCause::kMissing;
            break;
        case EROFS:
            failure.cause = WriteCause::kReadOnlyFile;
            break;
        default:
            failure.cause = WriteCause::kOther;
            break;
    }
    return failure;
}

std::string FolderOf(std::string_view path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string_view::npos) {
        return ".";
    }
    return slash == 0 ? "/" : std::string(path.substr(0, slash));
}

// A name no other write uses at the same time: this process's id and a count, tried until one
// is free (O_EXCL makes the check and the creation one step).
std::string TemporaryName(std::string_view target) {
    static std::atomic<unsigned> count{0};
    return std::string(target) + "." + std::to_string(::getpid()) + "-" +
           std::to_string(count.fetch_add(1)) + ".tmp";
}

class PosixWriteSteps final : public WriteSteps {
  public:
    ~PosixWriteSteps() override { CloseTemporary(); }

    std::variant<std::string, WriteFailure> ReadTarget(std::string_view target) override {
        const int fd = ::open(std::string(target).c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            return Failed("open", errno);
        }
        std::string bytes;
        char buffer[1 << 16];
        for (;;) {
            const ssize_t got = ::read(fd, buffer, sizeof buffer);
            if (got == 0) {
                break;
            }
            if (got < 0) {
                if (errno == EINTR) {
                    continue;
                }
                const int error = errno;
                ::close(fd);
                return Failed("read", error);
            }
            bytes.append(buffer, static_cast<std::size_t>(got));
        }
        ::close(fd);
        return bytes;
    }

    std::variant<std::string, WriteFailure> CreateTemporary(std::string_view target) override {
        // The new file gets the old one's permissions, as a file replaced in place would keep.
        mode_t mode = 0644;
        struct stat facts {};
        if (::stat(std::string(target).c_str(), &facts) == 0) {
            mode = facts.st_mode & 07777;
        }
        for (unsigned attempt = 0; attempt < 100; ++attempt) {
            std::string path = TemporaryName(target);
            fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
            if (fd_ >= 0) {
                ::fchmod(fd_, mode);
                return path;
            }
            const int error = errno;
            if (error == EEXIST) {
                continue;
            }
            WriteFailure failure = Failed("open", error);
            if (error == EACCES || error == EPERM || error == EROFS) {
                failure.cause = WriteCause::kFolderNotWritable;
            }
            return failure;
        }
        return WriteFailure{WriteCause::kOther, "no free name for a temporary file"};
    }

    std::optional<WriteFailure> WriteTemporary(std::string_view bytes) override {
        while (!bytes.empty()) {
            const ssize_t put = ::write(fd_, bytes.data(), bytes.size());
            if (put < 0) {
                if (errno == EINTR) {
                    continue;
                }
                return Failed("write", errno);
            }
            bytes.remove_prefix(static_cast<std::size_t>(put));
        }
        return std::nullopt;
    }

    std::optional<WriteFailure> FlushTemporary() override {
        if (::fsync(fd_) != 0) {
            return Failed("fsync", errno);
        }
        const int fd = fd_;
        fd_ = -1;
        // close() is where some file systems report a write they could not make.
        if (::close(fd) != 0) {
            return Failed("close", errno);
        }
        return std::nullopt;
    }

    std::optional<WriteFailure> ReplaceTarget(std::string_view target_view,
                                              std::string_view temporary_view,
                                              std::string_view backup_view) override {
        const std::string target(target_view);
        const std::string temporary(temporary_view);
        const std::string backup(backup_view);
        struct stat facts {};
        if (::stat(target.c_str(), &facts) != 0) {
            return Failed("stat", errno);
        }
        // rename() would replace a file nobody may write to; Windows refuses to, and so do we.
        if ((facts.st_mode & 0222) == 0) {
            return WriteFailure{WriteCause::kReadOnlyFile, "the file has no write permission"};
        }
        // The old file's second name is staged under a name of its own, so that an earlier
        // backup stays as it is until the replacement has happened.
        const std::string staged = temporary + ".bak";
        ::unlink(staged.c_str());
        if (::link(target.c_str(), staged.c_str()) != 0) {
            return Failed("link", errno);
        }
        if (::rename(temporary.c_str(), target.c_str()) != 0) {
            const int error = errno;
            ::unlink(staged.c_str());
            return Failed("rename", error);
        }
        // The new file is in place: a backup that cannot take its name is a loss we accept
        // rather than undo the player's change.
        // rename() leaves both names when they already name one file (a backup that was a
        // link to the target), hence the unlink either way.
        ::rename(staged.c_str(), backup.c_str());
        ::unlink(staged.c_str());
        // The renames themselves reach the disk only with the folder.
        const int folder = ::open(FolderOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (folder >= 0) {
            ::fsync(folder);
            ::close(folder);
        }
        return std::nullopt;
    }

    void RemoveTemporary(std::string_view temporary) override {
        CloseTemporary();
        ::unlink(std::string(temporary).c_str());
    }

  private:
    void CloseTemporary() {
        if (fd_ >= 0) {
            ::close(fd_);
            fd_ = -1;
        }
    }

    int fd_ = -1;
};

}  // namespace

std::unique_ptr<WriteSteps> SystemWriteSteps() { return std::make_unique<PosixWriteSteps>(); }

}  // namespace configini
