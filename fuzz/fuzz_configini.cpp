// Feeds arbitrary bytes through everything that reads config.ini: the code page decoding, the
// INI reader (whole and line by line, which must agree), and the literal parser (with and
// without its shortcut, which must agree) on every raw value and on the whole text at once.
// Any crash, hang, sanitizer report or broken invariant is a finding.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "ansi_text.h"
#include "ini_reader.h"
#include "literal_parser.h"

namespace {

// Errors must say something: their text ends up in the user's notice. The shortcut for common
// forms must give what the full parser gives, value for value.
void ParseValue(std::string_view text) {
    auto parsed = configini::ParseLiteral(text);
    if (auto* error = std::get_if<configini::LiteralError>(&parsed)) {
        if (error->description.empty()) {
            std::abort();
        }
    }
    const auto in_full = configini::ParseLiteralInFull(text);
    if (parsed.index() != in_full.index()) {
        std::abort();
    }
    if (const auto* value = std::get_if<configini::SettingValue>(&parsed)) {
        if (!(*value == std::get<configini::SettingValue>(in_full))) {
            std::abort();
        }
    }
}

// Everything a reader hands over, in order, copied at once.
class Recorder final : public configini::IniHandler {
  public:
    void OnSection(std::string_view name) override {
        events_.append("[").append(name).append("]\n");
    }
    void OnOption(std::string_view name, std::string_view value, bool in_default) override {
        events_.append(in_default ? "D " : "O ").append(name).append("=").append(value);
        events_ += '\0';
    }
    void OnEnd() override { events_ += "end"; }
    const std::string& Events() const { return events_; }

  private:
    std::string events_;
};

// What the reader makes of `text`: its events, then its error if any.
std::string ReadWhole(std::string_view text) {
    Recorder recorder;
    const auto error = configini::ReadIni(text, recorder);
    return recorder.Events() + "|" + (error ? error->description : "");
}

// The same, handed over one line at a time as a file is read, each line in a buffer that is
// overwritten once the reader has it: it must come out exactly the same.
std::string ReadLineByLine(std::string_view text) {
    Recorder recorder;
    configini::IniReader reader(recorder);
    std::string buffer;
    std::optional<configini::IniError> error;
    for (std::size_t at = 0; at < text.size() && !error;) {
        const std::size_t lf = text.find('\n', at);
        const std::size_t end = lf == std::string_view::npos ? text.size() : lf + 1;
        buffer.assign(text.substr(at, end - at));
        error = reader.Read(buffer);
        buffer.assign(buffer.size(), '\x01');
        at = end;
    }
    if (!error) {
        error = reader.Finish();
    }
    return recorder.Events() + "|" + (error ? error->description : "");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text =
        configini::DecodeAnsi(std::string_view(reinterpret_cast<const char*>(data), size));
    ParseValue(text);
    if (ReadWhole(text) != ReadLineByLine(text)) {
        std::abort();
    }
    auto read = configini::ReadIni(text);
    if (auto* error = std::get_if<configini::IniError>(&read)) {
        if (error->description.empty()) {
            std::abort();
        }
        return 0;
    }
    const auto& document = std::get<configini::IniDocument>(read);
    for (const auto& [name, raw] : document.defaults) {
        ParseValue(raw);
    }
    for (const auto& section : document.sections) {
        if (section.name.empty()) {
            std::abort();  // a header has at least one character between its brackets
        }
        for (const auto& [name, raw] : section.options) {
            if (name.empty()) {
                std::abort();  // a nameless option fails the read
            }
            ParseValue(raw);
        }
    }
    return 0;
}
