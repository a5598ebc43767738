/*
 * Checks the ASCIIHex decoder and encoder with fixed cases, round trips over generated bytes, and
 * a fixture file. Decoding is compared both by its optional result and by its debug text, because
 * some inputs are refused without a message.
 */
#include "stream/asciihex.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>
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

TEST(Asciihex, DecodeCases) {
  // The length check comes before the marker check, so input of whitespace alone is too short, not
  // unmarked.
  const std::string too_short =
      "[ASCIIHex] encoded stream is too short: at least 1 character is required\n";
  const std::string no_marker = "[ASCIIHex] encoded stream must finish with EOD marker '>'\n";
  // A digit left over is the high half of a byte whose low half is 0: 414 gives 0x41 0x40, or A@.
  // A bad character before the final marker, a second marker included, is refused without debug
  // text.
  const Case cases[] = {
      {"marker alone", ">", "", ""},
      {"digits among whitespace", " 4 \n1\n >", "A", ""},
      {"all six whitespace bytes", "\0\t\n\f\r 4\0\t\n\f\r 1\0\t\n\f\r >\0\t\n\f\r "s, "A", ""},
      {"odd digit count", "414>", "A@", ""},
      {"lone digit", "A>", "\xA0"s, ""},
      {"both cases", "fFaA09>", "\xFF\xAA\x09"s, ""},
      {"empty input", "", std::nullopt, too_short},
      {"whitespace only", " \n\r\t", std::nullopt, too_short},
      {"no marker", "41", std::nullopt, no_marker},
      {"text after the marker", "41>4", std::nullopt, no_marker},
      {"G among the digits", "4G>", std::nullopt, ""},
      {"second marker", "4>1>", std::nullopt, ""},
      {"other whitespace-like byte", "4\v1>", std::nullopt, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::optional<std::string> out;
    EXPECT_EQ(debug_of([&] { out = asciihex::decode(c.in); }), c.debug);
    EXPECT_EQ(out, c.out);
  }
}

TEST(Asciihex, Encode) {
  EXPECT_EQ(asciihex::encode(""), ">");
  // The s suffix keeps the leading NUL; as a plain C string the literal would be empty.
  EXPECT_EQ(asciihex::encode("\x00\x1F\xA0\xff"s), "001FA0FF>");
}

TEST(Asciihex, RoundTrips) {
  std::mt19937 rng(3);
  for (const std::size_t n : {0u, 1u, 2u, 3u, 255u, 256u, 10000u}) {
    SCOPED_TRACE(n);
    std::string data(n, '\0');
    for (char& c : data) {
      c = static_cast<char>(rng() % 256);
    }
    EXPECT_EQ(asciihex::decode(asciihex::encode(data)), data);
  }
}

TEST(Asciihex, PythonFixture) {
  const std::string sample = read_fixture("stream/sample.bin");
  const std::string hex = read_fixture("stream/sample.hex");  // lower case, no marker
  EXPECT_EQ(asciihex::decode(hex + ">"), sample);
  std::string upper = asciihex::encode(sample);
  for (char& c : upper) {
    // encode writes upper case and the fixture is lower case. Only A to F are changed, so digits
    // and the marker stay.
    c = (c >= 'A' && c <= 'F') ? static_cast<char>(c - 'A' + 'a') : c;
  }
  EXPECT_EQ(upper, hex + ">");
}

}  // namespace
}  // namespace morvane
