#pragma once
// The JSON form of a SettingValue, compact and exact, so that a value can be compared with what
// another reader of the same text produced: {"t":"<kind>","v":...} with integers and floats as
// strings (no precision lost), dict entries as [key, value] pairs in their order.

#include <cstddef>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "setting_value.h"

namespace tools {

// Writes JSON into one block that only grows, through a pointer: a writer of many values
// (configini_dump) makes no call per piece and fills no room twice. The block is held by its
// next free byte and its end, so making room is one comparison and taking it one store.
class JsonWriter {
  public:
    JsonWriter() = default;
    // Not copied or moved: next_ and end_ point into the block that buffer_ owns.
    JsonWriter(const JsonWriter&) = delete;
    JsonWriter& operator=(const JsonWriter&) = delete;

    // Room for `most` bytes after what is written; Done(end) then takes what was filled.
    char* Room(std::size_t most) {
        if (static_cast<std::size_t>(end_ - next_) < most) {
            Grow(most);
        }
        return next_;
    }
    void Done(char* end) { next_ = end; }
    // Done(at), then Room(most): for a writer that goes on through the pointer.
    char* Room(char* at, std::size_t most) {
        Done(at);
        return Room(most);
    }

    void Append(std::string_view json);  // as it is
    template <std::size_t N>
    void Append(const char (&json)[N]) {  // a constant: a copy of known size, inlined
        char* at = Room(N - 1);
        std::memcpy(at, json, N - 1);
        Done(at + N - 1);
    }
    void Text(std::string_view wtf8);  // as a JSON string, like JsonString
    void Value(const configini::SettingValue& value);
    // [name,value]: an option with its name, as configini_dump lists them.
    void Pair(std::string_view name, const configini::SettingValue& value);

    std::string_view Written() const {
        return {buffer_.get(), static_cast<std::size_t>(next_ - buffer_.get())};
    }
    void Clear() { next_ = buffer_.get(); }

  private:
    // Out of line wherever the writer is inlined: it runs a few times per file.
    [[gnu::noinline]] void Grow(std::size_t most);

    std::unique_ptr<char[]> buffer_;
    char* next_ = nullptr;  // in buffer_: what comes before it is written
    char* end_ = nullptr;   // of buffer_
};

// A JSON string for WTF-8 text: ", \ and control characters escaped, a lone surrogate as its
// \uXXXX escape (lower-case hex), everything else as UTF-8.
std::string JsonString(std::string_view wtf8);

std::string ValueToJson(const configini::SettingValue& value);

// The same, added at the end of `out`.
void AppendValueJson(std::string& out, const configini::SettingValue& value);
void AppendJsonString(std::string& out, std::string_view wtf8);

}  // namespace tools
