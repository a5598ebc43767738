#include "parser/relaxed/parser.hpp"

#include <array>
#include <string>

#include "params/params.hpp"
#include "parser/wrap.hpp"

namespace morvane {

using lexer::Kind;
using lexer::Token;
using parser::Indirect;
using parser::Intpairs;
using parser::StreamStart;

namespace {

constexpr std::string_view kTooDeep = "Nesting of arrays and dictionaries is too deep";

Directobject scalar(Token& t) {
  switch (t.kind) {
    case Kind::NULL_:
      return Directobject{Null{}};
    case Kind::BOOL:
      return Directobject{Bool{t.flag}};
    case Kind::INT:
      return Directobject{Int{t.value}};
    case Kind::REAL:
      return Directobject{Real{std::move(t.text)}};
    case Kind::STRING:
    case Kind::HEXSTRING:
      return Directobject{String{std::move(t.text)}};
    case Kind::NAME:
      return Directobject{Name{std::move(t.text)}};
    default:
      throw SyntaxFailure(t.offset);
  }
}

Directobject reference(const Token& num, const Token& gen) {
  return Directobject{Reference{key::make_gen(num.value, gen.value)}};
}

}  // namespace

// Lone CRs are the only whitespace that reaches the grammar, and every rule ignores them.
Token Parser::next() {
  if (ahead_) {
    Token t = std::move(*ahead_);
    ahead_.reset();
    return t;
  }
  for (;;) {
    Token t = lexer_.token();
    if (t.kind != Kind::CR) {
      return t;
    }
  }
}

const Token& Parser::peek() {
  if (!ahead_) {
    ahead_ = next();
  }
  return *ahead_;
}

Token Parser::expect(Kind kind) {
  Token t = next();
  if (t.kind != kind) {
    syntax_error(t);
  }
  return t;
}

// Only valid when no token is waiting: the lexer then stands right after the last token used.
BoundedInt Parser::end_offset() const {
  return lexer_.buf().offset_of(lexer_.buf().pos);
}

void Parser::syntax_error(const Token& t) {
  throw SyntaxFailure(t.offset);
}

void Parser::too_deep(const Token& t) const {
  throw PDFError(std::string(kTooDeep),
                 errors::ctxt_add_offset(ctxt_, t.offset - lexer_.buf().base));
}

// A value in a place where it stands alone (dictionary value, object body, object-stream slot):
// INT INT must be followed by R.
Directobject Parser::value(Token first, int depth) {
  switch (first.kind) {
    case Kind::LBRACKET:
      return array(first, depth);
    case Kind::LDICT:
      return Directobject{dictionary(first, depth)};
    case Kind::INT:
      if (peek().kind == Kind::INT) {
        const Token gen = next();
        expect(Kind::R);
        return reference(first, gen);
      }
      return scalar(first);
    default:
      return scalar(first);
  }
}

// In an array a run of integers is a list, except that INT INT R is one reference: up to two
// integers wait in `pending` until the token after them decides.
Directobject Parser::array(const Token& open, int depth) {
  if (depth >= kMaxDepth) {
    too_deep(open);
  }
  Array out;
  std::array<Token, 2> pending;
  size_t npending = 0;
  const auto flush = [&] {
    for (size_t i = 0; i < npending; ++i) {
      out.items.emplace_back().value.emplace<Int>(Int{pending[i].value});
    }
    npending = 0;
  };
  for (;;) {
    Token t = next();
    switch (t.kind) {
      case Kind::RBRACKET:
        flush();
        return Directobject{std::move(out)};
      case Kind::INT:
        if (npending == 2) {
          out.items.emplace_back().value.emplace<Int>(Int{pending[0].value});
          pending[0] = std::move(pending[1]);
          npending = 1;
        }
        pending[npending++] = std::move(t);
        break;
      case Kind::R:
        if (npending != 2) {
          syntax_error(t);
        }
        out.items.push_back(reference(pending[0], pending[1]));
        npending = 0;
        break;
      default:
        flush();
        out.items.push_back(value(std::move(t), depth + 1));
        break;
    }
  }
}

Dictionary Parser::dictionary(const Token& open, int depth) {
  if (depth >= kMaxDepth) {
    too_deep(open);
  }
  Dictionary out;
  for (;;) {
    Token t = next();
    if (t.kind == Kind::RDICT) {
      return out;
    }
    if (t.kind != Kind::NAME) {
      syntax_error(t);
    }
    Directobject v = value(next(), depth + 1);
    directobject::dict_add(global.allow_dict_duplicates, out, std::move(t.text), std::move(v));
  }
}

Indirect Parser::indirectobj() {
  const Token num = expect(Kind::INT);
  const Token gen = expect(Kind::INT);
  expect(Kind::OBJ);
  Token first = next();
  const Key key = key::make_gen(num.value, gen.value);
  if (first.kind == Kind::LDICT) {
    Dictionary d = dictionary(first, 0);
    const Token t = next();
    if (t.kind == Kind::STREAM) {
      return Indirect{key, StreamStart{std::move(d), t.value}, t.value};
    }
    if (t.kind != Kind::ENDOBJ) {
      syntax_error(t);
    }
    return Indirect{key, Directobject{std::move(d)}, end_offset()};
  }
  Directobject v = value(std::move(first), 0);
  expect(Kind::ENDOBJ);
  return Indirect{key, std::move(v), end_offset()};
}

Directobject Parser::one_object() {
  Directobject v = value(next(), 0);
  expect(Kind::END);
  return v;
}

BoundedInt Parser::endstream() {
  expect(Kind::ENDSTREAM);
  expect(Kind::ENDOBJ);
  return end_offset();
}

std::pair<Dictionary, BoundedInt> Parser::trailerdict() {
  const Token open = expect(Kind::LDICT);
  Dictionary d = dictionary(open, 0);
  return {std::move(d), end_offset()};
}

Intpairs Parser::intpair_list() {
  Intpairs out;
  for (;;) {
    const Token t = next();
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
auto run(std::string_view in, BoundedInt base, const Ctxt& ctxt, Entry&& entry) {
  Lexer lexer(in, base);
  return wrap::wrap_parser(
      [&](Lexer& l) {
        Parser p(l, ctxt);
        return entry(p);
      },
      lexer, ctxt);
}

}  // namespace

Indirect indirectobj(std::string_view in, BoundedInt base, const Ctxt& ctxt) {
  return run(in, base, ctxt, [](Parser& p) { return p.indirectobj(); });
}

Directobject one_object(std::string_view in, BoundedInt base, const Ctxt& ctxt) {
  return run(in, base, ctxt, [](Parser& p) { return p.one_object(); });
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
