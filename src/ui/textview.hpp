// Text lines: a text cut at its line feeds, shown from one line on, one line per row.
#pragma once

#include <curses.h>

#include <string_view>

#include "ui/listview.hpp"

namespace morvane::textview {

// A view with no lines.
inline Listview make() {
  return {};
}

// The pieces between line feeds, and the piece after the last one even when empty.
Listview make_string(std::string_view text);

// The lines of a text whose first `marked` bytes may hold the console highlight sequences
// (console::kHighlight, console::kReset): these are taken out, and the bytes between a highlight
// and the next reset become the highlighted runs. The bytes after `marked` are kept as they are.
Listview make_highlighted(std::string_view text, size_t marked);

// Row r shows line offset + r cut to the window's width, or "~" past the last line; the mark,
// if any, and the highlighted runs in reverse video.
void draw(const Listview& lines, WINDOW* win);

}  // namespace morvane::textview
