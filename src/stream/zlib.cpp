#include "stream/zlib.hpp"

#include <zlib.h>

#include <algorithm>
#include <limits>
#include <memory>
#include <new>
#include <stdexcept>

#include "params/print.hpp"

namespace morvane::zlib {

namespace {

constexpr uint32_t kAdlerBase = 65521;
// The largest count of bytes whose sums cannot overflow 32 bits before the next reduction.
constexpr std::size_t kAdlerBlock = 5552;
constexpr int kRawWindowBits = -15;
constexpr int kLevel = 6;
constexpr int kMemLevel = 8;
// zlib counts in uInt: feed and drain in chunks below that bound.
constexpr std::size_t kMaxChunk = std::numeric_limits<uInt>::max();
// Bounds of the output window of an inflation: small enough to stay in the cache.
constexpr std::size_t kMinWindow = std::size_t{4} << 10;
constexpr std::size_t kWindow = std::size_t{64} << 10;

const Bytef* bytes_of(std::string_view s) {
  return reinterpret_cast<const Bytef*>(s.data());
}

bool header_ok(unsigned cmf, unsigned flg) {
  return (cmf * 256 + flg) % 31 == 0 && cmf % 16 == 8 && cmf / 16 <= 7 && (flg & 0x20) == 0;
}

// Inflates one raw DEFLATE stream that must end exactly at the end of `in`, handing the output to
// sink a window at a time; answers its length. An output longer than max_size is a failure, which
// sets *over_limit when given.
template <typename Sink>
std::optional<std::size_t> inflate_raw_to(std::string_view in, std::size_t max_size,
                                          bool* over_limit, Sink&& sink) {
  z_stream zs{};
  if (inflateInit2(&zs, kRawWindowBits) != Z_OK) {
    return std::nullopt;
  }

  // The state is released however this ends (the sink may throw).
  struct End {
    z_stream& zs;

    ~End() { inflateEnd(&zs); }
  } end{zs};

  // Left uninitialised: inflate writes every byte it hands on. Small inputs take a small window.
  const std::size_t window_size = std::clamp<std::size_t>(in.size() * 4, kMinWindow, kWindow);
  const auto window = std::make_unique_for_overwrite<unsigned char[]>(window_size);
  std::size_t produced = 0;
  std::size_t consumed = 0;
  int rc = Z_OK;
  while (true) {
    if (zs.avail_in == 0 && consumed < in.size()) {
      const std::size_t n = std::min(kMaxChunk, in.size() - consumed);
      zs.next_in = const_cast<Bytef*>(bytes_of(in) + consumed);
      zs.avail_in = static_cast<uInt>(n);
      consumed += n;
    }
    zs.next_out = window.get();
    zs.avail_out = static_cast<uInt>(window_size);
    rc = inflate(&zs, Z_NO_FLUSH);
    const std::size_t n = window_size - zs.avail_out;
    produced += n;
    if (produced > max_size) {
      rc = Z_DATA_ERROR;
      if (over_limit != nullptr) {
        *over_limit = true;
      }
      break;
    }
    sink(std::string_view(reinterpret_cast<const char*>(window.get()), n));
    if (rc != Z_OK && rc != Z_BUF_ERROR) {
      break;
    }
    if (rc == Z_BUF_ERROR && zs.avail_out != 0) {
      rc = Z_DATA_ERROR;
      break;
    }
  }
  if (rc != Z_STREAM_END || zs.avail_in != 0 || consumed != in.size()) {
    return std::nullopt;
  }
  return produced;
}

// The whole output of inflate_raw_to.
std::optional<std::string> inflate_raw(std::string_view in, std::size_t max_size,
                                       bool* over_limit) {
  std::string out;
  // Most streams inflate to two to five times their size. Reserved room is not touched until
  // used, so the guess costs nothing where it is too large.
  out.reserve(std::min(max_size, std::max<std::size_t>(in.size() * 4, 1024)));
  if (!inflate_raw_to(in, max_size, over_limit, [&out](std::string_view piece) { out += piece; })) {
    return std::nullopt;
  }
  // A decoded stream may be kept for the whole run: give a large excess back.
  if (out.capacity() - out.size() > out.size() / 4 + 4096) {
    out.shrink_to_fit();
  }
  return out;
}

// The header and the room for the trailer, with their debug lines.
bool framing_ok(std::string_view in) {
  if (in.size() < 6) {
    print::debug("[ZLIB] expected 6-byte header");
    return false;
  }
  const auto cmf = static_cast<unsigned char>(in[0]);
  const auto flg = static_cast<unsigned char>(in[1]);
  if (!header_ok(cmf, flg)) {
    print::debug("[ZLIB] unsupported or invalid header parameters");
    return false;
  }
  return true;
}

// The trailer of in against the sum of the inflated bytes.
bool checksum_ok(std::string_view in, uint32_t sum) {
  uint32_t expected = 0;
  for (const char c : in.substr(in.size() - 4)) {
    expected = (expected << 8) | static_cast<unsigned char>(c);
  }
  if (sum != expected) {
    print::debug("[ZLIB] invalid adler32");
    return false;
  }
  return true;
}

}  // namespace

uint32_t adler32(std::string_view in, uint32_t start) {
  uint32_t a = start & 0xFFFF;
  uint32_t b = start >> 16;
  const auto* p = reinterpret_cast<const unsigned char*>(in.data());
  std::size_t left = in.size();
  while (left > 0) {
    std::size_t n = std::min(left, kAdlerBlock);
    left -= n;
    // Sixteen bytes at a time, in sixteen lanes, without the byte-to-byte dependency: lane i sums
    // the bytes at i of every group, and pre sums, before each group, what the lanes held. A group
    // adds 16 times the a before it to b, and its bytes weighted 16 down to 1; summed over the
    // groups, that is 16 * groups * a + 16 * sum(pre) + sum((16 - i) * lane). The totals are
    // those of the byte loop, so the block's reduction bound still holds (b's part in 64 bits).
    const std::size_t groups = n / 16;
    if (groups > 0) {
      uint32_t lane[16] = {};
      uint32_t pre[16] = {};
      for (std::size_t g = 0; g < groups; ++g, p += 16) {
        for (int i = 0; i < 16; ++i) {
          pre[i] += lane[i];
          lane[i] += p[i];
        }
      }
      uint64_t sum = 0;
      uint64_t prefix = 0;
      uint64_t weighted = 0;
      for (int i = 0; i < 16; ++i) {
        sum += lane[i];
        prefix += pre[i];
        weighted += static_cast<uint64_t>(16 - i) * lane[i];
      }
      const uint64_t b_total = b + 16 * groups * a + 16 * prefix + weighted;
      a = static_cast<uint32_t>((a + sum) % kAdlerBase);
      b = static_cast<uint32_t>(b_total % kAdlerBase);
      n -= groups * 16;
    }
    for (; n > 0; --n, ++p) {
      a += *p;
      b += a;
    }
    a %= kAdlerBase;
    b %= kAdlerBase;
  }
  return (b << 16) | a;
}

std::optional<std::string> decode(std::string_view in, std::size_t max_size, bool* over_limit) {
  if (!framing_ok(in)) {
    return std::nullopt;
  }
  std::optional<std::string> out = inflate_raw(in.substr(2, in.size() - 6), max_size, over_limit);
  if (!out) {
    return std::nullopt;
  }
  if (!checksum_ok(in, adler32(*out))) {
    return std::nullopt;
  }
  return out;
}

std::optional<std::size_t> decoded_size(std::string_view in, std::size_t max_size) {
  if (!framing_ok(in)) {
    return std::nullopt;
  }
  uint32_t sum = 1;
  const std::optional<std::size_t> size =
      inflate_raw_to(in.substr(2, in.size() - 6), max_size, nullptr,
                     [&sum](std::string_view piece) { sum = adler32(piece, sum); });
  if (!size || !checksum_ok(in, sum)) {
    return std::nullopt;
  }
  return size;
}

Encoder::Encoder() : zs_(std::make_unique<z_stream>()), out_("\x78\x9C") {
  if (deflateInit2(zs_.get(), kLevel, Z_DEFLATED, kRawWindowBits, kMemLevel, Z_DEFAULT_STRATEGY) !=
      Z_OK) {
    throw std::bad_alloc();  // the only way initialisation fails with valid parameters
  }
}

Encoder::~Encoder() {
  if (zs_ != nullptr) {
    deflateEnd(zs_.get());
  }
}

void Encoder::run(std::string_view in, bool finish) {
  z_stream& zs = *zs_;
  std::size_t consumed = 0;
  int rc = Z_OK;
  for (;;) {
    if (zs.avail_in == 0 && consumed < in.size()) {
      const std::size_t n = std::min(kMaxChunk, in.size() - consumed);
      zs.next_in = const_cast<Bytef*>(bytes_of(in) + consumed);
      zs.avail_in = static_cast<uInt>(n);
      consumed += n;
    }
    const bool last = finish && consumed == in.size();
    if (!last && zs.avail_in == 0) {
      return;  // everything fed; deflate keeps what it has not yet written
    }
    if (produced_ == out_.size()) {
      out_.resize(std::max<std::size_t>(out_.size() * 2, in.size() / 2 + 64));
    }
    const std::size_t room = std::min(kMaxChunk, out_.size() - produced_);
    zs.next_out = reinterpret_cast<Bytef*>(out_.data() + produced_);
    zs.avail_out = static_cast<uInt>(room);
    rc = deflate(&zs, last ? Z_FINISH : Z_NO_FLUSH);
    produced_ += room - zs.avail_out;
    if (rc == Z_STREAM_END) {
      return;
    }
    if (rc != Z_OK && rc != Z_BUF_ERROR) {
      throw std::logic_error("internal failure: raw deflate rejected its own state");
    }
  }
}

void Encoder::add(std::string_view in) {
  run(in, false);
  sum_ = adler32(in, sum_);
}

std::string Encoder::finish() && {
  run({}, true);
  out_.resize(produced_);
  for (int shift = 24; shift >= 0; shift -= 8) {
    out_ += static_cast<char>((sum_ >> shift) & 0xFF);
  }
  return std::move(out_);
}

std::string encode(std::string_view in) {
  Encoder e;
  e.add(in);
  return std::move(e).finish();
}

}  // namespace morvane::zlib
