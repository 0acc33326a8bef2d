#pragma once
// Reads the body of one quoted text in a literal: finds its closing quote and decodes escapes.

#include <cstddef>
#include <string>
#include <string_view>

namespace configini {

struct TextForm {
    char quote = '\'';    // ' or "
    bool triple = false;  // ''' or """: line breaks allowed inside
    bool raw = false;     // r prefix: backslashes are ordinary characters
};

struct TextScan {
    bool ok = false;
    std::size_t end = 0;     // ok: just past the closing quotes; else where the fault is
    const char* fault = "";  // static description when not ok
};

// `body` is the offset just past the opening quotes in `source`. The decoded characters are
// appended to `out` (WTF-8), so side-by-side texts can share one buffer.
TextScan ScanText(std::string_view source, std::size_t body, TextForm form, std::string& out);

}  // namespace configini
