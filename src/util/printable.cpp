/*
 * Copies the name byte by byte, turning each control byte into '#' and two hexadecimal digits:
 * 0x1B becomes #1B and 0x7F becomes #7F.
 */
#include "util/printable.hpp"

namespace morvane::printable {

std::string name(std::string_view name) {
  constexpr std::string_view kHex = "0123456789ABCDEF";
  std::string out;
  out.reserve(name.size());
  for (const char c : name) {
    const auto b = static_cast<unsigned char>(c);
    if (b < 0x20 || b == 0x7F) {
      out += '#';
      out += kHex[b >> 4];
      out += kHex[b & 0xF];
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace morvane::printable
