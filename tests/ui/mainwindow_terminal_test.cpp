// The browser and the terminal it is given: output redirected or piped, no terminal at all,
// terminals that cannot hide the cursor, bytes of the file that a terminal would obey, and a
// stop with Ctrl-Z across which the terminal changes size. Every run that had a terminal ends by
// checking that the shell got it back unchanged.
#include <gtest/gtest.h>

#include <string>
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
using testing::skip;
using testing::Start;

const std::vector<std::pair<std::string, std::string>> kBrowse = testing::browse_files();

// Without a terminal on both ends the browser draws on the controlling terminal, and writes
// nothing where its output went.
TEST(MainwindowTerminal, OutputRedirectedOrInputNotATerminal) {
  SKIP_WITHOUT_TMUX();
  const std::pair<std::string, std::string> cases[] = {
      {"out", "> out.txt"}, {"in", "< /dev/null"}, {"pipe", "| cat > out.txt"}};
  for (const auto& [name, redirect] : cases) {
    SCOPED_TRACE(redirect);
    // A tmux server of its own for each run.
    Browser b("redirect-" + name, 80, 24, "browse.pdf " + redirect, kBrowse);
    b.tmux().wait_for(row_is(23, "File loaded!"));
    EXPECT_EQ(row(b.type({"t"}, row_is(22, "<trailer>")), 3), "    /Size 8");
    b.tmux().keys({"q"});
    b.expect_clean_end("0\n");
    if (redirect.find("out.txt") != std::string::npos) {
      EXPECT_EQ(read_file(b.dir() + "/out.txt"), "");
    }
  }
}

// No terminal anywhere (a new session has no controlling terminal): one line, and nothing
// written to the output.
TEST(MainwindowTerminal, NoTerminalAtAll) {
  const std::optional<std::string> setsid = testing::find_on_path("setsid");
  if (!testing::program_built() || !setsid) {
    GTEST_SKIP() << "needs the program and setsid";
  }
  const auto r = testing::run_program(
      *setsid, {"-w", testing::program_path(), "ui", std::string(MORVANE_FIXTURES) + "/sample.pdf"},
      "", 30);
  EXPECT_EQ(r.err,
            "UNEXPECTED ERROR : The browser needs a terminal: standard input and output are not "
            "both one, and there is no controlling terminal (/dev/tty: No such device or "
            "address) !\n");
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.status, 2);
}

// vt100 cannot hide the cursor; the browser runs with it shown.
TEST(MainwindowTerminal, TerminalThatCannotHideTheCursor) {
  SKIP_WITHOUT_TMUX();
  Browser b("vt100", 80, 24, "browse.pdf", kBrowse, Start{"TERM=vt100 "});
  const std::string s = b.tmux().wait_for(row_is(23, "File loaded!"));
  EXPECT_EQ(row(s, 3), "      HELP");
  EXPECT_EQ(row(b.type({"5", "o"}, row_is(22, "<object 5>")), 3), "    /Type /Font");
  b.tmux().keys({"q"});
  b.expect_clean_end("0\n");
}

// Names with a line feed, a carriage return and a tab, a filter name holding the sequence that
// clears a terminal (messages and entry paths already write such names with # escapes), a file
// name with a tab (escaped where it is drawn): each row in its place.
TEST(MainwindowTerminal, ControlBytesAreShownEscaped) {
  SKIP_WITHOUT_TMUX();
  Browser b("control", 80, 24, "\"tab\there.pdf\"", {{"tab\there.pdf", testing::control_pdf()}});
  std::string s = b.tmux().wait_for(row_is(23, "File loaded!"));
  EXPECT_EQ(row(s, 1), "tab^Ihere.pdf");

  s = b.type({"4", "r"}, row_is(22, "<refs to object 4>"));
  EXPECT_EQ(row(s, 2), "Search results:");
  EXPECT_EQ(row(s, 3), " in object 1 at entry /LF#0Aname");
  EXPECT_EQ(row(s, 4), " in object 1 at entry /CR#0Dname");
  EXPECT_EQ(row(s, 5), " in object 1 at entry /Bad#09Tab");
  EXPECT_EQ(row(s, 6), "~");
  // The selection is the first item, in reverse video on its own row.
  const std::string styled = b.tmux().styled_screen();
  EXPECT_NE(row(styled, 3).find("\x1b[7m"), std::string::npos) << row(styled, 3);
  EXPECT_EQ(row(styled, 4).find("\x1b[7m"), std::string::npos) << row(styled, 4);
  s = b.type({"Down", "Down", "Enter"}, row_is(22, "<object 1>"));
  // The text form of an object writes such names with # escapes of its own.
  EXPECT_EQ(row(s, 5), "    /LF#0Aname 4 0 R");
  EXPECT_EQ(row(s, 7), "    /Bad#09Tab 4 0 R");
  EXPECT_EQ(row(s, 8), ">>");

  s = b.type({"5", "o", "d"}, has("filter"));
  // The message is longer than the bar: its end shows.
  EXPECT_EQ(row(s, 23),
            "...rror : Invalid stream filter : Bad#1B[2Jfilter in object 5 at entry /Filter !");
  EXPECT_EQ(row(s, 22), "<object 5>");
  EXPECT_EQ(row(s, 1), "tab^Ihere.pdf");
  b.tmux().keys({"q"});
  b.expect_clean_end("0\n");
}

// Ctrl-Z gives the terminal back; the terminal is resized while the browser is stopped; `fg`
// brings it back in the new size at once, and the next key is handled, not lost.
TEST(MainwindowTerminal, ResizedWhileStopped) {
  SKIP_WITHOUT_TMUX();
  if (!testing::find_on_path("bash")) {
    GTEST_SKIP() << "needs bash for job control";
  }
  Browser b("suspend", 80, 24, "browse.pdf", kBrowse, Start{"", true});
  b.tmux().wait_for(row_is(23, "File loaded!"));
  b.type({"t"}, row_is(22, "<trailer>"));
  b.tmux().keys({"C-z"});
  b.tmux().wait_for(has("Stopped"));
  // The terminal as the shell has it while the browser is stopped.
  b.tmux().keys({"stty -a > stopped.txt; echo stty-$((1 + 1))", "Enter"});
  b.tmux().wait_for(has("stty-2"));
  EXPECT_EQ(testing::modes(read_file(b.dir() + "/stopped.txt")), b.before());

  b.tmux().resize(100, 30);
  b.tmux().keys({"fg", "Enter"});
  const std::string s = b.tmux().wait_for(row_is(28, "<trailer>"));
  EXPECT_EQ(row(s, 28), "<trailer>");
  EXPECT_EQ(row(s, 3), "    /Size 8");
  EXPECT_EQ(row(s, 27), "~");
  EXPECT_EQ(row(b.type({"i"}, row_is(28, "<statistics>")), 28), "<statistics>");
  b.tmux().keys({"q"});
  b.expect_clean_end("0\n");
}

}  // namespace
}  // namespace morvane
