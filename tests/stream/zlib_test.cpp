/*
 * Tests the zlib codec against hand-built streams, stored fixtures and the system zlib library.
 * The helpers make reproducible data and wrap the library's one-call functions, so each direction
 * can be checked with an independent partner. decode and decoded_size are held to the same
 * results, limits and failures, and the incremental Encoder must give the same bytes as encode.
 */
#include "stream/zlib.hpp"

#include <gtest/gtest.h>
#include <zlib.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <random>

#include "params/params.hpp"
#include "support/fixtures.hpp"

namespace morvane {
namespace {

using namespace std::string_literals;

// Runs f with the debug trace on; answers what it wrote to standard error.
// Text-like bytes (compressible) when `text`, else uniform random bytes.
std::string pseudo_random(std::size_t n, uint32_t seed, bool text) {
  // The generator's output sequence is fixed by the C++ standard, so a seed gives the same bytes
  // on each run and a failure can be repeated.
  std::mt19937 rng(seed);
  std::string s(n, '\0');
  for (char& c : s) {
    // The literal has exactly 16 characters before its terminator, so the index never picks the
    // NUL.
    c = static_cast<char>(text ? "abcdefgh \n()0123"[rng() % 16] : rng() % 256);
  }
  return s;
}

std::string zlib_compress(const std::string& in, int level) {
  // compressBound gives the worst-case size, so compress2 has room even for random data. It then
  // overwrites len with the real size, to which the string is cut.
  uLongf len = compressBound(static_cast<uLong>(in.size()));
  std::string out(len, '\0');
  EXPECT_EQ(
      compress2(reinterpret_cast<Bytef*>(out.data()), &len,
                reinterpret_cast<const Bytef*>(in.data()), static_cast<uLong>(in.size()), level),
      Z_OK);
  out.resize(len);
  return out;
}

std::optional<std::string> zlib_uncompress(const std::string& in, std::size_t expected_size) {
  // Only expected_size is offered to the library, not the spare byte, so a stream that inflates to
  // more fails and gives nullopt. A shorter one succeeds and shows up as a shorter string.
  uLongf len = static_cast<uLongf>(expected_size);
  std::string out(expected_size + 1, '\0');  // never empty, so the pointer is valid
  if (uncompress(reinterpret_cast<Bytef*>(out.data()), &len,
                 reinterpret_cast<const Bytef*>(in.data()),
                 static_cast<uLong>(in.size())) != Z_OK) {
    return std::nullopt;
  }
  out.resize(len);
  return out;
}

// Many sizes come as neighbours around a boundary, to catch off-by-one errors. Among them are
// 32768, the DEFLATE window, and 65535, the most a stored block can hold.
constexpr std::size_t kSizes[] = {0,     1,     2,     3,     4,      5,      100,
                                  5551,  5552,  5553,  16383, 16384,  32768,  32769,
                                  65535, 65536, 65537, 99999, 262144, 1000003};

struct DecodeCase {
  const char* what;
  std::string in;
  std::optional<std::string> out;
  std::string debug;
};

TEST(Zlib, DecodeCases) {
  const std::string hello = zlib_compress("hello hello hello hello", 6);
  std::string truncated = hello;
  // With the four checksum bytes at the end, the last DEFLATE byte is at size - 5; erasing just
  // that one leaves header and checksum intact.
  truncated.erase(truncated.size() - 5, 1);  // the last DEFLATE byte, trailer kept
  // The two header bytes, read as one big-endian number, must divide by 31: 0x789C is 30876, or 31
  // * 996, while 0x789D leaves 1. The dictionary, window and method cases do pass this test
  // (0x7918 is 31 * 1000), so each is refused for its own field. The bytes 03 00 are a final fixed
  // block holding only its end code, and 00 00 00 01 is the Adler-32 of no data.
  const DecodeCase cases[] = {
      {"shortest accepted: empty fixed block", "\x78\x9C\x03\x00\x00\x00\x00\x01"s, "", ""},
      {"5 bytes are too short", "\x78\x9C\x03\x00\x00"s, std::nullopt,
       "[ZLIB] expected 6-byte header\n"},
      {"empty input", "", std::nullopt, "[ZLIB] expected 6-byte header\n"},
      {"6 bytes: header and trailer, no DEFLATE data", "\x78\x9C\x00\x00\x00\x01"s, std::nullopt,
       ""},
      {"FLEVEL 3 accepted", "\x78\xDA\x03\x00\x00\x00\x00\x01"s, "", ""},
      {"FLEVEL 0 accepted", "\x78\x01\x03\x00\x00\x00\x00\x01"s, "", ""},
      {"header check fails", "\x78\x9D\x03\x00\x00\x00\x00\x01"s, std::nullopt,
       "[ZLIB] unsupported or invalid header parameters\n"},
      {"preset dictionary", "\x78\xBB\x03\x00\x00\x00\x00\x01"s, std::nullopt,
       "[ZLIB] unsupported or invalid header parameters\n"},
      {"window size 8", "\x88\x1C\x03\x00\x00\x00\x00\x01"s, std::nullopt,
       "[ZLIB] unsupported or invalid header parameters\n"},
      {"method 9", "\x79\x18\x03\x00\x00\x00\x00\x01"s, std::nullopt,
       "[ZLIB] unsupported or invalid header parameters\n"},
      {"wrong checksum", "\x78\x9C\x03\x00\x00\x00\x00\x02"s, std::nullopt,
       "[ZLIB] invalid adler32\n"},
      {"reserved block type", "\x78\x9C\xFF\xFF\x00\x00\x00\x01"s, std::nullopt, ""},
      {"truncated DEFLATE data", truncated, std::nullopt, ""},
      {"bytes after the DEFLATE end", "\x78\x9C\x03\x00\xFF\x00\x00\x00\x01"s, std::nullopt, ""},
      {"compressed text", hello, "hello hello hello hello", ""},
      // The trailer is read from the last 4 bytes, so the first checksum byte follows the DEFLATE
      // data inside the inflated range.
      {"appended line feed", hello + "\n", std::nullopt, ""},
      {"appended CR LF", hello + "\r\n", std::nullopt, ""},
  };
  for (const DecodeCase& c : cases) {
    SCOPED_TRACE(c.what);
    std::optional<std::string> out;
    // An empty expected trace is checked too: failures inside the DEFLATE data must stay silent,
    // not merely return nullopt.
    EXPECT_EQ(debug_of([&] { out = zlib::decode(c.in); }), c.debug);
    EXPECT_EQ(out, c.out);
    // The length-only inflation fails exactly where decode does, with the same trace.
    std::optional<std::size_t> size;
    EXPECT_EQ(debug_of([&] { size = zlib::decoded_size(c.in); }), c.debug);
    EXPECT_EQ(size, c.out ? std::optional<std::size_t>(c.out->size()) : std::nullopt);
  }
}

TEST(Zlib, DebugTraceIsSilentWhenOff) {
  testing::internal::CaptureStderr();
  // This input does leave a message in DecodeCases, so the silence here comes from the flag. The
  // test relies on global.debug being off on entry, which debug_of preserves by restoring it.
  EXPECT_EQ(zlib::decode("\x78\x9D\x03\x00\x00\x00\x00\x01"s), std::nullopt);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST(Zlib, Adler32) {
  EXPECT_EQ(zlib::adler32(""), 1u);
  EXPECT_EQ(zlib::adler32("Wikipedia"), 0x11E60398u);
  for (const std::size_t n : kSizes) {
    SCOPED_TRACE(n);
    // All 0xFF bytes drive both sums to their largest values between reductions.
    for (const std::string& s : {pseudo_random(n, 7, false), std::string(n, '\xFF')}) {
      // The library takes the starting value explicitly; 1 is the Adler-32 of empty input.
      const uint32_t whole =
          ::adler32(1, reinterpret_cast<const Bytef*>(s.data()), static_cast<uInt>(n));
      EXPECT_EQ(zlib::adler32(s), whole);
      // In two pieces, cut anywhere.
      const std::size_t cut = n / 3;
      // The checksum of the first piece is passed as the starting value for the second. For n =
      // 100 the cut is at 33; for n = 1 it is at 0, so an empty first piece is covered too.
      EXPECT_EQ(zlib::adler32(std::string_view(s).substr(cut),
                              zlib::adler32(std::string_view(s).substr(0, cut))),
                whole);
    }
  }
}

TEST(Zlib, EncodeEmpty) {
  EXPECT_EQ(zlib::encode(""), "\x78\x9C\x03\x00\x00\x00\x00\x01"s);
}

TEST(Zlib, RoundTripsAndLibraryAgreement) {
  for (const std::size_t n : kSizes) {
    for (const bool text : {true, false}) {
      SCOPED_TRACE(std::to_string(n) + (text ? " text" : " random"));
      // Seeding with the size gives each size its own data, the same on each run.
      const std::string data = pseudo_random(n, static_cast<uint32_t>(n), text);
      const std::string ours = zlib::encode(data);
      EXPECT_EQ(ours.substr(0, 2), "\x78\x9C");
      EXPECT_EQ(zlib::decode(ours), data);
      EXPECT_EQ(zlib::decoded_size(ours), n);
      // The library must read our output, and below we must read the library's. A round trip
      // through our own code alone would miss an error that encoder and decoder share.
      EXPECT_EQ(zlib_uncompress(ours, n), data);
      for (const int level : {1, 6, 9}) {
        EXPECT_EQ(zlib::decode(zlib_compress(data, level)), data) << "level " << level;
      }
    }
  }
}

TEST(Zlib, EncoderInPiecesEqualsWholeEncoding) {
  for (const std::size_t n : kSizes) {
    SCOPED_TRACE(n);
    const std::string data = pseudo_random(n, static_cast<uint32_t>(n) + 1, true);
    zlib::Encoder pieces;
    // Uneven pieces, an empty one among them.
    for (std::size_t at = 0, step = 1; at < n; at += step, step = step * 3 + 1) {
      pieces.add(std::string_view(data).substr(at, step));
      pieces.add("");
    }
    // Equal bytes, not just equal decoded data, are required, so the output may not depend on
    // where the input was cut. The encoder is given up by the move and not used again.
    EXPECT_EQ(std::move(pieces).finish(), zlib::encode(data));
  }
  EXPECT_EQ(zlib::Encoder().finish(), zlib::encode(""));
}

TEST(Zlib, PythonFixtures) {
  const std::string sample = read_fixture("stream/sample.bin");
  // read_fixture reports an unreadable file but carries on with no bytes, so this check ends the
  // test before the comparisons.
  ASSERT_EQ(sample.size(), 2403u);
  for (const char* name : {"sample.l1.zlib", "sample.l6.zlib", "sample.l9.zlib"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(zlib::decode(read_fixture(std::string("stream/") + name)), sample);
  }
}

TEST(Zlib, OutputLimit) {
  const std::string data = pseudo_random(100000, 3, true);
  const std::string z = zlib::encode(data);
  // The limit is inclusive, and 0 is a real limit rather than a sign for none: only empty output
  // fits it.
  EXPECT_EQ(zlib::decode(z, data.size()), data);
  EXPECT_EQ(zlib::decode(z, data.size() - 1), std::nullopt);
  EXPECT_EQ(zlib::decode(z, 0), std::nullopt);
  EXPECT_EQ(zlib::decode(zlib::encode(""), 0), "");
  // A bomb: 16 MiB of zeros in about 16 KiB stops at the limit without inflating it all.
  const std::string bomb = zlib_compress(std::string(16u << 20, '\0'), 1);
  EXPECT_LT(bomb.size(), 100000u);
  EXPECT_EQ(zlib::decode(bomb, 1u << 20), std::nullopt);
  EXPECT_EQ(zlib::decoded_size(z, data.size()), data.size());
  EXPECT_EQ(zlib::decoded_size(z, data.size() - 1), std::nullopt);
  EXPECT_EQ(zlib::decoded_size(zlib::encode(""), 0), 0u);
  EXPECT_EQ(zlib::decoded_size(bomb, 1u << 20), std::nullopt);
  // Without a limit the same stream is measured in full, 16777216 bytes, which shows that the
  // refusals above come from the limit and not from the data.
  EXPECT_EQ(zlib::decoded_size(bomb), 16u << 20);
}

}  // namespace
}  // namespace morvane
