// Whole-program tests of the front end: exact texts, streams and exit statuses.
#include "main/commands.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "params/params.hpp"
#include "support/fixtures.hpp"
#include "support/run.hpp"

namespace morvane {
namespace {

using testing::run_morvane;

// The program prints this list on standard error even for a plain `help`, which exits with 0.
// After a missing or unknown command the same list follows an error line and the status is 1.
const std::string kCommandList =
    "Usage: morvane <command> <options>\nValid commands are:\n  xref\n  extract\n  object\n"
    "  trailer\n  types\n  cleanup\n  stats\n  findref\n  findname\n  ui\n";

// Ends every command's listing. It must stay defined above the listings that append it, because
// namespace-scope strings in one source file are initialized in the order of their definitions.
const std::string kHelp =
    "  -help  Display this list of options\n  --help  Display this list of options\n";

// Serves two roles: the whole of standard output when help is asked for, and the tail of standard
// error, after one error line, when the arguments are wrong.
const std::string kXrefListing =
    "Usage: morvane xref <options> <filename>\nParse a PDF xref table contained in a file\n"
    "  --verbose verbose mode\n  --debug debug mode\n" +
    kHelp;

// The usage line has no filename, in keeping with the case below where `types x` is refused for
// its extra argument.
const std::string kTypesListing =
    "Usage: morvane types <options>\nPrint the current PDF type definitions\n" + kHelp;

const std::string kObjectListing =
    "Usage: morvane object <options> <filename>\nExtract a given object from a PDF file\n"
    "  --options options filename\n  --num number of the object\n"
    "  --gen generation number of the object (default : 0)\n  --sort-dicts sort dictionaries by "
    "key\n"
    "  --raw-stream file to dump the raw stream of this object\n"
    "  --decoded-stream file to dump the decoded stream of this object\n"
    "  --verbose verbose mode\n  --debug debug mode\n" +
    kHelp;

// Also the complete standard error of `ui` run without a file: that case has no error line before
// the listing.
const std::string kUiListing =
    "Usage: morvane ui <options> <filename>\nLaunch the fancy console UI\n"
    "  --options options filename\n" +
    kHelp;

// Shared by the extract and stats listings, where it stands after the command's own options and
// before the help lines.
const std::string kReportOptions =
    "  --all-errors go on after an error and report every error found, with a summary by rule\n"
    "  --max-errors with --all-errors, stop after this number of errors (default : no limit)\n"
    "  --json file to write the report as JSON (- for standard output)\n";

// One run of the program with everything it must produce. Both streams are compared whole, so an
// extra or missing line fails the case.
struct Case {
  const char* what;
  // Starts with the command name; an empty vector runs the program with no command at all.
  std::vector<std::string> args;
  std::string out;
  std::string err;
  // In these cases 0 means a listing was asked for, 1 that the arguments were refused, and 2 that
  // the command ran and failed on its file.
  int status;
};

TEST(Commands, DispatchAndScanning) {
  // GTEST_SKIP returns from the test body, so nothing below it runs when the program is absent,
  // and the test counts as skipped, not failed.
  if (!testing::program_built()) {
    GTEST_SKIP() << "no program in this build";
  }
  // Messages quote an option as it was typed. With `--gen 1x` split in two the option would read
  // '--gen', but `--gen=1x` is quoted entire, with '1x' given apart as the wrong argument. Command
  // names are case-sensitive, hence the refusal of "Xref". The last row passes the scan, so its
  // error comes without a listing.
  const Case cases[] = {
      {"no command", {}, "", "Please provide a command.\n" + kCommandList, 1},
      {"help", {"help"}, "", kCommandList, 0},
      {"--help is no command", {"--help"}, "", "Invalid command: \"--help\".\n" + kCommandList, 1},
      {"unknown command", {"Xref"}, "", "Invalid command: \"Xref\".\n" + kCommandList, 1},
      {"help request", {"xref", "--help"}, kXrefListing, "", 0},
      {"short help request", {"object", "f.pdf", "-help"}, kObjectListing, "", 0},
      {"types takes no file",
       {"types", "x"},
       "",
       "types: No argument expected.\n" + kTypesListing,
       1},
      {"two files",
       {"xref", "a.pdf", "b.pdf"},
       "",
       "xref: Please provide exactly one filename.\n" + kXrefListing,
       1},
      {"missing file", {"ui"}, "", kUiListing, 1},
      {"unknown option",
       {"xref", "--strict", "a.pdf"},
       "",
       "xref: unknown option '--strict'.\n" + kXrefListing,
       1},
      {"help with a value",
       {"xref", "--help=1"},
       "",
       "xref: unknown option '--help=1'.\n" + kXrefListing,
       1},
      {"flag with a value",
       {"xref", "--verbose=yes", "a.pdf"},
       "",
       "xref: wrong argument 'yes'; option '--verbose=yes' expects no argument.\n" + kXrefListing,
       1},
      {"bad integer",
       {"object", "--num", "abc", "a.pdf"},
       "",
       "object: wrong argument 'abc'; option '--num' expects an integer.\n" + kObjectListing,
       1},
      {"bad integer after =",
       {"object", "--gen=1x", "a.pdf"},
       "",
       "object: wrong argument '1x'; option '--gen=1x' expects an integer.\n" + kObjectListing,
       1},
      {"missing argument",
       {"object", "a.pdf", "--num"},
       "",
       "object: option '--num' needs an argument.\n" + kObjectListing,
       1},
      {"action runs",
       {"xref", "missing.pdf"},
       "",
       "Invalid file name \"missing.pdf\" : missing.pdf: No such file or directory !\n",
       2},
  };
  for (const Case& c : cases) {
    // The expectations do not stop the loop, so several cases can fail in one run; the trace tells
    // which one each failure belongs to.
    SCOPED_TRACE(c.what);
    // This test creates none of the files named in the table. Except in the last row, the expected
    // result follows from the arguments alone.
    const auto r = run_morvane(c.args);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(r.status, c.status);
  }
}

// The table has a row for each of the ten names in kCommandList. A new command needs its name
// there and a row here, and a changed option text must be changed in its listing too.
TEST(Commands, EveryListingOnRequest) {
  if (!testing::program_built()) {
    GTEST_SKIP() << "no program in this build";
  }
  const std::string help = kHelp;
  // Adjacent literals are joined before any `+` applies, so each sum starts as one literal plus a
  // std::string. Keep a std::string as the first operand after the literals, since two literals
  // cannot be added.
  const std::pair<const char*, std::string> listings[] = {
      {"extract",
       "Usage: morvane extract <options> <filename>\n"
       "Parse a PDF file and extract various data (objects, types, ...)\n"
       "  --options options filename\n  --xref file to dump the xref table\n"
       "  --dump file to dump the objects\n"
       "  --sort-dicts when --dump is activated, sort dictionaries by key\n"
       "  --expand-streams when --dump is activated, expand the full content of decoded streams\n"
       "  --stream-limit length when --expand-stream is activated, limit the length of the decoded "
       "streams to expand\n"
       "  --decode-streams decode content of all streams\n"
       "  --relax-streams relax unsupported filters (warning instead of fatal error)\n"
       "  --dot file to dump the graph of references between objects\n"
       "  --visjs file to dump the graph of references between objects\n"
       "  --loc file to dump the locations of objects in source file\n"
       "  --holes file to dump the content of holes in source file (except whitespaces and "
       "comments)\n"
       "  --types file to dump the types of objects inferred by the typechecker\n"
       "  --strict strict parser\n  --verbose verbose mode\n  --debug debug mode\n" +
           kReportOptions + help},
      {"trailer",
       "Usage: morvane trailer <options> <filename>\nExtract the trailer(s) from a PDF file\n"
       "  --options options filename\n  --sort-dicts sort dictionaries by key\n"
       "  --verbose verbose mode\n  --debug debug mode\n" +
           help},
      {"cleanup",
       "Usage: morvane cleanup <options> <filename>\nRewrite a cleaned up version of a file\n"
       "  --options options filename\n  --out output filename\n"
       "  --decode-streams decode content of all streams\n"
       "  --relax-streams relax unsupported filters (warning instead of fatal error)\n"
       "  --simplify-info remove non-standard entries from /Info dictionary\n"
       "  --remove-ptex recursively remove all entries starting with /PTEX.\n"
       "  --merge-content-streams merge arrays of content streams in pages\n"
       "  --object-streams pack objects into compressed object streams with a cross-reference "
       "stream\n"
       "  --verbose verbose mode\n  --debug debug mode\n" +
           help},
      {"stats",
       "Usage: morvane stats <options> <filename>\nGive statistics about a file\n"
       "  --options options filename\n  --strict strict parser\n  --verbose verbose mode\n"
       "  --debug debug mode\n" +
           kReportOptions + help},
      {"findref",
       "Usage: morvane findref <options> <filename>\nFind all references to an object in a PDF "
       "file\n"
       "  --options options filename\n  --num number of the object\n"
       "  --gen generation number of the object (default : 0)\n"
       "  --show show context of each occurrence found\n"
       "  --sort-dicts when --show is activated, sort dictionaries by key\n"
       "  --highlight when --show is activated, highlight occurrences in console output\n"
       "  --verbose verbose mode\n  --debug debug mode\n" +
           help},
      {"findname",
       "Usage: morvane findname <options> <filename>\nFind all occurrences of a name in a PDF "
       "file\n"
       "  --options options filename\n  --name name to find\n"
       "  --show show context of each occurrence found\n"
       "  --sort-dicts when --show is activated, sort dictionaries by key\n"
       "  --highlight when --show is activated, highlight occurrences in console output\n"
       "  --verbose verbose mode\n  --debug debug mode\n" +
           help},
      {"xref", kXrefListing},
      {"object", kObjectListing},
      {"types", kTypesListing},
      {"ui", kUiListing},
  };
  for (const auto& [command, listing] : listings) {
    SCOPED_TRACE(command);
    // No filename is given, so this also checks that the help request wins over the missing file:
    // `ui` alone exits with 1 and lists on standard error, `ui --help` exits with 0 and lists on
    // standard output.
    const auto r = run_morvane({command, "--help"});
    EXPECT_EQ(r.out, listing);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
  }
}

// Every option that writes a file refuses, before anything is read or written, a target that is
// the input itself however it is spelled, and a dump refuses to replace a PDF file: status 1,
// the error line naming the option, then the listing, and every file left as it was.
TEST(Commands, OutputsNeverReplaceTheirInputOrAPdf) {
  if (!testing::program_built()) {
    GTEST_SKIP() << "no program in this build";
  }
  const testing::TempDir dir;
  // Kept in memory as the reference for every later check that a file was left untouched.
  const std::string pdf = read_fixture("sample.pdf");
  namespace fs = std::filesystem;
  dir.write("f.pdf", pdf);
  // Has the same bytes as f.pdf but is a different file. The expected messages call it "the PDF
  // file" and not "the input file", so a comparison by content would fail here.
  dir.write("other.pdf", pdf);
  // The options file is read by the run as well, so it counts as an input that no output may
  // replace.
  dir.write("opts", "allow-overlaps\n");
  // A hard link is a second name for the same file with no path in common, so comparing resolved
  // paths cannot recognize it; the file's identity has to be compared.
  fs::create_hard_link(dir.path() + "/f.pdf", dir.path() + "/hard.pdf");
  // The link's relative target is resolved from the directory holding the link, so it leads to
  // f.pdf whatever the working directory of the test is.
  fs::create_symlink("f.pdf", dir.path() + "/sym.pdf");

  struct Refusal {
    std::vector<std::string> args;
    // Only the first line of standard error; the listing that follows it is added in the loop
    // below.
    std::string line;
  };

  std::vector<Refusal> refusals;
  // Seven options with two refusals each give 14 entries, and the 11 spellings below bring the
  // total to 25.
  for (const char* option :
       {"--xref", "--dump", "--types", "--dot", "--visjs", "--loc", "--holes"}) {
    const std::string o = option;
    refusals.push_back({{"extract", o, "f.pdf", "f.pdf"},
                        "extract: option '" + o + "' would overwrite the input file 'f.pdf'.\n"});
    // Someone who took the option for a flag: the next name is another PDF.
    refusals.push_back({{"extract", o, "other.pdf", "f.pdf"},
                        "extract: option '" + o + "' would overwrite the PDF file 'other.pdf'.\n"});
  }
  // The message names the input as given on the command line, not the target: `--types f.pdf
  // sym.pdf` reports 'sym.pdf', and `--dump hard.pdf` with input f.pdf reports 'f.pdf'. The last
  // two rows are refusals of another kind, where an empty `--out=` counts as no output at all.
  const std::vector<Refusal> spellings = {
      {{"extract", "--loc", "./f.pdf", "f.pdf"},
       "extract: option '--loc' would overwrite the input file 'f.pdf'.\n"},
      {{"extract", "--xref=" + dir.path() + "/f.pdf", "f.pdf"},
       "extract: option '--xref' would overwrite the input file 'f.pdf'.\n"},
      {{"extract", "f.pdf", "--dump", "hard.pdf"},
       "extract: option '--dump' would overwrite the input file 'f.pdf'.\n"},
      {{"extract", "--types", "f.pdf", "sym.pdf"},
       "extract: option '--types' would overwrite the input file 'sym.pdf'.\n"},
      {{"extract", "--options", "opts", "--dot", "opts", "f.pdf"},
       "extract: option '--dot' would overwrite the input file 'opts'.\n"},
      {{"object", "--num", "4", "--raw-stream", "hard.pdf", "f.pdf"},
       "object: option '--raw-stream' would overwrite the input file 'f.pdf'.\n"},
      {{"object", "--num", "4", "--decoded-stream", "f.pdf", "sym.pdf"},
       "object: option '--decoded-stream' would overwrite the input file 'sym.pdf'.\n"},
      {{"cleanup", "--out", "f.pdf", "f.pdf"},
       "cleanup: option '--out' would overwrite the input file 'f.pdf'.\n"},
      {{"cleanup", "--out", "sym.pdf", "hard.pdf"},
       "cleanup: option '--out' would overwrite the input file 'hard.pdf'.\n"},
      {{"cleanup", "f.pdf"}, "cleanup: option '--out' is required.\n"},
      {{"cleanup", "--out=", "f.pdf"}, "cleanup: option '--out' is required.\n"},
  };
  refusals.insert(refusals.end(), spellings.begin(), spellings.end());
  for (const Refusal& c : refusals) {
    std::string trace;
    for (const std::string& a : c.args) {
      trace += a + " ";
    }
    SCOPED_TRACE(trace);
    // The relative names in the arguments refer to the files made above, so the program has to run
    // in that directory.
    const auto r = run_morvane(c.args, dir.path());
    EXPECT_EQ(r.out, "");
    // The expected listing is taken from the program itself; its exact text is checked by
    // EveryListingOnRequest.
    EXPECT_EQ(r.err, c.line + run_morvane({c.args[0], "--help"}).out);
    EXPECT_EQ(r.status, 1);
    // Compared after each run and not once at the end, so that a damaged file is reported with the
    // arguments that damaged it.
    EXPECT_EQ(testing::read_file(dir.path() + "/f.pdf"), pdf);
    EXPECT_EQ(testing::read_file(dir.path() + "/other.pdf"), pdf);
    EXPECT_EQ(testing::read_file(dir.path() + "/opts"), "allow-overlaps\n");
  }
  size_t entries = 0;
  // The iterator leaves out "." and ".." and does not descend, so the count is that of the files
  // alone. It must be taken before notes.txt and new.txt are added below.
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir.path())) {
    ++entries;
  }
  EXPECT_EQ(entries, 5U);  // f.pdf, other.pdf, opts, hard.pdf, sym.pdf: nothing was written

  // Standard output appending to the input is the input too.
  const std::string script =
      std::string("\"") + MORVANE_BIN + "\" object --num 4 --raw-stream /dev/stdout f.pdf >> f.pdf";
  // A shell is needed to make f.pdf the program's standard output. The redirection has to be `>>`,
  // because `>` would empty the file before the program starts.
  const auto appended = testing::run_program("/bin/sh", {"-c", script}, dir.path());
  EXPECT_EQ(appended.status, 1);
  EXPECT_TRUE(appended.err.starts_with(
      "object: option '--raw-stream' would overwrite the input file 'f.pdf'.\n"))
      << appended.err;
  // Not even the object's text, normally printed on standard output, was appended: the refusal
  // comes before any printing.
  EXPECT_EQ(testing::read_file(dir.path() + "/f.pdf"), pdf);

  // Other targets are written: a new name, a file that is no PDF, and stream bytes over a PDF
  // (a stream may hold one).
  dir.write("notes.txt", "not a PDF");
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"extract", "--xref", "new.txt", "--dot", "notes.txt", "f.pdf"},
        std::vector<std::string>{"object", "--num", "4", "--raw-stream", "other.pdf", "f.pdf"}}) {
    const auto r = run_morvane(args, dir.path());
    EXPECT_EQ(r.status, 0) << r.err;
  }
  // The dump written by extract must equal what the xref command prints. This run is given no
  // directory, hence the full path.
  EXPECT_EQ(testing::read_file(dir.path() + "/new.txt"),
            run_morvane({"xref", dir.path() + "/f.pdf"}).out);
  // The earlier text is gone from the start of the file, so the target was replaced and not
  // appended to.
  EXPECT_TRUE(testing::read_file(dir.path() + "/notes.txt").starts_with("digraph"));
  // other.pdf now holds only the bytes of stream 4, so this run must stay after all the checks
  // that compare it with the sample.
  EXPECT_EQ(testing::read_file(dir.path() + "/other.pdf"),
            "BT /F1 18 Tf 20 40 Td (Hello, morvane) Tj ET");
}

// A stream written to standard output follows the object's text, which is printed first.
TEST(Commands, StreamToStandardOutputAfterTheObject) {
  if (!testing::program_built()) {
    GTEST_SKIP() << "no program in this build";
  }
  const testing::TempDir dir;
  const std::string f = dir.write("f.pdf", read_fixture("sample.pdf"));
  // Expected from both options, so object 4 of the sample must keep a stream whose raw and decoded
  // bytes are equal.
  const std::string content = "BT /F1 18 Tf 20 40 Td (Hello, morvane) Tj ET";
  for (const char* option : {"--decoded-stream", "--raw-stream"}) {
    SCOPED_TRACE(option);
    // Sending the stream to /dev/null leaves only the object's text on standard output, which
    // gives the reference for the second run.
    const auto alone = run_morvane({"object", "--num", "4", option, "/dev/null", f});
    ASSERT_EQ(alone.status, 0) << alone.err;
    const auto r = run_morvane({"object", "--num", "4", option, "/dev/stdout", f});
    EXPECT_EQ(r.status, 0) << r.err;
    // Comparing the exact concatenation checks the order too: text still held in a buffer while
    // the stream is written would come out after it.
    EXPECT_EQ(r.out, alone.out + content);
  }
}

// Scans arguments with the real table of one command and returns that command.
Command& scan_with(std::vector<std::unique_ptr<Command>>& table, const std::string& name,
                   const std::vector<std::string>& arguments, ScanResult& result) {
  for (auto& c : table) {
    if (c->name == name) {
      result = args::scan(name, c->options, arguments,
                          [](const std::string&) { return std::optional<std::string>(); });
      // The reference points into the caller's table and is valid only as long as that table
      // lives.
      return *c;
    }
  }
  // A misspelled name ends the test with an exception, which GoogleTest reports as a failure; a
  // reference return has no null to give instead.
  throw std::logic_error("no such command");
}

TEST(Commands, OptionsSetTheirSettings) {
  // Some options write to the process-wide `global` and not to the command's own settings, so it
  // is saved here and put back at the end to keep other tests in this process unaffected.
  const Params saved = global;
  auto table = make_commands();
  ScanResult r;
  // Covers both ways to give a value, after `=` and as the next argument, with the filename
  // between the options.
  Command& object = scan_with(table, "object", {"--num=12", "f.pdf", "--decoded-stream", "d"}, r);
  EXPECT_EQ(r.outcome, ScanResult::Outcome::Ok);
  EXPECT_EQ(object.settings.num, 12);
  EXPECT_EQ(object.settings.gen, 0);
  EXPECT_EQ(object.settings.decoded_stream, "d");
  // --decoded-stream has an effect beyond storing its filename: it also turns on stream decoding
  // globally.
  EXPECT_TRUE(global.decode_streams);

  // Options after the file name take effect, and commands never share settings.
  scan_with(table, "extract", {"f.pdf", "--strict", "--stream-limit=-0x1_0"}, r);
  EXPECT_TRUE(global.strict);
  // The sign is taken first, then the 0x prefix, and the underscore is dropped: hexadecimal 10 is
  // 16, negated to -16.
  EXPECT_EQ(global.stream_limit, -16);
  Command& findref = scan_with(table, "findref", {"--num", "0b101", "--gen", "0o17"}, r);
  EXPECT_EQ(findref.settings.num, 5);
  EXPECT_EQ(findref.settings.gen, 15);
  // findref has just set its own num to 5, while the value scanned for object is still 12.
  EXPECT_EQ(object.settings.num, 12);
  // Reached even after a failed EXPECT, which does not return. An ASSERT added above would skip
  // this line and leave the changed values in place.
  global = saved;
}

TEST(Commands, IntegerArguments) {
  // Underscores are dropped after the first digit, even doubled or trailing, so "1__0_" is 10, but
  // a leading one is refused. A prefix needs at least one digit of its base. The range is that of
  // int64_t with its uneven ends: 9223372036854775808 is refused alone yet accepted with a minus
  // sign, so the magnitude cannot be parsed as a positive int64_t and then negated.
  const std::pair<const char*, std::optional<int64_t>> cases[] = {
      {"12", 12},
      {"-12", -12},
      {"+7", 7},
      {"0x1F", 31},
      {"0o17", 15},
      {"0b101", 5},
      {"1_000", 1000},
      {"1__0_", 10},
      {"", std::nullopt},
      {"_1", std::nullopt},
      {"0x", std::nullopt},
      {"0b2", std::nullopt},
      {"12a", std::nullopt},
      {"9223372036854775807", INT64_MAX},
      {"9223372036854775808", std::nullopt},
      {"-9223372036854775808", INT64_MIN},
  };
  for (const auto& [text, value] : cases) {
    SCOPED_TRACE(text);
    // Compares optionals, so a refused text is distinct from the number 0: an empty string must
    // give nullopt, not zero.
    EXPECT_EQ(args::parse_int(text), value);
  }
}

}  // namespace
}  // namespace morvane
