/*
 * Replaces a file's content through a temporary file, and turns each way this can fail into a
 * sentence for the player. WriteConfigWith fixes the order of the steps: create, write, flush,
 * compare, replace. The system calls sit behind WriteSteps, so the order and the messages are the
 * same whichever implementation is passed in. Once the temporary file exists, every failure goes
 * through one exit that removes it.
 */
#include "config_write.h"

#include <string>

#include "config_write_steps.h"

namespace configini {
namespace {

// The file's own name, as the player knows it ("config.ini"), for the messages.
std::string_view FileNameOf(std::string_view path) {
    // Both separators count: "C:\games/config.ini" gives "config.ini". The result is a view into
    // `path` and must not outlive it.
    const std::size_t slash = path.find_last_of("/\\");
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

std::string ChangedElsewhere(std::string_view name) {
    return std::string(name) +
           " was changed by another program since it was read; nothing was written.";
}

}  // namespace

// Only kOther shows `failure.detail`; the other causes have wording of their own.
std::string ExplainWriteFailure(std::string_view name, const WriteFailure& failure) {
    const std::string file(name);
    switch (failure.cause) {
        case WriteCause::kReadOnlyFile:
            return file + " is read-only, so it cannot be replaced; clear \"Read-only\" in its "
                          "properties and try again. Nothing was written.";
        case WriteCause::kFolderNotWritable:
            return "The folder that holds " + file +
                   " does not let new files be made in it, so " + file +
                   " cannot be replaced safely; nothing was written.";
        case WriteCause::kHeldOpen:
            return file + " is open in another program that does not let it be replaced; close "
                          "it and try again";
        case WriteCause::kDiskFull:
            return "The disk that holds " + file +
                   " is full; free some space and try again. Nothing was written.";
        // The bytes to compare were read earlier, so a file that is gone now counts as another
        // program's change.
        case WriteCause::kMissing:
            return ChangedElsewhere(name);
        case WriteCause::kOther:
            break;
    }
    return file + " could not be written: " + failure.detail + ". Nothing was written.";
}

std::optional<Refusal> WriteConfigWith(WriteSteps& steps, std::string_view path,
                                       std::string_view read_bytes, std::string_view new_bytes) {
    const std::string_view name = FileNameOf(path);
    // A failure here returns directly, because there is no temporary file to remove yet.
    auto created = steps.CreateTemporary(path);
    if (auto* failure = std::get_if<WriteFailure>(&created)) {
        return Refusal{ExplainWriteFailure(name, *failure)};
    }
    const std::string temporary = std::get<std::string>(std::move(created));
    const auto give_up = [&](std::string reason) {
        steps.RemoveTemporary(temporary);
        return Refusal{std::move(reason)};
    };
    if (auto failure = steps.WriteTemporary(new_bytes)) {
        return give_up(ExplainWriteFailure(name, *failure));
    }
    // The flush has to come before the replacement, or a power cut could leave the file's name on
    // data that never reached the disk.
    if (auto failure = steps.FlushTemporary()) {
        return give_up(ExplainWriteFailure(name, *failure));
    }
    // The file is compared only now, with the new bytes ready on the disk, so that the time
    // in which another program's change could still be lost is as short as it can be.
    auto now = steps.ReadTarget(path);
    if (auto* failure = std::get_if<WriteFailure>(&now)) {
        return give_up(ExplainWriteFailure(name, *failure));
    }
    // Compared byte for byte, so even a changed line break refuses the write.
    if (std::get<std::string>(now) != read_bytes) {
        return give_up(ChangedElsewhere(name));
    }
    if (auto failure = steps.ReplaceTarget(path, temporary, std::string(path) + ".bak")) {
        return give_up(ExplainWriteFailure(name, *failure));
    }
    // The temporary file now stands under the target's name, so nothing is left to remove.
    return std::nullopt;
}

std::optional<Refusal> WriteConfigSafely(std::string_view path, std::string_view read_bytes,
                                         std::string_view new_bytes) {
    const auto steps = SystemWriteSteps();
    return WriteConfigWith(*steps, path, read_bytes, new_bytes);
}

}  // namespace configini
