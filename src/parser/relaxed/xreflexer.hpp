// The small lexer of textual cross-reference lines: the header line, "xref", subsection headers,
// 20-byte entries, "trailer", and the lines around "startxref".
#pragma once

#include <cstdint>

#include "parser/common.hpp"
#include "util/boundedint.hpp"

namespace morvane {

namespace xreflexer {

// Spelled as the grammar names them.
enum class Kind : uint8_t {
  VERSION,
  XREF,
  TRAILER,
  STARTXREF,
  EOFMARKER,
  UINT5,
  UINT10,
  UINT,
  ENTRYTYPE,
  CRLF,
  SPACEEOL,
  EOL,
  SPACE,
  END,
};

struct Token {
  Kind kind = Kind::END;
  // Start of the lexeme in the lexer's coordinates.
  BoundedInt offset;
  // UINT5, UINT10, UINT: the number; VERSION: the minor digit.
  BoundedInt value;
  // ENTRYTYPE: true for "n" (in use).
  bool flag = false;
};

}  // namespace xreflexer

class Xreflexer {
 public:
  explicit Xreflexer(std::string_view in, BoundedInt base = {}) : buf_{in, base} {}

  // The next token, END at the end of the input. Keywords need no delimiter after them.
  // LexingError "unexpected character : 0x%x"; IntegerError for a number out of range.
  xreflexer::Token token();

  const Lexbuf& buf() const { return buf_; }

  Lexbuf& buf() { return buf_; }

 private:
  xreflexer::Token make(xreflexer::Kind kind, size_t end);
  Lexbuf buf_;
};

}  // namespace morvane
