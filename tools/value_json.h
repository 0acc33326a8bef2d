#pragma once
// The JSON form of a SettingValue, compact and exact, so that a value can be compared with what
// another reader of the same text produced: {"t":"<kind>","v":...} with integers and floats as
// strings (no precision lost), dict entries as [key, value] pairs in their order.

#include <string>
#include <string_view>

#include "setting_value.h"

namespace tools {

// A JSON string for WTF-8 text: ", \ and control characters escaped, a lone surrogate as its
// \uXXXX escape (lower-case hex), everything else as UTF-8.
std::string JsonString(std::string_view wtf8);

std::string ValueToJson(const configini::SettingValue& value);

// The same, added at the end of `out`: a caller that writes many values reuses one buffer.
void AppendValueJson(std::string& out, const configini::SettingValue& value);
void AppendJsonString(std::string& out, std::string_view wtf8);

}  // namespace tools
