/*
 * Builds a fixed name table by linear probing and hashes names for both building and lookup, which
 * must visit slots in the same order.
 */
#include "util/nametable.hpp"

#include <bit>
#include <cstring>

namespace morvane {

namespace {

constexpr char kEmpty[] = "";

uint64_t load(const char* p, size_t n) {
  uint64_t w = 0;
  std::memcpy(&w, p, n);
  return w;
}

}  // namespace

size_t NameTable::hash(std::string_view s) {
  const size_t n = s.size();
  const char* p = s.data();
  uint64_t a = 0;
  uint64_t b = 0;
  if (n >= 8) {
    // From 8 to 16 bytes the two loads cover the whole name, overlapping below 16: 11 bytes give
    // 0-7 and 3-10.
    a = load(p, 8);
    b = load(p + n - 8, 8);
  } else if (n >= 4) {
    a = load(p, 4);
    b = load(p + n - 4, 4);
  } else if (n > 0) {
    // One byte fills all three places; two bytes give p[0], p[1], p[1].
    a = static_cast<unsigned char>(p[0]) |
        static_cast<uint64_t>(static_cast<unsigned char>(p[n / 2])) << 8 |
        static_cast<uint64_t>(static_cast<unsigned char>(p[n - 1])) << 16;
  }
  uint64_t h = (a ^ (n * 0x9E3779B97F4A7C15ULL)) * 0xFF51AFD7ED558CCDULL;
  h = (h ^ (h >> 32) ^ b) * 0xC4CEB9FE1A85EC53ULL;
  return static_cast<size_t>(h ^ (h >> 29));
}

NameTable::NameTable(const std::vector<std::pair<std::string_view, uint32_t>>& names) {
  if (names.empty()) {
    return;
  }
  // Three names ask for 6 slots and get 8: free slots end every probe, and the power of two lets
  // mask_ wrap it.
  slots_.resize(std::bit_ceil(names.size() * 2));
  mask_ = slots_.size() - 1;
  for (const auto& [name, number] : names) {
    for (size_t i = hash(name) & mask_;; i = (i + 1) & mask_) {
      Slot& s = slots_[i];
      if (s.name.data() == nullptr) {
        // An empty name is still a name: it needs a data pointer to tell its slot from a free one.
        s.name = name.data() != nullptr ? name : std::string_view(kEmpty);
        s.number = number;
        ++size_;
        break;
      }
      if (s.name == name) {
        break;
      }
    }
  }
}

}  // namespace morvane
