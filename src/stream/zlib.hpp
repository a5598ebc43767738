// The zlib framing of Flate streams: our own header check and Adler-32 trailer around raw DEFLATE
// data, which the zlib library inflates and deflates.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "util/boundedint.hpp"

struct z_stream_s;

namespace morvane::zlib {

// Decoded streams must stay addressable by bounded integers (stream offsets, Length).
inline constexpr std::size_t kMaxDecodedSize = static_cast<std::size_t>(BoundedInt::kMax);

// Checks the 2-byte header, inflates the bytes between it and the 4-byte trailer as one raw DEFLATE
// stream and verifies the Adler-32 trailer. Failure is std::nullopt; only the header, length and
// checksum failures leave a debug line. Bytes after the end of the DEFLATE data (before the
// trailer) are a failure, as is an output longer than max_size, which sets *over_limit when given.
std::optional<std::string> decode(std::string_view in, std::size_t max_size = kMaxDecodedSize,
                                  bool* over_limit = nullptr);

// The length that decode answers, or std::nullopt exactly where decode fails (with the same debug
// lines), found without keeping the output: it is inflated through a small window.
std::optional<std::size_t> decoded_size(std::string_view in,
                                        std::size_t max_size = kMaxDecodedSize);

// Header 0x78 0x9C, raw DEFLATE at level 6, Adler-32 most significant byte first.
std::string encode(std::string_view in);

// The same encoding of the concatenation of the pieces given to `add`, without holding that
// concatenation: only the encoded bytes grow.
class Encoder {
 public:
  Encoder();
  ~Encoder();
  Encoder(const Encoder&) = delete;
  Encoder& operator=(const Encoder&) = delete;

  void add(std::string_view in);
  std::string finish() &&;

 private:
  void run(std::string_view in, bool finish);

  std::unique_ptr<z_stream_s> zs_;
  std::string out_;
  std::size_t produced_ = 2;  // the header
  uint32_t sum_ = 1;
};

// The Adler-32 sum of in; start is the sum of the bytes before it, to compute one in pieces.
uint32_t adler32(std::string_view in, uint32_t start = 1);

}  // namespace morvane::zlib
