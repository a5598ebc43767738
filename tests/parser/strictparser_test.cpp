/*
 * Feeds whole PDF files, built as text, to the strict one-pass parser and compares either the
 * document it produces or the exact failure. The builder measures offsets while it lays out
 * header, objects, xref table, trailer and startxref, and a layout record lets a case spoil a
 * chosen part while the rest stays consistent. Parsing runs in two stages, the file grammar and
 * then the object checks, and a failure is flattened to one string of message, object, entry and
 * offset. Later tests cover the resulting tables, the nesting limit, a round trip through the
 * writer and agreement with the relaxed grammar.
 */
#include "parser/strictparser.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "data/dictops.hpp"
#include "parser/relaxed/parser.hpp"
#include "support/fixtures.hpp"
#include "support/objects.hpp"
#include "util/errors.hpp"

namespace morvane {
namespace {

using testing::array;
using testing::dict;
using testing::dict_object;
using testing::integer;
using testing::name;
using testing::ref;
using testing::str;

// How make_file lays out a file; the defaults give a valid strict file.
struct Layout {
  // Nine bytes long, so by default the first object starts at offset 9, a number that returns in
  // several expected failures.
  std::string header = "%PDF-1.4\n";
  // After each object.
  std::string separator = "\n";
  // Ends each xref entry (with the default, entries are 20 bytes).
  std::string entry_end = " \n";
  // The subsection header; empty: "0 <objects + 1>".
  std::string subsection;
  // Extra entries after those of the objects.
  std::string extra_entries;
  // Empty: <</Size objects + 1>>.
  std::string trailer;
  // Added to the true xref offset when startxref is written: 0 states it correctly, 1 points at
  // the "r" of "xref".
  int startxref_delta = 0;
  // Written last and without a line end; a case may append one, or empty the field to end the file
  // after the startxref number.
  std::string eof = "%%EOF";
};

// A file of the objects (each text starting with its object number), the xref entry i + 1
// pointing at object text i.
std::string make_file(const std::vector<std::string>& objects, const Layout& l = {}) {
  std::string f = l.header;
  std::vector<size_t> offsets;
  for (const std::string& o : objects) {
    // The size has to be taken before the text is appended. With the default layout, "1 0 obj 1
    // endobj" (16 bytes) starts at 9 and, after its separator, the next object starts at 26.
    offsets.push_back(f.size());
    f += o + l.separator;
  }
  const size_t xref = f.size();
  // One more than the number of objects, because entry 0, the head of the free list, is written
  // without an object.
  const std::string size = std::to_string(objects.size() + 1);
  f += "xref\n" + (l.subsection.empty() ? "0 " + size : l.subsection) + "\n";
  f += "0000000000 65535 f" + l.entry_end;
  for (const size_t off : offsets) {
    char entry[32];
    // Ten digits, a space, five digits, a space and a letter make 18 bytes, and the default line
    // end brings the entry to 20. Even a 20-digit offset needs just 29 bytes with the terminator,
    // so it fits the buffer.
    std::snprintf(entry, sizeof entry, "%010zu 00000 n", off);
    f += entry + l.entry_end;
  }
  f += l.extra_entries;
  f += "trailer\n" + (l.trailer.empty() ? "<</Size " + size + ">>" : l.trailer) + "\n";
  // The cast keeps the sum in signed arithmetic, so a negative delta works too.
  f += "startxref\n" + std::to_string(static_cast<int64_t>(xref) + l.startxref_delta) + "\n";
  return f + l.eof;
}

// The strict parse as File.parse_strict runs it.
Document parse_strict(std::string_view file) {
  StrictFile f = strictparser::parse_file(file);
  // Works in place on the document from parse_file, so it has to come second. It refuses non-zero
  // generations and cuts stream data to Length, neither of which parse_file does.
  strictparser::check_objects(f.document);
  return std::move(f.document);
}

// "ok", or "message [obj K] [entry E] [@offset]".
std::string outcome(std::string_view file) {
  try {
    parse_strict(file);
    return "ok";
  } catch (const PDFError& e) {
    std::string s = e.message;
    // Each part is added only if the context holds it, so an expected string that names no object,
    // entry or offset also demands that none is reported.
    if (e.context.key) {
      s += " obj " + key::to_string(*e.context.key);
    }
    if (!entry::is_empty(e.context.entry)) {
      s += " entry " + entry::to_string(e.context.entry);
    }
    if (e.context.pos) {
      // Assumes a position in the file; one inside a stream would raise std::bad_variant_access,
      // which is not turned into a string and fails the test.
      s += " @" + std::get<PosFile>(*e.context.pos).offset.to_string();
    }
    return s;
  }
}

// The offset at which a failure is expected: the first occurrence of `needle` plus `shift`.
std::string at(const std::string& file, std::string_view needle, size_t shift = 0) {
  // The first match counts, so a needle must be specific enough: "1 0 obj 2" finds the second
  // declaration of object 1, where "1 0 obj" would find the first.
  const size_t p = file.find(needle);
  // Not fatal: a needle that is not found is recorded as a failure here, and the case goes on with
  // a meaningless offset.
  EXPECT_NE(p, std::string::npos) << needle;
  return " @" + std::to_string(p + shift);
}

const std::string kObj1 = "1 0 obj<</Type/Catalog>>endobj";
// Ends right after the tenth data byte, so that a case can choose what stands between the data and
// endstream.
const std::string kStream10 = "1 0 obj<</Length 10>>stream\n0123456789";

TEST(Strictparser, AcceptsOnePassFiles) {
  struct Case {
    const char* what;
    std::string file;
  };

  // In the literal files xref follows the header line at once, so startxref is the length of that
  // line: 9 with LF or CR, 10 with CR LF. The stream cases show that the Length bytes may be
  // followed by no line end or by one, be it LF, CR or CR LF.
  const Case cases[] = {
      {"no objects", make_file({})},
      {"no objects, literally",
       "%PDF-1.0\nxref\n0 1\n0000000000 65535 f \ntrailer\n<<>>\nstartxref\n9\n%%EOF"},
      {"spaces and blank lines after the header",
       make_file({kObj1}, {.header = "%PDF-1.7\n  \n\n\t\r\n"})},
      {"binary line after the header",
       make_file({kObj1}, {.header = "%PDF-1.4\r\n%\x80\xff\xc3\xa9\r\n"})},
      {"objects on one line",
       make_file({"1 0 obj 1 endobj", "2 0 obj 2 endobj"}, {.separator = " "})},
      {"objects separated by a lone CR",
       make_file({"1 0 obj[]endobj", "2 0 obj()endobj"}, {.separator = "\r"})},
      {"entries ending space CR", make_file({kObj1}, {.entry_end = " \r"})},
      {"entries ending CR LF", make_file({kObj1}, {.entry_end = "\r\n"})},
      {"CR line ends in the trailer part",
       "%PDF-1.1\rxref\r0 1\r0000000000 65535 f\r\ntrailer<<>>\rstartxref\r9\r%%EOF\r"},
      {"CR LF line ends in the trailer part",
       "%PDF-1.1\r\nxref\r\n0 1\r\n0000000000 65535 f \rtrailer "
       "<<>>\r\nstartxref\r\n10\r\n%%EOF\r\n"},
      {"%%EOF then LF", make_file({}, {.eof = "%%EOF\n"})},
      {"stream of exactly Length bytes", make_file({kStream10 + "endstream endobj"})},
      {"stream with LF", make_file({kStream10 + "\nendstream\nendobj"})},
      {"stream with CR", make_file({kStream10 + "\rendstream\rendobj"})},
      {"stream with CR LF", make_file({kStream10 + "\r\nendstream\r\nendobj"})},
      {"stream after CR LF", make_file({"1 0 obj<</Length 0>>\r\nstream\r\nendstream endobj"})},
      {"Length through a reference",
       make_file({"1 0 obj<</Length 2 0 R>>stream\nabc\nendstream endobj", "2 0 obj 3 endobj"})},
      {"whitespace everywhere in objects",
       make_file({"1\t0\r\nobj \n<< /A [ 1 2 R 3 ] /B << >> /C 4 \t0\nR >>\n\nendobj"})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Comparing the text instead of a flag makes an unexpected refusal show its reason and offset
    // in the test output.
    EXPECT_EQ(outcome(c.file), "ok");
  }
}

TEST(Strictparser, RejectsWithMessageAndOffset) {
  struct Case {
    const char* what;
    std::string file;
    std::string expected;
  };

  // A single byte as line end makes entries of 19 bytes; the failure is expected at that LF, seven
  // bytes into "65535 f\n".
  const std::string no_eol_entry = make_file({kObj1}, {.entry_end = "\n"});
  // The extra entry is well formed; what is refused is the second subsection header in front of
  // it.
  const std::string two_subsections =
      make_file({kObj1}, {.extra_entries = "5 1\n0000000000 00000 f \n"});
  // Four objects and entry 0 make five entries, so the count in "1 5" is right and only the
  // starting number is wrong.
  const std::string start1 =
      make_file({"1 0 obj 1 endobj", "2 0 obj 2 endobj", "3 0 obj 3 endobj", "4 0 obj 4 endobj"},
                {.subsection = "1 5"});
  const std::string count6 = make_file({kObj1}, {.subsection = "0 6"});
  // Three objects make four entries against a stated five, so start and count are both wrong. The
  // expected message shows that the count is compared first.
  const std::string start1_count = make_file(
      {"1 0 obj 1 endobj", "2 0 obj 2 endobj", "3 0 obj 3 endobj"}, {.subsection = "1 5"});
  const std::string stream_cr = make_file({"1 0 obj<</Length 1>>stream\rx\nendstream endobj"});
  const std::string comment = make_file({kObj1}, {.separator = "\n%c\n"});
  // Four high bytes are accepted directly after the header line. Behind a blank line the % becomes
  // a syntax failure, while a fifth high byte, as in the next file, makes it a lexing failure.
  const std::string late_binary = make_file({kObj1}, {.header = "%PDF-1.4\n\n%\x80\x80\x80\x80\n"});
  const std::string five_high = make_file({}, {.header = "%PDF-1.4\n%\x80\x80\x80\x80\x80\n"});
  const std::string ff = make_file({kObj1}, {.separator = "\f"});
  // The table states generation 0 and the object says 1. Entries are looked up by number and
  // generation together, so none is found although the offset is right.
  const std::string gen1 = make_file({"1 1 obj 5 endobj"}, {.entry_end = " \n"});
  // The X is an eleventh data byte, and as it is no line end it cannot be dropped before the
  // comparison with Length 10.
  const std::string length11 = make_file({kStream10 + "Xendstream endobj"});
  // Length 9 fits "ab endobj" exactly, which leaves the keyword as the sole cause of failure.
  const std::string keyword =
      make_file({"1 0 obj<</Length 9>>stream\nab endobj\nendstream endobj"});
  // The keyword counts even in the middle of a word, as "atrailer" shows.
  const std::string trailer_kw =
      make_file({"1 0 obj<</Length 9>>stream\natrailer\nendstream endobj"});
  const std::string negative = make_file({"1 0 obj<</Length -1>>stream\n\nendstream endobj"});
  const std::string dangling = make_file({"1 0 obj<</Length 9 0 R>>stream\n\nendstream endobj"});
  const std::string no_length = make_file({"1 0 obj<<>>stream\n\nendstream endobj"});
  // The reference leads back to the stream itself, so it resolves to an object that is no integer.
  const std::string to_stream = make_file({"1 0 obj<</Length 1 0 R>>stream\n\nendstream endobj"});
  // The builder numbers entries by order, so the table puts object 1 at 9 and object 2 at 26. The
  // second text calls itself object 1 again, and the failure sets the table's 9 against that
  // second place.
  const std::string twice = make_file({"1 0 obj 1 endobj", "1 0 obj 2 endobj"});
  const std::string stream_after_int = make_file({"1 0 obj 5 stream\nx\nendstream endobj"});
  const std::string ref_body = make_file({"1 0 R"});
  // After "5 6" an R could still make a reference, so the failure falls on endobj and not on the
  // 6.
  const std::string two_ints = make_file({"1 0 obj 5 6 endobj"});
  const std::string xref_space = make_file({}, {.subsection = " 0 1"});
  const std::string header_space = make_file({}, {.subsection = "0 1 "});
  const std::string after_dict = make_file({}, {.trailer = "<<>> "});
  // The extra entry declares object 1 as free. It is refused all the same, because no object of
  // that number is in the file.
  const std::string free_extra =
      make_file({}, {.subsection = "0 2", .extra_entries = "0000000000 00000 f \n"});
  // 2147483648 is 2^31, one above the largest signed 32-bit integer.
  const std::string overflow = make_file({"1 0 obj 2147483648 endobj"});
  const std::string dup_key = make_file({"1 0 obj<</A 1/A 2>>endobj"});
  // The letter n is a word of xref entries, so the lexer lets it through and the grammar refuses
  // it, giving a syntax failure instead of a lexing one.
  const std::string entry_word = make_file({"1 0 obj n endobj"});
  // Without endstream the data swallows the xref part as well, so the failure is placed at the
  // file's size and not behind "abc".
  const std::string unterminated = make_file({"1 0 obj<</Length 3>>stream\nabc"}, {.eof = ""});
  std::string moved = make_file({kObj1});
  // Both numbers have ten digits, so nothing behind the entry moves and startxref stays true. What
  // remains is the stated 10 against the real offset 9.
  moved.replace(moved.find("0000000009"), 10, "0000000010");

  // Offsets are computed from the same text that is parsed. For the file without %%EOF the shift
  // of 12 is the length of "startxref\n9\n", which gives the end of the input.
  const Case cases[] = {
      {"empty file", "", "Lexing error : unexpected end-of-file @0"},
      {"header 1.8", "%PDF-1.8\n", "Lexing error : unexpected character : 0x25 @0"},
      {"header 2.0", "%PDF-2.0\n", "Lexing error : unexpected character : 0x25 @0"},
      {"space before the header", " %PDF-1.4\n", "Syntax error @0"},
      {"no %%EOF", make_file({}, {.eof = ""}),
       "Lexing error : unexpected end-of-file" +
           at(make_file({}, {.eof = ""}), "startxref\n9\n", 12)},
      {"binary line after a blank line", late_binary,
       "Syntax error" + at(late_binary, "\n%\x80", 1)},
      {"binary line of five bytes", five_high, "Lexing error : unexpected character : 0x25 @9"},
      {"comment", comment, "Lexing error : unexpected character : 0x25" + at(comment, "%c")},
      {"form feed", ff, "Lexing error : unexpected character : 0xc" + at(ff, "\f")},
      {"entry ending with a lone LF", no_eol_entry,
       "Syntax error" + at(no_eol_entry, "65535 f\n", 7)},
      {"two subsections", two_subsections, "Syntax error" + at(two_subsections, "5 1\n")},
      {"first object 1", start1,
       "Xref does not start at object 0 obj trailer" + at(start1, "xref")},
      {"first object 1 and a count that differs", start1_count,
       "Missmatch between number of entries and xref section header obj trailer" +
           at(start1_count, "xref")},
      {"stream then a lone CR", stream_cr,
       "Lexing error : unexpected word" + at(stream_cr, "stream")},
      {"count differs", count6,
       "Missmatch between number of entries and xref section header obj trailer" +
           at(count6, "xref")},
      {"startxref one byte off", make_file({kObj1}, {.startxref_delta = 1}),
       "Startxref does not match real position obj trailer"},
      {"xref offset one byte off", moved,
       "Xref table states position 10, which does not match obj 1 @9"},
      {"declared object that does not exist", free_extra,
       "Xref table contains object that does not exist obj 1 @0"},
      {"defined twice", twice,
       "Xref table states position 9, which does not match obj 1" + at(twice, "1 0 obj 2")},
      {"generation 1 declared as 0", gen1, "Xref table does not contain object obj 1 [1] @9"},
      {"stream data one byte too long", length11,
       "Length (11) of stream does not match reported length (10) obj 1 entry /Length"},
      {"endobj in stream data", keyword, "Stream contains unallowed keyword \"endobj\" obj 1"},
      {"trailer in stream data", trailer_kw, "Stream contains unallowed keyword \"trailer\" obj 1"},
      {"negative Length", negative, "Expected non-negative integer obj 1 entry /Length"},
      {"Length to a missing object", dangling, "Expected non-negative integer obj 1 entry /Length"},
      {"Length to a stream", to_stream, "Expected non-negative integer obj 1 entry /Length"},
      {"no Length", no_length, "Expected non-negative integer obj 1 entry /Length"},
      {"stream after an integer", stream_after_int,
       "Syntax error" + at(stream_after_int, "stream")},
      {"reference in the body", ref_body, "Syntax error" + at(ref_body, "R\n")},
      {"two integers as a value", two_ints, "Syntax error" + at(two_ints, "endobj")},
      {"space before the subsection", xref_space, "Syntax error" + at(xref_space, "xref\n", 5)},
      {"space after the subsection", header_space, "Syntax error" + at(header_space, "0 1 ", 3)},
      {"space after the trailer dictionary", after_dict, "Syntax error" + at(after_dict, ">> ", 2)},
      {"after %%EOF and its line end", make_file({}, {.eof = "%%EOF\n\n"}),
       "Lexing error : unexpected character : 0x25" +
           at(make_file({}, {.eof = "%%EOF\n\n"}), "%%EOF")},
      {"xref without its line end", "%PDF-1.4\nxref 0 1\n", "Lexing error : unexpected word @9"},
      {"number too large", overflow,
       "Lexing error : integer error : integer overflow" + at(overflow, "2147483648")},
      {"duplicate key", dup_key, "The same name appears several times in dictionary : /A @0"},
      {"entry letter in an object", entry_word, "Syntax error" + at(entry_word, "n endobj")},
      {"stream without endstream", unterminated,
       "Lexing error : stream is not terminated at end of file @" +
           std::to_string(unterminated.size())},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(outcome(c.file), c.expected);
    // Ends the capture begun above; gtest allows one at a time, so it must be closed before the
    // next round.
    const std::string err = ::testing::internal::GetCapturedStderr();
    // The double declaration is the one case that also prints a notice; in the others any output
    // on stderr counts as a failure.
    EXPECT_EQ(err, c.file == twice ? "Several declarations of object 1 in xref table\n" : "");
  }
}

TEST(Strictparser, NonZeroGenerationFailsAfterTheGrammar) {
  // Declared with its generation, so that the tables agree.
  std::string f = make_file({"1 1 obj 5 endobj"});
  // Including the n in the search passes over the free entry 0 and finds the generation of object
  // 1.
  f.replace(f.find("00000 n"), 5, "00001");
  EXPECT_EQ(outcome(f), "Object has a non-zero generation number obj 1 [1]");
  // The same bytes pass parse_file on its own, so the refusal above comes from check_objects.
  EXPECT_NO_THROW(strictparser::parse_file(f));
}

TEST(Strictparser, RendersPositionedErrors) {
  try {
    parse_strict(make_file({kObj1}, {.entry_end = "\n"}));
    FAIL();
  } catch (const PDFError& e) {
    // The offset is that of the LF ending entry 0: 9 for the header, 30 for the object, 1 for the
    // separator, 5 for "xref\n", 4 for "0 2\n" and 18 for the entry text make 67, or 0x43.
    EXPECT_EQ(e.render(), "PDF error : Syntax error at offset 67 [0x43] in file !\n");
  }
}

TEST(Strictparser, BuildsTheDocumentAndTables) {
  const std::string f = make_file(
      {"1 0 obj<</Type/Catalog/Pages 2 0 R/Empty null/A[1 2 R 3 +4 5]/R -.5/S<41 42>>>endobj",
       "2 0 obj [1 2 3]\nendobj", "3 0 obj<</Length 3>>stream\r\nabc\r\nendstream endobj"},
      {.header = "%PDF-1.6\n", .trailer = "<</Size 4/Root 1 0 R>>"});
  StrictFile sf = strictparser::parse_file(f);
  EXPECT_EQ(sf.minor, 6);
  EXPECT_EQ(sf.xref_offset.value(), static_cast<int64_t>(f.find("xref")));
  ASSERT_EQ(sf.document.trailers.size(), 1U);
  EXPECT_EQ(sf.document.trailers.front(), dict({{"Size", integer(4)}, {"Root", ref(1)}}));
  ASSERT_EQ(sf.document.objects.size(), 3U);
  // /Empty is absent here because a null value in a dictionary means the same as no key. In the
  // array, 1 2 R becomes one reference while 3 +4 5 stay three integers. The real keeps its
  // spelling "-.5", and the space inside <41 42> is skipped.
  EXPECT_EQ(sf.document.objects.at(Key::object(1, 0)),
            indirectobject::make_direct(
                dict_object({{"Type", name("Catalog")},
                             {"Pages", ref(2)},
                             {"A", array({ref(1, 2), integer(3), integer(4), integer(5)})},
                             {"R", Directobject{Real{"-.5"}}},
                             {"S", str("AB")}})));
  EXPECT_EQ(sf.document.objects.at(Key::object(2, 0)),
            indirectobject::make_direct(array({integer(1), integer(2), integer(3)})));
  const std::string expected_positions = "(0, 65535) [not used, next is 0]\n(1, 0) at 9 [0x9]\n";
  // Just the start is compared, as later offsets depend on the lengths of the object texts; the
  // next line covers the rest by comparing both tables.
  EXPECT_EQ(xref::to_string(sf.positions).substr(0, expected_positions.size()), expected_positions);
  EXPECT_EQ(xref::to_string(sf.positions), xref::to_string(sf.declared));

  // The raw bytes run up to "endstream"; the checks keep the Length bytes.
  EXPECT_EQ(sf.document.objects.at(Key::object(3, 0)).stream()->encoded(), "abc\r\n");
  // Changes the streams in place, so the raw bytes have to be looked at before this call.
  strictparser::check_objects(sf.document);
  EXPECT_EQ(sf.document.objects.at(Key::object(3, 0)).stream()->encoded(), "abc");
}

TEST(Strictparser, NestingIsBounded) {
  const std::string message = "Nesting of arrays and dictionaries is too deep";
  const std::string deep = make_file({"1 0 obj " + std::string(100000, '[')});
  // The first bracket opens level 1, so the one kMaxDepth bytes later opens level kMaxDepth + 1
  // and is the first refused. Parsing stops there, so the lack of closing brackets plays no part.
  EXPECT_EQ(outcome(deep), message + " @" + std::to_string(deep.find('[') + kMaxDepth));
  std::string dicts;
  // Runs once more than the limit allows, so the last dictionary is one level too deep. Each level
  // takes the five bytes of "<</A ", hence the factor 5 in the expected offset.
  for (int i = 0; i <= kMaxDepth; ++i) {
    dicts += "<</A ";
  }
  const std::string deep_dicts = make_file({"1 0 obj" + dicts});
  EXPECT_EQ(outcome(deep_dicts),
            message + " @" + std::to_string(deep_dicts.find('<') + 5 * kMaxDepth));
  // Balanced and exactly at the limit, which must still be accepted.
  const std::string just = std::string(kMaxDepth, '[') + std::string(kMaxDepth, ']');
  EXPECT_EQ(outcome(make_file({"1 0 obj" + just + "endobj"})), "ok");
}

// The writer's output is a strict file, and reading it back gives the same document.
TEST(Strictparser, ReadsWhatTheWriterWrites) {
  Document doc = document::create();
  // The length is given because the NUL would otherwise end the literal early. "endstrea" stops
  // one letter short of the keyword and must not end the stream.
  const std::string data = std::string("line\nendstrea\r\0\xff", 16);
  document::add(
      doc, Key::object(1, 0),
      indirectobject::make_direct(dict_object({{"Type", name("Catalog")}, {"Pages", ref(2)}})));
  document::add(doc, Key::object(2, 0), indirectobject::make_direct(integer(5)));
  document::add(doc, Key::object(3, 0),
                indirectobject::make_stream(pdfstream::make_encoded(
                    dict({{"Length", integer(static_cast<int64_t>(data.size()))}}), data)));
  // Values that are easily damaged in writing: parentheses, a backslash and control bytes in the
  // string, and a space, # and / in the name. The null has to survive, since in an array it holds
  // a place.
  document::add(
      doc, Key::object(4, 0),
      indirectobject::make_direct(
          array({str(std::string("a(b\\)\r\n\x01", 8)), name("a b#/"), Directobject{Real{"0.25"}},
                 Directobject{Bool{true}}, testing::null(), ref(3), integer(-7)})));
  document::add(doc, Key::object(5, 0), indirectobject::make_direct(str("")));
  // Size is the highest object number plus one, here 5 + 1.
  document::add_trailer(doc, dict({{"Root", ref(1)}, {"Size", integer(6)}}));
  const std::string pdf = document::print_pdf(doc);

  const Document back = parse_strict(pdf);
  EXPECT_EQ(back.objects, doc.objects);
  EXPECT_EQ(back.trailers, doc.trailers);

  // Without objects only entry 0 is left to list, hence Size 1.
  const Document empty = parse_strict(document::print_pdf(
      Document{{}, {dict({{"Size", integer(1)}})}, {}, nullptr, std::make_shared<DecodeBudget>()}));
  EXPECT_TRUE(empty.objects.empty());
}

// A file written by another program in one pass: both grammars read every object alike.
TEST(Strictparser, ReadsAQdfFile) {
  const std::string file = read_fixture("parser/qdf.pdf");
  ASSERT_FALSE(file.empty());
  StrictFile sf = strictparser::parse_file(file);
  // Has to run before the comparison below, which uses the trimmed stream size to find where
  // endstream should follow.
  strictparser::check_objects(sf.document);
  EXPECT_EQ(sf.minor, 4);
  ASSERT_EQ(sf.document.objects.size(), 9U);
  const Dictionary& trailer = document::main_trailer(sf.document);
  EXPECT_EQ(directobject::dict_find(trailer, "Root"), ref(1));
  EXPECT_EQ(directobject::dict_find(trailer, "Size"), integer(10));

  const Ctxt ctxt = errors::make_ctxt_pos(errors::make_pos_file(BoundedInt{}));
  xref::iter(
      [&](const Key& k, std::span<const XrefEntry> entries) {
        const XrefEntry& e = entries.front();
        if (!std::holds_alternative<InUse>(e.kind)) {
          return;
        }
        SCOPED_TRACE(key::to_string(k));
        const auto off = static_cast<size_t>(e.offset.value());
        // The relaxed parser sees the text from this object onwards but gets the object's offset
        // as base, so the positions it returns count from the start of the file.
        const parser::Indirect r =
            parser::indirectobj(std::string_view(file).substr(off), e.offset,
                                errors::make_ctxt_pos(errors::make_pos_file(e.offset)));
        EXPECT_EQ(r.key, k);
        const Indirectobject& strict = sf.document.objects.at(k);
        if (const auto* d = std::get_if<Directobject>(&r.value)) {
          EXPECT_EQ(indirectobject::make_direct(*d), strict);
          return;
        }
        // For a stream the relaxed grammar gives the dictionary and the offset of the data, not
        // its end. The strict result therefore supplies the length for comparing the bytes.
        const auto& start = std::get<parser::StreamStart>(r.value);
        // A fatal assertion leaves just this call of the lambda; the iteration goes on with the
        // next entry.
        ASSERT_NE(strict.stream(), nullptr);
        EXPECT_EQ(start.dictionary, strict.stream()->dictionary());
        const std::string_view encoded = strict.stream()->encoded();
        const auto data = static_cast<size_t>(start.data.value());
        EXPECT_EQ(std::string_view(file).substr(data, encoded.size()), encoded);
        const BoundedInt after = BoundedInt::of_int64(static_cast<int64_t>(data + encoded.size()));
        EXPECT_NO_THROW(
            parser::endstream(std::string_view(file).substr(data + encoded.size()), after, ctxt));
      },
      sf.declared);
  EXPECT_EQ(sf.document.objects.at(Key::object(8, 0)).stream()->encoded().size(), 256U);
}

TEST(Strictparser, ReadsTheSampleFile) {
  // A refusal in either stage throws out of this call and fails the test before the count is
  // compared.
  const Document doc = parse_strict(read_fixture("sample.pdf"));
  EXPECT_EQ(doc.objects.size(), 5U);
}

}  // namespace
}  // namespace morvane
