#include "stream/lzw.hpp"

#include <array>
#include <cstdint>
#include <cstring>

#include "params/print.hpp"

namespace morvane::lzw {

namespace {

constexpr uint32_t kClear = 256;
constexpr uint32_t kEod = 257;
constexpr uint32_t kFirstFree = 258;
constexpr uint32_t kTableSize = 4096;
constexpr int kInitialWidth = 9;
// Clearing this often keeps a decoder's next free code at or below 511, so 9 bits always suffice.
constexpr std::size_t kLiteralsPerClear = 253;

// Codes 0 to 255 decode to their byte and the two markers are recognised before the lookup, so
// only the defined entries above them carry a span of the output (offset, length).
struct Span {
  uint32_t offset = 0;
  uint32_t length = 0;
};

struct State {
  std::array<Span, kTableSize> table{};
  uint32_t next_free = kFirstFree;
  int width = kInitialWidth;
  uint32_t acc = 0;  // only the low `pending` bits are meaningful
  int pending = 0;
  std::size_t pos = 0;
  std::string_view in;
  std::string out;
};

State make_state(std::string_view in) {
  State s;
  s.in = in;
  return s;
}

void clear_table(State& s) {
  s.next_free = kFirstFree;
  s.width = kInitialWidth;
}

// Reads one code, or answers nothing when the input ends first.
std::optional<uint32_t> next_index(State& s) {
  while (s.pending < s.width) {
    if (s.pos == s.in.size()) {
      print::debug("[LZW] missing input bytes");
      return std::nullopt;
    }
    s.acc = ((s.acc << 8) | static_cast<unsigned char>(s.in[s.pos++])) & 0xFFFFFu;
    s.pending += 8;
  }
  s.pending -= s.width;
  const uint32_t code = (s.acc >> s.pending) & ((1u << s.width) - 1);
  s.acc &= (1u << s.pending) - 1;
  return code;
}

bool grow_table(State& s) {
  ++s.next_free;
  if (s.next_free == 512 || s.next_free == 1024 || s.next_free == 2048) {
    ++s.width;
  }
  if (s.next_free == kTableSize - 1) {
    print::debug("[LZW] max size reached");
    return false;
  }
  return true;
}

bool too_large(const State& s, std::size_t extra, std::size_t max_size, bool* over_limit) {
  if (extra > max_size - s.out.size()) {
    print::debug("[LZW] decoded stream too large");
    if (over_limit != nullptr) {
      *over_limit = true;
    }
    return true;
  }
  return false;
}

// Appends the bytes of entry `e`. Its last byte may be the first byte of this very string (the
// entry made by the code just before), so that one is copied after the others exist.
void append_span(State& s, Span e) {
  const std::size_t start = s.out.size();
  s.out.resize(start + e.length);
  char* base = s.out.data();
  const std::size_t ready = start - e.offset;  // bytes of the span already in the output
  if (ready >= e.length) {
    std::memcpy(base + start, base + e.offset, e.length);
  } else {
    std::memcpy(base + start, base + e.offset, ready);
    for (std::size_t i = ready; i < e.length; ++i) {
      base[start + i] = base[e.offset + i];
    }
  }
}

}  // namespace

std::optional<std::string> decode(std::string_view in, std::size_t max_size, bool* over_limit) {
  State s = make_state(in);
  if (max_size > s.out.max_size()) {
    max_size = s.out.max_size();
  }
  while (s.pos < s.in.size()) {
    const std::optional<uint32_t> code = next_index(s);
    if (!code) {
      return std::nullopt;
    }
    if (*code == kClear) {
      clear_table(s);
      continue;
    }
    if (*code == kEod) {
      if (s.pos != s.in.size()) {
        print::debug("[LZW] data after EOD");
        return std::nullopt;
      }
      if (s.acc != 0) {
        print::debug("[LZW] expected padding with zeros");
        return std::nullopt;
      }
      return std::move(s.out);
    }
    const auto here = static_cast<uint32_t>(s.out.size());
    if (*code < kClear) {
      if (too_large(s, 1, max_size, over_limit)) {
        return std::nullopt;
      }
      s.table[s.next_free] = Span{here, 2};
      s.out += static_cast<char>(*code);
    } else if (*code < s.next_free) {
      const Span e = s.table[*code];
      if (too_large(s, e.length, max_size, over_limit)) {
        return std::nullopt;
      }
      s.table[s.next_free] = Span{here, e.length + 1};
      append_span(s, e);
    } else {
      print::debug("[LZW] invalid code");
      return std::nullopt;
    }
    if (!grow_table(s)) {
      return std::nullopt;
    }
  }
  print::debug("[LZW] EOD missing");
  return std::nullopt;
}

namespace {

struct Writer {
  std::string out;
  uint32_t acc = 0;
  int pending = 0;
};

void write_9bit(Writer& w, uint32_t code) {
  w.acc = ((w.acc << 9) | code) & 0xFFFFu;
  w.pending += 9;
  while (w.pending >= 8) {
    w.pending -= 8;
    w.out += static_cast<char>((w.acc >> w.pending) & 0xFF);
  }
}

void flush(Writer& w) {
  if (w.pending > 0) {
    w.out += static_cast<char>((w.acc << (8 - w.pending)) & 0xFF);
    w.pending = 0;
  }
}

}  // namespace

std::string encode(std::string_view in) {
  Writer w;
  for (std::size_t i = 0; i < in.size(); ++i) {
    if (i % kLiteralsPerClear == 0) {
      write_9bit(w, kClear);
    }
    write_9bit(w, static_cast<unsigned char>(in[i]));
  }
  write_9bit(w, kEod);
  flush(w);
  return std::move(w.out);
}

}  // namespace morvane::lzw
