// Whole-program tests of the checking commands with a report: --all-errors (every fault, each
// printed as the plain run prints its one fault, then a summary by rule), --max-errors and
// --json, on small files that break several rules at several stages at once.
#include "main/reportrun.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "fixtures/reading/pdfbuilder.hpp"
#include "support/run.hpp"

namespace morvane {
namespace {

using nlohmann::json;
using testing::PdfBuilder;
using testing::read_file;
using testing::run_morvane;
using testing::TempDir;

constexpr const char* kPage3 =
    "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] /Contents 4 0 R >>";
constexpr const char* kPage5 =
    "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] /Contents 6 0 R >>";

// Two pages under a page tree node with an entry its class lacks; the first page's content ends
// a text object that was never begun, the second's closes one q too many; the outline root has
// a negative count, and its one item a /Type entry no outline item class declares (its
// alternatives all fail) and a next item although it is the last.
std::string faulty_document() {
  PdfBuilder b("%PDF-1.4\n");
  b.obj(1, "<< /Type /Catalog /Pages 2 0 R /Outlines 7 0 R >>")
      .obj(2, "<< /Type /Pages /Kids [3 0 R 5 0 R] /Count 2 /Foo 1 >>")
      .obj(3, kPage3)
      .stream(4, "", "ET")
      .obj(5, kPage5)
      .stream(6, "", "q Q Q")
      .obj(7, "<< /Type /Outlines /First 8 0 R /Last 8 0 R /Count -1 >>")
      .obj(8, "<< /Title (A) /Parent 7 0 R /Next 9 0 R /Type /OutlineItem >>")
      .obj(9, "<< /Title (B) /Parent 7 0 R /Prev 8 0 R >>");
  return b.finish(b.xref(" /Root 1 0 R"));
}

const std::string kFirstFault =
    "Type error : Unexpected entry /Foo in instance of class pageroot in object 2 !\n";

const std::string kAllFaults =
    kFirstFault +
    "Type error : Integer value -1 is below the minimum (0) in object 7 at entry /Count !\n"
    "Type error : Invalid variant type : expected (c\"outlineitem_dest\" | c\"outlineitem_base\" "
    "| c\"outlineitem_action\") in object 8 !\n"
    "  c\"outlineitem_dest\": Mandatory entry /Dest was not found in instance of class "
    "outlineitem_dest\n"
    "  c\"outlineitem_base\": Unexpected entry /Type in instance of class outlineitem_base\n"
    "  c\"outlineitem_action\": Mandatory entry /A was not found in instance of class "
    "outlineitem_action\n"
    "PDF error : Graph error : Node is Last element but has Next element in object 8 !\n"
    "PDF error : Unexpected command ET in state \"page description\" of content stream in "
    "object 4 !\n"
    "  at offset 0 [0x0] in stream 4\n"
    "PDF error : Content stream contains unbalanced q and Q operators in object 6 !\n"
    "  at offset 4 [0x4] in stream 6\n";

const std::string kSummary =
    "Errors by rule :\n"
    "  1  Content stream contains unbalanced q and Q operators\n"
    "  1  Graph error : Node is * element but has * element\n"
    "  1  Integer value * is below the minimum (*)\n"
    "  1  Invalid variant type : expected *\n"
    "  1  Unexpected command * in state \"*\" of content stream\n"
    "  1  Unexpected entry /* in instance of class *\n"
    "6 error(s) found\n";

class ReportRun : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!testing::program_built()) {
      GTEST_SKIP() << "no program in this build";
    }
  }

  TempDir dir_;
};

// Every fault, each once with its exact message; the plain run still prints only the first.
TEST_F(ReportRun, AllErrorsOfSeveralStages) {
  const std::string pdf = dir_.write("in.pdf", faulty_document());
  const auto plain = run_morvane({"extract", pdf});
  EXPECT_EQ(plain.out, "");
  EXPECT_EQ(plain.err, kFirstFault);
  EXPECT_EQ(plain.status, 2);

  const auto all = run_morvane({"extract", "--all-errors", pdf});
  EXPECT_EQ(all.err, kAllFaults);
  EXPECT_EQ(all.out, kSummary);
  EXPECT_EQ(all.status, 2);

  // The report changes nothing of the text outputs.
  const auto with_json =
      run_morvane({"extract", "--all-errors", "--json", dir_.path() + "/r.json", pdf});
  EXPECT_EQ(with_json.err, kAllFaults);
  EXPECT_EQ(with_json.out, kSummary);
  EXPECT_EQ(with_json.status, 2);
}

// Each fault of the JSON report with its stage, object, entry path and position.
TEST_F(ReportRun, JsonHoldsEachFault) {
  const std::string pdf = dir_.write("in.pdf", faulty_document());
  const auto r = run_morvane({"extract", "--all-errors", "--json", "-", pdf});
  EXPECT_EQ(r.err, kAllFaults);
  EXPECT_EQ(r.status, 2);
  const json doc = json::parse(r.out);
  EXPECT_EQ(doc["format"], 1);
  EXPECT_EQ(doc["command"], "extract");
  EXPECT_EQ(doc["file"], pdf);
  EXPECT_EQ(doc["all_errors"], true);
  EXPECT_EQ(doc["verdict"], "fail");
  EXPECT_EQ(doc["complete"], true);
  EXPECT_EQ(doc["stop_reason"], nullptr);
  EXPECT_EQ(doc["error_count"], 6);
  ASSERT_EQ(doc["errors"].size(), 6U);

  struct Expected {
    const char* stage;
    const char* kind;
    int object;
    json entry;
    json offset;
    json offset_in;
    json stream;
    size_t details;
  };

  const Expected expected[] = {
      {"types", "Type error", 2, json::array(), nullptr, nullptr, nullptr, 0},
      {"types", "Type error", 7, json::parse(R"([{"name": "Count"}])"), nullptr, nullptr, nullptr,
       0},
      {"types", "Type error", 8, json::array(), nullptr, nullptr, nullptr, 3},
      {"structure", "PDF error", 8, json::array(), nullptr, nullptr, nullptr, 0},
      {"content", "PDF error", 4, json::array(), 0, "stream", json::parse(R"({"num":4,"gen":0})"),
       1},
      {"content", "PDF error", 6, json::array(), 4, "stream", json::parse(R"({"num":6,"gen":0})"),
       1},
  };
  std::string text;
  for (size_t i = 0; i < std::size(expected); ++i) {
    SCOPED_TRACE(i);
    const json& e = doc["errors"][i];
    const Expected& x = expected[i];
    EXPECT_EQ(e["stage"], x.stage);
    EXPECT_EQ(e["kind"], x.kind);
    EXPECT_EQ(e["object"], json::parse("{\"num\": " + std::to_string(x.object) + ", \"gen\": 0}"));
    EXPECT_EQ(e["entry"], x.entry);
    EXPECT_EQ(e["offset"], x.offset);
    EXPECT_EQ(e["offset_in"], x.offset_in);
    EXPECT_EQ(e["stream"], x.stream);
    EXPECT_EQ(e["details"].size(), x.details);
    EXPECT_TRUE(e["text"].get<std::string>().starts_with(x.kind));
    text += e["text"].get<std::string>() + "\n";
    for (const json& d : e["details"]) {
      text += "  " + d.get<std::string>() + "\n";
    }
  }
  // The texts and details are the lines of standard error.
  EXPECT_EQ(text, kAllFaults);
  EXPECT_EQ(doc["errors"][1]["message"], "Integer value -1 is below the minimum (0)");
  EXPECT_EQ(doc["errors"][1]["rule"], "Integer value * is below the minimum (*)");
  EXPECT_EQ(doc["rules"].size(), 6U);
  EXPECT_EQ(doc["rules"][0],
            json::parse(
                R"({"rule": "Content stream contains unbalanced q and Q operators", "count": 1})"));
  EXPECT_EQ(doc["warning_count"], 0);
  EXPECT_FALSE(doc.contains("stats"));
}

// Without --all-errors the report holds the one fault, and the text outputs are those of the
// plain run; a file that passes gives an empty list.
TEST_F(ReportRun, JsonOfThePlainRun) {
  const std::string pdf = dir_.write("in.pdf", faulty_document());
  const std::string out = dir_.path() + "/r.json";
  const auto r = run_morvane({"extract", "--json", out, pdf});
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, kFirstFault);
  EXPECT_EQ(r.status, 2);
  const json doc = json::parse(read_file(out));
  EXPECT_EQ(doc["all_errors"], false);
  EXPECT_EQ(doc["verdict"], "fail");
  EXPECT_EQ(doc["complete"], false);
  EXPECT_EQ(doc["stop_reason"], "without --all-errors the check stops at its first error");
  EXPECT_EQ(doc["error_count"], 1);
  EXPECT_EQ(doc["errors"][0]["text"], kFirstFault.substr(0, kFirstFault.size() - 1));
  EXPECT_EQ(doc["errors"][0]["stage"], "types");

  PdfBuilder b("%PDF-1.4\n");
  b.obj(1, "<< /Type /Catalog /Pages 2 0 R >>")
      .obj(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>")
      .obj(3, kPage3)
      .stream(4, "", "0 0 m 10 10 l S");
  const std::string good = dir_.write("good.pdf", b.finish(b.xref(" /Root 1 0 R")));
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"extract", "--json", "-", good},
        std::vector<std::string>{"extract", "--all-errors", "--json", "-", good}}) {
    const auto g = run_morvane(args);
    EXPECT_EQ(g.err, "");
    EXPECT_EQ(g.status, 0);
    const json gd = json::parse(g.out);
    EXPECT_EQ(gd["verdict"], "pass");
    EXPECT_EQ(gd["complete"], true);
    EXPECT_EQ(gd["errors"], json::array());
    EXPECT_EQ(gd["rules"], json::array());
  }
  const auto g = run_morvane({"extract", "--all-errors", good});
  EXPECT_EQ(g.out, "No error detected !\n");
  EXPECT_EQ(g.err, "");
  EXPECT_EQ(g.status, 0);
}

// Standard error is held back while the report is made, then given unchanged; its warnings are
// counted and listed. A report that cannot be written is an error.
TEST_F(ReportRun, JsonListsTheWarnings) {
  PdfBuilder b("%PDF-1.4\n");
  b.obj(1, "<< /Type /Catalog /Pages 2 0 R >>")
      .obj(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>")
      .obj(3, kPage3)
      .stream(4, "", "q BT");
  const std::string pdf = dir_.write("w.pdf", b.finish(b.xref(" /Root 1 0 R")));
  const std::string warnings =
      "Warning : Content stream does not finish in state \"page description\" but in state "
      "\"text object\" in object 4\n"
      "Warning : Content stream contains useless q operator in object 4\n";
  const auto plain = run_morvane({"extract", pdf});
  EXPECT_EQ(plain.err, warnings);
  const auto r = run_morvane({"extract", "--all-errors", "--json", "-", pdf});
  EXPECT_EQ(r.err, warnings);
  EXPECT_EQ(r.status, 0);
  const json doc = json::parse(r.out);
  EXPECT_EQ(doc["verdict"], "pass");
  EXPECT_EQ(doc["warning_count"], 2);
  EXPECT_EQ(doc["warnings"][1], "Warning : Content stream contains useless q operator in object 4");

  const auto unwritable =
      run_morvane({"extract", "--json", dir_.path() + "/no/such/dir/r.json", pdf});
  EXPECT_EQ(unwritable.out, "No error detected !\n");
  EXPECT_TRUE(unwritable.err.starts_with(warnings + "Invalid file name \"")) << unwritable.err;
  EXPECT_EQ(unwritable.status, 2);
}

// --max-errors stops the run at the fault beyond the limit; a file that cannot be read stays
// one fault, and the summary tells that the check could not go on.
TEST_F(ReportRun, IncompleteRuns) {
  const std::string pdf = dir_.write("in.pdf", faulty_document());
  const auto r = run_morvane({"extract", "--all-errors", "--max-errors", "2", pdf});
  EXPECT_EQ(r.err, kAllFaults.substr(0, kAllFaults.find("Type error : Invalid variant")));
  EXPECT_EQ(r.out,
            "Errors by rule :\n"
            "  1  Integer value * is below the minimum (*)\n"
            "  1  Unexpected entry /* in instance of class *\n"
            "Incomplete check: the check stopped after 2 error(s) (--max-errors)\n"
            "2 error(s) found\n");
  EXPECT_EQ(r.status, 2);

  const std::string broken = dir_.write("broken.pdf", "%PDF-1.4\n1 0 obj\n<< >>\nendobj\n");
  const auto plain = run_morvane({"extract", broken});
  const auto all =
      run_morvane({"extract", "--all-errors", "--json", dir_.path() + "/b.json", broken});
  EXPECT_EQ(all.err, plain.err);
  EXPECT_EQ(all.out,
            "Errors by rule :\n"
            "  1  No startxref found\n"
            "Incomplete check: the document could not be read, the check could not go on\n"
            "1 error(s) found\n");
  EXPECT_EQ(all.status, 2);
  const json doc = json::parse(read_file(dir_.path() + "/b.json"));
  EXPECT_EQ(doc["complete"], false);
  EXPECT_EQ(doc["stop_reason"], "the document could not be read, the check could not go on");
  EXPECT_EQ(doc["errors"][0]["stage"], "read");
}

// stats prints its report, then the summary; a stage with faults leaves out its lines, the
// later stages still give theirs.
TEST_F(ReportRun, StatsWithAllErrors) {
  const std::string pdf = dir_.write("in.pdf", faulty_document());
  const auto plain = run_morvane({"stats", pdf});
  const auto all = run_morvane({"stats", "--all-errors", pdf});
  EXPECT_EQ(plain.err, kFirstFault);
  EXPECT_EQ(all.err, kAllFaults);
  EXPECT_EQ(all.status, 2);
  EXPECT_EQ(all.out, plain.out + kSummary);

  const auto j = run_morvane({"stats", "--json", "-", pdf});
  EXPECT_EQ(j.err, kFirstFault);
  const json doc = json::parse(j.out);
  EXPECT_EQ(doc["command"], "stats");
  EXPECT_EQ(doc["verdict"], "fail");
  const json& s = doc["stats"];
  EXPECT_EQ(s["pdf"], true);
  EXPECT_EQ(s["version"], "1.4");
  EXPECT_EQ(s["updates"], 0);
  EXPECT_EQ(s["object_count"], 9);
  EXPECT_EQ(s["filters"], json::parse(R"({"Raw": 2})"));
  EXPECT_EQ(s["known_type_count"], nullptr);
  EXPECT_EQ(s["known_type_rate"], nullptr);
  EXPECT_EQ(s["graph_ok"], false);
  EXPECT_EQ(s["producer"], nullptr);
  EXPECT_EQ(s["no_error_found"], false);
}

// The bytes of a file as code points, back to bytes.
std::string bytes_of(const std::string& utf8) {
  std::string out;
  for (size_t i = 0; i < utf8.size(); ++i) {
    const auto c = static_cast<unsigned char>(utf8[i]);
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else {
      const auto next = static_cast<unsigned char>(utf8[++i]);
      out += static_cast<char>(((c & 0x1F) << 6) | (next & 0x3F));
    }
  }
  return out;
}

// A name and a string holding every byte make valid JSON, in ASCII, that gives the bytes back.
TEST_F(ReportRun, JsonCarriesEveryByte) {
  std::string all_bytes;
  std::string name_escapes;
  std::string hex;
  // The message shows the name as the terminal may show it: control bytes escaped.
  std::string shown;
  for (int c = 0; c < 256; ++c) {
    all_bytes += static_cast<char>(c);
    char buf[4];
    std::snprintf(buf, sizeof buf, "%02X", c);
    hex += buf;
    if (c > 0) {
      name_escapes += std::string("#") + buf;
      shown +=
          c < 0x20 || c == 0x7F ? std::string("#") + buf : std::string(1, static_cast<char>(c));
    }
  }
  PdfBuilder b("%PDF-1.4\n");
  b.obj(1, "<< /Type /" + name_escapes + " /Pages 2 0 R >>")
      .obj(2, "<< /Type /Pages /Kids [] /Count 0 >>")
      .obj(3, "<< /Producer <" + hex + "> >>");
  const std::string pdf = dir_.write("in.pdf", b.finish(b.xref(" /Root 1 0 R /Info 3 0 R")));
  const auto r = run_morvane({"stats", "--all-errors", "--json", "-", pdf});
  EXPECT_EQ(r.status, 2);
  for (const char c : r.out) {
    ASSERT_LT(static_cast<unsigned char>(c), 0x80) << "not ASCII";
  }
  const json doc = json::parse(r.out);
  EXPECT_EQ(bytes_of(doc["stats"]["producer"]), all_bytes);
  const std::string message = bytes_of(doc["errors"][0]["message"]);
  EXPECT_EQ(message, "Name value /" + shown + " is not the expected one (/Catalog)");
  EXPECT_TRUE(r.err.starts_with(bytes_of(doc["errors"][0]["text"]) + "\n"));
}

}  // namespace
}  // namespace morvane
