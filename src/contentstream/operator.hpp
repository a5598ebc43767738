// Operator categories and the checks over a command list: the four-state graphics machine, the
// Type 3 glyph rule and the balance of q and Q.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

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

// The command's keyword: "f*", "'", "DP" for both forms of DP, and so on.
std::string_view command_to_string(const Command& c);

// "page description", "text object", "path object", "clipping path".
std::string_view state_to_string(State s);

Category get_category(const Command& c);

// The state after c, or nothing when c is not allowed in state s.
std::optional<State> check_command(State s, const Command& c);
std::optional<State> check_command_page(const Command& c);
std::optional<State> check_command_text(const Command& c);
std::optional<State> check_command_path(const Command& c);
std::optional<State> check_command_clip(const Command& c);

// The commands the state machine checks: all of them, or, for a Type 3 glyph description, all
// but the first, which must be d0 or d1 (else PDFError "Expected d0 or d1 as first command in
// content stream of Type 3 font" with ctxt).
std::span<const Command> check_font3(std::span<const Command> commands, bool is_font3,
                                     const Ctxt& ctxt);

// Folds the commands through check_command from "page description". A command not allowed is
// PDFError "Unexpected command %s in state \"%s\" of content stream"; ending in another state
// than "page description" is a warning.
void check_commands_statemachine(std::span<const Command> commands, bool is_font3,
                                 const Ctxt& ctxt);

// q and Q balance: a Q without its q is PDFError "Content stream contains unbalanced q and Q
// operators"; q left open at the end is the warning "Content stream contains useless q operator".
void check_commands_statestack(std::span<const Command> commands, const Ctxt& ctxt);

// The state machine, then the balance.
void check_commands(std::span<const Command> commands, bool is_font3, const Ctxt& ctxt);

}  // namespace operator_

}  // namespace morvane
