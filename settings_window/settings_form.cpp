/*
 * Converts between the parsed sections of config.ini and the text fields and tick boxes of a
 * settings form. ShowSettings fills the form and gathers into one message the values that have no
 * place in it. PlanSave goes the other way: it checks the form and returns either the first fault,
 * with the control it belongs to, or the list of edits. An edit is planned only where the file
 * does not already say what the form says. OpenSettings runs one after the other, so a fault that
 * would stop a save is known as soon as the form is filled. No state is kept between calls.
 */
#include "settings_window/settings_form.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <type_traits>

#include "libs/configini/ansi_text.h"
#include "libs/configini/literal_writer.h"
#include "settings_window/control_ids.h"
#include "settings_window/text_literal.h"
#include "supervision/loop_settings.h"
#include "supervision/tool_arguments.h"
#include "supervision/tool_profile.h"

namespace settings_window {
namespace {

using configini::SectionMap;
using configini::SettingValue;

// Reading and planning share these constants, so the option an edit names is the one its old value
// was read from.
constexpr std::string_view kPathSection = "path";
constexpr std::string_view kKeepAliveSection = "keepalive";
constexpr std::string_view kSettingsSection = "settings";
constexpr std::string_view kArgumentsSection = "arguments";
constexpr std::string_view kActive = "active";
constexpr std::string_view kInterval = "interval";
constexpr std::string_view kHangTime = "restart_hung_after";
constexpr std::string_view kUmodWorkaround = "umod_cant_start_gwlauncher_workaround";
constexpr std::string_view kCloseOnQuit = "close_all_executables_on_exit";
constexpr std::string_view kToolboxInEachClient = "gwtoolbox_in_each_client";

// The value as the program reads it: nothing for a missing line. Option names are stored as
// the store matches them, in lower case.
const SettingValue* Find(const SectionMap& sections, std::string_view section,
                         std::string_view option) {
    const configini::OptionMap* options = sections.Find(section);
    // A missing section and a missing option both give nullptr, so callers cannot tell them apart
    // and need not.
    return options == nullptr ? nullptr : options->Find(option);
}

// The value, or the empty value for a missing line: how the program itself takes it.
SettingValue ValueOf(const SectionMap& sections, std::string_view section,
                     std::string_view option) {
    const SettingValue* value = Find(sections, section, option);
    return value == nullptr ? SettingValue{} : *value;
}

// A number that is a whole number of seconds the window can show: an integer, or a float
// without a fraction (60.0).
std::optional<std::int64_t> WholeNumber(const SettingValue& value) {
    // Zero and negative integers pass as well. An interval of -5 is therefore shown as it stands,
    // and WholeNumberText turns it down when the form is checked.
    if (const auto* integer = std::get_if<std::int64_t>(&value.v)) {
        return *integer;
    }
    // Casting a double outside the integer's range is undefined, so the bounds stop a little short
    // of 2^63 (about 9.22e18). 60.0 gives 60, 60.5 fails the trunc test, and NaN and the
    // infinities fail isfinite.
    if (const auto* real = std::get_if<double>(&value.v)) {
        // 2^63 is the first double past the integers' range.
        if (std::isfinite(*real) && std::trunc(*real) == *real && *real > -9.2e18 &&
            *real < 9.2e18) {
            return static_cast<std::int64_t>(*real);
        }
    }
    return std::nullopt;
}

// Wider than WholeNumber: a fraction and a BigInt count here too, which keeps NotShownAsNumber
// from calling them "not a number".
bool IsNumber(const SettingValue& value) {
    return std::holds_alternative<std::int64_t>(value.v) ||
           std::holds_alternative<double>(value.v) ||
           std::holds_alternative<configini::BigInt>(value.v);
}

// Why a value that is there cannot be shown in a number field.
std::string_view NotShownAsNumber(const SettingValue* value) {
    // Expects a value WholeNumber has already turned down; a plain integer passed here would be
    // called "not a whole number".
    if (value == nullptr) {
        return "missing";
    }
    if (value->IsNone()) {
        return "None";
    }
    return IsNumber(*value) ? "not a whole number" : "not a number";
}

// Collects one entry for each field that could not be filled and joins them into one sentence, for
// example "interval (missing), hang time (not a number)". Entries keep the order in which they
// were added.
class NotShown {
  public:
    void Add(std::string_view field, std::string_view why) {
        text_ += text_.empty() ? "" : ", ";
        text_ += field;
        text_ += " (";
        text_ += why;
        text_ += ')';
    }
    std::string Message() const {
        if (text_.empty()) {
            // Nothing collected must give an empty message, because OpenSettings tests for that
            // before joining it to a fault.
            return {};
        }
        return "config.ini holds values this window cannot show; their fields start empty: " +
               text_ + ".";
    }

  private:
    std::string text_;
};

// The early returns leave the path as ToolField starts it. All but one of them add a note for the
// user; the exception is an empty path on an optional tool, which is a valid setting and only
// clears the tick.
void ShowTool(std::size_t index, const SettingValue* value, ToolField& field, NotShown& not_shown) {
    const bool optional = supervision::kToolProfiles[index].optional;
    const std::string what = std::string(kToolNames[index]) + " path";
    if (value == nullptr) {
        not_shown.Add(what, "missing");
        return;
    }
    if (value->IsNone()) {
        not_shown.Add(what, "None");
        return;
    }
    const configini::Text* text = value->AsText();
    if (text == nullptr) {
        not_shown.Add(what, "not a text");
        return;
    }
    if (text->empty()) {
        // An empty path switches an optional tool off; GW Launcher cannot be switched off.
        if (optional) {
            field.used = false;
        } else {
            not_shown.Add(what, "empty");
        }
        return;
    }
    // Shown as stored, without any check. Whether it is a full path to an existing .exe is decided
    // by CheckToolPath.
    field.path = std::string(text->View());
}

// As the program takes them: missing, None and the empty text all mean no arguments; anything
// but a text it refuses with a warning.
void ShowArguments(std::size_t index, const SettingValue* value, ToolField& field,
                   NotShown& not_shown) {
    if (value == nullptr) {
        return;
    }
    const supervision::ToolArguments judged = supervision::JudgeArguments(*value);
    if (judged.not_a_text) {
        not_shown.Add(std::string(kToolNames[index]) + " arguments", "not a text");
        return;
    }
    field.arguments = judged.text;
}

// Unlike the hang time, a missing interval is reported, since the field then starts empty and
// PlanSave accepts nothing below 1.
std::string ShowInterval(const SettingValue* value, NotShown& not_shown) {
    if (value != nullptr) {
        if (const std::optional<std::int64_t> whole = WholeNumber(*value)) {
            return std::to_string(*whole);
        }
    }
    not_shown.Add("interval", NotShownAsNumber(value));
    return {};
}

std::string ShowHangTime(const SettingValue* value, NotShown& not_shown) {
    if (value == nullptr) {
        return {};
    }
    const supervision::HangTime judged = supervision::JudgeHangTime(*value);
    // Off has two kinds here: a value that is no number is reported, while the others leave the
    // field empty without a note.
    if (!judged.seconds) {
        if (judged.not_a_number) {
            not_shown.Add("hang time", "not a number");
        }
        return {};  // off
    }
    // Takes the number from the file's value, not from judged.seconds, so the user sees what the
    // line says. A fraction that counts as on has no form in the field and is reported.
    if (const std::optional<std::int64_t> whole = WholeNumber(*value)) {
        return std::to_string(*whole);
    }
    not_shown.Add("hang time", "not a whole number");
    return {};
}

// ---- Save's checks

std::string_view Trimmed(std::string_view text) {
    constexpr std::string_view kBlanks = " \t";
    const std::size_t first = text.find_first_not_of(kBlanks);
    if (first == std::string_view::npos) {
        return {};
    }
    // For two blanks, "ab" and one blank, first is 2 and the last non-blank is 3, so 3 - 2 + 1 = 2
    // characters are kept.
    return text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
}

// A path as pasted from Explorer's "Copy as path" comes in double quotes: they are no part of it.
std::string_view Unquoted(std::string_view text) {
    text = Trimmed(text);
    // A lone quote is both front and back of its text. The length test leaves it in place and
    // keeps size() - 2 from wrapping around.
    if (text.size() >= 2 && text.front() == '"' && text.back() == '"') {
        return Trimmed(text.substr(1, text.size() - 2));
    }
    return text;
}

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// A drive and its root (C:\...) or a network path (\\server\share\...). C:tool.exe and
// \tool.exe depend on the folder the program happens to be in.
bool IsFullPath(std::string_view path) {
    // Only the first three characters decide: "C:\" passes, while "C:tool.exe" fails because its
    // third character is no separator. The rest of the path is left to the later checks in
    // CheckToolPath.
    if (path.size() >= 3 && ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z')) &&
        path[1] == ':' && IsSeparator(path[2])) {
        return true;
    }
    return path.size() >= 3 && IsSeparator(path[0]) && IsSeparator(path[1]) &&
           !IsSeparator(path[2]);
}

// Index where the file name begins: 5 for C:\a\b.exe, whose last separator is at 4. A path that
// ends in a separator gives its own length, so the name taken from it is empty and EndsInExe
// refuses it.
std::size_t NameStart(std::string_view path) {
    const std::size_t last = path.find_last_of("\\/");
    return last == std::string_view::npos ? 0 : last + 1;
}

bool EndsInExe(std::string_view name) {
    if (name.size() < 4) {
        return false;
    }
    // Lowers the ASCII letters of a copy of the last four characters, so ".EXE" matches too and no
    // locale plays a part.
    std::string tail(name.substr(name.size() - 4));
    for (char& c : tail) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return tail == ".exe";
}

// The first character (UTF-8) that the ANSI code page has no place for.
std::optional<std::string> FirstUnencodable(std::string_view text) {
    // Steps through whole characters, so that the message can name the one at fault. The lead byte
    // gives the length: 0xC3 is below 0xE0, so "é" (C3 A9) is taken as two bytes. This relies on
    // well-formed UTF-8; substr shortens a character cut off at the end.
    for (std::size_t at = 0; at < text.size();) {
        const auto lead = static_cast<unsigned char>(text[at]);
        const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        const std::string_view character = text.substr(at, length);
        if (!configini::EncodeAnsi(character)) {
            return std::string(character);
        }
        at += length;
    }
    return std::nullopt;
}

// Points at the tool's path field. Faults in the arguments name a different control and are built
// in ArgumentsLiteral.
Fault ToolFault(std::size_t index, std::string_view reason) {
    return {kPathFieldIds[index], std::string(kToolNames[index]) + ": " + std::string(reason)};
}

// The arguments mean what the file says: the same text, or none where the file means none (no
// line, None, the empty text). A value that is no text means none too, but with a warning at
// every start, which writing '' ends.
bool SameArguments(const SettingValue* old, std::string_view typed) {
    if (old == nullptr || old->IsNone()) {
        return typed.empty();
    }
    const configini::Text* text = old->AsText();
    // An exact comparison without trimming: one more blank at the end counts as a change and is
    // written.
    return text != nullptr && text->View() == typed;
}

// The literal for the arguments typed for tool `index`, or why they cannot be written.
std::variant<std::string, Fault> ArgumentsLiteral(std::size_t index, std::string_view typed) {
    if (typed.empty()) {
        return std::string(configini::kEmptyTextLiteral);
    }
    const std::string what = std::string(kToolNames[index]) + " arguments: ";
    // Tested ahead of TextLiteral so that the user gets this precise reason instead of the general
    // one below.
    if (typed.find_first_of("\r\n") != std::string_view::npos) {
        return Fault{kArgumentFieldIds[index],
                     what + "they hold a line break, which a line of config.ini cannot hold. "
                            "Put them all on one line."};
    }
    std::optional<std::string> literal = TextLiteral(typed);
    if (!literal) {
        return Fault{kArgumentFieldIds[index], what + "they cannot be written to config.ini."};
    }
    return std::move(*literal);
}

// The path to write for a tool in use, its name's capitals taken from the disk.
std::variant<std::string, Fault> CheckToolPath(std::size_t index, std::string_view typed,
                                               const DiskLookup& disk) {
    // The checks run from the text alone to the disk, so a path that is empty, not full,
    // unencodable or not an .exe is turned down with its own reason before the disk is asked.
    const std::string_view path = Unquoted(typed);
    if (path.empty()) {
        return ToolFault(index, supervision::kToolProfiles[index].optional
                                    ? "enter the full path of its .exe file, or untick Use."
                                    : "enter the full path of its .exe file.");
    }
    std::string quoted(1, '"');
    quoted += path;
    quoted += '"';
    if (!IsFullPath(path)) {
        return ToolFault(index, quoted + " is not a full path: it must begin with a drive "
                                         "(C:\\) or be a network path (\\\\server\\share).");
    }
    if (const std::optional<std::string> character = FirstUnencodable(path)) {
        return ToolFault(index, "the path holds \"" + *character +
                                    "\", a character that config.ini cannot hold in this "
                                    "system's code page. Rename or move the program first.");
    }
    if (!EndsInExe(path.substr(NameStart(path)))) {
        return ToolFault(index, quoted + " is not a program: its name must end in .exe.");
    }
    const std::optional<std::string> stored = disk.stored_file_name(path);
    if (!stored) {
        return ToolFault(index, "there is no file " + quoted + ".");
    }
    // Only the file name is replaced; the folders stay as typed. If the disk has Tool.exe,
    // C:\games\TOOL.EXE becomes C:\games\Tool.exe.
    std::string fixed(path.substr(0, NameStart(path)));
    fixed += *stored;
    return fixed;
}

std::optional<std::int64_t> WholeNumberText(std::string_view typed) {
    const std::string_view text = Trimmed(typed);
    // Digits only, so "-5", "+5" and "60.0" are refused. from_chars alone would accept the minus
    // sign.
    if (text.empty() || text.find_first_not_of("0123456789") != std::string_view::npos) {
        return std::nullopt;
    }
    std::int64_t number = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    // A run of digits too large for 64 bits ends here with an error instead of a wrapped number.
    // Leading zeros do no harm: "007" gives 7.
    if (error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return number;
}

// The meaning is unchanged when the file holds the same number, in whatever form (60, 60.0).
bool SameNumber(const SettingValue* value, std::int64_t number) {
    if (value == nullptr) {
        // A missing line never counts as the same, so the number gets written.
        return false;
    }
    const std::optional<std::int64_t> whole = WholeNumber(*value);
    return whole && *whole == number;
}

}  // namespace

FormView ShowSettings(const SectionMap& sections) {
    FormView view;
    NotShown not_shown;
    for (std::size_t index = 0; index < kToolCount; ++index) {
        ShowTool(index, Find(sections, kPathSection, supervision::kToolProfiles[index].key),
                 view.form.tools[index], not_shown);
        ShowArguments(index,
                      Find(sections, kArgumentsSection, supervision::kToolProfiles[index].key),
                      view.form.tools[index], not_shown);
    }
    // On unless the value equals false, whereas the three switches below are on only if IsOn says
    // so. PlanSave repeats the same tests; if the two drifted apart, saving an untouched form
    // would plan edits.
    view.form.keep_alive = !supervision::EqualsFalse(ValueOf(sections, kKeepAliveSection, kActive));
    view.form.interval = ShowInterval(Find(sections, kKeepAliveSection, kInterval), not_shown);
    view.form.hang_time = ShowHangTime(Find(sections, kKeepAliveSection, kHangTime), not_shown);
    view.form.umod_workaround =
        supervision::IsOn(ValueOf(sections, kSettingsSection, kUmodWorkaround));
    view.form.close_on_quit = supervision::IsOn(ValueOf(sections, kSettingsSection, kCloseOnQuit));
    view.form.toolbox_in_each_client =
        supervision::IsOn(ValueOf(sections, kSettingsSection, kToolboxInEachClient));
    view.message = not_shown.Message();
    return view;
}

// All or nothing: a fault drops the edits gathered so far. Tools are checked first, in index
// order, then the interval and the hang time; nothing after those can fail. The caller gets only
// the first fault, and an empty list means that there is nothing to write.
std::variant<std::vector<Edit>, Fault> PlanSave(const SettingsForm& form,
                                                const SectionMap& sections,
                                                const DiskLookup& disk) {
    std::vector<Edit> edits;

    for (std::size_t index = 0; index < kToolCount; ++index) {
        const std::string_view key = supervision::kToolProfiles[index].key;
        // A tool that is not optional counts as used whatever its tick says, so its path is always
        // checked.
        const bool used = form.tools[index].used || !supervision::kToolProfiles[index].optional;
        // The empty path and the empty literal belong together: for a tool not in use, the first
        // is compared with the file and the second is written, which clears a path stored there.
        std::string path;
        std::string literal(configini::kEmptyTextLiteral);
        if (used) {
            auto checked = CheckToolPath(index, form.tools[index].path, disk);
            if (auto* fault = std::get_if<Fault>(&checked)) {
                return *fault;
            }
            path = std::get<std::string>(std::move(checked));
            auto written = configini::PathLiteral(path);
            if (auto* refusal = std::get_if<configini::Refusal>(&written)) {
                return ToolFault(index, refusal->reason);
            }
            literal = std::get<std::string>(std::move(written));
        }
        const SettingValue* old = Find(sections, kPathSection, key);
        const configini::Text* old_text = old == nullptr ? nullptr : old->AsText();
        // Compares with the path as corrected from the disk, so a difference in capitals alone is
        // written. A missing line, or a value that is no text, is replaced as well, even for a
        // tool not in use.
        if (old_text == nullptr || old_text->View() != path) {
            edits.push_back({std::string(kPathSection), std::string(key), literal});
        }

        const std::string& arguments = form.tools[index].arguments;
        // Done for tools not in use too, so unticking one does not lose its arguments. Arguments
        // that match the file skip ArgumentsLiteral and cannot cause a fault.
        if (!SameArguments(Find(sections, kArgumentsSection, key), arguments)) {
            auto written = ArgumentsLiteral(index, arguments);
            if (auto* fault = std::get_if<Fault>(&written)) {
                return *fault;
            }
            edits.push_back({std::string(kArgumentsSection), std::string(key),
                             std::get<std::string>(std::move(written))});
        }
    }

    const std::optional<std::int64_t> interval = WholeNumberText(form.interval);
    if (!interval || *interval < 1) {
        return Fault{kIntervalId, "Interval: enter a whole number of seconds, 1 or more."};
    }
    const std::string_view hang_text = Trimmed(form.hang_time);
    // An empty field becomes 0, so both ways of saying "off" take the same path from here on.
    const std::optional<std::int64_t> hang =
        hang_text.empty() ? std::optional<std::int64_t>(0) : WholeNumberText(hang_text);
    // 0 passes as off, and anything from 1 up to just below kShortestHangTime is refused. The
    // number in the message is plain text and does not follow the constant.
    if (!hang || (*hang != 0 && *hang < supervision::kShortestHangTime)) {
        return Fault{kHangTimeId,
                     "Hang time: leave it empty (or 0) to leave frozen tools alone, or enter a "
                     "whole number of seconds, 15 or more."};
    }

    // All input has passed by now. From here on, each value is compared by its meaning, so a line
    // that already means what the form says keeps its spelling.
    const SettingValue active = ValueOf(sections, kKeepAliveSection, kActive);
    if (!supervision::EqualsFalse(active) != form.keep_alive) {
        edits.push_back({std::string(kKeepAliveSection), std::string(kActive),
                         configini::BoolLiteral(form.keep_alive)});
    }
    // With 60 typed and 60.0 in the file, nothing is planned.
    if (!SameNumber(Find(sections, kKeepAliveSection, kInterval), *interval)) {
        edits.push_back({std::string(kKeepAliveSection), std::string(kInterval),
                         configini::IntegerLiteral(*interval)});
    }
    const SettingValue old_hang = ValueOf(sections, kKeepAliveSection, kHangTime);
    // Off stays as written when the file already means off without a warning (no line, None,
    // 0 or less); anything else it held is replaced by 0.
    const bool hang_unchanged = *hang == 0 ? supervision::JudgeHangTime(old_hang) ==
                                                 supervision::HangTime{}
                                           : SameNumber(Find(sections, kKeepAliveSection, kHangTime),
                                                        *hang);
    // With the field empty, a value judged to be no number differs from a default HangTime and is
    // replaced by 0, which ends its warning.
    if (!hang_unchanged) {
        edits.push_back({std::string(kKeepAliveSection), std::string(kHangTime),
                         configini::IntegerLiteral(*hang)});
    }

    // For this switch and the two after it, the old value goes through IsOn first, as in
    // ShowSettings. Only a changed tick leads to an edit, written as a plain boolean.
    const SettingValue workaround = ValueOf(sections, kSettingsSection, kUmodWorkaround);
    if (supervision::IsOn(workaround) != form.umod_workaround) {
        edits.push_back({std::string(kSettingsSection), std::string(kUmodWorkaround),
                         configini::BoolLiteral(form.umod_workaround)});
    }
    const SettingValue close = ValueOf(sections, kSettingsSection, kCloseOnQuit);
    if (supervision::IsOn(close) != form.close_on_quit) {
        edits.push_back({std::string(kSettingsSection), std::string(kCloseOnQuit),
                         configini::BoolLiteral(form.close_on_quit)});
    }
    const SettingValue in_clients = ValueOf(sections, kSettingsSection, kToolboxInEachClient);
    if (supervision::IsOn(in_clients) != form.toolbox_in_each_client) {
        edits.push_back({std::string(kSettingsSection), std::string(kToolboxInEachClient),
                         configini::BoolLiteral(form.toolbox_in_each_client)});
    }
    return edits;
}

FormView OpenSettings(const SectionMap& sections, const DiskLookup& disk) {
    FormView view = ShowSettings(sections);
    // A trial run on the form just filled: its edits are dropped and only a fault is used. A
    // missing interval thus appears twice, as the fault and in the list of values not shown. The
    // run may ask the disk about each tool in use.
    const auto planned = PlanSave(view.form, sections, disk);
    if (const auto* fault = std::get_if<Fault>(&planned)) {
        // What to mend first; the values the window could not show follow, as they would alone.
        view.message = view.message.empty() ? fault->reason : fault->reason + " " + view.message;
        // Set only on a fault; otherwise focus_id stays as FormView starts it.
        view.focus_id = fault->control_id;
    }
    return view;
}

}  // namespace settings_window
