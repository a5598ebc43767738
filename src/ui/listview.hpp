// A list of items with the index of the one that a view starts from (text lines) or selects
// (search results), and the moves that keep that index inside the list.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "ui/search.hpp"

namespace morvane {

struct Listview {
  std::vector<std::string> items;
  int64_t offset = 0;
  // The match of the last search in these lines, drawn in reverse video.
  std::optional<Found> mark;
  // Runs of the lines drawn in reverse video, by line: what the text form highlights.
  std::vector<Found> highlights;

  int64_t count() const { return static_cast<int64_t>(items.size()); }
};

namespace listview {

inline Listview make(std::vector<std::string> items) {
  return Listview{std::move(items), 0, std::nullopt, {}};
}

// Every move clamps to 0 ... count - 1, and to 0 on an empty list.
void move_up(Listview& l, int64_t n);
void move_down(Listview& l, int64_t n);
void move_to(Listview& l, int64_t n);
void move_home(Listview& l);
void move_end(Listview& l);

}  // namespace listview

}  // namespace morvane
