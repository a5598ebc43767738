/*
 * Checks the run-length codec from both sides: hand-written byte strings pin what decode accepts,
 * returns and traces, a fixed layout pins what encode emits, and random data goes through both.
 * Decoding runs inside debug_of, which hands back only the trace, so each result leaves through a
 * captured variable.
 */
#include "stream/runlength.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <random>

#include "params/params.hpp"
#include "support/fixtures.hpp"

namespace morvane {
namespace {

using namespace std::string_literals;

struct Case {
  const char* what;
  std::string in;
  std::optional<std::string> out;
  std::string debug;
};

TEST(Runlength, DecodeCases) {
  // A length byte up to 0x7F copies that many plus one bytes, and one from 0x81 repeats the next
  // byte 257 minus it times: 0xFE is 254, giving three. Literals are split after an escape because
  // "\x02abc" would read as one long hex escape.
  const Case cases[] = {
      {"end-of-data alone", "\x80"s, "", ""},
      {"literal run", "\x02"s + "abc\x80"s, "abc", ""},
      {"repeat run", "\xFE"s + "x\x80"s, "xxx", ""},
      {"longest repeat run", "\x81"s + "y\x80"s, std::string(128, 'y'), ""},
      {"longest literal run", "\x7F"s + std::string(128, 'z') + "\x80"s, std::string(128, 'z'), ""},
      {"runs mixed", "\x00"s + "a\xFD"s + "b\x01"s + "cd\x80"s, "abbbbcd", ""},
      {"no end-of-data", "\x02"s + "abc", std::nullopt, ""},
      {"empty input", "", std::nullopt, ""},
      {"byte after end-of-data", "\x80\x00"s, std::nullopt,
       "[RunLength] unexpected byte after EOD marker\n"},
      {"literal run cut short", "\x05"s + "ab", std::nullopt,
       "[RunLength] too many bytes to copy verbatim\n"},
      {"repeat run without its byte", "\xFE"s, std::nullopt,
       "[RunLength] missing byte to copy N times\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::optional<std::string> out;
    EXPECT_EQ(debug_of([&] { out = runlength::decode(c.in); }), c.debug);
    EXPECT_EQ(out, c.out);
  }
}

TEST(Runlength, ExpansionIsBounded) {
  // Every two bytes expand to 128: the largest ratio the format allows.
  std::string bomb;
  for (int i = 0; i < 10000; ++i) {
    bomb += "\x81\x00"s;
  }
  bomb += '\x80';
  EXPECT_EQ(runlength::decode(bomb)->size(), 1280000u);
  std::optional<std::string> out;
  EXPECT_EQ(debug_of([&] { out = runlength::decode(bomb, 1000); }),
            "[RunLength] decoded stream too large\n");
  EXPECT_EQ(out, std::nullopt);
  // The limit is inclusive: three bytes of output pass a limit of 3.
  EXPECT_EQ(runlength::decode("\xFE"s + "x\x80"s, 3), "xxx");
}

TEST(Runlength, EncodeLayout) {
  EXPECT_EQ(runlength::encode(""), "\x80"s);
  const std::string in(300, 'r');
  // Even identical bytes go out as literal runs: 300 is 128 + 128 + 44, and 0x2B is 43, one less
  // than the last run.
  EXPECT_EQ(runlength::encode(in), "\x7F"s + in.substr(0, 128) + "\x7F"s + in.substr(0, 128) +
                                       "\x2B"s + in.substr(0, 44) + "\x80"s);
}

TEST(Runlength, RoundTrips) {
  std::mt19937 rng(9);
  // Sizes sit on both sides of the 128-byte run limit and its double.
  for (const std::size_t n : {0u, 1u, 127u, 128u, 129u, 255u, 256u, 257u, 1000u, 100000u}) {
    SCOPED_TRACE(n);
    std::string data(n, '\0');
    for (char& c : data) {
      c = static_cast<char>(rng() % 256);
    }
    EXPECT_EQ(runlength::decode(runlength::encode(data)), data);
  }
}

}  // namespace
}  // namespace morvane
