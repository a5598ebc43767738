// The lexer of the strict whole-file grammar: every space, tab, CR and LF is a token, the header,
// binary comment, xref and %%EOF lines are tokens of their own, and stream contents are read here.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "parser/common.hpp"
#include "util/boundedint.hpp"

namespace morvane {

namespace strictlexer {

// Spelled as the grammar names them; NULL_ because NULL is a standard macro.
enum class Kind : uint8_t {
  VERSION,
  NOTASCII,
  EOFMARKER,
  XREF,
  TRAILER,
  STARTXREF,
  UINT5,
  UINT10,
  UINT,
  INT,
  REAL,
  STRING,
  NAME,
  STREAM,
  ENTRYTYPE,
  BOOL,
  NULL_,  // NOLINT(readability-identifier-naming): the grammar's name, NULL is a macro
  OBJ,
  ENDOBJ,
  R,
  LBRACKET,
  RBRACKET,
  LDICT,
  RDICT,
  SPACE,
  TAB,
  CR,
  LF,
};

struct Token {
  Kind kind = Kind::SPACE;
  // Start of the lexeme in the lexer's coordinates (its base plus the index in its input).
  BoundedInt offset;
  // UINT5, UINT10, UINT, INT: the number; VERSION: the minor digit (the major is always 1).
  BoundedInt value;
  // BOOL: the value; ENTRYTYPE: true for "n" (in use), false for "f" (free).
  bool flag = false;
  // REAL: the text as written; STRING, NAME: the decoded bytes; STREAM: the raw bytes between the
  // end of line after "stream" and "endstream".
  std::string text;
  friend bool operator==(const Token&, const Token&) = default;
};

}  // namespace strictlexer

class Strictlexer {
 public:
  // Lexes `in`, whose first byte sits at `base`; `in` must outlive the lexer.
  explicit Strictlexer(std::string_view in, BoundedInt base = {}) : buf_{in, base} {}

  explicit Strictlexer(Lexbuf buf) : buf_(buf) {}

  // The next token. Failures: LexingError at the offending lexeme; IntegerError (from the
  // number conversion, with buf().start at the number) for a number out of the bounded range;
  // "unexpected end-of-file" at the end of the input, which a strict file never reaches.
  strictlexer::Token token();

  const Lexbuf& buf() const { return buf_; }

  Lexbuf& buf() { return buf_; }

 private:
  strictlexer::Token make(strictlexer::Kind kind, size_t end);
  strictlexer::Token lex_percent();
  strictlexer::Token lex_number();
  strictlexer::Token lex_word();
  strictlexer::Token lex_stream(size_t data_start);
  [[noreturn]] void fail(size_t at, std::string message) const;
  [[noreturn]] void unexpected_character(size_t at) const;

  Lexbuf buf_;
};

}  // namespace morvane
