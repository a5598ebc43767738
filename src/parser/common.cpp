/*
 * Decodes strings and names and classifies numbers for both dialects. Each sub-lexer copies
 * buf.pos into a local index, appends decoded bytes to out as it goes, and stores the index back
 * only on success; after a LexingError buf.pos is therefore unmoved, while out may already hold
 * part of the text. Errors carry the caller's coordinates, obtained through buf.offset_of.
 * scan_number works on a bare view instead and returns the shape and end of the lexeme, leaving
 * any move of a buffer to its caller.
 */
#include "parser/common.hpp"

#include <stdexcept>

#include "params/params.hpp"
#include "parser/convert.hpp"
#include "util/errors.hpp"

namespace morvane::common {

namespace {

[[noreturn]] void fail(const Lexbuf& buf, size_t at, std::string message) {
  throw LexingError(std::move(message), buf.offset_of(at));
}

bool is_hex_space(char c, Dialect dialect) {
  switch (c) {
    case '\t':
    case '\n':
    case '\r':
    case ' ':
      return true;
    case '\0':
    case '\f':
      return dialect == Dialect::Relaxed;
    default:
      return false;
  }
}

size_t skip_hex_spaces(std::string_view in, size_t p, Dialect dialect) {
  while (p < in.size() && is_hex_space(in[p], dialect)) {
    ++p;
  }
  return p;
}

size_t skip_digits(std::string_view in, size_t p) {
  while (p < in.size() && has_class(in[p], kDigit)) {
    ++p;
  }
  return p;
}

// Decodes the escape whose backslash is at p; returns the index after it.
size_t lex_escape(const Lexbuf& buf, size_t p, Dialect dialect, std::string& out) {
  const std::string_view in = buf.in;
  if (p + 1 >= in.size()) {
    fail(buf, p, "invalid escape sequence in string context");
  }
  const char c = in[p + 1];
  switch (c) {
    case 'n':
      out += '\n';
      return p + 2;
    case 'r':
      out += '\r';
      return p + 2;
    case 't':
      out += '\t';
      return p + 2;
    case 'b':
      out += '\b';
      return p + 2;
    case 'f':
      out += '\f';
      return p + 2;
    case '(':
    case ')':
    case '\\':
      out += c;
      return p + 2;
    case '\n':
      // A backslash before a line end joins the two lines: nothing is added to out, and CR LF
      // counts as one line end.
      return p + 2;
    case '\r':
      return p + 2 < in.size() && in[p + 2] == '\n' ? p + 3 : p + 2;
    default:
      break;
  }
  size_t digits = 0;
  // Takes at most three digits and stops at the first byte that is not octal. In "\18" only the 1
  // counts: the relaxed dialect adds byte 1 and leaves the 8 as plain text, the strict one fails.
  while (digits < 3 && p + 1 + digits < in.size() && has_class(in[p + 1 + digits], kOctalDigit)) {
    ++digits;
  }
  const char* d = in.data() + p + 1;
  if (digits == 3) {
    // Three octal digits can express up to 511, more than a byte holds; a ConvertError is reported
    // at the backslash.
    try {
      out += convert::char_of_octal3(d[0], d[1], d[2]);
    } catch (const ConvertError& e) {
      fail(buf, p, "invalid octal escape in string context (" + e.message + ")");
    }
    return p + 4;
  }
  if (digits > 0 && dialect == Dialect::Relaxed) {
    out += digits == 2 ? convert::char_of_octal2(d[0], d[1]) : convert::char_of_octal1(d[0]);
    return p + 1 + digits;
  }
  fail(buf, p, "invalid escape sequence in string context");
}

}  // namespace

void rewind(Lexbuf& buf, size_t n) {
  // Checked first because the unsigned subtraction would wrap round.
  if (n > buf.pos) {
    throw std::invalid_argument("index out of bounds");
  }
  buf.pos -= n;
}

std::string_view input_substr(std::string_view input, BoundedInt offset, BoundedInt length) {
  if (offset.value() < 0 || length.value() < 0) {
    throw std::invalid_argument("index out of bounds");
  }
  // An empty range is answered before the bounds test, so it succeeds even at an offset beyond the
  // input.
  if (length.value() == 0) {
    return {};
  }
  const auto off = static_cast<size_t>(offset.value());
  const auto len = static_cast<size_t>(length.value());
  // Written as a subtraction so that off + len is never formed; the first test keeps it from
  // wrapping. With 10 bytes and offset 8, a length of 3 exceeds the 2 left and throws.
  if (off > input.size() || len > input.size() - off) {
    throw std::out_of_range("End_of_file");
  }
  return input.substr(off, len);
}

std::string byte_message(std::string_view prefix, char c) {
  constexpr std::string_view kHex = "0123456789abcdef";
  const auto u = static_cast<unsigned char>(c);
  std::string s(prefix);
  s += "0x";
  // No leading zero: byte 10 prints as 0xa, byte 31 as 0x1f.
  if (u >= 16) {
    s += kHex[u >> 4];
  }
  s += kHex[u & 15];
  return s;
}

// The byte at from is read without a test, so from must be below in.size().
NumberScan scan_number(std::string_view in, size_t from) {
  size_t p = from;
  const bool has_sign = in[p] == '+' || in[p] == '-';
  if (has_sign) {
    ++p;
  }
  const size_t int_end = skip_digits(in, p);
  const bool int_digits = int_end > p;
  // A sign rules out a word: "12ab" is one Word, whereas "+12ab" is the Integer "+12" with "ab"
  // left over.
  if (!has_sign && int_digits && int_end < in.size() && has_class(in[int_end], kLetter)) {
    return {NumberScan::Shape::Word, skip_alnum(in, int_end), false};
  }
  if (int_end < in.size() && in[int_end] == '.') {
    const size_t frac_end = skip_digits(in, int_end + 1);
    // One side of the dot must have digits: "4." and ".5" are reals. A lone "." or "+." falls
    // through to None, which consumes just the first byte.
    if (int_digits || frac_end > int_end + 1) {
      return {NumberScan::Shape::Real, frac_end, has_sign};
    }
  }
  if (int_digits) {
    return {NumberScan::Shape::Integer, int_end, has_sign};
  }
  return {NumberScan::Shape::None, from + 1, has_sign};
}

void lex_literal_string(Lexbuf& buf, Dialect dialect, std::string& out) {
  const std::string_view in = buf.in;
  size_t p = buf.pos;
  // A counter, not recursion: any nesting depth costs nothing.
  size_t depth = 1;
  for (;;) {
    const size_t run = p;
    while (p < in.size() && !has_class(in[p], kStringSpecial)) {
      ++p;
    }
    out.append(in.data() + run, p - run);
    if (p >= in.size()) {
      fail(buf, in.size(), "string is not terminated at end of file");
    }
    switch (in[p]) {
      case '(':
        ++depth;
        out += '(';
        ++p;
        break;
      case ')':
        if (--depth == 0) {
          buf.pos = p + 1;
          return;
        }
        out += ')';
        ++p;
        break;
      case '\r':
        out += '\n';
        p += p + 1 < in.size() && in[p + 1] == '\n' ? 2U : 1U;
        break;
      case '\n':
        out += '\n';
        ++p;
        break;
      // Of the bytes in kStringSpecial, only the backslash is left for this case.
      default:
        p = lex_escape(buf, p, dialect, out);
        break;
    }
  }
}

void lex_hex_string(Lexbuf& buf, Dialect dialect, std::string& out) {
  const std::string_view in = buf.in;
  size_t p = buf.pos;
  for (;;) {
    p = skip_hex_spaces(in, p, dialect);
    if (p >= in.size()) {
      fail(buf, in.size(), "hexadecimal string is not terminated at end of file");
    }
    const char c = in[p];
    if (c == '>') {
      buf.pos = p + 1;
      return;
    }
    // Spaces may separate the two digits of a pair, so "4 1>" yields byte 0x41. With "414>" the
    // last 4 is alone: the relaxed dialect adds 0x40, the strict one fails at that 4.
    if (has_class(c, kHexDigit)) {
      // A digit that finds no partner is itself the offending byte, even when the string ends
      // or the partner position holds junk.
      const size_t q = skip_hex_spaces(in, p + 1, dialect);
      if (q < in.size() && has_class(in[q], kHexDigit)) {
        out += static_cast<char>(hex_value(c) * 16 + hex_value(in[q]));
        p = q + 1;
        continue;
      }
      if (dialect == Dialect::Relaxed && q < in.size() && in[q] == '>') {
        out += static_cast<char>(hex_value(c) * 16);
        buf.pos = q + 1;
        return;
      }
    }
    fail(buf, p, byte_message("unexpected character in hexadecimal string context : ", c));
  }
}

void lex_name(Lexbuf& buf, std::string& out) {
  const std::string_view in = buf.in;
  size_t p = buf.pos;
  for (;;) {
    const size_t run = p;
    while (p < in.size() && has_class(in[p], kNameRegular)) {
      ++p;
    }
    out.append(in.data() + run, p - run);
    // A delimiter or the end of input right at the start gives an empty name, not an error.
    if (p >= in.size() || has_class(in[p], kDelimiter)) {
      break;
    }
    const char c = in[p];
    if (c == '#') {
      if (p + 2 >= in.size() || !has_class(in[p + 1], kHexDigit) ||
          !has_class(in[p + 2], kHexDigit)) {
        fail(buf, p, "invalid escape sequence in name context");
      }
      const int v = hex_value(in[p + 1]) * 16 + hex_value(in[p + 2]);
      if (v == 0) {
        fail(buf, p, "null character in escape sequence in name context");
      }
      // The decoded byte is added without a class test, so "#20" puts a space into the name
      // instead of ending it, and "#80" raises no non-ASCII warning.
      out += static_cast<char>(v);
      p += 3;
    } else {
      // Control bytes that are not delimiters, and 0x7F, arrive here too. When the call returns,
      // the byte is kept unchanged.
      errors::warning_or_lexing_error(global.allow_nonascii_in_names,
                                      byte_message("non-ASCII character in name context : ", c),
                                      buf.offset_of(p));
      out += c;
      ++p;
    }
  }
  buf.pos = p;
}

}  // namespace morvane::common
