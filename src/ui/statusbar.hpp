// The status bar: the last row of the screen, showing a message, or ":" and the digits of the
// number being typed before a command key.
#pragma once

#include <curses.h>

#include <string>

#include "ui/uiutils.hpp"

namespace morvane {

struct Statusbar {
  Window window;
  std::string text;
  bool input_mode = false;
};

namespace statusbar {

Statusbar make();
// Replaces the window by a one-row sub-window of parent at (row, column), width columns wide.
void resize(Statusbar& bar, WINDOW* parent, int row, int column, int width);
void draw(Statusbar& bar);
// Shows the message and leaves input mode.
void set_msg(Statusbar& bar, std::string text);
void flush(Statusbar& bar);
// Enters input mode with no digits, unless already in it; does not draw.
void set_input_mode(Statusbar& bar);
void add_input(Statusbar& bar, char c);
// Removes the last digit; removing the only one leaves input mode.
void backspace_input(Statusbar& bar);
// The digits typed so far; right after a message, the message is cleared and this is empty.
std::string get_input(Statusbar& bar);

}  // namespace statusbar

}  // namespace morvane
