// The lexing buffer every hand-written lexer runs over, the byte classes and sub-lexers that the
// strict and relaxed lexers share, and reading exact byte ranges of the in-memory file.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "util/boundedint.hpp"

namespace morvane {

// Bytes being lexed (not owned: the caller keeps them alive while tokens are read), where they sit
// in the caller's coordinates (`base`: a file offset, or an offset inside decoded data), the next
// byte to read and the first byte of the current lexeme, both indexes into `in`.
struct Lexbuf {
  std::string_view in;
  BoundedInt base;
  size_t pos = 0;
  size_t start = 0;

  // base + at; IntegerError when that leaves the bounded range.
  BoundedInt offset_of(size_t at) const {
    return base + BoundedInt::of_int64(static_cast<int64_t>(at));
  }

  BoundedInt lexeme_offset() const { return offset_of(start); }
};

namespace common {

// Moves buf.pos back by n bytes. Throws std::invalid_argument "index out of bounds" when fewer than
// n bytes were consumed.
void rewind(Lexbuf& buf, size_t n);

// Exactly `length` bytes of input at `offset`, viewed in place. A range that runs past the end of
// the input is a short read: std::out_of_range "End_of_file"; a negative offset or length is
// std::invalid_argument "index out of bounds". Both are program faults, since callers check
// ranges against the file length first.
std::string_view input_substr(std::string_view input, BoundedInt offset, BoundedInt length);

// Byte classes of both lexers, one bit each in kByteClass.
inline constexpr uint8_t kDigit = 1;
inline constexpr uint8_t kLetter = 2;
inline constexpr uint8_t kHexDigit = 4;
inline constexpr uint8_t kOctalDigit = 8;
// Ends a name (NUL, tab, LF, FF, CR, space and % ( ) / < > [ ] { }).
inline constexpr uint8_t kDelimiter = 16;
// Added to a name as it is: 0x21..0x7E except delimiters and "#".
inline constexpr uint8_t kNameRegular = 32;
// Stops the run of plain bytes inside a literal string: ( ) \ CR LF.
inline constexpr uint8_t kStringSpecial = 64;

constexpr std::array<uint8_t, 256> make_byte_classes() {
  std::array<uint8_t, 256> t{};
  for (int c = 0; c < 256; ++c) {
    uint8_t f = 0;
    if (c >= '0' && c <= '9') {
      f |= kDigit | kHexDigit;
    }
    if (c >= '0' && c <= '7') {
      f |= kOctalDigit;
    }
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) {
      f |= kLetter;
    }
    if ((c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')) {
      f |= kHexDigit;
    }
    switch (c) {
      case 0x00:
      case '\t':
      case '\n':
      case 0x0C:
      case '\r':
      case ' ':
      case '%':
      case '(':
      case ')':
      case '/':
      case '<':
      case '>':
      case '[':
      case ']':
      case '{':
      case '}':
        f |= kDelimiter;
        break;
      default:
        break;
    }
    if (c >= 0x21 && c <= 0x7E && (f & kDelimiter) == 0 && c != '#') {
      f |= kNameRegular;
    }
    if (c == '(' || c == ')' || c == '\\' || c == '\r' || c == '\n') {
      f |= kStringSpecial;
    }
    t[static_cast<size_t>(c)] = f;
  }
  return t;
}

inline constexpr std::array<uint8_t, 256> kByteClass = make_byte_classes();

inline bool has_class(char c, uint8_t cls) {
  return (kByteClass[static_cast<unsigned char>(c)] & cls) != 0;
}

// Value of a byte already known to be a hexadecimal digit.
inline int hex_value(char c) {
  const auto u = static_cast<unsigned char>(c);
  return u <= '9' ? u - '0' : (u | 0x20) - 'a' + 10;
}

// "<prefix>0x%x" with the byte in lower-case hexadecimal.
std::string byte_message(std::string_view prefix, char c);

// The two dialects of the sub-lexers below.
enum class Dialect : uint8_t { Strict, Relaxed };

// Sub-lexers, each entered with buf.pos just after the opening byte and left with buf.pos after
// the construct. They append the decoded bytes to out and throw LexingError at the offending
// byte (or at the end of the input when it ends the construct too early).

// Literal string after "(": nesting, end-of-line normalisation and escapes. The relaxed dialect
// also accepts octal escapes of one or two digits.
void lex_literal_string(Lexbuf& buf, Dialect dialect, std::string& out);

// Hexadecimal string after "<". The relaxed dialect also skips NUL and form feed and pads a final
// lone digit with 0.
void lex_hex_string(Lexbuf& buf, Dialect dialect, std::string& out);

// Name after "/": stops before the first delimiter. A byte outside 0x21..0x7E is a warning when
// the parameter allow_nonascii_in_names is on, a LexingError otherwise.
void lex_name(Lexbuf& buf, std::string& out);

// Shape of the lexeme starting at a sign, a dot or a digit, by longest match: an integer (sign?
// digits), a real (sign? digits "." digits? or sign? "." digits), a word (digits then a letter,
// then letters and digits), or nothing (a sign or "." alone). `end` is the index after the lexeme.
struct NumberScan {
  enum class Shape : uint8_t { Integer, Real, Word, None };
  Shape shape;
  size_t end;
  bool has_sign;
};

NumberScan scan_number(std::string_view in, size_t from);

// Scans a run of letters and digits starting at `from`; returns the index just after it.
inline size_t skip_alnum(std::string_view in, size_t from) {
  while (from < in.size() && has_class(in[from], kDigit | kLetter)) {
    ++from;
  }
  return from;
}

}  // namespace common

}  // namespace morvane
