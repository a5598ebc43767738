#include "ui/view.hpp"

#include <array>
#include <string_view>

#include "ui/textview.hpp"
#include "util/overloaded.hpp"

namespace morvane::view {

namespace {

constexpr std::array<std::string_view, 30> kHelpLines = {
    "",
    "      HELP",
    "",
    "H          show/hide this notice",
    "Q          quit",
    "",
    " # CONTENT",
    "",
    "F          show file content",
    "I          show file info",
    "T          show trailer",
    "12345 O    show object number 12345",
    "D          decode stream of current obj",
    "123   R    find refs. to object 123",
    "ENTER      show search result",
    "",
    " # VIEWS",
    "",
    "S          split active view",
    "Q          quit active view",
    "LEFT       activate next view",
    "RIGHT      activate prev. view",
    "",
    " # MOVE",
    "",
    "(PG)UP     move in active view",
    "(PG)DOWN   move in active view",
    "HOME       begin. of active view",
    "END        end of active view",
    "12345 G    go to byte/line 12345",
};

std::string help_text() {
  std::string text;
  for (const std::string_view line : kHelpLines) {
    text += line;
    text += '\n';
  }
  return text;
}

}  // namespace

View make() {
  return View{std::make_shared<Listview>(textview::make())};
}

const View& make_help() {
  static const View help = make_text(help_text());
  return help;
}

View make_text(std::string_view text) {
  return View{std::make_shared<Listview>(textview::make_string(text))};
}

View make_select(std::vector<std::string> items, std::string title) {
  return View{std::make_shared<Selectview>(selectview::make(std::move(items), std::move(title)))};
}

View make_hex(std::string_view bytes, std::shared_ptr<const void> owner) {
  return View{std::make_shared<Hexview>(hexview::make_string(bytes, std::move(owner)))};
}

std::optional<int64_t> get_selection(const View& v) {
  if (const auto* s = std::get_if<std::shared_ptr<Selectview>>(&v.value)) {
    return selectview::get_selection(**s);
  }
  return std::nullopt;
}

void move_up(View& v, int width, int64_t n) {
  std::visit(
      Overloaded{[n](const std::shared_ptr<Listview>& l) { listview::move_up(*l, n); },
                 [n](const std::shared_ptr<Selectview>& s) { selectview::move_up(*s, n); },
                 [n, width](const std::shared_ptr<Hexview>& h) { hexview::move_up(*h, width, n); }},
      v.value);
}

void move_down(View& v, int width, int64_t n) {
  std::visit(Overloaded{[n](const std::shared_ptr<Listview>& l) { listview::move_down(*l, n); },
                        [n](const std::shared_ptr<Selectview>& s) { selectview::move_down(*s, n); },
                        [n, width](const std::shared_ptr<Hexview>& h) {
                          hexview::move_down(*h, width, n);
                        }},
             v.value);
}

void move_to(View& v, int64_t n) {
  std::visit(Overloaded{[n](const std::shared_ptr<Listview>& l) { listview::move_to(*l, n); },
                        [n](const std::shared_ptr<Selectview>& s) { selectview::move_to(*s, n); },
                        [n](const std::shared_ptr<Hexview>& h) { hexview::move_to(*h, n); }},
             v.value);
}

void move_home(View& v) {
  std::visit(Overloaded{[](const std::shared_ptr<Listview>& l) { listview::move_home(*l); },
                        [](const std::shared_ptr<Selectview>& s) { selectview::move_home(*s); },
                        [](const std::shared_ptr<Hexview>& h) { hexview::move_home(*h); }},
             v.value);
}

void move_end(View& v) {
  std::visit(Overloaded{[](const std::shared_ptr<Listview>& l) { listview::move_end(*l); },
                        [](const std::shared_ptr<Selectview>& s) { selectview::move_end(*s); },
                        [](const std::shared_ptr<Hexview>& h) { hexview::move_end(*h); }},
             v.value);
}

void draw(const View& v, WINDOW* win) {
  std::visit(Overloaded{[win](const std::shared_ptr<Listview>& l) { textview::draw(*l, win); },
                        [win](const std::shared_ptr<Selectview>& s) { selectview::draw(*s, win); },
                        [win](const std::shared_ptr<Hexview>& h) { hexview::draw(*h, win); }},
             v.value);
}

}  // namespace morvane::view
