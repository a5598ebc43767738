// The one lexer of the strict and the relaxed object grammars: a loop over the bytes that both
// run, the tokens of both, and the policy that holds what the two tokenise differently.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "parser/common.hpp"
#include "util/boundedint.hpp"

namespace morvane {

namespace lexercore {

// The tokens of both grammars, spelled as the grammars name them (NULL_ because NULL is a standard
// macro). Each lexer makes only the tokens of its own grammar.
enum class Kind : uint8_t {
  // Both.
  INT,
  REAL,
  STRING,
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
  CR,
  // Strict only: the lines around the body, the xref entries, and every whitespace byte.
  VERSION,
  NOTASCII,
  EOFMARKER,
  XREF,
  TRAILER,
  STARTXREF,
  UINT5,
  UINT10,
  UINT,
  ENTRYTYPE,
  SPACE,
  TAB,
  LF,
  // Relaxed only.
  HEXSTRING,
  ENDSTREAM,
  END,
};

struct Token {
  Kind kind = Kind::END;
  // Start of the lexeme in the lexer's coordinates (its base plus the index in its input). A
  // relaxed ENDSTREAM that includes its end of line starts at that end of line.
  BoundedInt offset;
  // INT, UINT5, UINT10, UINT: the number; VERSION: the minor digit (the major is always 1);
  // relaxed STREAM: the offset of the first data byte, in the same coordinates.
  BoundedInt value;
  // BOOL: the value; ENTRYTYPE: true for "n" (in use), false for "f" (free).
  bool flag = false;
  // REAL: the text as written; STRING, HEXSTRING, NAME: the decoded bytes; strict STREAM: the raw
  // bytes between the end of line after "stream" and "endstream".
  std::string text;
  friend bool operator==(const Token&, const Token&) = default;
};

// A word that is a token. "xref" is one only with the end of line that follows it, "stream" only
// with an LF or CR LF after it; each then takes that end of line into its lexeme.
struct Keyword {
  std::string_view word;
  Kind kind;
  // The payload of BOOL and ENTRYTYPE.
  bool flag = false;
};

// What the two grammars tokenise differently. Everything else (delimiters, numbers, names, the
// string sub-lexers, longest match, "unexpected word" and "unexpected character") is the same.
struct Policy {
  // Space, tab, CR and LF are each a token, and NUL and form feed start no token. Otherwise NUL,
  // tab, form feed, space, LF and CR LF are skipped, a lone CR is a CR token, and an end of line
  // right before the keyword "endstream" is the start of an ENDSTREAM token.
  bool spaces_are_tokens;
  // "%" starts a comment, skipped up to the next CR or LF. Otherwise it starts only the header
  // line (VERSION), the binary comment line (NOTASCII) or the end-of-file line (EOFMARKER).
  bool comments;
  // The end of the input is an END token, again on every call; otherwise "unexpected end-of-file".
  bool end_token;
  // Literal-string escapes, and whitespace and a final lone digit in hexadecimal strings.
  common::Dialect strings;
  // The token of a hexadecimal string.
  Kind hex_string;
  // Unsigned integers are UINT5, UINT10 or UINT by their number of digits, read unsigned;
  // otherwise every integer is an INT, read signed.
  bool sized_uints;
  // STREAM takes the stream's data, up to the first "endstream", and ends after that keyword;
  // otherwise it ends after its end of line and gives only where the data begins.
  bool stream_data;
  // Every other word is "unexpected word". Most frequent first: the lookup is a scan.
  std::span<const Keyword> keywords;
};

inline constexpr Keyword kStrictKeywords[] = {
    {"R", Kind::R},
    {"obj", Kind::OBJ},
    {"endobj", Kind::ENDOBJ},
    {"n", Kind::ENTRYTYPE, true},
    {"stream", Kind::STREAM},
    {"f", Kind::ENTRYTYPE, false},
    {"null", Kind::NULL_},
    {"true", Kind::BOOL, true},
    {"false", Kind::BOOL, false},
    {"xref", Kind::XREF},
    {"trailer", Kind::TRAILER},
    {"startxref", Kind::STARTXREF},
};

inline constexpr Keyword kRelaxedKeywords[] = {
    {"R", Kind::R},
    {"obj", Kind::OBJ},
    {"endobj", Kind::ENDOBJ},
    {"stream", Kind::STREAM},
    {"endstream", Kind::ENDSTREAM},
    {"null", Kind::NULL_},
    {"true", Kind::BOOL, true},
    {"false", Kind::BOOL, false},
};

// The whole file in one pass: whitespace is syntax, nothing is skipped, stream data is read here.
inline constexpr Policy kStrict{
    .spaces_are_tokens = true,
    .comments = false,
    .end_token = false,
    .strings = common::Dialect::Strict,
    .hex_string = Kind::STRING,
    .sized_uints = true,
    .stream_data = true,
    .keywords = kStrictKeywords,
};

// One object at any offset: whitespace and comments are skipped, stream data is read by Length.
inline constexpr Policy kRelaxed{
    .spaces_are_tokens = false,
    .comments = true,
    .end_token = true,
    .strings = common::Dialect::Relaxed,
    .hex_string = Kind::HEXSTRING,
    .sized_uints = false,
    .stream_data = false,
    .keywords = kRelaxedKeywords,
};

}  // namespace lexercore

// The lexer under policy P (lexercore::kStrict or lexercore::kRelaxed, the only two built).
template <const lexercore::Policy& P>
class Lexercore {
 public:
  // Lexes `in`, whose first byte sits at `base`; `in` must outlive the lexer.
  explicit Lexercore(std::string_view in, BoundedInt base = {}) : buf_{in, base} {}

  explicit Lexercore(Lexbuf buf) : buf_(buf) {}

  // The next token. Failures: LexingError at the offending lexeme; IntegerError (from the number
  // conversion, with buf().start at the number) for a number out of the bounded range.
  lexercore::Token token();

  const Lexbuf& buf() const { return buf_; }

  Lexbuf& buf() { return buf_; }

 private:
  lexercore::Token make(lexercore::Kind kind, size_t end);
  lexercore::Token lex_percent();
  lexercore::Token lex_number();
  lexercore::Token lex_word();
  lexercore::Token lex_stream(size_t data);
  // Whether "endstream" stands at q as a keyword (not followed by a letter or digit).
  bool endstream_at(size_t q) const;
  [[noreturn]] void fail(size_t at, std::string message) const;
  [[noreturn]] void unexpected_character(size_t at) const;

  Lexbuf buf_;
};

}  // namespace morvane
