/*
 * Checks how predictor parameters are read and validated, and how PNG-predicted rows are turned
 * back into plain bytes. Parameters come through a lookup function, here backed by a map, and then
 * steer the decoding of the data. Known rows are compared with hand-computed results, while random
 * rows are encoded by a separate encoder in the test and must come back unchanged. Error tests
 * check the context as well as the message, because it tells a bad parameter from bad stream data.
 */
#include "stream/predictor.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <random>
#include <stdexcept>

namespace morvane {
namespace {

using namespace std::string_literals;
using predictor::ParamValue;

using ParamMap = std::map<std::string, ParamValue, std::less<>>;

// The lambda holds its own copy of the map, so passing a temporary such as {} is fine. The map's
// std::less<> comparator lets find take a string_view directly, and a missing key is reported as
// Absent.
predictor::ParamLookup lookup_of(const ParamMap& m) {
  return [m](std::string_view key) -> ParamValue {
    const auto it = m.find(key);
    return it == m.end() ? ParamValue{predictor::Absent{}} : it->second;
  };
}

BoundedInt bi(int64_t n) {
  return BoundedInt::of_int64(n);
}

// Two different contexts let the tests see which one an error carries: kStream for faults in the
// data, kParams for faults in the parameters.
const Ctxt kStream = errors::make_ctxt(Key::object(7, 0), errors::make_pos_file(bi(120)));
const Ctxt kParams = errors::make_ctxt_name(Key::object(7, 0), "DecodeParms");

// The encoder's side of PNG prediction, for building test rows: each raw row is stored as its
// type byte and the differences to the predicted values.
std::string png_predict(const std::string& raw, std::size_t bpp, std::size_t rowlen,
                        const std::vector<int>& types) {
  // Needs a positive rowlen, raw data of whole rows, and a nonempty list of types from 0 to 4,
  // which the rows use in turn.
  std::string out;
  const auto at = [&](std::size_t r, std::size_t i) -> int {
    return static_cast<unsigned char>(raw[r * rowlen + i]);
  };
  for (std::size_t r = 0; r * rowlen < raw.size(); ++r) {
    const int type = types[r % types.size()];
    out += static_cast<char>(type);
    for (std::size_t i = 0; i < rowlen; ++i) {
      // a is the byte one pixel to the left, b the byte above and c the one above a. Neighbours
      // outside the image count as 0.
      const int a = i >= bpp ? at(r, i - bpp) : 0;
      const int b = r > 0 ? at(r - 1, i) : 0;
      const int c = r > 0 && i >= bpp ? at(r - 1, i - bpp) : 0;
      const int p = a + b - c;
      // Paeth picks the neighbour closest to a + b - c. The order of the comparisons settles ties:
      // left, then up, then upper-left.
      const int paeth = std::abs(p - a) <= std::abs(p - b) && std::abs(p - a) <= std::abs(p - c)
                            ? a
                            : (std::abs(p - b) <= std::abs(p - c) ? b : c);
      const int predicted[] = {0, a, b, (a + b) / 2, paeth};
      // The cast keeps the low byte of the difference, so 5 - 6 is stored as 0xFF and adding 6
      // modulo 256 gives 5 again.
      out += static_cast<char>(at(r, i) - predicted[type]);
    }
  }
  return out;
}

TEST(Predictor, ExtractDefaultsAndValues) {
  EXPECT_EQ(predictor::extract_predictor(kParams, lookup_of({})), predictor::Params{});
  const ParamMap m = {
      {"Predictor", bi(12)}, {"Columns", bi(5)}, {"Colors", bi(3)}, {"BitsPerComponent", bi(16)}};
  // Params is filled in the order predictor, colors, bits per component, columns, which differs
  // from the map above. The value 16 is accepted when read, though PNG decoding refuses it.
  EXPECT_EQ(predictor::extract_predictor(kParams, lookup_of(m)),
            (predictor::Params{bi(12), bi(3), bi(16), bi(5)}));
}

struct ExtractError {
  const char* what;
  ParamMap params;
  const char* key;
};

TEST(Predictor, ExtractRejectsNonPositive) {
  // Columns 0 is refused even with Predictor 1, where no rows are formed.
  const ExtractError cases[] = {
      {"Predictor 0", {{"Predictor", bi(0)}}, "Predictor"},
      {"Columns 0 with Predictor 1", {{"Predictor", bi(1)}, {"Columns", bi(0)}}, "Columns"},
      {"negative Colors", {{"Colors", bi(-3)}}, "Colors"},
      {"BitsPerComponent not an integer",
       {{"BitsPerComponent", predictor::NotInteger{}}},
       "BitsPerComponent"},
      // Columns is read first.
      {"two bad values", {{"Predictor", bi(0)}, {"Columns", bi(-1)}}, "Columns"},
  };
  for (const ExtractError& c : cases) {
    SCOPED_TRACE(c.what);
    try {
      predictor::extract_predictor(kParams, lookup_of(c.params));
      ADD_FAILURE() << "no error";
    } catch (const PDFError& e) {
      EXPECT_EQ(e.message, "Expected positive integer");
      EXPECT_EQ(e.context, errors::ctxt_append_name(kParams, c.key));
    }
  }
}

struct MethodError {
  const char* what;
  predictor::Params params;
  const char* message;
  Ctxt context;
};

TEST(Predictor, MethodErrors) {
  // For 16-bit components the context is the whole dictionary, while a bad Predictor value points
  // to its own key.
  const MethodError cases[] = {
      {"TIFF",
       {bi(2), bi(1), bi(8), bi(4)},
       "Not implemented filter predictor method",
       errors::ctxt_append_name(kParams, "Predictor")},
      {"PNG with 16-bit components",
       {bi(12), bi(1), bi(16), bi(4)},
       "Not implemented filter predictor method",
       kParams},
      {"Predictor 3",
       {bi(3), bi(1), bi(8), bi(4)},
       "Invalid filter predictor method",
       errors::ctxt_append_name(kParams, "Predictor")},
      {"Predictor 16",
       {bi(16), bi(1), bi(8), bi(4)},
       "Invalid filter predictor method",
       errors::ctxt_append_name(kParams, "Predictor")},
      {"bad row size",
       {bi(12), bi(1), bi(8), bi(4)},
       "Invalid input size for PNG filter predictor",
       kStream},
  };
  for (const MethodError& c : cases) {
    SCOPED_TRACE(c.what);
    try {
      // Rows of 4 bytes take 5 with their type byte, and 11 bytes leave one over. All cases share
      // this input, so the method errors must come before the size check. The s suffix keeps the
      // zero bytes in the string.
      predictor::decode_predictor("\0\1\2\3\4\0\1\2\3\4\5"s, kStream, kParams, c.params);
      ADD_FAILURE() << "no error";
    } catch (const PDFError& e) {
      EXPECT_EQ(e.message, c.message);
      EXPECT_EQ(e.context, c.context);
    }
  }
}

// Three bytes don't fill a row of 7 columns either, so the row size is not checked here.
TEST(Predictor, NoPredictionKeepsBytes) {
  // BitsPerComponent is not examined without prediction.
  EXPECT_EQ(predictor::decode_predictor("abc", kStream, kParams, {bi(1), bi(1), bi(16), bi(7)}),
            "abc");
}

// Colors times Columns is 2^32 in the first call. In the second, a row of kMax bytes leaves no
// room for its type byte. Both inputs are empty, so the lengths must be computed before the data
// is looked at.
TEST(Predictor, RowLengthOverflow) {
  EXPECT_THROW(
      predictor::decode_predictor("", kStream, kParams, {bi(12), bi(65536), bi(8), bi(65536)}),
      IntegerError);
  EXPECT_THROW(predictor::predict_png("", kStream, bi(1), bi(BoundedInt::kMax)), IntegerError);
}

struct PngCase {
  const char* what;
  std::string in;
  int64_t bpp;
  int64_t rowlen;
  std::string out;
};

TEST(Predictor, PngRows) {
  // The row length excludes the type byte. In the Sub case 0xFA + 0x0A is 0x104, stored as 0x04.
  // In the Average case row 2 starts with 1 + 3 / 2 = 2, then 1 + (2 + 4) / 2 = 4.
  const PngCase cases[] = {
      {"empty", "", 1, 4, ""},
      {"two None rows of 4 from 10 bytes", "\0abcd\0efgh"s, 1, 4, "abcdefgh"},
      {"Sub wraps modulo 256", "\1\x0A\xFA"s, 1, 2, "\x0A\x04"s},
      {"Sub with 2 bytes per pixel", "\1\1\2\1\1"s, 2, 4, "\1\2\2\3"s},
      {"Up on the first row reads zeros", "\2\5\6"s, 1, 2, "\5\6"s},
      {"Up", "\0\5\6\2\1\xFF"s, 1, 2, "\5\6\6\5"s},
      {"Average floors", "\0\3\4\3\1\1"s, 1, 2, "\3\4\2\4"s},
      // Row 2, byte 1: a=10, b=30, c=20; p=20, pa=10, pb=10, pc=0: upper-left.
      {"Paeth picks upper-left", "\0\x14\x1E\4\xF6\x05"s, 1, 2, "\x14\x1E\x0A\x19"s},
      // Row 2, byte 1: a=30, b=0, c=20; p=10, pa=20, pb=10, pc=10: up.
      {"Paeth prefers up to upper-left on ties", "\0\x14\0\4\x0A\x07"s, 1, 2, "\x14\0\x1E\x07"s},
      {"Paeth on the first row is Sub", "\4\x05\x01"s, 1, 2, "\x05\x06"s},
  };
  for (const PngCase& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(predictor::predict_png(c.in, kStream, bi(c.bpp), bi(c.rowlen)), c.out);
  }
}

TEST(Predictor, PngDecodeThroughParameters) {
  const predictor::Params p{bi(12), bi(1), bi(8), bi(4)};
  // Predictor 12 does not force the Up type: the first row says None and is copied, and the second
  // says Up and adds 1 to each byte of "abcd".
  EXPECT_EQ(predictor::decode_predictor("\0abcd\2\1\1\1\1"s, kStream, kParams, p), "abcdbcde");
}

TEST(Predictor, PngErrors) {
  try {
    // Six bytes make two full rows of 3, so the size is accepted and the fault is type 5 on the
    // second row.
    predictor::predict_png("\0ab\5cd"s, kStream, bi(1), bi(2));
    ADD_FAILURE() << "no error";
  } catch (const PDFError& e) {
    EXPECT_EQ(e.message, "Invalid PNG filter predictor method");
    EXPECT_EQ(e.context, kStream);
  }
}

TEST(Predictor, PngRoundTripsAllTypes) {
  // A fixed seed gives the same bytes on each run, so a failure can be repeated.
  std::mt19937 rng(11);
  for (const std::size_t bpp : {1u, 2u, 3u, 4u}) {
    // With one column no byte has a left neighbour, which tests the edge where left and upper-left
    // are 0.
    for (const std::size_t columns : {1u, 2u, 5u, 33u}) {
      const std::size_t rowlen = bpp * columns;
      std::string raw(rowlen * 23, '\0');
      for (char& c : raw) {
        c = static_cast<char>(rng() % 256);
      }
      SCOPED_TRACE(std::to_string(bpp) + " x " + std::to_string(columns));
      // The 23 rows go through the nine types twice and then five more. Running up and back down
      // puts the types after different predecessors.
      const std::string stored = png_predict(raw, bpp, rowlen, {0, 1, 2, 3, 4, 4, 3, 2, 1});
      // With 8-bit components, passing bpp as Colors makes a pixel exactly bpp bytes long.
      const predictor::Params p{bi(15), bi(static_cast<int64_t>(bpp)), bi(8),
                                bi(static_cast<int64_t>(columns))};
      EXPECT_EQ(predictor::decode_predictor(stored, kStream, kParams, p), raw);
    }
  }
}

// The third row below shows the wrap: 0 - 6 and 0xFF - 5 both give 0xFA.
TEST(Predictor, UpEncodingIsUndoneByTheDecoder) {
  // Differences wrap modulo 256 both ways; the first row is stored as it is.
  EXPECT_EQ(predictor::encode_png_up("\5\6\6\5\0\xFF"s, 2), "\2\5\6\2\1\xFF\2\xFA\xFA"s);
  EXPECT_EQ(predictor::encode_png_up("", 3), "");
  std::mt19937 rng(5);
  std::string raw(7 * 40, '\0');
  for (char& c : raw) {
    c = static_cast<char>(rng() % 256);
  }
  // The pixel size of 1 has no effect, since Up looks only at the row above.
  EXPECT_EQ(predictor::predict_png(predictor::encode_png_up(raw, 7), kStream, bi(1), bi(7)), raw);
  // Four bytes are not whole rows of 3, and a row length of 0 is refused even for empty data. Both
  // raise logic_error.
  EXPECT_THROW(predictor::encode_png_up("abcd", 3), std::logic_error);
  EXPECT_THROW(predictor::encode_png_up("", 0), std::logic_error);
}

}  // namespace
}  // namespace morvane
