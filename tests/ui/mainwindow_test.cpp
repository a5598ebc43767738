// The browser as a person uses it: `morvane ui FILE` in a tmux session of a fixed size, keys
// typed with send-keys, the screen read with capture-pane and compared with what it must show.
// Every run ends by checking that the shell got its terminal back unchanged.
#include "ui/mainwindow.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "support/run.hpp"
#include "ui/browser_support.hpp"
#include "ui/ui_fixtures.hpp"
#include "ui/view.hpp"

namespace morvane {
namespace {

using testing::bold_widget;
using testing::Browser;
using testing::has;
using testing::Keys;
using testing::read_file;
using testing::row;
using testing::row_is;
using testing::row_starts;
using testing::screen_of;
using testing::skip;

const std::vector<std::pair<std::string, std::string>> kBrowse = testing::browse_files();

// 20 content rows: the lines given, then "~".
std::vector<std::string> content(std::vector<std::string> lines) {
  lines.resize(20, "~");
  return lines;
}

std::string page(const std::string& title, const std::vector<std::string>& lines,
                 const std::string& status = "") {
  std::vector<std::string> rows = {"", "browse.pdf"};
  for (const std::string& l : content(lines)) {
    rows.push_back(l);
  }
  rows.push_back(title);
  rows.push_back(status);
  return screen_of(rows);
}

// The start screen at 80 × 24: the blank top line (the help notice at its start shows no
// position), the file name, the first 20 lines of the help notice, the title and the status bar.
const std::string kStartScreen = page(
    "<help>", std::vector<std::string>(view::help_lines().begin(), view::help_lines().begin() + 20),
    "File loaded!");

TEST(Mainwindow, ObjectsTrailerStatisticsHelpAndQuit) {
  SKIP_WITHOUT_TMUX();
  Browser b("objects", 80, 24, "browse.pdf", kBrowse);
  EXPECT_EQ(b.tmux().wait_for([](const std::string& s) { return s == kStartScreen; }),
            kStartScreen);

  // Digits gather in the status bar; backspace takes them back.
  EXPECT_EQ(row(b.type({"1", "2"}, row_is(23, ":12")), 23), ":12");
  EXPECT_EQ(row(b.type({"BSpace"}, row_is(23, ":1")), 23), ":1");
  EXPECT_EQ(row(b.type({"BSpace"}, row_is(23, "")), 23), "");

  const std::string object5 = page("<object 5>", {"<<", "    /Type /Font", "    /Subtype /Type1",
                                                  "    /BaseFont /Helvetica", ">>"});
  EXPECT_EQ(b.type({"5", "o"}, [&](const std::string& s) { return s == object5; }), object5);

  const std::string trailer =
      page("<trailer>", {"<<", "    /Size 8", "    /Root 1 0 R", "    /Info 6 0 R",
                         "    /ID [(first) (second)]", ">>", ""});
  EXPECT_EQ(b.type({"t"}, [&](const std::string& s) { return s == trailer; }), trailer);

  const std::string statistics =
      page("<statistics>", {"Version : 1.4", "Incremental updates : 0",
                            "Neither updates nor object streams nor free objects nor encryption",
                            "/Producer : (morvane tests)", "/CreationDate : (D:20240101000000Z)",
                            "/ID : (first)", ""});
  EXPECT_EQ(b.type({"i"}, [&](const std::string& s) { return s == statistics; }), statistics);

  // The notice over the statistics, and back; arrows scroll the notice, not the view.
  EXPECT_EQ(row(b.type({"h"}, row_is(22, "<statistics><help>")), 3), "      HELP");
  EXPECT_EQ(b.type({"Down", "Down", "h"}, row_is(22, "<statistics>")), statistics);

  // o without digits asks for object 0.
  EXPECT_EQ(row(b.type({"o"}, has("object 0 !")), 23),
            "PDF error : Object not found in xref table in object 0 !");

  b.tmux().keys({"q"});
  b.expect_clean_end("0\n");
}

TEST(Mainwindow, HexViewsPagesAndStreams) {
  SKIP_WITHOUT_TMUX();
  Browser b("hex", 80, 24, "browse.pdf", kBrowse);
  b.tmux().wait_for(row_is(23, "File loaded!"));

  std::string s = b.type({"f"}, row_is(22, "<file>"));
  EXPECT_EQ(row(s, 2),
            "00000000  25 50 44 46 2D 31 2E 34 0A 31 20 30 20 6F 62 6A 0A   %PDF-1.4.1 0 obj.");
  EXPECT_EQ(row(s, 3).substr(0, 8), "00000011");
  // A page is 19 rows of 17 bytes.
  EXPECT_EQ(row(b.type({"NPage"}, row_starts(2, "00000143  ")), 2).substr(0, 8), "00000143");
  EXPECT_EQ(row(b.type({"NPage"}, row_starts(2, "00000286  ")), 2).substr(0, 8), "00000286");
  EXPECT_EQ(row(b.type({"PPage"}, row_starts(2, "00000143  ")), 2).substr(0, 8), "00000143");
  s = b.type({"End"}, row_is(3, "~"));
  EXPECT_EQ(row(s, 3), "~");
  EXPECT_NE(row(s, 2), "~");
  EXPECT_EQ(row(b.type({"Home"}, row_starts(2, "00000000  ")), 2).substr(0, 8), "00000000");
  EXPECT_EQ(row(b.type({"1", "7", "g"}, row_starts(2, "00000011  ")), 2).substr(0, 8), "00000011");

  s = b.type({"4", "o", "d"}, row_is(22, "<stream of object 4>"));
  EXPECT_EQ(row(s, 2),
            "00000000  42 54 20 2F 46 31 20 31 32 20 54 66 20 32 30 20 37   BT /F1 12 Tf 20 7");
  EXPECT_EQ(row(s, 23), "");
  EXPECT_EQ(row(b.type({"d"}, has("cannot decode stream")), 23),
            "PDF error : No object currently selected, cannot decode stream !");
  const std::string content = testing::page_content();
  s = b.type({"End"}, row_is(3, "~"));
  // The last row holds the last byte of the decoded content.
  const auto last_row = static_cast<int64_t>((content.size() - 1) / 17 * 17);
  char address[16];
  std::snprintf(address, sizeof address, "%08llX", static_cast<long long>(last_row));
  EXPECT_EQ(row(s, 2).substr(0, 8), address);

  // Text pages: 19 lines of the 62 of object 7.
  EXPECT_EQ(row(b.type({"7", "o"}, row_is(22, "<object 7>")), 2), "<<");
  EXPECT_EQ(row(b.type({"NPage"}, row_is(2, "    /K18 18")), 2), "    /K18 18");
  EXPECT_EQ(row(b.type({"NPage"}, row_is(2, "    /K37 37")), 2), "    /K37 37");
  EXPECT_EQ(row(b.type({"PPage"}, row_is(2, "    /K18 18")), 2), "    /K18 18");
  EXPECT_EQ(row(b.type({"Up"}, row_is(2, "    /K17 17")), 2), "    /K17 17");
  EXPECT_EQ(row(b.type({"End"}, row_is(2, ">>")), 3), "~");

  b.tmux().keys({"q"});
  b.expect_clean_end("0\n");
}

TEST(Mainwindow, ReferencesAndEnter) {
  SKIP_WITHOUT_TMUX();
  Browser b("refs", 80, 24, "browse.pdf", kBrowse);
  b.tmux().wait_for(row_is(23, "File loaded!"));
  std::string s = b.type({"2", "r"}, row_is(22, "<refs to object 2>"));
  EXPECT_EQ(row(s, 2), "Search results:");
  EXPECT_EQ(row(s, 3), " in object 3 at entry /Parent");
  EXPECT_EQ(row(s, 4), " in object 1 at entry /Pages");
  EXPECT_EQ(row(s, 5), "~");
  EXPECT_EQ(row(s, 23), "");
  s = b.type({"Down", "Enter"}, row_is(22, "<object 1>"));
  EXPECT_EQ(row(s, 3), "    /Type /Catalog");
  // The results are gone: Enter does nothing now.
  b.tmux().keys({"Enter", "7", "r"});
  s = b.tmux().wait_for(has("No matches"));
  EXPECT_EQ(row(s, 23), "PDF error : No matches found in object 7 !");
  EXPECT_EQ(row(s, 22), "<object 1>");

  b.tmux().keys({"q"});
  b.expect_clean_end("0\n");
}

TEST(Mainwindow, SplitMoveBetweenWidgetsAndResize) {
  SKIP_WITHOUT_TMUX();
  Browser b("split", 80, 24, "browse.pdf", kBrowse);
  b.tmux().wait_for(row_is(23, "File loaded!"));
  b.type({"t"}, row_is(22, "<trailer>"));
  std::string s = b.type({"s", "s"}, has("x<trailer>                 x<trailer>"));
  EXPECT_EQ(row(s, 1), "browse.pdf                xbrowse.pdf                xbrowse.pdf");
  EXPECT_EQ(row(s, 2), "<<                        x<<                        x<<");
  EXPECT_EQ(row(s, 22), "<trailer>                 x<trailer>                 x<trailer>");
  EXPECT_EQ(row(s, 23), "");

  // The widget cloned stays active: the rightmost, in bold. Left moves to the middle one.
  EXPECT_EQ(bold_widget(b.tmux().styled_screen(), 1), 2);
  EXPECT_EQ(bold_widget(b.tmux().styled_screen(), 22), 2);
  b.tmux().keys({"Left"});
  EXPECT_EQ(bold_widget(b.tmux().wait_for_styled(
                            [](const std::string& styled) { return bold_widget(styled, 22) == 1; }),
                        1),
            1);
  b.tmux().keys({"1", "o", "Left", "3", "o", "Left", "5", "o"});
  s = b.tmux().wait_for(
      row_is(22, "<object 3>                x<object 1>                x<object 5>"));
  EXPECT_EQ(row(s, 22), "<object 3>                x<object 1>                x<object 5>");
  // Right on the last wraps to the first.
  b.tmux().keys({"Right", "t"});
  s = b.tmux().wait_for(
      row_is(22, "<trailer>                 x<object 1>                x<object 5>"));
  EXPECT_EQ(row(s, 22), "<trailer>                 x<object 1>                x<object 5>");

  // The layout follows the terminal.
  b.tmux().resize(100, 30);
  s = b.tmux().wait_for(
      row_is(28, "<trailer>                        x<object 1>                       x<object 5>"));
  EXPECT_EQ(row(s, 1),
            "browse.pdf                       xbrowse.pdf                       xbrowse.pdf");
  EXPECT_EQ(row(s, 28),
            "<trailer>                        x<object 1>                       x<object 5>");
  EXPECT_EQ(row(s, 27), "~                                x~                                x~");

  // q closes the active widget; the others share the width.
  s = b.type({"q"}, row_is(28, "<object 1>                                        x<object 5>"));
  EXPECT_EQ(row(s, 28), "<object 1>                                        x<object 5>");
  b.tmux().keys({"q", "q"});
  b.expect_clean_end("0\n");
}

struct FallbackCase {
  const char* what;
  std::string bytes;
  std::vector<std::pair<Keys, std::pair<int, std::string>>> steps;
};

TEST(Mainwindow, FilesTheFullParseRejects) {
  SKIP_WITHOUT_TMUX();
  const FallbackCase cases[] = {
      {"rejected",
       testing::rejected_pdf(),
       {{{"i"}, {2, "Version : 1.4"}},
        {{"t"}, {3, "    /Size 6"}},
        {{"2", "o"}, {3, "    /Type /Pages"}},
        {{"4", "o"}, {23, "PDF error : Object is free in object 4 !"}},
        {{"2", "r"}, {23, "PDF error : Could not load document !"}},
        {{"5", "o", "d"},
         {2, "00000000  72 61 77 20 73 74 72 65 61 6D 20 64 61 74 61         raw stream data"}},
        {{"f"},
         {2, "00000000  25 50 44 46 2D 31 2E 34 0A 31 20 30 20 6F 62 6A 0A   %PDF-1.4.1 0 obj."}}}},
      {"empty",
       "",
       {{{"f"}, {2, "~"}},
        {{"i"}, {2, "Not a PDF file"}},
        {{"1", "o"}, {22, "<statistics>"}},
        {{"2", "r"}, {23, "PDF error : Could not load document !"}}}},
      {"not a PDF",
       "Hello, this is plain text.\n",
       {{{"f"},
         {2, "00000000  48 65 6C 6C 6F 2C 20 74 68 69 73 20 69 73 20 70 6C   Hello, this is pl"}},
        {{"i"}, {2, "Not a PDF file"}},
        {{"t"}, {22, "<statistics>"}}}},
  };
  for (const FallbackCase& c : cases) {
    SCOPED_TRACE(c.what);
    Browser b(std::string("fallback-") + (c.bytes.empty()    ? "empty"
                                          : c.what[0] == 'r' ? "rej"
                                                             : "text"),
              80, 24, "file.pdf", {{"file.pdf", c.bytes}});
    b.tmux().wait_for(row_is(23, "File loaded!"));
    for (const auto& [keys, expected] : c.steps) {
      const auto& [y, text] = expected;
      EXPECT_EQ(row(b.type(keys, row_is(y, text)), y), text) << keys.front();
    }
    b.tmux().keys({"q"});
    b.expect_clean_end("0\n");
  }
}

TEST(Mainwindow, FileThatCannotBeRead) {
  SKIP_WITHOUT_TMUX();
  Browser b("missing", 80, 24, "missing.pdf", {});
  // The terminal is given back first, then the message appears on it.
  const std::string s = b.tmux().wait_for(has("!"));
  EXPECT_NE(s.find("Invalid file name \"missing.pdf\" : missing.pdf: No such file or directory !"),
            std::string::npos)
      << s;
  b.expect_clean_end("2\n");
}

// A terminal type that curses does not know, or one that cannot move the cursor, cannot hold the
// browser: it says so, and the terminal is left as it was.
TEST(Mainwindow, TerminalThatFailsTheBrowser) {
  SKIP_WITHOUT_TMUX();
  for (const std::string term : {"dumb", "no-such-terminal"}) {
    SCOPED_TRACE(term);
    Browser b("term-" + term, 80, 24, "browse.pdf", kBrowse, testing::Start{"TERM=" + term + " "});
    const std::string s = b.tmux().wait_for(has("!"));
    EXPECT_EQ(row(s, 0), "UNEXPECTED ERROR : Cannot start the screen on terminal " + term + " !");
    b.expect_clean_end("2\n");
  }
}

TEST(Mainwindow, InterruptQuitAndTerminate) {
  SKIP_WITHOUT_TMUX();
  {
    Browser b("sigint", 80, 24, "browse.pdf", kBrowse);
    b.tmux().wait_for(row_is(23, "File loaded!"));
    b.type({"f", "s"}, row_is(22, "<file>                                  x<file>"));
    b.tmux().keys({"C-c"});
    b.expect_clean_end("130\n");
  }
  {
    Browser b("sigquit", 80, 24, "browse.pdf", kBrowse);
    b.tmux().wait_for(row_is(23, "File loaded!"));
    b.tmux().keys({"C-\\"});
    b.expect_clean_end("131\n");
  }
  {
    Browser b("sigterm", 80, 24, "browse.pdf", kBrowse);
    b.tmux().wait_for(row_is(23, "File loaded!"));
    b.type({"t"}, row_is(22, "<trailer>"));
    // The browser is the only child of the shell.
    const int shell = b.tmux().pane_pid();
    const std::string children = read_file("/proc/" + std::to_string(shell) + "/task/" +
                                           std::to_string(shell) + "/children");
    ASSERT_FALSE(children.empty());
    ::kill(std::stoi(children), SIGTERM);
    b.expect_clean_end("143\n");
  }
}

TEST(Mainwindow, TinyAndHugeTerminals) {
  SKIP_WITHOUT_TMUX();
  {
    Browser b("tiny", 10, 4, "browse.pdf", kBrowse);
    // Three rows below the reserved one: the file name, the title and the status bar. Waited for
    // whole: tmux may show the status bar drawn before the rows above it are (seen once in CI).
    const std::string expected = screen_of({"", "browse.pdf", "<help>", "...loaded!"});
    const std::string s =
        b.tmux().wait_for([&expected](const std::string& screen) { return screen == expected; });
    EXPECT_EQ(s, expected);
    b.tmux().keys({"f", "End", "s", "s", "s", "t", "Left", "3", "o", "d", "NPage", "h", "2", "r",
                   "Enter", "i"});
    b.tmux().wait_for(row_is(3, ""));
    // Down to no row below the reserved line, and back: the layout comes back whole.
    for (const auto& [columns, rows] : {std::pair{3, 2}, {10, 1}, {1, 1}, {10, 4}}) {
      b.tmux().resize(columns, rows);
      b.tmux().wait_for([&](const std::string& screen) {
        return std::count(screen.begin(), screen.end(), '\n') == rows;
      });
    }
    b.tmux().keys({"s"});
    const std::string back = b.tmux().wait_for(row_is(1, "..x.x.x.x."));
    EXPECT_EQ(back, screen_of({"", "..x.x.x.x.", "..x.x.x.x.", ""}));
    b.tmux().keys({"q", "q", "q", "q", "q"});
    b.expect_clean_end("0\n");
  }
  {
    // No row is left below the reserved one: the browser cannot start, and says so.
    Browser b("onerow", 10, 1, "browse.pdf", kBrowse);
    b.expect_clean_end("2\n");
  }
  {
    Browser b("huge", 500, 200, "browse.pdf", kBrowse);
    b.tmux().wait_for(row_is(199, "File loaded!"));
    // The clones show the end of the file, the widget cloned its statistics.
    const std::string s = b.type({"f", "End", "s", "s", "s", "i"}, has("<statistics>"));
    EXPECT_EQ(row(s, 3).substr(0, 2), "~ ");
    EXPECT_NE(row(s, 2).find("xVersion : 1.4"), std::string::npos);
    b.tmux().keys({"q", "q", "q", "q"});
    b.expect_clean_end("0\n");
  }
}

}  // namespace
}  // namespace morvane
