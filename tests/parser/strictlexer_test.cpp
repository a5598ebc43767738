/*
 * Prints the tokens of the strict lexer to strings and compares the list with the expected one,
 * for valid and invalid input alike. This lexer returns spaces, tabs, CR and LF as tokens of their
 * own, so they appear in the lists, and it returns a whole stream with its data as one token. It
 * has no end token, and asking for more at the end of input throws; lex() therefore checks the
 * buffer position after each token, and SmallFile stops at the end-of-file marker.
 */
#include "parser/strictlexer.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "params/params.hpp"
#include "util/errors.hpp"

namespace morvane {
namespace {

using strictlexer::Kind;
using strictlexer::Token;

// The position of a name must equal the numeric value of its Kind, both for render() and for
// SmallFile, which index this table without a range check.
constexpr const char* kKindNames[] = {
    "VERSION",   "NOTASCII", "EOFMARKER", "XREF",  "TRAILER", "STARTXREF", "UINT5",
    "UINT10",    "UINT",     "INT",       "REAL",  "STRING",  "NAME",      "STREAM",
    "ENTRYTYPE", "BOOL",     "NULL",      "OBJ",   "ENDOBJ",  "R",         "LBRACKET",
    "RBRACKET",  "LDICT",    "RDICT",     "SPACE", "TAB",     "CR",        "LF"};

// The backslash is escaped too, so \x in an expected string comes from a byte and not from literal
// text.
std::string printable(std::string_view bytes) {
  std::string s;
  for (const char c : bytes) {
    // Where char is signed, 0xE9 would compare as negative and print as ffffffe9 without this
    // cast.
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
    case Kind::VERSION:
    // The digit count shows in the kind, not in the payload: five digits give UINT5, ten give
    // UINT10 and the other lengths tested give UINT, so 00000 and 000 both print the value 0 under
    // different names. A sign gives INT, and -0 prints as 0.
    case Kind::UINT5:
    case Kind::UINT10:
    case Kind::UINT:
    case Kind::INT:
      s += "(" + t.value.to_string() + ")";
      break;
    case Kind::REAL:
    case Kind::STRING:
    case Kind::NAME:
    // The text is the data between the end of line after stream and the first endstream. An end of
    // line before endstream stays in it: abc LF endstream yields abc\x0a.
    case Kind::STREAM:
      s += "(" + printable(t.text) + ")";
      break;
    case Kind::BOOL:
    // For an xref entry the flag is true for n and false for f.
    case Kind::ENTRYTYPE:
      s += t.flag ? "(true)" : "(false)";
      break;
    default:
      break;
  }
  return s + "@" + t.offset.to_string();
}

// Every token up to the end of the input; a failure ends the list with "!message@offset"
// (IntegerError: "!integer: message@start of the current lexeme").
std::vector<std::string> lex(std::string_view in, BoundedInt base = {}) {
  Strictlexer lexer(in, base);
  std::vector<std::string> out;
  try {
    // The body runs before the test so that empty input still reaches token() and records its
    // end-of-file error. The position counts from the start of the input whatever the base is,
    // which is why it can be compared with in.size().
    do {
      out.push_back(render(lexer.token()));
    } while (lexer.buf().pos < in.size());
  } catch (const LexingError& e) {
    out.push_back("!" + e.message + "@" + e.offset.to_string());
  } catch (const IntegerError& e) {
    // An integer error is located by the start of the lexeme being read, so the lexer has to
    // outlive the try block; for a space and then 2147483648 that start is 1.
    out.push_back("!integer: " + e.message + "@" + lexer.buf().lexeme_offset().to_string());
  }
  return out;
}

struct Case {
  const char* what;
  // Views made from plain literals end at the first NUL, so cases with a NUL byte use the sv
  // suffix.
  std::string_view in;
  std::vector<std::string> tokens;
};

using namespace std::string_view_literals;

// A % that opens neither a header, a binary comment of four high bytes nor a final end-of-file
// marker fails as a stray byte at its own offset. The marker counts only when at most one end of
// line lies between it and the end of input. Unsigned 12abc fails as a whole word at its first
// digit, while -12abc yields INT(-12) and then fails at 3. Hexadecimal digits must pair up: <414>
// is rejected at the unpaired 4, index 3. Octal escapes need three digits, and \400 is 256, one
// above the largest byte.
const Case kCases[] = {
    // Header, binary comment and end-of-file lines.
    {"header with CR LF", "%PDF-1.7\r\n", {"VERSION(7)@0"}},
    {"header with CR", "%PDF-1.0\r1", {"VERSION(0)@0", "UINT(1)@9"}},
    {"header 1.8", "%PDF-1.8\n", {"!unexpected character : 0x25@0"}},
    {"header 2.0", "%PDF-2.0\n", {"!unexpected character : 0x25@0"}},
    {"header without end of line", "%PDF-1.4 \n", {"!unexpected character : 0x25@0"}},
    {"binary comment", "%\xe2\xe3\xcf\xd3\r\n ", {"NOTASCII@0", "SPACE@7"}},
    {"binary comment, five bytes", "%\xe2\xe3\xcf\xd3\xd4\n", {"!unexpected character : 0x25@0"}},
    {"binary comment, a low byte", "%\xe2\x41\xcf\xd3\n", {"!unexpected character : 0x25@0"}},
    {"comment", "1 % c\n", {"UINT(1)@0", "SPACE@1", "!unexpected character : 0x25@2"}},
    {"eof marker", "%%EOF", {"EOFMARKER@0"}},
    {"eof marker, CR LF", "%%EOF\r\n", {"EOFMARKER@0"}},
    {"eof marker, CR", "%%EOF\r", {"EOFMARKER@0"}},
    {"eof marker, two LF", "%%EOF\n\n", {"!unexpected character : 0x25@0"}},
    {"eof marker, then a byte", "%%EOF\r\nx", {"!unexpected character : 0x25@0"}},
    {"end of input", "", {"!unexpected end-of-file@0"}},
    // Whitespace tokens: CR LF outside keywords is two tokens.
    {"spaces", " \t\r\n", {"SPACE@0", "TAB@1", "CR@2", "LF@3"}},
    {"form feed", "\f", {"!unexpected character : 0xc@0"}},
    {"NUL", "\0"sv, {"!unexpected character : 0x0@0"}},
    // Numbers.
    {"digit counts",
     "00000 0000000000 000 00000000000 0000",
     {"UINT5(0)@0", "SPACE@5", "UINT10(0)@6", "SPACE@16", "UINT(0)@17", "SPACE@20", "UINT(0)@21",
      "SPACE@32", "UINT(0)@33"}},
    {"xref entry",
     "0000000015 00000 n\r\n",
     {"UINT10(15)@0", "SPACE@10", "UINT5(0)@11", "SPACE@16", "ENTRYTYPE(true)@17", "CR@18",
      "LF@19"}},
    {"signed", "+12 -5 -0", {"INT(12)@0", "SPACE@3", "INT(-5)@4", "SPACE@6", "INT(0)@7"}},
    {"reals",
     "1. -.5 .5 +3.25 1.2.3",
     {"REAL(1.)@0", "SPACE@2", "REAL(-.5)@3", "SPACE@6", "REAL(.5)@7", "SPACE@9", "REAL(+3.25)@10",
      "SPACE@15", "REAL(1.2)@16", "REAL(.3)@19"}},
    {"sign alone", "+ ", {"!unexpected character : 0x2b@0"}},
    {"dot alone", "-. ", {"!unexpected character : 0x2d@0"}},
    {"greater alone", "> ", {"!unexpected character : 0x3e@0"}},
    {"signed then word", "-12abc", {"INT(-12)@0", "!unexpected word@3"}},
    {"largest",
     "2147483647 -2147483648",
     {"UINT10(2147483647)@0", "SPACE@10", "INT(-2147483648)@11"}},
    {"too large", " 2147483648", {"SPACE@0", "!integer: integer overflow@1"}},
    {"ten digits too large", "9999999999", {"!integer: integer overflow@0"}},
    // Keywords and words.
    {"keywords",
     "trailer startxref null obj endobj R true false f",
     {"TRAILER@0", "SPACE@7", "STARTXREF@8", "SPACE@17", "NULL@18", "SPACE@22", "OBJ@23",
      "SPACE@26", "ENDOBJ@27", "SPACE@33", "R@34", "SPACE@35", "BOOL(true)@36", "SPACE@40",
      "BOOL(false)@41", "SPACE@46", "ENTRYTYPE(false)@47"}},
    {"keyword then delimiter",
     "null[true]",
     {"NULL@0", "LBRACKET@4", "BOOL(true)@5", "RBRACKET@9"}},
    {"trueX", "trueX", {"!unexpected word@0"}},
    {"R1", "R1", {"!unexpected word@0"}},
    {"12abc", " 12abc", {"SPACE@0", "!unexpected word@1"}},
    {"endobjx", "endobjx", {"!unexpected word@0"}},
    {"unknown word", "abc", {"!unexpected word@0"}},
    {"xref LF", "xref\n0", {"XREF@0", "UINT(0)@5"}},
    {"xref CR LF", "xref\r\n0", {"XREF@0", "UINT(0)@6"}},
    {"xref CR", "xref\r0", {"XREF@0", "UINT(0)@5"}},
    {"xref space", "xref \n", {"!unexpected word@0"}},
    {"xref at the end", "xref", {"!unexpected word@0"}},
    {"delimiters", "[<<>>]", {"LBRACKET@0", "LDICT@1", "RDICT@3", "RBRACKET@5"}},
    {"brace", "{", {"!unexpected character : 0x7b@0"}},
    {"closing parenthesis", ")", {"!unexpected character : 0x29@0"}},
    {"high byte", "\xe9", {"!unexpected character : 0xe9@0"}},
    // Streams.
    {"stream LF", "stream\nabc\nendstream", {"STREAM(abc\\x0a)@0"}},
    {"stream CR LF",
     "stream\r\n\r\nendstream\nendobj",
     {"STREAM(\\x0d\\x0a)@0", "LF@19", "ENDOBJ@20"}},
    {"stream ends at the first endstream",
     "stream\nxxendstream endstream",
     {"STREAM(xx)@0", "SPACE@18", "!unexpected word@19"}},
    {"empty stream", "stream\nendstream", {"STREAM()@0"}},
    {"endstream followed by a letter", "stream\nabcendstreamx", {"!unexpected word@19"}},
    {"endstream followed by a digit", "stream\nendstream1", {"!unexpected word@16"}},
    {"stream not terminated",
     "stream\nabc endstrea",
     {"!stream is not terminated at end of file@19"}},
    {"stream CR", "stream\rabc endstream", {"!unexpected word@0"}},
    {"stream space", "stream \nendstream", {"!unexpected word@0"}},
    // Literal strings.
    {"nested parentheses", "(a(b)c)", {"STRING(a(b)c)@0"}},
    {"backslash end of line", "(a\\\nb)", {"STRING(ab)@0"}},
    {"backslash CR LF", "(a\\\r\nb)", {"STRING(ab)@0"}},
    {"backslash CR", "(a\\\rb)", {"STRING(ab)@0"}},
    {"CR LF is one LF", "(a\r\nb)", {"STRING(a\\x0ab)@0"}},
    {"CR is LF", "(a\rb)", {"STRING(a\\x0ab)@0"}},
    {"escapes", "(\\n\\r\\t\\b\\f\\(\\)\\\\)", {"STRING(\\x0a\\x0d\\x09\\x08\\x0c()\\x5c)@0"}},
    {"octal", "(\\101\\0011)", {"STRING(A\\x011)@0"}},
    {"octal 377", "(\\377)", {"STRING(\\xff)@0"}},
    {"octal too large",
     "1 (a\\400)",
     {"UINT(1)@0", "SPACE@1",
      "!invalid octal escape in string context (Octal character is out of bounds)@4"}},
    {"one octal digit", "(\\1)", {"!invalid escape sequence in string context@1"}},
    {"two octal digits", "(\\12)", {"!invalid escape sequence in string context@1"}},
    {"unknown escape", "(ab\\q)", {"!invalid escape sequence in string context@3"}},
    {"backslash at the end", "(\\", {"!invalid escape sequence in string context@1"}},
    {"unterminated", "(a(b)", {"!string is not terminated at end of file@5"}},
    {"binary bytes", "(\xff\x00)"sv, {"STRING(\\xff\\x00)@0"}},
    // Hexadecimal strings.
    {"hex", "<41 42>", {"STRING(AB)@0"}},
    {"hex, both cases and spaces", "<4a\t4A\r\n>", {"STRING(JJ)@0"}},
    {"hex split digit", "<4 1>", {"STRING(A)@0"}},
    {"hex empty", "<>", {"STRING()@0"}},
    {"hex odd", "<414>", {"!unexpected character in hexadecimal string context : 0x34@3"}},
    {"hex odd then space",
     "<4 >",
     {"!unexpected character in hexadecimal string context : 0x34@1"}},
    {"hex bad byte", "<4142G>", {"!unexpected character in hexadecimal string context : 0x47@5"}},
    {"hex form feed", "<\f41>", {"!unexpected character in hexadecimal string context : 0xc@1"}},
    {"hex unterminated", "<41", {"!hexadecimal string is not terminated at end of file@3"}},
    // Names.
    {"name escape", "/A#20B", {"NAME(A B)@0"}},
    {"name escape of a high byte", "/A#e9", {"NAME(A\\xe9)@0"}},
    {"empty name", "/ ", {"NAME()@0", "SPACE@1"}},
    {"names back to back", "/a/b(c)", {"NAME(a)@0", "NAME(b)@2", "STRING(c)@4"}},
    {"name at the end", "/Type", {"NAME(Type)@0"}},
    {"name NUL escape", "/A#00", {"!null character in escape sequence in name context@2"}},
    {"name bad escape", "/A#G0", {"!invalid escape sequence in name context@2"}},
    {"name short escape", "/A#2", {"!invalid escape sequence in name context@2"}},
    {"name high byte", "/A\xe9", {"!non-ASCII character in name context : 0xe9@2"}},
    {"name vertical tab", "/A\x0b", {"!non-ASCII character in name context : 0xb@2"}},
    {"name DEL", "/\x7f", {"!non-ASCII character in name context : 0x7f@1"}},
};

TEST(Strictlexer, Tokens) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(lex(c.in), c.tokens);
  }
}

TEST(Strictlexer, OffsetsStartAtTheBase) {
  // The five one-byte tokens land on 1000 to 1004, so the base shifts each offset by the same
  // amount.
  EXPECT_EQ(lex("1 0 R", BoundedInt::of_int(1000)),
            (std::vector<std::string>{"UINT(1)@1000", "SPACE@1001", "UINT(0)@1002", "SPACE@1003",
                                      "R@1004"}));
  EXPECT_EQ(lex("(\\q)", BoundedInt::of_int(1000)),
            (std::vector<std::string>{"!invalid escape sequence in string context@1001"}));
}

TEST(Strictlexer, NonAsciiNameIsAWarningWhenAllowed) {
  global.allow_nonascii_in_names = true;
  testing::internal::CaptureStderr();
  const std::vector<std::string> tokens = lex("/A\xe9 ");
  const std::string err = testing::internal::GetCapturedStderr();
  // The flag is shared state and has to be off again for the table, where /A followed by 0xE9 is
  // expected to fail.
  global.allow_nonascii_in_names = false;
  // SPACE@3 shows that the high byte was taken into the name and counted in its length.
  EXPECT_EQ(tokens, (std::vector<std::string>{"NAME(A\\xe9)@0", "SPACE@3"}));
  EXPECT_EQ(err, "Warning : non-ASCII character in name context : 0xe9\n");
}

// A miniature file checks that the kinds follow one another as expected; payloads and offsets are
// not compared.
TEST(Strictlexer, SmallFile) {
  const std::string_view file =
      "%PDF-1.4\n1 0 obj\n<</Length 3>>stream\nabcendstream\nendobj\nxref\n0 2\n"
      "0000000000 65535 f\r\n0000000009 00000 n\r\ntrailer\n<</Size 2>>\nstartxref\n61\n%%EOF\n";
  std::vector<std::string> kinds;
  Strictlexer lexer(file);
  for (;;) {
    const Token t = lexer.token();
    // Blanks are dropped to keep the list short. TAB is not filtered, so a tab added to the text
    // would show up in kinds. An xref entry here ends in CR LF, which arrives as two tokens,
    // whereas the LF after the header or after xref belongs to that token.
    if (t.kind != Kind::SPACE && t.kind != Kind::LF && t.kind != Kind::CR) {
      kinds.emplace_back(kKindNames[static_cast<int>(t.kind)]);
    }
    // The marker takes in the final LF, so nothing is left, and another token() call would throw
    // instead of returning.
    if (t.kind == Kind::EOFMARKER) {
      break;
    }
  }
  // In the xref entries 65535 and 00000 are UINT5 and the ten-digit numbers UINT10, while 61 after
  // startxref is a plain UINT.
  const std::vector<std::string> expected = {
      "VERSION", "UINT",      "UINT",   "OBJ",       "LDICT",     "NAME",     "UINT",
      "RDICT",   "STREAM",    "ENDOBJ", "XREF",      "UINT",      "UINT",     "UINT10",
      "UINT5",   "ENTRYTYPE", "UINT10", "UINT5",     "ENTRYTYPE", "TRAILER",  "LDICT",
      "NAME",    "UINT",      "RDICT",  "STARTXREF", "UINT",      "EOFMARKER"};
  EXPECT_EQ(kinds, expected);
}

}  // namespace
}  // namespace morvane
