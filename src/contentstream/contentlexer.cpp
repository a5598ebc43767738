#include "contentstream/contentlexer.hpp"

#include <algorithm>
#include <array>
#include <utility>

#include "util/errors.hpp"

namespace morvane {

namespace {

using common::has_class;
using common::kDelimiter;
using common::kDigit;
using common::kLetter;
using common::kNameRegular;
using contentlexer::Kind;
using contentlexer::Token;

constexpr bool is_white(char c) {
  switch (c) {
    case '\0':
    case '\t':
    case '\n':
    case '\f':
    case '\r':
    case ' ':
      return true;
    default:
      return false;
  }
}

// ---- Keyword lookup: a word of one to three bytes packed with its length into a 32-bit key,
// found in a small open-addressed table built at compile time. ----

constexpr uint32_t pack(std::string_view w) {
  if (w.empty() || w.size() > 3) {
    return 0;
  }
  auto v = static_cast<uint32_t>(w.size());
  for (const char ch : w) {
    v = v << 8 | static_cast<unsigned char>(ch);
  }
  return v;
}

constexpr size_t kSlots = 256;

constexpr size_t slot_of(uint32_t key) {
  return static_cast<size_t>((key * 2654435761U) >> 24) % kSlots;
}

struct Slot {
  uint32_t key = 0;
  Keyword keyword = Keyword::q;
};

constexpr std::array<Slot, kSlots> make_keyword_table() {
  std::array<Slot, kSlots> t{};
  for (size_t i = 0; i < kKeywords; ++i) {
    const uint32_t key = pack(kKeywordText[i]);
    size_t at = slot_of(key);
    while (t[at].key != 0) {
      at = (at + 1) % kSlots;
    }
    t[at] = {key, static_cast<Keyword>(i)};
  }
  return t;
}

constexpr std::array<Slot, kSlots> kKeywordTable = make_keyword_table();

// The keyword spelled w, if any.
bool find_keyword(std::string_view w, Keyword& out) {
  const uint32_t key = pack(w);
  if (key == 0) {
    return false;
  }
  for (size_t at = slot_of(key);; at = (at + 1) % kSlots) {
    const Slot& s = kKeywordTable[at];
    if (s.key == key) {
      out = s.keyword;
      return true;
    }
    if (s.key == 0) {
      return false;
    }
  }
}

// Every keyword is found, and no two share a key.
constexpr bool keyword_table_is_sound() {
  for (size_t i = 0; i < kKeywords; ++i) {
    const uint32_t key = pack(kKeywordText[i]);
    if (key == 0) {
      return false;
    }
    size_t found = 0;
    for (const Slot& s : kKeywordTable) {
      found += s.key == key ? 1 : 0;
    }
    if (found != 1) {
      return false;
    }
  }
  return true;
}

static_assert(keyword_table_is_sound());

}  // namespace

std::string_view Textstore::keep(std::string_view text) {
  ++texts_;
  if (text.empty()) {
    return {};
  }
  // A chunk is filled within its capacity only, so its bytes never move.
  if (chunks_.empty() || chunks_.back().capacity() - chunks_.back().size() < text.size()) {
    chunks_.emplace_back().reserve(std::max(kChunk, text.size()));
  }
  std::string& chunk = chunks_.back();
  const size_t at = chunk.size();
  chunk.append(text);
  return std::string_view(chunk).substr(at);
}

Token Contentlexer::make(Kind kind, size_t offset) const {
  Token t;
  t.kind = kind;
  t.offset = offset;
  return t;
}

void Contentlexer::fail(size_t at, std::string message) const {
  throw LexingError(std::move(message), buf_.offset_of(at));
}

Token Contentlexer::token() {
  const std::string_view in = buf_.in;
  size_t p = buf_.pos;
  while (p < in.size() && is_white(in[p])) {
    ++p;
  }
  buf_.start = p;
  buf_.pos = p;
  if (p >= in.size()) {
    return make(Kind::End, in.size());
  }
  const char ch = in[p];
  switch (ch) {
    case '(':
      return lex_literal_string();
    case '<':
      if (p + 1 < in.size() && in[p + 1] == '<') {
        buf_.pos = p + 2;
        return make(Kind::DictOpen, p);
      }
      return lex_hex_string();
    case '>':
      if (p + 1 < in.size() && in[p + 1] == '>') {
        buf_.pos = p + 2;
        return make(Kind::DictClose, p);
      }
      break;
    case '[':
      buf_.pos = p + 1;
      return make(Kind::ArrayOpen, p);
    case ']':
      buf_.pos = p + 1;
      return make(Kind::ArrayClose, p);
    case '/':
      return lex_name();
    case '\'':
    case '"': {
      buf_.pos = p + 1;
      Token t = make(Kind::Operator, p);
      t.keyword = ch == '\'' ? Keyword::quote : Keyword::dquote;
      return t;
    }
    case '+':
    case '-':
    case '.':
      return lex_number();
    default:
      if (has_class(ch, kDigit)) {
        return lex_number();
      }
      if (has_class(ch, kLetter)) {
        return lex_word();
      }
      break;
  }
  fail(p, common::byte_message("unexpected character in content stream : ", ch));
}

Token Contentlexer::lex_number() {
  const std::string_view in = buf_.in;
  const size_t start = buf_.start;
  const common::NumberScan scan = common::scan_number(in, start);
  switch (scan.shape) {
    case common::NumberScan::Shape::Word:
      fail(start, "unexpected word");
    case common::NumberScan::Shape::None:
      fail(start, common::byte_message("unexpected character in content stream : ", in[start]));
    case common::NumberScan::Shape::Real: {
      buf_.pos = scan.end;
      Token t = make(Kind::Real, start);
      t.text = in.substr(start, scan.end - start);
      return t;
    }
    case common::NumberScan::Shape::Integer:
      break;
  }
  buf_.pos = scan.end;
  Token t = make(Kind::Integer, start);
  const std::string_view text = in.substr(start, scan.end - start);
  size_t p = scan.has_sign ? 1 : 0;
  const bool negative = text[0] == '-';
  int64_t v = 0;
  // Up to ten digits cannot overflow 64 bits; the bounded range is checked once at the end.
  if (text.size() - p <= 10) {
    for (; p < text.size(); ++p) {
      v = v * 10 + (text[p] - '0');
    }
    v = negative ? -v : v;
    if (v >= BoundedInt::kMin && v <= BoundedInt::kMax) {
      t.value = BoundedInt::of_int64(v);
      return t;
    }
  }
  try {
    t.value = BoundedInt::int_of_string(text);
  } catch (const IntegerError& e) {
    fail(start, "integer error in content stream : " + e.message);
  }
  return t;
}

Token Contentlexer::lex_word() {
  const std::string_view in = buf_.in;
  const size_t start = buf_.start;
  const size_t end = common::skip_alnum(in, start);
  const std::string_view word = in.substr(start, end - start);
  Keyword keyword = Keyword::q;
  // f*, B*, b*, W* and T* outmatch the word before their star.
  if (end < in.size() && in[end] == '*' &&
      find_keyword(in.substr(start, end + 1 - start), keyword)) {
    buf_.pos = end + 1;
    Token t = make(Kind::Operator, start);
    t.keyword = keyword;
    return t;
  }
  buf_.pos = end;
  if (find_keyword(word, keyword)) {
    Token t = make(Kind::Operator, start);
    t.keyword = keyword;
    return t;
  }
  if (word == "true" || word == "false") {
    Token t = make(Kind::Bool, start);
    t.flag = word == "true";
    return t;
  }
  if (word == "null") {
    return make(Kind::Null, start);
  }
  if (word == "ID" && end < in.size() && is_white(in[end])) {
    return lex_inline_image(end + 1);
  }
  fail(start, "unexpected word");
}

// The data runs to the first "EI", wherever it lies, even inside binary image bytes: no length
// from the image dictionary is trusted.
Token Contentlexer::lex_inline_image(size_t data) {
  const std::string_view in = buf_.in;
  const size_t e = in.find("EI", data);
  if (e == std::string_view::npos) {
    fail(in.size(), "inline image is not terminated at end of content stream");
  }
  // EI glued to a letter or digit is a word, not the end of the data.
  if (e + 2 < in.size() && has_class(in[e + 2], kDigit | kLetter)) {
    fail(e, "unexpected word");
  }
  buf_.pos = e + 2;
  Token t = make(Kind::InlineImage, e);
  t.text = in.substr(data, e - data);
  return t;
}

// Without escapes or carriage returns the bytes are the content between the outer parentheses,
// viewed in place; otherwise the shared string lexer decodes a copy.
Token Contentlexer::lex_literal_string() {
  const std::string_view in = buf_.in;
  const size_t body = buf_.start + 1;
  size_t depth = 1;
  for (size_t p = body; p < in.size(); ++p) {
    const char ch = in[p];
    if (ch == '(') {
      ++depth;
    } else if (ch == ')') {
      if (--depth == 0) {
        buf_.pos = p + 1;
        Token t = make(Kind::String, p);
        t.text = in.substr(body, p - body);
        return t;
      }
    } else if (ch == '\\' || ch == '\r') {
      break;
    }
  }
  buf_.pos = body;
  scratch_.clear();
  common::lex_literal_string(buf_, common::Dialect::Relaxed, scratch_);
  Token t = make(Kind::String, buf_.pos - 1);
  t.text = store_.keep(scratch_);
  return t;
}

Token Contentlexer::lex_hex_string() {
  buf_.pos = buf_.start + 1;
  scratch_.clear();
  common::lex_hex_string(buf_, common::Dialect::Relaxed, scratch_);
  Token t = make(Kind::String, buf_.pos - 1);
  t.text = store_.keep(scratch_);
  return t;
}

// Without "#" escapes or bytes outside 0x21..0x7E the name is viewed in place; otherwise the
// shared name lexer decodes a copy (and warns about such bytes when they are allowed).
Token Contentlexer::lex_name() {
  const std::string_view in = buf_.in;
  const size_t body = buf_.start + 1;
  size_t p = body;
  while (p < in.size() && has_class(in[p], kNameRegular)) {
    ++p;
  }
  if (p >= in.size() || has_class(in[p], kDelimiter)) {
    buf_.pos = p;
    Token t = make(Kind::Name, p);
    t.text = in.substr(body, p - body);
    return t;
  }
  buf_.pos = body;
  scratch_.clear();
  common::lex_name(buf_, scratch_);
  Token t = make(Kind::Name, buf_.pos);
  t.text = store_.keep(scratch_);
  return t;
}

}  // namespace morvane
