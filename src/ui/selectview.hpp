// A selection list: a title row, then the items with one of them selected and drawn in reverse
// video; drawing scrolls the list so that the selection stays visible.
#pragma once

#include <curses.h>

#include <string>
#include <vector>

#include "ui/listview.hpp"

namespace morvane {

struct Selectview {
  // Its offset is the index of the selected item.
  Listview list;
  std::string title;
  // The item shown on the second row.
  int64_t top = 0;
};

namespace selectview {

// The first item selected, shown from the top.
Selectview make(std::vector<std::string> items, std::string title);

inline int64_t get_selection(const Selectview& s) {
  return s.list.offset;
}

void move_up(Selectview& s, int64_t n);
void move_down(Selectview& s, int64_t n);
void move_to(Selectview& s, int64_t n);
void move_home(Selectview& s);
void move_end(Selectview& s);

// Sets top so that the selection is among `rows` item rows and the last page is shown full.
void adjust(Selectview& s, int64_t rows);

// The title on row 0, the items from row 1; adjusts top to the window's height first.
void draw(Selectview& s, WINDOW* win);

}  // namespace selectview

}  // namespace morvane
