// Drawing the browser's views after a jump to their end: the cost must follow the window's
// rows, not the length of what is shown (a hex dump of 100 MB draws as fast as one of 1 KB).
// Curses draws into an off-screen terminal.
#include <benchmark/benchmark.h>
#include <curses.h>

#include <cstdio>
#include <memory>
#include <string>

#include "ui/view.hpp"

namespace morvane {
namespace {

// An off-screen terminal and an 80 × 20 window, as long as the benchmark runs.
class Offscreen {
 public:
  Offscreen()
      : out_(std::fopen("/dev/null", "w")),
        in_(std::fopen("/dev/null", "r")),
        screen_(newterm("xterm", out_, in_)),
        win_(screen_ != nullptr ? newwin(20, 80, 0, 0) : nullptr) {}

  Offscreen(const Offscreen&) = delete;
  Offscreen& operator=(const Offscreen&) = delete;

  ~Offscreen() {
    if (win_ != nullptr) {
      delwin(win_);
    }
    if (screen_ != nullptr) {
      endwin();
      delscreen(screen_);
    }
    std::fclose(out_);
    std::fclose(in_);
  }

  WINDOW* window() const { return win_; }

 private:
  FILE* out_;
  FILE* in_;
  SCREEN* screen_;
  WINDOW* win_;
};

void draw_at_end(benchmark::State& state, View v) {
  const Offscreen term;
  if (term.window() == nullptr) {
    state.SkipWithError("no terminal");
    return;
  }
  view::move_end(v);
  for (auto _ : state) {
    werase(term.window());
    view::draw(v, term.window());
  }
}

void BM_HexEnd(benchmark::State& state) {
  auto bytes = std::make_shared<const std::string>(static_cast<size_t>(state.range(0)), 'x');
  draw_at_end(state, view::make_hex(*bytes, bytes));
}

void BM_TextEnd(benchmark::State& state) {
  std::string text;
  for (int64_t i = 0; i < state.range(0); ++i) {
    text += "    /K" + std::to_string(i) + " " + std::to_string(i) + "\n";
  }
  draw_at_end(state, view::make_text(text));
}

BENCHMARK(BM_HexEnd)->Arg(1 << 10)->Arg(1 << 20)->Arg(100 << 20);
BENCHMARK(BM_TextEnd)->Arg(100)->Arg(1000000);

}  // namespace
}  // namespace morvane
