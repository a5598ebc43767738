// A hex dump of bytes (the whole file, a decoded stream): an address column in wide windows,
// the bytes in hexadecimal and as characters, shown from the row that holds the current byte.
// Drawing touches only the rows that fit in the window, whatever the length.
#pragma once

#include <curses.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "ui/search.hpp"

namespace morvane {

struct Hexview {
  // Bytes kept alive by owner (a file buffer, a decoded stream), never copied.
  std::string_view content;
  std::shared_ptr<const void> owner;
  // The byte whose row is drawn first.
  int64_t offset = 0;
  // The match of the last search, its bytes drawn in reverse video in both areas.
  std::optional<Found> mark;

  int64_t length() const { return static_cast<int64_t>(content.size()); }
};

namespace hexview {

inline constexpr int kAddressWidth = 10;
inline constexpr int kAddressFrom = 32;

Hexview make_string(std::string_view bytes, std::shared_ptr<const void> owner);

struct Layout {
  bool show_address = false;
  // 0 in a window narrower than 6 columns: no byte fits.
  int64_t bytes_per_row = 0;
};

// For a window w columns wide: addresses from 32 columns on, then as many bytes per row as fit
// with 3 columns of hex and 1 character each and 2 columns between the two areas.
Layout adjust_params(int w);

// n rows of the window's layout (a row of one byte where none fits), clamped to the content.
void move_up(Hexview& h, int w, int64_t n);
void move_down(Hexview& h, int w, int64_t n);
void move_to(Hexview& h, int64_t n);
void move_home(Hexview& h);
void move_end(Hexview& h);

// The byte itself when printable ASCII (32 to 126), else '.'.
char display_char(unsigned char c);
// Two upper-case hexadecimal digits.
std::string display_char_hex(unsigned char c);

void draw(const Hexview& h, WINDOW* win);

}  // namespace hexview

}  // namespace morvane
