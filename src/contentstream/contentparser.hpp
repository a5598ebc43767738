// The grammar of content streams, read backwards: every command is met operator first, and the
// operator alone decides how many operands of which kinds are read next, to its left.
#pragma once

#include <cstddef>
#include <span>
#include <utility>
#include <vector>

#include "contentstream/command.hpp"
#include "contentstream/contentlexer.hpp"
#include "util/boundedint.hpp"
#include "util/errors.hpp"

namespace morvane {

// The tokens of a content stream under a cursor that starts at the last token and moves towards
// the first: the reversed list, read without being reversed.
class Tokensource {
 public:
  // `tokens` in stream order.
  explicit Tokensource(std::span<const contentlexer::Token> tokens)
      : tokens_(tokens), cursor_(tokens.size()) {}

  // The token under the cursor, which then moves on; End once the tokens are exhausted.
  const contentlexer::Token& next_token() {
    if (cursor_ == 0) {
      return end_;
    }
    last_ = --cursor_;
    return tokens_[cursor_];
  }

  // The token next_token would return, without taking it.
  const contentlexer::Token& peek() const { return cursor_ == 0 ? end_ : tokens_[cursor_ - 1]; }

  // How many tokens next_token has still to return.
  size_t remaining() const { return cursor_; }

  // Offset of the token most recently returned (0 before any; the End token does not count).
  BoundedInt getpos() const {
    return last_ < tokens_.size()
               ? BoundedInt::of_int64(static_cast<int64_t>(tokens_[last_].offset))
               : BoundedInt{};
  }

 private:
  std::span<const contentlexer::Token> tokens_;
  size_t cursor_;
  size_t last_ = static_cast<size_t>(-1);
  contentlexer::Token end_;
};

class Contentparser {
 public:
  // `ctxt` positions the errors that the parser raises itself: where the content starts.
  Contentparser(Tokensource& source, Ctxt ctxt) : source_(source), ctxt_(std::move(ctxt)) {}

  // The commands in the order recognised: last command of the stream first. Failures:
  // SyntaxFailure (without offset: the wrapper takes getpos) at the first token that no command
  // can take; the duplicate-key PDFError of dict_add (empty context); PDFError "Nesting of
  // arrays and dictionaries is too deep" at the "]" that opens, reading backwards, an array
  // nested deeper than kMaxDepth.
  std::vector<Command> content();
  // The one command whose last token is under the cursor (an operator other than BI, or inline
  // image data), with the same failures as content(); SyntaxFailure for any other token.
  Command one();

 private:
  const contentlexer::Token& next() { return source_.next_token(); }

  Command command(const contentlexer::Token& op);
  Contentnumber number();
  Point point();
  Matrix matrix();
  template <size_t N>
  std::array<Point, N> points();
  template <size_t N>
  std::array<Contentnumber, N> numbers();
  std::string_view name();
  std::string_view string();
  command::d dash();
  command::TJ text_array();
  std::vector<Directobject> objects();
  Directobject object(const contentlexer::Token& last, int depth);
  // Entries read backwards, value then key, until a token that `stop` accepts.
  template <typename Stop>
  Dictionary entries(Stop&& stop);
  template <typename Dict, typename Name>
  Command marked();
  Command inline_image(const contentlexer::Token& data);
  [[noreturn]] void fail() const;

  Tokensource& source_;
  Ctxt ctxt_;
};

}  // namespace morvane
