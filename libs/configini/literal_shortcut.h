#pragma once
// A shortcut for the literals that nearly every value of config.ini is: read in one pass over
// the text, without the tokenizer's tokens and line tracking, which cost several times more.
//
// It takes None, True and False; plain numbers with perhaps a minus sign; single-line texts in
// single or double quotes, plain, raw (r) or u-prefixed, with any escape; lists, tuples, dicts
// and grouping parentheses of these, nested a few levels, with blanks (space, tab, form feed)
// between tokens and a comment at the end. Anything else (a line break, side-by-side texts,
// another spelling of a number, a set, any fault) it leaves to the full parser, which then
// reads the text from its start, so both ways always give the same value or error.

#include <string_view>

#include "block_pool.h"
#include "setting_value.h"

namespace configini {

// True with the value in `out` when the shortcut took the whole text; false when the text must
// go the full way (then `out` is left empty). Long texts and items go into `pool` if not null.
bool ReadCommonLiteral(std::string_view text, BlockPool* pool, SettingValue& out);

}  // namespace configini
