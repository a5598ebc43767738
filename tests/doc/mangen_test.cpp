// The generated manual page and bash completion checked against what the built program says of
// itself: its command list, each command's --help listing, and the options-file keys.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "params/params.hpp"
#include "support/run.hpp"

namespace morvane {
namespace {

#if defined(MORVANE_MANPAGE) && defined(MORVANE_BIN)

using testing::run_morvane;
using testing::run_program;

// Newlines are dropped, and one at the very end adds no empty last line.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    lines.push_back(line);
  }
  return lines;
}

// Roff's minus signs back to plain hyphens.
std::string plain(std::string text) {
  // Erasing the backslash leaves the hyphen at the same position, so the next search can start
  // from there without skipping a directly following pair.
  for (size_t at = text.find("\\-"); at != std::string::npos; at = text.find("\\-", at)) {
    text.erase(at, 1);
  }
  return text;
}

// The command names listed by `morvane help`.
std::vector<std::string> program_commands() {
  std::vector<std::string> names;
  // The listing is read from standard error; a two-space indent tells command names from the other
  // lines.
  for (const std::string& line : lines_of(run_morvane({"help"}).err)) {
    if (line.starts_with("  ")) {
      names.push_back(line.substr(2));
    }
  }
  return names;
}

// The option keys of `morvane COMMAND --help`, in listing order, without the built-in two.
std::vector<std::string> help_options(const std::string& command) {
  const testing::RunResult r = run_morvane({command, "--help"});
  EXPECT_EQ(r.status, 0) << command;
  std::vector<std::string> keys;
  for (const std::string& line : lines_of(r.out)) {
    if (line.starts_with("  -")) {
      // The key runs from the third character to the next space, so "  --num N" gives "--num".
      // With no space the count is huge and substr stops at the end of the line.
      const std::string key = line.substr(2, line.find(' ', 2) - 2);
      if (key != "-help" && key != "--help") {
        keys.push_back(key);
      }
    }
  }
  return keys;
}

// The page is read on the first call and kept, so the returned reference stays valid across calls.
const std::string& page() {
  static const std::string text = testing::read_file(MORVANE_MANPAGE);
  return text;
}

// The options of the synopsis line of one command, in their order.
std::vector<std::string> synopsis_options(const std::string& command) {
  std::vector<std::string> keys;
  bool inside = false;
  for (const std::string& line : lines_of(page())) {
    // The whole line is compared, closing quote included, so a command whose name begins with
    // another's is not mistaken for it.
    if (line == ".SY \"morvane " + command + "\"") {
      inside = true;
    } else if (inside && line == ".YS") {
      break;
    } else if (inside && line.starts_with(".OP ")) {
      // The key lies between the macro and its argument: ".OP \-\-num N" gives "\-\-num", then
      // "--num" once unescaped.
      keys.push_back(plain(line.substr(4, line.find(' ', 4) - 4)));
    } else if (inside && line.starts_with(".B \\-")) {
      keys.push_back(plain(line.substr(3)));  // a required option, without brackets
    }
  }
  return keys;
}

// The "Options:" line under the command in the COMMANDS section.
std::vector<std::string> described_options(const std::string& command) {
  // The closing font change is part of the tag, so a name that is only the beginning of a longer
  // one does not match.
  const std::string tag = "\\fB" + command + "\\fR";
  const std::vector<std::string> lines = lines_of(page());
  auto at = std::find_if(lines.begin(), lines.end(),
                         [&](const std::string& l) { return l.starts_with(tag); });
  // If the command was not found, this searches an empty range and yields the end again, so the
  // one check below covers both failures.
  at =
      std::find_if(at, lines.end(), [](const std::string& l) { return l.starts_with("Options:"); });
  std::vector<std::string> keys;
  if (at == lines.end()) {
    return keys;
  }
  const std::string line = plain(*at);
  for (size_t b = line.find("\\fB"); b != std::string::npos; b = line.find("\\fB", b)) {
    const size_t e = line.find("\\fR", b);
    keys.push_back(line.substr(b + 3, e - b - 3));
    // The search goes on from the closing font change, so each bold run is taken once, in page
    // order.
    b = e;
  }
  return keys;
}

// The lines of one section, from its .SH line to the next.
std::vector<std::string> section(const std::string& name) {
  std::vector<std::string> out;
  bool inside = false;
  for (const std::string& line : lines_of(page())) {
    if (line.starts_with(".SH ")) {
      // Each heading switches collection on or off. The exact comparison keeps "OPTIONS FILE" out
      // of "OPTIONS", and an absent section gives an empty list.
      inside = line == ".SH " + name;
    } else if (inside) {
      out.push_back(plain(line));
    }
  }
  return out;
}

// An entry is a .TP line followed by its tag: .B for a bare key, .BI for a key with an argument,
// set off by a space or by "= ". Writing the bound as i + 1 keeps the look-ahead inside the list
// and also holds for an empty one.
bool has_entry(const std::vector<std::string>& lines, const std::string& key) {
  for (size_t i = 0; i + 1 < lines.size(); ++i) {
    const std::string& next = lines[i + 1];
    if (lines[i] == ".TP" && (next == ".B " + key || next.starts_with(".BI " + key + " ") ||
                              next.starts_with(".BI " + key + "= "))) {
      return true;
    }
  }
  return false;
}

TEST(ManPage, DescribesEveryCommandAndOptionTheProgramHas) {
  const std::vector<std::string> commands = program_commands();
  // This stops the test if the help listing could not be parsed; with no commands the loop below
  // would pass without checking anything.
  ASSERT_EQ(commands.size(), 10u);
  const std::vector<std::string> options_section = section("OPTIONS");
  for (const std::string& c : commands) {
    const std::vector<std::string> keys = help_options(c);
    // Whole lists are compared, so the page must keep the order of the help listing as well as its
    // options.
    EXPECT_EQ(synopsis_options(c), keys) << "synopsis of " << c;
    EXPECT_EQ(described_options(c), keys) << "COMMANDS entry of " << c;
    for (const std::string& k : keys) {
      EXPECT_TRUE(has_entry(options_section, k)) << k << " has no entry under OPTIONS";
    }
  }
  const std::vector<std::string> file_section = section("OPTIONS FILE");
  for (const std::vector<std::string_view>& keys : {params::unit_keys(), params::value_keys()}) {
    for (const std::string_view k : keys) {
      EXPECT_TRUE(has_entry(file_section, std::string(k))) << k << " has no entry";
    }
  }
  for (const char* s : {"NAME", "SYNOPSIS", "DESCRIPTION", "COMMANDS", "EXIT STATUS", "EXAMPLES"}) {
    EXPECT_FALSE(section(s).empty()) << s;
  }
  for (const std::string& line : lines_of(page())) {
    EXPECT_FALSE(line.starts_with('@') || line.find("@VERSION@") != std::string::npos)
        << "placeholder left: " << line;
  }
}

// An option that takes a file name shows it in the synopsis, so that nobody takes it for a flag;
// the output that cleanup cannot do without is shown without brackets.
TEST(ManPage, SynopsisShowsArgumentPlaceholders) {
  // The page is searched in its raw form here, so the expected strings carry roff's escaped minus
  // signs.
  const std::string& text = page();
  for (const char* key : {"options", "xref", "dump", "dot", "visjs", "loc", "holes", "types",
                          "raw\\-stream", "decoded\\-stream"}) {
    EXPECT_NE(text.find(".OP \\-\\-" + std::string(key) + " FILE\n"), std::string::npos) << key;
  }
  EXPECT_NE(text.find(".OP \\-\\-num N\n"), std::string::npos);
  EXPECT_NE(text.find(".OP \\-\\-name NAME\n"), std::string::npos);
  EXPECT_NE(text.find(".SY \"morvane cleanup\"\n.OP \\-\\-options FILE\n.B \\-\\-out\n.I FILE\n"),
            std::string::npos);
}

// What man-db's own check and groff's strictest warnings say of the page: nothing.
TEST(ManPage, RendersWithoutWarnings) {
  const auto groff = testing::find_on_path("groff");
  if (!groff) {
    GTEST_SKIP() << "groff is not installed";
  }
  const testing::RunResult g = run_program(*groff, {"-ww", "-z", "-man", MORVANE_MANPAGE});
  EXPECT_EQ(g.status, 0);
  EXPECT_EQ(g.err, "");
  if (const auto man = testing::find_on_path("man")) {
    const testing::RunResult m =
        run_program(*man, {"--warnings", "-E", "UTF-8", "-l", "-Tutf8", "-Z", MORVANE_MANPAGE});
    EXPECT_EQ(m.status, 0);
    EXPECT_EQ(m.err, "");
  }
}

TEST(Completion, FollowsTheCommandTables) {
  const auto bash = testing::find_on_path("bash");
  if (!bash) {
    GTEST_SKIP() << "bash is not installed";
  }
  const testing::TempDir dir;
  // Only the names matter to completion, so the files can be empty.
  dir.write("a.pdf", "");
  dir.write("b.txt", "");
  std::filesystem::create_directory(dir.path() + "/sub");
  // The words of the command line, the last one being completed; answers the sorted replies.
  const auto complete = [&](const std::vector<std::string>& words) {
    // With bash -c, the first argument after the script becomes $0 and the completion file becomes
    // $1, which shift then removes. What is left is the command line, and the index $# - 1 points
    // at its last word.
    std::vector<std::string> args = {
        "-c",
        "source \"$1\"; shift; COMP_WORDS=(\"$@\"); COMP_CWORD=$(($# - 1)); _morvane; "
        "printf '%s\\n' \"${COMPREPLY[@]}\"",
        "bash", MORVANE_COMPLETION};
    args.insert(args.end(), words.begin(), words.end());
    // The run starts in the temporary directory, so file completion sees just the three entries
    // made above.
    const testing::RunResult r = run_program(*bash, args, dir.path(), 30);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    std::vector<std::string> replies;
    for (const std::string& l : lines_of(r.out)) {
      // With no replies, printf still prints one empty line, which must not count as a reply.
      if (!l.empty()) {
        replies.push_back(l);
      }
    }
    // Sorting makes the order in which bash gives its replies irrelevant; the expected lists must
    // therefore be sorted too.
    std::sort(replies.begin(), replies.end());
    return replies;
  };
  using V = std::vector<std::string>;
  const V files = {"a.pdf", "b.txt", "sub"};

  std::vector<std::string> commands = program_commands();
  commands.push_back("help");
  std::sort(commands.begin(), commands.end());
  EXPECT_EQ(complete({"morvane", ""}), commands);
  for (const std::string& c : program_commands()) {
    V keys = help_options(c);
    // help_options leaves these two out, but completion offers them, so they are put back before
    // comparing.
    keys.push_back("-help");
    keys.push_back("--help");
    std::sort(keys.begin(), keys.end());
    EXPECT_EQ(complete({"morvane", c, "-"}), keys) << c;
  }

  struct Case {
    const char* what;
    V words;
    V replies;
  };

  // Bash splits the command line at "=", so "--out=a" arrives as three words, and right after the
  // sign the last word is "=" itself. A placeholder such as N is offered only while the value is
  // still empty; once "1" is typed there is no reply. In "--num 3 b" the 3 is taken as the
  // option's value, so b is completed as a file name.
  const Case cases[] = {
      {"command prefix", {"morvane", "find"}, {"findname", "findref"}},
      {"option prefix", {"morvane", "object", "--de"}, {"--debug", "--decoded-stream"}},
      {"file of an option", {"morvane", "extract", "--dot", ""}, files},
      {"file after =", {"morvane", "cleanup", "--out", "=", "a"}, {"a.pdf"}},
      {"file right after =", {"morvane", "cleanup", "--out", "="}, files},
      {"integer", {"morvane", "object", "--num", ""}, {"N"}},
      {"integer begun", {"morvane", "object", "--num", "1"}, {}},
      {"integer after =", {"morvane", "extract", "--stream-limit", "="}, {"N"}},
      {"text", {"morvane", "findname", "--name", ""}, {"NAME"}},
      {"file name", {"morvane", "xref", ""}, files},
      {"file name after an option's value", {"morvane", "object", "--num", "3", "b"}, {"b.txt"}},
      {"no file for types", {"morvane", "types", ""}, {}},
      {"unknown command", {"morvane", "bogus", ""}, {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(complete(c.words), c.replies) << c.what;
  }
}

#endif

}  // namespace
}  // namespace morvane
