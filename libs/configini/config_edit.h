#pragma once
// Changing config.ini the way a player would in a text editor: one option's value, and not a
// byte more. The store itself never writes a file; these work on the file's bytes in memory,
// and config_write.h puts the result on the disk.
//
// By example, setting "interval" of "keepalive" to 30 in
//
//     [keepalive]
//     ; seconds
//     Interval : 60
//     active = True
//
// changes "60" to "30" and nothing else: the name keeps its capital, the ':' and the spaces
// around it stay, and so do the comment, the line breaks (CR LF or LF) and every byte beyond
// ASCII. A value that continues on deeper-indented lines is replaced whole. An option that the
// section lacks becomes a line "name = value" after the section's last option, indented as that
// option is (so that no line after it changes its meaning); a section that the file lacks is added at its end, after one blank line. New lines
// end as the file's first line does (LF when it has none), and a file whose last line has no
// line break keeps it that way.

#include <string_view>
#include <variant>

#include "configini.h"
#include "refusal.h"

namespace configini {

// The sections and values that load(name, path) would make of a file holding `bytes` (in the
// ANSI code page), DEFAULT merged as load() merges it; or, as the refusal's reason, exactly the
// message that load() would raise for it. Touches no registry.
std::variant<SectionMap, Refusal> LoadText(std::string_view bytes, std::string_view name,
                                           std::string_view path);

// The file's new bytes with `option` of `section` set to `literal` (UTF-8 text of the literal as
// it will stand in the file, see literal_writer.h; encoded to the ANSI code page here). Section
// names match exactly, option names in any case, as the store matches them; "DEFAULT" is the
// DEFAULT section. Setting a value to the literal text it already has gives back `bytes`.
//
// Refuses a text that does not load (with the load's own message, config name "config" and
// `path`), a literal that does not parse or holds a line break, a section or option name that
// cannot stand in an INI file, and a character that the ANSI code page cannot hold.
std::variant<std::string, Refusal> EditOption(std::string_view bytes, std::string_view section,
                                              std::string_view option, std::string_view literal,
                                              std::string_view path);

}  // namespace configini
