/*
 * Checks the content stream lexer and parser by comparing text: tokens() prints what get_tokens
 * finds, parse() prints what parse_commands builds, and both turn a thrown Error into its rendered
 * message, so successes and failures are compared the same way. Tables of Case rows feed the
 * broader tests. The parser reads tokens from the last to the first, so a syntax error sits where
 * the backward reading got stuck, often left of the operator. Tests that change the shared global
 * parameters save and restore them.
 */
#include "contentstream/contentstream.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "contentstream/commandtext.hpp"
#include "params/params.hpp"
#include "support/fixtures.hpp"

namespace morvane {
namespace {

using namespace std::string_literals;
using testing::command_text;

// The "in stream 3" of the expected messages comes from this object number; syntax_error spells it
// out, so both must change together.
const Key kStream = Key::object(3, 0);

Ctxt stream_pos() {
  return errors::make_ctxt_pos(errors::make_pos_stream(kStream, BoundedInt{}));
}

// The commands joined by "; ", or the rendered error the parse ends with.
std::string parse(std::string_view content) {
  try {
    const Commandlist list = contentstream::parse_commands(content, stream_pos());
    // The text is built while content and list are both alive, because commands hold views instead
    // of copies.
    std::string out;
    for (const Command& c : list.commands) {
      out += (out.empty() ? "" : "; ") + command_text(c);
    }
    return out;
  } catch (const Error& e) {
    return e.render();
  }
}

// The tokens in stream order as text@offset, or the rendered error.
std::string tokens(std::string_view content) {
  using contentlexer::Kind;
  try {
    const Contenttokens t = contentstream::get_tokens(content);
    std::string out;
    // The list holds the last token first, ready for the backward parser, so it is walked from its
    // end to get stream order.
    for (auto it = t.tokens.rbegin(); it != t.tokens.rend(); ++it) {
      std::string text;
      switch (it->kind) {
        case Kind::Integer:
          text = it->value.to_string();
          break;
        case Kind::Real:
          text = "r" + std::string(it->text);
          break;
        case Kind::String:
          text = testing::bytes_text(it->text);
          break;
        case Kind::Name:
          text = "/" + std::string(it->text);
          break;
        case Kind::Bool:
          text = it->flag ? "true" : "false";
          break;
        case Kind::Null:
          text = "null";
          break;
        case Kind::ArrayOpen:
          text = "[";
          break;
        case Kind::ArrayClose:
          text = "]";
          break;
        case Kind::DictOpen:
          text = "<<";
          break;
        case Kind::DictClose:
          text = ">>";
          break;
        case Kind::Operator:
          text = std::string(keyword_text(it->keyword));
          break;
        case Kind::InlineImage:
          text = "data" + testing::bytes_text(it->text);
          break;
        case Kind::End:
          text = "END";
          break;
      }
      // The expected offsets are the first byte for numbers, keywords and delimiters, the closing
      // character for strings, the byte after the last one for names, and the E of EI for inline
      // data.
      out += (out.empty() ? "" : " ") + text + "@" + std::to_string(it->offset);
    }
    return out;
  } catch (const Error& e) {
    return e.render();
  }
}

// Lexing messages carry no stream number, even when the parser runs the lexer. The fixed text
// takes 31 characters and the two numbers at most 11 and 8, so 64 bytes are enough.
std::string lexing_error(int offset, const std::string& message) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "Lexing error at offset %d [0x%x] : ", offset, offset);
  return buf + message + " !\n";
}

// The offset appears in decimal and hexadecimal: 14 gives "offset 14 [0xe]".
std::string syntax_error(int offset) {
  char buf[128];
  std::snprintf(buf, sizeof buf,
                "PDF error : Syntax error in content stream at offset %d [0x%x] in stream 3 !\n",
                offset, offset);
  return buf;
}

// The input and the expected text are std::string because some inputs contain NUL bytes, which a
// char pointer would cut short.
struct Case {
  const char* what;
  std::string in;
  std::string out;
};

TEST(Contentlexer, TokensAndTheirOffsets) {
  // The s suffix keeps a NUL from ending its literal, and inline data is split before EI because
  // \x02 would otherwise take the E as another hexadecimal digit. In that row the data are bytes 6
  // and 7, so the token is at 8, and ID gives no token of its own. In the escape row, \101 is A, a
  // backslash before a line feed vanishes with it, and CR LF becomes one line feed.
  const Case cases[] = {
      {"empty", "", ""},
      {"only white space, NUL and form feed included", " \t\r\n\f\0 "s, ""},
      {"keywords with a star end there", "T*Tj f*f b*1", "T*@0 Tj@2 f*@5 f@7 b*@9 1@11"},
      {"a delimiter ends a keyword", "q[", "q@0 [@1"},
      {"a real then a keyword", "1.5q", "r1.5@0 q@3"},
      {"a real ends at the second point", "1.5.5", "r1.5@0 r.5@3"},
      {"reals and integers", "-.5 +3 4. -0 007", "r-.5@0 3@4 r4.@7 0@10 7@13"},
      {"quotes are keywords, even glued", "(a)'(b)\"", "(a)@2 '@3 (b)@6 \"@7"},
      {"strings end at their closing parenthesis", "(a(b)c) ()", "(a(b)c)@6 ()@9"},
      {"escapes and a CR LF in a string", "(x\\101\\\ny\r\nz)", "(xAy\\x0az)@12"},
      {"short octal escapes are accepted", "(\\0\\12)", "(\\x00\\x0a)@6"},
      {"hex strings end at their >", "<41 42> <4>", "(AB)@6 (@)@10"},
      {"names end at the byte after them", "/F1 /A#20B/C", "/F1@3 /A B@10 /C@12"},
      {"an empty name", "/ q", "/@1 q@2"},
      {"delimiters", "[]<<>>", "[@0 ]@1 <<@2 >>@4"},
      {"booleans and null", "true false null", "true@0 false@5 null@11"},
      {"inline image data ends at EI",
       "BI ID \x01\x02"
       "EI Q",
       "BI@0 data(\\x01\\x02)@8 Q@11"},
      {"ID then a line feed", "ID\nxyEI", "data(xy)@5"},
  };
  for (const Case& c : cases) {
    // Names the row in a failure message; EXPECT_EQ lets the remaining rows run.
    SCOPED_TRACE(c.what);
    EXPECT_EQ(tokens(c.in), c.out);
  }
}

TEST(Contentlexer, Failures) {
  // Something left open is reported at the end of the input: "<41" fails at 3. A bad pair of
  // hexadecimal digits is reported at its first digit, so <4G> names 0x34, the 4. 2147483648 is
  // one above the largest 32-bit integer. In "BI ID xEIa EI" the data ends at the first EI, byte
  // 7, where the lexer then meets the word EIa.
  const Case cases[] = {
      {"a percent sign", "q % comment",
       lexing_error(2, "unexpected character in content stream : 0x25")},
      {"q and Q glued", "qQ", lexing_error(0, "unexpected word")},
      {"digits then letters", "1 12a", lexing_error(2, "unexpected word")},
      {"an exponent", "1e5", lexing_error(0, "unexpected word")},
      {"a keyword glued to a digit", "true1", lexing_error(0, "unexpected word")},
      {"a lone T", "T", lexing_error(0, "unexpected word")},
      {"BT glued to a letter", "BTx", lexing_error(0, "unexpected word")},
      {"a reference", "1 0 R", lexing_error(4, "unexpected word")},
      {"EI alone", "EI", lexing_error(0, "unexpected word")},
      {"ID at the end", "BI ID", lexing_error(3, "unexpected word")},
      {"ID without white space", "BI ID(x)EI", lexing_error(3, "unexpected word")},
      {"a sign alone", "1 - 2", lexing_error(2, "unexpected character in content stream : 0x2d")},
      {"a point alone", ". q", lexing_error(0, "unexpected character in content stream : 0x2e")},
      {"braces", "{", lexing_error(0, "unexpected character in content stream : 0x7b")},
      {"a lone >", "q >", lexing_error(2, "unexpected character in content stream : 0x3e")},
      {"a closing parenthesis", ")",
       lexing_error(0, "unexpected character in content stream : 0x29")},
      {"a high byte", "q \xe9", lexing_error(2, "unexpected character in content stream : 0xe9")},
      {"an integer out of range", "0 2147483648 m",
       lexing_error(2, "integer error in content stream : integer overflow")},
      {"a negative integer out of range", "-2147483649",
       lexing_error(0, "integer error in content stream : integer overflow")},
      {"many digits", "00000000000000000000001 99999999999999999999",
       lexing_error(24, "integer error in content stream : integer overflow")},
      {"inline image without EI", "BI ID xyz",
       lexing_error(9, "inline image is not terminated at end of content stream")},
      {"EI glued to a letter ends nothing", "BI ID xEIa EI", lexing_error(7, "unexpected word")},
      {"EI in binary data cuts it",
       "BI ID \xff"
       "EI\x80 EI",
       lexing_error(9, "unexpected character in content stream : 0x80")},
      {"unterminated string", "(a(b)", lexing_error(5, "string is not terminated at end of file")},
      {"bad escape", "(\\q)", lexing_error(1, "invalid escape sequence in string context")},
      {"octal escape above 255", "(\\400)",
       lexing_error(1,
                    "invalid octal escape in string context (Octal character is out of bounds)")},
      {"unterminated hex string", "<41",
       lexing_error(3, "hexadecimal string is not terminated at end of file")},
      {"bad hex digit", "<4G>",
       lexing_error(1, "unexpected character in hexadecimal string context : 0x34")},
      {"null escape in a name", "/A#00",
       lexing_error(2, "null character in escape sequence in name context")},
      {"bad escape in a name", "/A#G0", lexing_error(2, "invalid escape sequence in name context")},
      {"non-ASCII byte in a name", "/A\xe9 Do",
       lexing_error(2, "non-ASCII character in name context : 0xe9")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(tokens(c.in), c.out);
  }
}

// The same input fails in the table above; with the parameter set, the byte stays in the name and
// a warning is printed.
TEST(Contentlexer, NonAsciiNameIsAWarningWhenAllowed) {
  // Copied first because other tests read the same global. EXPECT failures do not leave the test,
  // but an ASSERT failure before the last line would skip the restore.
  const Params saved = global;
  global.allow_nonascii_in_names = true;
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(tokens("/A\xe9 Do"), "/A\xe9@3 Do@4");
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "Warning : non-ASCII character in name context : 0xe9\n");
  global = saved;
}

TEST(Contentparser, CommandsAndOperands) {
  // Fixed operands show reals with an r, but colour operands of scn and the like are objects in
  // PDF form, so 0.5 reads r0.5 after G and 0.5 after scn. Dictionary keys come out in name order,
  // not as written: /MCID 0 /A [1 2] gives <</A[1 2]/MCID 0>>.
  const Case cases[] = {
      {"empty", "", ""},
      {"two commands", "q Q", "q; Q"},
      {"keywords glued to delimiters", "BT/F1 12 Tf(Hi)Tj ET", "BT; Tf /F1 12; Tj (Hi); ET"},
      {"a matrix in stream order", "1 0 0.5 1 -2 3.25 cm", "cm 1 0 r0.5 1 -2 r3.25"},
      {"one number", "2 w 1 J 0 j 10 M 50 i", "w 2; J 1; j 0; M 10; i 50"},
      {"dash", "[3 1.5] 0 d", "d [ 3 r1.5 ] 0"},
      {"empty dash array", "[] 0 d", "d [ ] 0"},
      {"names", "/RelativeColorimetric ri /GS0 gs /Sh1 sh /Im1 Do /CS0 CS /DeviceRGB cs",
       "ri /RelativeColorimetric; gs /GS0; sh /Sh1; Do /Im1; CS /CS0; cs /DeviceRGB"},
      {"path construction", "1 2 m 3 4 l 1 2 3 4 5 6 c 1 2 3 4 v 5 6 7 8 y 0 0 10 20 re h",
       "m 1 2; l 3 4; c 1 2 3 4 5 6; v 1 2 3 4; y 5 6 7 8; re 0 0 10 20; h"},
      {"painting and clipping", "S s f F f* B B* b b* n W W*",
       "S; s; f; F; f*; B; B*; b; b*; n; W; W*"},
      {"text state and positioning",
       "1 Tc 2 Tw 100 Tz 12 TL 0 Tr 3 Ts 1 2 Td 3 4 TD 1 0 0 1 5 6 Tm T*",
       "Tc 1; Tw 2; Tz 100; TL 12; Tr 0; Ts 3; Td 1 2; TD 3 4; Tm 1 0 0 1 5 6; T*"},
      {"text showing", "(a) ' 1 2 (b) \" <41> Tj", "' (a); \" 1 2 (b); Tj (A)"},
      {"TJ elements in stream order", "[(a) -250 (b) .5] TJ", "TJ [ (a) -250 (b) r.5 ]"},
      {"empty TJ", "[] TJ", "TJ [ ]"},
      {"Type 3 glyph", "10 0 d0 10 0 0 0 8 9 d1", "d0 10 0; d1 10 0 0 0 8 9"},
      {"colour numbers", "0.5 G 1 g 1 0 0 RG 0 1 0 rg 0 0 0 1 K 1 1 1 0 k",
       "G r0.5; g 1; RG 1 0 0; rg 0 1 0; K 0 0 0 1; k 1 1 1 0"},
      {"scn without operand", "scn", "scn"},
      {"colour operands of every kind", "0.5 /P1 (s) true null [1 [2]] scn 1 SC 0 0 1 SCN 1 sc",
       "scn 0.5 /P1 (s) true null [1[2]]; SC 1; SCN 0 0 1; sc 1"},
      {"colour operands stop at the previous operator", "1 w 0.2 sc", "w 1; sc 0.2"},
      {"marked content", "/Tag MP /Tag BMC EMC", "MP /Tag; BMC /Tag; EMC"},
      {"property-list name", "/OC /MC0 BDC EMC /OC /MC1 DP", "BDC /OC /MC0; EMC; DP /OC /MC1"},
      {"property dictionary", "/P <</MCID 0 /A [1 2]>> BDC EMC /P <<>> DP",
       "BDC /P <</A[1 2]/MCID 0>>; EMC; DP /P <<>>"},
      {"inline image",
       "q BI /W 2 /H 1 /CS /G /D [1 0] ID \x00\xff"
       "EI Q"s,
       "q; BI <</CS/G/D[1 0]/H 1/W 2>> (\\x00\\xff); Q"},
      {"inline image without entries", "BI ID xEI", "BI <<>> (x)"},
      {"compatibility", "BX EX", "BX; EX"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(parse(c.in), c.out);
  }
}

TEST(Contentparser, SyntaxErrorsAtTheFailingToken) {
  // Operands are matched from the operator leftwards. In "1 2 3 m" the operator takes 3 and 2, and
  // the leftover 1 fails at offset 0. In "/F1 /F2 Tf" a number is due where /F2 stands, and a
  // name's offset is the byte after it, 7. In "BI /W ID xEI" /W is taken as a value, so a key is
  // due where BI stands. The last row fails in the lexer: BX and EX do not make an unknown word
  // acceptable.
  const Case cases[] = {
      {"an operand no operator takes", "1 2 3 m", syntax_error(0)},
      {"operands after the last operator", "0 0 m 5", syntax_error(6)},
      {"an operand of the wrong kind, a name at its end", "/F1 /F2 Tf", syntax_error(7)},
      {"too few operands", "5 m", syntax_error(0)},
      {"an operator alone", "m", syntax_error(0)},
      {"a string where a number goes", "(a) 1 0 0 1 0 cm", syntax_error(2)},
      {"a name in a dash array", "[/a] 0 d", syntax_error(3)},
      {"dash without its array", "0 d", syntax_error(0)},
      {"a name in TJ", "[/a] TJ", syntax_error(3)},
      {"an array in TJ", "[[1]] TJ", syntax_error(3)},
      {"TJ without array", "(a) TJ", syntax_error(2)},
      {"BI on its own", "BI", syntax_error(0)},
      {"BI as an operand", "BI q", syntax_error(0)},
      {"inline data after another operator", "q ID xEI", syntax_error(0)},
      {"a key that is not a name", "BI 1 2 ID xEI", syntax_error(3)},
      {"a lone key", "BI /W ID xEI", syntax_error(0)},
      {"a dictionary as a dictionary value", "/P <</A <</B 1>> >> BDC", syntax_error(14)},
      {"a dictionary as a colour operand", "<<>> scn", syntax_error(2)},
      {"an unclosed array", "[1 sc", syntax_error(0)},
      {"an unopened array", "1] sc", syntax_error(0)},
      {"BDC without tag", "<<>> BDC", syntax_error(0)},
      {"BDC with a number", "/P 1 BDC", syntax_error(3)},
      {"unknown words are not operators", "BX foo EX", lexing_error(3, "unexpected word")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(parse(c.in), c.out);
  }
}

TEST(Contentparser, RepeatedKeys) {
  const std::string in = "BI /W 1 /H 2 /W 3 ID xEI";
  // Without the parameter a repeated key is an error, reported at offset 0, where BI stands, and
  // not at either /W.
  EXPECT_EQ(parse(in),
            "PDF error : The same name appears several times in dictionary : /W at offset 0 [0x0] "
            "in stream 3 !\n");
  const Params saved = global;
  global.allow_dict_duplicates = true;
  ::testing::internal::CaptureStderr();
  // Read backwards, so the value written first is kept.
  EXPECT_EQ(parse(in), "BI <</H 2/W 1>> (x)");
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "Warning : The same name appears several times in dictionary : /W\n");
  global = saved;
}

// A parser calling itself once per level could exhaust the stack on 100000 levels; an ordinary
// error is expected instead. The offsets imply that kMaxDepth is 512: 513 closing brackets stand
// at offsets 513 to 1025, and the 513th read from the right is at 513.
TEST(Contentparser, DeepNestingNeverReachesTheCallStack) {
  const auto nested = [](size_t depth, std::string_view op) {
    return std::string(depth, '[') + std::string(depth, ']') + " " + std::string(op);
  };
  // kMaxDepth levels are accepted, in colour operands as in dictionaries (one level less there).
  EXPECT_EQ(parse(nested(kMaxDepth, "sc")).substr(0, 6), "sc [[[");
  EXPECT_EQ(parse("BI /D " + nested(kMaxDepth - 1, "ID xEI")).substr(0, 9), "BI <</D[[");
  // One more is refused at the "]" that opens, reading backwards, the level too many.
  EXPECT_EQ(parse(nested(kMaxDepth + 1, "sc")),
            "PDF error : Nesting of arrays and dictionaries is too deep at offset 513 [0x201] in "
            "stream 3 !\n");
  // The dictionary takes one level, so 512 arrays inside it are one too many; after the 6 bytes of
  // "BI /D " the refused bracket is at 6 + 512 = 518.
  EXPECT_EQ(parse("BI /D " + nested(kMaxDepth, "ID xEI")),
            "PDF error : Nesting of arrays and dictionaries is too deep at offset 518 [0x206] in "
            "stream 3 !\n");
  const size_t huge = 100000;
  // The last closing bracket is at 199999 and 512 are accepted, so the refused one is at 199999 -
  // 512 = 199487.
  EXPECT_EQ(parse(nested(huge, "sc")),
            "PDF error : Nesting of arrays and dictionaries is too deep at offset 199487 [0x30b3f] "
            "in stream 3 !\n");
  // Reading backwards, a "[" with no "]" after it closes nothing, so the one nearest the operator
  // fails at once.
  EXPECT_EQ(parse(std::string(huge, '[') + " sc"), syntax_error(static_cast<int>(huge) - 1));
  EXPECT_EQ(parse(std::string(huge, ']') + " sc"),
            "PDF error : Nesting of arrays and dictionaries is too deep at offset 99487 [0x1849f] "
            "in stream 3 !\n");
  // The 100000 characters make 50000 "<<" tokens after the 3 bytes of "/P "; the last, at 3 + 2 *
  // 49999 = 100001, is read first and fails.
  EXPECT_EQ(parse("/P " + std::string(huge, '<') + " BDC"),
            syntax_error(3 + 2 * (static_cast<int>(huge) / 2 - 1)));
  // Parentheses nested in a string are plain bytes and are not bound by kMaxDepth.
  EXPECT_EQ(parse("(" + std::string(huge, '(') + std::string(huge, ')') + ") Tj").size(),
            std::string("Tj ()").size() + 2 * huge);
}

TEST(Contentparser, TextsAreViewedInPlaceUnlessDecoded) {
  // Plain texts point into content, so it must outlive the list; decoded ones point into copies
  // kept by the list's store.
  const std::string content = "/F1 12 Tf (plain) Tj (esc\\)) Tj /A#41 Do <41> Tj";
  Commandlist list = contentstream::parse_commands(content, stream_pos());
  ASSERT_EQ(list.commands.size(), 5U);
  const auto inside = [&content](std::string_view v) {
    return v.data() >= content.data() && v.data() + v.size() <= content.data() + content.size();
  };
  EXPECT_TRUE(inside(std::get<command::Tf>(list.commands[0]).font));
  EXPECT_TRUE(inside(std::get<command::Tj>(list.commands[1]).text));
  EXPECT_FALSE(inside(std::get<command::Tj>(list.commands[2]).text));
  EXPECT_EQ(std::get<command::Tj>(list.commands[2]).text, "esc)");
  EXPECT_EQ(std::get<command::Do>(list.commands[3]).name, "AA");
  // The three copies are "esc)", "AA" and "A"; F1 and plain need none.
  EXPECT_EQ(list.store.texts(), 3U);
  // The decoded copies stay where they are when the list moves.
  const Commandlist moved = std::move(list);
  // A text as short as "A" may live inside a std::string object itself, so relocating that object
  // would leave the view dangling.
  EXPECT_EQ(std::get<command::Tj>(moved.commands[4]).text, "A");
  EXPECT_EQ(std::get<command::Tj>(moved.commands[2]).text, "esc)");
}

}  // namespace
}  // namespace morvane
