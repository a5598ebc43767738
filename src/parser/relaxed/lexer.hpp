// The lexer of the relaxed object grammar: skips whitespace and comments, reads objects at any
// offset, and only reports where stream data begins (the caller reads it by its Length).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "parser/common.hpp"
#include "util/boundedint.hpp"

namespace morvane {

namespace lexer {

// Spelled as the grammar names them; NULL_ because NULL is a standard macro.
enum class Kind : uint8_t {
  INT,
  REAL,
  STRING,
  HEXSTRING,
  NAME,
  BOOL,
  NULL_,  // NOLINT(readability-identifier-naming): the grammar's name, NULL is a macro
  OBJ,
  ENDOBJ,
  R,
  LBRACKET,
  RBRACKET,
  LDICT,
  RDICT,
  STREAM,
  ENDSTREAM,
  CR,
  END,
};

struct Token {
  Kind kind = Kind::END;
  // Start of the lexeme in the lexer's coordinates (its base plus the index in its input). An
  // ENDSTREAM that includes its end of line starts at that end of line.
  BoundedInt offset;
  // INT: the number; STREAM: the offset of the first data byte, in the same coordinates.
  BoundedInt value;
  // BOOL: the value.
  bool flag = false;
  // REAL: the text as written; STRING, HEXSTRING, NAME: the decoded bytes.
  std::string text;
  friend bool operator==(const Token&, const Token&) = default;
};

}  // namespace lexer

class Lexer {
 public:
  // Lexes `in`, whose first byte sits at `base`; `in` must outlive the lexer.
  explicit Lexer(std::string_view in, BoundedInt base = {}) : buf_{in, base} {}

  explicit Lexer(Lexbuf buf) : buf_(buf) {}

  // The next token, END at the end of the input (and again on every later call). Failures:
  // LexingError at the offending lexeme; IntegerError (from the number conversion, with
  // buf().start at the number) for a number out of the bounded range.
  lexer::Token token();

  const Lexbuf& buf() const { return buf_; }

  Lexbuf& buf() { return buf_; }

 private:
  lexer::Token make(lexer::Kind kind, size_t end);
  lexer::Token lex_number();
  lexer::Token lex_word();
  // Whether "endstream" stands at q as a keyword (not followed by a letter or digit).
  bool endstream_at(size_t q) const;
  [[noreturn]] void fail(size_t at, std::string message) const;
  [[noreturn]] void unexpected_character(size_t at) const;

  Lexbuf buf_;
};

}  // namespace morvane
