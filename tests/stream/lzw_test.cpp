/*
 * Checks the LZW decoder and encoder at the level of single codes. pack turns a list of codes into
 * bytes and follows the growth of the code width as a decoder would, so that tests can state codes
 * instead of bytes. The decoder is tested for results, debug text and an output limit; the encoder
 * for its exact layout, its size and round trips.
 */
#include "stream/lzw.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <vector>

#include "params/params.hpp"
#include "support/fixtures.hpp"

namespace morvane {
namespace {

using namespace std::string_literals;

constexpr int kClear = 256;
constexpr int kEod = 257;

// Packs codes most significant bit first, each at the width a decoder expects at that point
// (early change), then pads with `pad` (zero bits unless a test wants otherwise).
std::string pack(const std::vector<int>& codes, int pad = 0) {
  std::string out;
  // Only the low pending bits are used. Older bits fall off the top of the 64-bit value without
  // harm, since at most 7 + 12 bits are pending.
  uint64_t acc = 0;
  int pending = 0;
  int next_free = 258;
  int width = 9;
  for (const int code : codes) {
    acc = (acc << width) | static_cast<uint64_t>(code);
    pending += width;
    while (pending >= 8) {
      pending -= 8;
      out += static_cast<char>((acc >> pending) & 0xFF);
    }
    if (code == kClear) {
      next_free = 258;
      width = 9;
    } else if (code != kEod) {
      // Each code other than clear and end-of-data opens an entry, even the first after a clear;
      // its last byte is the first byte of the next string. So 254 codes take next_free from 258
      // to 512, and the following code is 10 bits wide.
      ++next_free;
      width = next_free >= 2048 ? 12 : next_free >= 1024 ? 11 : next_free >= 512 ? 10 : 9;
    }
  }
  if (pending > 0) {
    // pad goes into the unused low bits of the last byte and must fit there; a lone end-of-data
    // code leaves 7.
    out += static_cast<char>(((acc << (8 - pending)) | static_cast<uint64_t>(pad)) & 0xFF);
  }
  return out;
}

std::vector<int> literals(int n, int byte = 'x') {
  // Parentheses are needed: braces would make a vector of the two values n and byte.
  return std::vector<int>(n, byte);
}

std::vector<int> concat(std::initializer_list<std::vector<int>> parts) {
  std::vector<int> out;
  for (const auto& p : parts) {
    out.insert(out.end(), p.begin(), p.end());
  }
  return out;
}

struct Case {
  const char* what;
  std::string in;
  std::optional<std::string> out;
  std::string debug;
};

TEST(Lzw, DecodeCases) {
  // A opens entry 258 with its last byte still unknown, so code 258 right after it means A plus
  // its own first byte, and the output is AAA. In the case with entries and clears, C opens 258
  // (CD), D opens 259 (DC) and 258 opens 260 (CDC). After a clear, 3836 literals are accepted and
  // 3837 are too many.
  const Case cases[] = {
      {"end-of-data alone", "\x80\x80"s, "", ""},
      {"byte after end-of-data", "\x80\x80\x00"s, std::nullopt, "[LZW] data after EOD\n"},
      {"stops after a literal", pack({kClear, 'A'}), std::nullopt, "[LZW] EOD missing\n"},
      {"empty input", "", std::nullopt, "[LZW] EOD missing\n"},
      {"non-zero padding", pack({kEod}, 1), std::nullopt, "[LZW] expected padding with zeros\n"},
      {"code cut by the end", "\xFF"s, std::nullopt, "[LZW] missing input bytes\n"},
      {"code equal to the entry just made", pack({kClear, 'A', 258, kEod}), "AAA", ""},
      {"code not yet defined", pack({kClear, 'A', 259, kEod}), std::nullopt,
       "[LZW] invalid code\n"},
      {"clear forgets entries", pack({'A', 'B', kClear, 'C', 259, kEod}), std::nullopt,
       "[LZW] invalid code\n"},
      {"entries and clears", pack({'A', 'B', 258, kClear, 'C', 'D', 258, 260, kEod}), "ABABCDCDCDC",
       ""},
      {"published example", "\x80\x0B\x60\x50\x22\x0C\x0C\x85\x01"s, "-----A---B", ""},
      // The literal that creates entry 511 switches to 10 bits (next free code 512).
      {"width change after entry 511", pack(concat({{kClear}, literals(254), {511, kEod}})),
       std::string(256, 'x'), ""},
      {"last entry 4094 is made", pack(concat({{kClear}, literals(3837 - 1), {kEod}})),
       std::string(3836, 'x'), ""},
      {"table full", pack(concat({{kClear}, literals(3837), {kEod}})), std::nullopt,
       "[LZW] max size reached\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::optional<std::string> out;
    EXPECT_EQ(debug_of([&] { out = lzw::decode(c.in); }), c.debug);
    EXPECT_EQ(out, c.out);
  }
}

// Each code names the entry made by the code before it, so string k has k + 1 bytes: the output
// grows with the square of the input, about 1200 times the input for a full table.
std::vector<int> growing_codes() {
  // x and the codes 258 to 4092 make 3836 codes, the longest run without a clear that the cases
  // above accept.
  std::vector<int> codes = {kClear, 'x'};
  for (int code = 258; code < 4093; ++code) {
    codes.push_back(code);
  }
  codes.push_back(kEod);
  return codes;
}

TEST(Lzw, ExpansionIsBounded) {
  const std::string in = pack(growing_codes());
  const std::optional<std::string> out = lzw::decode(in);
  ASSERT_TRUE(out.has_value());
  // The lengths 1 to 3836 add up to 7359366 bytes, above the limit of 2^20 passed below. A limit
  // equal to the size is accepted.
  EXPECT_EQ(out->size(), 3836u * 3837u / 2);
  EXPECT_EQ(*out, std::string(out->size(), 'x'));
  std::optional<std::string> limited;
  EXPECT_EQ(debug_of([&] { limited = lzw::decode(in, 1u << 20); }),
            "[LZW] decoded stream too large\n");
  EXPECT_EQ(limited, std::nullopt);
  EXPECT_EQ(lzw::decode(in, out->size()), out);
}

TEST(Lzw, EncodeLayout) {
  // Empty data gets no clear code, just the 9 bits of 257 and zero padding.
  EXPECT_EQ(lzw::encode(""), "\x80\x80"s);
  EXPECT_EQ(lzw::encode("A"), pack({kClear, 'A', kEod}));
  // A clear code before bytes 0, 253 and 506; all codes stay 9 bits wide.
  const std::string in(507, 'q');
  // 253 codes after a clear take the next free code to 511, one short of the 512 at which codes
  // grow to 10 bits.
  EXPECT_EQ(
      lzw::encode(in),
      pack(concat(
          {{kClear}, literals(253, 'q'), {kClear}, literals(253, 'q'), {kClear}, {'q', kEod}})));
}

TEST(Lzw, RoundTrips) {
  std::mt19937 rng(5);
  for (const std::size_t n :
       {0u, 1u, 2u, 252u, 253u, 254u, 505u, 506u, 507u, 759u, 1000u, 4096u, 65536u, 300001u}) {
    SCOPED_TRACE(n);
    std::string data(n, '\0');
    for (char& c : data) {
      c = static_cast<char>(rng() % 256);
    }
    const std::string enc = lzw::encode(data);
    // One code per byte, a clear for each started block of 253 and one end-of-data, at 9 bits
    // each, rounded up to bytes. For n = 254 that is 254 + 2 + 1 = 257 codes, 2313 bits, 290
    // bytes.
    EXPECT_EQ(enc.size(), (9 * (n + (n + 252) / 253 + 1) + 7) / 8);
    EXPECT_EQ(lzw::decode(enc), data);
  }
}

}  // namespace
}  // namespace morvane
