/*
 * Cuts cross-reference lines into tokens without skipping anything: spaces and line breaks are
 * tokens too, since the layout of those lines matters to the grammar. Each token() call starts at
 * buf_.pos, tries single-byte cases first, then the header, the keywords and last the digits.
 * make() then advances buf_.pos. A byte that fits none of these raises LexingError at its offset.
 */
#include "parser/relaxed/xreflexer.hpp"

#include "util/errors.hpp"

namespace morvane {

using xreflexer::Kind;
using xreflexer::Token;

Token Xreflexer::make(Kind kind, size_t end) {
  buf_.pos = end;
  Token t;
  t.kind = kind;
  t.offset = buf_.lexeme_offset();
  return t;
}

Token Xreflexer::token() {
  const std::string_view in = buf_.in;
  const size_t p = buf_.pos;
  buf_.start = p;
  // Leaves the position where it is, so later calls give END again.
  if (p >= in.size()) {
    return make(Kind::END, p);
  }
  const std::string_view rest = in.substr(p);
  const auto is_eol = [&](size_t at) {
    return at < in.size() && (in[at] == '\n' || in[at] == '\r');
  };
  switch (in[p]) {
    case '\r':
      return make(p + 1 < in.size() && in[p + 1] == '\n' ? Kind::CRLF : Kind::EOL,
                  p + 1 < in.size() && in[p + 1] == '\n' ? p + 2 : p + 1);
    case '\n':
      return make(Kind::EOL, p + 1);
    case ' ':
      // Joins the space to one following CR or LF, always two bytes. In a space followed by CR LF,
      // the LF is left over as an EOL token of its own.
      return is_eol(p + 1) ? make(Kind::SPACEEOL, p + 2) : make(Kind::SPACE, p + 1);
    // What follows the letter is not looked at, so "n" is an entry type even at the head of a
    // longer word.
    case 'n':
    case 'f': {
      Token t = make(Kind::ENTRYTYPE, p + 1);
      t.flag = in[p] == 'n';
      return t;
    }
    default:
      break;
  }
  // The size test guards the reads of rest[7] and rest[8]. Nine bytes are taken, with a single
  // line break byte: "%PDF-1.4" and CR LF gives value 4 and leaves the LF for the next call.
  if (rest.starts_with("%PDF-1.") && rest.size() >= 9 && rest[7] >= '0' && rest[7] <= '7' &&
      (rest[8] == '\n' || rest[8] == '\r')) {
    Token t = make(Kind::VERSION, p + 9);
    t.value = BoundedInt::of_int(rest[7] - '0');
    return t;
  }
  // The order is free, as no word here is the beginning of another; "startxref" does not match
  // "xref" because the test is on the first bytes.
  for (const auto& [word, kind] : {std::pair{std::string_view("xref"), Kind::XREF},
                                   std::pair{std::string_view("trailer"), Kind::TRAILER},
                                   std::pair{std::string_view("startxref"), Kind::STARTXREF},
                                   std::pair{std::string_view("%%EOF"), Kind::EOFMARKER}}) {
    if (rest.starts_with(word)) {
      return make(kind, p + word.size());
    }
  }
  if (common::has_class(in[p], common::kDigit)) {
    size_t end = p;
    while (end < in.size() && common::has_class(in[end], common::kDigit)) {
      ++end;
    }
    const size_t n = end - p;
    // The kind depends on how many digits are written, leading zeros included, not on the value:
    // "0000000015" is a UINT10 with value 15, "00000" a UINT5 and "15" a UINT.
    const Kind kind = n == 5 ? Kind::UINT5 : (n == 10 ? Kind::UINT10 : Kind::UINT);
    // The conversion fails with buf.start at the number, where the wrapper reports it.
    const BoundedInt value = BoundedInt::uint_of_string(in.substr(p, n));
    // Comes after the conversion, so buf_.pos has not moved if the number is refused.
    Token t = make(kind, end);
    t.value = value;
    return t;
  }
  throw LexingError(common::byte_message("unexpected character : ", in[p]), buf_.offset_of(p));
}

}  // namespace morvane
