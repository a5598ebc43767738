// The ASCIIHex codec of ASCIIHexDecode streams: pairs of hexadecimal digits ending with '>'.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace morvane::asciihex {

// Whitespace (NUL, TAB, LF, FF, CR, SPACE) is ignored everywhere; the last character must be '>'
// and every other one a hexadecimal digit; an odd final digit is completed with 0. Failure is
// std::nullopt with the reason on the debug trace (none for a bad digit).
std::optional<std::string> decode(std::string_view in);

// The input without the six whitespace bytes of the ASCII filters (NUL, TAB, LF, FF, CR, SPACE),
// which ASCII85 ignores too.
std::string remove_whitespace(std::string_view in);

// Two upper-case digits per byte, then '>'; no whitespace.
std::string encode(std::string_view in);

}  // namespace morvane::asciihex
