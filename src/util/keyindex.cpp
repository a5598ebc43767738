/*
 * Finds a key's position through a table by object number when the constructor could build one,
 * else by binary search; both rely on the sorted order of the keys.
 */
#include "util/keyindex.hpp"

#include <algorithm>
#include <utility>

namespace morvane {

namespace {

// A table by number costs at most this many slots per key (plus a constant): beyond, numbers
// are too sparse and binary search is used.
constexpr int64_t kSlotsPerKey = 2;
constexpr int64_t kSlotsFree = 1024;

}  // namespace

KeyIndex::KeyIndex(std::vector<Key> keys) : keys_(std::move(keys)) {
  const auto n = static_cast<int64_t>(keys_.size());
  // Objects sort last, so a last key of another kind means there are none. Positions plus one must
  // fit in 32 bits.
  if (keys_.empty() || !keys_.back().is_object() || n >= int64_t{UINT32_MAX}) {
    return;
  }
  const auto first_object =
      std::find_if(keys_.begin(), keys_.end(), [](const Key& k) { return k.is_object(); });
  const int64_t max_num = keys_.back().num;
  // Ten keys allow numbers up to 1043 (2 * 10 + 1024, exclusive).
  if (first_object->num < 0 || max_num >= kSlotsPerKey * n + kSlotsFree) {
    return;
  }
  by_num_.assign(static_cast<size_t>(max_num) + 1, 0);
  // Going backwards leaves each number with its lowest position.
  for (size_t i = keys_.size(); i-- > 0;) {
    const Key& k = keys_[i];
    if (k.is_object()) {
      by_num_[static_cast<size_t>(k.num)] = static_cast<uint32_t>(i + 1);
    }
  }
}

std::optional<size_t> KeyIndex::find(const Key& k) const {
  if (!by_num_.empty() && k.is_object()) {
    if (k.num < 0 || k.num >= static_cast<int64_t>(by_num_.size())) {
      return std::nullopt;
    }
    const uint32_t first = by_num_[static_cast<size_t>(k.num)];
    if (first == 0) {
      return std::nullopt;
    }
    // Generations of one number are adjacent, so the scan stops at the next number.
    for (size_t i = first - 1; i < keys_.size() && keys_[i].num == k.num; ++i) {
      if (keys_[i] == k) {
        return i;
      }
    }
    return std::nullopt;
  }
  const auto it = std::lower_bound(keys_.begin(), keys_.end(), k);
  if (it == keys_.end() || *it != k) {
    return std::nullopt;
  }
  return static_cast<size_t>(it - keys_.begin());
}

}  // namespace morvane
