/*
 * Gives text, select and hex views one set of operations, each dispatched by std::visit to the
 * functions of the record the view holds. The make functions allocate that record; moves and
 * searches change it in place, so every View sharing the pointer sees the new offset and mark.
 * find and position also need the window's size, which a view does not store: the caller passes
 * the current rows and width on each call. A View must come from a make function, since a default
 * one holds a null pointer that these operations would dereference.
 */
#include "ui/view.hpp"

#include <algorithm>
#include <array>
#include <string_view>

#include "ui/search.hpp"
#include "ui/textview.hpp"
#include "util/overloaded.hpp"

namespace morvane::view {

namespace {

// The array size must follow the number of lines: too many fail to compile, while too few leave
// empty lines at the end.
constexpr std::array<std::string_view, 30> kHelpLines = {
    "",
    "      HELP",
    "",
    "H          show/hide this notice",
    "Q          quit",
    "",
    " # CONTENT",
    "",
    "F          show file content",
    "I          show file info",
    "T          show trailer",
    "12345 O    show object number 12345",
    "D          decode stream of current obj",
    "123   R    find refs. to object 123",
    "ENTER      show search result",
    "",
    " # VIEWS",
    "",
    "S          split active view",
    "Q          quit active view",
    "LEFT       activate next view",
    "RIGHT      activate prev. view",
    "",
    " # MOVE",
    "",
    "(PG)UP     move in active view",
    "(PG)DOWN   move in active view",
    "HOME       begin. of active view",
    "END        end of active view",
    "12345 G    go to byte/line 12345",
};

std::string help_text() {
  std::string text;
  for (const std::string_view line : help_lines()) {
    text += line;
    // The last line gets a feed too, so make_string adds one empty line after it: 30 help lines
    // become 31 items.
    text += '\n';
  }
  return text;
}

}  // namespace

std::span<const std::string_view> help_lines() {
  return kHelpLines;
}

View make() {
  return View{std::make_shared<Listview>(textview::make())};
}

View make_help() {
  // The lines are split on the first call only; the copy below gives each view its own offset.
  static const Listview help = textview::make_string(help_text());
  return View{std::make_shared<Listview>(help)};
}

View make_text(std::string_view text) {
  return View{std::make_shared<Listview>(textview::make_string(text))};
}

View make_highlighted(std::string_view text, size_t marked, int rows) {
  auto lines = std::make_shared<Listview>(textview::make_highlighted(text, marked));
  if (!lines->highlights.empty() && lines->highlights.front().at >= rows) {
    listview::move_to(*lines, lines->highlights.front().at);
  }
  return View{std::move(lines)};
}

View make_select(std::vector<std::string> items, std::string title) {
  return View{std::make_shared<Selectview>(selectview::make(std::move(items), std::move(title)))};
}

View make_hex(std::string_view bytes, std::shared_ptr<const void> owner) {
  return View{std::make_shared<Hexview>(hexview::make_string(bytes, std::move(owner)))};
}

std::optional<int64_t> get_selection(const View& v) {
  if (const auto* s = std::get_if<std::shared_ptr<Selectview>>(&v.value)) {
    return selectview::get_selection(**s);
  }
  return std::nullopt;
}

// Only the hex view needs the width, because the number of bytes in a row depends on it.
void move_up(View& v, int width, int64_t n) {
  std::visit(
      Overloaded{[n](const std::shared_ptr<Listview>& l) { listview::move_up(*l, n); },
                 [n](const std::shared_ptr<Selectview>& s) { selectview::move_up(*s, n); },
                 [n, width](const std::shared_ptr<Hexview>& h) { hexview::move_up(*h, width, n); }},
      v.value);
}

void move_down(View& v, int width, int64_t n) {
  std::visit(Overloaded{[n](const std::shared_ptr<Listview>& l) { listview::move_down(*l, n); },
                        [n](const std::shared_ptr<Selectview>& s) { selectview::move_down(*s, n); },
                        [n, width](const std::shared_ptr<Hexview>& h) {
                          hexview::move_down(*h, width, n);
                        }},
             v.value);
}

void move_to(View& v, int64_t n) {
  std::visit(Overloaded{[n](const std::shared_ptr<Listview>& l) { listview::move_to(*l, n); },
                        [n](const std::shared_ptr<Selectview>& s) { selectview::move_to(*s, n); },
                        [n](const std::shared_ptr<Hexview>& h) { hexview::move_to(*h, n); }},
             v.value);
}

void move_home(View& v) {
  std::visit(Overloaded{[](const std::shared_ptr<Listview>& l) { listview::move_home(*l); },
                        [](const std::shared_ptr<Selectview>& s) { selectview::move_home(*s); },
                        [](const std::shared_ptr<Hexview>& h) { hexview::move_home(*h); }},
             v.value);
}

void move_end(View& v) {
  std::visit(Overloaded{[](const std::shared_ptr<Listview>& l) { listview::move_end(*l); },
                        [](const std::shared_ptr<Selectview>& s) { selectview::move_end(*s); },
                        [](const std::shared_ptr<Hexview>& h) { hexview::move_end(*h); }},
             v.value);
}

void draw(const View& v, WINDOW* win) {
  std::visit(Overloaded{[win](const std::shared_ptr<Listview>& l) { textview::draw(*l, win); },
                        [win](const std::shared_ptr<Selectview>& s) { selectview::draw(*s, win); },
                        [win](const std::shared_ptr<Hexview>& h) { hexview::draw(*h, win); }},
             v.value);
}

namespace {

std::string percent_line(const char* unit, int64_t at, int64_t count, int64_t shown) {
  // An empty content counts as fully shown, which also avoids dividing by zero. The cap keeps a
  // window reaching past the end at 100%: offset 50 with 20 rows of 62 lines gives 70, cut to 62.
  const int64_t percent = count == 0 ? 100 : std::min(shown, count) * 100 / count;
  return std::string(unit) + " " + std::to_string(at) + "/" + std::to_string(count) + " " +
         std::to_string(percent) + "%";
}

bool find_in_text(Listview& l, std::string_view query, bool next, int rows) {
  // With a mark, the next search resumes one byte after the start of the last match, even if the
  // view has been scrolled since. Without one it starts at the first line shown, like a new
  // search.
  const bool after_mark = next && l.mark;
  const std::optional<Found> found = search::in_lines(
      l.items, query, after_mark ? l.mark->at : l.offset, after_mark ? l.mark->column + 1 : 0);
  if (!found) {
    return false;
  }
  l.mark = found;
  if (found->at < l.offset || found->at >= l.offset + rows) {
    l.offset = found->at;
  }
  return true;
}

bool find_in_items(Selectview& s, std::string_view query, bool next) {
  // The list offset is the selected item, so a next search skips the rest of that item, and an
  // item with several matches is visited once.
  const int64_t from = s.list.offset + (next ? 1 : 0);
  const std::optional<Found> found = search::in_lines(s.list.items, query, from, 0);
  if (!found) {
    return false;
  }
  selectview::move_to(s, found->at);
  return true;
}

bool find_in_bytes(Hexview& h, std::string_view query, bool next, int rows, int width) {
  // Resumes one byte after the start of the last match rather than after its end, so overlapping
  // matches are not skipped.
  const int64_t from = next && h.mark ? h.mark->at + 1 : h.offset;
  const std::optional<Found> found = search::in_bytes(h.content, search::hex_query(query), from);
  if (!found) {
    return false;
  }
  h.mark = found;
  // A window too narrow for any byte reports 0 bytes per row; the minimum of 1 keeps the divisions
  // below valid.
  const int64_t b = std::max<int64_t>(hexview::adjust_params(width).bytes_per_row, 1);
  const int64_t first = h.offset / b;
  // Compares rows, not bytes: with 16 bytes per row, offset 40 and 4 rows, rows 2 to 5 are in
  // view, so a match at byte 96, in row 6, moves the offset there.
  if (found->at / b < first || found->at / b >= first + rows) {
    h.offset = found->at;
  }
  return true;
}

}  // namespace

bool find(View& v, std::string_view query, bool next, int rows, int width) {
  return std::visit(
      Overloaded{
          [&](const std::shared_ptr<Listview>& l) { return find_in_text(*l, query, next, rows); },
          [&](const std::shared_ptr<Selectview>& s) { return find_in_items(*s, query, next); },
          [&](const std::shared_ptr<Hexview>& h) {
            return find_in_bytes(*h, query, next, rows, width);
          }},
      v.value);
}

std::string position(const View& v, int rows, int width) {
  if (rows <= 0) {
    return "";
  }
  return std::visit(
      Overloaded{[rows](const std::shared_ptr<Listview>& l) {
                   // A text short enough to fit still reports its position once it is scrolled off
                   // its first line.
                   if (l->offset == 0 && l->count() <= rows) {
                     return std::string();
                   }
                   return percent_line("line", l->offset, l->count(), l->offset + rows);
                 },
                 [rows](const std::shared_ptr<Selectview>& s) {
                   // The first row holds the title.
                   if (s->list.count() <= rows - 1) {
                     return std::string();
                   }
                   // Counts the items up to and including the selected one, so the last item gives
                   // 100%.
                   return percent_line("item", s->list.offset, s->list.count(), s->list.offset + 1);
                 },
                 [rows, width](const std::shared_ptr<Hexview>& h) {
                   const int64_t b = hexview::adjust_params(width).bytes_per_row;
                   if (b == 0) {
                     return std::string();
                   }
                   const int64_t first = h->offset / b;
                   // Tests the row rather than the offset, since an offset inside the first row
                   // still leaves the content shown from its start.
                   if (first == 0 && h->length() <= rows * b) {
                     return std::string();
                   }
                   // The share runs to the end of the last row in view: 16 bytes per row, offset
                   // 40, 4 rows and 200 bytes give (2 + 4) * 16 = 96, hence "byte 40/200 48%".
                   return percent_line("byte", h->offset, h->length(), (first + rows) * b);
                 }},
      v.value);
}

}  // namespace morvane::view
