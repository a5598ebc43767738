// Dense identifiers 0, 1, 2, ... handed out in order of first request for each distinct value.
#pragma once

#include <cstddef>
#include <unordered_map>

namespace morvane {

template <typename T, typename Hash = std::hash<T>>
class Uniqueid {
 public:
  Uniqueid() : table_(16) {}

  size_t id(const T& value) {
    const auto [it, inserted] = table_.try_emplace(value, table_.size());
    return it->second;
  }

  size_t size() const { return table_.size(); }

 private:
  std::unordered_map<T, size_t, Hash> table_;
};

}  // namespace morvane
