#include "parser/relaxed/parser.hpp"

#include "parser/wrap.hpp"

namespace morvane {

using parser::Indirect;
using parser::Intpairs;
using parser::StreamStart;

// Only valid when no token is waiting: the lexer then stands right after the last token used.
BoundedInt Parser::end_offset() const {
  return lexer_.buf().offset_of(lexer_.buf().pos);
}

Indirect Parser::indirectobj() {
  const Token num = expect(Kind::INT);
  const Token gen = expect(Kind::INT);
  expect(Kind::OBJ);
  // Taken by hand and not through value(), because only a dictionary can turn out to be the head
  // of a stream, and that shows only in the token after its ">>".
  Token first = next();
  const Key key = key::make_gen(num.value, gen.value);
  if (first.kind == Kind::LDICT) {
    Dictionary d = dictionary(first, 0);
    const Token t = next();
    if (t.kind == Kind::STREAM) {
      // The token's value is the offset of the first data byte, so it serves both as the start of
      // the data and as the end of what was read.
      return Indirect{key, StreamStart{std::move(d), t.value}, t.value};
    }
    if (t.kind != Kind::ENDOBJ) {
      syntax_error(t);
    }
    return Indirect{key, Directobject{std::move(d)}, end_offset()};
  }
  Directobject v = value(std::move(first), 0);
  // Must come before end_offset(): consuming "endobj" is what puts the lexer right after the
  // object.
  expect(Kind::ENDOBJ);
  return Indirect{key, std::move(v), end_offset()};
}

Directobject Parser::one_object() {
  Directobject v = value(next(), 0);
  // Turns anything left after the object, apart from what the lexer skips, into a syntax error.
  expect(Kind::END);
  return v;
}

BoundedInt Parser::endstream() {
  // The lexer has already joined a line break before the keyword to this token, so no separate
  // case is needed for it.
  expect(Kind::ENDSTREAM);
  expect(Kind::ENDOBJ);
  return end_offset();
}

std::pair<Dictionary, BoundedInt> Parser::trailerdict() {
  const Token open = expect(Kind::LDICT);
  Dictionary d = dictionary(open, 0);
  // Relies on dictionary() stopping at its closing ">>" with no token waiting.
  return {std::move(d), end_offset()};
}

Intpairs Parser::intpair_list() {
  Intpairs out;
  for (;;) {
    const Token t = next();
    // The end is accepted only between pairs. "1 0 2" fails, since the 2 has no partner and
    // expect() meets the end, while empty input gives an empty list.
    if (t.kind == Kind::END) {
      return out;
    }
    if (t.kind != Kind::INT) {
      syntax_error(t);
    }
    out.emplace_back(t.value, expect(Kind::INT).value);
  }
}

void Parser::hole() {
  expect(Kind::END);
}

namespace parser {

namespace {

template <typename Entry>
auto run(std::string_view in, BoundedInt base, const Ctxt& ctxt, Entry&& entry,
         Buildroom* room = nullptr) {
  Lexer lexer(in, base);
  return wrap::wrap_parser(
      [&](Lexer& l) {
        Parser p(l, ctxt, room);
        return entry(p);
      },
      lexer, ctxt);
}

}  // namespace

Indirect indirectobj(std::string_view in, BoundedInt base, const Ctxt& ctxt, Buildroom* room) {
  return run(
      in, base, ctxt, [](Parser& p) { return p.indirectobj(); }, room);
}

Directobject one_object(std::string_view in, BoundedInt base, const Ctxt& ctxt, Buildroom* room) {
  return run(
      in, base, ctxt, [](Parser& p) { return p.one_object(); }, room);
}

BoundedInt endstream(std::string_view in, BoundedInt base, const Ctxt& ctxt) {
  return run(in, base, ctxt, [](Parser& p) { return p.endstream(); });
}

std::pair<Dictionary, BoundedInt> trailerdict(std::string_view in, BoundedInt base,
                                              const Ctxt& ctxt) {
  return run(in, base, ctxt, [](Parser& p) { return p.trailerdict(); });
}

Intpairs intpair_list(std::string_view in, BoundedInt base, const Ctxt& ctxt) {
  return run(in, base, ctxt, [](Parser& p) { return p.intpair_list(); });
}

void hole(std::string_view in, BoundedInt base, const Ctxt& ctxt) {
  run(in, base, ctxt, [](Parser& p) { p.hole(); });
}

}  // namespace parser

}  // namespace morvane
