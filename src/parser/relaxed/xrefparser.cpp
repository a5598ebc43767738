/*
 * Checks the sequence of tokens on each kind of cross-reference line and picks out the numbers.
 * The public functions do their work in a lambda passed to the syntax wrapper, and any token that
 * does not fit raises SyntaxFailure at its offset. They share only the lexer, which keeps its
 * place between calls, so a caller can read a section header and then its entries one after
 * another. No token is put back, so each form consumes the last one it looks at.
 */
#include "parser/relaxed/xrefparser.hpp"

#include "parser/wrap.hpp"

namespace morvane::xrefparser {

namespace {

using xreflexer::Kind;
using xreflexer::Token;

// Reads one token and fails with a syntax error at it unless it is one of the kinds.
Token expect(Xreflexer& lexer, std::initializer_list<Kind> kinds) {
  Token t = lexer.token();
  for (Kind k : kinds) {
    if (t.kind == k) {
      return t;
    }
  }
  throw SyntaxFailure(t.offset);
}

// SPACEEOL is left out on purpose of layout: where this test is used, a space before the line
// break is a syntax error.
bool is_eol(Kind k) {
  return k == Kind::EOL || k == Kind::CRLF;
}

// The lexer sorts numbers by digit count, so a free-form number such as 12345 arrives as UINT5 and
// has to be accepted along with the other kinds.
bool is_number(Kind k) {
  return k == Kind::UINT || k == Kind::UINT10 || k == Kind::UINT5;
}

// Any run of line breaks, then the end of the input; `first` is the token already read.
void eol_eof(Xreflexer& lexer, Token first) {
  while (is_eol(first.kind)) {
    first = lexer.token();
  }
  if (first.kind != Kind::END) {
    throw SyntaxFailure(first.offset);
  }
}

// The marker has to be the very first token. With a line break before "%%EOF", the second eol_eof
// call skips the break, meets the marker instead of the end and fails.
bool eofmarker_form(Xreflexer& lexer) {
  Token t = lexer.token();
  if (t.kind == Kind::EOFMARKER) {
    eol_eof(lexer, lexer.token());
    return true;
  }
  eol_eof(lexer, t);
  return false;
}

template <typename F>
auto wrapped(Xreflexer& lexer, const Ctxt& ctxt, F&& f) {
  return wrap::wrap_xrefparser(std::forward<F>(f), lexer, ctxt);
}

}  // namespace

std::pair<int, int> version(Xreflexer& lexer, const Ctxt& ctxt) {
  return wrapped(lexer, ctxt, [](Xreflexer& l) {
    const Token t = expect(l, {Kind::VERSION});
    // The major number can be fixed at 1 because the lexer makes a VERSION token only from
    // "%PDF-1.".
    return std::pair{1, t.value.to_int()};
  });
}

bool eofmarker(Xreflexer& lexer, const Ctxt& ctxt) {
  return wrapped(lexer, ctxt, [](Xreflexer& l) { return eofmarker_form(l); });
}

void startxref2(Xreflexer& lexer, const Ctxt& ctxt) {
  wrapped(lexer, ctxt, [](Xreflexer& l) {
    const Token n = l.token();
    if (!is_number(n.kind)) {
      throw SyntaxFailure(n.offset);
    }
    const Token e = l.token();
    if (!is_eol(e.kind)) {
      throw SyntaxFailure(e.offset);
    }
    // The result is dropped: the marker may be missing, but anything other than line breaks in its
    // place still fails.
    eofmarker_form(l);
  });
}

BoundedInt startxref(Xreflexer& lexer, const Ctxt& ctxt) {
  return wrapped(lexer, ctxt, [](Xreflexer& l) {
    expect(l, {Kind::STARTXREF});
    expect(l, {Kind::EOL, Kind::CRLF});
    // Any digit count will do here, unlike in the entries of the table. For "startxref", 416 and
    // "%%EOF" on three lines the result is 416.
    const Token n = expect(l, {Kind::UINT, Kind::UINT10, Kind::UINT5});
    expect(l, {Kind::EOL, Kind::CRLF});
    eofmarker_form(l);
    return n.value;
  });
}

void xref(Xreflexer& lexer, const Ctxt& ctxt) {
  wrapped(lexer, ctxt, [](Xreflexer& l) {
    expect(l, {Kind::XREF});
    expect(l, {Kind::EOL, Kind::CRLF});
  });
}

std::pair<BoundedInt, BoundedInt> xrefsection(Xreflexer& lexer, const Ctxt& ctxt) {
  return wrapped(lexer, ctxt, [](Xreflexer& l) {
    const Token first = expect(l, {Kind::UINT, Kind::UINT10, Kind::UINT5});
    expect(l, {Kind::SPACE});
    const Token count = expect(l, {Kind::UINT, Kind::UINT10, Kind::UINT5});
    // A header may end with a space before its line break, so both "0 6" and "0 6 " followed by LF
    // give the pair (0, 6).
    expect(l, {Kind::SPACEEOL, Kind::EOL, Kind::CRLF});
    return std::pair{first.value, count.value};
  });
}

std::pair<BoundedInt, Entry> xrefentry(Xreflexer& lexer, const Ctxt& ctxt) {
  return wrapped(lexer, ctxt, [](Xreflexer& l) {
    // The exact digit counts enforce the fixed layout: 10 + 1 + 5 + 1 + 1 + 2 = 20 bytes.
    // "0000000015 00000 n" with a space and LF gives generation 0 and an in-use entry at offset
    // 15.
    const Token offset = expect(l, {Kind::UINT10});
    expect(l, {Kind::SPACE});
    const Token gen = expect(l, {Kind::UINT5});
    expect(l, {Kind::SPACE});
    const Token type = expect(l, {Kind::ENTRYTYPE});
    // Both kinds are two bytes long. A bare EOL would make the entry 19 bytes and is refused.
    expect(l, {Kind::SPACEEOL, Kind::CRLF});
    return std::pair{gen.value, Entry{offset.value, type.flag}};
  });
}

void trailer(Xreflexer& lexer, const Ctxt& ctxt) {
  wrapped(lexer, ctxt, [](Xreflexer& l) {
    for (;;) {
      const Token t = l.token();
      switch (t.kind) {
        case Kind::TRAILER:
          // Returns with the lexer right after the keyword, so its position is where the reading
          // of the dictionary can begin.
          return;
        case Kind::SPACE:
        case Kind::SPACEEOL:
        case Kind::EOL:
        case Kind::CRLF:
          // Continues the outer loop, not the switch. END is not among these cases, so input
          // without "trailer" ends in an error.
          continue;
        default:
          throw SyntaxFailure(t.offset);
      }
    }
  });
}

}  // namespace morvane::xrefparser
