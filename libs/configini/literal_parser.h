#pragma once
// Turns the raw text of one option into a SettingValue.
//
// The syntax is Python's literal syntax, read the way Python 3.11's ast.literal_eval reads it,
// so that a value means what a Python reader of config.ini would see. By example:
//
//   None  True  False                 the empty value and the booleans (case-sensitive)
//   60  -5  + 7  -(5)  0  00  0_0      decimal integers; one sign directly on a number
//   0x1F  0o17  0b101  0x_1f  1_000    other bases; single underscores between digits
//   1.5  1.  .5  01.5  2e3  1e400      floats as Python reads them (1e400 is inf)
//   'a'  "a"  '\t'  '\x41'  '\u00e9'    texts with Python's escapes
//   '''two                             tripled quotes allow line breaks inside
//   lines'''
//   r'C:\tools'  u'x'  'a' "b"          raw texts keep backslashes; side-by-side texts join
//   [1, 2]  [1, 2,]  []                lists, an optional comma after the last element
//   (1, 2)  (1,)  ()  (1)              tuples; (1) is just 1
//   {'a': 1, (1, 2): [3]}              dicts; keys must be hashable
//   [1,   # comment                    inside brackets line breaks are free, and # starts a
//    2]                                comment outside a text anywhere
//
// Where this differs from ast.literal_eval, on purpose:
//   - A bare comma list such as 1, 2 fails: tuples are written in parentheses.
//   - Brackets nest at most 100 levels deep (grouping parentheses count too); the parser never
//     recurses past that, so hostile input cannot exhaust the stack.
//   - Bytes (b''), sets ({1}, set()), complex numbers (1j, 1+2j) and the Ellipsis (...) fail
//     with a description naming the form, as do f-strings (which Python refuses too).
//   - \N{...} escapes fail: Unicode character names are not decoded.
//   - Escapes may name lone surrogates; texts keep them as WTF-8, where a high surrogate
//     directly followed by a low one is one code point (Python keeps two).
//
// Everything else follows Python: integers are of any size in every base, except that a
// decimal integer of more than 4300 digits fails (Python's default limit); a NUL anywhere
// fails; inside a literal only space, tab and form feed separate tokens; outside brackets a
// line break ends the value, a backslash at the end of a line joins lines, and a line that
// starts a value must not be indented; duplicate dict keys keep the first key and the last
// value, keys comparing equal as Python compares them (1, 1.0 and True are one key; so are
// 2**64, 0x10000000000000000 and 1.8446744073709552e19).

#include <string>
#include <string_view>
#include <variant>

#include "setting_value.h"

namespace configini {

struct LiteralError {
    // Short English without a final period; fills the last "%s" of "Unable to get option ...".
    std::string description;
};

// `text` is UTF-8 (decoded from the file's code page), line breaks as "\n". Long texts and the
// items of lists, tuples and dicts go into `pool` when there is one (block_pool.h), else onto
// the heap.
std::variant<SettingValue, LiteralError> ParseLiteral(std::string_view text,
                                                      BlockPool* pool = nullptr);

// The same without the shortcut for common forms (literal_shortcut.h), for the tests and the
// fuzzer that hold the two ways to the same result.
std::variant<SettingValue, LiteralError> ParseLiteralInFull(std::string_view text,
                                                            BlockPool* pool = nullptr);

}  // namespace configini
