#include "contentstream/contentstream.hpp"

#include <algorithm>
#include <string>
#include <utility>

#include "contentstream/contentparser.hpp"
#include "contentstream/operator.hpp"
#include "contentstream/resources.hpp"
#include "params/params.hpp"
#include "params/print.hpp"
#include "parser/wrap.hpp"
#include "stream/pdfstream.hpp"

namespace morvane::contentstream {

namespace {

// Every token of the content in stream order, without the end of input.
std::vector<contentlexer::Token> lex(std::string_view content, Textstore& store) {
  std::vector<contentlexer::Token> tokens;
  // Real content averages well above four bytes per token: one reservation serves most streams.
  tokens.reserve(content.size() / 4 + 16);
  Contentlexer lexer(content, store);
  for (;;) {
    const contentlexer::Token t = lexer.token();
    if (t.kind == contentlexer::Kind::End) {
      return tokens;
    }
    tokens.push_back(t);
  }
}

}  // namespace

Contenttokens get_tokens(std::string_view content) {
  Contenttokens out;
  out.tokens = lex(content, out.store);
  std::reverse(out.tokens.begin(), out.tokens.end());
  return out;
}

Commandlist parse_commands(std::string_view content, const Ctxt& ctxt) {
  Commandlist out;
  const std::vector<contentlexer::Token> tokens = lex(content, out.store);
  Tokensource source(tokens);
  Contentparser parser(source, ctxt);
  out.commands = wrap::wrap_contentparser([](Contentparser& p) { return p.content(); }, parser,
                                          [&source] { return source.getpos(); }, ctxt);
  std::reverse(out.commands.begin(), out.commands.end());
  return out;
}

void check_content(std::string_view content, bool is_font3, const Ctxt& ctxt_obj,
                   const Ctxt& ctxt_pos) {
  const Commandlist list = parse_commands(content, ctxt_pos);
  operator_::check_commands_statemachine(list.commands, is_font3, ctxt_obj);
  operator_::check_commands_statestack(list.commands, ctxt_obj);
  // Only a debug report: not built at all when nobody reads it.
  if (global.debug) {
    print::debug("Needed resources for content stream" + errors::ctxt_to_string(ctxt_obj) + " :\n" +
                 resources::to_string(resources::from_commands(list.commands)));
  }
}

void check_stream(const Document& doc, const Key& key, bool is_font3) {
  print::debug("Checking content stream in object " + key::to_string(key));
  const Ctxt ctxt_obj = errors::make_ctxt_key(key);
  const Ctxt ctxt_pos = errors::make_ctxt_pos(errors::make_pos_stream(key, BoundedInt{}));
  const auto it = doc.objects.find(key);
  const Pdfstream* stream = it == doc.objects.end() ? nullptr : it->second.stream();
  if (stream == nullptr) {
    throw PDFError("Expected a stream for object of type \"content_stream\"", ctxt_obj);
  }
  if (stream->is_decoded()) {
    check_content(stream->decoded(), is_font3, ctxt_obj, ctxt_pos);
    return;
  }
  // The document is only read: a copy (sharing the stored bytes) holds the decoded content.
  Pdfstream copy = *stream;
  check_content(pdfstream::get_decoded(copy, ctxt_obj), is_font3, ctxt_obj, ctxt_pos);
}

void check(const Document& doc, const Typemap& types) {
  for (const auto& [key, kind] : types) {
    const kinds::Stream* s = kind.get<kinds::Stream>();
    if (s == nullptr) {
      continue;
    }
    if (s->name == "content_stream" || s->name == "xobject_form") {
      check_stream(doc, key, false);
    } else if (s->name == "content_stream_font3") {
      check_stream(doc, key, true);
    }
  }
}

}  // namespace morvane::contentstream
