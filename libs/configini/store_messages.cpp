/*
 * Builds a message in one pass over the pattern: a "%s" inside an inserted part is not expanded,
 * and one left without a part stays as written.
 */
#include "store_messages.h"

namespace configini {

std::string Format(std::string_view pattern, std::initializer_list<std::string_view> parts) {
    std::string out;
    auto part = parts.begin();
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] == '%' && i + 1 < pattern.size() && pattern[i + 1] == 's' &&
            part != parts.end()) {
            out += *part++;
            ++i;
        } else {
            out += pattern[i];
        }
    }
    return out;
}

}  // namespace configini
