// What every fuzz target shares: the parameter record reset to its defaults before each input,
// and the one handler that may swallow a failure (the seven recognised kinds: a clear message is
// the answer expected for a bad input). Anything else (another exception, a crash, a sanitizer
// report, a hang, a runaway allocation) escapes to the fuzzer as a finding.
#pragma once

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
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

// A file of this process for the targets whose entry point takes a file name: in memory
// (/dev/shm) when the system has it, named after the process so that fuzzers running side by
// side do not share it, and removed when the process ends normally.
class Tempfile {
 public:
  explicit Tempfile(std::string_view suffix) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path dir = fs::is_directory("/dev/shm", ec) ? fs::path("/dev/shm")
                                                          : fs::temp_directory_path();
    path_ = (dir / ("morvane-fuzz-" + std::to_string(::getpid()) + "-" + std::string(suffix)))
                .string();
  }

  Tempfile(const Tempfile&) = delete;
  Tempfile& operator=(const Tempfile&) = delete;

  ~Tempfile() { ::unlink(path_.c_str()); }

  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// Runs f; a recognised failure ends it quietly.
template <typename F>
void guarded(F&& f) {
  try {
    f();
  } catch (const Error&) {
  }
}

}  // namespace morvane::fuzz
