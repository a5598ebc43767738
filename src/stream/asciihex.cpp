/*
 * Converts between bytes and hexadecimal text, and supplies the whitespace removal that runs
 * before the checks of decode. Decoding needs the end marker last, then takes the digits in pairs;
 * a bad digit arrives as an exception and leaves as an empty answer.
 */
#include "stream/asciihex.hpp"

#include "params/print.hpp"
#include "parser/convert.hpp"
#include "util/errors.hpp"

namespace morvane::asciihex {

namespace {

constexpr bool is_whitespace(char c) {
  return c == '\0' || c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' ';
}

}  // namespace

std::string remove_whitespace(std::string_view in) {
  std::string out(in.size(), '\0');
  std::size_t n = 0;
  for (const char c : in) {
    // Each character is written, but the position moves on only for those kept, so the next one
    // overwrites a whitespace byte; n never passes the read index.
    out[n] = c;
    n += is_whitespace(c) ? 0u : 1u;
  }
  out.resize(n);
  return out;
}

std::optional<std::string> decode(std::string_view in) {
  const std::string data = remove_whitespace(in);
  if (data.empty()) {
    print::debug("[ASCIIHex] encoded stream is too short: at least 1 character is required");
    return std::nullopt;
  }
  if (data.back() != '>') {
    print::debug("[ASCIIHex] encoded stream must finish with EOD marker '>'");
    return std::nullopt;
  }
  const std::string_view digits = std::string_view(data).substr(0, data.size() - 1);
  std::string out;
  out.reserve(digits.size() / 2 + 1);
  try {
    std::size_t i = 0;
    for (; i + 1 < digits.size(); i += 2) {
      out += convert::char_of_hexa(digits[i], digits[i + 1]);
    }
    if (i < digits.size()) {
      // "414>" gives the bytes 0x41 and 0x40.
      out += convert::char_of_hexa(digits[i], '0');
    }
  } catch (const ConvertError&) {
    return std::nullopt;  // not a hexadecimal digit
  }
  return out;
}

std::string encode(std::string_view in) {
  std::string out;
  out.reserve(in.size() * 2 + 1);
  for (const char c : in) {
    convert::hexa_of_char_buf(out, c);
  }
  out += '>';
  return out;
}

}  // namespace morvane::asciihex
