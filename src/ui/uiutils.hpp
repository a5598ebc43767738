// Drawing helpers shared by the widgets, views and status bar of the console browser: owned
// curses windows, checked curses calls, texts fitted to a width and written as the screen can
// show them, and the column split.
#pragma once

#include <curses.h>

#include <exception>
#include <source_location>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace morvane {

// A curses call that had to succeed did not: the browser ends and reports where.
class AssertionFailure : public std::exception {
 public:
  explicit AssertionFailure(std::source_location where) : where_(where) {}

  const char* what() const noexcept override { return "assertion failed"; }

  // "Assertion failed at: %s:%d:%d" with the source file (from its src/ directory on), line and
  // column of the check, followed by a line feed.
  std::string report() const;

 private:
  std::source_location where_;
};

// Owns one curses window, or none. Windows must go before the screen that holds them ends.
class Window {
 public:
  Window() = default;

  explicit Window(WINDOW* w) : w_(w) {}

  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  Window(Window&& other) noexcept : w_(std::exchange(other.w_, nullptr)) {}

  Window& operator=(Window&& other) noexcept;

  ~Window() { discard(); }

  WINDOW* get() const { return w_; }

  // Deletes the window now; a failure of curses is an AssertionFailure at loc.
  void destroy(std::source_location loc = std::source_location::current());

 private:
  void discard() noexcept;

  WINDOW* w_ = nullptr;
};

namespace uiutils {

// Throws AssertionFailure at loc unless ok.
void check(bool ok, std::source_location loc = std::source_location::current());

// A placeholder window of the screen's size, replaced by the first resize.
Window newemptywin();

// A window of h rows and w columns over the parent at (y, x) of the parent, or no window when
// it would be empty or would not fit (a terminal too small for the layout). It is drawn and
// refreshed on its own; the parent is refreshed only before its windows are drawn again.
Window subwindow(WINDOW* parent, int h, int w, int y, int x);

// The text itself when it fits in w bytes; else w dots when w <= 3; else "..." and the last
// w - 3 bytes.
std::string inlinestr(std::string_view text, int w);

// The first w bytes of the text.
std::string_view trim_str(std::string_view text, int w);

// The text as the screen shows it, one column per byte of the result: printable ASCII as it
// is, a control byte in caret form (^J, ^?), a byte above 127 as "M-" and the form of its low
// seven bits (M-i, M-^J). Nothing else reaches a window, so no byte of a file can move the
// cursor, clear the screen or spill into the next row.
std::string escape(std::string_view text);

// How a text longer than its row is cut: keeping its first columns (trim_str, for lines of
// content), or its last ones after "..." (inlinestr, for names and messages).
enum class Cut { KeepStart, KeepEnd };

// Bytes [begin, end) of a text drawn in reverse video.
struct Marked {
  size_t begin = 0;
  size_t end = 0;
};

// Writes the text at (row, 0): escaped, then cut to w columns, the marked bytes in reverse
// video (as much of them as the cut leaves). Every text of the browser is drawn through here.
void put_text(WINDOW* win, int row, std::string_view text, int w, Cut cut,
              const std::vector<Marked>& marks = {});

// Row `row` of the window in reverse video: w blanks, then the text cut to w columns
// (inlinestr(text, w) unless told to keep the start).
void reverse_wadd_inlinestr(WINDOW* win, int row, std::string_view text, int w,
                            Cut cut = Cut::KeepEnd);

struct Span {
  int column = 0;
  int width = 0;
  friend bool operator==(const Span&, const Span&) = default;
};

// n windows side by side across w columns with one free column between neighbours; the first
// (w - n + 1) mod n windows are one column wider.
std::vector<Span> split_width(int w, int n);

// Rows and columns of a window, 0 for no window.
int height(WINDOW* win);
int width(WINDOW* win);

}  // namespace uiutils

}  // namespace morvane
