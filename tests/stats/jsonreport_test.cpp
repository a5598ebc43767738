/*
 * Checks the JSON form of a run's results. One test sends all 256 byte values through latin1 and a
 * JSON dump and parse. The other fills a Faults list and a default Stats record, renders both with
 * to_string, and inspects the parsed document.
 */
#include "stats/jsonreport.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

namespace morvane {
namespace {

using nlohmann::json;

// Each byte is one code point: parsed back, the text gives the bytes again.
TEST(Jsonreport, Latin1IsLossless) {
  std::string bytes;
  for (int c = 0; c < 256; ++c) {
    bytes += static_cast<char>(c);
  }
  const std::string text = jsonreport::latin1(bytes);
  // Bytes below 128 stay one UTF-8 byte and the other 128 become two, 384 in total.
  EXPECT_EQ(text.size(), 128U + 2U * 128U);
  const json parsed = json::parse(json(text).dump(-1, ' ', true));
  const std::string back = parsed.get<std::string>();
  std::u32string points;
  for (size_t i = 0; i < back.size(); ++i) {
    const auto c = static_cast<unsigned char>(back[i]);
    // Decodes one- or two-byte UTF-8: 0xC3 0xA9 gives 3 << 6 | 0x29 = 0xE9. The ++i consumes the
    // second byte, so each pass starts on a lead byte.
    points += c < 0x80
                  ? char32_t{c}
                  : char32_t(((c & 0x1FU) << 6U) | (static_cast<unsigned char>(back[++i]) & 0x3FU));
  }
  ASSERT_EQ(points.size(), 256U);
  for (size_t i = 0; i < 256; ++i) {
    EXPECT_EQ(points[i], char32_t(i));
  }
}

// Unknown values are null; positions say what they count in.
TEST(Jsonreport, FieldsAndPositions) {
  Faults faults(false, 0);
  ::testing::internal::CaptureStderr();
  // Position 5 counts inside object stream 40, so the report names the stream and leaves object
  // null.
  faults.add(PDFError("P", errors::make_ctxt_pos(errors::make_pos_objstm(Key::object(40, 0),
                                                                         BoundedInt::of_int(5)))));
  faults.add(
      TypeError("T", errors::ctxt_append_index(errors::make_ctxt_name(Key::trailer(), "ID"), 1)));
  ::testing::internal::GetCapturedStderr();
  const Stats stats = stats::create();
  // The report takes the address of stats, which must outlive it. The count 3 is independent of
  // the single warning text.
  JsonReport r{"stats", "f.pdf", false, false, 3, {"Warning : w"}, &stats};
  const json doc = json::parse(jsonreport::to_string(r, faults));
  EXPECT_EQ(doc["complete"], true);
  EXPECT_EQ(doc["error_count"], 2);
  EXPECT_EQ(doc["warning_count"], 3);
  EXPECT_EQ(doc["warnings"], json::parse(R"(["Warning : w"])"));
  const json& objstm = doc["errors"][0];
  EXPECT_EQ(objstm["object"], nullptr);
  EXPECT_EQ(objstm["offset"], 5);
  EXPECT_EQ(objstm["offset_in"], "object_stream");
  EXPECT_EQ(objstm["stream"], json::parse(R"({"num": 40, "gen": 0})"));
  EXPECT_EQ(objstm["stage"], "read");
  const json& trailer = doc["errors"][1];
  EXPECT_EQ(trailer["object"], json::parse(R"({"trailer": true})"));
  EXPECT_EQ(trailer["entry"], json::parse(R"([{"name": "ID"}, {"index": 1}])"));
  EXPECT_EQ(trailer["offset"], nullptr);
  const json& s = doc["stats"];
  EXPECT_EQ(s["pdf"], false);
  EXPECT_EQ(s["version"], nullptr);
  EXPECT_EQ(s["updates"], nullptr);
  EXPECT_EQ(s["object_count"], nullptr);
  EXPECT_EQ(s["known_type_rate"], nullptr);
  EXPECT_EQ(s["filters"], json::object());
  EXPECT_EQ(s["document_id"], nullptr);
  // Pins the number of keys: adding a field to the stats object means raising it.
  EXPECT_EQ(s.size(), 25U);
}

}  // namespace
}  // namespace morvane
