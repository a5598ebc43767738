// Whole-program tests of the front end: exact texts, streams and exit statuses.
#include "main/commands.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "params/params.hpp"
#include "support/run.hpp"

namespace morvane {
namespace {

using testing::run_morvane;

const std::string kCommandList =
    "Usage: morvane <command> <options>\nValid commands are:\n  xref\n  extract\n  object\n"
    "  trailer\n  types\n  cleanup\n  stats\n  findref\n  findname\n  ui\n";

const std::string kHelp =
    "  -help  Display this list of options\n  --help  Display this list of options\n";

const std::string kXrefListing =
    "Usage: morvane xref <options> <filename>\nParse a PDF xref table contained in a file\n"
    "  --verbose verbose mode\n  --debug debug mode\n" +
    kHelp;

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

const std::string kUiListing =
    "Usage: morvane ui <options> <filename>\nLaunch the fancy console UI\n" + kHelp;

const std::string kReportOptions =
    "  --all-errors go on after an error and report every error found, with a summary by rule\n"
    "  --max-errors with --all-errors, stop after this number of errors (default : no limit)\n"
    "  --json file to write the report as JSON (- for standard output)\n";

struct Case {
  const char* what;
  std::vector<std::string> args;
  std::string out;
  std::string err;
  int status;
};

TEST(Commands, DispatchAndScanning) {
  if (!testing::program_built()) {
    GTEST_SKIP() << "no program in this build";
  }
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
    SCOPED_TRACE(c.what);
    const auto r = run_morvane(c.args);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(r.status, c.status);
  }
}

TEST(Commands, EveryListingOnRequest) {
  if (!testing::program_built()) {
    GTEST_SKIP() << "no program in this build";
  }
  const std::string help = kHelp;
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
    const auto r = run_morvane({command, "--help"});
    EXPECT_EQ(r.out, listing);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
  }
}

// Scans arguments with the real table of one command and returns that command.
Command& scan_with(std::vector<std::unique_ptr<Command>>& table, const std::string& name,
                   const std::vector<std::string>& arguments, ScanResult& result) {
  for (auto& c : table) {
    if (c->name == name) {
      result = args::scan(name, c->options, arguments,
                          [](const std::string&) { return std::optional<std::string>(); });
      return *c;
    }
  }
  throw std::logic_error("no such command");
}

TEST(Commands, OptionsSetTheirSettings) {
  const Params saved = global;
  auto table = make_commands();
  ScanResult r;
  Command& object = scan_with(table, "object", {"--num=12", "f.pdf", "--decoded-stream", "d"}, r);
  EXPECT_EQ(r.outcome, ScanResult::Outcome::Ok);
  EXPECT_EQ(object.settings.num, 12);
  EXPECT_EQ(object.settings.gen, 0);
  EXPECT_EQ(object.settings.decoded_stream, "d");
  EXPECT_TRUE(global.decode_streams);

  // Options after the file name take effect, and commands never share settings.
  scan_with(table, "extract", {"f.pdf", "--strict", "--stream-limit=-0x1_0"}, r);
  EXPECT_TRUE(global.strict);
  EXPECT_EQ(global.stream_limit, -16);
  Command& findref = scan_with(table, "findref", {"--num", "0b101", "--gen", "0o17"}, r);
  EXPECT_EQ(findref.settings.num, 5);
  EXPECT_EQ(findref.settings.gen, 15);
  EXPECT_EQ(object.settings.num, 12);
  global = saved;
}

TEST(Commands, IntegerArguments) {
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
    EXPECT_EQ(args::parse_int(text), value);
  }
}

}  // namespace
}  // namespace morvane
