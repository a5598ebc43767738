// Byte ranges of the file (both ends inclusive), each labelled by a value, with detection of
// the first pair that overlaps. Once an overlap is recorded the map stays empty.
#pragma once

#include <map>
#include <optional>
#include <utility>

#include "util/boundedint.hpp"

namespace morvane {

struct Interval {
  BoundedInt start;
  BoundedInt end;
  friend bool operator==(const Interval&, const Interval&) = default;
};

template <typename V>
struct Overlap {
  Interval first;
  V first_value;
  Interval second;
  V second_value;
};

template <typename V>
class Intervals {
 public:
  void add(Interval iv, V value) {
    if (overlap_) {
      return;
    }
    auto it = map_.find(iv.start.value());
    if (it == map_.end()) {
      map_.emplace(iv.start.value(), std::make_pair(iv, std::move(value)));
      return;
    }
    overlap_ = Overlap<V>{it->second.first, it->second.second, iv, std::move(value)};
    map_.clear();
  }

  // The recorded overlap, else the first pair found by a walk in start order in which the
  // previous interval's end reaches this one's start. Intervals that merely touch are fine.
  std::optional<Overlap<V>> check_overlaps() const {
    if (overlap_) {
      return overlap_;
    }
    std::optional<Overlap<V>> found;
    const std::pair<Interval, V>* prev = nullptr;
    for (const auto& [start, entry] : map_) {
      if (prev != nullptr && !found) {
        // The difference is checked like every file number.
        if ((entry.first.start - prev->first.end).value() <= 0) {
          found = Overlap<V>{prev->first, prev->second, entry.first, entry.second};
        }
      }
      prev = &entry;
    }
    return found;
  }

  template <typename F>
  void iter(F&& f) const {
    for (const auto& [start, entry] : map_) {
      f(entry.first, entry.second);
    }
  }

  template <typename F, typename A>
  A fold(F&& f, A init) const {
    for (const auto& [start, entry] : map_) {
      init = f(entry.first, entry.second, std::move(init));
    }
    return init;
  }

  bool has_overlap() const { return overlap_.has_value(); }

 private:
  std::map<int64_t, std::pair<Interval, V>> map_;
  std::optional<Overlap<V>> overlap_;
};

}  // namespace morvane
