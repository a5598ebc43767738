/*
 * Checks how the parser wrappers turn failures into errors with a message and a place, and how two
 * input helpers guard their ranges. Tiny grammars and throwing callbacks take the place of real
 * parsers, and the rendered text is compared. The relaxed wrapper combines the lexer's position
 * with that of the context it is given, while the content wrapper asks a callback for the
 * position. An error that already has a context passes through unchanged.
 */
#include "parser/wrap.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "parser/common.hpp"
#include "parser/relaxed/lexer.hpp"
#include "parser/strictlexer.hpp"
#include "util/errors.hpp"

namespace morvane {
namespace {

BoundedInt b(int64_t v) {
  return BoundedInt::of_int64(v);
}

// A grammar of integers up to END; any other token is a syntax failure at that token (or, with
// `with_offset` off, at the lexer's current lexeme). Returns the sum.
int64_t ints(Lexer& lexer, bool with_offset) {
  int64_t sum = 0;
  for (;;) {
    const lexer::Token t = lexer.token();
    if (t.kind == lexer::Kind::END) {
      return sum;
    }
    if (t.kind != lexer::Kind::INT) {
      // Without an offset the wrapper has to take the place from the lexer; for the same input
      // both ways must give the same number.
      throw SyntaxFailure(with_offset ? std::optional<BoundedInt>(t.offset) : std::nullopt);
    }
    sum += t.value.value();
  }
}

// The rendered PDFError the wrapped parse ends with, or "sum N" on success.
std::string run_ints(std::string_view in, BoundedInt base, const Ctxt& ctxt, bool with_offset) {
  Lexer lexer(in, base);
  try {
    return "sum " + std::to_string(wrap::wrap_parser([&](Lexer& l) { return ints(l, with_offset); },
                                                     lexer, ctxt));
  } catch (const PDFError& e) {
    return e.render();
  }
}

TEST(Wrap, ConvertsFailuresOfTheRelaxedGrammar) {
  const Ctxt at100 = errors::make_ctxt_pos(errors::make_pos_file(b(100)));
  const Ctxt stream = errors::make_ctxt_pos(errors::make_pos_stream(Key::object(7, 0), b(0)));

  struct Case {
    const char* what;
    std::string_view in;
    int64_t base;
    Ctxt ctxt;
    bool with_offset;
    std::string expected;
  };

  // The [ and } stand at index 4 and the context at 100, so 104 is expected whether the lexer's
  // base is 0 or 100: the base must not be counted twice. Two spaces put the long integer at index
  // 3, hence 103. An open string fails at the end of the input, which is 2 for "(a". A context
  // with only an object yields no offset.
  const Case cases[] = {
      {"success", "1 2 3", 0, at100, true, "sum 6"},
      {"syntax, token offset", "1 2 [", 0, at100, true,
       "PDF error : Syntax error at offset 104 [0x68] in file !\n"},
      {"syntax, token offset, based lexer", "1 2 [", 100, at100, true,
       "PDF error : Syntax error at offset 104 [0x68] in file !\n"},
      {"syntax, current lexeme", "1 2 [", 100, at100, false,
       "PDF error : Syntax error at offset 104 [0x68] in file !\n"},
      {"lexing", "1 2 }", 0, at100, true,
       "PDF error : Lexing error : unexpected character : 0x7d at offset 104 [0x68] in file !\n"},
      {"lexing, based lexer", "1 2 }", 100, at100, true,
       "PDF error : Lexing error : unexpected character : 0x7d at offset 104 [0x68] in file !\n"},
      {"integer", "1  99999999999", 100, at100, true,
       "PDF error : Lexing error : integer error : integer overflow at offset 103 [0x67] in file "
       "!\n"},
      {"context without position", "1 /N", 0, errors::make_ctxt_key(Key::object(12, 0)), true,
       "PDF error : Syntax error in object 12 !\n"},
      {"stream position", "(a", 0, stream, true,
       "PDF error : Lexing error : string is not terminated at end of file at offset 2 [0x2] in "
       "stream 7 !\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(run_ints(c.in, b(c.base), c.ctxt, c.with_offset), c.expected);
  }
}

// The rendered failure of a wrapped entry that throws what `thrower` throws.
std::string run_throwing(const std::function<void()>& thrower) {
  Lexer lexer("1 2", b(0));
  // Holds both an object and a position, so the rendered text reveals whether this context was
  // used.
  const Ctxt ctxt = errors::make_ctxt(Key::object(3, 0), errors::make_pos_file(b(50)));
  try {
    wrap::wrap_parser(
        [&](Lexer& l) {
          // Moves the lexer on before the throw; the expected offset is still the context's plain
          // 50.
          l.token();
          thrower();
        },
        lexer, ctxt);
  } catch (const Error& e) {
    // Handlers are tried in order, so this one stands before the general one to keep the rendered
    // context in the result.
    return e.render();
  } catch (const std::exception& e) {
    return std::string("other: ") + e.what();
  }
  // Reached only if nothing is thrown, which none of the cases expects.
  return "no failure";
}

TEST(Wrap, PlacesOrPassesOtherFailures) {
  struct Case {
    const char* what;
    std::function<void()> thrower;
    std::string expected;
  };

  // Object 3 belongs to the wrapper and object 5 to the error itself, so "in object 5" without an
  // offset shows that a context already present is neither replaced nor completed.
  const Case cases[] = {
      {"PDF error without context takes the wrapper's, with no offset",
       [] { throw PDFError("Duplicate key /A"); },
       "PDF error : Duplicate key /A in object 3 at offset 50 [0x32] in file !\n"},
      {"PDF error with a context passes",
       [] { throw PDFError("Other", errors::make_ctxt_key(Key::object(5, 0))); },
       "PDF error : Other in object 5 !\n"},
      {"type error passes", [] { throw TypeError("T"); }, "Type error : T !\n"},
      {"convert error passes", [] { throw ConvertError("C"); }, "Convert error : C !\n"},
      {"other exceptions pass", [] { throw std::runtime_error("boom"); }, "other: boom"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(run_throwing(c.thrower), c.expected);
  }
}

TEST(Wrap, StrictParserPositionsFromTheFileStart) {
  // The strict lexer does not accept 1.9 as a version, so it stops at the leading %, which is 0x25
  // at offset 0.
  Strictlexer lexer("%PDF-1.9\n");
  try {
    wrap::wrap_strictparser([](Strictlexer& l) { return l.token(); }, lexer,
                            errors::make_ctxt_pos(errors::make_pos_file(b(0))));
    FAIL() << "no failure";
  } catch (const PDFError& e) {
    EXPECT_EQ(
        e.render(),
        "PDF error : Lexing error : unexpected character : 0x25 at offset 0 [0x0] in file !\n");
  }
}

TEST(Wrap, ContentParserPositionsAtGetpos) {
  // A plain int can serve as lexer because the wrapper just hands it to the grammar and gets the
  // position from the callback.
  int lexer = 0;
  const Ctxt ctxt = errors::make_ctxt_pos(errors::make_pos_stream(Key::object(3, 0), b(0)));
  try {
    // SyntaxFailure has no offset here, so the 7 in the message can come only from the callback.
    wrap::wrap_contentparser([](int&) -> int { throw SyntaxFailure(); }, lexer, [] { return b(7); },
                             ctxt);
    FAIL() << "no failure";
  } catch (const PDFError& e) {
    EXPECT_EQ(e.render(),
              "PDF error : Syntax error in content stream at offset 7 [0x7] in stream 3 !\n");
  }
}

TEST(Common, Rewind) {
  // Starts at position 2, so going back two bytes reaches 0 exactly, and one more would pass the
  // start and must throw.
  Lexbuf buf{"abc", b(0), 2, 0};
  common::rewind(buf, 2);
  EXPECT_EQ(buf.pos, 0U);
  EXPECT_THROW(common::rewind(buf, 1), std::invalid_argument);
}

TEST(Common, InputSubstr) {
  const std::string_view file = "0123456789";
  // The arguments are start and length: 3 and 4 cover the indexes 3 to 6.
  EXPECT_EQ(common::input_substr(file, b(3), b(4)), "3456");
  // A range may end exactly at the size, 6 + 4 = 10, and an empty one may start there.
  EXPECT_EQ(common::input_substr(file, b(6), b(4)), "6789");
  EXPECT_EQ(common::input_substr(file, b(10), b(0)), "");
  // 7 + 4 = 11 passes the size of 10, so the range is refused instead of shortened. A negative
  // start is reported as a different kind of error.
  EXPECT_THROW(common::input_substr(file, b(7), b(4)), std::out_of_range);
  EXPECT_THROW(common::input_substr(file, b(11), b(1)), std::out_of_range);
  EXPECT_THROW(common::input_substr(file, b(-1), b(1)), std::invalid_argument);
}

}  // namespace
}  // namespace morvane
