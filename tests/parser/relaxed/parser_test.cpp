/*
 * Feeds short byte strings to the entries of the relaxed parser and compares the printed outcome
 * with expected text. The input is placed at a made-up file offset, so an expected number such as
 * 1011 reads as byte 11 of the input. A wrapper turns a PDFError into a string starting with "! ",
 * which lets one table hold successes and failures side by side. Tests that allow duplicate
 * dictionary keys set a flag in the process-wide parameters and must put it back, since the tests
 * after them expect duplicates to fail.
 */
#include "parser/relaxed/parser.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "data/dictops.hpp"
#include "data/objectprint.hpp"
#include "params/params.hpp"
#include "support/objects.hpp"
#include "util/errors.hpp"

namespace morvane {
namespace {

using testing::array;
using testing::integer;
using testing::ref;

BoundedInt b(int64_t v) {
  return BoundedInt::of_int64(v);
}

// Where the bytes under test sit in the file: every offset below is a file offset.
constexpr int64_t kBase = 1000;

// Built once and returned by reference, so it stays valid for the whole run. Its position equals
// the base offset passed beside it to the entries; the two must agree for the expected offsets to
// hold.
const Ctxt& at_base() {
  static const Ctxt c = errors::make_ctxt_pos(errors::make_pos_file(b(kBase)));
  return c;
}

// "message @offset" (the offset when the context has a file position; " obj K" when it names one).
std::string describe(const PDFError& e) {
  // Only a file position adds an offset to the text. An error positioned inside a decoded stream
  // prints without one, so such positions have to be compared on the context itself.
  std::string s = e.message;
  if (e.context.key) {
    s += " obj " + key::to_string(*e.context.key);
  }
  if (e.context.pos) {
    if (const auto* f = std::get_if<PosFile>(&*e.context.pos)) {
      s += " @" + f->offset.to_string();
    }
  }
  return s;
}

// For a stream the value holds only the dictionary and the offset of the first data byte. The end
// printed is then that same offset: the entry stops there and leaves the data and the endstream
// keyword unread. For other values the end is the offset just after endobj.
std::string describe(const parser::Indirect& r) {
  std::string s = key::to_string(r.key) + ": ";
  if (const auto* d = std::get_if<Directobject>(&r.value)) {
    s += directobject::to_pdf(*d);
  } else {
    const auto& st = std::get<parser::StreamStart>(r.value);
    s += directobject::dict_to_pdf(st.dictionary) + " stream data @" + st.data.to_string();
  }
  return s + " end @" + r.end.to_string();
}

// The result of one entry at kBase, or the failure it ends with.
std::string run(const std::function<std::string()>& entry) {
  // Only PDFError becomes text. Another exception type passes through and fails the test instead
  // of being compared.
  try {
    return entry();
  } catch (const PDFError& e) {
    return "! " + describe(e);
  }
}

std::string indirect(std::string_view in) {
  return run([&] { return describe(parser::indirectobj(in, b(kBase), at_base())); });
}

// The comparison is on printed PDF, which is normalised: <4142> comes back as (AB) and +1 0 R as 1
// 0 R.
std::string one(std::string_view in) {
  return run([&] { return directobject::to_pdf(parser::one_object(in, b(kBase), at_base())); });
}

// The input is a string_view rather than a C string so that it can contain a zero byte, given an
// explicit length.
struct Case {
  const char* what;
  std::string_view in;
  std::string_view expected;
};

TEST(Parser, Indirectobj) {
  // Offsets count from 1000. In the first case "1 0 obj" takes 7 bytes, the dictionary 13 and
  // "stream" with its LF 7, so the data starts at 1027. Syntax errors point at the token that does
  // not fit, or at the end of the input when it runs out: the unterminated dictionary is 15 bytes
  // long and fails at 1015. An overflowing number is reported where it starts.
  const Case cases[] = {
      {"stream start after LF", "1 0 obj<</Length 3>>stream\nabc\nendstream",
       "1: <</Length 3>> stream data @1027 end @1027"},
      {"stream start after CR LF", "1 0 obj <<>>\r\nstream\r\nabc",
       "1: <<>> stream data @1022 end @1022"},
      {"integer", "1 0 obj 42 endobj", "1: 42 end @1017"},
      {"integer then stream", "1 0 obj 42 stream\nabc", "! Syntax error @1011"},
      {"array then stream", "1 0 obj [] stream\nabc", "! Syntax error @1011"},
      {"dictionary then junk", "1 0 obj <<>> 5 endobj", "! Syntax error @1013"},
      {"generation kept", "7 3 obj null endobj", "7 [3]: null end @1019"},
      {"reference as the value", "1 0 obj 2 0 R endobj", "1: 2 0 R end @1020"},
      {"two integers without R", "1 0 obj 2 0 endobj", "! Syntax error @1012"},
      {"lone CRs anywhere", "1\r0\robj\r2\r0\rR\rendobj", "1: 2 0 R end @1020"},
      {"comments and line ends", "1 %a\n0 obj %b\r\n2 %c\n0 R\nendobj", "1: 2 0 R end @1030"},
      {"nothing read after endobj", "1 0 obj true endobj\nxref\n0 1", "1: true end @1019"},
      {"stream without end of line", "1 0 obj <<>> stream endstream",
       "! Lexing error : unexpected word @1013"},
      {"missing obj", "1 0 5 endobj", "! Syntax error @1004"},
      {"signed generation", "1 -0 obj 1 endobj", "1: 1 end @1017"},
      {"real number", "1 0 obj -.5 endobj", "1: -.5 end @1018"},
      {"empty input", "", "! Syntax error @1000"},
      {"number too large", "1 0 obj 2147483648 endobj",
       "! Lexing error : integer error : integer overflow @1008"},
      {"unterminated dictionary", "1 0 obj << /A 1", "! Syntax error @1015"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(indirect(c.in), c.expected);
  }
}

TEST(Parser, OneObject) {
  // Two integers may begin a reference, so what follows them decides. In "[1 2 3 R]" the 1 stands
  // alone and 2 3 R is the reference, while in "<</A 1 2 /B 3>>" the error falls on /B at 1009,
  // the place where R was needed. "5 6" fails at 1003, the end of the input, for the same reason.
  const Case cases[] = {
      {"integer", "5", "5"},
      {"reference", " 1 2 R ", "1 2 R"},
      {"references and integers in an array", "[1 2 R 3]", "[1 2 R 3]"},
      {"integers only", "[1 2 3]", "[1 2 3]"},
      {"three then R", "[1 2 3 R]", "[1 2 3 R]"},
      {"two references", "[1 0 R 2 0 R]", "[1 0 R 2 0 R]"},
      {"lone R in array", "[1 R]", "! Syntax error @1003"},
      {"R after a signed pair", "[+1 0 R]", "[1 0 R]"},
      {"null value removes the key", "<</A null/B 1>>", "<</B 1>>"},
      {"reference value", "<</A 1 2 R>>", "<</A 1 2 R>>"},
      {"two integers as a value", "<</A 1 2 /B 3>>", "! Syntax error @1009"},
      {"key without value", "<</A>>", "! Syntax error @1004"},
      {"non-name key", "<<1 2>>", "! Syntax error @1002"},
      {"strings and names", "[(a\\)b) <4142> /N#20x 1.5 true null]",
       "[(a\\)b)(AB)/N#20x 1.5 true null]"},
      {"anything after the object", "(a) (b)", "! Syntax error @1004"},
      {"two integers", "5 6", "! Syntax error @1003"},
      {"lone CR after", "5\r", "5"},
      {"comment after", "5 % done", "5"},
      {"word after", "5 x", "! Lexing error : unexpected word @1002"},
      {"stray closing bracket", "]", "! Syntax error @1000"},
      {"stream keyword", "stream\n", "! Syntax error @1000"},
      {"duplicate key", "<</A 1/A 2>>",
       "! The same name appears several times in dictionary : /A @1000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(one(c.in), c.expected);
  }
}

TEST(Parser, DuplicateKeysAllowed) {
  // With the flag set a repeated key is a warning on standard error and the later value wins;
  // without it the same input is an error.
  global.allow_dict_duplicates = true;
  ::testing::internal::CaptureStderr();
  const std::string out = one("<</A 1/A 2>>");
  const std::string err = ::testing::internal::GetCapturedStderr();
  // Reset before the checks, so that the flag does not leak into later tests.
  global.allow_dict_duplicates = false;
  EXPECT_EQ(out, "<</A 2>>");
  EXPECT_EQ(err, "Warning : The same name appears several times in dictionary : /A\n");
}

// Dictionaries are gathered on a stack, then on an index past Dictionary::kIndexFrom entries:
// either way they hold what adding the same entries one by one with dict_add gives, warnings
// included, whatever the sizes, duplicates and nulls.
TEST(Parser, DictionariesAsAddedOneByOne) {
  struct Entry {
    std::string key;
    std::string value;
  };

  // Gives n distinct keys, K0 with value 0 up to K(n-1), then the extra entries. With n at
  // kIndexFrom or one above it, the extra entries repeat K3 right around the size where the
  // gathering changes.
  const auto entries = [](int n, const std::vector<Entry>& after) {
    std::vector<Entry> out;
    for (int i = 0; i < n; ++i) {
      out.push_back({"K" + std::to_string(i), std::to_string(i)});
    }
    out.insert(out.end(), after.begin(), after.end());
    return out;
  };
  const std::vector<std::vector<Entry>> cases = {
      {{"A", "1"}, {"A", "null"}},
      {{"A", "null"}, {"A", "1"}},
      {{"A", "1"}, {"B", "2"}, {"A", "3"}, {"B", "null"}, {"C", "[<</A 1/A 2>>]"}},
      entries(static_cast<int>(Dictionary::kIndexFrom), {{"K3", "(x)"}}),
      entries(static_cast<int>(Dictionary::kIndexFrom) + 1, {{"K3", "null"}, {"K3", "7"}}),
      entries(100, {{"K0", "null"}, {"K99", "(s)"}, {"Z", "<</K0 1/K0 2>>"}}),
  };
  global.allow_dict_duplicates = true;
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(i);
    std::string text = "<<";
    Dictionary expected;
    ::testing::internal::CaptureStderr();
    // The same entries build both the text to parse and the expected dictionary. Each value is
    // parsed alone here, so a value with duplicates of its own, as in C, gives its warning at this
    // point, and the full parse must give its warnings in the same order. The differing offset and
    // context do not matter, as the warning text carries no position.
    for (const Entry& e : cases[i]) {
      text += "/" + e.key + " " + e.value + " ";
      directobject::dict_add(true, expected, e.key,
                             parser::one_object(e.value, b(0), errors::ctxt_none));
    }
    const std::string expected_err = ::testing::internal::GetCapturedStderr();
    text += ">>";
    ::testing::internal::CaptureStderr();
    const std::string parsed = one(text);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), expected_err);
    EXPECT_EQ(parsed, directobject::dict_to_pdf(expected));
  }
  global.allow_dict_duplicates = false;
}

// A room reused from one object to the next starts each clean, even after a failed parse.
TEST(Parser, RoomReusedAfterFailures) {
  Buildroom room;
  const auto parse = [&room](std::string_view in) {
    return run(
        [&] { return directobject::to_pdf(parser::one_object(in, b(kBase), at_base(), &room)); });
  };
  // Fails at the end of the input with two dictionaries and two arrays still open, so the room is
  // left in the middle of its work. The next parses must not pick up any of those pending items.
  EXPECT_EQ(parse("<</A [1 2 <</B [3 (x"),
            "! Lexing error : string is not terminated at end of file @1020");
  // The duplicate is reported at 1000, the base, although the dictionary holding it opens at 1003.
  EXPECT_EQ(parse("[1 <</A 2/A 3>> 4]"),
            "! The same name appears several times in dictionary : /A @1000");
  EXPECT_EQ(parse("<</C [5 6] /D <</E 7>>>>"), "<</C[5 6]/D<</E 7>>>>");
  EXPECT_EQ(parse("[8 9 R]"), "[8 9 R]");
  // Both stacks must also end empty, not merely be ignored by the next parse.
  EXPECT_TRUE(room.items.empty());
  EXPECT_TRUE(room.entries.empty());
}

TEST(Parser, Endstream) {
  // The entry starts where the stream data ends and returns the offset just after endobj. With CR
  // LF on both sides that is 2 + 9 + 2 + 6 bytes, hence 1019; the object that follows is not read.
  const auto endstream = [](std::string_view in) {
    return run([&] { return parser::endstream(in, b(kBase), at_base()).to_string(); });
  };
  const Case cases[] = {
      {"nothing before", "endstream endobj", "1016"},
      {"LF before", "\nendstream\nendobj", "1017"},
      {"CR before", "\rendstream\rendobj", "1017"},
      {"CR LF before", "\r\nendstream\r\nendobj\r\n2 0 obj", "1019"},
      {"no endobj", "\nendstream", "! Syntax error @1010"},
      {"endobj first", "endobj", "! Syntax error @1000"},
      {"longer word", "\nendstreamx endobj", "! Lexing error : unexpected word @1001"},
      {"data left over", "x\nendstream endobj", "! Lexing error : unexpected word @1000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(endstream(c.in), c.expected);
  }
}

TEST(Parser, Trailerdict) {
  const auto trailer = [](std::string_view in) {
    return run([&] {
      auto [d, end] = parser::trailerdict(in, b(kBase), at_base());
      return directobject::dict_to_pdf(d) + " end @" + end.to_string();
    });
  };
  // The end is just after ">>", 23 bytes in, so startxref is left for the caller. Root prints
  // before Size although it is written second: expected dictionaries follow the printing order,
  // not the source order.
  const Case cases[] = {
      {"stops after >>", "\n<</Size 3/Root 1 0 R>>\nstartxref\n99\n%%EOF",
       "<</Root 1 0 R/Size 3>> end @1023"},
      {"not a dictionary", "[1]", "! Syntax error @1000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(trailer(c.in), c.expected);
  }
}

TEST(Parser, IntpairList) {
  const auto pairs = [](std::string_view in) {
    return run([&] {
      std::string s;
      for (const auto& [n, off] : parser::intpair_list(in, b(kBase), at_base())) {
        s += "(" + n.to_string() + "," + off.to_string() + ")";
      }
      return s;
    });
  };
  // Blank input is an empty list, not an error. An odd count is noticed only when the input ends,
  // at 1007 for a 7-byte input.
  const Case cases[] = {
      {"two pairs", "10 0 11 25", "(10,0)(11,25)"},
      {"with line ends", "10 0\n11 25\r", "(10,0)(11,25)"},
      {"none", " ", ""},
      {"odd count", "10 0 11", "! Syntax error @1007"},
      {"reference", "10 0 R", "! Syntax error @1005"},
      {"real", "10 0.5", "! Syntax error @1003"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(pairs(c.in), c.expected);
  }
}

TEST(Parser, Hole) {
  // The entry returns nothing, so "ok" only records that it did not throw.
  const auto hole = [](std::string_view in) {
    return run([&] {
      parser::hole(in, b(kBase), at_base());
      return std::string("ok");
    });
  };
  // The explicit length 23 keeps the final zero byte in the input; without it the view would end
  // just before that byte.
  const Case cases[] = {
      {"empty", "", "ok"},
      {"whitespace and comments", std::string_view(" \t\r\n\f%comment\r\n%more\r \0", 23), "ok"},
      {"a number", "  7", "! Syntax error @1002"},
      {"a word", "\nabc", "! Lexing error : unexpected word @1001"},
      {"a stray byte", "\n}", "! Lexing error : unexpected character : 0x7d @1001"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(hole(c.in), c.expected);
  }
}

TEST(Parser, PositionsFollowTheContext) {
  // Inside decoded data the offsets are stream offsets and the context keeps the object.
  const Ctxt ctxt =
      errors::make_ctxt(Key::object(4, 0), errors::make_pos_stream(Key::object(4, 0), b(20)));
  // The error is caught here rather than through the wrapper, whose text would drop a stream
  // offset.
  try {
    parser::one_object("<</A ]>>", b(20), ctxt);
    FAIL();
  } catch (const PDFError& e) {
    EXPECT_EQ(e.message, "Syntax error");
    // The stray bracket is byte 5 of the input, which starts at offset 20, hence 25. The object
    // key of the context must survive in both places.
    EXPECT_EQ(e.context, errors::make_ctxt(Key::object(4, 0),
                                           errors::make_pos_stream(Key::object(4, 0), b(25))));
  }
}

TEST(Parser, NestingIsBounded) {
  std::string ok(kMaxDepth, '[');
  ok += std::string(kMaxDepth, ']');
  const Directobject o = parser::one_object(ok, b(kBase), at_base());
  int depth = 0;
  // Walks down the first items and counts the arrays, including the innermost one, which is empty
  // and ends the walk.
  for (const Directobject* p = &o; p != nullptr; ++depth) {
    const Array* a = p->as<Array>();
    p = a != nullptr && !a->items.empty() ? &a->items.front() : nullptr;
  }
  EXPECT_EQ(depth, kMaxDepth);

  const std::string message = "! Nesting of arrays and dictionaries is too deep @";
  const std::string deep(100000, '[');
  // The error is at the first bracket beyond the limit, so the parse stops there instead of going
  // down 100000 levels or complaining about the missing closing brackets.
  EXPECT_EQ(one(deep), message + std::to_string(kBase + kMaxDepth));
  std::string mixed;
  // Each round opens two levels in 5 bytes, so dictionaries and arrays must share one count. With
  // a limit of 100, for example, 50 rounds fill it in 250 bytes and the next "<<" fails at that
  // offset. This relies on an even kMaxDepth: an odd one would leave room for that last
  // dictionary.
  for (int i = 0; i < kMaxDepth / 2; ++i) {
    mixed += "<</A[";
  }
  EXPECT_EQ(one(mixed + "<<"), message + std::to_string(kBase + 5 * kMaxDepth / 2));
  // The 8 is the length of "1 0 obj "; the object header does not use up a level.
  EXPECT_EQ(indirect("1 0 obj " + std::string(kMaxDepth + 1, '[')),
            message + std::to_string(kBase + 8 + kMaxDepth));
}

TEST(Parser, ValuesAreBuilt) {
  // Compares the built values themselves, where the other tests compare printed text. The six
  // leading tokens "1 2 R 3 <<" and onward must give four items: a reference, an integer, a
  // dictionary and a string.
  const Directobject o = parser::one_object("[1 2 R 3 <</K [4 5]>> (s)]", b(0), at_base());
  const Directobject expected =
      array({ref(1, 2), integer(3), testing::dict_object({{"K", array({integer(4), integer(5)})}}),
             testing::str("s")});
  EXPECT_EQ(o, expected);
}

}  // namespace
}  // namespace morvane
