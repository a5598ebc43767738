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

Category get_category(const Command& c) {
  return kCategory[static_cast<size_t>(keyword_of(c))];
}

std::optional<State> check_command_page(const Command& c) {
  switch (keyword_of(c)) {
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
  switch (get_category(c)) {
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

std::optional<State> check_command_text(const Command& c) {
  if (keyword_of(c) == Keyword::ET) {
    return State::PageDescription;
  }
  switch (get_category(c)) {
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

std::optional<State> check_command_path(const Command& c) {
  switch (get_category(c)) {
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

std::optional<State> check_command_clip(const Command& c) {
  switch (get_category(c)) {
    case Category::PathPainting:
      return State::PageDescription;
    case Category::Compatibility:
      return State::ClippingPath;
    default:
      return std::nullopt;
  }
}

std::optional<State> check_command(State s, const Command& c) {
  switch (s) {
    case State::PageDescription:
      return check_command_page(c);
    case State::TextObject:
      return check_command_text(c);
    case State::PathObject:
      return check_command_path(c);
    case State::ClippingPath:
      return check_command_clip(c);
  }
  return std::nullopt;
}

std::span<const Command> check_font3(std::span<const Command> commands, bool is_font3,
                                     const Ctxt& ctxt) {
  if (!is_font3) {
    return commands;
  }
  if (commands.empty() || get_category(commands.front()) != Category::Type3Glyph) {
    throw PDFError(std::string(kNoFont3Glyph), ctxt);
  }
  return commands.subspan(1);
}

void check_commands_statemachine(std::span<const Command> commands, bool is_font3,
                                 const Ctxt& ctxt) {
  State state = State::PageDescription;
  for (const Command& c : check_font3(commands, is_font3, ctxt)) {
    const std::optional<State> next = check_command(state, c);
    if (!next) {
      throw PDFError("Unexpected command " + std::string(command_to_string(c)) + " in state \"" +
                         std::string(state_to_string(state)) + "\" of content stream",
                     ctxt);
    }
    state = *next;
  }
  if (state != State::PageDescription) {
    errors::warning("Content stream does not finish in state \"" +
                        std::string(state_to_string(State::PageDescription)) +
                        "\" but in state \"" + std::string(state_to_string(state)) + "\"",
                    ctxt);
  }
}

void check_commands_statestack(std::span<const Command> commands, const Ctxt& ctxt) {
  // At most one level per command, so the depth never leaves the bounded range in practice; it
  // is still a bounded integer so that it could not wrap.
  BoundedInt depth;
  const BoundedInt one = BoundedInt::of_int(1);
  for (const Command& c : commands) {
    if (std::holds_alternative<command::q>(c)) {
      depth = depth + one;
    } else if (std::holds_alternative<command::Q>(c)) {
      depth = depth - one;
      if (depth < BoundedInt{}) {
        throw PDFError("Content stream contains unbalanced q and Q operators", ctxt);
      }
    }
  }
  if (depth > BoundedInt{}) {
    errors::warning("Content stream contains useless q operator", ctxt);
  }
}

void check_commands(std::span<const Command> commands, bool is_font3, const Ctxt& ctxt) {
  check_commands_statemachine(commands, is_font3, ctxt);
  check_commands_statestack(commands, ctxt);
}

}  // namespace morvane::operator_
