#include "ui/textview.hpp"

#include "ui/uiutils.hpp"

namespace morvane::textview {

Listview make_string(std::string_view text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t lf = text.find('\n'); lf != std::string_view::npos; lf = text.find('\n', start)) {
    lines.emplace_back(text.substr(start, lf - start));
    start = lf + 1;
  }
  lines.emplace_back(text.substr(start));
  return listview::make(std::move(lines));
}

void draw(const Listview& lines, WINDOW* win) {
  const int h = uiutils::height(win);
  const int w = uiutils::width(win);
  for (int r = 0; r < h; ++r) {
    const int64_t i = lines.offset + r;
    const std::string_view line =
        i < lines.count() ? std::string_view(lines.items[static_cast<size_t>(i)]) : "~";
    const std::string_view shown = uiutils::trim_str(line, w);
    mvwaddnstr(win, r, 0, shown.data(), static_cast<int>(shown.size()));
  }
}

}  // namespace morvane::textview
