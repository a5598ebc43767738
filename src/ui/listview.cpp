/*
 * Moves a list's index by steps or to a given place; only the offset changes, the items and marks
 * stay as they are.
 */
#include "ui/listview.hpp"

#include <algorithm>

namespace morvane::listview {

namespace {

int64_t last(const Listview& l) {
  // Floored at 0 for an empty list, since std::clamp is undefined when its upper bound is below
  // the lower.
  return std::max<int64_t>(l.count() - 1, 0);
}

}  // namespace

void move_up(Listview& l, int64_t n) {
  l.offset = std::max<int64_t>(l.offset - n, 0);
}

void move_down(Listview& l, int64_t n) {
  l.offset = std::clamp<int64_t>(l.offset + n, 0, last(l));
}

void move_to(Listview& l, int64_t n) {
  l.offset = std::clamp<int64_t>(n, 0, last(l));
}

void move_home(Listview& l) {
  l.offset = 0;
}

void move_end(Listview& l) {
  l.offset = last(l);
}

}  // namespace morvane::listview
