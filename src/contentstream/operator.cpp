/*
 * Sorts content stream keywords into categories and decides from them which command may follow
 * which. A table built at compile time gives each keyword its category, and one transition
 * function per state maps a keyword to the next state or to nothing. Statemachine and Statestack
 * take keywords one at a time: feed records the first fault with its position, and finish raises
 * it, so a caller that skips finish learns of no fault. The check_commands functions run both over
 * a finished list, with indexes as positions.
 */
#include "contentstream/operator.hpp"

#include <array>
#include <string>

#include "util/boundedint.hpp"

namespace morvane::operator_ {

namespace {

// The category of each keyword, indexed by Keyword.
constexpr std::array<Category, kKeywords> make_categories() {
  using C = Category;
  using K = Keyword;
  // Value-initialised, so a keyword missing from the lists below would count as Compatibility, the
  // first enumerator, which all four states accept. A new keyword therefore needs an entry here.
  std::array<Category, kKeywords> t{};
  const auto set = [&t](C cat, std::initializer_list<K> keys) {
    for (const K k : keys) {
      t[static_cast<size_t>(k)] = cat;
    }
  };
  set(C::Compatibility, {K::BX, K::EX});
  set(C::GeneralGraphicsState, {K::w, K::J, K::j, K::M, K::d, K::ri, K::i, K::gs});
  set(C::SpecialGraphicsState, {K::q, K::Q, K::cm});
  set(C::PathConstruction, {K::m, K::l, K::c, K::v, K::y, K::re, K::h});
  set(C::PathPainting, {K::S, K::s, K::f, K::F, K::f_star, K::B, K::B_star, K::b, K::b_star, K::n});
  set(C::Clipping, {K::W, K::W_star});
  set(C::TextState, {K::Tc, K::Tw, K::Tz, K::TL, K::Tf, K::Tr, K::Ts});
  set(C::TextPositioning, {K::Td, K::TD, K::Tm, K::T_star});
  set(C::TextShowing, {K::Tj, K::quote, K::dquote, K::TJ});
  set(C::Type3Glyph, {K::d0, K::d1});
  set(C::Colour,
      {K::CS, K::cs, K::SC, K::SCN, K::sc, K::scn, K::G, K::g, K::RG, K::rg, K::K, K::k});
  set(C::MarkedContent, {K::MP, K::DP, K::BMC, K::BDC, K::EMC});
  set(C::ObjectBoundary, {K::BT, K::ET, K::sh, K::BI, K::Do});
  return t;
}

constexpr std::array<Category, kKeywords> kCategory = make_categories();

// Indexed by State, so the order must follow the enumerators.
constexpr std::array<std::string_view, 4> kStateText = {"page description", "text object",
                                                        "path object", "clipping path"};

constexpr std::string_view kNoFont3Glyph =
    "Expected d0 or d1 as first command in content stream of Type 3 font";

}  // namespace

std::string_view command_to_string(const Command& c) {
  return keyword_text(keyword_of(c));
}

std::string_view state_to_string(State s) {
  return kStateText[static_cast<size_t>(s)];
}

Category get_category(Keyword k) {
  return kCategory[static_cast<size_t>(k)];
}

Category get_category(const Command& c) {
  return get_category(keyword_of(c));
}

namespace {

// Keywords whose category does not settle the answer are decided first. Of PathConstruction only m
// and re may open a path: l falls through to the category switch and is refused. ET is refused the
// same way, as no text object is open.
std::optional<State> check_keyword_page(Keyword k) {
  switch (k) {
    case Keyword::BT:
      return State::TextObject;
    case Keyword::m:
    case Keyword::re:
      return State::PathObject;
    case Keyword::sh:
    case Keyword::BI:
    case Keyword::Do:
      return State::PageDescription;
    default:
      break;
  }
  switch (get_category(k)) {
    case Category::Compatibility:
    case Category::GeneralGraphicsState:
    case Category::SpecialGraphicsState:
    case Category::TextState:
    case Category::Colour:
    case Category::MarkedContent:
      return State::PageDescription;
    default:
      return std::nullopt;
  }
}

// ET is tested by keyword because its category also holds BT, which must not nest here.
// SpecialGraphicsState is absent from the list, so q, Q and cm are refused until ET.
std::optional<State> check_keyword_text(Keyword k) {
  if (k == Keyword::ET) {
    return State::PageDescription;
  }
  switch (get_category(k)) {
    case Category::Compatibility:
    case Category::GeneralGraphicsState:
    case Category::TextState:
    case Category::TextPositioning:
    case Category::TextShowing:
    case Category::Colour:
    case Category::MarkedContent:
      return State::TextObject;
    default:
      return std::nullopt;
  }
}

// A painting operator ends the path, while W or W* only moves on to the clipping state. For re W n
// the states run page description, path object, clipping path, page description.
std::optional<State> check_keyword_path(Keyword k) {
  switch (get_category(k)) {
    case Category::Compatibility:
    case Category::PathConstruction:
      return State::PathObject;
    case Category::PathPainting:
      return State::PageDescription;
    case Category::Clipping:
      return State::ClippingPath;
    default:
      return std::nullopt;
  }
}

// After W or W* the path can no longer grow: apart from BX and EX, only a painting operator is
// accepted.
std::optional<State> check_keyword_clip(Keyword k) {
  switch (get_category(k)) {
    case Category::PathPainting:
      return State::PageDescription;
    case Category::Compatibility:
      return State::ClippingPath;
    default:
      return std::nullopt;
  }
}

}  // namespace

std::optional<State> check_command_page(const Command& c) {
  return check_keyword_page(keyword_of(c));
}

std::optional<State> check_command_text(const Command& c) {
  return check_keyword_text(keyword_of(c));
}

std::optional<State> check_command_path(const Command& c) {
  return check_keyword_path(keyword_of(c));
}

std::optional<State> check_command_clip(const Command& c) {
  return check_keyword_clip(keyword_of(c));
}

std::optional<State> check_command(State s, Keyword k) {
  switch (s) {
    case State::PageDescription:
      return check_keyword_page(k);
    case State::TextObject:
      return check_keyword_text(k);
    case State::PathObject:
      return check_keyword_path(k);
    case State::ClippingPath:
      return check_keyword_clip(k);
  }
  return std::nullopt;
}

std::optional<State> check_command(State s, const Command& c) {
  return check_command(s, keyword_of(c));
}

std::span<const Command> check_font3(std::span<const Command> commands, bool is_font3,
                                     const Ctxt& ctxt) {
  if (!is_font3) {
    return commands;
  }
  // The empty test must come first, since front() needs an element.
  if (commands.empty() || get_category(commands.front()) != Category::Type3Glyph) {
    throw PDFError(std::string(kNoFont3Glyph), ctxt);
  }
  // A view into the caller's commands, valid only as long as they are.
  return commands.subspan(1);
}

// Once a command is refused, state_ stays as it was and later keywords are ignored, so finish
// reports the earliest fault.
void Statemachine::feed(Keyword k, size_t at) {
  if (refused_) {
    return;
  }
  if (glyph_expected_) {
    // The first command of a Type 3 glyph description is not a state change.
    glyph_expected_ = false;
    // Only this first position takes d0 or d1. No transition function accepts Type3Glyph, so a
    // later one is refused as an unexpected command.
    if (get_category(k) != Category::Type3Glyph) {
      refused_ = Refused{k, state_, at, true};
    }
    return;
  }
  const std::optional<State> next = check_command(state_, k);
  if (!next) {
    refused_ = Refused{k, state_, at, false};
    return;
  }
  state_ = *next;
}

void Statemachine::finish(const Ctxt& ctxt) const {
  // feed clears this flag at the first command whatever it is, so it is still set only when
  // nothing was fed.
  if (glyph_expected_) {
    throw CommandError(std::string(kNoFont3Glyph), ctxt, 0);
  }
  if (refused_ && refused_->glyph) {
    throw CommandError(std::string(kNoFont3Glyph), ctxt, refused_->at);
  }
  if (refused_) {
    throw CommandError("Unexpected command " + std::string(keyword_text(refused_->keyword)) +
                           " in state \"" + std::string(state_to_string(refused_->state)) +
                           "\" of content stream",
                       ctxt, refused_->at);
  }
  if (state_ != State::PageDescription) {
    errors::warning("Content stream does not finish in state \"" +
                        std::string(state_to_string(State::PageDescription)) +
                        "\" but in state \"" + std::string(state_to_string(state_)) + "\"",
                    ctxt);
  }
}

void Statestack::feed(Keyword k, size_t at) {
  if (unbalanced_) {
    return;
  }
  const BoundedInt one = BoundedInt::of_int(1);
  if (k == Keyword::q) {
    depth_ = depth_ + one;
  } else if (k == Keyword::Q) {
    depth_ = depth_ - one;
    // Tested after each Q rather than at the end, because order matters: Q q returns to depth 0
    // yet is a fault. For q Q Q at positions 0, 1, 2 the depth runs 1, 0, -1 and position 2 is
    // kept.
    if (depth_ < BoundedInt{}) {
      unbalanced_ = at;
    }
  }
}

void Statestack::finish(const Ctxt& ctxt) const {
  if (unbalanced_) {
    throw CommandError("Content stream contains unbalanced q and Q operators", ctxt, *unbalanced_);
  }
  // However many levels remain open, one warning is given.
  if (depth_ > BoundedInt{}) {
    errors::warning("Content stream contains useless q operator", ctxt);
  }
}

void check_commands_statemachine(std::span<const Command> commands, bool is_font3,
                                 const Ctxt& ctxt) {
  Statemachine machine(is_font3);
  for (size_t i = 0; i < commands.size(); ++i) {
    machine.feed(keyword_of(commands[i]), i);
  }
  machine.finish(ctxt);
}

void check_commands_statestack(std::span<const Command> commands, const Ctxt& ctxt) {
  Statestack stack;
  for (size_t i = 0; i < commands.size(); ++i) {
    stack.feed(keyword_of(commands[i]), i);
  }
  stack.finish(ctxt);
}

// A state fault hides a balance fault, even an earlier one: for Q l the error names l at index 1,
// not the Q at index 0.
void check_commands(std::span<const Command> commands, bool is_font3, const Ctxt& ctxt) {
  check_commands_statemachine(commands, is_font3, ctxt);
  check_commands_statestack(commands, ctxt);
}

}  // namespace morvane::operator_
