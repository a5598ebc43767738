// An off-screen curses terminal for drawing tests: output goes to /dev/null, and what a window
// holds is read back from curses' own memory, text and attributes.
#pragma once

#include <curses.h>

#include <cstdio>
#include <string>
#include <vector>

namespace morvane::testing {

class OffscreenTerminal {
 public:
  OffscreenTerminal(int rows, int columns)
      : out_(std::fopen("/dev/null", "w")), in_(std::fopen("/dev/null", "r")) {
    screen_ = newterm("xterm", out_, in_);
    if (screen_ != nullptr) {
      set_term(screen_);
      resize_term(rows, columns);
    }
  }

  OffscreenTerminal(const OffscreenTerminal&) = delete;
  OffscreenTerminal& operator=(const OffscreenTerminal&) = delete;

  ~OffscreenTerminal() {
    if (screen_ != nullptr) {
      endwin();
      delscreen(screen_);
    }
    std::fclose(out_);
    std::fclose(in_);
  }

  bool ok() const { return screen_ != nullptr; }

 private:
  FILE* out_;
  FILE* in_;
  SCREEN* screen_ = nullptr;
};

// Row y of the window as text, trailing blanks removed.
inline std::string row_text(WINDOW* win, int y) {
  std::string out;
  for (int x = 0; x < getmaxx(win); ++x) {
    out += static_cast<char>(mvwinch(win, y, x) & A_CHARTEXT);
  }
  return out.substr(0, out.find_last_not_of(' ') + 1);
}

// Every row of the window.
inline std::vector<std::string> window_text(WINDOW* win) {
  std::vector<std::string> rows;
  for (int y = 0; y < getmaxy(win); ++y) {
    rows.push_back(row_text(win, y));
  }
  return rows;
}

// Whether every cell of row y is in reverse video.
inline bool row_reversed(WINDOW* win, int y) {
  for (int x = 0; x < getmaxx(win); ++x) {
    if ((mvwinch(win, y, x) & A_REVERSE) == 0) {
      return false;
    }
  }
  return true;
}

}  // namespace morvane::testing
