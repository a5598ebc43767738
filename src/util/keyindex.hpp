// Positions in a fixed, sorted list of keys. When object numbers are dense (as in nearly every
// document) a key is found by its number in constant time; otherwise by binary search.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "util/key.hpp"

namespace morvane {

class KeyIndex {
 public:
  KeyIndex() = default;
  // The keys must be sorted and distinct.
  explicit KeyIndex(std::vector<Key> keys);

  size_t size() const { return keys_.size(); }

  const Key& key(size_t position) const { return keys_[position]; }

  std::optional<size_t> find(const Key& k) const;

 private:
  std::vector<Key> keys_;
  // 1 + the position of the first key of each object number; 0 for none. Empty when numbers are
  // too sparse for a table.
  std::vector<uint32_t> by_num_;
};

}  // namespace morvane
