// What a widget shows: text lines, a selection list or a hex dump, each with its own scroll
// position. A view shares its record when copied, so widgets cloned from one another move
// together until one of them loads other content.
#pragma once

#include <curses.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "ui/hexview.hpp"
#include "ui/listview.hpp"
#include "ui/selectview.hpp"

namespace morvane {

struct View {
  std::variant<std::shared_ptr<Listview>, std::shared_ptr<Selectview>, std::shared_ptr<Hexview>>
      value;
};

namespace view {

// A text view with no lines.
View make();
// The lines of the help notice, without their line feeds.
std::span<const std::string_view> help_lines();
// The help notice: a text view of lines built once; each view made of it scrolls on its own.
View make_help();
View make_text(std::string_view text);
// A text view of textview::make_highlighted(text, marked), from the line of its first highlight
// when that line would not show in a window of `rows` rows.
View make_highlighted(std::string_view text, size_t marked, int rows);
View make_select(std::vector<std::string> items, std::string title);
View make_hex(std::string_view bytes, std::shared_ptr<const void> owner);

// The selected index of a select view; nothing for the other views.
std::optional<int64_t> get_selection(const View& v);

// By n rows; the window width serves the hex view only (its bytes per row).
void move_up(View& v, int width, int64_t n);
void move_down(View& v, int width, int64_t n);
// To line n, item n or byte n, clamped.
void move_to(View& v, int64_t n);
void move_home(View& v);
void move_end(View& v);

void draw(const View& v, WINDOW* win);

// Searches for the query from the view's current place (its first line, selected item or
// byte), or from just after its last match when `next`: in the lines of a text view, in the
// items of a select view (the match becomes the selection), in the bytes of a hex view (the
// query read by search::hex_query). Moves the view so that the match shows in a window of
// `rows` rows and `width` columns, and marks it. Answers false, the view unchanged, when there
// is no match.
bool find(View& v, std::string_view query, bool next, int rows, int width);

// Where the view stands in a window of rows × width: "line 17/62 58%" (the first line shown,
// the number of lines, the share of them shown so far), "item 3/5 60%" (the selected item),
// "byte 323/1234 27%" (the byte position). Positions count from 0, as `g` takes them. Empty
// when the whole content shows from its start, and in a window of no row.
std::string position(const View& v, int rows, int width);

}  // namespace view

}  // namespace morvane
