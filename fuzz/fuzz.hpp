// What every fuzz target shares: the parameter record reset to its defaults before each input,
// and the one handler that may swallow a failure (the seven recognised kinds: a clear message is
// the answer expected for a bad input). Anything else (another exception, a crash, a sanitizer
// report, a hang, a runaway allocation) escapes to the fuzzer as a finding.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "params/params.hpp"
#include "util/errors.hpp"

namespace morvane::fuzz {

// Decoded bytes held at once during one input: low enough that the fuzzer's memory limit never
// hides a missing bound, high enough for every seed.
inline constexpr int64_t kDecodedLimit = 64 * 1024 * 1024;

inline void reset_params() {
  global = params::create();
  global.max_decoded_bytes = kDecodedLimit;
}

inline std::string_view view(const uint8_t* data, size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

// Runs f; a recognised failure ends it quietly.
template <typename F>
void guarded(F&& f) {
  try {
    f();
  } catch (const Error&) {
  }
}

}  // namespace morvane::fuzz
