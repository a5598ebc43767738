#include "ui/uiutils.hpp"

#include <algorithm>

namespace morvane {

std::string AssertionFailure::report() const {
  std::string_view file = where_.file_name();
  // Builds name their sources by absolute path; the part from src/ on is what a reader needs.
  if (const size_t at = file.rfind("/src/"); at != std::string_view::npos) {
    file.remove_prefix(at + 1);
  }
  return "Assertion failed at: " + std::string(file) + ":" + std::to_string(where_.line()) + ":" +
         std::to_string(where_.column()) + "\n";
}

Window& Window::operator=(Window&& other) noexcept {
  if (this != &other) {
    discard();
    w_ = std::exchange(other.w_, nullptr);
  }
  return *this;
}

void Window::destroy(std::source_location loc) {
  if (w_ != nullptr) {
    uiutils::check(delwin(std::exchange(w_, nullptr)) == OK, loc);
  }
}

void Window::discard() noexcept {
  if (w_ != nullptr) {
    delwin(std::exchange(w_, nullptr));
  }
}

namespace uiutils {

void check(bool ok, std::source_location loc) {
  if (!ok) {
    throw AssertionFailure(loc);
  }
}

Window newemptywin() {
  return Window(newwin(0, 0, 0, 0));
}

Window subwindow(WINDOW* parent, int h, int w, int y, int x) {
  // Curses reads a size of 0 as "up to the parent's edge", which would overlap the neighbours.
  if (parent == nullptr || h <= 0 || w <= 0 || y < 0 || x < 0 || y + h > getmaxy(parent) ||
      x + w > getmaxx(parent)) {
    return {};
  }
  // A window of its own over that part of the parent rather than one derived from it: curses
  // corrupts derived windows when the screen shrinks to no row below a reserved line.
  return Window(newwin(h, w, getbegy(parent) + y, getbegx(parent) + x));
}

std::string inlinestr(std::string_view text, int w) {
  const auto n = static_cast<size_t>(std::max(w, 0));
  if (text.size() <= n) {
    return std::string(text);
  }
  if (n <= 3) {
    return std::string(n, '.');
  }
  return "..." + std::string(text.substr(text.size() - (n - 3)));
}

std::string_view trim_str(std::string_view text, int w) {
  return text.substr(0, static_cast<size_t>(std::max(w, 0)));
}

namespace {

constexpr bool is_shown_as_is(unsigned char c) {
  return c >= 0x20 && c < 0x7F;
}

void append_escaped(std::string& out, unsigned char c) {
  if (c >= 0x80) {
    out += "M-";
    c &= 0x7F;
  }
  if (is_shown_as_is(c)) {
    out += static_cast<char>(c);
  } else {
    out += '^';
    out += c == 0x7F ? '?' : static_cast<char>(c + 0x40);
  }
}

// Writes columns [begin, end) of the shown text with the window's attributes, reverse video
// toggled: a mark stays visible on a row already in reverse video.
void put_marked(WINDOW* win, int row, std::string_view shown, size_t begin, size_t end) {
  attr_t attrs = 0;
  short pair = 0;
  wattr_get(win, &attrs, &pair, nullptr);
  wattr_set(win, attrs ^ A_REVERSE, pair, nullptr);
  mvwaddnstr(win, row, static_cast<int>(begin), shown.data() + begin,
             static_cast<int>(end - begin));
  wattr_set(win, attrs, pair, nullptr);
}

}  // namespace

std::string escape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    append_escaped(out, static_cast<unsigned char>(c));
  }
  return out;
}

void put_text(WINDOW* win, int row, std::string_view text, int w, Cut cut,
              const std::vector<Marked>& marks) {
  if (win == nullptr || w <= 0) {
    return;
  }
  // The column where each byte of the text starts once escaped, and where the last one ends.
  std::string shown;
  std::vector<size_t> column;
  if (marks.empty()) {
    shown = escape(text);
  } else {
    column.reserve(text.size() + 1);
    for (const char c : text) {
      column.push_back(shown.size());
      append_escaped(shown, static_cast<unsigned char>(c));
    }
    column.push_back(shown.size());
  }
  const auto n = static_cast<size_t>(w);
  // Columns of the escaped text before `dropped` are cut away; the kept ones start at `lead`.
  size_t dropped = 0;
  size_t lead = 0;
  if (shown.size() > n) {
    if (cut == Cut::KeepStart) {
      shown.resize(n);
    } else {
      dropped = n <= 3 ? shown.size() : shown.size() - (n - 3);
      lead = std::min<size_t>(n, 3);
      shown = inlinestr(shown, w);
    }
  }
  mvwaddnstr(win, row, 0, shown.data(), static_cast<int>(shown.size()));
  for (const Marked& m : marks) {
    const size_t last = column.size() - 1;
    const size_t from = column[std::min(m.begin, last)];
    const size_t to = column[std::min(m.end, last)];
    const size_t begin = std::max(from, dropped) - dropped + lead;
    const size_t end = std::min(std::max(to, dropped) - dropped + lead, shown.size());
    if (begin < end) {
      put_marked(win, row, shown, begin, end);
    }
  }
}

void reverse_wadd_inlinestr(WINDOW* win, int row, std::string_view text, int w, Cut cut) {
  if (win == nullptr || w <= 0) {
    return;
  }
  wattron(win, A_REVERSE);
  mvwaddnstr(win, row, 0, std::string(static_cast<size_t>(w), ' ').c_str(), w);
  put_text(win, row, text, w, cut);
  wattroff(win, A_REVERSE);
}

std::vector<Span> split_width(int w, int n) {
  std::vector<Span> out;
  if (n <= 0) {
    return out;
  }
  const int base = (w - n + 1) / n;
  const int rest = (w - n + 1) % n;
  out.reserve(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) {
    const int column = i == 0 ? 0 : out.back().column + out.back().width + 1;
    out.push_back({column, std::max(i < rest ? base + 1 : base, 0)});
  }
  return out;
}

int height(WINDOW* win) {
  return win == nullptr ? 0 : getmaxy(win);
}

int width(WINDOW* win) {
  return win == nullptr ? 0 : getmaxx(win);
}

}  // namespace uiutils

}  // namespace morvane
