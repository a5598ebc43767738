/*
 * Draws a titled list and scrolls it just enough to show the selected item. The moves change only
 * the list's index; top catches up when draw calls adjust.
 */
#include "ui/selectview.hpp"

#include "ui/uiutils.hpp"

namespace morvane::selectview {

Selectview make(std::vector<std::string> items, std::string title) {
  return Selectview{listview::make(std::move(items)), std::move(title), 0};
}

void move_up(Selectview& s, int64_t n) {
  listview::move_up(s.list, n);
}

void move_down(Selectview& s, int64_t n) {
  listview::move_down(s.list, n);
}

void move_to(Selectview& s, int64_t n) {
  listview::move_to(s.list, n);
}

void move_home(Selectview& s) {
  listview::move_home(s.list);
}

void move_end(Selectview& s) {
  listview::move_end(s.list);
}

void adjust(Selectview& s, int64_t rows) {
  const int64_t index = s.list.offset;
  // With 5 rows and top 0, selecting item 7 sets top to 3, so items 3 to 7 show.
  if (index >= s.top + rows) {
    s.top = index - rows + 1;
  } else if (index < s.top) {
    s.top = index;
  }
  // Fewer items than rows make top negative here (3 items in 5 rows give -2), which the last check
  // raises to 0.
  if (s.list.count() < s.top + rows) {
    s.top = s.list.count() - rows;
  }
  if (s.top < 0) {
    s.top = 0;
  }
}

void draw(Selectview& s, WINDOW* win) {
  const int h = uiutils::height(win);
  const int w = uiutils::width(win);
  if (h <= 0) {
    return;
  }
  adjust(s, h - 1);
  uiutils::put_text(win, 0, s.title, w, uiutils::Cut::KeepEnd);
  for (int r = 1; r < h; ++r) {
    const int64_t i = s.top + r - 1;
    const std::string_view item =
        i < s.list.count() ? std::string_view(s.list.items[static_cast<size_t>(i)]) : "~";
    // On an empty list the index 0 falls on row 1, so its "~" is drawn reversed.
    if (i == s.list.offset) {
      uiutils::reverse_wadd_inlinestr(win, r, item, w, uiutils::Cut::KeepStart);
    } else {
      uiutils::put_text(win, r, item, w, uiutils::Cut::KeepStart);
    }
  }
}

}  // namespace morvane::selectview
