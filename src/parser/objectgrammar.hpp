// The rules that the strict and the relaxed grammars share: direct objects, arrays and
// dictionaries over a lexer core, with the token look-ahead, the syntax errors and the bound on
// nesting. Each grammar builds its own entries on top.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "data/directobject.hpp"
#include "parser/lexercore.hpp"
#include "parser/wrap.hpp"
#include "util/errors.hpp"

namespace morvane {

// Where the arrays and dictionaries being parsed gather their elements before they are stored:
// each takes the top of these stacks and gives it back, so nested ones share them, and a value
// is allocated once, at its exact size, when it closes. A room kept over many objects (those of
// an object stream) allocates nothing more once it has grown to their largest.
struct Buildroom {
  std::vector<Directobject> items;
  std::vector<DictEntry> entries;
};

// Built for lexercore::kStrict and lexercore::kRelaxed. Whitespace reaches the strict grammar as
// tokens, which ws() drops wherever the rules allow it; the relaxed grammar sees only lone CRs,
// which every one of its rules ignores, so next() drops them and ws() does nothing.
//
// Failures: SyntaxFailure at the first token that the rules cannot continue with; the lexer's
// LexingError and IntegerError; dict_add's duplicate-key PDFError (empty context, unless
// allow_dict_duplicates is on); and, for arrays and dictionaries nested deeper than kMaxDepth,
// PDFError "Nesting of arrays and dictionaries is too deep" with `ctxt` (the wrapper's context,
// positioned at the lexer's base) moved to the offending "[" or "<<".
template <const lexercore::Policy& P>
class Objectgrammar {
 public:
  Objectgrammar(const Objectgrammar&) = delete;
  Objectgrammar& operator=(const Objectgrammar&) = delete;

 protected:
  using Kind = lexercore::Kind;
  using Token = lexercore::Token;

  // Without a room of the caller's, the grammar uses one of its own.
  Objectgrammar(Lexercore<P>& lexer, Ctxt&& ctxt, Buildroom* room = nullptr)
      : lexer_(lexer), ctxt_(std::move(ctxt)), room_(room != nullptr ? *room : own_room_) {}

  Token next() {
    if (ahead_) {
      Token t = std::move(*ahead_);
      ahead_.reset();
      return t;
    }
    if constexpr (P.spaces_are_tokens) {
      return lexer_.token();
    } else {
      for (;;) {
        Token t = lexer_.token();
        if (t.kind != Kind::CR) {
          return t;
        }
      }
    }
  }

  const Token& peek() {
    if (!ahead_) {
      ahead_ = next();
    }
    return *ahead_;
  }

  Token expect(Kind kind) {
    Token t = next();
    if (t.kind != kind) {
      syntax_error(t);
    }
    return t;
  }

  // Any run of whitespace tokens, possibly empty.
  void ws() {
    if constexpr (P.spaces_are_tokens) {
      while (is_space(peek().kind)) {
        ahead_.reset();
      }
    }
  }

  [[noreturn]] static void syntax_error(const Token& t) { throw SyntaxFailure(t.offset); }

  // The integers that may be an object or generation number: the unsigned ones when the lexer
  // tells them apart.
  static bool is_key_number(Kind k) {
    if constexpr (P.sized_uints) {
      return k == Kind::UINT || k == Kind::UINT5 || k == Kind::UINT10;
    } else {
      return k == Kind::INT;
    }
  }

  static bool is_space(Kind k) {
    return k == Kind::SPACE || k == Kind::TAB || k == Kind::CR || k == Kind::LF;
  }

  // A value that stands alone (dictionary value, object body, object-stream slot), whose first
  // token is already read: after number number only R may come. The whitespace after the value
  // is consumed too.
  Directobject value(Token first, int depth);
  Directobject array(const Token& open, int depth);
  Dictionary dictionary(const Token& open, int depth);

  Lexercore<P>& lexer_;
  Ctxt ctxt_;
  std::optional<Token> ahead_;

 private:
  // The value without the whitespace after it.
  Directobject bare_value(Token& first, int depth);
  // Adds an entry to the dictionary being built from `base` of the room's entries, as
  // directobject::dict_add would; `big` takes over once there are too many for a scan.
  void add_entry(size_t base, std::optional<Dictionary>& big, std::string key, Directobject value);
  [[noreturn]] void too_deep(const Token& t) const;

  Buildroom own_room_;
  Buildroom& room_;
};

}  // namespace morvane
