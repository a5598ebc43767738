/*
 * Checks the ASCII85 decoder and encoder against fixed cases, against each other on generated
 * data, and against a fixture file. The decoder returns an optional and reports most of its
 * reasons as debug text, so the case table compares both. The encoder is compared byte for byte,
 * including the closing marker.
 */
#include "stream/ascii85.hpp"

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

// An empty optional means the input is refused, whereas an optional holding an empty string is a
// valid empty result.
struct Case {
  const char* what;
  std::string in;
  std::optional<std::string> out;
  std::string debug;
};

TEST(Ascii85, DecodeCases) {
  // Whitespace is dropped before the length is checked, so a tilde between two blanks counts as
  // one character.
  const std::string too_short =
      "[ASCII85] encoded stream is too short: at least 2 characters are required\n";
  const std::string no_marker = "[ASCII85] encoded stream must finish with EOD marker '~>'\n";
  const std::string bad_char = "[ASCII85] expected a base-85 character in range [0x21, 0x75]\n";
  const std::string above = "[ASCII85] 5-digit number above 2^32\n";
  // A digit is the character minus '!'. The digits of s8W-! are 82, 23, 54, 12 and 0, which give
  // 2^32 - 1; a last digit of 1 gives 2^32 and is refused. A short group is filled with u, digit
  // 84: 5luuu is 1090685999, whose top byte is 65, or A. The same filling takes s8W- past the
  // limit.
  const Case cases[] = {
      {"marker alone", "~>", "", ""},
      {"z", "z~>", "\0\0\0\0"s, ""},
      {"z between groups", "!!!!!z!!~>", "\0\0\0\0\0\0\0\0\0"s, ""},
      {"largest group", "s8W-!~>", "\xFF\xFF\xFF\xFF"s, ""},
      {"group of 2^32", "s8W-\"~>", std::nullopt, above},
      {"short groups", "9jqo^BlbD-BleB1DJ+*+F(f,q~>", "Man is distinguished", ""},
      {"two characters give one byte", "5l~>", "A", ""},
      {"three give two", "5sb~>", "AB", ""},
      {"four give three", "5sdp~>", "ABC", ""},
      {"whitespace anywhere, marker included", " 5s\nd\tp\r~\0>\f "s, "ABC", ""},
      {"one data character", "!~>", std::nullopt,
       "[ASCII85] last block is too short: at least 2 characters are required\n"},
      {"one character after a group", "!!!!!!~>", std::nullopt,
       "[ASCII85] last block is too short: at least 2 characters are required\n"},
      {"z inside a group", "!!z!!~>", std::nullopt, bad_char},
      {"character above u", "!!v!!~>", std::nullopt, bad_char},
      {"character below !", "!!\x7F!!~>"s, std::nullopt, bad_char},
      {"short group padded above 2^32", "s8W-~>", std::nullopt, above},
      {"empty input", "", std::nullopt, too_short},
      {"one character", " ~ ", std::nullopt, too_short},
      {"no marker", "!!!!!", std::nullopt, no_marker},
      {"half a marker", "!!>", std::nullopt, no_marker},
      {"leading <~ is not ours", "<~5sdp~>", std::nullopt, bad_char},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::optional<std::string> out;
    EXPECT_EQ(debug_of([&] { out = ascii85::decode(c.in); }), c.debug);
    EXPECT_EQ(out, c.out);
  }
}

TEST(Ascii85, Encode) {
  EXPECT_EQ(ascii85::encode(""), "~>");
  EXPECT_EQ(ascii85::encode("\0\0\0\0"s), "z~>");
  EXPECT_EQ(ascii85::encode("\0"s), "!!~>");
  EXPECT_EQ(ascii85::encode("\0\0\0"s), "!!!!~>");  // z only for a full group
  EXPECT_EQ(ascii85::encode("\xFF\xFF\xFF\xFF"s), "s8W-!~>");
  EXPECT_EQ(ascii85::encode("Man is distinguished"), "9jqo^BlbD-BleB1DJ+*+F(f,q~>");
}

TEST(Ascii85, RoundTrips) {
  // The fixed seed makes a failure repeatable. Lengths 0 to 9 cover each remainder modulo 4.
  std::mt19937 rng(4);
  for (const std::size_t n : {0u, 1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u, 9u, 1000u, 65537u}) {
    for (const bool zeros : {false, true}) {
      SCOPED_TRACE(std::to_string(n) + (zeros ? " sparse" : " random"));
      std::string data(n, '\0');
      for (char& c : data) {
        // Sparse data forces about two bytes in three to 0, so that whole zero groups, written as
        // z, turn up among the others.
        c = static_cast<char>(zeros && rng() % 3 != 0 ? 0 : rng() % 256);
      }
      EXPECT_EQ(ascii85::decode(ascii85::encode(data)), data);
    }
  }
}

TEST(Ascii85, PythonFixture) {
  const std::string sample = read_fixture("stream/sample.bin");
  const std::string a85 = read_fixture("stream/sample.a85");  // framed by "<~" and "~>"
  ASSERT_EQ(a85.substr(0, 2), "<~");
  // decode refuses a leading <~ and encode writes none, so the prefix is cut off here and put back
  // below.
  EXPECT_EQ(ascii85::decode(a85.substr(2)), sample);
  EXPECT_EQ("<~" + ascii85::encode(sample), a85);
}

}  // namespace
}  // namespace morvane
