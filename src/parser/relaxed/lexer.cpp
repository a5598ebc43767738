/*
 * Turns the bytes of one buffer into tokens of the relaxed object grammar, one for each call of
 * token(). The call first moves over whitespace and comments, then picks a branch by the first
 * byte of the lexeme. State is shared through buf_: buf_.start marks the lexeme being read and
 * buf_.pos the place where the next call resumes, so start has to be set before make() takes the
 * token's offset. Errors are thrown as LexingError with an index turned into the coordinates of
 * the buffer's base.
 */
#include "parser/relaxed/lexer.hpp"

#include "util/errors.hpp"

namespace morvane {

using lexer::Kind;
using lexer::Token;

void Lexer::fail(size_t at, std::string message) const {
  throw LexingError(std::move(message), buf_.offset_of(at));
}

void Lexer::unexpected_character(size_t at) const {
  fail(at, common::byte_message("unexpected character : ", buf_.in[at]));
}

// Ends the lexeme at index `end`, and the next token() starts there. The offset comes from the
// buffer's lexeme start, not from `end`.
Token Lexer::make(Kind kind, size_t end) {
  buf_.pos = end;
  Token t;
  t.kind = kind;
  t.offset = buf_.lexeme_offset();
  return t;
}

// q may equal in.size(), where substr gives an empty view, but must not exceed it or substr
// throws. The callers step at most past a line break that they have seen. A digit or letter right
// after the keyword rules it out, so "endstream1" does not match.
bool Lexer::endstream_at(size_t q) const {
  constexpr std::string_view kEnd = "endstream";
  const std::string_view in = buf_.in;
  return in.substr(q).starts_with(kEnd) &&
         (q + kEnd.size() == in.size() ||
          !common::has_class(in[q + kEnd.size()], common::kDigit | common::kLetter));
}

Token Lexer::token() {
  const std::string_view in = buf_.in;
  size_t p = buf_.pos;
  // Whitespace and comments, up to the first byte of a token.
  for (;;) {
    // Moves along with each skipped byte, so that the token's offset is that of its first byte and
    // not of the whitespace before it.
    buf_.start = p;
    if (p >= in.size()) {
      return make(Kind::END, p);
    }
    switch (in[p]) {
      case '\0':
      case '\t':
      case '\f':
      case ' ':
        ++p;
        continue;
      case '\n':
        // A line break directly before "endstream" becomes part of that token: 1 byte for LF plus
        // 9 for the keyword gives 10. The token's offset is then that of the line break.
        if (endstream_at(p + 1)) {
          return make(Kind::ENDSTREAM, p + 10);
        }
        ++p;
        continue;
      case '\r': {
        const size_t after = p + 1 < in.size() && in[p + 1] == '\n' ? p + 2 : p + 1;
        if (endstream_at(after)) {
          return make(Kind::ENDSTREAM, after + 9);
        }
        // CR LF is skipped like a space, but a CR on its own is handed to the grammar as a token.
        if (after == p + 1) {
          return make(Kind::CR, after);
        }
        p = after;
        continue;
      }
      case '%':
        // Stops on the line break without taking it, so the cases above still see it and can join
        // it to an "endstream" on the next line.
        while (p < in.size() && in[p] != '\r' && in[p] != '\n') {
          ++p;
        }
        continue;
      default:
        break;
    }
    break;
  }
  const char c = in[p];
  const bool doubled = p + 1 < in.size() && in[p + 1] == c;
  switch (c) {
    case '[':
      return make(Kind::LBRACKET, p + 1);
    case ']':
      return make(Kind::RBRACKET, p + 1);
    case '<': {
      if (doubled) {
        return make(Kind::LDICT, p + 2);
      }
      // make() comes first because it puts buf_.pos just after the "<" and fixes the offset. The
      // helper gets only the buffer and has to find its starting place there; strings and names
      // below work the same way.
      Token t = make(Kind::HEXSTRING, p + 1);
      common::lex_hex_string(buf_, common::Dialect::Relaxed, t.text);
      return t;
    }
    case '>':
      if (doubled) {
        return make(Kind::RDICT, p + 2);
      }
      // This call throws, so control does not fall into the next case.
      unexpected_character(p);
    case '(': {
      Token t = make(Kind::STRING, p + 1);
      common::lex_literal_string(buf_, common::Dialect::Relaxed, t.text);
      return t;
    }
    case '/': {
      Token t = make(Kind::NAME, p + 1);
      common::lex_name(buf_, t.text);
      return t;
    }
    case '+':
    case '-':
    case '.':
      return lex_number();
    default:
      if (common::has_class(c, common::kDigit)) {
        return lex_number();
      }
      if (common::has_class(c, common::kLetter)) {
        return lex_word();
      }
      unexpected_character(p);
  }
}

// The scan works on indices alone; buf_.pos moves only in make(). A real keeps its source text,
// while an integer is converted at once, and a failed conversion still finds buf_.start at the
// number.
Token Lexer::lex_number() {
  const std::string_view in = buf_.in;
  const size_t start = buf_.start;
  const common::NumberScan scan = common::scan_number(in, start);
  const std::string_view text = in.substr(start, scan.end - start);
  switch (scan.shape) {
    case common::NumberScan::Shape::Word:
      fail(start, "unexpected word");
    case common::NumberScan::Shape::None:
      unexpected_character(start);
    case common::NumberScan::Shape::Real: {
      Token t = make(Kind::REAL, scan.end);
      t.text.assign(text);
      return t;
    }
    case common::NumberScan::Shape::Integer:
      break;
  }
  Token t = make(Kind::INT, scan.end);
  t.value = BoundedInt::int_of_string(text);
  return t;
}

// The whole run of letters and digits is compared, so a keyword glued to other characters, as in
// "endobj7", is an unexpected word and not a keyword plus a number.
Token Lexer::lex_word() {
  const std::string_view in = buf_.in;
  const size_t start = buf_.start;
  const size_t end = common::skip_alnum(in, start);
  const std::string_view word = in.substr(start, end - start);
  const auto keyword = [&](Kind kind) { return make(kind, end); };
  if (word == "stream") {
    // The data offset is all the grammar gets: the bytes themselves are read by Length.
    const size_t data = end < in.size() && in[end] == '\n'                              ? end + 1
                        : end + 1 < in.size() && in[end] == '\r' && in[end + 1] == '\n' ? end + 2
                                                                                        : 0;
    if (data != 0) {
      Token t = make(Kind::STREAM, data);
      t.value = buf_.offset_of(data);
      return t;
    }
  } else if (word == "endstream") {
    return keyword(Kind::ENDSTREAM);
  } else if (word == "true" || word == "false") {
    Token t = make(Kind::BOOL, end);
    t.flag = word == "true";
    return t;
  } else if (word == "null") {
    return keyword(Kind::NULL_);
  } else if (word == "obj") {
    return keyword(Kind::OBJ);
  } else if (word == "endobj") {
    return keyword(Kind::ENDOBJ);
  } else if (word == "R") {
    return keyword(Kind::R);
  }
  // Also reached by "stream" when neither LF nor CR LF follows it directly, for example with a
  // space or a lone CR.
  fail(start, "unexpected word");
}

}  // namespace morvane
