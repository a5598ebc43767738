// Terminal sequences that highlight parts of an object's text form.
#pragma once

#include <string_view>

namespace morvane::console {

inline constexpr std::string_view kHighlight = "\x1b[0;7m";
inline constexpr std::string_view kReset = "\x1b[0m";

}  // namespace morvane::console
