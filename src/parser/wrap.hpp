// The syntax wrapper every grammar runs through: it turns grammar, lexing and integer failures
// into PDF errors positioned in the caller's context, plus the helpers that raise those errors.
#pragma once

#include <optional>
#include <string>
#include <type_traits>
#include <utility>

#include "parser/common.hpp"
#include "parser/relaxed/lexer.hpp"
#include "parser/strictlexer.hpp"
#include "util/boundedint.hpp"
#include "util/errors.hpp"

namespace morvane {

// Thrown by a grammar on a token it does not expect, with that token's offset (in the lexer's
// coordinates) when the grammar knows it; without one the wrapper takes the lexer's current
// lexeme. A wrapper always turns it into its positioned "Syntax error"; should one ever escape,
// it still reads as a PDF error.
class SyntaxFailure : public PDFError {
 public:
  explicit SyntaxFailure(std::optional<BoundedInt> at = std::nullopt)
      : PDFError("Syntax error"), offset(at) {}

  std::optional<BoundedInt> offset;
};

namespace wrap {

// Each throws a PDFError with the context's position (if it has one) advanced by `offset`.
// "Syntax error".
[[noreturn]] void raise_syntax(const Ctxt& ctxt, BoundedInt offset);
// "Syntax error in content stream".
[[noreturn]] void raise_syntax_content(const Ctxt& ctxt, BoundedInt offset);
// "Lexing error : %s".
[[noreturn]] void raise_lexer(const Ctxt& ctxt, const std::string& message, BoundedInt offset);
// "Lexing error : integer error : %s".
[[noreturn]] void raise_integer(const Ctxt& ctxt, const std::string& message, BoundedInt offset);
// The message with the context as it is.
[[noreturn]] void raise_pdf(const Ctxt& ctxt, const std::string& message);

// Runs entry() and converts its failures, checked in this order:
// 1. SyntaxFailure: raise_syntax (or raise_syntax_content) at the failing token, else at the
//    lexeme given by current();
// 2. LexingError: raise_lexer at the failure's offset;
// 3. IntegerError: raise_integer at current();
// 4. a PDFError with the empty context: raise_pdf with the wrapper's context;
// 5. anything else passes unchanged.
// Offsets carried by tokens and LexingErrors are in the lexer's coordinates; `base` (the lexer's
// base) is taken off, so the context's position must be where the lexer's input starts.
// current() gives the current lexeme relative to that start.
template <typename Entry, typename Current>
auto run(Entry&& entry, const Ctxt& ctxt, bool content, BoundedInt base, Current&& current)
    -> decltype(entry()) {
  try {
    return entry();
  } catch (const SyntaxFailure& e) {
    const BoundedInt at = e.offset ? *e.offset - base : current();
    if (content) {
      raise_syntax_content(ctxt, at);
    }
    raise_syntax(ctxt, at);
  } catch (const LexingError& e) {
    raise_lexer(ctxt, e.message, e.offset - base);
  } catch (const IntegerError& e) {
    raise_integer(ctxt, e.message, current());
  } catch (const PDFError& e) {
    if (e.context == errors::ctxt_none) {
      raise_pdf(ctxt, e.message);
    }
    throw;
  }
}

// For a lexer over a Lexbuf (strict, relaxed and xref lexers): entry(lexer) inside run, the
// current lexeme taken from the lexer's buffer.
template <typename Entry, typename L>
auto wrap_lexbuf(Entry&& entry, L& lexer, const Ctxt& ctxt) -> decltype(entry(lexer)) {
  const Lexbuf& buf = std::as_const(lexer).buf();
  return run([&] { return entry(lexer); }, ctxt, false, buf.base,
             [&] { return BoundedInt::of_int64(static_cast<int64_t>(buf.start)); });
}

// The strict file grammar over the strict lexer.
template <typename Entry>
auto wrap_strictparser(Entry&& entry, Strictlexer& lexer, const Ctxt& ctxt)
    -> decltype(entry(lexer)) {
  return wrap_lexbuf(std::forward<Entry>(entry), lexer, ctxt);
}

// The relaxed object grammar over the relaxed lexer.
template <typename Entry>
auto wrap_parser(Entry&& entry, Lexer& lexer, const Ctxt& ctxt) -> decltype(entry(lexer)) {
  return wrap_lexbuf(std::forward<Entry>(entry), lexer, ctxt);
}

// The cross-reference grammar over its own lexer, which exposes its Lexbuf as buf().
template <typename Entry, typename XrefLexer>
auto wrap_xrefparser(Entry&& entry, XrefLexer& lexer, const Ctxt& ctxt) -> decltype(entry(lexer)) {
  return wrap_lexbuf(std::forward<Entry>(entry), lexer, ctxt);
}

// The content-stream grammar: entry(lexer), with getpos() giving the offset (from the start of
// the content, a BoundedInt) of the token at which the grammar stands. Syntax failures read "Syntax
// error in content stream"; the content's offsets start at 0.
template <typename Entry, typename ContentLexer, typename Getpos>
auto wrap_contentparser(Entry&& entry, ContentLexer& lexer, Getpos&& getpos, const Ctxt& ctxt)
    -> decltype(entry(lexer)) {
  return run([&] { return entry(lexer); }, ctxt, true, BoundedInt{},
             [&]() -> BoundedInt { return getpos(); });
}

}  // namespace wrap

}  // namespace morvane
