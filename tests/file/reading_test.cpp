// Whole-program tests of reading: the header, the backwards search for startxref, the
// cross-reference chain and streams, object fetching and object streams, through the xref,
// object, trailer, findref and findname commands. Each file is built in the test.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "file/file.hpp"
#include "fixtures/reading/pdfbuilder.hpp"
#include "stream/zlib.hpp"
#include "support/run.hpp"

namespace morvane {
namespace {

using testing::PdfBuilder;
using testing::RunResult;
using testing::TempDir;
using testing::xref_record;

// Lowercase digits with no prefix, to match the positions the program prints in brackets. A 64-bit
// value needs at most 16 digits, so the buffer has room to spare.
std::string hex(int64_t v) {
  char buf[24];
  std::snprintf(buf, sizeof buf, "%llx", static_cast<long long>(v));
  return buf;
}

// The position text of an error at a file offset.
std::string at(int64_t offset) {
  return " at offset " + std::to_string(offset) + " [0x" + hex(offset) + "] in file";
}

std::string listed(int num, int gen, int64_t offset) {
  return "(" + std::to_string(num) + ", " + std::to_string(gen) + ") at " + std::to_string(offset) +
         " [0x" + hex(offset) + "]\n";
}

// The closing lines of the xref command. The total counts free and shadowed entries too, so an
// update that lists three entries over a table of three gives 6, whatever it replaces.
std::string totals(int total, int free, int compressed, int shadowed) {
  return "\n" + std::to_string(total) + " object(s) in total\n" + std::to_string(free) +
         " free object(s)\n" + std::to_string(compressed) + " compressed object(s)\n" +
         std::to_string(shadowed) + " shadowed object(s)\n";
}

// How object 0 prints from a textual section. A cross-reference stream whose head record is {0, 0,
// 0} prints generation 0 instead.
const std::string kFree0 = "(0, 65535) [not used, next is 0]\n";

// Catalog 1 and page tree 2, in a file with one textual section.
PdfBuilder base() {
  // The builder is returned by value, so a test can add to its copy and still learn the original
  // offsets from a fresh base(): object 1 at 9 and object 2 at 58.
  PdfBuilder b;
  b.obj(1, "<< /Type /Catalog /Pages 2 0 R >>").obj(2, "<< /Type /Pages /Kids [] /Count 0 >>");
  return b;
}

std::string simple() {
  PdfBuilder b = base();
  return b.finish(b.xref(" /Root 1 0 R"));
}

// The records of a cross-reference stream, given the offsets of what precedes it and its own.
using Records = std::vector<std::vector<int64_t>>;
using RecordsFn = std::function<Records(const PdfBuilder&, int64_t)>;

// Catalog 1, page tree 2, string 3, optionally the object stream 5, then the cross-reference
// stream 4 with the records and the dictionary entries given. Returns the file and the
// offset of the stream.
std::pair<std::string, int64_t> xref_stream_file(const std::vector<int>& w,
                                                 const std::string& entries,
                                                 const RecordsFn& records,
                                                 const std::string& objstm_entries = "",
                                                 const std::string& objstm_data = "") {
  PdfBuilder b("%PDF-1.5\n");
  b.obj(1, "<< /Type /Catalog /Pages 2 0 R >>").obj(2, "<< /Type /Pages /Kids [] /Count 0 >>");
  b.obj(3, "(three)");
  if (!objstm_data.empty()) {
    b.stream(5, " /Type /ObjStm" + objstm_entries, objstm_data);
  }
  // Taken before the stream is written, because its own record and startxref both need the offset.
  // The object stream, if there is one, is already in place, so the records can use its offset
  // too.
  const auto self = static_cast<int64_t>(b.pos());
  std::string data;
  for (const auto& r : records(b, self)) {
    data += xref_record(w, r);
  }
  std::string wtext = "[";
  for (int x : w) {
    wtext += std::to_string(x) + " ";
  }
  // The last space becomes the bracket: "[1 2 1 " turns into "[1 2 1]". With no widths the opening
  // bracket would be overwritten, so w must not be empty.
  wtext.back() = ']';
  b.stream(4, " /Type /XRef /W " + wtext + entries + " /Root 1 0 R", data);
  return {b.finish(self), self};
}

// Records for objects 0..4: free head, 1..3 in use, the stream itself.
Records plain(const PdfBuilder& b, int64_t self) {
  // A record is a type and two more fields. Type 0 is free, type 1 is in use at the offset in the
  // second field, and type 2, used further down, names an object stream and an index in it. With
  // widths 1, 2 and 1 the offset has two bytes, so it must stay below 65536.
  return {{0, 0, 0}, {1, b.offset(1), 0}, {1, b.offset(2), 0}, {1, b.offset(3), 0}, {1, self, 0}};
}

// The closing lines with a startxref value equal to the length of the whole file.
std::string finish_at_length(const PdfBuilder& b) {
  // The number's own digits count towards the length, so the value is found by trying. With 213
  // bytes before the closing lines, these add 20 when the number has three digits, and the loop
  // climbs from 213 to 233. Starting at b.pos() is low enough, as finishing only adds bytes.
  for (int64_t guess = static_cast<int64_t>(b.pos());; ++guess) {
    const std::string pdf = b.finish(guess);
    if (static_cast<int64_t>(pdf.size()) == guess) {
      return pdf;
    }
  }
}

// One run of the program, with the complete text expected on both outputs. In these tables the
// exit status is 0 on success, 2 when the PDF or the object asked for is refused, 1 for a bad
// options file and 255 when findref finds nothing.
struct Case {
  const char* what;
  std::string pdf;
  std::vector<std::string> args;  // "FILE" stands for the PDF file, "OPTS" for the options file
  std::string options;
  std::string out;
  std::string err;
  int status;
};

// Runs the program once for each case, in a fresh directory, and compares output, errors and
// status exactly. The options file is written even when a case does not use it; the program learns
// of it through an OPTS argument. A mismatch does not stop the loop, so one run reports every
// failing case.
void run_cases(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const TempDir tmp;
    const std::string file = tmp.write("in.pdf", c.pdf);
    const std::string opts = tmp.write("options", c.options);
    std::vector<std::string> args;
    for (const std::string& a : c.args) {
      args.push_back(a == "FILE" ? file : a == "OPTS" ? opts : a);
    }
    const RunResult r = testing::run_morvane(args);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(r.status, c.status);
  }
}

class Reading : public ::testing::Test {
 protected:
  // A skip in SetUp keeps the test body from running, so a build without the program neither fails
  // nor tries to start it.
  void SetUp() override {
    if (!testing::program_built()) {
      GTEST_SKIP() << "no program in this build";
    }
  }
};

// ---- Header and the backwards search for startxref ----

TEST_F(Reading, HeaderAndStartxref) {
  const std::string body = base().text();
  PdfBuilder b = base();
  const int64_t x = b.xref(" /Root 1 0 R");
  // The text up to and including the trailer, without the closing lines, so that the cases can add
  // their own variants of those.
  const std::string sections = b.text();
  const std::string listing =
      kFree0 + listed(1, 0, b.offset(1)) + listed(2, 0, b.offset(2)) + totals(3, 1, 0, 0);
  const std::string tail = "startxref\n" + std::to_string(x);
  PdfBuilder v20("%PDF-2.0\n");
  v20.obj(1, "<< /Type /Catalog /Pages 2 0 R >>").obj(2, "<< /Type /Pages /Kids [] /Count 0 >>");
  const std::string pdf20 = v20.finish(v20.xref(" /Root 1 0 R"));
  // Without %%EOF the last line is the number, 10 bytes after the start of startxref, hence
  // sections.size() + 10; with a blank line the error is at that empty line. A startxref equal to
  // the file's length is one past the last byte and is refused. The option allow-invalid-version
  // turns version 2.0 into a warning, yet a file without the full signature is still refused.
  run_cases({
      {"trailing blank lines",
       sections + tail + "\n%%EOF\n\n\n",
       {"xref", "FILE"},
       "",
       listing,
       "",
       0},
      {"CR LF line ends",
       sections + "startxref\r\n" + std::to_string(x) + "\r\n%%EOF\r\n",
       {"xref", "FILE"},
       "",
       listing,
       "",
       0},
      {"no final line break", sections + tail + "\n%%EOF", {"xref", "FILE"}, "", listing, "", 0},
      {"no %%EOF",
       sections + tail + "\n",
       {"xref", "FILE"},
       "",
       "",
       "PDF error : Syntax error" + at(static_cast<int64_t>(sections.size() + 10)) +
           " !\nPDF error : No startxref found !\n",
       2},
      {"blank line before %%EOF",
       sections + tail + "\n\n%%EOF\n",
       {"xref", "FILE"},
       "",
       "",
       "PDF error : Syntax error" + at(static_cast<int64_t>((sections + tail + "\n").size())) +
           " !\nPDF error : No startxref found !\n",
       2},
      {"startxref at the file's length",
       finish_at_length(b),
       {"xref", "FILE"},
       "",
       "",
       "PDF error : Invalid startxref" + at(static_cast<int64_t>(finish_at_length(b).size())) +
           " !\n",
       2},
      {"header 2.0",
       pdf20,
       {"object", "--options", "OPTS", "--num", "1", "FILE"},
       "",
       "",
       "PDF error : Lexing error : unexpected character : 0x25" + at(0) + " !\n",
       2},
      {"header 2.0 allowed",
       pdf20,
       {"object", "--options", "OPTS", "--num", "1", "FILE"},
       "allow-invalid-version\n",
       "<<\n    /Type /Catalog\n    /Pages 2 0 R\n>>\n",
       "Warning : Invalid PDF version\n",
       0},
      {"not a PDF, allowed",
       "%PD\n",
       {"object", "--options", "OPTS", "FILE"},
       "allow-invalid-version\n",
       "",
       "PDF error : Invalid PDF signature" + at(0) + " !\n",
       2},
      {"three bytes, allowed",
       "%PD",
       {"object", "--options", "OPTS", "FILE"},
       "allow-invalid-version\n",
       "",
       "PDF error : Invalid PDF signature" + at(0) + " !\n",
       2},
  });
  (void)body;
}

// ---- The chain of sections ----

TEST_F(Reading, SectionChain) {
  // One update: object 2 rewritten, object 3 added.
  PdfBuilder u = base();
  const int64_t x1 = u.xref(" /Root 1 0 R");
  // Adding object 2 again moves the builder's recorded offset to the new copy, so the listing
  // below takes the old one from base().offset(2).
  u.obj(2, "<< /Type /Pages /Kids [] /Count 0 /Updated true >>").obj(3, "(new)");
  const auto x2 = static_cast<int64_t>(u.pos());
  // Written by hand so that the section lists 0, 2 and 3 and leaves out 1, which has to be found
  // through Prev.
  u.raw("xref\n0 1\n" + PdfBuilder::entry(0, 65535, false) + "2 2\n" +
        PdfBuilder::entry(u.offset(2), 0, true) + PdfBuilder::entry(u.offset(3), 0, true) +
        "trailer\n<< /Size 4 /Root 1 0 R /Prev " + std::to_string(x1) + " >>\n");
  const std::string updated = u.finish(x2);

  PdfBuilder cyc = base();
  cyc.xref(" /Root 1 0 R");
  const auto x_cyc = static_cast<int64_t>(cyc.pos());
  cyc.raw("xref\n0 1\n" + PdfBuilder::entry(0, 65535, false) + "trailer\n<< /Size 3 /Prev " +
          std::to_string(x_cyc) + " >>\n");

  // Two subsections: object 0, then objects 5 and 6.
  PdfBuilder two;
  two.obj(5, "<< /Type /Catalog /Pages 6 0 R >>").obj(6, "<< /Type /Pages /Kids [] /Count 0 >>");
  const auto x_two = static_cast<int64_t>(two.pos());
  two.raw("xref\n0 1\n" + PdfBuilder::entry(0, 65535, false) + "5 2\n" +
          PdfBuilder::entry(two.offset(5), 0, true) + PdfBuilder::entry(two.offset(6), 0, true) +
          "trailer\n<< /Size 7 /Root 5 0 R >>\n");

  // "xref" followed by a space: not a textual section, so the offset is read as a stream object.
  PdfBuilder sp = base();
  const int64_t x_sp = sp.xref(" /Root 1 0 R");
  std::string spaced = sp.finish(x_sp);
  // Five bytes become six, which moves what follows by one. The startxref value still holds, since
  // it names a position before the change.
  spaced.replace(static_cast<size_t>(x_sp), 5, "xref \n");

  std::string lone_lf = simple();
  const size_t entry1 = lone_lf.find(PdfBuilder::entry(9, 0, true));
  // An entry is 20 bytes, of which the last two are its line end, a space and LF in the builder's
  // own entries. Here they are LF and a space, so later offsets stay the same and the error falls
  // on byte 18 of the entry.
  lone_lf.replace(entry1, 20, "0000000009 00000 n\n ");
  const auto lone_lf_at = static_cast<int64_t>(entry1 + 18);

  const std::string trailer1 = "<<\n    /Size 3\n    /Root 1 0 R\n>>\n";
  // In the listing an asterisk marks an entry that a newer section shadows, printed after the one
  // in effect. For the update, the newer section has entries 0, 2 and 3 and the older one 0, 1 and
  // 2: 6 in total, 2 free, and the older 0 and 2 shadowed. Trailers print newest first.
  run_cases({
      {"one update",
       updated,
       {"xref", "FILE"},
       "",
       kFree0 + "*" + kFree0 + listed(1, 0, 9) + listed(2, 0, u.offset(2)) + "*" +
           listed(2, 0, base().offset(2)) + listed(3, 0, u.offset(3)) + totals(6, 2, 0, 2),
       "",
       0},
      {"one update, two trailers",
       updated,
       {"trailer", "FILE"},
       "",
       "<<\n    /Size 4\n    /Root 1 0 R\n    /Prev " + std::to_string(x1) + "\n>>\n" + trailer1,
       "",
       0},
      {"newer section wins",
       updated,
       {"object", "--num", "2", "FILE"},
       "",
       "<<\n    /Type /Pages\n    /Kids []\n    /Count 0\n    /Updated true\n>>\n",
       "",
       0},
      {"Prev to itself",
       cyc.finish(x_cyc),
       {"xref", "FILE"},
       "",
       "",
       "PDF error : Cyclic xref tables detected" + at(x_cyc) + " !\n",
       2},
      {"Prev 0",
       [] {
         // An explicit Prev of 0 is refused, not taken as the end of the chain.
         PdfBuilder b = base();
         return b.finish(b.xref(" /Root 1 0 R /Prev 0"));
       }(),
       {"xref", "FILE"},
       "",
       "",
       "PDF error : Expected positive integer in object trailer at entry /Prev !\n",
       2},
      {"two subsections",
       two.finish(x_two),
       {"xref", "FILE"},
       "",
       kFree0 + listed(5, 0, 9) + listed(6, 0, two.offset(6)) + totals(3, 1, 0, 0),
       "",
       0},
      {"xref and a space",
       spaced,
       {"xref", "FILE"},
       "",
       "",
       "PDF error : Lexing error : unexpected word" + at(x_sp) + " !\n",
       2},
      {"entry ending with a lone LF",
       lone_lf,
       {"xref", "FILE"},
       "",
       "",
       "PDF error : Syntax error" + at(lone_lf_at) + " !\n",
       2},
  });
}

// ---- Cross-reference streams ----

TEST_F(Reading, XrefStreams) {
  const std::vector<int> w121 = {1, 2, 1};
  const auto [good, self] = xref_stream_file(w121, " /Size 5", plain);
  // Repeats the opening objects of xref_stream_file, which returns just the stream's offset, to
  // learn where objects 1 to 3 lie. The header and these objects must be kept the same in both
  // places.
  const PdfBuilder offsets = [] {
    PdfBuilder b("%PDF-1.5\n");
    b.obj(1, "<< /Type /Catalog /Pages 2 0 R >>")
        .obj(2, "<< /Type /Pages /Kids [] /Count 0 >>")
        .obj(3, "(three)");
    return b;
  }();
  const std::string listing = "(0, 0) [not used, next is 0]\n" + listed(1, 0, offsets.offset(1)) +
                              listed(2, 0, offsets.offset(2)) + listed(3, 0, offsets.offset(3)) +
                              listed(4, 0, self);
  const auto with = [&](const std::string& entries, const RecordsFn& records) {
    return xref_stream_file(w121, entries, records).first;
  };
  // Seven records, 28 bytes. Size 5 without Index asks for 20 bytes and fails, while an Index with
  // subsections of 5 and 2 objects accounts for them.
  const RecordsFn plus_two = [](const PdfBuilder& b, int64_t s) {
    Records r = plain(b, s);
    r.push_back({0, 0, 0});
    r.push_back({0, 0, 0});
    return r;
  };
  const std::string in_stream4 = " in object 4";
  const std::string index_error = in_stream4 + " at entry /Index" + at(self) + " !\n";
  // Index holds pairs of first object and count. [0 5 3 2] starts its second subsection at 3,
  // inside 0 to 4, and is refused; [0 5 5 2] starts it at 5, right after 4, and is accepted with 7
  // entries, 3 of them free. An empty or odd array is refused as well.
  run_cases({
      {"W [1 2 1], Size 5: 20 bytes",
       good,
       {"xref", "FILE"},
       "",
       listing + totals(5, 1, 0, 0),
       "",
       0},
      {"one record too many",
       with(" /Size 5", plus_two),
       {"xref", "FILE"},
       "",
       "",
       "PDF error : Xref stream length does not match parameters" + in_stream4 + " at entry /W" +
           at(self) + " !\n",
       2},
      {"Index not ascending",
       with(" /Size 7 /Index [0 5 3 2]", plus_two),
       {"xref", "FILE"},
       "",
       "",
       "PDF error : Xref stream subsections must come in ascending order" + index_error,
       2},
      {"Index touching",
       with(" /Size 7 /Index [0 5 5 2]", plus_two),
       {"xref", "FILE"},
       "",
       listing + "(5, 0) [not used, next is 0]\n(6, 0) [not used, next is 0]\n" +
           totals(7, 3, 0, 0),
       "",
       0},
      {"Index odd",
       with(" /Size 5 /Index [0 5 7]", plain),
       {"xref", "FILE"},
       "",
       "",
       "PDF error : Expected pairs of ints" + index_error,
       2},
      {"Index empty",
       with(" /Size 5 /Index []", plain),
       {"xref", "FILE"},
       "",
       "",
       "PDF error : Expected pairs of ints" + index_error,
       2},
      {"type 3",
       with(" /Size 5",
            [](const PdfBuilder& b, int64_t s) {
              Records r = plain(b, s);
              // Records are 4 bytes long, so number 3 starts at byte 12 of the stream's data, the
              // position the message gives.
              r[3] = {3, 0, 0};
              return r;
            }),
       {"xref", "FILE"},
       "",
       "",
       "PDF error : Error in xref stream in object 3 at offset 12 [0xc] in stream 4 !\n",
       2},
      {"W1 0",
       xref_stream_file({1, 0, 1}, " /Size 5", plain).first,
       {"xref", "FILE"},
       "",
       "",
       "PDF error : Convert error in xref stream : Binary integer has length zero in object 0 at "
       "offset 0 [0x0] in "
       "stream 4 !\n",
       2},
  });
}

// A type-2 record without an index field, with and without xref-stream-default-zero.
TEST_F(Reading, CompressedRecordWithoutIndex) {
  // Six records for objects 1 to 6. The third width is 0, so the last value takes no bytes and a
  // record is 3 bytes long; the one for object 6 starts at 5 * 3 = 15. The type 1 records are
  // accepted without that field.
  const auto records = [](const PdfBuilder& b, int64_t s) {
    return Records{{1, b.offset(1), 0}, {1, b.offset(2), 0}, {1, b.offset(3), 0},
                   {1, s, 0},           {1, b.offset(5), 0}, {2, 5, 0}};
  };
  // The object stream's header "6 0\n" is 4 bytes, hence First 4, and the offset 0 in it counts
  // from there.
  const std::string pdf =
      xref_stream_file({1, 2, 0}, " /Size 7 /Index [1 6]", records, " /N 1 /First 4", "6 0\n(six)")
          .first;
  const std::string where = " in object 6 at offset 15 [0xf] in stream 4";
  // With xref-stream-default-zero the absent index is taken as 0, which is where object 6 stands,
  // and the error becomes a warning.
  run_cases({
      {"refused",
       pdf,
       {"object", "--options", "OPTS", "--num", "6", "FILE"},
       "",
       "",
       "PDF error : Compressed object entry in xref stream has no index" + where + " !\n",
       2},
      {"index 0",
       pdf,
       {"object", "--options", "OPTS", "--num", "6", "FILE"},
       "xref-stream-default-zero\n",
       "(six)\n",
       "Warning : Compressed object entry in xref stream has no index" + where + "\n",
       0},
  });
}

// ---- Fetching objects ----

// base() plus the objects given, in one textual section.
std::string with_objects(const std::vector<std::pair<int, std::string>>& objects,
                         const std::string& trailer = "") {
  // Objects go into the file in the order given. The trailer text lands inside the trailer
  // dictionary after Root, so it is written as dictionary entries.
  PdfBuilder b = base();
  for (const auto& [num, body] : objects) {
    b.obj(num, body);
  }
  return b.finish(b.xref(" /Root 1 0 R" + trailer));
}

TEST_F(Reading, FetchingObjects) {
  PdfBuilder lb = base();
  lb.obj(3, "<< /Length 4 0 R >>\nstream\nabcd\nendstream").obj(4, "4");
  const std::string indirect_length = lb.finish(lb.xref(" /Root 1 0 R"));

  PdfBuilder sb = base();
  // To read object 3 the reader needs its Length, which is object 3 again; this has to end in an
  // error and not in endless recursion.
  sb.obj(3, "<< /Length 3 0 R >>\nstream\nabcd\nendstream");
  const std::string self_length = sb.finish(sb.xref(" /Root 1 0 R"));

  // Object 3's data runs to the last byte of the file: its Length is patched in last.
  PdfBuilder eb = base();
  // Seven digits are reserved for the length so that the real value can be put in without moving a
  // later byte. Since raw records no object offset, the table needs patching as well.
  eb.raw("3 0 obj\n<< /Length 0000000 >>\nstream\n");
  const auto data_at = static_cast<int64_t>(eb.pos());
  std::string to_eof = eb.finish(eb.xref(" /Root 1 0 R", 3));
  {
    // The length runs from the first data byte to the end of the file, which leaves no room for
    // endstream after the data. Seven digits and the terminator fill the buffer exactly.
    char len[8];
    std::snprintf(len, sizeof len, "%07lld",
                  static_cast<long long>(static_cast<int64_t>(to_eof.size()) - data_at));
    to_eof.replace(to_eof.find("0000000 >>"), 7, len);
  }
  // The section above lists 3 as free (no offset was recorded): point it at the object.
  const size_t at3 = to_eof.find("0000000000 00000 f \n", to_eof.find("xref"));
  to_eof.replace(at3, 20, PdfBuilder::entry(static_cast<int64_t>(to_eof.find("3 0 obj")), 0, true));

  PdfBuilder mb = base();
  const std::string swapped = [&] {
    std::string pdf = mb.finish(mb.xref(" /Root 1 0 R"));
    // The entry of object 1 names object 2's offset.
    pdf.replace(pdf.find(PdfBuilder::entry(9, 0, true)), 20,
                PdfBuilder::entry(mb.offset(2), 0, true));
    return pdf;
  }();
  // Length refers to 4, which refers to 5, and so on for longer than any real file would.
  PdfBuilder deep = base();
  deep.obj(3, "<< /Length 4 0 R >>\nstream\nabcd\nendstream");
  // Objects 4 to 1003 each hold a reference to the next number, and 1004 holds the length. Objects
  // 3 to 258 make 256 levels; the next one, 259, is refused, so the message names that object.
  for (int n = 4; n < 1004; ++n) {
    deep.obj(n, std::to_string(n + 1) + " 0 R");
  }
  deep.obj(1004, "4");
  const std::string chain = deep.finish(deep.xref(" /Root 1 0 R"));
  run_cases({
      {"a long chain of references",
       chain,
       {"object", "--num", "3", "FILE"},
       "",
       "",
       "PDF error : Objects refer to one another too deeply in object 259" + at(deep.offset(259)) +
           " !\n",
       2},
      {"Length by reference",
       indirect_length,
       {"object", "--num", "3", "FILE"},
       "",
       "<<\n    /Length 4\n>>\nstream <encoded stream of length 4>\n",
       "",
       0},
      {"Length refers to itself",
       self_length,
       {"object", "--num", "3", "FILE"},
       "",
       "",
       "PDF error : Circular definition detected in object 3" + at(sb.offset(3)) + " !\n",
       2},
      {"data up to the end of the file",
       to_eof,
       {"object", "--num", "3", "FILE"},
       "",
       "",
       "PDF error : Stream size is out of bounds in object 3 at entry /Length" + at(data_at) +
           " !\n",
       2},
      {"key differs from the table",
       swapped,
       {"object", "--num", "1", "FILE"},
       "",
       "",
       "PDF error : Object definition does not match xref table in object 1" + at(mb.offset(2)) +
           " !\n",
       2},
      {"free entry",
       simple(),
       {"object", "--num", "0", "--gen", "65535", "FILE"},
       "",
       "",
       "PDF error : Object is free in object 0 [65535] !\n",
       2},
      {"absent key",
       simple(),
       {"object", "--num", "9", "FILE"},
       "",
       "",
       "PDF error : Object not found in xref table in object 9 !\n",
       2},
      {"raw stream of a non-stream",
       simple(),
       {"object", "--num", "2", "--raw-stream", "raw.bin", "FILE"},
       "",
       "<<\n    /Type /Pages\n    /Kids []\n    /Count 0\n>>\n",
       "Warning: --raw-stream argument was provided but the object is not a stream.\n",
       0},
  });
}

TEST_F(Reading, ObjectStreams) {
  // Objects 6 and 7 in the object stream 5, at the indexes the records give.
  const auto records = [](int index7) {
    // The index is captured by value: the inner function runs after the outer call has returned,
    // when a reference to its parameter would dangle.
    return [index7](const PdfBuilder& b, int64_t s) {
      // A type 2 record gives the object stream's number and the index in it, so 6 is at index 0
      // of stream 5 and 7 at the index under test.
      return Records{{0, 0, 0}, {1, b.offset(1), 0}, {1, b.offset(2), 0}, {1, b.offset(3), 0},
                     {1, s, 0}, {1, b.offset(5), 0}, {2, 5, 0},           {2, 5, index7}};
    };
  };
  const std::vector<int> w = {1, 2, 1};
  const auto file = [&](const std::string& entries, const std::string& data, int index7 = 1) {
    return xref_stream_file(w, " /Size 8", records(index7), entries, data).first;
  };
  const std::vector<std::string> obj7 = {"object", "--num", "7", "FILE"};
  // The header "6 0 7 6\n" is 8 bytes of number and offset pairs, hence First 8. Offsets count
  // from there: "(six) " is 6 bytes, so object 7 is at 6. Faults in N, First or the offsets name
  // object 5, the stream, although 7 is asked for. The duplicate is reported at 8 + 6 = 14, where
  // the second object 6 begins.
  run_cases({
      {"good", file(" /N 2 /First 8", "6 0 7 6\n(six) (sev)"), obj7, "", "(sev)\n", "", 0},
      {"N too large", file(" /N 3 /First 8", "6 0 7 6\n(six) (sev)"), obj7, "", "",
       "PDF error : Number of entries does not match /N in object stream in object 5 !\n", 2},
      {"offsets not increasing", file(" /N 3 /First 12", "6 0 7 6 8 6\n(six) (sev)"), obj7, "", "",
       "PDF error : Offsets are not in increasing order in object stream in object 5 !\n", 2},
      {"First beyond the data", file(" /N 2 /First 40", "6 0 7 6\n(six) (sev)"), obj7, "", "",
       "PDF error : First entry is beyond size of object stream in object 5 !\n", 2},
      {"first offset not 0", file(" /N 2 /First 8", "6 2 7 6\n(six) (sev)"), obj7, "", "",
       "PDF error : First offset must be zero in object stream in object 5 !\n", 2},
      {"last offset beyond the data", file(" /N 2 /First 9", "6 0 7 60\n(six) (sev)"), obj7, "", "",
       "PDF error : Last entry offset is beyond object stream size in object 5 !\n", 2},
      {"header not numbers", file(" /N 2 /First 8", "6 0 7 x\n(six) (sev)"), obj7, "", "",
       "PDF error : Parsing error in object stream in object 5 !\n", 2},
      {"object twice", file(" /N 2 /First 8", "6 0 6 6\n(six) (sev)"), obj7, "", "",
       "PDF error : Object appears several times in object stream in object 6 at offset 14 [0xe] "
       "in "
       "stream 5 !\n",
       2},
      {"object absent", file(" /N 2 /First 8", "6 0 8 6\n(six) (sev)"), obj7, "", "",
       "PDF error : Object not found in object stream in object 7 at index 1 in object stream 5 "
       "!\n",
       2},
      {"index differs", file(" /N 2 /First 8", "6 0 7 6\n(six) (sev)", 0), obj7, "", "",
       "PDF error : Compressed object index does not match object stream in object 7 at index 0 in "
       "object stream "
       "5 !\n",
       2},
  });
}

// ---- Trailers, encryption set-up, hybrid files ----

TEST_F(Reading, TrailersAndEncryption) {
  // A hybrid file: the textual section lists object 3 at its second copy, the stream it points
  // to at the first; the textual section wins.
  PdfBuilder h("%PDF-1.5\n");
  h.obj(1, "<< /Type /Catalog /Pages 2 0 R >>").obj(2, "<< /Type /Pages /Kids [] /Count 0 >>");
  h.obj(3, "(old)");
  // Saved now, because writing object 3 again below replaces the recorded offset.
  const int64_t old3 = h.offset(3);
  const auto xs = static_cast<int64_t>(h.pos());
  h.stream(4, " /Type /XRef /W [1 2 1] /Size 5",
           xref_record({1, 2, 1}, {0, 0, 0}) + xref_record({1, 2, 1}, {1, h.offset(1), 0}) +
               xref_record({1, 2, 1}, {1, h.offset(2), 0}) + xref_record({1, 2, 1}, {1, old3, 0}) +
               xref_record({1, 2, 1}, {1, xs, 0}));
  h.obj(3, "(new)");
  // The listing stops at 3, hence Size 4, so object 4 is known just from the stream's own records.
  // Object 3 is listed here at the new copy.
  const int64_t hx = h.xref(" /Root 1 0 R /XRefStm " + std::to_string(xs), 3);
  const std::string hybrid = h.finish(hx);
  const std::string pdf_trailer =
      "<<\n    /Size 4\n    /Root 1 0 R\n    /XRefStm " + std::to_string(xs) + "\n>>\n";
  // The textual trailer prints before the dictionary of the stream it names. In the last case
  // Encrypt refers to an object 5 that is not in the file, and the error is still about ID.
  run_cases({
      {"hybrid: textual entry wins",
       hybrid,
       {"object", "--num", "3", "FILE"},
       "",
       "(new)\n",
       "",
       0},
      {"hybrid: two trailers",
       hybrid,
       {"trailer", "FILE"},
       "",
       pdf_trailer + "<<\n    /Type /XRef\n    /W [1 2 1]\n    /Size 5\n    /Length 20\n>>\n",
       "",
       0},
      {"Encrypt integer",
       with_objects({}, " /Encrypt 5 /ID [(a) (b)]"),
       {"trailer", "FILE"},
       "",
       "",
       "PDF error : Expected dictionary or reference in object trailer at entry /Encrypt !\n",
       2},
      {"ID of one string",
       with_objects({}, " /Encrypt 5 0 R /ID [(a)]"),
       {"trailer", "FILE"},
       "",
       "",
       "PDF error : Expected array of two strings in object trailer at entry /ID !\n",
       2},
  });
}

// ---- A hybrid file whose cross-reference stream repeats the trailer's Prev ----

// The shape some form-filling applications write: the original file (section P, objects 1 to 3),
// then an update whose textual section T rewrites object 3 and names, through XRefStm, a
// cross-reference stream S that adds object 4 and carries its own Prev. The older section is then
// reached twice: from S and from T.
struct SharedPrev {
  std::string pdf;
  // Offsets in the finished file: the sections P, S and T, the two copies of object 3, and object
  // 4.
  int64_t p = 0;
  int64_t s = 0;
  int64_t t = 0;
  int64_t old3 = 0;
  int64_t new3 = 0;
  int64_t four = 0;
};

// `stream_prev` gives the Prev of S from (P, S, T); T's own offset is known only once S is
// written, so the files that point back into the chain are built again until it stays put.
SharedPrev shared_prev(const std::function<int64_t(int64_t, int64_t, int64_t)>& stream_prev) {
  SharedPrev f;
  // Starting last_t at -1 makes the body run at least once; the loop ends when a pass puts T where
  // the previous pass did. If stream_prev returns T, the first pass writes Prev 0, the second
  // writes the first T, two digits longer, and the third confirms the moved offset. P and S are
  // set earlier in the same pass, so they are current when used.
  for (int64_t last_t = -1; last_t != f.t;) {
    last_t = f.t;
    PdfBuilder b("%PDF-1.5\n");
    b.obj(1, "<< /Type /Catalog /Pages 2 0 R >>").obj(2, "<< /Type /Pages /Kids [] /Count 0 >>");
    b.obj(3, "(old)");
    f.old3 = b.offset(3);
    f.p = b.xref(" /Root 1 0 R");
    b.obj(3, "(new)").obj(4, "(four)");
    f.new3 = b.offset(3);
    f.four = b.offset(4);
    f.s = static_cast<int64_t>(b.pos());
    b.stream(5,
             " /Type /XRef /W [1 2 1] /Size 6 /Index [4 2] /Prev " +
                 std::to_string(stream_prev(f.p, f.s, f.t)),
             xref_record({1, 2, 1}, {1, f.four, 0}) + xref_record({1, 2, 1}, {1, f.s, 0}));
    f.t = static_cast<int64_t>(b.pos());
    // T lists 0 and the new copy of 3. Objects 4 and 5 are found through XRefStm, and 1 and 2
    // through Prev.
    b.raw("xref\n0 1\n" + PdfBuilder::entry(0, 65535, false) + "3 1\n" +
          PdfBuilder::entry(f.new3, 0, true) + "trailer\n<< /Size 6 /Root 1 0 R /Prev " +
          std::to_string(f.p) + " /XRefStm " + std::to_string(f.s) + " >>\n");
    f.pdf = b.finish(f.t);
  }
  return f;
}

TEST_F(Reading, SectionReachedTwice) {
  // In the three files S points back to P, to T and to itself. The first is a shared older section
  // and must be accepted; the other two are loops and must be refused, with the offset that is
  // reached again.
  const SharedPrev f = shared_prev([](int64_t p, int64_t, int64_t) { return p; });
  const SharedPrev back = shared_prev([](int64_t, int64_t, int64_t t) { return t; });
  const SharedPrev self = shared_prev([](int64_t, int64_t s, int64_t) { return s; });
  const std::string t_trailer = "<<\n    /Size 6\n    /Root 1 0 R\n    /Prev " +
                                std::to_string(f.p) + "\n    /XRefStm " + std::to_string(f.s) +
                                "\n>>\n";
  const std::string s_trailer =
      "<<\n    /Type /XRef\n    /W [1 2 1]\n    /Size 6\n    /Index [4 "
      "2]\n    /Prev " +
      std::to_string(f.p) + "\n    /Length 8\n>>\n";
  // In the listing below T has entries 0 and 3, S has 4 and 5, and P has 0 to 3. That makes 8, of
  // which 2 are free, with P's 0 and 3 shadowed; P counted twice would give 12.
  const std::string p_trailer = "<<\n    /Size 4\n    /Root 1 0 R\n>>\n";
  // The entries in effect: T's, then S's, then P's, each section read once.
  run_cases({
      {"read once, newest entries in effect",
       f.pdf,
       {"xref", "FILE"},
       "",
       kFree0 + "*" + kFree0 + listed(1, 0, 9) + listed(2, 0, base().offset(2)) +
           listed(3, 0, f.new3) + "*" + listed(3, 0, f.old3) + listed(4, 0, f.four) +
           listed(5, 0, f.s) + totals(8, 2, 0, 2),
       "",
       0},
      {"each trailer once",
       f.pdf,
       {"trailer", "FILE"},
       "",
       t_trailer + s_trailer + p_trailer,
       "",
       0},
      {"object of the textual update",
       f.pdf,
       {"object", "--num", "3", "FILE"},
       "",
       "(new)\n",
       "",
       0},
      {"object of the stream", f.pdf, {"object", "--num", "4", "FILE"}, "", "(four)\n", "", 0},
      {"whole document",
       f.pdf,
       {"findref", "--num", "2", "FILE"},
       "",
       "Found in object 1 at entry /Pages\nFound 1 occurrence(s) in 1 object(s).\n",
       "",
       0},
      {"stream's Prev back to the section that names it",
       back.pdf,
       {"xref", "FILE"},
       "",
       "",
       "PDF error : Cyclic xref tables detected" + at(back.t) + " !\n",
       2},
      {"stream's Prev to itself",
       self.pdf,
       {"xref", "FILE"},
       "",
       "",
       "PDF error : Cyclic xref tables detected" + at(self.s) + " !\n",
       2},
  });
}

TEST(ReadingUpdates, SectionReachedTwiceCountsOnce) {
  // Three trailers read (T, S, P): two updates, as for the same file whose stream has no Prev.
  const SharedPrev f = shared_prev([](int64_t p, int64_t, int64_t) { return p; });
  const TempDir tmp;
  const InputFile input = openfile::in_bin(tmp.write("in.pdf", f.pdf));
  Stats stats = stats::create();
  // A direct library call, so this test needs no built program and does without the Reading
  // fixture.
  const XrefResult r = file::parse_until_xref(input, stats);
  EXPECT_EQ(stats.updates, 2);
  EXPECT_EQ(r.document.trailers.size(), 3u);
}

// ---- The limit on decoded bytes held at once ----

TEST_F(Reading, DecodedBytesLimit) {
  // Object 3: 1500 bytes once inflated.
  PdfBuilder one = base();
  const std::string flate = zlib::encode(std::string(1500, 'a'));
  one.stream(3, " /Filter /FlateDecode", flate);
  const std::string big = one.finish(one.xref(" /Root 1 0 R"));
  // --decoded-stream decodes while the object is read, before it is printed.
  const std::string header = "<<\n    /Filter /FlateDecode\n    /Length " +
                             std::to_string(flate.size()) +
                             "\n>>\nstream <decoded stream of length 1500>\n";
  const std::vector<std::string> decode3 = {"object", "--options",        "OPTS",      "--num",
                                            "3",      "--decoded-stream", "/dev/null", "FILE"};

  // Objects 7 and 8 in two object streams (5 and 6) of 3001 bytes each once inflated: the
  // document holds the first while it decodes the second. Each entry of the cross-reference
  // stream and each object of an object stream counts 128 bytes.
  PdfBuilder two("%PDF-1.5\n");
  two.obj(1, "<< /Type /Catalog /Pages 2 0 R >>").obj(2, "<< /Type /Pages /Kids [] /Count 0 >>");
  two.stream(5, " /Type /ObjStm /N 1 /First 4 /Filter /FlateDecode",
             zlib::encode("7 0\n(" + std::string(2995, 's') + ")"));
  two.stream(6, " /Type /ObjStm /N 1 /First 4 /Filter /FlateDecode",
             zlib::encode("8 0\n(" + std::string(2995, 't') + ")"));
  const auto xs = static_cast<int64_t>(two.pos());
  const std::vector<int> w = {1, 2, 1};
  // Object 3 does not exist and gets a free record. The last two records place 7 in stream 5 and 8
  // in stream 6, both at index 0.
  two.stream(4, " /Type /XRef /W [1 2 1] /Size 9 /Root 1 0 R",
             xref_record(w, {0, 0, 0}) + xref_record(w, {1, two.offset(1), 0}) +
                 xref_record(w, {1, two.offset(2), 0}) + xref_record(w, {0, 0, 0}) +
                 xref_record(w, {1, xs, 0}) + xref_record(w, {1, two.offset(5), 0}) +
                 xref_record(w, {1, two.offset(6), 0}) + xref_record(w, {2, 5, 0}) +
                 xref_record(w, {2, 6, 0}));
  const std::string objstms = two.finish(xs);
  const std::vector<std::string> read_all = {"findref", "--options", "OPTS", "--num", "1", "FILE"};
  // The trailer and the cross-reference stream both name the catalog.
  const std::string found =
      "Found in object trailer at entry /Root\nFound in object 4 at entry /Root\nFound 2 "
      "occurrence(s) in 2 object(s).\n";
  // A total equal to the limit is accepted: 1500 bytes pass with 1500. The two object streams take
  // 2 * 3001 = 6002 bytes, more than 5000, so the second one fails, naming object 6. Nine entries
  // and two objects add 11 * 128 = 1408, which makes 7410 and fits in 8000. A limit of 0 is
  // rejected as a bad options line, with status 1.
  run_cases({
      {"one stream over the limit", big, decode3, "max-decoded-bytes=1000\n", "",
       "PDF error : Decoded streams exceed the limit of 1000 bytes held at once in object 3 !\n",
       2},
      {"one stream at the limit", big, decode3, "max-decoded-bytes=1500\n", header, "", 0},
      {"two object streams held at once", objstms, read_all, "max-decoded-bytes=5000\n", "",
       "PDF error : Decoded streams exceed the limit of 5000 bytes held at once in object 6 at "
       "offset " +
           std::to_string(two.offset(6)) + " [0x" + hex(two.offset(6)) + "] in file !\n",
       2},
      {"both fit", objstms, read_all, "max-decoded-bytes=8000\n", found, "", 0},
      {"limit not a positive count", big, decode3, "max-decoded-bytes=0\n", "",
       "Invalid parameter on line 1 : max-decoded-bytes=0\n", 1},
  });
}

// ---- Whole-document reads: findref, findname, overlaps ----

TEST_F(Reading, FindersAndOverlaps) {
  // Object 3 has Type as key and as value, so it counts twice: 4 occurrences in 3 objects. The
  // output marks a key with a backslash and a value with a slash.
  const std::string names = with_objects({{3, "<< /Type /Type >>"}});
  // Object 2 is written inside a string of object 1, so their ranges overlap.
  PdfBuilder ob;
  ob.raw("1 0 obj\n<< /Type /Catalog /Pages 2 0 R /X (\n");
  const auto inner = static_cast<int64_t>(ob.pos());
  ob.raw("2 0 obj\n<< /Type /Pages /Kids [] /Count 0 >>\nendobj\n) >>\nendobj\n");
  // Ranges include their last byte. The position is one past the line break after endobj, so the
  // final letter of endobj is two back: with position 117 the range ends at 115 (0x73).
  const auto end1 = static_cast<int64_t>(ob.pos()) - 2;
  const auto x = static_cast<int64_t>(ob.pos());
  // Written by hand, as raw records no offsets. The fixed offset 9 for object 1 relies on the
  // builder's default header being 9 bytes long.
  ob.raw("xref\n0 3\n" + PdfBuilder::entry(0, 65535, false) + PdfBuilder::entry(9, 0, true) +
         PdfBuilder::entry(inner, 0, true) + "trailer\n<< /Size 3 /Root 1 0 R >>\n");
  const std::string overlap = ob.finish(x);
  const auto end2 =
      inner +
      static_cast<int64_t>(
          std::string("2 0 obj\n<< /Type /Pages /Kids [] /Count 0 >>\nendobj").size()) -
      1;
  // The search covers trailers as well as objects, so Root counts as a reference to the catalog.
  // With allow-overlaps the nested file is read and searched to the end.
  run_cases({
      {"reference found",
       simple(),
       {"findref", "--num", "2", "FILE"},
       "",
       "Found in object 1 at entry /Pages\nFound 1 occurrence(s) in 1 object(s).\n",
       "",
       0},
      {"reference in the trailer",
       simple(),
       {"findref", "--num", "1", "FILE"},
       "",
       "Found in object trailer at entry /Root\nFound 1 occurrence(s) in 1 object(s).\n",
       "",
       0},
      {"never referenced",
       with_objects({{3, "(x)"}}),
       {"findref", "--num", "3", "FILE"},
       "",
       "Not found\n",
       "",
       255},
      {"name as key and value",
       names,
       {"findname", "--name", "Type", "FILE"},
       "",
       "Found in object 1 at entry \\Type\nFound in object 2 at entry \\Type\nFound in object 3 at "
       "entry "
       "\\Type\nFound in object 3 at entry /Type\nFound 4 occurrence(s) in 3 object(s).\n",
       "",
       0},
      {"overlap",
       overlap,
       {"findref", "--options", "OPTS", "--num", "2", "FILE"},
       "",
       "",
       "PDF error : The following objects overlap : 1 at [0x9, 0x" + hex(end1) + "] and 2 at [0x" +
           hex(inner) + ", 0x" + hex(end2) + "] !\n",
       2},
      {"overlap allowed",
       overlap,
       {"findref", "--options", "OPTS", "--num", "2", "FILE"},
       "allow-overlaps\n",
       "Found in object 1 at entry /Pages\nFound 1 occurrence(s) in 1 object(s).\n",
       "",
       0},
  });
}

}  // namespace
}  // namespace morvane
