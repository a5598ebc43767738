// Operator categories and the checks over a command list: the four-state graphics machine, the
// Type 3 glyph rule and the balance of q and Q.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "contentstream/command.hpp"
#include "util/errors.hpp"

namespace morvane {

enum class Category : uint8_t {
  Compatibility,
  GeneralGraphicsState,
  SpecialGraphicsState,
  PathConstruction,
  PathPainting,
  Clipping,
  TextState,
  TextPositioning,
  TextShowing,
  Type3Glyph,
  Colour,
  MarkedContent,
  ObjectBoundary,
};

enum class State : uint8_t { PageDescription, TextObject, PathObject, ClippingPath };

// `operator` is a keyword of the language, hence the underscore.
namespace operator_ {

// A command the checks refuse, with the position it was checked at: its index in a list, or the
// offset of its operator when the commands are checked as they are read.
class CommandError : public PDFError {
 public:
  CommandError(std::string msg, Ctxt c, size_t position)
      : PDFError(std::move(msg), std::move(c)), at(position) {}

  size_t at;
};

// The command's keyword: "f*", "'", "DP" for both forms of DP, and so on.
std::string_view command_to_string(const Command& c);

// "page description", "text object", "path object", "clipping path".
std::string_view state_to_string(State s);

Category get_category(const Command& c);
Category get_category(Keyword k);

// The state after c, or nothing when c is not allowed in state s. Only the keyword counts.
std::optional<State> check_command(State s, const Command& c);
std::optional<State> check_command(State s, Keyword k);
std::optional<State> check_command_page(const Command& c);
std::optional<State> check_command_text(const Command& c);
std::optional<State> check_command_path(const Command& c);
std::optional<State> check_command_clip(const Command& c);

// The commands the state machine checks: all of them, or, for a Type 3 glyph description, all
// but the first, which must be d0 or d1 (else PDFError "Expected d0 or d1 as first command in
// content stream of Type 3 font" with ctxt).
std::span<const Command> check_font3(std::span<const Command> commands, bool is_font3,
                                     const Ctxt& ctxt);

// The state machine fed one command at a time (each with a position of the caller's choice):
// it keeps the first command it refuses, and looks at no command after it.
class Statemachine {
 public:
  explicit Statemachine(bool is_font3) : glyph_expected_(is_font3) {}

  void feed(Keyword k, size_t at);
  // CommandError at the first command refused: "Expected d0 or d1 as first command in content
  // stream of Type 3 font" (position 0 when there was no command), or "Unexpected command %s in
  // state \"%s\" of content stream". Otherwise the warning "Content stream does not finish in
  // state \"%s\" but in state \"%s\"" when it does not end in "page description".
  void finish(const Ctxt& ctxt) const;

 private:
  struct Refused {
    Keyword keyword;
    State state;
    size_t at;
    bool glyph;
  };

  bool glyph_expected_;
  State state_ = State::PageDescription;
  std::optional<Refused> refused_;
};

// The balance of q and Q fed one command at a time.
class Statestack {
 public:
  void feed(Keyword k, size_t at);
  // CommandError "Content stream contains unbalanced q and Q operators" at the first Q without
  // its q; otherwise the warning "Content stream contains useless q operator" for a q left open.
  void finish(const Ctxt& ctxt) const;

 private:
  // At most one level per command, so the depth never leaves the bounded range in practice; it
  // is still a bounded integer so that it could not wrap.
  BoundedInt depth_;
  std::optional<size_t> unbalanced_;
};

// A Statemachine fed the commands with their indexes. A command not allowed is CommandError
// "Unexpected command %s in state \"%s\" of content stream"; ending in another state than "page
// description" is a warning.
void check_commands_statemachine(std::span<const Command> commands, bool is_font3,
                                 const Ctxt& ctxt);

// q and Q balance: a Q without its q is CommandError "Content stream contains unbalanced q and
// Q operators"; q left open at the end is the warning "Content stream contains useless q
// operator".
void check_commands_statestack(std::span<const Command> commands, const Ctxt& ctxt);

// The state machine, then the balance.
void check_commands(std::span<const Command> commands, bool is_font3, const Ctxt& ctxt);

}  // namespace operator_

}  // namespace morvane
