#pragma once
// The file operations that WriteConfigSafely is made of, one interface so that a test can make
// any step fail. config_write_posix.cpp and config_write_win32.cpp hold the real ones.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "refusal.h"

namespace configini {

// What stopped a step, sorted by what a player can do about it.
enum class WriteCause {
    kReadOnlyFile,       // the file is marked read-only
    kFolderNotWritable,  // no new file may be made in its folder
    kHeldOpen,           // another program holds the file open and will not let it go
    kDiskFull,
    kMissing,            // the file is not there (any more)
    kOther,
};

struct WriteFailure {
    WriteCause cause = WriteCause::kOther;
    std::string detail;  // the failing call and the system's own words, for kOther
};

class WriteSteps {
  public:
    virtual ~WriteSteps() = default;

    // Every byte of the file as it is now.
    virtual std::variant<std::string, WriteFailure> ReadTarget(std::string_view target) = 0;
    // Makes a new, empty file with a name of its own in the target's folder and keeps it open
    // for writing; its path.
    virtual std::variant<std::string, WriteFailure> CreateTemporary(std::string_view target) = 0;
    virtual std::optional<WriteFailure> WriteTemporary(std::string_view bytes) = 0;
    // Puts what was written on the disk, then closes the temporary file.
    virtual std::optional<WriteFailure> FlushTemporary() = 0;
    // The temporary file takes the target's name in one step; the target as it was becomes
    // `backup`. On failure the target and any earlier `backup` are as they were.
    virtual std::optional<WriteFailure> ReplaceTarget(std::string_view target,
                                                      std::string_view temporary,
                                                      std::string_view backup) = 0;
    // Closes the temporary file if it is still open and deletes it. Best effort: there is
    // nothing more to do about a temporary file that cannot be deleted.
    virtual void RemoveTemporary(std::string_view temporary) = 0;
};

// The operating system's own steps.
std::unique_ptr<WriteSteps> SystemWriteSteps();

// WriteConfigSafely over the given steps.
std::optional<Refusal> WriteConfigWith(WriteSteps& steps, std::string_view path,
                                       std::string_view read_bytes, std::string_view new_bytes);

// The reason a player reads for a failure of one of the steps on the file named `name`.
std::string ExplainWriteFailure(std::string_view name, const WriteFailure& failure);

}  // namespace configini
