// A fixed set of names, each with a small number, answering whether a name read from a file is one
// of them in one or two probes: dictionary keys are looked up in the entries a class declares for
// every dictionary checked, millions of times in a large document.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace morvane {

// Open addressing over a table at most half full. The names are given once and never change, so
// no input can lengthen a probe: its length is bounded by the longest run of the fixed table.
// The table views the names: they must outlive it.
class NameTable {
 public:
  NameTable() = default;
  // Names with their numbers; a name given twice keeps its first number.
  explicit NameTable(const std::vector<std::pair<std::string_view, uint32_t>>& names);

  // The number of the name, when it is one of the set.
  std::optional<uint32_t> find(std::string_view name) const {
    if (slots_.empty()) {
      return std::nullopt;
    }
    for (size_t i = hash(name) & mask_;; i = (i + 1) & mask_) {
      const Slot& s = slots_[i];
      if (s.name.data() == nullptr) {
        return std::nullopt;
      }
      if (s.name == name) {
        return s.number;
      }
    }
  }

  size_t size() const { return size_; }

 private:
  struct Slot {
    std::string_view name{};
    uint32_t number = 0;
  };

  // Mixes the size and the first and last eight bytes (fewer for short names): the names
  // compared are short, and a full comparison follows every match of the hash.
  static size_t hash(std::string_view s);

  std::vector<Slot> slots_;
  size_t mask_ = 0;
  size_t size_ = 0;
};

}  // namespace morvane
