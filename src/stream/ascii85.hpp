// The ASCII85 codec of ASCII85Decode streams: base-85 groups of five characters ending with "~>".
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace morvane::ascii85 {

// Whitespace (NUL, TAB, LF, FF, CR, SPACE) is ignored everywhere; the data must end with "~>".
// 'z' at the start of a group stands for four zero bytes; a last group of k characters (k from 2
// to 4) yields k - 1 bytes. Failure is std::nullopt with the reason on the debug trace.
std::optional<std::string> decode(std::string_view in);

// Groups of four bytes as five characters ('z' for a full zero group), a short last group as one
// character more than its bytes, then "~>"; no line breaks.
std::string encode(std::string_view in);

}  // namespace morvane::ascii85
