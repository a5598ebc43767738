// Byte ranges of the file (both ends inclusive), each labelled by a value, with detection of
// the first pair that overlaps. Once an overlap is recorded the map stays empty.
#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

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

// Every object of a file adds a range, so ranges are appended to a flat list and put in start
// order once, by the first read after them. The answers are those of a map by start in which a
// start already present records the overlap of the two ranges and empties the map for good: the
// earliest such addition decides, whatever was added after it.
template <typename V>
class Intervals {
 public:
  void add(Interval iv, V value) {
    if (overlap_) {
      return;
    }
    if (items_.size() >= UINT32_MAX) {
      throw std::length_error("Too many intervals");
    }
    items_.push_back(Item{iv, std::move(value), static_cast<uint32_t>(items_.size())});
  }

  // The recorded overlap, else the first pair found by a walk in start order in which the
  // previous interval's end reaches this one's start. Intervals that merely touch are fine.
  std::optional<Overlap<V>> check_overlaps() const {
    settle();
    if (overlap_) {
      return overlap_;
    }
    for (size_t i = 1; i < items_.size(); ++i) {
      const Item& prev = items_[i - 1];
      const Item& item = items_[i];
      // The difference is checked like every file number.
      if ((item.iv.start - prev.iv.end).value() <= 0) {
        return Overlap<V>{prev.iv, prev.value, item.iv, item.value};
      }
    }
    return std::nullopt;
  }

  template <typename F>
  void iter(F&& f) const {
    settle();
    for (const Item& item : items_) {
      f(item.iv, item.value);
    }
  }

  template <typename F, typename A>
  A fold(F&& f, A init) const {
    settle();
    for (const Item& item : items_) {
      init = f(item.iv, item.value, std::move(init));
    }
    return init;
  }

  bool has_overlap() const {
    settle();
    return overlap_.has_value();
  }

 private:
  struct Item {
    Interval iv;
    V value;
    // Order of addition.
    uint32_t seq;
  };

  // Puts the ranges added since the last read in start order and looks for repeated starts.
  void settle() const {
    if (sorted_ == items_.size()) {
      return;
    }
    const auto before = [](const Item& a, const Item& b) {
      return a.iv.start != b.iv.start ? a.iv.start < b.iv.start : a.seq < b.seq;
    };
    // Files list their objects in offset order more often than not: then nothing moves.
    if (!std::is_sorted(
            items_.begin() + static_cast<std::ptrdiff_t>(sorted_ == 0 ? 0 : sorted_ - 1),
            items_.end(), before)) {
      std::sort(items_.begin(), items_.end(), before);
    }
    sorted_ = items_.size();
    // The addition that first met a start already present; the range it met is the first of its
    // start (no start repeated before it).
    std::optional<size_t> second;
    for (size_t i = 1; i < items_.size(); ++i) {
      if (items_[i].iv.start == items_[i - 1].iv.start &&
          (i < 2 || items_[i - 2].iv.start != items_[i].iv.start) &&
          (!second || items_[i].seq < items_[*second].seq)) {
        second = i;
      }
    }
    if (second) {
      const Item& a = items_[*second - 1];
      const Item& b = items_[*second];
      overlap_ = Overlap<V>{a.iv, a.value, b.iv, b.value};
      items_.clear();
      items_.shrink_to_fit();
      sorted_ = 0;
    }
  }

  mutable std::vector<Item> items_;
  // items_[0, sorted_) is in start order.
  mutable size_t sorted_ = 0;
  mutable std::optional<Overlap<V>> overlap_;
};

}  // namespace morvane
