/*
 * Shuffles a 256-byte state with the key, then XORs each data byte with the next keystream byte,
 * so the output is as long as the input.
 */
#include "crypto/rc4.hpp"

#include <array>
#include <cstdint>
#include <utility>

namespace morvane::rc4 {

std::string crypt(std::string_view key, std::string_view data) {
  std::array<uint8_t, 256> s{};
  for (size_t i = 0; i < s.size(); ++i) {
    s[i] = static_cast<uint8_t>(i);
  }
  if (!key.empty()) {
    uint8_t j = 0;
    for (size_t i = 0; i < s.size(); ++i) {
      // The casts wrap at 256, keeping j a valid index: 250 + 10 gives 4.
      j = static_cast<uint8_t>(j + s[i] + static_cast<uint8_t>(key[i % key.size()]));
      std::swap(s[i], s[j]);
    }
  }
  std::string out(data);
  uint8_t i = 0;
  uint8_t j = 0;
  for (char& c : out) {
    i = static_cast<uint8_t>(i + 1);
    j = static_cast<uint8_t>(j + s[i]);
    std::swap(s[i], s[j]);
    const auto k = s[static_cast<uint8_t>(s[i] + s[j])];
    c = static_cast<char>(static_cast<uint8_t>(c) ^ k);
  }
  return out;
}

}  // namespace morvane::rc4
