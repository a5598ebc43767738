// The fault list of the browser: `e` lists every fault of the file as `extract --all-errors`
// finds them, Enter opens the object of one with its faulty entry highlighted.
#include <gtest/gtest.h>

#include <string>

#include "support/run.hpp"
#include "ui/browser_support.hpp"
#include "ui/ui_fixtures.hpp"

namespace morvane {
namespace {

using testing::Browser;
using testing::read_file;
using testing::row;
using testing::row_is;
using testing::skip;

TEST(MainwindowFaults, ListsTheFaultsAndOpensOne) {
  SKIP_WITHOUT_TMUX();
  // Standard error kept: the check prints nothing there.
  Browser b("faults", 120, 24, "faulty.pdf 2> err.txt", {{"faulty.pdf", testing::faulty_pdf()}});
  b.tmux().wait_for(row_is(23, "File loaded!"));
  std::string s = b.type({"e"}, row_is(22, "<errors>"));
  EXPECT_EQ(row(s, 2), "3 error(s) found:");
  EXPECT_EQ(row(s, 3),
            "Type error : Unexpected entry /Foo in instance of class pageroot in object 2 !");
  EXPECT_EQ(row(s, 4),
            "Type error : Integer value -1 is below the minimum (0) in object 5 at entry /Count !");
  EXPECT_EQ(row(s, 5),
            "PDF error : Unexpected command ET in state \"page description\" of "
            "content stream in object 4 !");
  EXPECT_EQ(row(s, 23), "");

  s = b.type({"Down", "Enter"}, row_is(22, "<object 5>"));
  EXPECT_EQ(row(s, 4), "    /Count -1");
  // The entry, key and value, in reverse video; nothing else.
  const std::string styled = b.tmux().styled_screen();
  EXPECT_NE(row(styled, 4).find("\x1b[7m/Count"), std::string::npos) << row(styled, 4);
  EXPECT_NE(row(styled, 4).find("\x1b[7m-1"), std::string::npos) << row(styled, 4);
  EXPECT_EQ(row(styled, 3).find("\x1b[7m"), std::string::npos) << row(styled, 3);
  b.tmux().keys({"q"});
  b.expect_clean_end("0\n");
  EXPECT_EQ(read_file(b.dir() + "/err.txt"), "");
}

TEST(MainwindowFaults, CleanAndUnreadableFiles) {
  SKIP_WITHOUT_TMUX();
  {
    Browser b("nofault", 80, 24, "browse.pdf", testing::browse_files());
    b.tmux().wait_for(row_is(23, "File loaded!"));
    EXPECT_EQ(row(b.type({"E"}, row_is(22, "<errors>")), 2), "No error detected !");
    b.tmux().keys({"q"});
    b.expect_clean_end("0\n");
  }
  {
    Browser b("unread", 80, 24, "rejected.pdf", {{"rejected.pdf", testing::rejected_pdf()}});
    b.tmux().wait_for(row_is(23, "File loaded!"));
    std::string s = b.type({"e"}, row_is(22, "<errors>"));
    EXPECT_EQ(row(s, 2), "1 error(s) found:");
    const std::string fault = "PDF error : Syntax error in object 3 at offset 154 [0x9a] in file !";
    EXPECT_EQ(row(s, 3), fault);
    EXPECT_EQ(row(s, 23),
              "Incomplete check: the document could not be read, the check could not go on");
    // The object cannot be read alone either: the list stays, the reason in the status bar.
    s = b.type({"Enter"}, row_is(23, fault));
    EXPECT_EQ(row(s, 22), "<errors>");
    b.tmux().keys({"q"});
    b.expect_clean_end("0\n");
  }
}

}  // namespace
}  // namespace morvane
