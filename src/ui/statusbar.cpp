/*
 * Keeps one string that is either a message or typed input, with input_mode telling which. Typing
 * over a message drops it first. Changes repaint the row, except those made by set_input_mode and
 * get_input, which wait for the next draw.
 */
#include "ui/statusbar.hpp"

namespace morvane::statusbar {

Statusbar make() {
  return Statusbar{uiutils::newemptywin(), "", false};
}

void resize(Statusbar& bar, WINDOW* parent, int row, int column, int width) {
  // Destroyed explicitly because the move assignment below would discard the old window without
  // checking delwin.
  bar.window.destroy();
  bar.window = uiutils::subwindow(parent, 1, width, row, column);
}

void draw(Statusbar& bar) {
  WINDOW* win = bar.window.get();
  if (win == nullptr) {
    return;
  }
  werase(win);
  uiutils::put_text(win, 0, bar.input_mode ? ":" + bar.text : bar.text, uiutils::width(win),
                    uiutils::Cut::KeepEnd);
  uiutils::check(wrefresh(win) == OK);
}

void set_msg(Statusbar& bar, std::string text) {
  bar.text = std::move(text);
  bar.input_mode = false;
  draw(bar);
}

void flush(Statusbar& bar) {
  set_msg(bar, "");
}

void set_input_mode(Statusbar& bar) {
  if (!bar.input_mode) {
    bar.text.clear();
    bar.input_mode = true;
  }
}

void add_input(Statusbar& bar, char c) {
  set_input_mode(bar);
  bar.text += c;
  draw(bar);
}

void backspace_input(Statusbar& bar) {
  set_input_mode(bar);
  // With one character or none left, as right after a message, the bar ends blank.
  if (bar.text.size() > 1) {
    bar.text.pop_back();
  } else {
    bar.text.clear();
    bar.input_mode = false;
  }
  draw(bar);
}

std::string get_input(Statusbar& bar) {
  set_input_mode(bar);
  return bar.text;
}

}  // namespace morvane::statusbar
