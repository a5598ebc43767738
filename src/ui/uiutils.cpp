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

void reverse_wadd_inlinestr(WINDOW* win, int row, std::string_view text, int w) {
  if (win == nullptr || w <= 0) {
    return;
  }
  wattron(win, A_REVERSE);
  mvwaddnstr(win, row, 0, std::string(static_cast<size_t>(w), ' ').c_str(), w);
  const std::string shown = inlinestr(text, w);
  mvwaddnstr(win, row, 0, shown.data(), static_cast<int>(shown.size()));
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
