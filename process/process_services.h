#pragma once
// What the program knows about other programs: their image names (the file name of the
// executable, compared exactly, case included) and, for each name, one process id.

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace process {

// One entry per distinct image name; when several processes share a name, the one listed last
// wins. Callers only ever ask whether a name is present and how many entries there are.
using ProcessSnapshot = std::map<std::string, std::uint32_t, std::less<>>;

struct ListingFailure {
    std::string message;
    bool operator==(const ListingFailure&) const = default;
};

// A listing hands back its failure in place of a snapshot; never a partial snapshot.
using Listing = std::variant<ProcessSnapshot, ListingFailure>;

struct StartFailure {
    std::string message;
    // The program needs administrator rights, and the player declined Windows' request for
    // them: no fault of the path, and nothing to ask again by itself.
    bool declined = false;
    bool operator==(const StartFailure&) const = default;
};

// A program just started: its process, which may not be listed yet.
struct StartedProcess {
    std::uint32_t pid = 0;
    bool operator==(const StartedProcess&) const = default;
};

using StartResult = std::variant<StartedProcess, StartFailure>;

// The system's answers that the start with consent tells apart.
inline constexpr std::uint32_t kErrorElevationRequired = 740;  // ERROR_ELEVATION_REQUIRED
inline constexpr std::uint32_t kErrorCancelled = 1223;         // ERROR_CANCELLED

// One way of starting a program, as the system answered it: the new process (its id may be 0
// when the system hands none back), or its error code with the message that tells it.
struct StartAttempt {
    std::uint32_t pid = 0;
    std::uint32_t error = 0;  // 0: started
    std::string message;
};

// Starts through `create`, a plain process start. A program whose manifest asks for
// administrator rights is refused that way to a program without them: it is then started once
// through `consent`, the shell's way, which asks the player in Windows' consent prompt. A
// prompt the player declines is a failure marked `declined`.
StartResult StartWithConsent(const std::function<StartAttempt()>& create,
                             const std::function<StartAttempt()>& consent);

// How a process's top-level windows answered one check.
enum class WindowsAnswer {
    NoWindow,  // it has none: never hung
    Answered,  // at least one answered
    NoAnswer,  // it has some, and none answered
};

// One step of walking the process list: a process, the end of the list, or a failure.
struct ListedProcess {
    std::string image_name;
    std::uint32_t pid = 0;
};
struct EndOfList {};
using EnumerationStep = std::variant<ListedProcess, EndOfList, ListingFailure>;

// Walks the list through `next` until its end and gathers the snapshot (with `only`, of that
// image name alone). A failure at any step discards what was gathered and is returned instead.
Listing CollectListing(const std::function<EnumerationStep()>& next,
                       std::optional<std::string_view> only);

// Records one listed process into `snapshot`. With `only` given, processes of other image names
// are left out, so a narrow listing holds at most that one name.
void RecordProcess(ProcessSnapshot& snapshot, std::string_view image_name, std::uint32_t pid,
                   std::optional<std::string_view> only);

// True when `name` can stand between double quotes on a command line as one image name: not
// empty, and free of control characters and of the characters that Windows refuses in file
// names (double quote, slashes, backslash, < > : | ? *). No process can bear such a name, so
// refusing them loses nothing.
bool IsQuotableImageName(std::string_view name);

// The command line that ends every process of image name `name` by force, or nothing when the
// name cannot be quoted safely.
std::optional<std::string> KillCommandLine(std::string_view name);

// The path of `name` inside `folder`: the folder as given, a backslash, the name.
std::string JoinFolderAndName(std::string_view folder, std::string_view name);

// The command line that starts the program at `path` with `arguments`: the path in double
// quotes, so a path with spaces such as C:\Program Files\x.exe can never start C:\Program.exe
// instead, then a blank and the arguments as written (no blank when there are none).
std::string CommandLineOf(std::string_view path, std::string_view arguments);

}  // namespace process
