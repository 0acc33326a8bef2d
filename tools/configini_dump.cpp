/*
 * Turns config files into JSON lines or check results, or changes one option in a file.
 * RunDumpTool picks the job from the first argument and hands it to DumpConfigs, CheckConfigs or
 * SetOption, whose result becomes the exit status. Dumping values and checking go through the
 * shared settings store, which is filled by load() before get() reads it; raw dumps and edits work
 * on the file's bytes and leave the store alone. Failures of a dump or check go to the normal
 * output in place of the file's result, while a refused edit goes to the error output.
 */
#include "configini_dump.h"

#include <string_view>
#include <unordered_set>
#include <variant>

#include "ansi_text.h"
#include "config_edit.h"
#include "config_file.h"
#include "config_write.h"
#include "configini.h"
#include "ini_reader.h"
#include "value_json.h"

namespace tools {
namespace {

constexpr std::string_view kUsage =
    "usage: configini_dump [--raw | --check] file.ini...\n"
    "       configini_dump --set file.ini SECTION OPTION VALUE\n"
    "Prints one JSON line per file: the sections, options and values that the\n"
    "settings store makes of it, or its failure message. --raw prints each\n"
    "option's raw text instead of its value. --check prints \"FILE: ok\" or\n"
    "\"FILE: \" and the message that the program would show, one line per file.\n"
    "The exit status is 0 when every file loaded, 1 otherwise.\n"
    "--set changes one option's value in the file and keeps every other byte, comments\n"
    "included; the file as it was stays beside it as file.ini.bak. VALUE is written as it\n"
    "stands in the file: r'C:\\Games\\uMod\\uMod.exe', True, 60 or ''. It prints nothing\n"
    "and exits 0 when the file was written; when it refuses, it prints why on one line\n"
    "to the error output, writes nothing and exits 1.\n";

// The message passes through JsonString because it can contain quotes, backslashes from a path or
// line breaks, which would otherwise break the one-line JSON object.
std::string Failure(std::string_view message) {
    return "{\"ok\":false,\"message\":" + JsonString(message) + "}";
}

// Writes the JSON line in pieces: a large config never exists as one string of JSON beside
// its values.
void WriteSections(const configini::SectionMap& sections, std::ostream& out) {
    constexpr std::size_t kChunk = 64 * 1024;
    JsonWriter json;
    // Clear() must follow the write, or the next flush would send the same text again.
    const auto flush = [&] {
        out.write(json.Written().data(), static_cast<std::streamsize>(json.Written().size()));
        json.Clear();
    };
    json.Append("{\"ok\":true,\"sections\":[");
    bool first_section = true;
    for (const auto& [section, options] : sections) {
        if (!first_section) {
            json.Append(",");
        }
        first_section = false;
        json.Append("[");
        json.Text(section);
        json.Append(",[");
        bool first_option = true;
        // Options go out as an array of [name, value] pairs rather than a JSON object, which keeps
        // the map's own order.
        for (const auto& [option, value] : options) {
            if (!first_option) {
                json.Append(",");
            }
            first_option = false;
            json.Pair(option, value);
            // The size is tested only after a whole pair, so kChunk is a threshold and not a
            // limit: one long value can take the buffer well past 64 KiB before it is flushed.
            if (json.Written().size() >= kChunk) {
                flush();
            }
        }
        json.Append("]]");
    }
    json.Append("]}\n");
    // Sends the remainder, which includes at least the closing brackets and the newline.
    flush();
}

// Loads the file under its own path as the name; true when it loaded.
bool WriteLoaded(const std::string& path, std::ostream& out) {
    try {
        configini::load(path, path);
    } catch (const configini::ConfigStoreError& error) {
        out << Failure(error.what()) << '\n';
        return false;
    }
    // The lookup uses the same name that load() was given above, and it runs only after a load
    // that did not throw. The map is reached through a pointer, so the sections are not copied for
    // printing.
    WriteSections(*std::get<const configini::SectionMap*>(configini::get(path)), out);
    return true;
}

// The INI dialect alone, with DEFAULT's options merged the way load() merges them, but every
// value left as its raw text.
bool WriteRaw(const std::string& path, std::ostream& out) {
    auto bytes = configini::ReadFileBytes(path);
    if (auto* failure = std::get_if<configini::ReadFailure>(&bytes)) {
        out << Failure(failure->description) << '\n';
        return false;
    }
    const std::string* content = std::get_if<std::string>(&bytes);
    // The read has a third outcome besides a failure and the bytes; here it counts as empty text,
    // whereas SetOption refuses it.
    const std::string text = content ? configini::DecodeAnsi(*content) : std::string();
    auto read = configini::ReadIni(text);
    if (auto* error = std::get_if<configini::IniError>(&read)) {
        out << Failure(error->description) << '\n';
        return false;
    }
    const auto& document = std::get<configini::IniDocument>(read);
    configini::SectionMap sections;
    for (const auto& section : document.sections) {
        configini::OptionMap& options = sections.InsertOrAssign(section.name, {});
        for (const auto& [option, raw] : section.options) {
            options.InsertOrAssign(option, std::string(raw));
        }
        // Defaults come after the section's own options and fill only the gaps, so the section
        // wins: with a=1 and b=2 in DEFAULT and a=9 in the section, the result is a=9 and b=2.
        for (const auto& [option, raw] : document.defaults) {
            if (!options.Contains(option)) {
                options.InsertOrAssign(option, std::string(raw));
            }
        }
    }
    WriteSections(sections, out);
    return true;
}

}  // namespace

// A file that fails sets the status to 1 but does not stop the loop, so each path still gets its
// line and a later success cannot reset the status.
int DumpConfigs(const std::vector<std::string>& paths, DumpMode mode, std::ostream& out) {
    int status = 0;
    for (const std::string& path : paths) {
        const bool ok = mode == DumpMode::kValues ? WriteLoaded(path, out) : WriteRaw(path, out);
        if (!ok) {
            status = 1;
        }
    }
    out.flush();
    return status;
}

int CheckConfigs(const std::vector<std::string>& paths, std::ostream& out) {
    int status = 0;
    for (const std::string& path : paths) {
        // Each file on its own, so that one path given twice is checked twice.
        configini::clear();
        try {
            // Every path is loaded under the one name "config", the name that SetOption's messages
            // also use.
            configini::load("config", path);
            out << path << ": ok\n";
        } catch (const configini::ConfigStoreError& error) {
            out << path << ": " << error.what() << '\n';
            status = 1;
        }
    }
    // Drops the last file's settings, so the store is left empty for whatever runs next in the
    // process.
    configini::clear();
    out.flush();
    return status;
}

// The order keeps a refusal harmless to the file: existence, reading and the edit in memory all
// come first, and WriteConfigSafely is reached only with a complete new text.
int SetOption(const std::string& path, const std::string& section, const std::string& option,
              const std::string& literal, std::ostream& err) {
    // Returns the exit status as well as printing, so each check can report and leave in one
    // statement.
    const auto refuse = [&](std::string_view reason) {
        err << reason << '\n';
        err.flush();
        return 1;
    };
    // The same words as the program's start-up notice for a file it cannot load.
    if (!configini::PathExists(path)) {
        return refuse("Config 'config' is not found at '" + path + "'.");
    }
    const auto unable_to_read = [&](std::string_view why) {
        return "Unable to read config 'config' at '" + path + "': " + std::string(why) + ".";
    };
    auto read = configini::ReadFileBytes(path);
    if (auto* failure = std::get_if<configini::ReadFailure>(&read)) {
        return refuse(unable_to_read(failure->description));
    }
    const std::string* bytes = std::get_if<std::string>(&read);
    if (!bytes) {
        return refuse(unable_to_read("it is a folder, or another program holds it locked"));
    }
    auto edited = configini::EditOption(*bytes, section, option, literal, path);
    if (auto* refusal = std::get_if<configini::Refusal>(&edited)) {
        return refuse(refusal->reason);
    }
    // The bytes that the edit was based on go along with the new text, so both must come from the
    // same read.
    if (auto refusal = configini::WriteConfigSafely(path, *bytes, std::get<std::string>(edited))) {
        return refuse(refusal->reason);
    }
    return 0;
}

// Status 2 means the command line itself was wrong, which keeps it apart from the 1 of a file that
// failed or an edit that was refused.
int RunDumpTool(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err) {
    if (!arguments.empty() && arguments.front() == "--set") {
        // Five counts "--set" itself plus the file, section, option and value; an empty VALUE
        // still has to be passed as an argument.
        if (arguments.size() != 5) {
            err << kUsage;
            return 2;
        }
        return SetOption(arguments[1], arguments[2], arguments[3], arguments[4], err);
    }
    std::vector<std::string> paths = arguments;
    std::string mode;
    // Only the first argument is tested for a mode, so "--raw" after a file name is taken as
    // another path. The mode is removed from the list, and if nothing remains the usage text is
    // printed.
    if (!paths.empty() && (paths.front() == "--raw" || paths.front() == "--check")) {
        mode = paths.front();
        paths.erase(paths.begin());
    }
    if (paths.empty()) {
        err << kUsage;
        return 2;
    }
    if (mode == "--check") {
        return CheckConfigs(paths, out);
    }
    return DumpConfigs(paths, mode == "--raw" ? DumpMode::kRawTexts : DumpMode::kValues, out);
}

}  // namespace tools
