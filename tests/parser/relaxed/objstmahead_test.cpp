#include "parser/relaxed/objstmahead.hpp"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "data/indirectobject.hpp"
#include "file/file.hpp"
#include "fixtures/reading/pdfbuilder.hpp"
#include "params/params.hpp"
#include "stream/zlib.hpp"
#include "support/run.hpp"

namespace morvane {
namespace {

using testing::PdfBuilder;
using testing::TempDir;
using testing::xref_record;

// An object stream of generation-0 objects, the bodies given, numbered from `num`.
std::string objstm_data(int num, const std::vector<std::string>& bodies, size_t* first) {
  std::string head;
  std::string body;
  for (size_t i = 0; i < bodies.size(); ++i) {
    head += std::to_string(num + static_cast<int>(i)) + " " + std::to_string(body.size()) + " ";
    body += bodies[i] + "\n";
  }
  *first = head.size();
  return head + body;
}

struct Stream {
  std::vector<std::string> bodies;
  // Entries of the stream dictionary besides Type, N and First; empty: a plain Flate stream.
  std::string entries = " /Filter /FlateDecode";
  // The stored bytes from the decoded ones; empty: zlib::encode.
  std::string (*encode)(const std::string&) = nullptr;
};

// Catalog 1, page tree 2, then the object streams numbered from 10 (their objects from 100, ten
// numbers per stream), and a cross-reference stream. Object 3 is a Length some streams refer to.
std::string file_with(const std::vector<Stream>& streams, const std::string& length3 = "0") {
  PdfBuilder b("%PDF-1.5\n");
  b.obj(1, "<< /Type /Catalog /Pages 2 0 R >>").obj(2, "<< /Type /Pages /Kids [] /Count 0 >>");
  b.obj(3, length3);
  std::vector<std::vector<int64_t>> records = {{0, 0, 255}};
  records.push_back({1, b.offset(1), 0});
  records.push_back({1, b.offset(2), 0});
  records.push_back({1, b.offset(3), 0});
  std::vector<std::vector<int64_t>> compressed;
  for (size_t s = 0; s < streams.size(); ++s) {
    const int num = 10 + static_cast<int>(s);
    const int first_obj = 100 + 10 * static_cast<int>(s);
    size_t first = 0;
    const std::string data = objstm_data(first_obj, streams[s].bodies, &first);
    const std::string stored = streams[s].encode ? streams[s].encode(data) : zlib::encode(data);
    b.stream(num,
             " /Type /ObjStm /N " + std::to_string(streams[s].bodies.size()) + " /First " +
                 std::to_string(first) + streams[s].entries,
             stored);
    for (size_t i = 0; i < streams[s].bodies.size(); ++i) {
      compressed.push_back({first_obj + static_cast<int64_t>(i), 2, num, static_cast<int64_t>(i)});
    }
  }
  // Numbers 4 to 9 free, then the streams, then their objects.
  for (int n = 4; n < 10; ++n) {
    records.push_back({0, 0, 0});
  }
  for (size_t s = 0; s < streams.size(); ++s) {
    records.push_back({1, b.offset(10 + static_cast<int>(s)), 0});
  }
  int next = 10 + static_cast<int>(streams.size());
  std::string rows;
  const std::vector<int> w = {1, 4, 2};
  for (const auto& r : records) {
    rows += xref_record(w, r);
  }
  for (const auto& c : compressed) {
    for (; next < c[0]; ++next) {
      rows += xref_record(w, {0, 0, 0});
    }
    rows += xref_record(w, {c[1], c[2], c[3]});
    ++next;
  }
  const int xref_num = next;
  const int64_t at = static_cast<int64_t>(b.pos());
  rows += xref_record(w, {1, at, 0});
  b.stream(xref_num,
           " /Type /XRef /Size " + std::to_string(xref_num + 1) + " /W [1 4 2] /Root 1 0 R", rows);
  return b.finish(at);
}

// What a full read gives: every object printed, or the error it stops at, and standard error.
std::string read_with(const std::string& path, unsigned workers) {
  global.read_workers = workers;
  ::testing::internal::CaptureStderr();
  std::string out;
  try {
    Stats stats = stats::create();
    const Document doc = file::parse_file(path, stats);
    for (const auto& [key, o] : doc.objects) {
      out += key::to_string(key) + ": " + indirectobject::to_string(o) + "\n";
    }
  } catch (const Error& e) {
    out = "error: " + e.render();
  }
  global.read_workers.reset();
  return out + "\nstderr: " + ::testing::internal::GetCapturedStderr();
}

std::string with_newline(const std::string& d) {
  return zlib::encode(d) + "\n";
}

std::string corrupt(const std::string& d) {
  std::string z = zlib::encode(d);
  z[z.size() / 2] = static_cast<char>(z[z.size() / 2] ^ 0x55);
  return z;
}

// Whatever each stream holds, the objects read with workers ahead are those read without: the
// same values, decoding states, errors and warnings.
TEST(ObjstmAhead, ReadsAsTheReadAlone) {
  const std::vector<std::string> clean = {"<< /A 1 /B [1 2 R 3] >>", "(two)", "[/Three 4.5]"};

  struct Case {
    const char* what;
    std::vector<Stream> streams;
    std::string length3 = "0";
  };

  const std::vector<Case> cases = {
      {"clean streams", {{clean}, {clean}, {clean}}},
      {"Length by reference", {{clean}, {clean, " /Filter /FlateDecode /Length 3 0 R"}, {clean}}},
      {"parameters", {{clean}, {clean, " /Filter /FlateDecode /DecodeParms << /Predictor 1 >>"}}},
      {"no filter", {{clean}, {clean, ""}, {clean}}},
      {"two filters", {{clean}, {clean, " /Filter [/FlateDecode /ASCIIHexDecode]"}}},
      {"appended newline", {{clean}, {clean, " /Filter /FlateDecode", with_newline}, {clean}}},
      {"corrupt Flate data", {{clean}, {clean, " /Filter /FlateDecode", corrupt}, {clean}}},
      {"duplicate key", {{clean}, {{"<< /A 1 /A 2 >>"}}, {clean}}},
      {"syntax error in an object", {{clean}, {{"<< /A 1"}}, {clean}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const TempDir tmp;
    const std::string path = tmp.write("in.pdf", file_with(c.streams, c.length3));
    const std::string alone = read_with(path, 0);
    EXPECT_EQ(read_with(path, 3), alone);
    EXPECT_EQ(read_with(path, 1), alone);
  }
}

// The limit of decoded bytes held at once is met at the same stream, whichever stream the
// limit falls on: the streams read ahead count as the read counts them.
TEST(ObjstmAhead, MeetsTheLimitAsTheReadAlone) {
  const std::vector<Stream> streams(6, Stream{{"<< /A 1 >>", "(two)", "[3]"}});
  const TempDir tmp;
  const std::string path = tmp.write("in.pdf", file_with(streams));
  int failed = 0;
  int read = 0;
  for (int64_t limit = 20000; limit <= 30000; limit += 100) {
    SCOPED_TRACE(limit);
    global.max_decoded_bytes = limit;
    const std::string alone = read_with(path, 0);
    EXPECT_EQ(read_with(path, 3), alone);
    (alone.starts_with("error: ") ? failed : read) += 1;
  }
  global.max_decoded_bytes = kDefaultMaxDecodedBytes;
  // The limits tried fall before, among and after the streams.
  EXPECT_GT(failed, 2);
  EXPECT_GT(read, 0);
}

// The worker reads a stream only where the read would report nothing, and then as the read does.
TEST(ObjstmAhead, WorkerLeavesAnythingToReport) {
  const std::vector<std::string> bodies = {"<< /A 1 >>", "[2 0 R]"};
  const auto job_of = [](const std::string& file, int num) {
    const std::string marker = std::to_string(num) + " 0 obj";
    return ObjstmAhead::Job{Key::object(num, 0),
                            BoundedInt::of_int64(static_cast<int64_t>(file.find(marker)))};
  };
  const std::string good = file_with({{bodies}});
  const std::optional<ParsedAhead> read = objstmahead::read(good, job_of(good, 10));
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(read->n.value(), 2);
  EXPECT_EQ(read->content.keys, (std::vector<Key>{Key::object(100, 0), Key::object(101, 0)}));
  ASSERT_EQ(read->content.values.size(), 2U);
  EXPECT_EQ(indirectobject::to_string(indirectobject::make_direct(read->content.values[1])),
            "[2 0 R]");
  EXPECT_EQ(read->stored.data(),
            good.data() + good.find("stream\n", job_of(good, 10).offset.to_int()) + 7);

  const std::vector<std::pair<const char*, std::string>> refused = {
      {"Length by reference", file_with({{bodies, " /Filter /FlateDecode /Length 3 0 R"}}, "5")},
      {"appended newline", file_with({{bodies, " /Filter /FlateDecode", with_newline}})},
      {"parameters", file_with({{bodies, " /Filter /FlateDecode /DecodeParms << >>"}})},
      {"duplicate key", file_with({{{"<< /A 1 /A 2 >>"}}})},
      {"too many objects",
       file_with({{std::vector<std::string>(ObjstmAhead::kMaxObjects + 1, "0")}})},
  };
  for (const auto& [what, file] : refused) {
    SCOPED_TRACE(what);
    EXPECT_FALSE(objstmahead::read(file, job_of(file, 10)).has_value());
  }
  EXPECT_FALSE(objstmahead::read(good, job_of(good, 1)).has_value());
  EXPECT_FALSE(objstmahead::read(good, {Key::object(10, 0), BoundedInt::of_int(-1)}).has_value());
}

// Each stream is given once, in any order; a stream never asked for is dropped with the rest.
TEST(ObjstmAhead, GivesEachStreamOnce) {
  std::vector<Stream> streams(12, Stream{{"(x)", "(y)"}});
  const std::string file = file_with(streams);
  std::vector<ObjstmAhead::Job> jobs;
  for (int s = 0; s < 12; ++s) {
    const int num = 10 + s;
    jobs.push_back({Key::object(num, 0), BoundedInt::of_int64(static_cast<int64_t>(
                                             file.find(std::to_string(num) + " 0 obj")))});
  }
  ObjstmAhead ahead(file, jobs, 2);
  for (int num : {15, 10, 11, 21, 13}) {
    SCOPED_TRACE(num);
    const std::optional<ParsedAhead> got = ahead.take(Key::object(num, 0));
    // A stream no worker started before it was asked for is the read's.
    if (got) {
      EXPECT_EQ(got->content.keys.front(), Key::object(100 + 10 * (num - 10), 0));
    }
    EXPECT_FALSE(ahead.take(Key::object(num, 0)).has_value());
  }
  EXPECT_FALSE(ahead.take(Key::object(99, 0)).has_value());
}

}  // namespace
}  // namespace morvane
