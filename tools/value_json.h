#pragma once
// The JSON form of a SettingValue, compact and exact, so that a value can be compared with what
// another reader of the same text produced: {"t":"<kind>","v":...} with integers and floats as
// strings (no precision lost), dict entries as [key, value] pairs in their order.

#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>

#include "setting_value.h"

namespace tools {

// Writes JSON into one block that only grows, through a pointer: a writer of many values
// (configini_dump) makes no call per piece and fills no room twice.
class JsonWriter {
  public:
    // Room for `most` bytes after what is written; Done(end) then takes what was filled.
    char* Room(std::size_t most) {
        if (buffer_.size() - used_ < most) {
            Grow(most);
        }
        return buffer_.data() + used_;
    }
    void Done(const char* end) { used_ = static_cast<std::size_t>(end - buffer_.data()); }

    void Append(std::string_view json);  // as it is
    template <std::size_t N>
    void Append(const char (&json)[N]) {  // a constant: a copy of known size, inlined
        char* at = Room(N - 1);
        std::memcpy(at, json, N - 1);
        Done(at + N - 1);
    }
    void Text(std::string_view wtf8);    // as a JSON string, like JsonString
    void Value(const configini::SettingValue& value);

    std::string_view Written() const { return {buffer_.data(), used_}; }
    void Clear() { used_ = 0; }

  private:
    void Grow(std::size_t most);

    std::string buffer_;  // its size is the room; the first used_ bytes are written
    std::size_t used_ = 0;
};

// A JSON string for WTF-8 text: ", \ and control characters escaped, a lone surrogate as its
// \uXXXX escape (lower-case hex), everything else as UTF-8.
std::string JsonString(std::string_view wtf8);

std::string ValueToJson(const configini::SettingValue& value);

// The same, added at the end of `out`.
void AppendValueJson(std::string& out, const configini::SettingValue& value);
void AppendJsonString(std::string& out, std::string_view wtf8);

}  // namespace tools
