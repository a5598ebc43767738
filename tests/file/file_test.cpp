/*
 * Tests the reading code by direct calls, from the step that finds one line backwards, through the
 * search for startxref, to whole relaxed reads and their statistics. Inputs are literal strings or
 * small files made with PdfBuilder: its obj and raw calls append bytes, xref writes a section and
 * returns its offset, and finish adds the closing lines that point there. Two tests set dump paths
 * in the process-wide global parameters, so they save these first and put them back, or the paths
 * would carry over into later tests.
 */
#include "file/file.hpp"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "fixtures/reading/pdfbuilder.hpp"
#include "params/params.hpp"
#include "support/run.hpp"

namespace morvane {
namespace {

using testing::PdfBuilder;
using testing::TempDir;

TEST(File, LineBefore) {
  struct Case {
    const char* what;
    std::string input;
    int64_t p;
    std::pair<int64_t, int64_t> out;
  };

  // The pair is the offset where the line ending at p starts, then the offset where the break
  // before that line begins. In "ab\r\ncd" the break takes bytes 2 and 3, so the line starts at 4
  // and the second value is 2, not 3. With no break before p both are 0.
  const std::vector<Case> cases = {
      {"LF", "ab\ncd", 5, {3, 2}},          {"CR LF", "ab\r\ncd", 6, {4, 2}},
      {"lone CR", "ab\rcd", 5, {3, 2}},     {"LF first byte", "\ncd", 3, {1, 0}},
      {"no line break", "abcd", 4, {0, 0}}, {"line break just before p", "ab\n", 3, {3, 2}},
      {"p at 0", "ab", 0, {0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(file::line_before(c.input, c.p), c.out);
  }
}

TEST(File, FindXref) {
  struct Case {
    const char* what;
    std::string input;
    bool found;
    int64_t value;
    std::string err;
  };

  const std::vector<Case> cases = {
      {"blank lines after %%EOF", "%PDF-1.4\nstartxref\n1234\n%%EOF\n\n", true, 1234, ""},
      {"no final line break", "%PDF-1.4\nstartxref\n1234\n%%EOF", true, 1234, ""},
      // Each blank line is looked at once, however many there are.
      {"a million blank lines", "%PDF-1.4\nstartxref\n9\n%%EOF" + std::string(1000000, '\n'), true,
       9, ""},
      {"a million lone CRs", "%PDF-1.4\nstartxref\n9\n%%EOF" + std::string(1000000, '\r'), true, 9,
       ""},
      {"CR line ends", "%PDF-1.4\rstartxref\r77\r%%EOF\r", true, 77, ""},
      {"no %%EOF", "%PDF-1.4\nstartxref\n5\n", false, 0,
       "PDF error : Syntax error at offset 19 [0x13] in file !\n"},
      {"blank line before %%EOF", "%PDF-1.4\nstartxref\n1234\n\n%%EOF\n", false, 0,
       "PDF error : Syntax error at offset 24 [0x18] in file !\n"},
      {"no line break at all", "startxref 1 %%EOF", false, 0,
       "PDF error : Syntax error at offset 0 [0x0] in file !\n"},
      {"space before the number", "%PDF-1.4\nstartxref\n 12\n%%EOF\n", false, 0,
       "PDF error : Syntax error at offset 19 [0x13] in file !\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Intervals<Key> intervals;
    ::testing::internal::CaptureStderr();
    const auto [found, value] = file::find_xref(c.input, intervals);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.err);
    EXPECT_EQ(found, c.found);
    if (c.found) {
      EXPECT_EQ(value.value(), c.value);
    }
  }
}

// The location and holes dumps of a relaxed read, with the reader's own ranges: the header line,
// each object, each section with its trailer, and the lines from startxref to the end.
TEST(File, LocationDumpOfARead) {
  const Params saved = global;
  const TempDir tmp;
  // The comment between the two objects is not reported as a hole, while the 6 bytes "\njunk\n"
  // after object 2 are.
  PdfBuilder b("%PDF-1.4\n");
  b.obj(1, "<< /Type /Catalog /Pages 2 0 R >>")
      .raw("% a comment\n")
      .obj(2, "<< /Type /Pages /Kids [] /Count 0 >>");
  b.raw("junk\n");
  const int64_t x = b.xref(" /Root 1 0 R");
  const std::string pdf = b.finish(x);
  global.dump_loc = tmp.path() + "/loc";
  global.dump_holes = tmp.path() + "/holes";
  const InputFile input = openfile::in_bin(tmp.write("in.pdf", pdf));
  Stats stats = stats::create();
  file::parse_nonstrict(input, stats);
  // The paths are read from global, so this has to come before it is restored.
  const std::string loc = testing::read_file(*global.dump_loc);
  const std::string holes = testing::read_file(*global.dump_holes);
  global = saved;
  EXPECT_EQ(loc,
            "[0x0 -> 0x8 = 0x9 bytes] = version\n[0x9 -> 0x38 = 0x30 bytes] = 1\n"
            "[0x46 -> 0x78 = 0x33 bytes] = 2\n*Hole of 6 (0x6) bytes at 121 [0x79] :\n"
            "[0x7f -> 0xe4 = 0x66 bytes] = trailer\n[0xe6 -> 0xf9 = 0x14 bytes] = trailer\n");
  EXPECT_EQ(holes, "*Hole of 6 (0x6) bytes at 121 [0x79] :\n\njunk\n\n");
}

// Dumps are written before the overlap check, so they exist when it fails.
TEST(File, LocationDumpBeforeOverlapFailure) {
  const Params saved = global;
  const TempDir tmp;
  PdfBuilder b("%PDF-1.4\n");
  b.raw("1 0 obj\n<< /Type /Catalog /Pages 2 0 R /X (\n");
  // Object 2 starts here, at 9 + 44 = 53 (0x35), inside the string that /X opens, so its range
  // nests in that of object 1. The dump counts the hole from the end of object 2: 13 bytes, 104 to
  // 116, although object 1 reaches 115.
  const auto inner = static_cast<int64_t>(b.pos());
  b.raw("2 0 obj\n<< /Type /Pages /Kids [] /Count 0 >>\nendobj\n) >>\nendobj\n");
  const auto x = static_cast<int64_t>(b.pos());
  // Written by hand, because an object added through raw has no recorded offset for xref to list.
  b.raw("xref\n0 3\n" + PdfBuilder::entry(0, 65535, false) + PdfBuilder::entry(9, 0, true) +
        PdfBuilder::entry(inner, 0, true) + "trailer\n<< /Size 3 /Root 1 0 R >>\n");
  global.dump_loc = tmp.path() + "/loc";
  const InputFile input = openfile::in_bin(tmp.write("in.pdf", b.finish(x)));
  Stats stats = stats::create();
  std::string message;
  try {
    file::parse_nonstrict(input, stats);
  } catch (const PDFError& e) {
    message = e.render();
  }
  const std::string loc = testing::read_file(*global.dump_loc);
  global = saved;
  EXPECT_EQ(
      message,
      "PDF error : The following objects overlap : 1 at [0x9, 0x73] and 2 at [0x35, 0x67] !\n");
  EXPECT_EQ(loc,
            "[0x0 -> 0x8 = 0x9 bytes] = version\n[0x9 -> 0x73 = 0x6b bytes] = 1\n"
            "[0x35 -> 0x67 = 0x33 bytes] = 2\n*Hole of 13 (0xd) bytes at 104 [0x68] :\n"
            "[0x75 -> 0xda = 0x66 bytes] = trailer\n[0xdc -> 0xef = 0x14 bytes] = trailer\n");
}

// Free entries of objects other than 0 and compressed entries, even shadowed ones, are noted.
TEST(File, StatisticsOfTheTable) {
  struct Case {
    const char* what;
    std::string pdf;
    bool free_objects;
  };

  PdfBuilder only0("%PDF-1.4\n");
  only0.obj(1, "<< /Type /Catalog >>");
  PdfBuilder with5("%PDF-1.4\n");
  with5.obj(1, "<< /Type /Catalog >>");
  // The second argument of xref is the last object number listed, and numbers without an object
  // get free entries. Object 0 is free in both files, so it must not set the flag by itself.
  const std::vector<Case> cases = {
      {"only object 0 free", only0.finish(only0.xref(" /Root 1 0 R")), false},
      {"object 5 free", with5.finish(with5.xref(" /Root 1 0 R", 5)), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const TempDir tmp;
    const InputFile input = openfile::in_bin(tmp.write("in.pdf", c.pdf));
    Stats stats = stats::create();
    file::parse_nonstrict(input, stats);
    EXPECT_EQ(stats.has_free_objects, c.free_objects);
    EXPECT_FALSE(stats.has_object_streams);
    EXPECT_EQ(stats.updates, 0);
  }
}

// Letting go of the pages of a mapped input changes nothing that is read: the bytes come back
// from the file. A stream read after its pages were given back still decodes.
TEST(FileTest, ReleasedPagesReadTheSame) {
  TempDir tmp;
  // Three blocks of 64 KiB and 17 bytes more, so the end falls inside a page. The pattern repeats
  // after 23 bytes, which does not divide a page size, so bytes from a neighbouring page would not
  // match.
  std::string big(3 * 65536 + 17, '\0');
  for (size_t i = 0; i < big.size(); ++i) {
    big[i] = static_cast<char>('a' + i % 23);
  }
  const InputFile input = openfile::in_bin(tmp.write("big.bin", big));
  input.release(input.bytes());
  input.release(input.bytes().substr(5, 70000));
  input.release(std::string_view(big));  // not these bytes: nothing happens
  EXPECT_EQ(input.bytes(), big);

  PdfBuilder b;
  b.obj(1, "<< /Type /Catalog /Pages 2 0 R >>")
      .obj(2, "<< /Type /Pages /Kids [] /Count 0 >>")
      .stream(3, "", big);
  const std::string pdf = b.finish(b.xref(" /Root 1 0 R"));
  Stats stats = stats::create();
  // The InputFile is a temporary and the test keeps no copy, so the decoding below works on what
  // the document's stream holds.
  Document doc = file::parse_input(openfile::in_bin(tmp.write("in.pdf", pdf)), stats);
  Pdfstream& s = *doc.objects.at(Key::object(3, 0)).stream();
  EXPECT_EQ(pdfstream::get_decoded(s, errors::ctxt_none), big);
}

}  // namespace
}  // namespace morvane
