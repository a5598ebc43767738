// The lexer of the relaxed object grammar: skips whitespace and comments, reads objects at any
// offset, and only reports where stream data begins (the caller reads it by its Length).
#pragma once

#include "parser/lexercore.hpp"

namespace morvane {

namespace lexer {

using lexercore::Kind;
using lexercore::Token;

}  // namespace lexer

// token() gives END at the end of the input, and again on every later call.
using Lexer = Lexercore<lexercore::kRelaxed>;

}  // namespace morvane
