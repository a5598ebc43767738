// The lexer of the strict whole-file grammar: every space, tab, CR and LF is a token, the header,
// binary comment, xref and %%EOF lines are tokens of their own, and stream contents are read here.
#pragma once

#include "parser/lexercore.hpp"

namespace morvane {

namespace strictlexer {

using lexercore::Kind;
using lexercore::Token;

}  // namespace strictlexer

// token() fails with "unexpected end-of-file" at the end of the input, which a strict file never
// reaches.
using Strictlexer = Lexercore<lexercore::kStrict>;

}  // namespace morvane
