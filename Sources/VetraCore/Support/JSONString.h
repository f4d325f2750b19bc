#pragma once

#include <string>
#include <string_view>

namespace vetra {

// Appends `utf8` as a quoted JSON string: quote, backslash and the C0 controls escaped (the
// short forms where JSON has them, else \u00xx), "/" as "\/" when `escapeSlashes`, all other
// bytes as they are. Free of Qt, so the approval hook tool can use it.
void appendJSONString(std::string& out, std::string_view utf8, bool escapeSlashes);

} // namespace vetra
