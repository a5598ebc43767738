/*
 * Shows bytes as rows of hexadecimal digits followed by their characters, and moves an offset
 * through them. Moves and drawing both take the row length from adjust_params, so a step of one
 * row matches a drawn row as long as both are given the same width. The moves keep the offset
 * between 0 and the last byte.
 */
#include "ui/hexview.hpp"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "parser/convert.hpp"
#include "ui/uiutils.hpp"

namespace morvane::hexview {

namespace {

// Empty content gives 0 instead of -1, which keeps the bounds of the clamps below in order.
int64_t last(const Hexview& h) {
  return std::max<int64_t>(h.length() - 1, 0);
}

// At least 1, so the offset can still move when the window is too narrow for a single byte.
int64_t step(int w) {
  return std::max<int64_t>(adjust_params(w).bytes_per_row, 1);
}

std::string address(int64_t start) {
  char buf[24];
  std::snprintf(buf, sizeof buf, "%08llX", static_cast<unsigned long long>(start));
  return buf;
}

}  // namespace

Hexview make_string(std::string_view bytes, std::shared_ptr<const void> owner) {
  return Hexview{bytes, std::move(owner), 0, std::nullopt};
}

// A byte takes three columns for its digits and blank and one for its character, with two more
// between the blocks. Without an address, w = 34 gives 32 / 4 = 8 bytes.
Layout adjust_params(int w) {
  const bool show = w >= kAddressFrom;
  const int a = show ? kAddressWidth : 0;
  return {show, std::max((w - a - 2) / 4, 0)};
}

void move_up(Hexview& h, int w, int64_t n) {
  h.offset = std::max<int64_t>(h.offset - n * step(w), 0);
}

void move_down(Hexview& h, int w, int64_t n) {
  h.offset = std::clamp<int64_t>(h.offset + n * step(w), 0, last(h));
}

void move_to(Hexview& h, int64_t n) {
  h.offset = std::clamp<int64_t>(n, 0, last(h));
}

void move_home(Hexview& h) {
  h.offset = 0;
}

void move_end(Hexview& h) {
  h.offset = last(h);
}

char display_char(unsigned char c) {
  return c >= 32 && c <= 126 ? static_cast<char>(c) : '.';
}

std::string display_char_hex(unsigned char c) {
  return convert::hexa_of_char(static_cast<char>(c));
}

void draw(const Hexview& h, WINDOW* win) {
  const int rows = uiutils::height(win);
  const int w = uiutils::width(win);
  const Layout layout = adjust_params(w);
  const int64_t b = layout.bytes_per_row;
  if (b == 0) {
    return;
  }
  const int a = layout.show_address ? kAddressWidth : 0;
  // Rounds down to a whole row: with 16 bytes per row, offset 37 gives row 2, which starts at byte
  // 32.
  const int64_t first = h.offset / b;
  // One row is built whole and written once: its blanks are those the erased window holds.
  std::string row;
  std::vector<uiutils::Marked> marks;
  for (int r = 0; r < rows; ++r) {
    const int64_t start = (first + r) * b;
    row.clear();
    marks.clear();
    if (layout.show_address) {
      row = start < h.length() ? address(start) : "~";
    }
    // With 20 bytes in rows of 16, the second row gets 4 and later rows get 0.
    const int64_t n = std::clamp<int64_t>(h.length() - start, 0, b);
    if (n > 0) {
      row.resize(static_cast<size_t>(a + 3 * b + 2 + n), ' ');
      for (int64_t j = 0; j < n; ++j) {
        const auto c = static_cast<unsigned char>(h.content[static_cast<size_t>(start + j)]);
        const auto at = static_cast<size_t>(a + 3 * j);
        row[at] = convert::hexa_digit_of_int(c >> 4);
        row[at + 1] = convert::hexa_digit_of_int(c & 15);
        row[static_cast<size_t>(a + 3 * b + 2 + j)] = display_char(c);
      }
      if (h.mark) {
        // The marked bytes of this row: their digits (and the blanks between them), their
        // characters.
        const int64_t from = std::max(h.mark->at, start) - start;
        const int64_t to = std::min(h.mark->at + h.mark->length, start + n) - start;
        if (from < to) {
          const auto column = [](int64_t x) { return static_cast<size_t>(x); };
          // The end is exclusive, and the -1 leaves out the blank after the last digit: with a =
          // 0, bytes 2 to 4 exclusive cover columns 6 to 10.
          marks.push_back({column(a + 3 * from), column(a + 3 * to - 1)});
          marks.push_back({column(a + 3 * b + 2 + from), column(a + 3 * b + 2 + to)});
        }
      }
    }
    uiutils::put_text(win, r, row, w, uiutils::Cut::KeepStart, marks);
  }
}

}  // namespace morvane::hexview
