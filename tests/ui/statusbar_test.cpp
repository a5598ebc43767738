// The status bar: messages, the digits typed before a command key, and narrow bars.
#include "ui/statusbar.hpp"

#include <gtest/gtest.h>

#include "ui/curses_support.hpp"

namespace morvane {
namespace {

class StatusbarTest : public ::testing::Test {
 protected:
  testing::OffscreenTerminal term{5, 30};
  Statusbar bar = statusbar::make();

  void SetUp() override {
    ASSERT_TRUE(term.ok());
    statusbar::resize(bar, stdscr, 4, 0, 20);
  }

  std::string shown() { return testing::row_text(bar.window.get(), 0); }
};

TEST_F(StatusbarTest, DigitsAndBackspace) {
  statusbar::add_input(bar, '1');
  EXPECT_EQ(shown(), ":1");
  statusbar::add_input(bar, '2');
  EXPECT_EQ(shown(), ":12");
  EXPECT_EQ(statusbar::get_input(bar), "12");
  statusbar::backspace_input(bar);
  EXPECT_EQ(shown(), ":1");
  EXPECT_TRUE(bar.input_mode);
  statusbar::backspace_input(bar);
  EXPECT_EQ(shown(), "");
  EXPECT_FALSE(bar.input_mode);
  EXPECT_EQ(statusbar::get_input(bar), "");
}

TEST_F(StatusbarTest, MessagesEndInputMode) {
  statusbar::add_input(bar, '7');
  statusbar::set_msg(bar, "Loading object 7 ...");
  EXPECT_EQ(shown(), "Loading object 7 ...");
  EXPECT_FALSE(bar.input_mode);
  // Asking for the digits after a message clears it and answers none.
  EXPECT_EQ(statusbar::get_input(bar), "");
  EXPECT_TRUE(bar.input_mode);
  statusbar::add_input(bar, '3');
  EXPECT_EQ(shown(), ":3");
  statusbar::flush(bar);
  EXPECT_EQ(shown(), "");
  // Backspace over a message clears it.
  statusbar::set_msg(bar, "File loaded!");
  statusbar::backspace_input(bar);
  EXPECT_EQ(shown(), "");
  EXPECT_FALSE(bar.input_mode);
}

TEST_F(StatusbarTest, LongMessagesKeepTheirEnd) {
  statusbar::set_msg(bar, "PDF error : No matches found in object 7 !");
  EXPECT_EQ(shown(), "...und in object 7 !");
  statusbar::resize(bar, stdscr, 4, 0, 3);
  statusbar::draw(bar);
  EXPECT_EQ(shown(), "...");
  // No room at all: nothing is drawn, nothing fails.
  statusbar::resize(bar, stdscr, 4, 0, 0);
  statusbar::set_msg(bar, "x");
  EXPECT_EQ(bar.window.get(), nullptr);
}

}  // namespace
}  // namespace morvane
