/*
 * Makes the decisions around listing, starting and ending programs, while the system's side comes
 * in as functions or leaves as text. CollectListing pulls steps from `next` and files each process
 * through RecordProcess; StartWithConsent chooses between two ways to start. No state outlives a
 * call.
 */
#include "process/process_services.h"

#include <utility>

namespace process {

void RecordProcess(ProcessSnapshot& snapshot, std::string_view image_name, std::uint32_t pid,
                   std::optional<std::string_view> only) {
    if (only && *only != image_name) {
        return;
    }
    // try_emplace leaves an existing entry alone, so a repeated name is overwritten by hand: ids
    // 10 and then 20 leave 20.
    auto [it, inserted] = snapshot.try_emplace(std::string(image_name), pid);
    if (!inserted) {
        it->second = pid;
    }
}

Listing CollectListing(const std::function<EnumerationStep()>& next,
                       std::optional<std::string_view> only) {
    ProcessSnapshot snapshot;
    for (;;) {
        EnumerationStep step = next();
        if (auto* process = std::get_if<ListedProcess>(&step)) {
            RecordProcess(snapshot, process->image_name, process->pid, only);
        } else if (auto* failure = std::get_if<ListingFailure>(&step)) {
            return std::move(*failure);
        } else {
            return snapshot;
        }
    }
}

bool IsQuotableImageName(std::string_view name) {
    if (name.empty()) {
        return false;
    }
    // The characters Windows refuses in file names; '*' and '?' matter most, since taskkill
    // would take them as wildcards and end processes of other names.
    constexpr std::string_view kRefused = "\"/\\<>:|?*";
    // Read as unsigned: where char is signed, the bytes of a non-ASCII UTF-8 letter would be
    // negative and refused as control characters.
    for (unsigned char c : name) {
        if (c < 0x20 || kRefused.find(static_cast<char>(c)) != std::string_view::npos) {
            return false;
        }
    }
    return true;
}

std::optional<std::string> KillCommandLine(std::string_view name) {
    if (!IsQuotableImageName(name)) {
        return std::nullopt;
    }
    std::string line = "taskkill.exe /F /IM \"";
    line += name;
    line += '"';
    return line;
}

StartResult StartWithConsent(const std::function<StartAttempt()>& create,
                             const std::function<StartAttempt()>& consent) {
    StartAttempt attempt = create();
    // Kept before `attempt` is overwritten: a cancellation counts as declined only when it came
    // from `consent`, not from `create`.
    const bool asked = attempt.error == kErrorElevationRequired;
    if (asked) {
        attempt = consent();
    }
    if (attempt.error == 0) {
        return StartedProcess{attempt.pid};
    }
    return StartFailure{std::move(attempt.message), asked && attempt.error == kErrorCancelled};
}

std::string JoinFolderAndName(std::string_view folder, std::string_view name) {
    std::string path(folder);
    path += '\\';
    path += name;
    return path;
}

std::string CommandLineOf(std::string_view path, std::string_view arguments) {
    std::string line = "\"";
    line += path;
    line += '"';
    // The arguments stay outside the quotes, so several remain separate: C:\a b\x.exe with -w -h
    // becomes "C:\a b\x.exe" -w -h.
    if (!arguments.empty()) {
        line += ' ';
        line += arguments;
    }
    return line;
}

}  // namespace process
