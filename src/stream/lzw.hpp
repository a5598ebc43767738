// The LZW codec of LZWDecode streams: a decoder whose table entries are spans of its own output,
// and an encoder that writes 9-bit literal codes only.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "util/boundedint.hpp"

namespace morvane::lzw {

// Decoded streams must stay addressable by bounded integers (stream offsets, Length).
inline constexpr std::size_t kMaxDecodedSize = static_cast<std::size_t>(BoundedInt::kMax);

// Codes are read most significant bit first with the early width change; the end-of-data code is
// required, followed by zero padding bits and nothing else. Failure is std::nullopt with the
// reason on the debug trace, also when the output would pass max_size.
// A failure for passing max_size sets *over_limit when given.
std::optional<std::string> decode(std::string_view in, std::size_t max_size = kMaxDecodedSize,
                                  bool* over_limit = nullptr);

// Every byte as a 9-bit literal, a clear code before each run of 253 bytes, then end-of-data.
std::string encode(std::string_view in);

}  // namespace morvane::lzw
