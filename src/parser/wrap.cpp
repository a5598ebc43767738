/*
 * Builds the positioned errors that the wrapper's catch clauses raise: the first four advance the
 * context by the failure's offset before throwing, while raise_pdf keeps the context untouched
 * because its message arrives with no offset of its own.
 */
#include "parser/wrap.hpp"

namespace morvane::wrap {

void raise_syntax(const Ctxt& ctxt, BoundedInt offset) {
  throw PDFError("Syntax error", errors::ctxt_add_offset(ctxt, offset));
}

void raise_syntax_content(const Ctxt& ctxt, BoundedInt offset) {
  throw PDFError("Syntax error in content stream", errors::ctxt_add_offset(ctxt, offset));
}

void raise_lexer(const Ctxt& ctxt, const std::string& message, BoundedInt offset) {
  throw PDFError("Lexing error : " + message, errors::ctxt_add_offset(ctxt, offset));
}

void raise_integer(const Ctxt& ctxt, const std::string& message, BoundedInt offset) {
  throw PDFError("Lexing error : integer error : " + message,
                 errors::ctxt_add_offset(ctxt, offset));
}

void raise_pdf(const Ctxt& ctxt, const std::string& message) {
  throw PDFError(message, ctxt);
}

}  // namespace morvane::wrap
