// The RunLength codec of RunLengthDecode streams: a strict decoder and an encoder that writes
// literal runs only.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "util/boundedint.hpp"

namespace morvane::runlength {

// Decoded streams must stay addressable by bounded integers (stream offsets, Length).
inline constexpr std::size_t kMaxDecodedSize = static_cast<std::size_t>(BoundedInt::kMax);

// The end-of-data byte 128 is required and must be the last byte. Failure is std::nullopt with
// the reason on the debug trace, also when the output would pass max_size (a repeat run expands
// two input bytes to at most 128, so the output is bounded by 64 times the input anyway).
// A failure for passing max_size sets *over_limit when given.
std::optional<std::string> decode(std::string_view in, std::size_t max_size = kMaxDecodedSize,
                                  bool* over_limit = nullptr);

// Literal runs of up to 128 bytes, then the end-of-data byte.
std::string encode(std::string_view in);

}  // namespace morvane::runlength
