// The commands of a content stream: the operator keywords, and one record per operator
// occurrence, one variant alternative per operator form carrying its operands typed.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "data/directobject.hpp"
#include "util/boundedint.hpp"

namespace morvane {

// The 71 operator keywords of content streams, named by their text (f_star for f*, quote and
// dquote for ' and "). ID and EI are not among them: they delimit inline image data.
// NOLINTBEGIN(readability-identifier-naming): the keywords are the names
// clang-format off
enum class Keyword : uint8_t {
  q, Q, h, S, s, f, F, f_star, B, B_star, b, b_star, n, W, W_star, BT, ET, T_star, EMC, BX, EX,
  cm, w, J, j, M, d, m, l, c, v, y, re, ri, i, gs, Tc, Tw, Tz, TL, Tf, Tr, Ts, Td, TD, Tm, Tj,
  quote, dquote, TJ, d0, d1, CS, cs, SC, SCN, sc, scn, G, g, RG, rg, K, k, sh, BI, Do, MP, DP,
  BMC, BDC,
};
// clang-format on
// NOLINTEND(readability-identifier-naming)

inline constexpr size_t kKeywords = static_cast<size_t>(Keyword::BDC) + 1;

// The text of each keyword, indexed by Keyword.
// clang-format off
inline constexpr std::array<std::string_view, kKeywords> kKeywordText = {
    "q", "Q", "h", "S", "s", "f", "F", "f*", "B", "B*", "b", "b*", "n", "W", "W*", "BT", "ET",
    "T*", "EMC", "BX", "EX",
    "cm", "w", "J", "j", "M", "d", "m", "l", "c", "v", "y", "re", "ri", "i", "gs", "Tc", "Tw",
    "Tz", "TL", "Tf", "Tr", "Ts", "Td", "TD", "Tm", "Tj", "'", "\"", "TJ", "d0", "d1", "CS", "cs",
    "SC", "SCN", "sc", "scn", "G", "g", "RG", "rg", "K", "k", "sh", "BI", "Do", "MP", "DP", "BMC",
    "BDC"};

// clang-format on

inline constexpr std::string_view keyword_text(Keyword k) {
  return kKeywordText[static_cast<size_t>(k)];
}

// An integer operand as its bounded value, or a real one as the decimal text written in the
// stream (never converted).
struct Contentnumber {
  std::variant<BoundedInt, std::string_view> value;
  friend bool operator==(const Contentnumber&, const Contentnumber&) = default;
};

struct Point {
  Contentnumber x;
  Contentnumber y;
  friend bool operator==(const Point&, const Point&) = default;
};

struct Matrix {
  Contentnumber a;
  Contentnumber b;
  Contentnumber c;
  Contentnumber d;
  Contentnumber e;
  Contentnumber f;
  friend bool operator==(const Matrix&, const Matrix&) = default;
};

// One element of a TJ array: string bytes or a number.
using Textelement = std::variant<std::string_view, Contentnumber>;

// Names (without their slash), string bytes and inline image data are views: into the decoded
// content, or into the store of decoded copies that travels with the command list. Content
// objects (colour operands, dictionaries) are direct objects and own their bytes.
namespace command {

// The shapes of the payloads, each tagged by its keyword so that every alternative is its own
// type; the alternatives themselves are named below.
template <Keyword K>
struct Nopayload {
  static constexpr Keyword kKeyword = K;
  friend bool operator==(const Nopayload&, const Nopayload&) = default;
};

template <Keyword K>
struct Number {
  static constexpr Keyword kKeyword = K;
  Contentnumber value;
  friend bool operator==(const Number&, const Number&) = default;
};

// cm, Tm.
template <Keyword K>
struct Transform {
  static constexpr Keyword kKeyword = K;
  Matrix matrix;
  friend bool operator==(const Transform&, const Transform&) = default;
};

// Points in stream order; re has (x, y) then (width, height).
template <Keyword K, size_t N>
struct Points {
  static constexpr Keyword kKeyword = K;
  std::array<Point, N> p;
  friend bool operator==(const Points&, const Points&) = default;
};

template <Keyword K, size_t N>
struct Numbers {
  static constexpr Keyword kKeyword = K;
  std::array<Contentnumber, N> values;
  friend bool operator==(const Numbers&, const Numbers&) = default;
};

template <Keyword K>
struct Onename {
  static constexpr Keyword kKeyword = K;
  std::string_view name;
  friend bool operator==(const Onename&, const Onename&) = default;
};

template <Keyword K>
struct Text {
  static constexpr Keyword kKeyword = K;
  std::string_view text;
  friend bool operator==(const Text&, const Text&) = default;
};

// SC, SCN, sc, scn: every operand, in stream order.
template <Keyword K>
struct Objects {
  static constexpr Keyword kKeyword = K;
  std::vector<Directobject> operands;
  friend bool operator==(const Objects&, const Objects&) = default;
};

// DP, BDC with an inline property dictionary.
template <Keyword K>
struct Tagdict {
  static constexpr Keyword kKeyword = K;
  std::string_view tag;
  Dictionary properties;
  friend bool operator==(const Tagdict&, const Tagdict&) = default;
};

// DP, BDC with the name of a property list.
template <Keyword K>
struct Tagname {
  static constexpr Keyword kKeyword = K;
  std::string_view tag;
  std::string_view properties;
  friend bool operator==(const Tagname&, const Tagname&) = default;
};

// NOLINTBEGIN(readability-identifier-naming): the keywords are the names
using q = Nopayload<Keyword::q>;
using Q = Nopayload<Keyword::Q>;
using h = Nopayload<Keyword::h>;
using S = Nopayload<Keyword::S>;
using s = Nopayload<Keyword::s>;
using f = Nopayload<Keyword::f>;
using F = Nopayload<Keyword::F>;
using f_star = Nopayload<Keyword::f_star>;
using B = Nopayload<Keyword::B>;
using B_star = Nopayload<Keyword::B_star>;
using b = Nopayload<Keyword::b>;
using b_star = Nopayload<Keyword::b_star>;
using n = Nopayload<Keyword::n>;
using W = Nopayload<Keyword::W>;
using W_star = Nopayload<Keyword::W_star>;
using BT = Nopayload<Keyword::BT>;
using ET = Nopayload<Keyword::ET>;
using T_star = Nopayload<Keyword::T_star>;
using EMC = Nopayload<Keyword::EMC>;
using BX = Nopayload<Keyword::BX>;
using EX = Nopayload<Keyword::EX>;

using cm = Transform<Keyword::cm>;
using w = Number<Keyword::w>;
using J = Number<Keyword::J>;
using j = Number<Keyword::j>;
using M = Number<Keyword::M>;

struct d {
  static constexpr Keyword kKeyword = Keyword::d;
  std::vector<Contentnumber> dash;
  Contentnumber phase;
  friend bool operator==(const d&, const d&) = default;
};

using m = Points<Keyword::m, 1>;
using l = Points<Keyword::l, 1>;
using c = Points<Keyword::c, 3>;
using v = Points<Keyword::v, 2>;
using y = Points<Keyword::y, 2>;
using re = Points<Keyword::re, 2>;
using ri = Onename<Keyword::ri>;
using i = Number<Keyword::i>;
using gs = Onename<Keyword::gs>;
using Tc = Number<Keyword::Tc>;
using Tw = Number<Keyword::Tw>;
using Tz = Number<Keyword::Tz>;
using TL = Number<Keyword::TL>;

struct Tf {
  static constexpr Keyword kKeyword = Keyword::Tf;
  std::string_view font;
  Contentnumber size;
  friend bool operator==(const Tf&, const Tf&) = default;
};

using Tr = Number<Keyword::Tr>;
using Ts = Number<Keyword::Ts>;
using Td = Points<Keyword::Td, 1>;
using TD = Points<Keyword::TD, 1>;
using Tm = Transform<Keyword::Tm>;
using Tj = Text<Keyword::Tj>;
using quote = Text<Keyword::quote>;

struct dquote {
  static constexpr Keyword kKeyword = Keyword::dquote;
  Contentnumber word_spacing;
  Contentnumber char_spacing;
  std::string_view text;
  friend bool operator==(const dquote&, const dquote&) = default;
};

struct TJ {
  static constexpr Keyword kKeyword = Keyword::TJ;
  std::vector<Textelement> elements;
  friend bool operator==(const TJ&, const TJ&) = default;
};

using d0 = Points<Keyword::d0, 1>;
using d1 = Points<Keyword::d1, 3>;
using CS = Onename<Keyword::CS>;
using cs = Onename<Keyword::cs>;
using SC = Objects<Keyword::SC>;
using SCN = Objects<Keyword::SCN>;
using sc = Objects<Keyword::sc>;
using scn = Objects<Keyword::scn>;
using G = Number<Keyword::G>;
using g = Number<Keyword::g>;
using RG = Numbers<Keyword::RG, 3>;
using rg = Numbers<Keyword::rg, 3>;
using K = Numbers<Keyword::K, 4>;
using k = Numbers<Keyword::k, 4>;
using sh = Onename<Keyword::sh>;

// An inline image: the entries between BI and ID, and the raw bytes between ID and EI.
struct BI {
  static constexpr Keyword kKeyword = Keyword::BI;
  Dictionary dictionary;
  std::string_view data;
  friend bool operator==(const BI&, const BI&) = default;
};

using Do = Onename<Keyword::Do>;
using MP = Onename<Keyword::MP>;
using DP_dict = Tagdict<Keyword::DP>;
using DP_name = Tagname<Keyword::DP>;
using BMC = Onename<Keyword::BMC>;
using BDC_dict = Tagdict<Keyword::BDC>;
using BDC_name = Tagname<Keyword::BDC>;
// NOLINTEND(readability-identifier-naming)

}  // namespace command

// Alternatives without payload first, then those with one, in a fixed order.
using Command =
    std::variant<command::q, command::Q, command::h, command::S, command::s, command::f, command::F,
                 command::f_star, command::B, command::B_star, command::b, command::b_star,
                 command::n, command::W, command::W_star, command::BT, command::ET, command::T_star,
                 command::EMC, command::BX, command::EX, command::cm, command::w, command::J,
                 command::j, command::M, command::d, command::m, command::l, command::c, command::v,
                 command::y, command::re, command::ri, command::i, command::gs, command::Tc,
                 command::Tw, command::Tz, command::TL, command::Tf, command::Tr, command::Ts,
                 command::Td, command::TD, command::Tm, command::Tj, command::quote,
                 command::dquote, command::TJ, command::d0, command::d1, command::CS, command::cs,
                 command::SC, command::SCN, command::sc, command::scn, command::G, command::g,
                 command::RG, command::rg, command::K, command::k, command::sh, command::BI,
                 command::Do, command::MP, command::DP_dict, command::DP_name, command::BMC,
                 command::BDC_dict, command::BDC_name>;

inline constexpr size_t kCommandForms = std::variant_size_v<Command>;

namespace command {

template <size_t... I>
constexpr std::array<Keyword, sizeof...(I)> keywords_of_forms(std::index_sequence<I...>) {
  return {std::variant_alternative_t<I, Command>::kKeyword...};
}

}  // namespace command

// The keyword of each alternative, indexed by the alternative's index.
inline constexpr std::array<Keyword, kCommandForms> kCommandKeyword =
    command::keywords_of_forms(std::make_index_sequence<kCommandForms>{});

// The keyword of a command (both forms of DP give DP, both of BDC give BDC).
inline Keyword keyword_of(const Command& c) {
  return kCommandKeyword[c.index()];
}

}  // namespace morvane
