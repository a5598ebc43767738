// One widget and its keys: loading commands with their titles, contexts and status messages,
// their failures, the search results and Enter, moves by page, help, and clones.
#include "ui/widget.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/run.hpp"
#include "ui/curses_support.hpp"
#include "ui/ui_fixtures.hpp"

namespace morvane {
namespace {

using testing::row_text;
using testing::TempDir;
using Lines = std::vector<std::string>;

// Each test starts with a fresh PDF file in a temporary directory, loaded into a 22 by 80 widget
// on an offscreen terminal. The member order matters: members are destroyed in reverse, so the
// widget and its windows go before the terminal they were made on.
class WidgetTest : public ::testing::Test {
 protected:
  testing::OffscreenTerminal term{24, 80};
  TempDir dir;
  Widget w = widget::make("");
  // What the status bar was asked to show, in order.
  Lines statuses;
  // The digits typed before the next key.
  std::string typed;

  void SetUp() override {
    // A fatal failure here ends SetUp and keeps the test body from running, so nothing touches
    // stdscr without a working terminal.
    ASSERT_TRUE(term.ok());
    widget::loadfile(w, dir.write("browse.pdf", testing::browse_pdf()));
    // 22 rows: a content window of 20.
    widget::resize(w, stdscr, 0, 0, 22, 80);
  }

  // Types the digits, then the key; answers the statuses it set.
  Lines press(int key, const std::string& digits = "") {
    // The digits wait in a member rather than a local so that a test can look at them after the
    // key. The second callback hands them over and empties them in one step; digits still in typed
    // mean that the widget did not ask for them.
    typed = digits;
    statuses.clear();
    widget::on_event(
        w, key, [this](const std::string& s) { statuses.push_back(s); },
        [this] { return std::exchange(typed, ""); });
    // This returns a copy, so a later press can clear statuses without changing an answer already
    // taken.
    return statuses;
  }

  std::string content_row(int y) { return row_text(w.content.get(), y); }

  std::string bottom() { return row_text(w.bottom_bar.get(), 0); }
};

TEST_F(WidgetTest, StartsWithTheHelpNotice) {
  // No key has been pressed yet, so the test draws by hand. After press, the tests read the rows
  // directly and rely on on_event to have redrawn them.
  widget::draw(w);
  EXPECT_EQ(content_row(1), "      HELP");
  EXPECT_EQ(bottom(), "<help>");
  EXPECT_EQ(row_text(w.top_bar.get(), 0), dir.path() + "/browse.pdf");
  // The notice is longer than the 20 rows: moves scroll it, down to its last full page.
  press(KEY_DOWN);
  EXPECT_EQ(content_row(0), "      HELP");
  EXPECT_EQ(widget::position(w), "line 1/31 67%");
  press(KEY_END);
  EXPECT_EQ(content_row(18), "12345 G    go to byte/line 12345");
  EXPECT_EQ(content_row(19), "");
  press(KEY_NPAGE);
  EXPECT_EQ(widget::position(w), "line 11/31 100%");
  press(KEY_HOME);
  EXPECT_EQ(content_row(1), "      HELP");
}

TEST(Widget, HelpThatFitsStaysPut) {
  const testing::OffscreenTerminal term(40, 80);
  ASSERT_TRUE(term.ok());
  Widget w = widget::make("");
  // 33 rows: a content window of 31 holds the notice whole.
  widget::resize(w, stdscr, 0, 0, 33, 80);
  widget::draw(w);
  for (const int key : {KEY_DOWN, KEY_NPAGE, KEY_END}) {
    widget::on_event(
        w, key, [](const std::string&) {}, [] { return std::string(); });
  }
  EXPECT_EQ(row_text(w.content.get(), 1), "      HELP");
  // With all 31 lines in view there is nothing to scroll, and the position is empty rather than
  // 100%.
  EXPECT_EQ(widget::position(w), "");
}

TEST_F(WidgetTest, LoadingCommands) {
  struct Case {
    int key;
    std::string digits;
    Lines statuses;
    std::string title;
    std::string first_row;
  };

  // The cases run in order on one widget, and each builds on what the previous ones left, so they
  // cannot be reordered. A success ends with an empty status, which replaces the loading message;
  // a failure ends with the error and keeps the earlier title and content, as o with 12 keeps the
  // file dump. A decoded stream leaves no current object, so the second d in a row fails. Digits
  // are read as decimal, 04 being object 4, and no digits count as 0.
  const Case cases[] = {
      {'t', "", {"Loading trailer...", ""}, "<trailer>", "<<"},
      {'i', "", {"Loading stats...", ""}, "<statistics>", "Version : 1.4"},
      {'f', "", {"Loading file...", ""}, "<file>", "00000000  25 50 44 46"},
      {'o',
       "12",
       {"Loading object 12 ...", "PDF error : Object not found in xref table in object 12 !"},
       "<file>",
       "00000000  25 50 44 46"},
      {'o', "5", {"Loading object 5 ...", ""}, "<object 5>", "<<"},
      {'d',
       "",
       {"Decoding stream...", "PDF error : Object is not a stream, cannot decode it in object 5 !"},
       "<object 5>",
       "<<"},
      {'o', "04", {"Loading object 4 ...", ""}, "<object 4>", "<<"},
      {'d', "", {"Decoding stream...", ""}, "<stream of object 4>", "00000000  42 54 20 2F"},
      {'d',
       "",
       {"Decoding stream...", "PDF error : No object currently selected, cannot decode stream !"},
       "<stream of object 4>",
       "00000000  42 54 20 2F"},
      {'r',
       "7",
       {"Finding references to object 7 ...", "PDF error : No matches found in object 7 !"},
       "<stream of object 4>",
       "00000000  42 54 20 2F"},
      {'o',
       "",
       {"Loading object 0 ...", "PDF error : Object not found in xref table in object 0 !"},
       "<stream of object 4>",
       "00000000  42 54 20 2F"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(1, static_cast<char>(c.key)) + c.digits);
    EXPECT_EQ(press(c.key, c.digits), c.statuses);
    // Failing commands must take their digits as well, or these would leak into the next key.
    EXPECT_EQ(typed, "") << "digits not consumed";
    EXPECT_EQ(w.title, c.title);
    EXPECT_EQ(bottom(), c.title);
    // The expected text is only the start of the row, since a hex row goes on after the bytes
    // listed here.
    EXPECT_EQ(content_row(0).substr(0, c.first_row.size()), c.first_row);
  }
}

TEST_F(WidgetTest, ContextOfEachCommand) {
  press('o', "3");
  EXPECT_EQ(w.context.current, Key::object(3, 0));
  press('t');
  // The trailer is not a numbered object, so loading it clears the current key and the d that
  // follows has nothing to decode.
  EXPECT_EQ(w.context.current, std::nullopt);
  EXPECT_EQ(press('d'),
            (Lines{"Decoding stream...",
                   "PDF error : No object currently selected, cannot decode stream !"}));
  press('o', "3");
  // A failed command keeps the context it found.
  press('o', "99");
  EXPECT_EQ(w.context.current, Key::object(3, 0));
  EXPECT_EQ(w.title, "<object 3>");
}

TEST_F(WidgetTest, ReferencesAndEnter) {
  // Enter without results does nothing at all.
  press('o', "3");
  // The list is empty, without even the blank status that a successful command sets.
  EXPECT_EQ(press('\n'), Lines{});

  EXPECT_EQ(press('r', "2"), (Lines{"Finding references to object 2 ...", ""}));
  EXPECT_EQ(w.title, "<refs to object 2>");
  EXPECT_EQ(content_row(0), "Search results:");
  EXPECT_EQ(content_row(1), " in object 3 at entry /Parent");
  EXPECT_EQ(content_row(2), " in object 1 at entry /Pages");
  EXPECT_EQ(content_row(3), "~");
  EXPECT_TRUE(testing::row_reversed(w.content.get(), 1));
  // Results are in the order of the rows below the heading, so row i + 1 shows results[i]. One
  // KEY_DOWN moves the selection from object 3 to object 1, which Enter then loads.
  EXPECT_EQ(w.context.results, (std::vector<Key>{Key::object(3, 0), Key::object(1, 0)}));
  EXPECT_EQ(w.context.current, std::nullopt);

  press(KEY_DOWN);
  EXPECT_TRUE(testing::row_reversed(w.content.get(), 2));
  EXPECT_EQ(press('\n'), (Lines{"Loading search result...", ""}));
  EXPECT_EQ(w.title, "<object 1>");
  EXPECT_EQ(w.context.current, Key::object(1, 0));
  // Following a result replaces the context, results included, so the next Enter does nothing
  // again.
  EXPECT_TRUE(w.context.results.empty());
  EXPECT_EQ(press('\n'), Lines{});

  // References from the trailer lead to the trailer key.
  press('r', "1");
  EXPECT_EQ(content_row(1), " in object trailer at entry /Root");
  EXPECT_EQ(w.context.results, std::vector<Key>{Key::trailer()});
}

TEST_F(WidgetTest, SearchResultsNeedASelection) {
  press('r', "2");
  // Results left in the context while the view is no selection list.
  w.view = view::make_text("x");
  // The results are not empty, so Enter gets as far as its loading message; it then fails because
  // a text view has no selected row to look up.
  EXPECT_EQ(press('\n'), (Lines{"Loading search result...",
                                "PDF error : No search results, cannot show current result !"}));
}

TEST_F(WidgetTest, PagesInTextAndHexViews) {
  press('o', "7");
  // 62 lines; 20 rows of content, so a page is 19 lines.
  EXPECT_EQ(content_row(0), "<<");
  press(KEY_NPAGE);
  EXPECT_EQ(content_row(0), "    /K18 18");
  press(KEY_NPAGE);
  EXPECT_EQ(content_row(0), "    /K37 37");
  press(KEY_PPAGE);
  EXPECT_EQ(content_row(0), "    /K18 18");
  press(KEY_END);
  // Unlike the help notice, a text view scrolls until its last line is at the top, with ~ on the
  // rows past the end.
  EXPECT_EQ(content_row(0), ">>");
  EXPECT_EQ(content_row(1), "~");
  press(KEY_UP);
  EXPECT_EQ(content_row(0), "    /K59 59");
  press(KEY_HOME);
  EXPECT_EQ(content_row(0), "<<");
  EXPECT_EQ(press('g', "10"), Lines{""});
  EXPECT_EQ(content_row(0), "    /K9 9");

  press('f');
  press(KEY_NPAGE);
  // 19 rows of 17 bytes.
  EXPECT_EQ(content_row(0).substr(0, 8), "00000143");
  press(KEY_DOWN);
  // One page was 19 * 17 = 323 bytes, 0x143; one more row of 17 gives 340, 0x154.
  EXPECT_EQ(content_row(0).substr(0, 8), "00000154");
  press('g', "1000");
  // The view goes to the row holding the byte: 1000 / 17 is 58, and row 58 starts at 986, 0x3DA.
  EXPECT_EQ(content_row(0).substr(0, 8), "000003DA");
  press(KEY_END);
  EXPECT_NE(content_row(0), "~");
  EXPECT_EQ(content_row(1), "~");
}

TEST_F(WidgetTest, HelpOverAView) {
  press('t');
  press('h');
  EXPECT_EQ(bottom(), "<trailer><help>");
  EXPECT_EQ(content_row(1), "      HELP");
  // While the notice is shown, moves act on it and not on the trailer beneath, which is checked
  // once the notice is closed.
  press(KEY_DOWN);
  // The digits stay in the bar, unused.
  EXPECT_EQ(press('g', "3"), Lines{});
  EXPECT_EQ(typed, "3");
  press('h');
  EXPECT_EQ(bottom(), "<trailer>");
  // The trailer did not move while the notice was shown.
  EXPECT_EQ(content_row(0), "<<");
  // A loading command hides the notice, even when it fails.
  press('h');
  press('d');
  // The d fails because the trailer is no current object, yet the notice is gone and the trailer
  // shows again.
  EXPECT_FALSE(w.help_shown);
  EXPECT_EQ(bottom(), "<trailer>");
  EXPECT_EQ(content_row(0), "<<");
}

TEST_F(WidgetTest, NumbersOutOfRange) {
  press('t');
  // The number is one above the 32-bit maximum and fails while being parsed, before any loading
  // message, so the error is the only status. The maximum itself, below, parses and fails later,
  // at the lookup.
  EXPECT_EQ(press('o', "2147483648"), Lines{"Integer error : integer overflow !"});
  EXPECT_EQ(w.title, "<trailer>");
  EXPECT_EQ(press('g', "99999999999"), Lines{"Integer error : integer overflow !"});
  EXPECT_EQ(press('o', "2147483647"),
            (Lines{"Loading object 2147483647 ...",
                   "PDF error : Object not found in xref table in object 2147483647 !"}));
}

TEST_F(WidgetTest, ClonesMoveTogetherUntilOneLoads) {
  press('o', "7");
  Widget c = widget::clone(w);
  widget::resize(c, stdscr, 0, 0, 22, 40);
  EXPECT_EQ(c.title, "<object 7>");
  EXPECT_EQ(c.file, w.file);
  // Only w gets the key. The clone shares its view, so drawing c shows the same new top line.
  // Loading the trailer then gives w another view, while c keeps object 7 and its position.
  press(KEY_NPAGE);
  widget::draw(c);
  EXPECT_EQ(row_text(c.content.get(), 0), "    /K18 18");
  press('t');
  widget::draw(c);
  EXPECT_EQ(row_text(c.content.get(), 0), "    /K18 18");
  EXPECT_EQ(c.title, "<object 7>");
}

// There are no expectations on the text: the test passes if loading, moving, searching and drawing
// neither crash nor throw when the bars or the content have no room, down to zero rows or columns.
TEST_F(WidgetTest, TinyAndZeroSizes) {
  for (const auto& [h, width] : {std::pair{1, 1}, {2, 10}, {3, 3}, {0, 0}, {22, 0}}) {
    widget::resize(w, stdscr, 0, 0, h, width);
    press('f');
    press(KEY_END);
    press('o', "3");
    press('r', "2");
    widget::draw(w);
  }
}

}  // namespace
}  // namespace morvane
