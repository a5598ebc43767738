/*
 * Cuts PDF bytes into tokens for two grammars from one template, with the policy resolving the
 * differences, mostly at compile time. token() marks the start of the lexeme in buf_.start, picks
 * a branch by its first byte and hands longer forms to the lex_ helpers, which read that start
 * back from the buffer. A token goes through make(), which moves buf_.pos past it; that position
 * is the only state carried from one call to the next. Errors leave as LexingError with an offset
 * in the coordinates of the buffer.
 */
#include "parser/lexercore.hpp"

#include "util/errors.hpp"

namespace morvane {

using lexercore::Kind;
using lexercore::Token;

namespace {

constexpr std::string_view kEndstream = "endstream";

// Index just after the end of line (LF, CR LF or CR) at q, or 0 when there is none.
size_t eol_end(std::string_view in, size_t q) {
  if (q >= in.size()) {
    return 0;
  }
  if (in[q] == '\n') {
    return q + 1;
  }
  if (in[q] == '\r') {
    // CR LF counts as one end of line, so the index moves by two; a CR at the very end of the
    // input is accepted alone.
    return q + 1 < in.size() && in[q + 1] == '\n' ? q + 2 : q + 1;
  }
  return 0;
}

bool is_high(char c) {
  return static_cast<unsigned char>(c) >= 0x80;
}

bool is_alnum(char c) {
  return common::has_class(c, common::kDigit | common::kLetter);
}

}  // namespace

template <const lexercore::Policy& P>
void Lexercore<P>::fail(size_t at, std::string message) const {
  throw LexingError(std::move(message), buf_.offset_of(at));
}

template <const lexercore::Policy& P>
void Lexercore<P>::unexpected_character(size_t at) const {
  fail(at, common::byte_message("unexpected character : ", buf_.in[at]));
}

template <const lexercore::Policy& P>
Token Lexercore<P>::make(Kind kind, size_t end) {
  // Moving pos is what consumes the lexeme. The offset comes from buf_.start instead, so the
  // caller must have set that to the first byte of the token.
  buf_.pos = end;
  Token t;
  t.kind = kind;
  t.offset = buf_.lexeme_offset();
  return t;
}

template <const lexercore::Policy& P>
bool Lexercore<P>::endstream_at(size_t q) const {
  const std::string_view in = buf_.in;
  // q may equal in.size(), where substr gives an empty view, but must not exceed it, or substr
  // throws. The byte after the keyword is checked so that "endstream2" does not count, while the
  // end of the input does.
  return in.substr(q).starts_with(kEndstream) &&
         (q + kEndstream.size() == in.size() || !is_alnum(in[q + kEndstream.size()]));
}

// One loop: the bytes the policy skips, then the first byte of a token picks its family.
template <const lexercore::Policy& P>
Token Lexercore<P>::token() {
  const std::string_view in = buf_.in;
  size_t p = buf_.pos;
  for (;;) {
    // Reset on every round, so skipped bytes do not become part of the next lexeme.
    buf_.start = p;
    if (p >= in.size()) {
      if constexpr (P.end_token) {
        return make(Kind::END, p);
      } else {
        fail(p, "unexpected end-of-file");
      }
    }
    const char c = in[p];
    switch (c) {
      case ' ':
      case '\t':
        if constexpr (P.spaces_are_tokens) {
          return make(c == ' ' ? Kind::SPACE : Kind::TAB, p + 1);
        } else {
          ++p;
          continue;
        }
      case '\0':
      case '\f':
        if constexpr (P.spaces_are_tokens) {
          unexpected_character(p);
        } else {
          ++p;
          continue;
        }
      case '\n':
        if constexpr (P.spaces_are_tokens) {
          return make(Kind::LF, p + 1);
        } else {
          // Looked for before the LF is skipped, because the end of line belongs to this token:
          // with the LF at index 40, the lexeme starts at 40 and ends at 41 + 9 = 50.
          if (endstream_at(p + 1)) {
            return make(Kind::ENDSTREAM, p + 1 + kEndstream.size());
          }
          ++p;
          continue;
        }
      case '\r':
        if constexpr (P.spaces_are_tokens) {
          return make(Kind::CR, p + 1);
        } else {
          const size_t after = p + 1 < in.size() && in[p + 1] == '\n' ? p + 2 : p + 1;
          if (endstream_at(after)) {
            return make(Kind::ENDSTREAM, after + kEndstream.size());
          }
          // Only a lone CR leaves `after` at p + 1; CR LF gives p + 2 and is skipped like an LF.
          if (after == p + 1) {
            return make(Kind::CR, after);
          }
          p = after;
          continue;
        }
      case '%':
        if constexpr (P.comments) {
          // Stops at the end of line without consuming it. The next round then handles that byte
          // as usual, so an "endstream" on the line after a comment is still recognised together
          // with its end of line.
          while (p < in.size() && in[p] != '\r' && in[p] != '\n') {
            ++p;
          }
          continue;
        } else {
          return lex_percent();
        }
      case '[':
        return make(Kind::LBRACKET, p + 1);
      case ']':
        return make(Kind::RBRACKET, p + 1);
      case '<': {
        if (p + 1 < in.size() && in[p + 1] == '<') {
          return make(Kind::LDICT, p + 2);
        }
        // make() comes first, so that pos already stands after the "<" when the string lexer takes
        // over the buffer. Literal strings and names follow the same order.
        Token t = make(P.hex_string, p + 1);
        common::lex_hex_string(buf_, P.strings, t.text);
        return t;
      }
      case '>':
        if (p + 1 < in.size() && in[p + 1] == '>') {
          return make(Kind::RDICT, p + 2);
        }
        // Does not return, so a single ">" cannot fall through into the string case.
        unexpected_character(p);
      case '(': {
        Token t = make(Kind::STRING, p + 1);
        common::lex_literal_string(buf_, P.strings, t.text);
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
}

// Without comments, "%" starts the header line, the binary comment line or the end-of-file
// marker, nothing else.
template <const lexercore::Policy& P>
Token Lexercore<P>::lex_percent() {
  const std::string_view in = buf_.in;
  const size_t p = buf_.start;
  const std::string_view rest = in.substr(p);
  // Index 7 is the minor digit, and the size test ensures a byte after it. "%PDF-1.4" followed by
  // LF gives a VERSION with value 4; a digit above 7, or a missing end of line, ends in the
  // unexpected character below.
  if (rest.starts_with("%PDF-1.") && rest.size() > 8 && rest[7] >= '0' && rest[7] <= '7') {
    if (const size_t end = eol_end(in, p + 8); end != 0) {
      Token t = make(Kind::VERSION, end);
      t.value = BoundedInt::of_int(rest[7] - '0');
      return t;
    }
  }
  // Four bytes of 0x80 or more must follow the "%", then an end of line at once; a longer comment
  // line is refused.
  if (rest.size() > 5 && is_high(rest[1]) && is_high(rest[2]) && is_high(rest[3]) &&
      is_high(rest[4])) {
    if (const size_t end = eol_end(in, p + 5); end != 0) {
      return make(Kind::NOTASCII, end);
    }
  }
  if (rest.starts_with("%%EOF")) {
    const size_t end = eol_end(in, p + 5);
    // The marker must close the input, with at most one end of line after it. When eol_end finds
    // none it returns 0, which cannot equal in.size() here because the input holds at least these
    // five bytes.
    if (p + 5 == in.size() || end == in.size()) {
      return make(Kind::EOFMARKER, in.size());
    }
  }
  unexpected_character(p);
}

template <const lexercore::Policy& P>
Token Lexercore<P>::lex_number() {
  const std::string_view in = buf_.in;
  const size_t start = buf_.start;
  const common::NumberScan scan = common::scan_number(in, start);
  const std::string_view text = in.substr(start, scan.end - start);
  // The first two cases throw and Real returns, so only integers go on past the switch.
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
  if (P.sized_uints && !scan.has_sign) {
    // The digits are counted as written, leading zeros included: "00016" is a UINT5, "0000000016"
    // a UINT10 and "16" a UINT. A signed number never gets here and becomes an INT even under the
    // strict policy.
    const Kind kind = text.size() == 5    ? Kind::UINT5
                      : text.size() == 10 ? Kind::UINT10
                                          : Kind::UINT;
    Token t = make(kind, scan.end);
    t.value = BoundedInt::uint_of_string(text);
    return t;
  }
  Token t = make(Kind::INT, scan.end);
  t.value = BoundedInt::int_of_string(text);
  return t;
}

template <const lexercore::Policy& P>
Token Lexercore<P>::lex_word() {
  const std::string_view in = buf_.in;
  const size_t start = buf_.start;
  // The whole run of letters and digits is taken before the lookup, so "objx" is one unknown word,
  // not "obj" followed by "x".
  const size_t end = common::skip_alnum(in, start);
  const std::string_view word = in.substr(start, end - start);
  // Unrolled, each comparison is against a constant: nearly every object and reference has a
  // keyword.
#pragma GCC unroll 16
  for (const lexercore::Keyword& k : P.keywords) {
    if (k.word != word) {
      continue;
    }
    if (k.kind == Kind::XREF) {
      if (const size_t eol = eol_end(in, end); eol != 0) {
        return make(Kind::XREF, eol);
      }
    } else if (k.kind == Kind::STREAM) {
      // A lone CR after "stream" is not accepted, as it would leave unclear whether the data
      // begins with the next byte.
      if (end < in.size() && in[end] == '\n') {
        return lex_stream(end + 1);
      }
      if (end + 1 < in.size() && in[end] == '\r' && in[end + 1] == '\n') {
        return lex_stream(end + 2);
      }
    } else {
      Token t = make(k.kind, end);
      t.flag = k.flag;
      return t;
    }
    // Reached when "xref" or "stream" lacks its end of line. No other keyword can match, so the
    // word is reported as unexpected.
    break;
  }
  fail(start, "unexpected word");
}

// The strict grammar compares the data with Length itself, so the data runs to the first
// "endstream" whatever Length says; the relaxed grammar reads it by Length and gets its offset.
template <const lexercore::Policy& P>
Token Lexercore<P>::lex_stream(size_t data) {
  if constexpr (P.stream_data) {
    const std::string_view in = buf_.in;
    const size_t found = in.find(kEndstream, data);
    if (found == std::string_view::npos) {
      fail(in.size(), "stream is not terminated at end of file");
    }
    const size_t after = found + kEndstream.size();
    // The search stops at the first occurrence even inside a longer word, so data containing
    // "endstreams" fails here rather than running on to a later keyword.
    if (after < in.size() && is_alnum(in[after])) {
      fail(after, "unexpected word");
    }
    Token t = make(Kind::STREAM, after);
    // An end of line just before "endstream" stays in the text, since the cut is made exactly at
    // the keyword.
    t.text.assign(in.substr(data, found - data));
    return t;
  } else {
    // pos stops at the first data byte. Whoever drives the lexer must deal with the data before
    // asking for another token, or its bytes would be lexed as syntax.
    Token t = make(Kind::STREAM, data);
    t.value = buf_.offset_of(data);
    return t;
  }
}

// The member definitions live in this source file, so other files can link only against these two
// instantiations. Instantiating token() brings in the private helpers it calls.
template Token Lexercore<lexercore::kStrict>::token();
template Token Lexercore<lexercore::kRelaxed>::token();

}  // namespace morvane
