/*
 * Checks the limit on decoded stream bytes held at one time. The fixture lowers the global limit
 * to 1000 and gives its streams one shared DecodeBudget; the tests then decode, copy and drop
 * streams and watch held() and the error text. Bytes are charged when content is decoded and
 * returned when the last stream sharing that content goes away, so the lifetimes of the local
 * variables matter.
 */
#include "stream/budget.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "params/params.hpp"
#include "stream/lzw.hpp"
#include "stream/pdfstream.hpp"
#include "stream/zlib.hpp"
#include "support/objects.hpp"

namespace morvane {
namespace {

using namespace testing;  // NOLINT(google-build-using-namespace)

// limit_message spells out object 4, so the two must change together.
const Ctxt kCtxt = errors::make_ctxt_key(Key::object(4, 0));

std::string limit_message(int64_t limit) {
  return "PDF error : Decoded streams exceed the limit of " + std::to_string(limit) +
         " bytes held at once in object 4 !\n";
}

// The message of the PDFError that decoding s throws, or "" when it succeeds.
std::string decode_error(Pdfstream& s) {
  try {
    pdfstream::get_decoded(s, kCtxt);
  } catch (const PDFError& e) {
    return e.render();
  }
  return "";
}

class BudgetTest : public ::testing::Test {
 protected:
  // The limit is a global setting, lowered here so that small inputs can cross it.
  void SetUp() override { global.max_decoded_bytes = 1000; }

  void TearDown() override { global = saved_; }

  // Streams made here share budget_, so they draw on one total. An empty filter name gives a
  // dictionary without Filter, and the unfiltered bytes count as well.
  Pdfstream counted(const std::string& filter, const std::string& bytes) const {
    Dictionary d;
    if (!filter.empty()) {
      d = dict({{"Filter", name(filter)}});
    }
    return pdfstream::with_budget(pdfstream::make_encoded(d, bytes), budget_);
  }

  // Initialised when the fixture is constructed, before SetUp runs, so it holds the settings that
  // TearDown restores.
  Params saved_ = global;
  std::shared_ptr<DecodeBudget> budget_ = std::make_shared<DecodeBudget>();
};

TEST_F(BudgetTest, CountsDecodedBytesWhileTheyAreHeld) {
  {
    // The end of this block destroys a and copy, which is what returns their 600 bytes.
    Pdfstream a = counted("FlateDecode", zlib::encode(std::string(600, 'a')));
    EXPECT_EQ(decode_error(a), "");
    const Pdfstream copy = a;  // copies share the content: it counts once
    EXPECT_EQ(budget_->held(), 600);
    // 600 + 500 would pass the limit of 1000 bytes held at once.
    Pdfstream b = counted("FlateDecode", zlib::encode(std::string(500, 'b')));
    EXPECT_EQ(decode_error(b), limit_message(1000));
    // A refused decode leaves the stream encoded and the total as it was.
    EXPECT_FALSE(b.is_decoded());
    EXPECT_EQ(budget_->held(), 600);
  }
  // Once the first content is gone, the second fits.
  EXPECT_EQ(budget_->held(), 0);
  Pdfstream b = counted("FlateDecode", zlib::encode(std::string(500, 'b')));
  EXPECT_EQ(decode_error(b), "");
  EXPECT_EQ(budget_->held(), 500);
}

TEST_F(BudgetTest, EveryFilterAndTheUnfilteredCopy) {
  // The limit itself is allowed, one byte more is not, whichever filter expands.
  struct Case {
    const char* filter;
    std::string at_limit;
    std::string over;
  };

  // A z in ASCII85 stands for four zero bytes: 250 of them give exactly 1000 and 251 give 1004.
  const Case cases[] = {
      {"FlateDecode", zlib::encode(std::string(1000, 'z')), zlib::encode(std::string(1001, 'z'))},
      {"LZWDecode", lzw::encode(std::string(1000, 'l')), lzw::encode(std::string(1001, 'l'))},
      {"", std::string(1000, 'p'), std::string(1001, 'p')},
      {"ASCII85Decode", std::string(250, 'z') + "~>", std::string(251, 'z') + "~>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.filter);
    Pdfstream ok = counted(c.filter, c.at_limit);
    EXPECT_EQ(decode_error(ok), "");
    EXPECT_EQ(ok.decoded().size(), 1000u);
    // Returns the 1000 bytes held by ok. Otherwise over would fail on its first byte, whatever its
    // own size.
    ok = Pdfstream();
    Pdfstream over = counted(c.filter, c.over);
    EXPECT_EQ(decode_error(over), limit_message(1000));
  }
}

TEST_F(BudgetTest, ExpandingDecodersStopAtTheLimit) {
  // Run-length repeats of 128 bytes: 8 of them are 1024 bytes, past the limit.
  std::string runs;
  for (int i = 0; i < 8; ++i) {
    // A length byte of 0x81, or 129, repeats the next byte 257 - 129 = 128 times. That next byte
    // must not be a hex digit, or it would be read as part of the escape.
    runs += "\x81x";
  }
  runs += '\x80';
  Pdfstream rl = counted("RunLengthDecode", runs);
  EXPECT_EQ(decode_error(rl), limit_message(1000));
  // Without the first pair 7 runs remain, 896 bytes, which fit.
  Pdfstream rl_ok = counted("RunLengthDecode", runs.substr(2));
  EXPECT_EQ(decode_error(rl_ok), "");
  EXPECT_EQ(rl_ok.decoded().size(), 7u * 128);
}

TEST_F(BudgetTest, AFilterChainCountsTheOutputOfEarlierFilters) {
  // ASCIIHex then Flate: the hex-decoded zlib data is held while Flate inflates.
  const std::string inner = zlib::encode(std::string(990, 'c'));
  std::string hex;
  for (const unsigned char c : inner) {
    constexpr const char* kDigits = "0123456789ABCDEF";
    hex += kDigits[c >> 4];
    hex += kDigits[c & 15];
  }
  hex += '>';
  Dictionary d = dict({{"Filter", array({name("ASCIIHexDecode"), name("FlateDecode")})}});
  Pdfstream s = pdfstream::with_budget(pdfstream::make_encoded(d, hex), budget_);
  // The 990 bytes of the result would fit alone, but not beside the zlib data they are inflated
  // from.
  EXPECT_EQ(decode_error(s), limit_message(1000));
  // Raises the limit to exactly the sum of both pieces, and the existing budget follows it. The
  // failed attempt left s encoded, so it can be decoded again. Afterwards the intermediate data is
  // released and only the result counts.
  global.max_decoded_bytes = 990 + static_cast<int64_t>(inner.size());
  EXPECT_EQ(decode_error(s), "");
  EXPECT_EQ(budget_->held(), 990);
}

TEST_F(BudgetTest, RelaxedDecodingReportsAndGoesOn) {
  Pdfstream s = counted("FlateDecode", zlib::encode(std::string(2000, 'r')));
  ::testing::internal::CaptureStderr();
  // With true as the last argument the error is printed and false returned instead of an
  // exception, and nothing stays charged.
  EXPECT_FALSE(pdfstream::decode(s, kCtxt, true));
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), limit_message(1000));
  EXPECT_EQ(budget_->held(), 0);
}

TEST_F(BudgetTest, ParsedEntriesCountForTheRestOfTheRun) {
  // Seven entries must fit in 1000 bytes and an eighth must not, so kParsedEntryBytes has to lie
  // between 126 and 142 for these numbers to work. A refused charge adds nothing.
  budget::charge_entries(*budget_, 7, kCtxt);
  EXPECT_EQ(budget_->held(), 7 * budget::kParsedEntryBytes);
  EXPECT_THROW(budget::charge_entries(*budget_, 1, kCtxt), PDFError);
  EXPECT_EQ(budget_->held(), 7 * budget::kParsedEntryBytes);
  // What is left beside them is room for decoded content.
  Pdfstream s = counted("", std::string(1000 - 7 * budget::kParsedEntryBytes, 'e'));
  EXPECT_EQ(decode_error(s), "");
}

TEST_F(BudgetTest, RecordsOutsideADocumentHaveOnlyTheLimitOfOneStream) {
  // No budget is attached, so 5000 bytes decode in spite of the total of 1000, and budget_ stays
  // at 0.
  Pdfstream s = pdfstream::make_encoded(dict({{"Filter", name("FlateDecode")}}),
                                        zlib::encode(std::string(5000, 'f')));
  EXPECT_EQ(decode_error(s), "");
  EXPECT_EQ(budget_->held(), 0);
}

}  // namespace
}  // namespace morvane
