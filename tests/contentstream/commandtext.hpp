// Test helpers: a command as one line of text (keyword, then its operands in stream order), and
// the number of operands it was written with.
#pragma once

#include <string>
#include <string_view>
#include <type_traits>
#include <variant>

#include "contentstream/command.hpp"
#include "data/directobject.hpp"
#include "data/objectprint.hpp"

namespace morvane::testing {

// Turns parsed commands into short strings that tests can compare with literals, and counts their
// operands. Both command functions visit the variant and probe the alternative for its members, so
// commands with the same layout share a branch and the first match wins; a new layout needs a
// branch in both. Small helpers format numbers, points and bytes: bytes_text leaves printable
// ASCII alone and writes other bytes as \x and two lower-case digits, 0x0A as \x0a, without
// escaping parentheses or backslashes.
inline std::string bytes_text(std::string_view bytes) {
  std::string out = "(";
  for (const char ch : bytes) {
    const auto u = static_cast<unsigned char>(ch);
    if (u < 0x20 || u >= 0x7F) {
      constexpr std::string_view kHex = "0123456789abcdef";
      out += "\\x";
      out += kHex[u >> 4];
      out += kHex[u & 15];
    } else {
      out += ch;
    }
  }
  return out + ")";
}

// An integer is printed from its value, while a real keeps its spelling from the stream behind the
// r, as in r-.5.
inline std::string number_text(const Contentnumber& n) {
  if (const auto* i = std::get_if<BoundedInt>(&n.value)) {
    return i->to_string();
  }
  return "r" + std::string(std::get<std::string_view>(n.value));
}

// The leading space lets a caller append points one after another: 1 2 and 3 4 give " 1 2 3 4".
inline std::string point_text(const Point& p) {
  return " " + number_text(p.x) + " " + number_text(p.y);
}

// Reals are marked with "r" so that 1 and 1.0 read differently; objects are in PDF form.
inline std::string command_text(const Command& c) {
  std::string out(keyword_text(keyword_of(c)));
  const auto num = [&out](const Contentnumber& n) { out += " " + number_text(n); };
  const auto name = [&out](std::string_view n) { out += " /" + std::string(n); };
  std::visit(
      [&](const auto& x) {
        using T = std::decay_t<decltype(x)>;
        // Discarded branches are not instantiated, so each may use members that other alternatives
        // lack. dquote also has a text member and is tested by type before the general text
        // branch, which would drop its two spacings.
        if constexpr (requires { x.value; }) {
          num(x.value);
        } else if constexpr (requires { x.matrix; }) {
          for (const Contentnumber* n :
               {&x.matrix.a, &x.matrix.b, &x.matrix.c, &x.matrix.d, &x.matrix.e, &x.matrix.f}) {
            num(*n);
          }
        } else if constexpr (requires { x.p; }) {
          for (const Point& p : x.p) {
            out += point_text(p);
          }
        } else if constexpr (requires { x.values; }) {
          for (const Contentnumber& n : x.values) {
            num(n);
          }
        } else if constexpr (requires { x.name; }) {
          name(x.name);
        } else if constexpr (std::is_same_v<T, command::Tf>) {
          name(x.font);
          num(x.size);
        } else if constexpr (std::is_same_v<T, command::dquote>) {
          num(x.word_spacing);
          num(x.char_spacing);
          out += " " + bytes_text(x.text);
        } else if constexpr (requires { x.text; }) {
          out += " " + bytes_text(x.text);
        } else if constexpr (std::is_same_v<T, command::d>) {
          out += " [";
          for (const Contentnumber& n : x.dash) {
            num(n);
          }
          out += " ]";
          num(x.phase);
        } else if constexpr (std::is_same_v<T, command::TJ>) {
          // Each element brings its own leading space, so an empty array reads "[ ]".
          out += " [";
          for (const Textelement& e : x.elements) {
            if (const auto* s = std::get_if<std::string_view>(&e)) {
              out += " " + bytes_text(*s);
            } else {
              num(std::get<Contentnumber>(e));
            }
          }
          out += " ]";
        } else if constexpr (requires { x.operands; }) {
          for (const Directobject& o : x.operands) {
            out += " " + directobject::to_pdf(o);
          }
        } else if constexpr (std::is_same_v<T, command::BI>) {
          out += " " + directobject::dict_to_pdf(x.dictionary) + " " + bytes_text(x.data);
        } else if constexpr (requires { x.tag; }) {
          name(x.tag);
          // The type of the member tells a dictionary written in place from a name that stands for
          // one.
          if constexpr (std::is_same_v<std::decay_t<decltype(x.properties)>, Dictionary>) {
            out += " " + directobject::dict_to_pdf(x.properties);
          } else {
            name(x.properties);
          }
        }
      },
      c);
  return out;
}

// Operands as written, an array or a dictionary counting as one; an inline image counts none.
inline size_t operand_count(const Command& c) {
  // As in command_text, dquote must come before the text branch, which would answer 1 instead of
  // 3.
  return std::visit(
      [](const auto& x) -> size_t {
        using T = std::decay_t<decltype(x)>;
        if constexpr (requires { x.value; }) {
          return 1;
        } else if constexpr (requires { x.matrix; }) {
          return 6;
        } else if constexpr (requires { x.p; }) {
          // A point is two numbers, so three points count as 6 operands.
          return 2 * x.p.size();
        } else if constexpr (requires { x.values; }) {
          return x.values.size();
        } else if constexpr (requires { x.name; }) {
          return 1;
        } else if constexpr (std::is_same_v<T, command::Tf> || std::is_same_v<T, command::d>) {
          return 2;
        } else if constexpr (std::is_same_v<T, command::dquote>) {
          return 3;
        } else if constexpr (requires { x.text; } || std::is_same_v<T, command::TJ>) {
          return 1;
        } else if constexpr (requires { x.operands; }) {
          return x.operands.size();
        } else if constexpr (requires { x.tag; }) {
          return 2;
        } else {
          // Left for alternatives that have none of the members above, such as q, and for inline
          // images.
          return 0;
        }
      },
      c);
}

}  // namespace morvane::testing
