// Fitting texts to widths, the column split of the widgets, and the reverse-video row.
#include "ui/uiutils.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/curses_support.hpp"

namespace morvane {
namespace {

// The cut keeps the end and spends up to three columns on dots: the path of 19 characters at width
// 10 becomes three dots and its last 7 characters. At widths 1 to 3 a text that is too long leaves
// only dots, and zero or negative widths give an empty string.
TEST(Uiutils, Inlinestr) {
  struct Case {
    const char* what;
    std::string text;
    int width;
    std::string out;
  };

  const Case cases[] = {
      {"fits", "abc", 3, "abc"},
      {"shorter", "ab", 10, "ab"},
      {"keeps the end", "/home/user/file.pdf", 10, "...ile.pdf"},
      {"width 4", "abcdef", 4, "...f"},
      {"width 3 is dots", "abcdef", 3, "..."},
      {"width 1", "abcdef", 1, "."},
      {"width 0", "abcdef", 0, ""},
      {"no width", "abcdef", -1, ""},
      {"empty text", "", 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(uiutils::inlinestr(c.text, c.width), c.out);
  }
}

// Unlike inlinestr, this cut adds no dots, so all of the width goes to the text.
TEST(Uiutils, TrimStrKeepsTheBeginning) {
  EXPECT_EQ(uiutils::trim_str("abcdef", 3), "abc");
  EXPECT_EQ(uiutils::trim_str("ab", 3), "ab");
  EXPECT_EQ(uiutils::trim_str("ab", 0), "");
  EXPECT_EQ(uiutils::trim_str("ab", -2), "");
}

TEST(Uiutils, SplitWidth) {
  using Spans = std::vector<uiutils::Span>;

  struct Case {
    int width;
    int count;
    Spans spans;
  };

  // One column between neighbours is kept for a separator and the rest is shared out, the earlier
  // windows taking the remainder. For 10 and 3, two separators leave 8 columns, split 3, 3, 2, so
  // the windows start at 0, 4 and 8. When there are too few columns the widths drop to 0 but the
  // starts still advance, even past the width.
  const Case cases[] = {
      {80, 1, {{0, 80}}},
      {80, 2, {{0, 40}, {41, 39}}},
      {80, 3, {{0, 26}, {27, 26}, {54, 26}}},
      {10, 3, {{0, 3}, {4, 3}, {8, 2}}},
      {10, 10, {{0, 1}, {2, 0}, {3, 0}, {4, 0}, {5, 0}, {6, 0}, {7, 0}, {8, 0}, {9, 0}, {10, 0}}},
      {3, 5, {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}}},
      {0, 1, {{0, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + " / " + std::to_string(c.count));
    const Spans spans = uiutils::split_width(c.width, c.count);
    EXPECT_EQ(spans, c.spans);
    // 2 * count - 1 is the least width that gives each window one column beside the separators.
    // Ten windows would need 19, so the case of width 10 is left out of this check.
    if (c.width >= 2 * c.count - 1) {
      // Windows and separators fill the width exactly.
      EXPECT_EQ(spans.back().column + spans.back().width, c.width);
    }
  }
}

TEST(Uiutils, ReverseRowAndSubwindows) {
  // The terminal must come first: newwin needs curses to be started, and locals are destroyed in
  // reverse order, so the windows go before it.
  const testing::OffscreenTerminal term(10, 40);
  ASSERT_TRUE(term.ok());
  Window win(newwin(2, 12, 0, 0));
  uiutils::reverse_wadd_inlinestr(win.get(), 1, "a long file name.pdf", 12);
  EXPECT_EQ(testing::row_text(win.get(), 1), "... name.pdf");
  EXPECT_TRUE(testing::row_reversed(win.get(), 1));
  EXPECT_FALSE(testing::row_reversed(win.get(), 0));
  // Nothing stays reversed for later writes.
  mvwaddstr(win.get(), 0, 0, "x");
  EXPECT_EQ(mvwinch(win.get(), 0, 0) & A_REVERSE, 0U);

  // The parent has 2 rows and 12 columns. An empty handle comes back for no rows, for no columns,
  // for 3 rows, and for columns 8 to 12, one past the last. Columns 7 to 11 below just fit.
  EXPECT_EQ(uiutils::subwindow(win.get(), 0, 5, 0, 0).get(), nullptr);
  EXPECT_EQ(uiutils::subwindow(win.get(), 1, 0, 0, 0).get(), nullptr);
  EXPECT_EQ(uiutils::subwindow(win.get(), 3, 5, 0, 0).get(), nullptr);
  EXPECT_EQ(uiutils::subwindow(win.get(), 1, 5, 0, 8).get(), nullptr);
  Window sub = uiutils::subwindow(win.get(), 1, 5, 1, 7);
  ASSERT_NE(sub.get(), nullptr);
  EXPECT_EQ(uiutils::width(sub.get()), 5);
  EXPECT_EQ(uiutils::height(nullptr), 0);
  // Curses wants a subwindow deleted before its parent, so this one goes while win still exists.
  // The handle is null afterwards.
  sub.destroy();
  EXPECT_EQ(sub.get(), nullptr);
}

TEST(Uiutils, EscapeShowsEveryByteInItsOwnColumns) {
  struct Case {
    const char* what;
    std::string text;
    std::string shown;
  };

  // A control byte shows as a caret and the character 64 above it, so 0x0A gives ^J. A byte from
  // 0x80 up shows as M- and then the form of its low seven bits: 0xC3 gives M-C, and 0x9B gives
  // M-^[.
  const Case cases[] = {
      {"printable", "/Type (a b) ~", "/Type (a b) ~"},
      {"line feed, carriage return, tab", "a\nb\rc\td", "a^Jb^Mc^Id"},
      {"NUL and escape", std::string("\0\x1b[2J", 5), "^@^[[2J"},
      {"delete", "\x7f", "^?"},
      {"high bytes", "caf\xc3\xa9", "cafM-CM-)"},
      {"high control bytes", "\x9b\xff", "M-^[M-^?"},
      {"empty", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(uiutils::escape(c.text), c.shown);
  }
}

TEST(Uiutils, PutTextEscapesCutsAndMarks) {
  const testing::OffscreenTerminal term(10, 40);
  ASSERT_TRUE(term.ok());
  Window win(newwin(3, 10, 0, 0));
  const auto reversed = [&](int y) {
    std::string out;
    for (int x = 0; x < 10; ++x) {
      out += (mvwinch(win.get(), y, x) & A_REVERSE) != 0 ? '#' : '.';
    }
    return out;
  };

  // A line feed in a kept-start line neither breaks the row nor spills into the next one.
  uiutils::put_text(win.get(), 0, "ab\ncdefghijkl", 10, uiutils::Cut::KeepStart, {{3, 5}});
  // Marks are half-open ranges of bytes in the unescaped text. Bytes 3 and 4 are c and d, which
  // land in columns 4 and 5 because the line feed before them takes two columns.
  EXPECT_EQ(testing::row_text(win.get(), 0), "ab^Jcdefgh");
  EXPECT_EQ(testing::row_text(win.get(), 1), "");
  EXPECT_EQ(reversed(0), "....##....");

  // Kept end: the marked bytes move with the cut; those cut away are not drawn.
  uiutils::put_text(win.get(), 1, "0123456789\tab", 10, uiutils::Cut::KeepEnd, {{2, 4}, {10, 12}});
  // Escaped, the text takes 14 columns, so three dots and the last 7 remain. Bytes 10 and 11, the
  // tab and the a, then cover columns 6 to 8.
  EXPECT_EQ(testing::row_text(win.get(), 1), "...789^Iab");
  EXPECT_EQ(reversed(1), "......###.");

  // The reverse-video row escapes too; a mark written in reverse video shows in normal video.
  uiutils::reverse_wadd_inlinestr(win.get(), 2, "x\ty", 10, uiutils::Cut::KeepStart);
  EXPECT_EQ(testing::row_text(win.get(), 2), "x^Iy");
  EXPECT_TRUE(testing::row_reversed(win.get(), 2));
  wattron(win.get(), A_REVERSE);
  // Only three columns are written here; the cells from column 3 on keep the reverse video of the
  // row drawn before.
  uiutils::put_text(win.get(), 2, "xyz", 3, uiutils::Cut::KeepStart, {{1, 2}});
  wattroff(win.get(), A_REVERSE);
  EXPECT_EQ(reversed(2), "#.########");
}

TEST(Uiutils, AssertionReportNamesTheCheck) {
  try {
    uiutils::check(false);
    FAIL() << "no failure";
  } catch (const AssertionFailure& failure) {
    const std::string report = failure.report();
    // rfind with position 0 can match only at the start, which makes this a prefix test.
    EXPECT_EQ(report.rfind("Assertion failed at: ", 0), 0U) << report;
    // The report names this file, so the place it gives is that of the call and not the inside of
    // check.
    EXPECT_NE(report.find("uiutils_test.cpp:"), std::string::npos) << report;
    EXPECT_EQ(report.back(), '\n');
  }
  EXPECT_NO_THROW(uiutils::check(true));
}

}  // namespace
}  // namespace morvane
