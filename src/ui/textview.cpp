/*
 * Turns a text into a Listview and paints it. Lines, runs and marks are counted in bytes of the
 * unescaped text, and put_text maps them to screen columns. make_highlighted strips the sequences
 * before it hands the text to make_string, so the line numbers of its runs match the item indexes
 * that draw looks up.
 */
#include "ui/textview.hpp"

#include <algorithm>
#include <vector>

#include "params/console.hpp"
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

Listview make_highlighted(std::string_view text, size_t marked) {
  marked = std::min(marked, text.size());
  std::string plain;
  plain.reserve(text.size());
  std::vector<Found> runs;
  int64_t line = 0;
  int64_t column = 0;
  bool on = false;
  for (size_t i = 0; i < marked;) {
    // The rest stops at marked, so a sequence cut by that limit stays in the text as plain bytes.
    const std::string_view rest = text.substr(i, marked - i);
    if (rest.starts_with(console::kHighlight)) {
      on = true;
      i += console::kHighlight.size();
      continue;
    }
    if (rest.starts_with(console::kReset)) {
      on = false;
      i += console::kReset.size();
      continue;
    }
    const char c = text[i++];
    plain += c;
    if (c == '\n') {
      ++line;
      column = 0;
      continue;
    }
    if (on) {
      // A run grows only while bytes follow each other on one line: a highlighted "ab", line feed,
      // "c" gives {0, 0, 2} and {1, 0, 1}, with the line feed in no run.
      if (!runs.empty() && runs.back().at == line &&
          runs.back().column + runs.back().length == column) {
        ++runs.back().length;
      } else {
        runs.push_back({line, column, 1});
      }
    }
    ++column;
  }
  plain += text.substr(marked);
  Listview lines = make_string(plain);
  lines.highlights = std::move(runs);
  return lines;
}

// Rows are not erased here, so the caller must clear the window first. A null window has height 0
// and gets no rows.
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
    // The runs are in line order.
    const auto first = std::lower_bound(lines.highlights.begin(), lines.highlights.end(), i,
                                        [](const Found& run, int64_t at) { return run.at < at; });
    for (auto run = first; run != lines.highlights.end() && run->at == i; ++run) {
      const auto begin = static_cast<size_t>(run->column);
      marks.push_back({begin, begin + static_cast<size_t>(run->length)});
    }
    uiutils::put_text(win, r, lines.items[static_cast<size_t>(i)], w, uiutils::Cut::KeepStart,
                      marks);
  }
}

}  // namespace morvane::textview
