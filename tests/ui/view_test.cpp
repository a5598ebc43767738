// The views drawn into windows of given sizes: text lines, selection lists and hex dumps, their
// moves and clamping, and windows from one cell to very large.
#include "ui/view.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/curses_support.hpp"
#include "ui/hexview.hpp"
#include "ui/selectview.hpp"
#include "ui/textview.hpp"
#include "ui/uiutils.hpp"

namespace morvane {
namespace {

using testing::OffscreenTerminal;
using testing::row_reversed;
using testing::window_text;
using Rows = std::vector<std::string>;

// The rows that the view draws into an erased window of h rows and w columns.
Rows drawn(const View& v, int h, int w) {
  // Drawing is not free of effects on the view: a selection list remembers how far it scrolled,
  // and the next draw starts from there. Two calls in a row on one view are therefore not
  // independent.
  Window win(newwin(h, w, 0, 0));
  EXPECT_NE(win.get(), nullptr);
  werase(win.get());
  view::draw(v, win.get());
  return window_text(win.get());
}

// The view gets the bytes together with a shared owner of them. The string is made here, so
// without that owner nothing would keep it alive once this function returns.
View hex_of(const std::string& bytes) {
  auto owner = std::make_shared<const std::string>(bytes);
  return view::make_hex(*owner, owner);
}

// Tests that create windows use this fixture, because newwin needs a started terminal. The failed
// assertion in SetUp keeps the test body from running without one. Tests of plain data use TEST
// and need no terminal.
class ViewTest : public ::testing::Test {
 protected:
  OffscreenTerminal term{60, 250};

  void SetUp() override { ASSERT_TRUE(term.ok()); }
};

TEST(Textview, MakeStringSplitsAtEveryLineFeed) {
  struct Case {
    const char* what;
    std::string text;
    Rows lines;
  };

  // The number of lines is the number of line feeds plus one, so even an empty text has one line,
  // and a text ending in a line feed has an empty last line.
  const Case cases[] = {
      {"empty text", "", {""}},
      {"one letter", "a", {"a"}},
      {"letter and line feed", "a\n", {"a", ""}},
      {"line feed alone", "\n", {"", ""}},
      {"two lines", "a\nb\n", {"a", "b", ""}},
      {"carriage returns stay", "a\r\nb", {"a\r", "b"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(textview::make_string(c.text).items, c.lines);
  }
}

TEST(Listview, MovesClampToTheList) {
  Listview l = textview::make_string("0\n1\n2\n3");
  // The offset stays between 0 and the last index, here 3, whatever the size or sign of the
  // request.
  listview::move_down(l, 10);
  EXPECT_EQ(l.offset, 3);
  listview::move_up(l, 1);
  EXPECT_EQ(l.offset, 2);
  listview::move_up(l, 10);
  EXPECT_EQ(l.offset, 0);
  listview::move_to(l, 100);
  EXPECT_EQ(l.offset, 3);
  listview::move_to(l, -5);
  EXPECT_EQ(l.offset, 0);
  listview::move_end(l);
  EXPECT_EQ(l.offset, 3);
  listview::move_home(l);
  EXPECT_EQ(l.offset, 0);

  // An empty list has no last index, so clamping to count - 1 would give -1; the offset has to
  // stay 0.
  Listview empty = listview::make({});
  // The unary plus turns each lambda into a plain function pointer. Without it the four would have
  // different types and could not share one braced list.
  for (const auto& move : {+[](Listview& e) { listview::move_to(e, 7); },
                           +[](Listview& e) { listview::move_down(e, 3); },
                           +[](Listview& e) { listview::move_end(e); },
                           +[](Listview& e) { listview::move_up(e, 3); }}) {
    move(empty);
    EXPECT_EQ(empty.offset, 0);
  }
}

TEST_F(ViewTest, TextRowsShowLinesThenTildes) {
  View v = view::make_text("a\nb\n");
  // The line feed at the end makes a third, empty line. It shows as a blank row, while tildes
  // stand for rows past the end of the text.
  EXPECT_EQ(drawn(v, 5, 10), (Rows{"a", "b", "", "~", "~"}));

  View lines = view::make_text("first line is long\nsecond\nthird\nfourth");
  // Lines are cut at the window's width and not wrapped, so each takes exactly one row.
  EXPECT_EQ(drawn(lines, 2, 5), (Rows{"first", "secon"}));
  // The last line can come up to the first row, and no further.
  view::move_down(lines, 5, 10);
  EXPECT_EQ(drawn(lines, 3, 10), (Rows{"fourth", "~", "~"}));
  view::move_to(lines, 1);
  EXPECT_EQ(drawn(lines, 3, 10), (Rows{"second", "third", "fourth"}));
  EXPECT_EQ(drawn(view::make(), 2, 4), (Rows{"~", "~"}));
}

TEST_F(ViewTest, HelpNoticeIsTheFixedText) {
  // The window has as many rows as the notice has lines, so the row index below equals the line
  // index.
  const Rows rows = drawn(view::make_help(), 31, 40);
  EXPECT_EQ(rows[0], "");
  EXPECT_EQ(rows[1], "      HELP");
  EXPECT_EQ(rows[3], "H          show/hide this notice");
  EXPECT_EQ(rows[11], "12345 O    show object number 12345");
  EXPECT_EQ(rows[13], "123   R    find refs. to object 123");
  EXPECT_EQ(rows[14], "ENTER      show search result");
  EXPECT_EQ(rows[20], "LEFT       activate next view");
  EXPECT_EQ(rows[29], "12345 G    go to byte/line 12345");
  // The text ends with a line feed: one empty line after the last one.
  EXPECT_EQ(rows[30], "");
  EXPECT_EQ(std::get<std::shared_ptr<Listview>>(view::make_help().value)->count(), 31);
}

// The highlight sequences of the text form become runs of the lines, a run for each line that a
// highlighted value spans; past the marked bytes (a stream's content) the bytes stay as they are.
TEST(Textview, HighlightedRuns) {
  const std::string hl = "\x1b[0;7m";
  const std::string reset = "\x1b[0m";
  const std::string dict =
      "<<\n    " + hl + "/A" + reset + " " + hl + "<<\n    /B 1\n>>" + reset + "\n>>";
  // The stream content holds the same sequences on purpose. The size of the dictionary is passed
  // as the limit, so those after it must stay in the line as raw bytes.
  const std::string content = "\nstream\n" + hl + "raw" + reset;
  const Listview l = textview::make_highlighted(dict + content, dict.size());
  EXPECT_EQ(l.items, (std::vector<std::string>{"<<", "    /A <<", "    /B 1", ">>", ">>", "stream",
                                               hl + "raw" + reset}));
  EXPECT_EQ(l.highlights, (std::vector<Found>{{1, 4, 2}, {1, 7, 2}, {2, 0, 8}, {3, 0, 2}}));
  // A highlight below the first window is brought into it.
  std::string text(30, '\n');
  text += hl + "x" + reset;
  const View v = view::make_highlighted(text, text.size(), 20);
  EXPECT_EQ(std::get<std::shared_ptr<Listview>>(v.value)->offset, 30);
  EXPECT_EQ(std::get<std::shared_ptr<Listview>>(view::make_highlighted(text, text.size(), 31).value)
                ->offset,
            0);
}

std::vector<std::string> numbered(int n) {
  std::vector<std::string> items;
  for (int i = 0; i < n; ++i) {
    items.push_back("item " + std::to_string(i));
  }
  return items;
}

TEST_F(ViewTest, SelectionStaysVisible) {
  struct Case {
    const char* what;
    int count;
    int selected;
    Rows rows;
    int reversed_row;
  };

  // Five rows hold the title and four items. Moving down to item 6 scrolls just enough to put it
  // in the last row, so the list starts at item 3.
  const Case cases[] = {
      {"down to item 6", 10, 6, {"Results:", "item 3", "item 4", "item 5", "item 6"}, 4},
      {"last item", 10, 9, {"Results:", "item 6", "item 7", "item 8", "item 9"}, 4},
      {"first item", 10, 0, {"Results:", "item 0", "item 1", "item 2", "item 3"}, 1},
      {"short list", 3, 1, {"Results:", "item 0", "item 1", "item 2", "~"}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    View v = view::make_select(numbered(c.count), "Results:");
    // The second argument is the window's width, which a hex dump needs to turn rows into bytes. A
    // list moves by items, so 80 does no harm here although the window has 20 columns.
    view::move_down(v, 80, c.selected);
    Window win(newwin(5, 20, 0, 0));
    view::draw(v, win.get());
    EXPECT_EQ(window_text(win.get()), c.rows);
    for (int r = 1; r < 5; ++r) {
      EXPECT_EQ(row_reversed(win.get(), r), r == c.reversed_row) << r;
    }
    EXPECT_EQ(view::get_selection(v), c.selected);
  }
}

TEST_F(ViewTest, SelectionKeepsItsPlaceWhileMovingBack) {
  View v = view::make_select(numbered(10), "T");
  view::move_to(v, 9);
  // This draw matters though its rows are dropped: it scrolls the list to items 6 to 9, the place
  // that the next draw must keep.
  drawn(v, 5, 20);
  view::move_up(v, 80, 2);
  // Item 7 is still on screen: the list does not scroll.
  EXPECT_EQ(drawn(v, 5, 20), (Rows{"T", "item 6", "item 7", "item 8", "item 9"}));
  // Item 2 lies above the rows on screen, so the list scrolls back until it is the first item
  // shown.
  view::move_up(v, 80, 5);
  EXPECT_EQ(drawn(v, 5, 20), (Rows{"T", "item 2", "item 3", "item 4", "item 5"}));
  // A long title keeps its end.
  EXPECT_EQ(drawn(view::make_select({"a"}, "Search results:"), 2, 8), (Rows{"...ults:", "a"}));
  // A view without a selection answers nullopt, which differs from item 0.
  EXPECT_EQ(view::get_selection(view::make_text("x")), std::nullopt);
}

TEST(Hexview, LayoutFollowsTheWidth) {
  struct Case {
    int width;
    bool address;
    int64_t per_row;
  };

  // A byte takes three columns as digits and one as a character, and two more separate the areas;
  // addresses add 10. So 80 columns hold 10 + 17 * 4 + 2, and 32 hold 10 + 5 * 4 + 2. At 31 the
  // addresses go and 7 bytes fit in 30 columns. Below 6 columns not even one byte fits.
  const Case cases[] = {{80, true, 17}, {32, true, 5}, {31, false, 7}, {6, false, 1},
                        {5, false, 0},  {0, false, 0}, {-1, false, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.width);
    const hexview::Layout l = hexview::adjust_params(c.width);
    EXPECT_EQ(l.show_address, c.address);
    EXPECT_EQ(l.bytes_per_row, c.per_row);
  }
}

TEST(Hexview, Characters) {
  EXPECT_EQ(hexview::display_char(0x7F), '.');
  EXPECT_EQ(hexview::display_char(0x1F), '.');
  EXPECT_EQ(hexview::display_char(0xE9), '.');
  EXPECT_EQ(hexview::display_char(' '), ' ');
  EXPECT_EQ(hexview::display_char('~'), '~');
  EXPECT_EQ(hexview::display_char_hex(0xE9), "E9");
  EXPECT_EQ(hexview::display_char_hex(0x0A), "0A");
}

TEST_F(ViewTest, HexRowsOfFortyBytes) {
  std::string bytes;
  for (int i = 0; i < 40; ++i) {
    bytes += static_cast<char>('A' + i % 26);
  }
  View v = hex_of(bytes);
  const Rows rows = drawn(v, 4, 80);
  EXPECT_EQ(rows[0],
            "00000000  41 42 43 44 45 46 47 48 49 4A 4B 4C 4D 4E 4F 50 51   ABCDEFGHIJKLMNOPQ");
  EXPECT_EQ(rows[1].substr(0, 10), "00000011  ");
  EXPECT_EQ(rows[2], "00000022  49 4A 4B 4C 4D 4E                                    IJKLMN");
  EXPECT_EQ(rows[3], "~");

  view::move_down(v, 80, 1);
  EXPECT_EQ(std::get<std::shared_ptr<Hexview>>(v.value)->offset, 17);
  // The end is the last byte, 39, not the start of a row. Drawing rounds down to the row that
  // holds it, 34, so the third row comes out whole.
  view::move_end(v);
  EXPECT_EQ(std::get<std::shared_ptr<Hexview>>(v.value)->offset, 39);
  EXPECT_EQ(drawn(v, 4, 80), (Rows{rows[2], "~", "~", "~"}));
  view::move_up(v, 80, 100);
  EXPECT_EQ(std::get<std::shared_ptr<Hexview>>(v.value)->offset, 0);
  view::move_to(v, 1000);
  EXPECT_EQ(std::get<std::shared_ptr<Hexview>>(v.value)->offset, 39);
}

TEST_F(ViewTest, HexWithoutAddressesAndUnprintableBytes) {
  // The length is given so that the count of bytes is plain. The row past the end is blank here,
  // where a dump with addresses shows a tilde.
  View v = hex_of(std::string("\x7F\x1F\xE9 a", 5));
  // 31 columns: no addresses, 7 bytes per row, characters from column 7 * 3 + 2.
  EXPECT_EQ(drawn(v, 2, 31), (Rows{"7F 1F E9 20 61         ... a", ""}));
}

TEST_F(ViewTest, HexInAWindowWhereNoByteFits) {
  View v = hex_of("0123456789");
  EXPECT_EQ(drawn(v, 3, 5), (Rows{"", "", ""}));
  // One byte per step, so the keys still go somewhere.
  view::move_down(v, 5, 3);
  EXPECT_EQ(std::get<std::shared_ptr<Hexview>>(v.value)->offset, 3);
  view::move_up(v, 0, 1);
  EXPECT_EQ(std::get<std::shared_ptr<Hexview>>(v.value)->offset, 2);
  // And the empty dump.
  View empty = hex_of("");
  // The last byte of an empty dump would be at -1; the offset has to stay 0 through both moves.
  view::move_end(empty);
  view::move_down(empty, 80, 5);
  EXPECT_EQ(std::get<std::shared_ptr<Hexview>>(empty.value)->offset, 0);
  EXPECT_EQ(drawn(empty, 2, 40), (Rows{"~", "~"}));
}

TEST_F(ViewTest, ViewsDrawIntoTinyAndHugeWindows) {
  // The dump and the text's first line are larger than the largest window, the list and the notice
  // smaller, so both cutting and filling are exercised. Only the row count is compared; the main
  // point is that drawing gets through.
  const std::string bytes(100000, 'x');
  const std::vector<View> views = {view::make_text(std::string(5000, 'y') + "\nz"),
                                   view::make_select(numbered(3), "title"), hex_of(bytes),
                                   view::make_help()};
  for (const View& v : views) {
    // The element type is deduced from the first pair, which is why only that one is spelled out.
    // The sizes run on the same view, so any scroll state carries over from one to the next.
    for (const auto& [h, w] : {std::pair{1, 1}, {1, 2}, {2, 1}, {3, 10}, {500, 1000}}) {
      SCOPED_TRACE(std::to_string(h) + "x" + std::to_string(w));
      const Rows rows = drawn(v, h, w);
      EXPECT_EQ(rows.size(), static_cast<size_t>(h));
    }
  }
}

// Columns of row y of the window in reverse video, as '#', the others as '.'.
std::string reversed_cells(WINDOW* win, int y) {
  std::string out;
  for (int x = 0; x < getmaxx(win); ++x) {
    out += (mvwinch(win, y, x) & A_REVERSE) != 0 ? '#' : '.';
  }
  // Cells after the last reversed one are dropped. When there is none, find_last_of gives npos,
  // and adding 1 wraps to 0, which leaves an empty string.
  return out.substr(0, out.find_last_of('#') + 1);
}

TEST_F(ViewTest, FindInTextMovesOnlyWhenTheMatchIsOffScreen) {
  std::string text;
  for (int i = 0; i < 30; ++i) {
    text += "line " + std::to_string(i) + "\n";
  }
  View v = view::make_text(text);
  const auto offset = [&] { return std::get<std::shared_ptr<Listview>>(v.value)->offset; };

  // In a window of 5 rows: line 2 is on screen, line 12 is not.
  ASSERT_TRUE(view::find(v, "e 2", false, 5, 20));
  EXPECT_EQ(offset(), 0);
  Window win(newwin(5, 20, 0, 0));
  view::draw(v, win.get());
  EXPECT_EQ(reversed_cells(win.get(), 2), "...###");
  EXPECT_EQ(reversed_cells(win.get(), 1), "");
  ASSERT_TRUE(view::find(v, "e 2", true, 5, 20));
  EXPECT_EQ(offset(), 20);
  EXPECT_EQ(drawn(v, 5, 20)[0], "line 20");
  // A new search starts from the first line shown, the mark's line included.
  ASSERT_TRUE(view::find(v, "line 2", false, 5, 20));
  EXPECT_EQ(offset(), 20);
  ASSERT_TRUE(view::find(v, "line 2", true, 5, 20));
  EXPECT_EQ(drawn(v, 5, 20)[1], "line 21");
  EXPECT_FALSE(view::find(v, "line 3", true, 5, 20));
  EXPECT_FALSE(view::find(v, "nothing", false, 5, 20));
  // Not found: nothing moved.
  EXPECT_EQ(offset(), 20);
  EXPECT_FALSE(view::find(v, "", false, 5, 20));
}

TEST_F(ViewTest, FindInItemsSelects) {
  View v = view::make_select(numbered(12), "Results:");
  ASSERT_TRUE(view::find(v, "item 1", false, 5, 20));
  EXPECT_EQ(view::get_selection(v), 1);
  // Items 1, 10 and 11 contain the text, so repeated searches select them in that order and then
  // fail, leaving the selection on the last.
  ASSERT_TRUE(view::find(v, "item 1", true, 5, 20));
  EXPECT_EQ(view::get_selection(v), 10);
  EXPECT_EQ(drawn(v, 5, 20), (Rows{"Results:", "item 7", "item 8", "item 9", "item 10"}));
  ASSERT_TRUE(view::find(v, "item 1", true, 5, 20));
  EXPECT_EQ(view::get_selection(v), 11);
  EXPECT_FALSE(view::find(v, "item 1", true, 5, 20));
  EXPECT_EQ(view::get_selection(v), 11);
}

TEST_F(ViewTest, FindInBytesMarksBothAreas) {
  std::string bytes(100, '.');
  bytes.replace(20, 3, "obj");
  bytes.replace(90, 3, "obj");
  View v = hex_of(bytes);
  const auto offset = [&] { return std::get<std::shared_ptr<Hexview>>(v.value)->offset; };

  // As hexadecimal bytes: row 1 of 17 bytes holds bytes 17 to 33, so 20 is its fourth.
  ASSERT_TRUE(view::find(v, "6F 62 6A", false, 3, 80));
  EXPECT_EQ(offset(), 0);
  Window win(newwin(3, 80, 0, 0));
  view::draw(v, win.get());
  // Byte 20 is at index 3 of its row, so its digits start at column 10 + 3 * 3 = 19. Three bytes
  // cover 8 columns, the blanks between them included. The characters start at column 63, so
  // theirs are 66 to 68.
  EXPECT_EQ(reversed_cells(win.get(), 1),
            std::string(19, '.') + std::string(8, '#') + std::string(39, '.') + "###");
  // The next one is off screen: the dump moves to its row.
  ASSERT_TRUE(view::find(v, "\"obj\"", true, 3, 80));
  // The offset is the match itself, byte 90, while the row drawn starts at 85, the multiple of 17
  // below it, or 55 in hexadecimal.
  EXPECT_EQ(offset(), 90);
  EXPECT_EQ(drawn(v, 3, 80)[0].substr(0, 8), "00000055");
  EXPECT_FALSE(view::find(v, "obj", true, 3, 80));
  EXPECT_FALSE(view::find(v, "00 00", false, 3, 80));
}

TEST_F(ViewTest, PositionOnlyWhenTheContentDoesNotShowWhole) {
  std::string text;
  for (int i = 0; i < 10; ++i) {
    text += "l\n";
  }
  // 11 lines, the last one empty.
  View lines = view::make_text(text);
  EXPECT_EQ(view::position(lines, 11, 80), "");
  // The percentage counts up to the last line shown: 4 of 11 is 36, rounded down.
  EXPECT_EQ(view::position(lines, 4, 80), "line 0/11 36%");
  view::move_down(lines, 80, 9);
  EXPECT_EQ(view::position(lines, 4, 80), "line 9/11 100%");
  // Scrolled even though it would fit.
  EXPECT_EQ(view::position(lines, 20, 80), "line 9/11 100%");

  View items = view::make_select(numbered(8), "T");
  // The title takes a row too, so eight items need nine rows to show whole.
  EXPECT_EQ(view::position(items, 9, 80), "");
  view::move_to(items, 3);
  // For a list the percentage follows the selection: item 3, counted from 0, is the fourth of
  // eight.
  EXPECT_EQ(view::position(items, 8, 80), "item 3/8 50%");

  View hex = hex_of(std::string(100, 'x'));
  EXPECT_EQ(view::position(hex, 6, 80), "");
  // Five rows of 17 bytes show 85 of the 100; a sixth row would hold the rest, which is why the
  // check before it gives nothing.
  EXPECT_EQ(view::position(hex, 5, 80), "byte 0/100 85%");
  view::move_down(hex, 80, 2);
  EXPECT_EQ(view::position(hex, 5, 80), "byte 34/100 100%");
  // No byte fits in 5 columns, so there is no position to tell.
  EXPECT_EQ(view::position(hex, 5, 5), "");
  EXPECT_EQ(view::position(view::make(), 3, 80), "");
  EXPECT_EQ(view::position(hex_of(""), 3, 80), "");
}

TEST_F(ViewTest, CopiesShareTheirPosition) {
  View a = view::make_text("0\n1\n2");
  // Copying a view copies a shared pointer, so both move together. Assigning a new view to b
  // replaces only b's pointer, and a keeps its list and offset.
  View b = a;
  view::move_down(a, 80, 2);
  EXPECT_EQ(drawn(b, 1, 10), (Rows{"2"}));
  b = view::make_text("other");
  EXPECT_EQ(drawn(a, 1, 10), (Rows{"2"}));
}

}  // namespace
}  // namespace morvane
