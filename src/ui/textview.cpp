#include "ui/textview.hpp"

#include <vector>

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
    if (i >= lines.count()) {
      uiutils::put_text(win, r, "~", w, uiutils::Cut::KeepStart);
      continue;
    }
    std::vector<uiutils::Marked> marks;
    if (lines.mark && lines.mark->at == i) {
      const auto begin = static_cast<size_t>(lines.mark->column);
      marks.push_back({begin, begin + static_cast<size_t>(lines.mark->length)});
    }
    uiutils::put_text(win, r, lines.items[static_cast<size_t>(i)], w, uiutils::Cut::KeepStart,
                      marks);
  }
}

}  // namespace morvane::textview
