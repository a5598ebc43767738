// The keys a user of terminal pagers expects, on top of the browser's own: letters in either
// case, ? and F1 for the help, Ctrl-L, a help notice that scrolls when it does not fit, search
// with / and n, the position line, the password prompt of encrypted files, and digits that never
// outlive the key after them.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "support/run.hpp"
#include "ui/browser_support.hpp"
#include "ui/ui_fixtures.hpp"

namespace morvane {
namespace {

using testing::Browser;
using testing::has;
using testing::read_file;
using testing::row;
using testing::row_is;
using testing::row_starts;
using testing::skip;

const std::vector<std::pair<std::string, std::string>> kBrowse = testing::browse_files();

// The text as the top line shows it: ending at column `end`.
std::string ending_at(const std::string& text, size_t end) {
  return std::string(end - text.size(), ' ') + text;
}

// Whether row y of a styled screen shows the text in reverse video.
bool reversed_on_row(const std::string& styled, int y, const std::string& text) {
  return row(styled, y).find("\x1b[7m" + text) != std::string::npos;
}

TEST(MainwindowKeys, UpperCaseLettersHelpKeysAndRedraw) {
  SKIP_WITHOUT_TMUX();
  Browser b("keys", 80, 24, "browse.pdf", kBrowse);
  b.tmux().wait_for(row_is(23, "File loaded!"));
  EXPECT_EQ(row(b.type({"F"}, row_is(22, "<file>")), 22), "<file>");
  EXPECT_EQ(row(b.type({"5", "O"}, row_is(22, "<object 5>")), 3), "    /Type /Font");
  EXPECT_EQ(row(b.type({"?"}, row_is(22, "<object 5><help>")), 3), "      HELP");
  b.type({"?"}, row_is(22, "<object 5>"));
  b.type({"F1"}, row_is(22, "<object 5><help>"));
  const std::string object5 = b.type({"H"}, row_is(22, "<object 5>"));

  // Bytes written to the terminal behind the browser's back; Ctrl-L paints the screen again.
  std::ofstream(b.tmux().pane_tty()) << "\x1b[5;1Hgarbage on the screen" << std::flush;
  b.tmux().wait_for(has("garbage"));
  EXPECT_EQ(b.type({"C-l"}, [&](const std::string& s) { return s == object5; }), object5);

  b.type({"T"}, row_is(22, "<trailer>"));
  EXPECT_EQ(row(b.type({"S"}, has("x<trailer>")), 22),
            "<trailer>                               x<trailer>");
  b.tmux().keys({"Q", "Q"});
  b.expect_clean_end("0\n");
}

TEST(MainwindowKeys, HelpScrollsWhenItDoesNotFit) {
  SKIP_WITHOUT_TMUX();
  {
    // 20 content rows for the 31 lines of the notice.
    Browser b("helpscroll", 80, 24, "browse.pdf", kBrowse);
    b.tmux().wait_for(row_is(23, "File loaded!"));
    std::string s = b.type({"Down"}, row_is(2, "      HELP"));
    EXPECT_EQ(row(s, 0), ending_at("line 1/31 67%", 80));
    // The end: the last page full, the moving keys and G in sight.
    s = b.type({"End"}, row_is(20, "12345 G    go to byte/line 12345"));
    EXPECT_EQ(row(s, 2), "12345 O    show object number 12345");
    EXPECT_EQ(row(s, 19), "END        end of active view");
    EXPECT_EQ(row(s, 21), "");
    EXPECT_EQ(row(s, 0), ending_at("line 11/31 100%", 80));
    s = b.type({"NPage", "PPage"}, row_is(2, ""));
    EXPECT_EQ(row(s, 3), "      HELP");
    // The view under the notice did not move; the notice opens at its start again.
    b.type({"7", "o", "Down"}, row_is(2, "    /K0 0"));
    s = b.type({"h", "End", "h", "1"}, row_is(23, ":1"));
    EXPECT_EQ(row(s, 22), "<object 7>");
    EXPECT_EQ(row(s, 2), "    /K0 0");
    EXPECT_EQ(row(b.type({"h"}, row_is(22, "<object 7><help>")), 3), "      HELP");
    b.tmux().keys({"q"});
    b.expect_clean_end("0\n");
  }
  {
    // 36 content rows: the notice fits and stays put.
    Browser b("helpfits", 80, 40, "browse.pdf", kBrowse);
    b.tmux().wait_for(row_is(39, "File loaded!"));
    const std::string s = b.type({"Down", "End", "1"}, row_is(39, ":1"));
    EXPECT_EQ(row(s, 3), "      HELP");
    EXPECT_EQ(row(s, 0), "");
    b.tmux().keys({"q"});
    b.expect_clean_end("0\n");
  }
}

TEST(MainwindowKeys, SearchInTextListsAndBytes) {
  SKIP_WITHOUT_TMUX();
  Browser b("search", 80, 24, "browse.pdf", kBrowse);
  b.tmux().wait_for(row_is(23, "File loaded!"));
  // Object 7: "<<", /K0 0 to /K59 59, ">>" on 62 lines.
  b.type({"7", "o"}, row_is(22, "<object 7>"));
  b.type({"/", "K4"}, row_is(23, "/K4"));
  b.type({"Enter"}, row_is(23, ""));
  // /K4 is on screen: nothing moves, the match is marked.
  EXPECT_TRUE(reversed_on_row(b.tmux().styled_screen(), 7, "K4")) << b.tmux().styled_screen();
  EXPECT_EQ(row(b.tmux().screen(), 2), "<<");
  // The next one is not: the view moves to it.
  std::string s = b.type({"n"}, row_is(2, "    /K40 40"));
  EXPECT_EQ(row(s, 0), ending_at("line 41/62 98%", 80));
  EXPECT_TRUE(reversed_on_row(b.tmux().styled_screen(), 2, "K4"));
  b.type({"N"},
         [&](const std::string&) { return reversed_on_row(b.tmux().styled_screen(), 3, "K4"); });
  EXPECT_EQ(row(b.tmux().screen(), 2), "    /K40 40");
  s = b.type({"n", "n", "n", "n", "n", "n", "n", "n", "n"}, has("No further"));
  EXPECT_EQ(row(s, 23), "No further match: K4");
  EXPECT_EQ(row(s, 11), "    /K49 49");
  EXPECT_EQ(row(b.type({"/", "zzz", "Enter"}, row_is(23, "Not found: zzz")), 2), "    /K40 40");
  // Escape gives up the search.
  b.type({"/", "K1"}, row_is(23, "/K1"));
  EXPECT_EQ(row(b.type({"Escape"}, row_is(23, "")), 2), "    /K40 40");

  // The hex view of the file: hexadecimal pairs are bytes, quoted text is text.
  b.type({"f", "/", "25 50 44", "Enter"}, row_is(22, "<file>"));
  std::string styled = b.tmux().wait_for_styled(
      [](const std::string& st) { return reversed_on_row(st, 2, "25 50 44"); });
  EXPECT_TRUE(reversed_on_row(styled, 2, "%PD")) << row(styled, 2);
  b.type({"/", "\"obj\"", "Enter"}, row_is(23, ""));
  styled = b.tmux().wait_for_styled(
      [](const std::string& st) { return reversed_on_row(st, 2, "6F 62 6A"); });
  EXPECT_TRUE(reversed_on_row(styled, 2, "obj")) << row(styled, 2);
  // The next "obj" is the one of endobj, on the fourth row.
  b.tmux().keys({"n"});
  styled = b.tmux().wait_for_styled(
      [](const std::string& st) { return reversed_on_row(st, 5, "6F 62 6A"); });
  EXPECT_FALSE(reversed_on_row(styled, 2, "6F 62 6A"));

  // In a list of references the match becomes the selection.
  b.type({"2", "r"}, row_is(22, "<refs to object 2>"));
  b.type({"/", "Pages", "Enter"}, row_is(23, ""));
  b.type({"Enter"}, row_is(22, "<object 1>"));
  b.tmux().keys({"q"});
  b.expect_clean_end("0\n");
}

TEST(MainwindowKeys, PositionOfTheActiveView) {
  SKIP_WITHOUT_TMUX();
  const size_t length = testing::browse_pdf().size();
  const auto byte = [&](int64_t at, int64_t shown) {
    return "byte " + std::to_string(at) + "/" + std::to_string(length) + " " +
           std::to_string(std::min<int64_t>(shown, static_cast<int64_t>(length)) * 100 /
                          static_cast<int64_t>(length)) +
           "%";
  };
  Browser b("position", 80, 24, "browse.pdf", kBrowse);
  b.tmux().wait_for(row_is(23, "File loaded!"));
  // 20 rows of 17 bytes.
  std::string s = b.type({"f"}, row_is(22, "<file>"));
  EXPECT_EQ(row(s, 0), ending_at(byte(0, 340), 80));
  s = b.type({"NPage"}, row_starts(2, "00000143"));
  EXPECT_EQ(row(s, 0), ending_at(byte(323, 663), 80));
  // A view that shows whole has no position; the statistics fit.
  EXPECT_EQ(row(b.type({"i"}, row_is(22, "<statistics>")), 0), "");
  // Split: above the active widget, at the end of its columns. The left one has 40 columns
  // (7 bytes per row), the right one 39 (6 bytes per row).
  b.type({"f", "1", "0", "0", "g"}, row_starts(2, "00000055"));
  s = b.type({"s"}, has("x<file>"));
  EXPECT_EQ(row(s, 0), ending_at(byte(100, (16 + 20) * 6), 80));
  s = b.type({"Left"}, [](const std::string& sc) { return row(sc, 0).size() < 80; });
  EXPECT_EQ(row(s, 0), ending_at(byte(100, (14 + 20) * 7), 40));
  b.tmux().keys({"q", "q"});
  b.expect_clean_end("0\n");
}

// Digits typed before a key that takes no number are dropped with that key.
TEST(MainwindowKeys, LeftoverDigitsAreCleared) {
  SKIP_WITHOUT_TMUX();
  Browser b("digits", 80, 24, "browse.pdf", kBrowse);
  b.tmux().wait_for(row_is(23, "File loaded!"));
  b.type({"1", "2"}, row_is(23, ":12"));
  EXPECT_EQ(row(b.type({"h"}, row_is(22, "")), 23), "");
  b.type({"h", "3", "Left"}, row_is(22, "<help>"));
  EXPECT_EQ(row(b.type({"5", "o"}, row_is(22, "<object 5>")), 3), "    /Type /Font");
  b.tmux().keys({"q"});
  b.expect_clean_end("0\n");
}

// An encrypted file whose user password is "623": asked for on the status line, never shown.
TEST(MainwindowKeys, PasswordOfAnEncryptedFile) {
  SKIP_WITHOUT_TMUX();
  const std::string encrypted =
      read_file(std::string(MORVANE_FIXTURES) + "/ui/encrypted-40-bit-R3.pdf");
  const auto no_password_shown = [](const std::string& s) {
    return s.find("secret") == std::string::npos && s.find("623") == std::string::npos;
  };
  {
    Browser b("password", 80, 24, "enc.pdf", {{"enc.pdf", encrypted}});
    b.tmux().wait_for(row_is(23, "Password:"));
    std::string s = b.type({"secret", "Enter"}, row_is(23, "Wrong password, try again:"));
    EXPECT_TRUE(no_password_shown(s)) << s;
    b.tmux().keys({"623"});
    // Nothing on the screen changes while it is typed.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    s = b.tmux().screen();
    EXPECT_TRUE(no_password_shown(s)) << s;
    EXPECT_EQ(row(s, 23), "Wrong password, try again:");
    b.type({"Enter"}, row_is(23, "File loaded!"));
    s = b.type({"1", "o"}, row_is(22, "<object 1>"));
    EXPECT_NE(s.find("/Type /Catalog"), std::string::npos) << s;
    EXPECT_TRUE(no_password_shown(s)) << s;
    b.tmux().keys({"q"});
    b.expect_clean_end("0\n");
  }
  {
    // Given in the options file: no question.
    Browser b("passopts", 80, 24, "--options opts.txt enc.pdf",
              {{"enc.pdf", encrypted}, {"opts.txt", "user-password=623\n"}});
    b.tmux().wait_for(row_is(23, "File loaded!"));
    EXPECT_NE(b.type({"1", "o"}, row_is(22, "<object 1>")).find("/Type /Catalog"),
              std::string::npos);
    b.tmux().keys({"q"});
    b.expect_clean_end("0\n");
  }
  {
    // Escape goes on without it: the bytes and the statistics only.
    Browser b("passskip", 80, 24, "enc.pdf", {{"enc.pdf", encrypted}});
    b.tmux().wait_for(row_is(23, "Password:"));
    b.type({"Escape"}, row_is(23, "File loaded!"));
    EXPECT_EQ(row(b.type({"1", "o"}, has("passwords")), 23),
              "PDF error : Invalid user and owner passwords for encrypted document !");
    EXPECT_EQ(row(b.type({"f"}, row_is(22, "<file>")), 2).substr(0, 8), "00000000");
    b.tmux().keys({"q"});
    b.expect_clean_end("0\n");
  }
}

}  // namespace
}  // namespace morvane
