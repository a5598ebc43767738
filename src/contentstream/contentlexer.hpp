// The lexer of content streams: decoded content to tokens, each with its offset in the content;
// texts are viewed in place and copied only when escapes or hexadecimal digits must be decoded.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>

#include "contentstream/command.hpp"
#include "parser/common.hpp"
#include "util/boundedint.hpp"

namespace morvane {

// Decoded copies of the strings and names that could not be viewed in the content, packed into
// chunks that never move (neither when more are kept nor when the store itself is moved), so
// the views it hands out stay valid as long as the store lives.
class Textstore {
 public:
  // A copy of text, viewed where it is kept.
  std::string_view keep(std::string_view text);

  // How many texts were kept.
  size_t texts() const { return texts_; }

  // Drops every text kept: the views handed out so far must not be used any more.
  void clear() {
    chunks_.clear();
    texts_ = 0;
  }

 private:
  static constexpr size_t kChunk = 16384;

  std::deque<std::string> chunks_;
  size_t texts_ = 0;
};

namespace contentlexer {

enum class Kind : uint8_t {
  Integer,
  Real,
  String,  // literal and hexadecimal strings alike
  Name,
  Bool,
  Null,
  ArrayOpen,
  ArrayClose,
  DictOpen,
  DictClose,
  Operator,
  InlineImage,
  End,
};

struct Token {
  Kind kind = Kind::End;
  // Operator: which one.
  Keyword keyword = Keyword::q;
  // Bool: the value.
  bool flag = false;
  // Where the last piece read for the token starts, from the start of the content: the first
  // byte of a number, keyword or delimiter; the closing ")" or ">" of a string; the byte that
  // ended a name (or the content's length); the "E" of the "EI" after inline image data.
  size_t offset = 0;
  // Integer: the value.
  BoundedInt value;
  // Real: its text; String: its bytes; Name: without the slash; InlineImage: the data. A view
  // into the content or into the lexer's store.
  std::string_view text;
};

}  // namespace contentlexer

class Contentlexer {
 public:
  // Lexes `content`; decoded copies go to `store`. Both must outlive the tokens.
  Contentlexer(std::string_view content, Textstore& store) : buf_{content, {}}, store_(store) {}

  // The next token, End at the end of the content (and on every later call). Failures are
  // LexingError at the offending byte (offsets from the start of the content); a name with a
  // byte outside 0x21..0x7E is a warning instead when allow_nonascii_in_names is on.
  contentlexer::Token token();

 private:
  contentlexer::Token make(contentlexer::Kind kind, size_t offset) const;
  contentlexer::Token lex_number();
  contentlexer::Token lex_word();
  contentlexer::Token lex_inline_image(size_t data);
  contentlexer::Token lex_literal_string();
  contentlexer::Token lex_hex_string();
  contentlexer::Token lex_name();
  [[noreturn]] void fail(size_t at, std::string message) const;

  Lexbuf buf_;
  Textstore& store_;
  // Where the shared sub-lexers decode, before the bytes are kept in the store.
  std::string scratch_;
};

}  // namespace morvane
