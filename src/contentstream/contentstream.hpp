// Content streams as a whole: the tokens and commands of decoded content, the checks of one
// content, of one stream object, and of every stream that type inference found to be content.
#pragma once

#include <string_view>
#include <vector>

#include "contentstream/command.hpp"
#include "contentstream/contentlexer.hpp"
#include "data/document.hpp"
#include "type/type.hpp"
#include "util/errors.hpp"
#include "util/faults.hpp"
#include "util/key.hpp"

namespace morvane {

// Tokens of one content, with the decoded copies some of them view.
struct Contenttokens {
  std::vector<contentlexer::Token> tokens;
  Textstore store;
};

// Commands of one content in stream order. Their texts view the content (which the caller keeps
// alive as long as the commands) or the store, which moves with the list.
struct Commandlist {
  std::vector<Command> commands;
  Textstore store;
};

namespace contentstream {

// Every token of the content with its offset, last token first, without the end of input.
// Lexing failures are LexingErrors carrying the offset in the content.
Contenttokens get_tokens(std::string_view content);

// The commands of the content. Lexing failures pass unchanged (offset in the content, no
// stream named); a syntax error is PDFError "Syntax error in content stream" with ctxt's
// position advanced by the failing token's offset; a repeated dictionary key in an operand is
// the PDFError (or warning) of dict_add, with ctxt.
Commandlist parse_commands(std::string_view content, const Ctxt& ctxt);

// Parses the content (errors positioned with ctxt_pos), runs the state machine and the q/Q
// balance (errors and warnings with ctxt_obj), and lists the resources it needs on the debug
// trace.
void check_content(std::string_view content, bool is_font3, const Ctxt& ctxt_obj,
                   const Ctxt& ctxt_pos);

// Checks the stream object `key` of the document: decodes it (strictly) and checks its content.
// An object that is not a stream, or is missing, is PDFError "Expected a stream for object of
// type \"content_stream\"".
void check_stream(const Document& doc, const Key& key, bool is_font3);

// Checks, in key order, every object typed as the stream class "content_stream" or
// "xobject_form", and as a Type 3 glyph description every one typed "content_stream_font3".
// The first error ends the check. With a collector (--all-errors) every stream is checked: the
// first fault of each is reported to it (a fault inside the content with the stream and the
// offset in its decoded content as detail) and the next stream is checked. There the content is
// checked as it is read, in memory that does not grow with it.
void check(const Document& doc, const Typemap& types, Faults* faults = nullptr);

}  // namespace contentstream

}  // namespace morvane
