/*
 * Builds direct objects from lexer tokens by recursive descent. value() takes a token already
 * read, and brackets send it into array() or dictionary(), which call value() again one level
 * deeper until kMaxDepth stops them. The hard case is an integer, which may stand alone or open a
 * reference: a single value settles it with one token of look-ahead, an array with a small queue.
 */
#include "parser/objectgrammar.hpp"

#include <array>
#include <string>

#include "data/dictops.hpp"
#include "params/params.hpp"

namespace morvane {

namespace {

using lexercore::Kind;
using lexercore::Token;

// Moves the text out of the token, so only its kind, offset and numbers may be used afterwards.
// Closing brackets, the end of input and stray keywords land in the default case as syntax errors.
Directobject scalar(Token& t) {
  switch (t.kind) {
    case Kind::NULL_:
      return Directobject{Null{}};
    case Kind::BOOL:
      return Directobject{Bool{t.flag}};
    case Kind::INT:
    case Kind::UINT:
    case Kind::UINT5:
    case Kind::UINT10:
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

template <const lexercore::Policy& P>
void Objectgrammar<P>::too_deep(const Token& t) const {
  // Token offsets already include the lexer's base, and so does ctxt_. With base 100 and a bracket
  // at 130, only 30 is added.
  throw PDFError("Nesting of arrays and dictionaries is too deep",
                 errors::ctxt_add_offset(ctxt_, t.offset - lexer_.buf().base));
}

template <const lexercore::Policy& P>
Directobject Objectgrammar<P>::value(Token first, int depth) {
  if constexpr (P.spaces_are_tokens) {
    Directobject v = bare_value(first, depth);
    ws();
    return v;
  } else {
    return bare_value(first, depth);
  }
}

template <const lexercore::Policy& P>
Directobject Objectgrammar<P>::bare_value(Token& first, int depth) {
  switch (first.kind) {
    case Kind::LBRACKET:
      return array(first, depth);
    case Kind::LDICT:
      return Directobject{dictionary(first, depth)};
    default:
      break;
  }
  if (!is_key_number(first.kind)) {
    return scalar(first);
  }
  ws();
  // For "12 0 R" the peeked 0 commits to a reference, and anything but R after it is an error. For
  // "12 /A" the name stays in the look-ahead and 12 is returned as an integer.
  if (!is_key_number(peek().kind)) {
    return scalar(first);
  }
  const Token gen = next();
  ws();
  expect(Kind::R);
  return reference(first, gen);
}

// In an array a run of integers is a list, except that number number R is one reference: up to
// two numbers wait in `pending` until the token after them decides.
template <const lexercore::Policy& P>
Directobject Objectgrammar<P>::array(const Token& open, int depth) {
  if (depth >= kMaxDepth) {
    too_deep(open);
  }
  Array out;
  // Room for the usual short array at once; the array is trimmed to its length when complete.
  out.items.reserve(8);
  std::array<Token, 2> pending;
  size_t npending = 0;
  const auto flush = [&] {
    for (size_t i = 0; i < npending; ++i) {
      out.items.emplace_back().value.emplace<Int>(Int{pending[i].value});
    }
    npending = 0;
  };
  ws();
  for (;;) {
    Token t = next();
    if (t.kind == Kind::RBRACKET) {
      flush();
      out.items.shrink_to_fit();
      return Directobject{std::move(out)};
    }
    if (is_key_number(t.kind)) {
      // A third number proves that the oldest is a plain integer. In [1 2 3 0 R], reading 3
      // releases 1, reading 0 releases 2, and R joins the remaining 3 and 0.
      if (npending == 2) {
        out.items.emplace_back().value.emplace<Int>(Int{pending[0].value});
        pending[0] = std::move(pending[1]);
        npending = 1;
      }
      pending[npending++] = std::move(t);
      ws();
    } else if (t.kind == Kind::R) {
      if (npending != 2) {
        syntax_error(t);
      }
      out.items.push_back(reference(pending[0], pending[1]));
      npending = 0;
      ws();
    } else {
      // Waiting integers go out first, to keep the order of the elements. value() also consumes
      // the whitespace after the nested value, so the loop again starts at a real token.
      flush();
      out.items.push_back(value(std::move(t), depth + 1));
    }
  }
}

template <const lexercore::Policy& P>
Dictionary Objectgrammar<P>::dictionary(const Token& open, int depth) {
  if (depth >= kMaxDepth) {
    too_deep(open);
  }
  Dictionary out;
  ws();
  for (;;) {
    Token t = next();
    if (t.kind == Kind::RDICT) {
      out.shrink_to_fit();
      return out;
    }
    if (t.kind != Kind::NAME) {
      syntax_error(t);
    }
    ws();
    // The key waits in `t` while its value is parsed, and is moved into the dictionary only after
    // that succeeds.
    Directobject v = value(next(), depth + 1);
    directobject::dict_add(global.allow_dict_duplicates, out, std::move(t.text), std::move(v));
  }
}

template class Objectgrammar<lexercore::kStrict>;
template class Objectgrammar<lexercore::kRelaxed>;

}  // namespace morvane
