// The grammar of textual cross-reference lines and of the lines around "startxref". Each entry
// reads from the lexer's current position and runs through the syntax wrapper, so failures are
// PDF errors positioned in the given context (whose position is where the lexer's input starts).
#pragma once

#include <utility>

#include "parser/relaxed/xreflexer.hpp"
#include "util/errors.hpp"

namespace morvane::xrefparser {

struct Entry {
  BoundedInt offset;
  bool in_use = false;
};

// "%PDF-1.x" and its end of line: (major, minor).
std::pair<int, int> version(Xreflexer& lexer, const Ctxt& ctxt);
// Only line breaks to the end (false), or "%%EOF" then only line breaks (true).
bool eofmarker(Xreflexer& lexer, const Ctxt& ctxt);
// A number, a line break, then the eofmarker form.
void startxref2(Xreflexer& lexer, const Ctxt& ctxt);
// "startxref", a line break, a number, a line break, then the eofmarker form: the number.
BoundedInt startxref(Xreflexer& lexer, const Ctxt& ctxt);
// "xref" and its line break.
void xref(Xreflexer& lexer, const Ctxt& ctxt);
// "first count" and its line break.
std::pair<BoundedInt, BoundedInt> xrefsection(Xreflexer& lexer, const Ctxt& ctxt);
// One 20-byte entry: (generation, entry).
std::pair<BoundedInt, Entry> xrefentry(Xreflexer& lexer, const Ctxt& ctxt);
// Spaces and line breaks, then "trailer".
void trailer(Xreflexer& lexer, const Ctxt& ctxt);

}  // namespace morvane::xrefparser
