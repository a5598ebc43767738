/*
 * Builds small streams from a dictionary and literal bytes, runs them through the pdfstream
 * functions, and compares bytes, exact error and warning texts, and the record's state afterwards.
 * A record may be undecoded, decoded with its content held, or decoded with its content dropped,
 * and much of what is checked is which call moves it from one state to another. Printing, limits
 * and expansion depend on the process-wide parameters in global, which the fixture restores after
 * each test. Tests that must start from an undecoded record build a new stream, because an earlier
 * decode would change what the next call does.
 */
#include "stream/pdfstream.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "data/objectprint.hpp"
#include "params/params.hpp"
#include "stream/asciihex.hpp"
#include "stream/budget.hpp"
#include "stream/zlib.hpp"
#include "support/objects.hpp"

namespace morvane {
namespace {

using namespace testing;  // NOLINT(google-build-using-namespace)

// The context passed to the decoding calls. It is the source of "in object 4" in the expected
// messages, so changing this number means changing those strings too.
const Ctxt kCtxt = errors::make_ctxt_key(Key::object(4, 0));

// The PDFError message of f, or "" when f does not throw one.
template <typename F>
std::string pdf_error(F f) {
  // The result of f is discarded, and an exception of another type passes through and fails the
  // test. Callers compare with "" to assert success.
  try {
    f();
  } catch (const PDFError& e) {
    return e.render();
  }
  return "";
}

// Two uppercase digits, high half first: byte 0xE9 gives 14 and 9, hence "E9". The cast to
// unsigned char matters where char is signed, since a negative value would index before the start
// of kDigits.
std::string convert_hex(char c) {
  static const char* const kDigits = "0123456789ABCDEF";
  const auto u = static_cast<unsigned char>(c);
  return {kDigits[u >> 4], kDigits[u & 15]};
}

Pdfstream stream(Dictionary d, std::string bytes) {
  return pdfstream::make_encoded(std::move(d), std::move(bytes));
}

// The copy in saved_ is taken when the fixture is constructed, before the test body runs, so a
// test may change global freely, and an early exit from its body still leaves the next test with
// the original values.
class PdfstreamTest : public ::testing::Test {
 protected:
  void TearDown() override { global = saved_; }

  Params saved_ = global;
};

TEST_F(PdfstreamTest, DecodesThroughTheFilterChain) {
  Pdfstream plain = stream({}, "raw");
  EXPECT_TRUE(pdfstream::decode(plain, kCtxt, false));
  EXPECT_EQ(plain.decoded(), "raw");

  const std::string flate = zlib::encode("hello");
  Pdfstream one = stream(dict({{"Filter", name("FlateDecode")}}), flate);
  Pdfstream listed = stream(dict({{"Filter", array({name("FlateDecode")})}}), flate);
  EXPECT_EQ(pdfstream::get_decoded(one, kCtxt), "hello");
  EXPECT_EQ(pdfstream::get_decoded(listed, kCtxt), "hello");

  // The predictor parameters go with the second filter only: two rows of 5 bytes, "Up" type.
  const std::string rows =
      std::string("\x02") + "abcde" + std::string("\x02\x01\x01\x01\x01\x01", 6);
  std::string hex;
  for (char c : zlib::encode(rows)) {
    hex += convert_hex(c);
  }
  // Filters are listed in decoding order, so the hex layer, applied last when building the bytes,
  // comes first. DecodeParms runs parallel to Filter, with null holding the place of the filter
  // that has no parameters.
  Pdfstream chained = stream(
      dict({{"Filter", array({name("ASCIIHexDecode"), name("FlateDecode")})},
            {"DecodeParms",
             array({null(), dict_object({{"Predictor", integer(12)}, {"Columns", integer(5)}})})}}),
      hex + ">");
  // Each row starts with type byte 2, which adds the byte above to each stored byte. The first row
  // has nothing above it and stays "abcde"; the second stores five ones, so a+1, b+1 and so on
  // give "bcdef".
  EXPECT_EQ(pdfstream::get_decoded(chained, kCtxt), "abcdebcdef");

  // Decoding twice runs the filters once: the cached bytes stay where they are.
  const char* first = one.decoded().data();
  EXPECT_TRUE(pdfstream::decode(one, kCtxt, false));
  EXPECT_EQ(one.decoded().data(), first);
}

// The decodings taken without decoding (the plain bytes of a stream without filter, the bytes a
// worker inflated) are given exactly where decode gives the same, with the same budget.
TEST_F(PdfstreamTest, DecodingsTakenAsDecodeGivesThem) {
  // 15 bytes long, so the limit of 10 used below is exceeded and the limit of 1000 is not.
  const std::string text = "0 0 m 10 10 l S";
  const std::string flate = zlib::encode(text);

  // limit becomes global.max_decoded_bytes for the case. plain and inflated say whether
  // unfiltered_content and decode_inflated are expected to give a result; where both are false,
  // the caller has to go through decode.
  struct Case {
    const char* what;
    Dictionary d;
    std::string bytes;
    int64_t limit;
    bool plain;
    bool inflated;
  };

  // An empty DecodeParms dictionary is enough to make both shortcuts decline, even though it
  // changes nothing in the decoding itself.
  const Case cases[] = {
      {"no filter", {}, text, 1000, true, false},
      {"no filter, over the limit", {}, text, 10, false, false},
      {"no filter, parameters", dict({{"DecodeParms", dict_object({})}}), text, 1000, false, false},
      {"flate", dict({{"Filter", name("FlateDecode")}}), flate, 1000, false, true},
      {"flate listed", dict({{"Filter", array({name("FlateDecode")})}}), flate, 1000, false, true},
      {"flate, over the limit", dict({{"Filter", name("FlateDecode")}}), flate, 10, false, false},
      {"flate, parameters",
       dict({{"Filter", name("FlateDecode")}, {"DecodeParms", dict_object({})}}), flate, 1000,
       false, false},
      {"two filters", dict({{"Filter", array({name("FlateDecode"), name("FlateDecode")})}}),
       zlib::encode(flate), 1000, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    global.max_decoded_bytes = c.limit;
    const auto budget = std::make_shared<DecodeBudget>();
    // The budget is new for each case and shared by the copies of s made below, so what they hold
    // adds up in one place.
    const Pdfstream s = pdfstream::with_budget(stream(c.d, c.bytes), budget);
    Pdfstream decoded = s;
    // The reference result. An empty message means get_decoded succeeded and the content can be
    // read; otherwise the marker "(fails)" differs from the text, so a shortcut that wrongly
    // succeeded would not match it.
    const std::string by_decode = pdf_error([&] { pdfstream::get_decoded(decoded, kCtxt); }).empty()
                                      ? std::string(decoded.decoded())
                                      : "(fails)";
    const std::optional<std::string_view> plain = pdfstream::unfiltered_content(s);
    EXPECT_EQ(plain.has_value(), c.plain);
    if (plain) {
      EXPECT_EQ(*plain, by_decode);
      // The view points into the encoded bytes of s rather than at a copy, so it is usable only as
      // long as those bytes are.
      EXPECT_EQ(plain->data(), s.encoded().data());
    }
    Pdfstream taken = s;
    // A fresh copy for each case, because decode_inflated may take the string over. When it
    // declines, the string must be left intact for the caller, as checked below.
    std::string inflated = text;
    EXPECT_EQ(pdfstream::decode_inflated(taken, inflated), c.inflated);
    if (c.inflated) {
      EXPECT_EQ(taken.decoded(), by_decode);
      // Both decoded and taken are still alive and each holds the 15 bytes, so the budget stands
      // at 30. This shows that the shortcut is charged just as decode is.
      EXPECT_EQ(budget->held(), static_cast<int64_t>(2 * text.size()));
    } else {
      EXPECT_FALSE(taken.is_decoded());
      EXPECT_EQ(inflated, text);
    }
  }
}

TEST_F(PdfstreamTest, FilterErrors) {
  // Failures inside the data name only the object, while failures in the dictionary also name the
  // entry at fault, so those messages are written out in full.
  const std::string in_obj = " in object 4 !\n";

  struct Case {
    const char* what;
    Dictionary d;
    std::string bytes;
    std::string error;
  };

  // One parameter dictionary cannot serve two filters, and the short filter name AHx is rejected.
  // CR LF after Flate data is an error, whereas a single line feed only draws a warning, as
  // DroppedContent shows.
  const Case cases[] = {
      {"params of the wrong length",
       dict({{"Filter", array({name("ASCIIHexDecode"), name("ASCIIHexDecode")})},
             {"DecodeParms", dict_object({})}}),
       "",
       "PDF error : Expected dictionary or array of dictionaries in object 4 at entry /DecodeParms "
       "!\n"},
      {"filter of the wrong kind", dict({{"Filter", integer(1)}}), "",
       "PDF error : Expected name or array of names in object 4 at entry /Filter !\n"},
      {"abbreviation", dict({{"Filter", name("AHx")}}), "41>",
       "PDF error : Invalid stream filter : AHx in object 4 at entry /Filter !\n"},
      {"image filter", dict({{"Filter", name("DCTDecode")}}), "",
       "PDF error : Not implemented decoding of stream filter : DCTDecode in object 4 at entry "
       "/Filter !\n"},
      {"bad hex", dict({{"Filter", name("ASCIIHexDecode")}}), "4x>",
       "PDF error : Error in ASCIIHex stream" + in_obj},
      {"bad flate", dict({{"Filter", name("FlateDecode")}}), "xx",
       "PDF error : Error in Flate/Zlib stream" + in_obj},
      {"flate with CR LF", dict({{"Filter", name("FlateDecode")}}), zlib::encode("a") + "\r\n",
       "PDF error : Error in Flate/Zlib stream" + in_obj},
      {"bad predictor",
       dict({{"Filter", name("FlateDecode")},
             {"DecodeParms", dict_object({{"Predictor", integer(3)}})}}),
       zlib::encode("a"),
       "PDF error : Invalid filter predictor method in object 4 at entry /DecodeParms/Predictor "
       "!\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Pdfstream s = stream(c.d, c.bytes);
    EXPECT_EQ(pdf_error([&] { pdfstream::decode(s, kCtxt, false); }), c.error);
    // A second, untouched stream, so that check_decoding meets the error itself instead of a state
    // left by decode.
    Pdfstream checked = stream(c.d, c.bytes);
    EXPECT_EQ(pdf_error([&] { pdfstream::check_decoding(checked, kCtxt, false); }), c.error);
    EXPECT_FALSE(checked.is_decoded());
  }
}

// Checking without keeping: the record ends decoded, with its length, and makes its content
// again only when asked, without repeating the warnings of the first decoding.
TEST_F(PdfstreamTest, DroppedContent) {
  const std::string text = "BT /F1 12 Tf (dropped) Tj ET";
  // The literal is split after \x02 because a to e are hex digits and would otherwise be read as
  // part of the escape.
  const std::string rows =
      std::string("\x02") + "abcde" + std::string("\x02\x01\x01\x01\x01\x01", 6);

  struct Case {
    const char* what;
    Dictionary d;
    std::string bytes;
    std::string content;
    std::string warnings;
  };

  // In the last case the hex gives run-length data: 02 copies the next three bytes "abc", FE (254)
  // repeats 78 ("x") 257 - 254 = 3 times, and 80 ends the data.
  const Case cases[] = {
      {"no filter", {}, text, text, ""},
      {"flate", dict({{"Filter", name("FlateDecode")}}), zlib::encode(text), text, ""},
      {"flate with a line feed after it", dict({{"Filter", array({name("FlateDecode")})}}),
       zlib::encode(text) + "\n", text,
       "Warning : Flate/Zlib stream with appended newline in object 4\n"},
      {"flate with a predictor",
       dict({{"Filter", name("FlateDecode")},
             {"DecodeParms", dict_object({{"Predictor", integer(12)}, {"Columns", integer(5)}})}}),
       zlib::encode(rows), "abcdebcdef", ""},
      {"two filters", dict({{"Filter", array({name("ASCIIHexDecode"), name("RunLengthDecode")})}}),
       "02616263FE7880>", "abcxxx", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Pdfstream s = stream(c.d, c.bytes);
    ::testing::internal::CaptureStderr();
    EXPECT_TRUE(pdfstream::check_decoding(s, kCtxt, true));
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.warnings);
    EXPECT_TRUE(s.is_decoded());
    EXPECT_FALSE(pdfstream::holds_decoded(s));
    EXPECT_EQ(s.decoded_size(), c.content.size());
    // The record already counts as decoded, so decode succeeds without bringing the content back.
    EXPECT_TRUE(pdfstream::decode(s, kCtxt, false));
    EXPECT_FALSE(pdfstream::holds_decoded(s));

    ::testing::internal::CaptureStderr();
    // Expansion is on only for this one call, since to_string prints the content only when asked
    // to.
    global.expand_streams = true;
    const std::string shown = pdfstream::to_string(s);
    global.expand_streams = false;
    EXPECT_NE(shown.find("stream <decoded stream of length " + std::to_string(c.content.size()) +
                         ">\n" + c.content + "\nendstream\n"),
              std::string::npos);
    EXPECT_FALSE(pdfstream::holds_decoded(s));  // shown, not kept
    const auto [reencoded, ok] = pdfstream::reencode(s, kCtxt, false, "ASCIIHexDecode");
    EXPECT_TRUE(ok);
    EXPECT_EQ(reencoded.encoded(), asciihex::encode(c.content));
    EXPECT_EQ(pdfstream::get_decoded(s, kCtxt), c.content);
    EXPECT_TRUE(pdfstream::holds_decoded(s));  // asked for: kept again
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");

    // A copy that no longer decodes the same way takes the content with it.
    Pdfstream dropped = stream(c.d, c.bytes);
    pdfstream::check_decoding(dropped, kCtxt, true);
    // Without its Filter entry the copy could not rebuild the content from the encoded bytes, so
    // set_dict has to hand over the content itself, even though it had been dropped.
    const Pdfstream plain = pdfstream::set_dict(dropped, {});
    EXPECT_EQ(plain.decoded(), c.content);
  }

  // A failure leaves the record undecoded, as decode does.
  Pdfstream dct = stream(dict({{"Filter", name("DCTDecode")}}), "jpeg");
  ::testing::internal::CaptureStderr();
  EXPECT_FALSE(pdfstream::check_decoding(dct, kCtxt, true));
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "PDF error : Not implemented decoding of stream filter : DCTDecode in object 4 at "
            "entry /Filter !\n");
  EXPECT_FALSE(dct.is_decoded());

  // Dropping what decode kept.
  Pdfstream kept = stream({}, "abc");
  EXPECT_TRUE(pdfstream::decode(kept, kCtxt, false));
  pdfstream::drop_decoded(kept);
  EXPECT_TRUE(kept.is_decoded());
  EXPECT_FALSE(pdfstream::holds_decoded(kept));
  // decoded() on a dropped record still gives the content, made again from the encoded bytes.
  EXPECT_EQ(kept.decoded(), "abc");
}

TEST_F(PdfstreamTest, RelaxedDecoding) {
  // A malformed DecodeParms is an error even when relaxed.
  Pdfstream shape = stream(dict({{"Filter", array({name("LZWDecode"), name("LZWDecode")})},
                                 {"DecodeParms", dict_object({})}}),
                           "");
  EXPECT_NE(pdf_error([&] { pdfstream::decode(shape, kCtxt, true); }), "");

  Pdfstream dct = stream(dict({{"Filter", name("DCTDecode")}}), "jpeg");
  ::testing::internal::CaptureStderr();
  EXPECT_FALSE(pdfstream::decode(dct, kCtxt, true));
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "PDF error : Not implemented decoding of stream filter : DCTDecode in object 4 at "
            "entry /Filter !\n");
  EXPECT_FALSE(dct.is_decoded());
  // get_decoded has no relaxed mode: it must return content, so the failure that decode reported
  // with false is thrown here.
  EXPECT_NE(pdf_error([&] { pdfstream::get_decoded(dct, kCtxt); }), "");

  Pdfstream newline = stream(dict({{"Filter", name("FlateDecode")}}), zlib::encode("abc") + "\n");
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(pdfstream::get_decoded(newline, kCtxt), "abc");
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "Warning : Flate/Zlib stream with appended newline in object 4\n");
}

TEST_F(PdfstreamTest, Reencoding) {
  Pdfstream s = stream(
      dict({{"Filter", name("ASCIIHexDecode")}, {"DecodeParms", null()}, {"Length", integer(5)}}),
      "6162>");
  auto [plain, ok] = pdfstream::reencode(s, kCtxt, false, "");
  EXPECT_TRUE(ok);
  // Length is recomputed from 5 to 2, and both Filter and DecodeParms are gone, since they
  // described the old encoding. The source keeps its own dictionary, as checked below; its null
  // DecodeParms is simply not printed.
  EXPECT_EQ(directobject::dict_to_pdf(plain.dictionary()), "<</Length 2>>");
  EXPECT_EQ(plain.encoded(), "ab");
  EXPECT_EQ(directobject::dict_to_pdf(s.dictionary()), "<</Filter/ASCIIHexDecode/Length 5>>");

  auto [lzw, ok2] = pdfstream::reencode(s, kCtxt, false, "LZWDecode");
  EXPECT_TRUE(ok2);
  // Rebuilt from the dictionary and encoded bytes alone, so the check really decodes the LZW data
  // instead of reading content that lzw may already hold.
  Pdfstream back = stream(lzw.dictionary(), std::string(lzw.encoded()));
  EXPECT_EQ(pdfstream::get_decoded(back, kCtxt), "ab");

  EXPECT_NE(pdf_error([&] { pdfstream::reencode(s, kCtxt, false, "JPXDecode"); }), "");
  const Pdfstream made = pdfstream::make_contents("q Q", kCtxt, "FlateDecode");
  // Readable without a decode call, because make_contents starts from the plain content.
  EXPECT_EQ(made.decoded(), "q Q");
  EXPECT_EQ(directobject::dict_to_pdf(made.dictionary()),
            "<</Filter/FlateDecode/Length " + std::to_string(made.encoded().size()) + ">>");
}

TEST_F(PdfstreamTest, PrintedForms) {
  global.sort_dicts = true;
  Pdfstream s = stream(dict({{"Length", integer(3)}}), "abc");
  EXPECT_EQ(pdfstream::to_string(s), "<<\n    /Length 3\n>>\nstream <encoded stream of length 3>");
  global.expand_streams = true;
  EXPECT_EQ(pdfstream::to_string(s),
            "<<\n    /Length 3\n>>\nstream <encoded stream of length 3>\nabc\nendstream\n");
  // With a limit of 2 the 3-byte stream shows only its length line although expansion is on; the
  // 1-byte decoded stream below is within the limit and is printed.
  global.stream_limit = 2;
  EXPECT_EQ(pdfstream::to_string(s), "<<\n    /Length 3\n>>\nstream <encoded stream of length 3>");
  Pdfstream hex = stream(dict({{"Filter", name("ASCIIHexDecode")}}), "41>");
  pdfstream::decode(hex, kCtxt, false);
  EXPECT_EQ(
      pdfstream::to_string(hex),
      "<<\n    /Filter /ASCIIHexDecode\n>>\nstream <decoded stream of length 1>\nA\nendstream\n");
  // to_pdf writes the encoded bytes even when the record is decoded, so they still agree with the
  // Filter entry beside them.
  EXPECT_EQ(pdfstream::to_pdf(hex), "<</Filter/ASCIIHexDecode>>stream\n41>\nendstream");
}

}  // namespace
}  // namespace morvane
