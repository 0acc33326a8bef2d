#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "config_file.h"

namespace configini {
namespace {

std::string SystemError(const char* call, int error) {
    return std::string(call) + " failed: " + std::strerror(error);
}

// A file descriptor that closes itself.
class Descriptor {
  public:
    explicit Descriptor(int fd) : fd_(fd) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor() {
        if (fd_ >= 0) {
            close(fd_);
        }
    }
    int get() const { return fd_; }

  private:
    int fd_;
};

}  // namespace

bool PathExists(std::string_view path) {
    struct stat facts {};
    return stat(std::string(path).c_str(), &facts) == 0;
}

std::variant<std::string, NotReadable, ReadFailure> ReadFileBytes(std::string_view path) {
    const Descriptor file(open(std::string(path).c_str(), O_RDONLY | O_CLOEXEC));
    if (file.get() < 0) {
        return NotReadable{};
    }
    struct stat facts {};
    if (fstat(file.get(), &facts) != 0) {
        return ReadFailure{SystemError("fstat", errno)};
    }
    // A folder opens here but not on Windows; it counts as unreadable on both.
    if (S_ISDIR(facts.st_mode)) {
        return NotReadable{};
    }
    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(facts.st_size));  // one block, no regrowing copies
    char buffer[1 << 16];
    for (;;) {
        const ssize_t got = read(file.get(), buffer, sizeof buffer);
        if (got == 0) {
            return bytes;
        }
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            return ReadFailure{SystemError("read", errno)};
        }
        bytes.append(buffer, static_cast<std::size_t>(got));
    }
}

std::variant<FileFactsRaw, ReadFailure> StatPath(std::string_view path) {
    struct stat facts {};
    if (stat(std::string(path).c_str(), &facts) != 0) {
        return ReadFailure{SystemError("stat", errno)};
    }
    return FileFactsRaw{
        static_cast<std::int64_t>(facts.st_size),
        static_cast<double>(facts.st_mtim.tv_sec) +
            static_cast<double>(facts.st_mtim.tv_nsec) / 1e9,
    };
}

}  // namespace configini
