/*
 * Feeds short inputs to the relaxed lexer and compares the whole token sequence, rendered as text,
 * with an expected list. lex() keeps calling token() until END or an exception; render() writes a
 * token as its kind, payload and offset, and a failure becomes the last string of the list, so
 * good and bad inputs share one table. The separate tests cover a nonzero base offset, calls after
 * END, and a flag in the shared global parameters that turns an error into a warning.
 */
#include "parser/relaxed/lexer.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "params/params.hpp"
#include "util/errors.hpp"

namespace morvane {
namespace {

using lexer::Kind;
using lexer::Token;

// Indexed by the numeric value of Kind in render(), so the order here must match the enum's
// declaration. A kind inserted in the middle of the enum needs its name at the same place, or
// later tokens print under wrong names.
constexpr const char* kKindNames[] = {
    "INT", "REAL",     "STRING",   "HEXSTRING", "NAME",  "BOOL",   "NULL",      "OBJ", "ENDOBJ",
    "R",   "LBRACKET", "RBRACKET", "LDICT",     "RDICT", "STREAM", "ENDSTREAM", "CR",  "END"};

// Escapes the backslash as well as bytes outside 0x20 to 0x7E, so a \x sequence in an expected
// string stands for one byte. A line feed comes out as \x0a and a backslash as \x5c.
std::string printable(std::string_view bytes) {
  std::string s;
  for (const char c : bytes) {
    const auto u = static_cast<unsigned char>(c);
    if (u >= 0x20 && u < 0x7F && c != '\\') {
      s += c;
    } else {
      char b[8];
      std::snprintf(b, sizeof b, "\\x%02x", u);
      s += b;
    }
  }
  return s;
}

// KIND(payload)@offset, the payload only for the kinds that carry one.
std::string render(const Token& t) {
  std::string s = kKindNames[static_cast<int>(t.kind)];
  switch (t.kind) {
    case Kind::INT:
    // A STREAM token carries a number: the offset of the first data byte, after the end of line.
    // For stream CR LF at offset 0 that is 6 + 2 = 8.
    case Kind::STREAM:
      s += "(" + t.value.to_string() + ")";
      break;
    case Kind::REAL:
    case Kind::STRING:
    case Kind::HEXSTRING:
    case Kind::NAME:
      s += "(" + printable(t.text) + ")";
      break;
    case Kind::BOOL:
      s += t.flag ? "(true)" : "(false)";
      break;
    default:
      break;
  }
  return s + "@" + t.offset.to_string();
}

// Every token up to END (included); a failure ends the list with "!message@offset"
// (IntegerError: "!integer: message@start of the current lexeme").
std::vector<std::string> lex(std::string_view in, BoundedInt base = {}) {
  // Declared outside the try block because the IntegerError handler asks the lexer where the
  // current lexeme began; for [99999999999 that gives 1, past the bracket.
  Lexer lexer(in, base);
  std::vector<std::string> out;
  try {
    for (;;) {
      const Token t = lexer.token();
      out.push_back(render(t));
      if (t.kind == Kind::END) {
        break;
      }
    }
  } catch (const LexingError& e) {
    out.push_back("!" + e.message + "@" + e.offset.to_string());
  } catch (const IntegerError& e) {
    out.push_back("!integer: " + e.message + "@" + lexer.buf().lexeme_offset().to_string());
  }
  return out;
}

struct Case {
  const char* what;
  // Inputs holding a NUL byte need the sv suffix, since a view built from a plain literal stops at
  // the first NUL.
  std::string_view in;
  std::vector<std::string> tokens;
};

using namespace std::string_view_literals;

// Offsets in failures do not always mark the last byte read. The input <4 Z> reports the unpaired
// digit 4 at 1, not the Z, and a bad escape in a string reports its backslash. An odd digit count
// is padded with zero when the string is closed: <414> gives 0x41 and 0x40, printed as A@. A CR
// directly before endstream belongs to that token, yet before endstreamx it comes out as a CR
// token and the word fails at 1.
const Case kCases[] = {
    {"empty", "", {"END@0"}},
    // Skipped bytes, comments and the lone CR.
    {"skipped", "\0\t\f \n\r\n 1"sv, {"INT(1)@8", "END@9"}},
    {"comment", "% c\r\n1", {"INT(1)@5", "END@6"}},
    {"comment up to the end", "1 % c", {"INT(1)@0", "END@5"}},
    {"lone CR", "1\r2", {"INT(1)@0", "CR@1", "INT(2)@2", "END@3"}},
    {"CR at the end", "\r", {"CR@0", "END@1"}},
    {"CR LF", "\r\n", {"END@2"}},
    {"comment then CR", "%c\r", {"CR@2", "END@3"}},
    // Numbers.
    {"integers", "1 +2 -3 0042", {"INT(1)@0", "INT(2)@2", "INT(-3)@5", "INT(42)@8", "END@12"}},
    {"reals",
     "1. -.5 .5 +3.25",
     {"REAL(1.)@0", "REAL(-.5)@3", "REAL(.5)@7", "REAL(+3.25)@10", "END@15"}},
    {"bounds", "2147483647 -2147483648", {"INT(2147483647)@0", "INT(-2147483648)@11", "END@22"}},
    {"too large", "[99999999999", {"LBRACKET@0", "!integer: integer overflow@1"}},
    {"too small", "-2147483649", {"!integer: integer overflow@0"}},
    {"sign alone", "- 1", {"!unexpected character : 0x2d@0"}},
    {"dot alone", ".", {"!unexpected character : 0x2e@0"}},
    // Keywords and words.
    {"keywords",
     "1 0 obj null true false R endobj",
     {"INT(1)@0", "INT(0)@2", "OBJ@4", "NULL@8", "BOOL(true)@13", "BOOL(false)@18", "R@24",
      "ENDOBJ@26", "END@32"}},
    {"keywords between delimiters",
     "<</A true>>[1 0 R]",
     {"LDICT@0", "NAME(A)@2", "BOOL(true)@5", "RDICT@9", "LBRACKET@11", "INT(1)@12", "INT(0)@14",
      "R@16", "RBRACKET@17", "END@18"}},
    {"trueX", "trueX", {"!unexpected word@0"}},
    {"R1", "1 0 R1", {"INT(1)@0", "INT(0)@2", "!unexpected word@4"}},
    {"12abc", "12abc", {"!unexpected word@0"}},
    {"endobjx", "endobjx", {"!unexpected word@0"}},
    {"no xref keywords here", "trailer", {"!unexpected word@0"}},
    {"no entry types here", "n", {"!unexpected word@0"}},
    // Streams.
    {"stream LF", "<<>>stream\n", {"LDICT@0", "RDICT@2", "STREAM(11)@4", "END@11"}},
    {"stream CR LF", "stream\r\n", {"STREAM(8)@0", "END@8"}},
    {"stream CR", "stream\rx", {"!unexpected word@0"}},
    {"stream space", "stream \n", {"!unexpected word@0"}},
    {"stream at the end", "stream", {"!unexpected word@0"}},
    {"endstream", "endstream endobj", {"ENDSTREAM@0", "ENDOBJ@10", "END@16"}},
    {"LF endstream", "\nendstream", {"ENDSTREAM@0", "END@10"}},
    {"CR endstream", "\rendstream", {"ENDSTREAM@0", "END@10"}},
    {"CR LF endstream", "\r\nendstream\nendobj", {"ENDSTREAM@0", "ENDOBJ@12", "END@18"}},
    {"spaces then endstream", "  \nendstream", {"ENDSTREAM@2", "END@12"}},
    {"CR then endstreamx", "\rendstreamx", {"CR@0", "!unexpected word@1"}},
    // Literal strings: one or two octal digits are accepted here.
    {"nested parentheses", "(a(b)c)", {"STRING(a(b)c)@0", "END@7"}},
    {"backslash LF", "(a\\\nb)", {"STRING(ab)@0", "END@6"}},
    {"CR LF is one LF", "(a\r\nb)", {"STRING(a\\x0ab)@0", "END@6"}},
    {"octal", "(\\101)", {"STRING(A)@0", "END@6"}},
    {"one octal digit", "(\\1)", {"STRING(\\x01)@0", "END@4"}},
    {"two octal digits", "(\\12x)", {"STRING(\\x0ax)@0", "END@6"}},
    {"three digits then a fourth", "(\\1234)", {"STRING(S4)@0", "END@7"}},
    {"octal too large",
     "(\\400)",
     {"!invalid octal escape in string context (Octal character is out of bounds)@1"}},
    {"unknown escape", "(\\8)", {"!invalid escape sequence in string context@1"}},
    {"unterminated", "(a", {"!string is not terminated at end of file@2"}},
    // Hexadecimal strings.
    {"hex", "<41 42>", {"HEXSTRING(AB)@0", "END@7"}},
    {"hex odd", "<414>", {"HEXSTRING(A@)@0", "END@5"}},
    {"hex single digit", "<A>", {"HEXSTRING(\\xa0)@0", "END@3"}},
    {"hex split digit", "<4 1>", {"HEXSTRING(A)@0", "END@5"}},
    {"hex NUL and form feed", "<\0 4\f1 >"sv, {"HEXSTRING(A)@0", "END@8"}},
    {"hex odd, not closed", "<4", {"!unexpected character in hexadecimal string context : 0x34@1"}},
    {"hex bad byte", "<4 Z>", {"!unexpected character in hexadecimal string context : 0x34@1"}},
    {"hex unterminated", "<41", {"!hexadecimal string is not terminated at end of file@3"}},
    {"LDICT, not hex", "<<", {"LDICT@0", "END@2"}},
    {"greater alone", ">", {"!unexpected character : 0x3e@0"}},
    // Names.
    {"name escape", "/A#20B", {"NAME(A B)@0", "END@6"}},
    {"empty name", "/ 1", {"NAME()@0", "INT(1)@2", "END@3"}},
    {"name then comment", "/A%c", {"NAME(A)@0", "END@4"}},
    {"name NUL escape", "/A#00", {"!null character in escape sequence in name context@2"}},
    {"name bad escape", "/A#G0", {"!invalid escape sequence in name context@2"}},
    {"name high byte", "/A\xe9", {"!non-ASCII character in name context : 0xe9@2"}},
    // Bytes that start no token.
    {"brace", "}", {"!unexpected character : 0x7d@0"}},
    {"high byte", " \x80", {"!unexpected character : 0x80@1"}},
};

TEST(Lexer, Tokens) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(lex(c.in), c.tokens);
  }
}

// The base is added to token offsets, to the STREAM payload and to error offsets alike. The
// keyword stream sits at index 2 and takes seven bytes with its LF, so its data starts at 1000 + 9
// = 1009.
TEST(Lexer, OffsetsStartAtTheBase) {
  EXPECT_EQ(lex("1 stream\n", BoundedInt::of_int(1000)),
            (std::vector<std::string>{"INT(1)@1000", "STREAM(1009)@1002", "END@1009"}));
  EXPECT_EQ(lex(" )", BoundedInt::of_int(1000)),
            (std::vector<std::string>{"!unexpected character : 0x29@1001"}));
}

TEST(Lexer, EndRepeats) {
  Lexer lexer(" ");
  EXPECT_EQ(lexer.token().kind, Kind::END);
  EXPECT_EQ(lexer.token().kind, Kind::END);
}

TEST(Lexer, NonAsciiNameIsAWarningWhenAllowed) {
  global.allow_nonascii_in_names = true;
  testing::internal::CaptureStderr();
  const std::vector<std::string> tokens = lex("/\xe9t\xe9");
  const std::string err = testing::internal::GetCapturedStderr();
  // Reset at once because the flag outlives this test; left on, the "name high byte" case would
  // yield a token instead of its error.
  global.allow_nonascii_in_names = false;
  EXPECT_EQ(tokens, (std::vector<std::string>{"NAME(\\xe9t\\xe9)@0", "END@4"}));
  // One warning is written for each offending byte, hence two for this name.
  EXPECT_EQ(err,
            "Warning : non-ASCII character in name context : 0xe9\n"
            "Warning : non-ASCII character in name context : 0xe9\n");
}

}  // namespace
}  // namespace morvane
