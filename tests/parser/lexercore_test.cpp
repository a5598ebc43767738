/*
 * Runs the same bytes through the strict and the relaxed lexer and compares the tokens of each
 * with expected lists. A table of inputs feeds lex, which pulls tokens until the input is used up
 * or a failure stops it. It has render turn each token into text such as INT(12)@0, so one
 * comparison covers kind, payload and offset. Further tests cover names with non-ASCII bytes when
 * these are allowed, a small whole file, and reading past the end. The first of these changes the
 * global settings and must put them back, because the table expects the default behaviour.
 */
#include "parser/lexercore.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "params/params.hpp"
#include "parser/relaxed/lexer.hpp"
#include "parser/strictlexer.hpp"
#include "util/errors.hpp"

namespace morvane {
namespace {

using lexercore::Kind;
using lexercore::Token;

// Indexed by the numeric value of Kind, so the order here must be that of the enumeration: INT is
// 0 and END is 30. Nothing checks this at compile time. A kind inserted in the middle of the
// enumeration needs its name at the same place, or each later token is printed under a wrong name.
constexpr const char* kKindNames[] = {
    "INT",       "REAL",      "STRING",   "NAME",    "BOOL",      "NULL",      "OBJ",    "ENDOBJ",
    "R",         "LBRACKET",  "RBRACKET", "LDICT",   "RDICT",     "STREAM",    "CR",     "VERSION",
    "NOTASCII",  "EOFMARKER", "XREF",     "TRAILER", "STARTXREF", "UINT5",     "UINT10", "UINT",
    "ENTRYTYPE", "SPACE",     "TAB",      "LF",      "HEXSTRING", "ENDSTREAM", "END"};

// Keeps 0x20 to 0x7E as they are and writes other bytes as \x with two hexadecimal digits. The
// backslash is escaped too, as \x5c, so a \x in the result always stands for an escaped byte. The
// fixed width keeps a following digit apart: byte 01 and then the character 1 give \x011.
std::string printable(std::string_view bytes) {
  std::string s;
  for (const char c : bytes) {
    // Where char is signed, 0xe9 is negative. Without this conversion it would be widened with its
    // sign and printed as ffffffe9 instead of e9.
    const auto u = static_cast<unsigned char>(c);
    if (u >= 0x20 && u < 0x7F && c != '\\') {
      s += c;
    } else {
      // An escape takes four characters and the closing NUL, which fits in eight.
      char b[8];
      std::snprintf(b, sizeof b, "\\x%02x", u);
      s += b;
    }
  }
  return s;
}

// KIND(payload)@offset, the payload only for the kinds that carry one. A strict STREAM carries
// its data, a relaxed one the offset of its data.
std::string render(const Token& t, bool strict) {
  std::string s = kKindNames[static_cast<int>(t.kind)];
  switch (t.kind) {
    // Integers are printed by value, so their spelling is lost: 0042 gives 42, +12 gives 12 and -0
    // gives 0. For unsigned numbers the strict lexer still tells five and ten digits apart through
    // the kind.
    case Kind::VERSION:
    case Kind::UINT5:
    case Kind::UINT10:
    case Kind::UINT:
    case Kind::INT:
      s += "(" + t.value.to_string() + ")";
      break;
    // For "stream\nabc\nendstream" the strict form is STREAM(abc\x0a)@0, with the line end before
    // the keyword kept as data. The relaxed form is STREAM(7)@0, since the data starts after the
    // seven bytes of "stream\n".
    case Kind::STREAM:
      s += "(" + (strict ? printable(t.text) : t.value.to_string()) + ")";
      break;
    // A real keeps its spelling, as in +3.25 or "1.", because the lexer hands it over as text.
    // Strings and names arrive already decoded: /A#20B is printed as NAME(A B).
    case Kind::REAL:
    case Kind::STRING:
    case Kind::HEXSTRING:
    case Kind::NAME:
      s += "(" + printable(t.text) + ")";
      break;
    case Kind::BOOL:
    // For an entry type the flag is true for n and false for f.
    case Kind::ENTRYTYPE:
      s += t.flag ? "(true)" : "(false)";
      break;
    default:
      break;
  }
  return s + "@" + t.offset.to_string();
}

// Every token up to the end of the input (strict) or up to END included (relaxed); a failure ends
// the list with "!message@offset" (IntegerError: "!integer: message@start of the current lexeme").
template <typename L>
std::vector<std::string> lex(std::string_view in, BoundedInt base = {}) {
  constexpr bool kStrict = std::is_same_v<L, Strictlexer>;
  // Declared outside the try block because the handler for IntegerError below still asks the lexer
  // where its current lexeme starts.
  L lexer(in, base);
  std::vector<std::string> out;
  try {
    for (;;) {
      const Token t = lexer.token();
      out.push_back(render(t, kStrict));
      // The strict lexer has no END token, so the position in the input decides; it counts from 0
      // whatever the base is, which is why it is compared with the plain size. The test comes
      // after the first token on purpose: an empty input must still ask for one token, and then
      // the strict list holds the end-of-file error. The relaxed lexer has to go on to END, since
      // spaces or a comment may remain after the last real token.
      if (kStrict ? lexer.buf().pos >= in.size() : t.kind == Kind::END) {
        break;
      }
    }
  } catch (const LexingError& e) {
    // The error brings its own offset, which may lie inside the token: for "(ab\q)" it is 3, the
    // place of the backslash, and not 0.
    out.push_back("!" + e.message + "@" + e.offset.to_string());
  } catch (const IntegerError& e) {
    // The offset has to come from the lexer here. For " 2147483648" the lexeme starts after the
    // space, so the entry ends in @1. Tokens read before the failure stay in the list.
    out.push_back("!integer: " + e.message + "@" + lexer.buf().lexeme_offset().to_string());
  }
  return out;
}

// The same bytes through both lexers.
struct Case {
  const char* what;
  // Inputs that contain a NUL need the sv suffix in the table. A plain literal would be measured
  // up to its first NUL, so "\0" would turn into the empty input.
  std::string_view in;
  // The strict lexer reports each space, tab, CR and LF as a token. It sorts unsigned integers by
  // their number of digits: five give UINT5, ten give UINT10, other counts UINT, and a sign makes
  // it INT. The entry "0000000015 00000 n" thus starts with UINT10(15), SPACE and UINT5(0). A
  // percent sign is an error unless it opens a header line from 1.0 to 1.7, a binary comment of
  // exactly four high bytes, or an end-of-file marker.
  std::vector<std::string> strict;
  // The relaxed lexer skips spaces, tabs, form feeds, NULs, LF, CR LF and comments, but a lone CR
  // is a token, even right after a comment. It does not know trailer, startxref, xref, n and f,
  // which are unexpected words here. ENDSTREAM includes the line end before it, so "  \nendstream"
  // puts it at offset 2. A list without a failure closes with END, whose offset is the base plus
  // the length of the input.
  std::vector<std::string> relaxed;
  // Where the first byte sits.
  int base = 0;
};

using namespace std::string_view_literals;

// Rows often come in near pairs that fix one boundary. Octal escapes need three digits in the
// strict lexer, while the relaxed one takes \12 as 0x0a; both refuse \400, which is 256. An odd
// hexadecimal string is an error in the strict lexer, and the relaxed one fills in a zero: <414>
// gives 41 40, printed as A@. Digits followed by letters fail as one word, so 12abc fails at 0,
// but -12abc yields INT(-12) and fails at 3. Integers end at 2147483647 and -2147483648.
const Case kCases[] = {
    // Whitespace, comments and the end of the input.
    {"end of input", "", {"!unexpected end-of-file@0"}, {"END@0"}},
    {"spaces", " \t\r\n", {"SPACE@0", "TAB@1", "CR@2", "LF@3"}, {"END@4"}},
    {"form feed", "\f", {"!unexpected character : 0xc@0"}, {"END@1"}},
    {"NUL", "\0"sv, {"!unexpected character : 0x0@0"}, {"END@1"}},
    {"skipped", "\0\t\f \n\r\n 1"sv, {"!unexpected character : 0x0@0"}, {"INT(1)@8", "END@9"}},
    {"lone CR",
     "1\r2",
     {"UINT(1)@0", "CR@1", "UINT(2)@2"},
     {"INT(1)@0", "CR@1", "INT(2)@2", "END@3"}},
    {"CR at the end", "\r", {"CR@0"}, {"CR@0", "END@1"}},
    {"CR LF", "\r\n", {"CR@0", "LF@1"}, {"END@2"}},
    {"comment",
     "1 % c\n",
     {"UINT(1)@0", "SPACE@1", "!unexpected character : 0x25@2"},
     {"INT(1)@0", "END@6"}},
    {"comment line", "% c\r\n1", {"!unexpected character : 0x25@0"}, {"INT(1)@5", "END@6"}},
    {"comment up to the end",
     "1 % c",
     {"UINT(1)@0", "SPACE@1", "!unexpected character : 0x25@2"},
     {"INT(1)@0", "END@5"}},
    {"comment then CR", "%c\r", {"!unexpected character : 0x25@0"}, {"CR@2", "END@3"}},
    // Header, binary comment and end-of-file lines.
    {"header with CR LF", "%PDF-1.7\r\n", {"VERSION(7)@0"}, {"END@10"}},
    {"header with CR",
     "%PDF-1.0\r1",
     {"VERSION(0)@0", "UINT(1)@9"},
     {"CR@8", "INT(1)@9", "END@10"}},
    {"header 1.8", "%PDF-1.8\n", {"!unexpected character : 0x25@0"}, {"END@9"}},
    {"header 2.0", "%PDF-2.0\n", {"!unexpected character : 0x25@0"}, {"END@9"}},
    {"header without end of line", "%PDF-1.4 \n", {"!unexpected character : 0x25@0"}, {"END@10"}},
    {"binary comment", "%\xe2\xe3\xcf\xd3\r\n ", {"NOTASCII@0", "SPACE@7"}, {"END@8"}},
    {"binary comment, five bytes",
     "%\xe2\xe3\xcf\xd3\xd4\n",
     {"!unexpected character : 0x25@0"},
     {"END@7"}},
    {"binary comment, a low byte",
     "%\xe2\x41\xcf\xd3\n",
     {"!unexpected character : 0x25@0"},
     {"END@6"}},
    {"eof marker", "%%EOF", {"EOFMARKER@0"}, {"END@5"}},
    {"eof marker, CR LF", "%%EOF\r\n", {"EOFMARKER@0"}, {"END@7"}},
    {"eof marker, CR", "%%EOF\r", {"EOFMARKER@0"}, {"CR@5", "END@6"}},
    {"eof marker, two LF", "%%EOF\n\n", {"!unexpected character : 0x25@0"}, {"END@7"}},
    {"eof marker, then a byte",
     "%%EOF\r\nx",
     {"!unexpected character : 0x25@0"},
     {"!unexpected word@7"}},
    // Numbers.
    {"digit counts",
     "00000 0000000000 000 00000000000 0000",
     {"UINT5(0)@0", "SPACE@5", "UINT10(0)@6", "SPACE@16", "UINT(0)@17", "SPACE@20", "UINT(0)@21",
      "SPACE@32", "UINT(0)@33"},
     {"INT(0)@0", "INT(0)@6", "INT(0)@17", "INT(0)@21", "INT(0)@33", "END@37"}},
    {"xref entry",
     "0000000015 00000 n\r\n",
     {"UINT10(15)@0", "SPACE@10", "UINT5(0)@11", "SPACE@16", "ENTRYTYPE(true)@17", "CR@18",
      "LF@19"},
     {"INT(15)@0", "INT(0)@11", "!unexpected word@17"}},
    {"signed",
     "+12 -5 -0",
     {"INT(12)@0", "SPACE@3", "INT(-5)@4", "SPACE@6", "INT(0)@7"},
     {"INT(12)@0", "INT(-5)@4", "INT(0)@7", "END@9"}},
    {"integers",
     "1 +2 -3 0042",
     {"UINT(1)@0", "SPACE@1", "INT(2)@2", "SPACE@4", "INT(-3)@5", "SPACE@7", "UINT(42)@8"},
     {"INT(1)@0", "INT(2)@2", "INT(-3)@5", "INT(42)@8", "END@12"}},
    {"reals",
     "1. -.5 .5 +3.25 1.2.3",
     {"REAL(1.)@0", "SPACE@2", "REAL(-.5)@3", "SPACE@6", "REAL(.5)@7", "SPACE@9", "REAL(+3.25)@10",
      "SPACE@15", "REAL(1.2)@16", "REAL(.3)@19"},
     {"REAL(1.)@0", "REAL(-.5)@3", "REAL(.5)@7", "REAL(+3.25)@10", "REAL(1.2)@16", "REAL(.3)@19",
      "END@21"}},
    {"reals, one each",
     "1. -.5 .5 +3.25",
     {"REAL(1.)@0", "SPACE@2", "REAL(-.5)@3", "SPACE@6", "REAL(.5)@7", "SPACE@9", "REAL(+3.25)@10"},
     {"REAL(1.)@0", "REAL(-.5)@3", "REAL(.5)@7", "REAL(+3.25)@10", "END@15"}},
    {"sign alone", "+ ", {"!unexpected character : 0x2b@0"}, {"!unexpected character : 0x2b@0"}},
    {"minus alone", "- 1", {"!unexpected character : 0x2d@0"}, {"!unexpected character : 0x2d@0"}},
    {"dot alone", "-. ", {"!unexpected character : 0x2d@0"}, {"!unexpected character : 0x2d@0"}},
    {"dot at the end", ".", {"!unexpected character : 0x2e@0"}, {"!unexpected character : 0x2e@0"}},
    {"signed then word",
     "-12abc",
     {"INT(-12)@0", "!unexpected word@3"},
     {"INT(-12)@0", "!unexpected word@3"}},
    {"largest",
     "2147483647 -2147483648",
     {"UINT10(2147483647)@0", "SPACE@10", "INT(-2147483648)@11"},
     {"INT(2147483647)@0", "INT(-2147483648)@11", "END@22"}},
    {"bounds",
     "2147483647 -2147483648",
     {"UINT10(2147483647)@0", "SPACE@10", "INT(-2147483648)@11"},
     {"INT(2147483647)@0", "INT(-2147483648)@11", "END@22"}},
    {"too large",
     " 2147483648",
     {"SPACE@0", "!integer: integer overflow@1"},
     {"!integer: integer overflow@1"}},
    {"too large in an array",
     "[99999999999",
     {"LBRACKET@0", "!integer: integer overflow@1"},
     {"LBRACKET@0", "!integer: integer overflow@1"}},
    {"ten digits too large",
     "9999999999",
     {"!integer: integer overflow@0"},
     {"!integer: integer overflow@0"}},
    {"too small",
     "-2147483649",
     {"!integer: integer overflow@0"},
     {"!integer: integer overflow@0"}},
    // Keywords and words.
    {"keywords",
     "trailer startxref null obj endobj R true false f",
     {"TRAILER@0", "SPACE@7", "STARTXREF@8", "SPACE@17", "NULL@18", "SPACE@22", "OBJ@23",
      "SPACE@26", "ENDOBJ@27", "SPACE@33", "R@34", "SPACE@35", "BOOL(true)@36", "SPACE@40",
      "BOOL(false)@41", "SPACE@46", "ENTRYTYPE(false)@47"},
     {"!unexpected word@0"}},
    {"object keywords",
     "1 0 obj null true false R endobj",
     {"UINT(1)@0", "SPACE@1", "UINT(0)@2", "SPACE@3", "OBJ@4", "SPACE@7", "NULL@8", "SPACE@12",
      "BOOL(true)@13", "SPACE@17", "BOOL(false)@18", "SPACE@23", "R@24", "SPACE@25", "ENDOBJ@26"},
     {"INT(1)@0", "INT(0)@2", "OBJ@4", "NULL@8", "BOOL(true)@13", "BOOL(false)@18", "R@24",
      "ENDOBJ@26", "END@32"}},
    {"keyword then delimiter",
     "null[true]",
     {"NULL@0", "LBRACKET@4", "BOOL(true)@5", "RBRACKET@9"},
     {"NULL@0", "LBRACKET@4", "BOOL(true)@5", "RBRACKET@9", "END@10"}},
    {"keywords between delimiters",
     "<</A true>>[1 0 R]",
     {"LDICT@0", "NAME(A)@2", "SPACE@4", "BOOL(true)@5", "RDICT@9", "LBRACKET@11", "UINT(1)@12",
      "SPACE@13", "UINT(0)@14", "SPACE@15", "R@16", "RBRACKET@17"},
     {"LDICT@0", "NAME(A)@2", "BOOL(true)@5", "RDICT@9", "LBRACKET@11", "INT(1)@12", "INT(0)@14",
      "R@16", "RBRACKET@17", "END@18"}},
    {"trueX", "trueX", {"!unexpected word@0"}, {"!unexpected word@0"}},
    {"R1", "R1", {"!unexpected word@0"}, {"!unexpected word@0"}},
    {"R1 after a reference",
     "1 0 R1",
     {"UINT(1)@0", "SPACE@1", "UINT(0)@2", "SPACE@3", "!unexpected word@4"},
     {"INT(1)@0", "INT(0)@2", "!unexpected word@4"}},
    {"12abc", " 12abc", {"SPACE@0", "!unexpected word@1"}, {"!unexpected word@1"}},
    {"12abc at the start", "12abc", {"!unexpected word@0"}, {"!unexpected word@0"}},
    {"endobjx", "endobjx", {"!unexpected word@0"}, {"!unexpected word@0"}},
    {"unknown word", "abc", {"!unexpected word@0"}, {"!unexpected word@0"}},
    {"no xref keywords here", "trailer", {"TRAILER@0"}, {"!unexpected word@0"}},
    {"no entry types here", "n", {"ENTRYTYPE(true)@0"}, {"!unexpected word@0"}},
    {"xref LF", "xref\n0", {"XREF@0", "UINT(0)@5"}, {"!unexpected word@0"}},
    {"xref CR LF", "xref\r\n0", {"XREF@0", "UINT(0)@6"}, {"!unexpected word@0"}},
    {"xref CR", "xref\r0", {"XREF@0", "UINT(0)@5"}, {"!unexpected word@0"}},
    {"xref space", "xref \n", {"!unexpected word@0"}, {"!unexpected word@0"}},
    {"xref at the end", "xref", {"!unexpected word@0"}, {"!unexpected word@0"}},
    // Streams.
    {"stream LF",
     "stream\nabc\nendstream",
     {"STREAM(abc\\x0a)@0"},
     {"STREAM(7)@0", "!unexpected word@7"}},
    {"stream CR LF",
     "stream\r\n\r\nendstream\nendobj",
     {"STREAM(\\x0d\\x0a)@0", "LF@19", "ENDOBJ@20"},
     {"STREAM(8)@0", "ENDSTREAM@8", "ENDOBJ@20", "END@26"}},
    {"stream ends at the first endstream",
     "stream\nxxendstream endstream",
     {"STREAM(xx)@0", "SPACE@18", "!unexpected word@19"},
     {"STREAM(7)@0", "!unexpected word@7"}},
    {"empty stream", "stream\nendstream", {"STREAM()@0"}, {"STREAM(7)@0", "ENDSTREAM@7", "END@16"}},
    {"endstream followed by a letter",
     "stream\nabcendstreamx",
     {"!unexpected word@19"},
     {"STREAM(7)@0", "!unexpected word@7"}},
    {"endstream followed by a digit",
     "stream\nendstream1",
     {"!unexpected word@16"},
     {"STREAM(7)@0", "!unexpected word@7"}},
    {"stream not terminated",
     "stream\nabc endstrea",
     {"!stream is not terminated at end of file@19"},
     {"STREAM(7)@0", "!unexpected word@7"}},
    {"stream CR", "stream\rabc endstream", {"!unexpected word@0"}, {"!unexpected word@0"}},
    {"stream space", "stream \nendstream", {"!unexpected word@0"}, {"!unexpected word@0"}},
    {"stream LF after a dictionary",
     "<<>>stream\n",
     {"LDICT@0", "RDICT@2", "!stream is not terminated at end of file@11"},
     {"LDICT@0", "RDICT@2", "STREAM(11)@4", "END@11"}},
    {"stream CR LF, nothing after",
     "stream\r\n",
     {"!stream is not terminated at end of file@8"},
     {"STREAM(8)@0", "END@8"}},
    {"stream CR, then a byte", "stream\rx", {"!unexpected word@0"}, {"!unexpected word@0"}},
    {"stream space LF, nothing after", "stream \n", {"!unexpected word@0"}, {"!unexpected word@0"}},
    {"stream at the end", "stream", {"!unexpected word@0"}, {"!unexpected word@0"}},
    {"endstream",
     "endstream endobj",
     {"!unexpected word@0"},
     {"ENDSTREAM@0", "ENDOBJ@10", "END@16"}},
    {"LF endstream", "\nendstream", {"LF@0", "!unexpected word@1"}, {"ENDSTREAM@0", "END@10"}},
    {"CR endstream", "\rendstream", {"CR@0", "!unexpected word@1"}, {"ENDSTREAM@0", "END@10"}},
    {"CR LF endstream",
     "\r\nendstream\nendobj",
     {"CR@0", "LF@1", "!unexpected word@2"},
     {"ENDSTREAM@0", "ENDOBJ@12", "END@18"}},
    {"spaces then endstream",
     "  \nendstream",
     {"SPACE@0", "SPACE@1", "LF@2", "!unexpected word@3"},
     {"ENDSTREAM@2", "END@12"}},
    {"CR then endstreamx",
     "\rendstreamx",
     {"CR@0", "!unexpected word@1"},
     {"CR@0", "!unexpected word@1"}},
    // Literal strings.
    {"nested parentheses", "(a(b)c)", {"STRING(a(b)c)@0"}, {"STRING(a(b)c)@0", "END@7"}},
    {"backslash end of line", "(a\\\nb)", {"STRING(ab)@0"}, {"STRING(ab)@0", "END@6"}},
    {"backslash CR LF", "(a\\\r\nb)", {"STRING(ab)@0"}, {"STRING(ab)@0", "END@7"}},
    {"backslash CR", "(a\\\rb)", {"STRING(ab)@0"}, {"STRING(ab)@0", "END@6"}},
    {"CR LF is one LF", "(a\r\nb)", {"STRING(a\\x0ab)@0"}, {"STRING(a\\x0ab)@0", "END@6"}},
    {"CR is LF", "(a\rb)", {"STRING(a\\x0ab)@0"}, {"STRING(a\\x0ab)@0", "END@5"}},
    {"escapes",
     "(\\n\\r\\t\\b\\f\\(\\)\\\\)",
     {"STRING(\\x0a\\x0d\\x09\\x08\\x0c()\\x5c)@0"},
     {"STRING(\\x0a\\x0d\\x09\\x08\\x0c()\\x5c)@0", "END@18"}},
    {"octal", "(\\101\\0011)", {"STRING(A\\x011)@0"}, {"STRING(A\\x011)@0", "END@11"}},
    {"octal 377", "(\\377)", {"STRING(\\xff)@0"}, {"STRING(\\xff)@0", "END@6"}},
    {"octal too large",
     "1 (a\\400)",
     {"UINT(1)@0", "SPACE@1",
      "!invalid octal escape in string context (Octal character is out of bounds)@4"},
     {"INT(1)@0", "!invalid octal escape in string context (Octal character is out of bounds)@4"}},
    {"one octal digit",
     "(\\1)",
     {"!invalid escape sequence in string context@1"},
     {"STRING(\\x01)@0", "END@4"}},
    {"two octal digits",
     "(\\12)",
     {"!invalid escape sequence in string context@1"},
     {"STRING(\\x0a)@0", "END@5"}},
    {"unknown escape",
     "(ab\\q)",
     {"!invalid escape sequence in string context@3"},
     {"!invalid escape sequence in string context@3"}},
    {"backslash at the end",
     "(\\",
     {"!invalid escape sequence in string context@1"},
     {"!invalid escape sequence in string context@1"}},
    {"unterminated",
     "(a(b)",
     {"!string is not terminated at end of file@5"},
     {"!string is not terminated at end of file@5"}},
    {"binary bytes", "(\xff\x00)"sv, {"STRING(\\xff\\x00)@0"}, {"STRING(\\xff\\x00)@0", "END@4"}},
    {"octal alone", "(\\101)", {"STRING(A)@0"}, {"STRING(A)@0", "END@6"}},
    {"two octal digits, then a letter",
     "(\\12x)",
     {"!invalid escape sequence in string context@1"},
     {"STRING(\\x0ax)@0", "END@6"}},
    {"three digits then a fourth", "(\\1234)", {"STRING(S4)@0"}, {"STRING(S4)@0", "END@7"}},
    {"octal too large, alone",
     "(\\400)",
     {"!invalid octal escape in string context (Octal character is out of bounds)@1"},
     {"!invalid octal escape in string context (Octal character is out of bounds)@1"}},
    {"escape of the digit 8",
     "(\\8)",
     {"!invalid escape sequence in string context@1"},
     {"!invalid escape sequence in string context@1"}},
    {"unterminated, no nesting",
     "(a",
     {"!string is not terminated at end of file@2"},
     {"!string is not terminated at end of file@2"}},
    // Hexadecimal strings.
    {"hex", "<41 42>", {"STRING(AB)@0"}, {"HEXSTRING(AB)@0", "END@7"}},
    {"hex, both cases and spaces", "<4a\t4A\r\n>", {"STRING(JJ)@0"}, {"HEXSTRING(JJ)@0", "END@9"}},
    {"hex split digit", "<4 1>", {"STRING(A)@0"}, {"HEXSTRING(A)@0", "END@5"}},
    {"hex empty", "<>", {"STRING()@0"}, {"HEXSTRING()@0", "END@2"}},
    {"hex odd",
     "<414>",
     {"!unexpected character in hexadecimal string context : 0x34@3"},
     {"HEXSTRING(A@)@0", "END@5"}},
    {"hex odd then space",
     "<4 >",
     {"!unexpected character in hexadecimal string context : 0x34@1"},
     {"HEXSTRING(@)@0", "END@4"}},
    {"hex bad byte",
     "<4142G>",
     {"!unexpected character in hexadecimal string context : 0x47@5"},
     {"!unexpected character in hexadecimal string context : 0x47@5"}},
    {"hex form feed",
     "<\f41>",
     {"!unexpected character in hexadecimal string context : 0xc@1"},
     {"HEXSTRING(A)@0", "END@5"}},
    {"hex unterminated",
     "<41",
     {"!hexadecimal string is not terminated at end of file@3"},
     {"!hexadecimal string is not terminated at end of file@3"}},
    {"hex single digit",
     "<A>",
     {"!unexpected character in hexadecimal string context : 0x41@1"},
     {"HEXSTRING(\\xa0)@0", "END@3"}},
    {"hex NUL and form feed",
     "<\0 4\f1 >"sv,
     {"!unexpected character in hexadecimal string context : 0x0@1"},
     {"HEXSTRING(A)@0", "END@8"}},
    {"hex odd, not closed",
     "<4",
     {"!unexpected character in hexadecimal string context : 0x34@1"},
     {"!unexpected character in hexadecimal string context : 0x34@1"}},
    {"hex bad byte after a digit",
     "<4 Z>",
     {"!unexpected character in hexadecimal string context : 0x34@1"},
     {"!unexpected character in hexadecimal string context : 0x34@1"}},
    {"LDICT, not hex", "<<", {"LDICT@0"}, {"LDICT@0", "END@2"}},
    // Names.
    {"name escape", "/A#20B", {"NAME(A B)@0"}, {"NAME(A B)@0", "END@6"}},
    {"name escape of a high byte", "/A#e9", {"NAME(A\\xe9)@0"}, {"NAME(A\\xe9)@0", "END@5"}},
    {"empty name", "/ ", {"NAME()@0", "SPACE@1"}, {"NAME()@0", "END@2"}},
    {"names back to back",
     "/a/b(c)",
     {"NAME(a)@0", "NAME(b)@2", "STRING(c)@4"},
     {"NAME(a)@0", "NAME(b)@2", "STRING(c)@4", "END@7"}},
    {"name at the end", "/Type", {"NAME(Type)@0"}, {"NAME(Type)@0", "END@5"}},
    {"name NUL escape",
     "/A#00",
     {"!null character in escape sequence in name context@2"},
     {"!null character in escape sequence in name context@2"}},
    {"name bad escape",
     "/A#G0",
     {"!invalid escape sequence in name context@2"},
     {"!invalid escape sequence in name context@2"}},
    {"name short escape",
     "/A#2",
     {"!invalid escape sequence in name context@2"},
     {"!invalid escape sequence in name context@2"}},
    {"name high byte",
     "/A\xe9",
     {"!non-ASCII character in name context : 0xe9@2"},
     {"!non-ASCII character in name context : 0xe9@2"}},
    {"name vertical tab",
     "/A\x0b",
     {"!non-ASCII character in name context : 0xb@2"},
     {"!non-ASCII character in name context : 0xb@2"}},
    {"name DEL",
     "/\x7f",
     {"!non-ASCII character in name context : 0x7f@1"},
     {"!non-ASCII character in name context : 0x7f@1"}},
    {"empty name, then a number",
     "/ 1",
     {"NAME()@0", "SPACE@1", "UINT(1)@2"},
     {"NAME()@0", "INT(1)@2", "END@3"}},
    {"name then comment",
     "/A%c",
     {"NAME(A)@0", "!unexpected character : 0x25@2"},
     {"NAME(A)@0", "END@4"}},
    // Delimiters and bytes that start no token.
    {"delimiters",
     "[<<>>]",
     {"LBRACKET@0", "LDICT@1", "RDICT@3", "RBRACKET@5"},
     {"LBRACKET@0", "LDICT@1", "RDICT@3", "RBRACKET@5", "END@6"}},
    {"greater alone", "> ", {"!unexpected character : 0x3e@0"}, {"!unexpected character : 0x3e@0"}},
    {"greater at the end",
     ">",
     {"!unexpected character : 0x3e@0"},
     {"!unexpected character : 0x3e@0"}},
    {"brace", "{", {"!unexpected character : 0x7b@0"}, {"!unexpected character : 0x7b@0"}},
    {"closing brace", "}", {"!unexpected character : 0x7d@0"}, {"!unexpected character : 0x7d@0"}},
    {"closing parenthesis",
     ")",
     {"!unexpected character : 0x29@0"},
     {"!unexpected character : 0x29@0"}},
    {"high byte", "\xe9", {"!unexpected character : 0xe9@0"}, {"!unexpected character : 0xe9@0"}},
    {"high byte after a space",
     " \x80",
     {"SPACE@0", "!unexpected character : 0x80@1"},
     {"!unexpected character : 0x80@1"}},
    // Offsets in the caller's coordinates.
    {"offsets start at the base, reference",
     "1 0 R",
     {"UINT(1)@1000", "SPACE@1001", "UINT(0)@1002", "SPACE@1003", "R@1004"},
     {"INT(1)@1000", "INT(0)@1002", "R@1004", "END@1005"},
     1000},
    {"offsets start at the base, escape",
     "(\\q)",
     {"!invalid escape sequence in string context@1001"},
     {"!invalid escape sequence in string context@1001"},
     1000},
    {"offsets start at the base, stream",
     "1 stream\n",
     {"UINT(1)@1000", "SPACE@1001", "!stream is not terminated at end of file@1009"},
     {"INT(1)@1000", "STREAM(1009)@1002", "END@1009"},
     1000},
    {"offsets start at the base, byte",
     " )",
     {"SPACE@1000", "!unexpected character : 0x29@1001"},
     {"!unexpected character : 0x29@1001"},
     1000},
};

TEST(Lexercore, Tokens) {
  for (const Case& c : kCases) {
    // Adds the name of the row to a failure message; the loop then goes on, so one run shows all
    // the rows that differ.
    SCOPED_TRACE(c.what);
    const BoundedInt base = BoundedInt::of_int(c.base);
    EXPECT_EQ(lex<Strictlexer>(c.in, base), c.strict) << "strict";
    EXPECT_EQ(lex<Lexer>(c.in, base), c.relaxed) << "relaxed";
  }
}

TEST(Lexercore, NonAsciiNameIsAWarningWhenAllowed) {
  struct Warned {
    const char* what;
    std::string_view in;
    std::vector<std::string> strict;
    std::vector<std::string> relaxed;
    int warnings;
  };

  const Warned cases[] = {
      {"one byte", "/A\xe9 ", {"NAME(A\\xe9)@0", "SPACE@3"}, {"NAME(A\\xe9)@0", "END@4"}, 1},
      {"two bytes", "/\xe9t\xe9", {"NAME(\\xe9t\\xe9)@0"}, {"NAME(\\xe9t\\xe9)@0", "END@4"}, 2},
  };
  // The table above expects an error for the same byte, so this setting must not outlive the test.
  // The checks below are EXPECT and not ASSERT, which would return early and skip the reset at the
  // end.
  global.allow_nonascii_in_names = true;
  for (const Warned& c : cases) {
    SCOPED_TRACE(c.what);
    std::string warnings;
    // One warning is due for each offending byte, not for each name: the second row has two such
    // bytes and expects the line twice. The text is fixed, so a new row has to use 0xe9 as well.
    for (int i = 0; i < c.warnings; ++i) {
      warnings += "Warning : non-ASCII character in name context : 0xe9\n";
    }
    testing::internal::CaptureStderr();
    EXPECT_EQ(lex<Strictlexer>(c.in), c.strict);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), warnings) << "strict";
    // Each lexer gets a capture of its own. With a shared one, a warning missing from one lexer
    // could be hidden by an extra one from the other.
    testing::internal::CaptureStderr();
    EXPECT_EQ(lex<Lexer>(c.in), c.relaxed);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), warnings) << "relaxed";
  }
  global.allow_nonascii_in_names = false;
}

// Takes the strict lexer through the parts of a file in one pass, from header to end-of-file
// marker. Only the kinds are compared, so numbers and offsets are not checked here.
TEST(Lexercore, StrictSmallFile) {
  const std::string_view file =
      "%PDF-1.4\n1 0 obj\n<</Length 3>>stream\nabcendstream\nendobj\nxref\n0 2\n"
      "0000000000 65535 f\r\n0000000009 00000 n\r\ntrailer\n<</Size 2>>\nstartxref\n61\n%%EOF\n";
  std::vector<std::string> kinds;
  Strictlexer lexer(file);
  for (;;) {
    const Token t = lexer.token();
    // White space is left out to keep the list readable. TAB is not filtered, so a tab added to
    // the file would show up among the kinds.
    if (t.kind != Kind::SPACE && t.kind != Kind::LF && t.kind != Kind::CR) {
      kinds.emplace_back(kKindNames[static_cast<int>(t.kind)]);
    }
    // The strict lexer throws at the end of the input instead of returning an END token, so the
    // loop has to stop at the marker. If the marker were not recognised, the exception would fail
    // the test.
    if (t.kind == Kind::EOFMARKER) {
      break;
    }
  }
  // STREAM is followed directly by ENDOBJ, because the strict token takes in the data and the
  // endstream keyword together. In the same way "0000000000 65535 f" gives UINT10, UINT5 and
  // ENTRYTYPE, purely by the number of digits.
  const std::vector<std::string> expected = {
      "VERSION", "UINT",      "UINT",   "OBJ",       "LDICT",     "NAME",     "UINT",
      "RDICT",   "STREAM",    "ENDOBJ", "XREF",      "UINT",      "UINT",     "UINT10",
      "UINT5",   "ENTRYTYPE", "UINT10", "UINT5",     "ENTRYTYPE", "TRAILER",  "LDICT",
      "NAME",    "UINT",      "RDICT",  "STARTXREF", "UINT",      "EOFMARKER"};
  EXPECT_EQ(kinds, expected);
}

// Asking again after the end gives END once more and not an error, so a caller may read past the
// last token.
TEST(Lexercore, RelaxedEndRepeats) {
  Lexer lexer(" ");
  EXPECT_EQ(lexer.token().kind, Kind::END);
  EXPECT_EQ(lexer.token().kind, Kind::END);
}

}  // namespace
}  // namespace morvane
