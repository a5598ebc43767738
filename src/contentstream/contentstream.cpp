#include "contentstream/contentstream.hpp"

#include <algorithm>
#include <exception>
#include <optional>
#include <span>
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

// Runs f on the decoded content of the stream object `key`.
template <typename F>
void with_content(const Document& doc, const Key& key, const Ctxt& ctxt_obj, F&& f) {
  const auto it = doc.objects.find(key);
  const Pdfstream* stream = it == doc.objects.end() ? nullptr : it->second.stream();
  if (stream == nullptr) {
    throw PDFError("Expected a stream for object of type \"content_stream\"", ctxt_obj);
  }
  if (stream->is_decoded()) {
    f(stream->decoded());
    return;
  }
  // Most content streams of a large document are small and stored plainly: read where they are.
  if (const std::optional<std::string_view> plain = pdfstream::unfiltered_content(*stream)) {
    f(*plain);
    return;
  }
  // The document is only read: a copy (sharing the stored bytes) holds the decoded content.
  Pdfstream copy = *stream;
  f(pdfstream::get_decoded(copy, ctxt_obj));
}

// Whether a token ends a command: every command holds exactly one of these, as its last token.
bool ends_command(const contentlexer::Token& t) {
  return t.kind == contentlexer::Kind::InlineImage ||
         (t.kind == contentlexer::Kind::Operator && t.keyword != Keyword::BI);
}

// The command whose last token ends `tokens`, preceded, when `after` is set, by the last token of
// the command before it (tokens[0]). As operands never end a command, the backward parse of the
// whole content reaches each such token at the start of a command: what it finds between two of
// them does not depend on the rest of the content, nor does the token it fails at.
Command parse_one(std::span<const contentlexer::Token> tokens, bool after, const Ctxt& ctxt_pos) {
  Tokensource source(tokens);
  Contentparser parser(source, ctxt_pos);
  return wrap::wrap_contentparser(
      [&](Contentparser& p) {
        Command c = p.one();
        if (source.remaining() > (after ? 1U : 0U)) {
          // An operand that no operator takes: the parse of the whole fails at it.
          source.next_token();
          throw SyntaxFailure();
        }
        return c;
      },
      parser, [&source] { return source.getpos(); }, ctxt_pos);
}

// check_content in one pass over the content that keeps the tokens of one command only, so that
// its memory does not grow with the content. It throws the fault check_content throws: a lexing
// failure first; else the syntax failure that the backward parse meets first, the one of the
// last command that fails; else the state machine's, then the q/Q balance's, whose
// CommandError carries the offset of the command's operator. The warnings are the same, but
// those of repeated keys in operand dictionaries (allow-dict-duplicates) come in stream order,
// among the lexer's, also for commands before a syntax failure.
void check_content_streaming(std::string_view content, bool is_font3, const Ctxt& ctxt_obj,
                             const Ctxt& ctxt_pos) {
  Textstore store;
  Contentlexer lexer(content, store);
  operator_::Statemachine machine(is_font3);
  operator_::Statestack stack;
  Resources needs = resources::make();
  std::vector<contentlexer::Token> tokens;
  bool after = false;
  std::exception_ptr syntax;
  for (;;) {
    contentlexer::Token t = lexer.token();
    if (t.kind == contentlexer::Kind::End) {
      break;
    }
    tokens.push_back(t);
    if (!ends_command(t)) {
      continue;
    }
    try {
      const Command c = parse_one(tokens, after, ctxt_pos);
      machine.feed(keyword_of(c), t.offset);
      stack.feed(keyword_of(c), t.offset);
      if (global.debug) {
        resources::add_command(needs, c);
      }
    } catch (const Error&) {
      syntax = std::current_exception();
    }
    // Only its kind is read as the token before the next command: its texts can go.
    t.text = {};
    tokens.assign(1, t);
    after = true;
    store.clear();
  }
  if (tokens.size() > (after ? 1U : 0U)) {
    try {
      parse_one(tokens, after, ctxt_pos);
    } catch (const Error&) {
      syntax = std::current_exception();
    }
  }
  if (syntax) {
    std::rethrow_exception(syntax);
  }
  machine.finish(ctxt_obj);
  stack.finish(ctxt_obj);
  if (global.debug) {
    print::debug("Needed resources for content stream" + errors::ctxt_to_string(ctxt_obj) + " :\n" +
                 resources::to_string(needs));
  }
}

// check_stream that reports its fault instead of throwing it, checking the content as it is
// read. A fault inside the content names the stream and its offset in the decoded content.
void check_stream_reporting(const Document& doc, const Key& key, bool is_font3, Faults& faults) {
  print::debug("Checking content stream in object " + key::to_string(key));
  const Ctxt ctxt_obj = errors::make_ctxt_key(key);
  const Ctxt ctxt_pos = errors::make_ctxt_pos(errors::make_pos_stream(key, BoundedInt{}));
  const auto located = [&](const Error& e, size_t offset) {
    Fault f = faults::of_error(e, Stage::Content);
    f.object = key;
    f.pos = errors::make_pos_stream(key, BoundedInt::of_int64(static_cast<int64_t>(offset)));
    std::string where;
    errors::pos_to_buf(*f.pos, where);
    f.details.push_back(where.substr(1));
    faults.add(std::move(f));
  };
  try {
    with_content(doc, key, ctxt_obj, [&](std::string_view content) {
      try {
        check_content_streaming(content, is_font3, ctxt_obj, ctxt_pos);
      } catch (const operator_::CommandError& e) {
        located(e, e.at);
      } catch (const LexingError& e) {
        located(e, static_cast<size_t>(e.offset.value()));
      }
    });
  } catch (const Error& e) {
    Fault f = faults::of_error(e, Stage::Content);
    if (!f.object) {
      f.object = key;
    }
    faults.add(std::move(f));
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
  with_content(doc, key, ctxt_obj, [&](std::string_view content) {
    check_content(content, is_font3, ctxt_obj, ctxt_pos);
  });
}

void check(const Document& doc, const Typemap& types, Faults* faults) {
  for (const auto& [key, kind] : types) {
    const kinds::Stream* s = kind.get<kinds::Stream>();
    if (s == nullptr) {
      continue;
    }
    const bool font3 = s->name == "content_stream_font3";
    if (!font3 && s->name != "content_stream" && s->name != "xobject_form") {
      continue;
    }
    if (faults != nullptr) {
      check_stream_reporting(doc, key, font3, *faults);
    } else {
      check_stream(doc, key, font3);
    }
  }
}

}  // namespace morvane::contentstream
