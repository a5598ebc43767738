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
#include "ui/tmux_support.hpp"
#include "ui/ui_fixtures.hpp"

namespace morvane {
namespace {

using testing::read_file;
using testing::TempDir;
using testing::Tmux;
using Keys = std::vector<std::string>;

// Row y of a captured screen.
std::string row(const std::string& screen, int y) {
  std::istringstream in(screen);
  std::string line;
  for (int i = 0; i <= y && std::getline(in, line); ++i) {
    if (i == y) {
      return line;
    }
  }
  return "";
}

std::function<bool(const std::string&)> row_is(int y, const std::string& text) {
  return [y, text](const std::string& s) { return row(s, y) == text; };
}

// Waiting on the row being asserted: a text found elsewhere on the screen may already be there
// before the keys are handled.
std::function<bool(const std::string&)> row_starts(int y, const std::string& prefix) {
  return [y, prefix](const std::string& s) { return row(s, y).starts_with(prefix); };
}

std::function<bool(const std::string&)> has(const std::string& text) {
  return [text](const std::string& s) { return s.find(text) != std::string::npos; };
}

// The index of the widget whose bar is bold on row y of a styled screen, -1 for none: the
// widgets are the pieces between the separators.
int bold_widget(const std::string& styled, int y) {
  const std::string line = row(styled, y);
  const std::string separator = "\x0ex";
  size_t start = 0;
  for (int i = 0;; ++i) {
    const size_t end = line.find(separator, start);
    const std::string piece = line.substr(start, end - start);
    if (piece.find("\x1b[1m") != std::string::npos || piece.find("\x1b[1;") != std::string::npos) {
      return i;
    }
    if (end == std::string::npos) {
      return -1;
    }
    start = end + separator.size();
  }
}

// The settings of stty -a without the size, which a resize changes.
std::string modes(std::string stty) {
  const size_t rows = stty.find("rows ");
  const size_t end = stty.find("line =");
  if (rows != std::string::npos && end != std::string::npos && rows < end) {
    stty.erase(rows, end - rows);
  }
  return stty;
}

// One run of the browser in a tmux session: the files it needs, the session, and the shell
// around the program that records the terminal settings before and after and the exit status.
class Browser {
 public:
  Browser(const std::string& name, int columns, int rows, const std::string& file_argument,
          const std::vector<std::pair<std::string, std::string>>& files) {
    for (const auto& [file, content] : files) {
      dir_.write(file, content);
    }
    const std::string command =
        "sh -c 'trap true INT TERM QUIT; stty -a > before.txt; ASAN_OPTIONS=log_path=" +
        dir_.path() + "/sanitizer " + MORVANE_BIN + " ui " + file_argument +
        "; echo $? > status.tmp; stty -a > after.txt; mv status.tmp status.txt; exec sleep 600'";
    tmux_ = std::make_unique<Tmux>(name, dir_.path(), columns, rows, command);
  }

  Tmux& tmux() { return *tmux_; }

  // Types the keys and waits for the screen to satisfy done.
  std::string type(const Keys& keys, const std::function<bool(const std::string&)>& done) {
    tmux_->keys(keys);
    return tmux_->wait_for(done);
  }

  // Waits for the program to end; answers its exit status as the shell saw it.
  std::string status() {
    const std::string path = dir_.path() + "/status.txt";
    tmux_->wait_for([&](const std::string&) { return std::filesystem::exists(path); });
    return read_file(path);
  }

  // The terminal settings as the shell had them before the program, and after it.
  std::string before() const { return modes(read_file(dir_.path() + "/before.txt")); }

  std::string after() const { return modes(read_file(dir_.path() + "/after.txt")); }

  // What the sanitizers reported, if anything.
  std::string sanitizer_reports() const {
    std::string out;
    for (const auto& e : std::filesystem::directory_iterator(dir_.path())) {
      if (e.path().filename().string().rfind("sanitizer", 0) == 0) {
        out += read_file(e.path().string());
      }
    }
    return out;
  }

  // Ends with the exit status given and the terminal as it was.
  void expect_clean_end(const std::string& status) {
    EXPECT_EQ(this->status(), status);
    EXPECT_EQ(after(), before());
    EXPECT_NE(before(), "");
    EXPECT_EQ(sanitizer_reports(), "");
  }

 private:
  TempDir dir_;
  std::unique_ptr<Tmux> tmux_;
};

bool skip() {
  return !testing::program_built() || !Tmux::available();
}

#define SKIP_WITHOUT_TMUX()                       \
  if (skip()) {                                   \
    GTEST_SKIP() << "needs the program and tmux"; \
  }

// The screen from its rows, as capture-pane prints it.
std::string screen_of(const std::vector<std::string>& rows) {
  std::string out;
  for (const std::string& r : rows) {
    out += r + "\n";
  }
  return out;
}

const std::vector<std::pair<std::string, std::string>> kBrowse = {
    {"browse.pdf", testing::browse_pdf()}};

// The start screen at 80 × 24: the reserved top line, the file name, the help notice in 20 rows,
// the title and the status bar.
const std::string kStartScreen = screen_of({"",
                                            "browse.pdf",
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
                                            "<help>",
                                            "File loaded!"});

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

  // The notice over the statistics, and back; arrows do nothing meanwhile.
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

// A terminal that cannot give the browser what it needs (no cursor movement, no input from it) is
// a failure, reported as such.
TEST(Mainwindow, TerminalThatFailsTheBrowser) {
  if (!testing::program_built()) {
    GTEST_SKIP() << "no program in this build";
  }
  const auto r = testing::run_program(
      "/usr/bin/env",
      {"TERM=dumb", MORVANE_BIN, "ui", std::string(MORVANE_FIXTURES) + "/sample.pdf"}, "", 30);
  EXPECT_EQ(r.err.rfind("Assertion failed at: src/ui/", 0), 0U) << r.err;
  EXPECT_EQ(r.status, 3);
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
    // Three rows below the reserved one: the file name, the title and the status bar.
    const std::string s = b.tmux().wait_for(row_is(3, "...loaded!"));
    EXPECT_EQ(s, screen_of({"", "browse.pdf", "<help>", "...loaded!"}));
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
