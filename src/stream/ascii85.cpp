/*
 * Converts between binary data and base-85 text. Decoding strips whitespace once, checks the end
 * marker, then walks the text group by group: each group becomes a 32-bit number whose top bytes
 * are appended to the output, and a bad group ends the whole decoding. Encoding runs the same
 * arithmetic the other way, four bytes at a time. A short last group is padded, with 'u' when
 * decoding and with zero bytes when encoding, and the length appended cuts the padding off again.
 */
#include "stream/ascii85.hpp"

#include <array>
#include <cstdint>

#include "params/print.hpp"
#include "stream/asciihex.hpp"

namespace morvane::ascii85 {

namespace {

constexpr std::size_t kGroup = 5;
constexpr uint64_t kLimit = uint64_t{1} << 32;
// The highest digit makes up for the digits an encoder cut off: "5l" stands for the byte 0x41 and
// gives it when padded with 'u', but would give 0x40 when padded with '!'.
constexpr int kPadDigit = 'u' - '!';

// The digit of one character, or -1 outside '!'..'u'.
constexpr int decode_char(char c) {
  return c >= '!' && c <= 'u' ? c - '!' : -1;
}

constexpr char encode_char(uint32_t digit) {
  return static_cast<char>('!' + digit);
}

// The value of a group of 2 to 5 characters padded with 'u', or nothing.
std::optional<uint32_t> decode_block_impl(std::string_view group) {
  uint64_t value = 0;
  for (std::size_t i = 0; i < kGroup; ++i) {
    int digit = kPadDigit;
    if (i < group.size()) {
      digit = decode_char(group[i]);
      if (digit < 0) {
        print::debug("[ASCII85] expected a base-85 character in range [0x21, 0x75]");
        return std::nullopt;
      }
    }
    value = value * 85 + static_cast<uint64_t>(digit);
  }
  // Five digits reach 85^5 - 1 = 4437053124, more than 32 bits hold, hence the 64-bit sum. "s8W-!"
  // gives 4294967295 and passes; raising its last digit by one fails.
  if (value >= kLimit) {
    print::debug("[ASCII85] 5-digit number above 2^32");
    return std::nullopt;
  }
  return static_cast<uint32_t>(value);
}

// Appends the top group.size() - 1 bytes of the group's value.
bool decode_block(std::string_view group, std::string& out) {
  const std::optional<uint32_t> value = decode_block_impl(group);
  if (!value) {
    return false;
  }
  const char bytes[4] = {static_cast<char>(*value >> 24), static_cast<char>(*value >> 16),
                         static_cast<char>(*value >> 8), static_cast<char>(*value)};
  // The group must not be empty, or size() - 1 would wrap around.
  out.append(bytes, group.size() - 1);
  return true;
}

// The five base-85 characters of a value, most significant first.
std::array<char, kGroup> encode_block_impl(uint32_t value) {
  std::array<char, kGroup> chars{};
  for (std::size_t i = kGroup; i > 0; --i) {
    chars[i - 1] = encode_char(value % 85);
    value /= 85;
  }
  return chars;
}

// Appends the encoding of 1 to 4 bytes: 'z' for a full zero group, else bytes.size() + 1 chars.
void encode_block(std::string_view bytes, std::string& out) {
  uint32_t value = 0;
  for (std::size_t i = 0; i < 4; ++i) {
    value = (value << 8) | (i < bytes.size() ? static_cast<unsigned char>(bytes[i]) : 0u);
  }
  // A short zero group must not become 'z', which decodes to four bytes: one zero byte is written
  // as "!!".
  if (value == 0 && bytes.size() == 4) {
    out += 'z';
    return;
  }
  const std::array<char, kGroup> chars = encode_block_impl(value);
  out.append(chars.data(), bytes.size() + 1);
}

}  // namespace

std::optional<std::string> decode(std::string_view in) {
  const std::string clean = asciihex::remove_whitespace(in);
  if (clean.size() < 2) {
    print::debug("[ASCII85] encoded stream is too short: at least 2 characters are required");
    return std::nullopt;
  }
  if (clean[clean.size() - 2] != '~' || clean.back() != '>') {
    print::debug("[ASCII85] encoded stream must finish with EOD marker '~>'");
    return std::nullopt;
  }
  const std::string_view data = std::string_view(clean).substr(0, clean.size() - 2);
  std::string out;
  out.reserve(data.size() / kGroup * 4 + 4);
  std::size_t i = 0;
  while (i < data.size()) {
    if (data[i] == 'z') {
      out.append(4, '\0');
      ++i;
      continue;
    }
    const std::string_view group = data.substr(i, kGroup);
    // One digit has 85 values, too few for a byte. A lone final 'z' was already handled above.
    if (group.size() == 1) {
      print::debug("[ASCII85] last block is too short: at least 2 characters are required");
      return std::nullopt;
    }
    if (!decode_block(group, out)) {
      return std::nullopt;
    }
    i += group.size();
  }
  return out;
}

std::string encode(std::string_view in) {
  std::string out;
  out.reserve(in.size() / 4 * kGroup + kGroup + 2);
  for (std::size_t i = 0; i < in.size(); i += 4) {
    encode_block(in.substr(i, 4), out);
  }
  out += "~>";
  return out;
}

}  // namespace morvane::ascii85
