#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <string>
#include <variant>

#include "ansi_text.h"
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

namespace {

// Opens the file and hands `take` each piece of it as it is read, until `take` returns false;
// `size` is told the file's size first. Nothing when the file was read.
template <typename Size, typename Take>
std::optional<std::variant<NotReadable, ReadFailure>> ReadPieces(std::string_view path,
                                                                   Size size, Take take) {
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
    size(static_cast<std::size_t>(facts.st_size));
    char buffer[1 << 16];
    for (;;) {
        const ssize_t got = read(file.get(), buffer, sizeof buffer);
        if (got == 0) {
            return std::nullopt;
        }
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            return ReadFailure{SystemError("read", errno)};
        }
        if (!take(std::string_view(buffer, static_cast<std::size_t>(got)))) {
            return std::nullopt;
        }
    }
}

template <typename Text>
std::variant<std::string, NotReadable, ReadFailure> Result(
    Text text, std::optional<std::variant<NotReadable, ReadFailure>> failure) {
    if (!failure) {
        return text;
    }
    return std::visit([](auto& why) -> std::variant<std::string, NotReadable, ReadFailure> {
        return why;
    }, *failure);
}

}  // namespace

std::variant<std::string, NotReadable, ReadFailure> ReadFileBytes(std::string_view path) {
    std::string bytes;
    auto failure = ReadPieces(
        path, [&](std::size_t size) { bytes.reserve(size); },  // one block, no regrowing
        [&](std::string_view piece) {
            bytes.append(piece);
            return true;
        });
    return Result(std::move(bytes), std::move(failure));
}

std::optional<std::variant<NotReadable, ReadFailure>> ReadFileLines(
    std::string_view path, const std::function<bool(std::string_view)>& take) {
    std::string text;  // decoded and not yet handed over: at most a piece and a line
    bool going = true;
    auto failure = ReadPieces(
        path, [](std::size_t) {},
        [&](std::string_view piece) {
            const std::size_t from = text.size();
            AppendDecodedAnsi(text, piece);
            const std::size_t last = std::string_view(text).substr(from).rfind('\n');
            if (last == std::string_view::npos) {
                return true;  // no line has ended yet
            }
            const std::size_t end = from + last + 1;
            going = take(std::string_view(text).substr(0, end));
            text.erase(0, end);
            return going;
        });
    if (!failure && going && !text.empty()) {
        take(text);
    }
    return failure;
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
