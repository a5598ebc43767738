/*
 * Splits a whole file into tokens for the strict grammar, dropping no byte silently: blanks and
 * line breaks come out as tokens or as part of a larger one. token() marks the lexeme start in
 * buf_.start and branches on the first byte; the lex_ methods start again from that mark and
 * finish through make(), which moves buf_.pos. Line-shaped items such as the header or "xref" take
 * their line break with them, and a stream token takes its data and the closing keyword. Input
 * that matches no form throws LexingError.
 */
#include "parser/strictlexer.hpp"

#include "util/errors.hpp"

namespace morvane {

using strictlexer::Kind;
using strictlexer::Token;

namespace {

// Index just after the end of line (LF, CR LF or CR) at q, or 0 when there is none.
size_t eol_end(std::string_view in, size_t q) {
  // 0 is free to mean "none", since a line break that is found ends at q + 1 or later.
  if (q >= in.size()) {
    return 0;
  }
  if (in[q] == '\n') {
    return q + 1;
  }
  if (in[q] == '\r') {
    return q + 1 < in.size() && in[q + 1] == '\n' ? q + 2 : q + 1;
  }
  return 0;
}

bool is_high(char c) {
  // char may be signed, in which case a byte such as 0xE2 would be negative and fail the
  // comparison without the cast.
  return static_cast<unsigned char>(c) >= 0x80;
}

}  // namespace

void Strictlexer::fail(size_t at, std::string message) const {
  throw LexingError(std::move(message), buf_.offset_of(at));
}

void Strictlexer::unexpected_character(size_t at) const {
  fail(at, common::byte_message("unexpected character : ", buf_.in[at]));
}

Token Strictlexer::make(Kind kind, size_t end) {
  buf_.pos = end;
  Token t;
  t.kind = kind;
  t.offset = buf_.lexeme_offset();
  return t;
}

Token Strictlexer::token() {
  const std::string_view in = buf_.in;
  const size_t p = buf_.pos;
  buf_.start = p;
  if (p >= in.size()) {
    // There is no END token here. A file that is complete ends with the marker, whose token
    // reaches to the last byte.
    fail(p, "unexpected end-of-file");
  }
  const char c = in[p];
  const bool doubled = p + 1 < in.size() && in[p + 1] == c;
  switch (c) {
    case ' ':
      return make(Kind::SPACE, p + 1);
    case '\t':
      return make(Kind::TAB, p + 1);
    // CR LF comes out as two tokens here; it is up to the grammar to take them as one line break.
    case '\r':
      return make(Kind::CR, p + 1);
    case '\n':
      return make(Kind::LF, p + 1);
    case '[':
      return make(Kind::LBRACKET, p + 1);
    case ']':
      return make(Kind::RBRACKET, p + 1);
    case '%':
      return lex_percent();
    case '<': {
      if (doubled) {
        return make(Kind::LDICT, p + 2);
      }
      // Hexadecimal and literal strings both get the kind STRING, so the grammar needs one case
      // for the two.
      Token t = make(Kind::STRING, p + 1);
      common::lex_hex_string(buf_, common::Dialect::Strict, t.text);
      return t;
    }
    case '>':
      if (doubled) {
        return make(Kind::RDICT, p + 2);
      }
      unexpected_character(p);
    case '(': {
      Token t = make(Kind::STRING, p + 1);
      common::lex_literal_string(buf_, common::Dialect::Strict, t.text);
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

// "%" starts the header line, the binary comment line or the end-of-file marker, nothing else:
// a strict file has no comments.
Token Strictlexer::lex_percent() {
  const std::string_view in = buf_.in;
  const size_t p = buf_.start;
  const std::string_view rest = in.substr(p);
  // The size test makes sure that index 8 exists, where the line break must begin. "%PDF-1.7" with
  // CR LF gives value 7 and ends 10 bytes after the "%". Without a line break the later forms are
  // tried.
  if (rest.starts_with("%PDF-1.") && rest.size() > 8 && rest[7] >= '0' && rest[7] <= '7') {
    if (const size_t end = eol_end(in, p + 8); end != 0) {
      Token t = make(Kind::VERSION, end);
      t.value = BoundedInt::of_int(rest[7] - '0');
      return t;
    }
  }
  // The form is "%", four bytes of 0x80 or more at indices 1 to 4, and a line break from index 5,
  // hence more than 5 bytes.
  if (rest.size() > 5 && is_high(rest[1]) && is_high(rest[2]) && is_high(rest[3]) &&
      is_high(rest[4])) {
    if (const size_t end = eol_end(in, p + 5); end != 0) {
      return make(Kind::NOTASCII, end);
    }
  }
  if (rest.starts_with("%%EOF")) {
    const size_t end = eol_end(in, p + 5);
    // Accepted at the very end of the input or with one line break that ends it. If other bytes
    // follow, eol_end gives 0 or an earlier index, neither equal to in.size(), and the "%" is
    // reported.
    if (p + 5 == in.size() || end == in.size()) {
      return make(Kind::EOFMARKER, in.size());
    }
  }
  unexpected_character(p);
}

Token Strictlexer::lex_number() {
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
  // A written sign settles the kind as INT whatever the width, so "+0000000015" cannot pass for a
  // 10-digit table offset.
  if (scan.has_sign) {
    Token t = make(Kind::INT, scan.end);
    t.value = BoundedInt::int_of_string(text);
    return t;
  }
  // The count of digits decides, leading zeros included: "00000" is a UINT5, "0000000015" a UINT10
  // and "15" a UINT. The grammar uses this to check the columns of table entries.
  const Kind kind = text.size() == 5 ? Kind::UINT5 : text.size() == 10 ? Kind::UINT10 : Kind::UINT;
  Token t = make(kind, scan.end);
  t.value = BoundedInt::uint_of_string(text);
  return t;
}

Token Strictlexer::lex_word() {
  const std::string_view in = buf_.in;
  const size_t start = buf_.start;
  // Takes the longest run of letters and digits before comparing, so "nx" is one unknown word and
  // not an entry type with something after it.
  const size_t end = common::skip_alnum(in, start);
  const std::string_view word = in.substr(start, end - start);
  const auto keyword = [&](Kind kind) { return make(kind, end); };
  const auto flagged = [&](Kind kind, bool flag) {
    Token t = make(kind, end);
    t.flag = flag;
    return t;
  };
  if (word == "xref") {
    // Only the keyword with its own end of line; "xref" elsewhere is a plain word.
    if (const size_t eol = eol_end(in, end); eol != 0) {
      // The token's offset is still that of the "x", the position that "startxref" is compared
      // with later.
      return make(Kind::XREF, eol);
    }
  } else if (word == "stream") {
    // Only LF or CR LF may follow the keyword. A lone CR or a space leads to the error at the end
    // of the method.
    if (end < in.size() && in[end] == '\n') {
      return lex_stream(end + 1);
    }
    if (end + 1 < in.size() && in[end] == '\r' && in[end + 1] == '\n') {
      return lex_stream(end + 2);
    }
  } else if (word == "trailer") {
    return keyword(Kind::TRAILER);
  } else if (word == "startxref") {
    return keyword(Kind::STARTXREF);
  } else if (word == "n" || word == "f") {
    return flagged(Kind::ENTRYTYPE, word == "n");
  } else if (word == "true" || word == "false") {
    return flagged(Kind::BOOL, word == "true");
  } else if (word == "null") {
    return keyword(Kind::NULL_);
  } else if (word == "obj") {
    return keyword(Kind::OBJ);
  } else if (word == "endobj") {
    return keyword(Kind::ENDOBJ);
  } else if (word == "R") {
    return keyword(Kind::R);
  }
  // "xref" and "stream" also arrive here when their line break is missing.
  fail(start, "unexpected word");
}

// Stream data runs to the first "endstream", whatever Length says; the grammar compares the two.
Token Strictlexer::lex_stream(size_t data_start) {
  constexpr std::string_view kEnd = "endstream";
  const std::string_view in = buf_.in;
  // The search starts at the data, so the keyword may follow at once and give empty data.
  const size_t found = in.find(kEnd, data_start);
  if (found == std::string_view::npos) {
    fail(in.size(), "stream is not terminated at end of file");
  }
  const size_t after = found + kEnd.size();
  // A longer word such as "endstreams" is an error; the search does not go on to a later match.
  if (after < in.size() && common::has_class(in[after], common::kDigit | common::kLetter)) {
    fail(after, "unexpected word");
  }
  Token t = make(Kind::STREAM, after);
  // The line break before "endstream" stays in the text, since the lexer cannot tell it from data:
  // for "AB" and LF before the keyword the text has 3 bytes. The token's offset is that of the
  // word "stream".
  t.text.assign(in.substr(data_start, found - data_start));
  return t;
}

}  // namespace morvane
