// What a widget shows: text lines, a selection list or a hex dump, each with its own scroll
// position. A view shares its record when copied, so widgets cloned from one another move
// together until one of them loads other content.
#pragma once

#include <curses.h>

#include <cstdint>
#include <memory>
#include <optional>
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
// The help notice, built once and shared by every widget; it never moves.
const View& make_help();
View make_text(std::string_view text);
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

}  // namespace view

}  // namespace morvane
