#include "value_json.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <type_traits>
#include <variant>

#include "wtf8.h"

namespace tools {
namespace {

constexpr char kHex[] = "0123456789abcdef";

void AppendUnicodeEscape(std::string& out, char32_t c) {
    out += "\\u";
    for (int shift = 12; shift >= 0; shift -= 4) {
        out += kHex[(c >> shift) & 0xF];
    }
}

// The bytes that stand for themselves inside a JSON string.
constexpr auto kPlain = [] {
    std::array<bool, 256> plain{};
    for (int c = 0x20; c < 0x80; ++c) {
        plain[static_cast<std::size_t>(c)] = c != '"' && c != '\\';
    }
    return plain;
}();

void AppendJsonText(std::string& out, std::string_view text) {
    out += '"';
    for (std::size_t at = 0; at < text.size();) {
        // Printable ASCII other than " and \, nearly all of a settings text, goes in runs.
        std::size_t run = at;
        while (run < text.size() && kPlain[static_cast<unsigned char>(text[run])]) {
            ++run;
        }
        out.append(text.data() + at, run - at);
        at = run;
        if (at == text.size()) {
            break;
        }
        const auto byte = static_cast<unsigned char>(text[at]);
        if (byte >= 0x80) {
            const std::size_t start = at;
            const char32_t c = wtf8::Next(text, at);
            if (c >= 0xD800 && c <= 0xDFFF) {
                AppendUnicodeEscape(out, c);
            } else if (c == 0xFFFD && at - start == 1) {
                out += "\xEF\xBF\xBD";  // a byte that is not WTF-8 at all
            } else {
                out.append(text.data() + start, at - start);
            }
            continue;
        }
        ++at;
        switch (byte) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\b':
                out += "\\b";
                break;
            case '\f':
                out += "\\f";
                break;
            default:
                if (byte < 0x20) {
                    AppendUnicodeEscape(out, byte);
                } else {
                    out += static_cast<char>(byte);
                }
        }
    }
    out += '"';
}

std::string FloatText(double d) {
    if (std::isnan(d)) {
        return "nan";
    }
    if (std::isinf(d)) {
        return d < 0 ? "-inf" : "inf";
    }
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, d);
    return std::string(buffer, result.ptr);
}

void AppendItems(std::string& out, const std::vector<configini::SettingValue>& items);

void AppendValue(std::string& out, const configini::SettingValue& value) {
    std::visit(
        [&out](const auto& v) {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, std::monostate>) {
                out += R"({"t":"none"})";
            } else if constexpr (std::is_same_v<T, bool>) {
                out += v ? R"({"t":"bool","v":true})" : R"({"t":"bool","v":false})";
            } else if constexpr (std::is_same_v<T, std::int64_t>) {
                char digits[24];
                const auto end = std::to_chars(digits, digits + sizeof digits, v).ptr;
                out += R"({"t":"int","v":")";
                out.append(digits, end);
                out += "\"}";
            } else if constexpr (std::is_same_v<T, configini::BigInt>) {
                out += R"({"t":"int","v":")";
                out += configini::ToDecimal(v);
                out += "\"}";
            } else if constexpr (std::is_same_v<T, double>) {
                out += R"({"t":"float","v":")";
                out += FloatText(v);
                out += "\"}";
            } else if constexpr (std::is_same_v<T, std::string>) {
                out += R"({"t":"str","v":)";
                AppendJsonText(out, v);
                out += '}';
            } else if constexpr (std::is_same_v<T, configini::List>) {
                out += R"({"t":"list","v":)";
                AppendItems(out, v);
                out += '}';
            } else if constexpr (std::is_same_v<T, configini::Tuple>) {
                out += R"({"t":"tuple","v":)";
                AppendItems(out, v.items);
                out += '}';
            } else {
                static_assert(std::is_same_v<T, configini::Dict>);
                out += R"({"t":"dict","v":[)";
                bool first = true;
                for (const auto& [key, item] : v.items) {
                    out += first ? "[" : ",[";
                    first = false;
                    AppendValue(out, key);
                    out += ',';
                    AppendValue(out, item);
                    out += ']';
                }
                out += "]}";
            }
        },
        value.v);
}

void AppendItems(std::string& out, const std::vector<configini::SettingValue>& items) {
    out += '[';
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i > 0) {
            out += ',';
        }
        AppendValue(out, items[i]);
    }
    out += ']';
}

}  // namespace

std::string JsonString(std::string_view wtf8) {
    std::string out;
    out.reserve(wtf8.size() + 2);
    AppendJsonText(out, wtf8);
    return out;
}

void AppendJsonString(std::string& out, std::string_view wtf8) {
    AppendJsonText(out, wtf8);
}

void AppendValueJson(std::string& out, const configini::SettingValue& value) {
    AppendValue(out, value);
}

std::string ValueToJson(const configini::SettingValue& value) {
    std::string out;
    AppendValue(out, value);
    return out;
}

}  // namespace tools
