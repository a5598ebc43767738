#include "stream/zlib.hpp"

#include <zlib.h>

#include <algorithm>
#include <limits>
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

const Bytef* bytes_of(std::string_view s) {
  return reinterpret_cast<const Bytef*>(s.data());
}

bool header_ok(unsigned cmf, unsigned flg) {
  return (cmf * 256 + flg) % 31 == 0 && cmf % 16 == 8 && cmf / 16 <= 7 && (flg & 0x20) == 0;
}

// Inflates one raw DEFLATE stream that must end exactly at the end of `in`.
std::optional<std::string> inflate_raw(std::string_view in, std::size_t max_size,
                                       bool* over_limit) {
  z_stream zs{};
  if (inflateInit2(&zs, kRawWindowBits) != Z_OK) {
    return std::nullopt;
  }
  std::string out;
  // Most streams inflate to two to five times their size: start at four times and double.
  out.resize(std::min(max_size, std::max<std::size_t>(in.size() * 4, 1024)));
  std::size_t produced = 0;
  std::size_t consumed = 0;
  unsigned char overflow = 0;  // a byte written here means the output passes max_size
  int rc = Z_OK;
  while (true) {
    if (zs.avail_in == 0 && consumed < in.size()) {
      const std::size_t n = std::min(kMaxChunk, in.size() - consumed);
      zs.next_in = const_cast<Bytef*>(bytes_of(in) + consumed);
      zs.avail_in = static_cast<uInt>(n);
      consumed += n;
    }
    if (produced == out.size() && out.size() < max_size) {
      out.resize(out.size() > max_size / 2 ? max_size : out.size() * 2);
    }
    const std::size_t room = std::min(kMaxChunk, out.size() - produced);
    if (room == 0) {
      zs.next_out = &overflow;
      zs.avail_out = 1;
      rc = inflate(&zs, Z_NO_FLUSH);
      if (zs.avail_out == 0) {
        rc = Z_DATA_ERROR;
        if (over_limit != nullptr) {
          *over_limit = true;
        }
      }
    } else {
      zs.next_out = reinterpret_cast<Bytef*>(out.data() + produced);
      zs.avail_out = static_cast<uInt>(room);
      rc = inflate(&zs, Z_NO_FLUSH);
      produced += room - zs.avail_out;
    }
    if (rc != Z_OK && rc != Z_BUF_ERROR) {
      break;
    }
    // No progress is possible once the input is exhausted while output room remains.
    if (rc == Z_BUF_ERROR && zs.avail_out != 0) {
      rc = Z_DATA_ERROR;
      break;
    }
  }
  const bool ended = rc == Z_STREAM_END && zs.avail_in == 0 && consumed == in.size();
  inflateEnd(&zs);
  if (!ended) {
    return std::nullopt;
  }
  out.resize(produced);
  // The first guess may be far too large for data that compresses little (images): a decoded
  // stream is kept for the whole run, so give the excess back.
  if (out.capacity() - produced > produced / 4 + 4096) {
    out.shrink_to_fit();
  }
  return out;
}

std::string deflate_raw(std::string_view in) {
  z_stream zs{};
  if (deflateInit2(&zs, kLevel, Z_DEFLATED, kRawWindowBits, kMemLevel, Z_DEFAULT_STRATEGY) !=
      Z_OK) {
    throw std::bad_alloc();  // the only way initialisation fails with valid parameters
  }
  std::string out;
  out.resize(deflateBound(&zs, static_cast<uLong>(in.size())));
  std::size_t produced = 0;
  std::size_t consumed = 0;
  int rc = Z_OK;
  while (rc != Z_STREAM_END) {
    if (zs.avail_in == 0 && consumed < in.size()) {
      const std::size_t n = std::min(kMaxChunk, in.size() - consumed);
      zs.next_in = const_cast<Bytef*>(bytes_of(in) + consumed);
      zs.avail_in = static_cast<uInt>(n);
      consumed += n;
    }
    if (produced == out.size()) {
      out.resize(std::max<std::size_t>(out.size() * 2, in.size() / 2 + 64));
    }
    const std::size_t room = std::min(kMaxChunk, out.size() - produced);
    zs.next_out = reinterpret_cast<Bytef*>(out.data() + produced);
    zs.avail_out = static_cast<uInt>(room);
    rc = deflate(&zs, consumed == in.size() ? Z_FINISH : Z_NO_FLUSH);
    produced += room - zs.avail_out;
    if (rc != Z_OK && rc != Z_BUF_ERROR && rc != Z_STREAM_END) {
      deflateEnd(&zs);
      throw std::logic_error("internal failure: raw deflate rejected its own state");
    }
  }
  deflateEnd(&zs);
  out.resize(produced);
  return out;
}

}  // namespace

uint32_t adler32(std::string_view in) {
  uint32_t a = 1;
  uint32_t b = 0;
  const auto* p = reinterpret_cast<const unsigned char*>(in.data());
  std::size_t left = in.size();
  while (left > 0) {
    std::size_t n = std::min(left, kAdlerBlock);
    left -= n;
    for (; n >= 4; n -= 4, p += 4) {
      a += p[0];
      b += a;
      a += p[1];
      b += a;
      a += p[2];
      b += a;
      a += p[3];
      b += a;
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
  if (in.size() < 6) {
    print::debug("[ZLIB] expected 6-byte header");
    return std::nullopt;
  }
  const auto cmf = static_cast<unsigned char>(in[0]);
  const auto flg = static_cast<unsigned char>(in[1]);
  if (!header_ok(cmf, flg)) {
    print::debug("[ZLIB] unsupported or invalid header parameters");
    return std::nullopt;
  }
  std::optional<std::string> out = inflate_raw(in.substr(2, in.size() - 6), max_size, over_limit);
  if (!out) {
    return std::nullopt;
  }
  uint32_t expected = 0;
  for (const char c : in.substr(in.size() - 4)) {
    expected = (expected << 8) | static_cast<unsigned char>(c);
  }
  if (adler32(*out) != expected) {
    print::debug("[ZLIB] invalid adler32");
    return std::nullopt;
  }
  return out;
}

std::string encode(std::string_view in) {
  std::string out = "\x78\x9C";
  out += deflate_raw(in);
  const uint32_t sum = adler32(in);
  for (int shift = 24; shift >= 0; shift -= 8) {
    out += static_cast<char>((sum >> shift) & 0xFF);
  }
  return out;
}

}  // namespace morvane::zlib
