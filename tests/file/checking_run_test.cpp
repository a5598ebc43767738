// Whole-program tests of the checking runs: extract with its dumps, and stats, on small files
// built in the test.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include "fixtures/reading/pdfbuilder.hpp"
#include "support/corpus.hpp"
#include "support/run.hpp"

#if defined(__SANITIZE_ADDRESS__)
#define MORVANE_CHECKING_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define MORVANE_CHECKING_SANITIZED 1
#endif
#endif

namespace morvane {
namespace {

using testing::PdfBuilder;
using testing::read_file;
using testing::run_morvane;
using testing::TempDir;

constexpr const char* kCatalog = "<< /Type /Catalog /Pages 2 0 R >>";
constexpr const char* kBadCatalog = "<< /Type /Catalog /Pages 2 0 R /PageMode 3 >>";
constexpr const char* kPages = "<< /Type /Pages /Kids [3 0 R] /Count 1 >>";
constexpr const char* kPageTwice = "<< /Type /Pages /Kids [3 0 R 3 0 R] /Count 2 >>";
constexpr const char* kPage =
    "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] /Contents 4 0 R >>";

// A one-page document; each argument replaces one object's body.
std::string document(const std::string& catalog = kCatalog, const std::string& pages = kPages,
                     const std::string& content = "0 0 m 10 10 l S") {
  PdfBuilder b("%PDF-1.4\n");
  b.obj(1, catalog).obj(2, pages).obj(3, kPage).stream(4, "", content);
  return b.finish(b.xref(" /Root 1 0 R"));
}

struct Case {
  const char* what;
  std::string pdf;
  std::string out;
  std::string err;
  int status;
};

TEST(ExtractRun, VerdictOnWholeFiles) {
  if (!testing::program_built()) {
    GTEST_SKIP() << "no program in this build";
  }
  const Case cases[] = {
      {"a correct file", document(), "No error detected !\n", "", 0},
      {"a type error", document(kBadCatalog), "",
       "Type error : Invalid type : expected (/FullScreen, /UseAttachments, /UseNone, /UseOC, "
       "/UseOutlines, /UseThumbs) in object 1 at entry /PageMode !\n",
       2},
      {"a page reached twice", document(kCatalog, kPageTwice), "",
       "PDF error : Graph error : Cyclic tree structure in object 3 !\n", 2},
      {"a path operator outside a path", document(kCatalog, kPages, "10 10 l S"), "",
       "PDF error : Unexpected command l in state \"page description\" of content stream in object "
       "4 !\n",
       2},
  };
  const TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto r = run_morvane({"extract", dir.write("in.pdf", c.pdf)});
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(r.status, c.status);
  }
}

// The dot file is written before inference, then again coloured when inference passes: a file
// whose inference fails keeps the plain graph, and the dumps written before the failure stay.
TEST(ExtractRun, DumpsBeforeAndAfterInference) {
  if (!testing::program_built()) {
    GTEST_SKIP() << "no program in this build";
  }
  const TempDir dir;
  const std::string dot = dir.path() + "/g.dot";
  const std::string types = dir.path() + "/types.txt";
  const std::string visjs = dir.path() + "/g.js";
  const std::vector<std::string> dumps = {"--dot", dot, "--types", types, "--visjs", visjs};

  std::vector<std::string> args = {"extract"};
  args.insert(args.end(), dumps.begin(), dumps.end());
  args.push_back(dir.write("good.pdf", document()));
  auto r = run_morvane(args);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(read_file(dot).find("color="), std::string::npos);
  EXPECT_NE(read_file(types).find("\n4 : s\"content_stream\"\n"), std::string::npos)
      << read_file(types);
  EXPECT_NE(read_file(visjs).find("edges"), std::string::npos);

  std::filesystem::remove(types);
  args.back() = dir.write("bad.pdf", document(kBadCatalog));
  r = run_morvane(args);
  EXPECT_EQ(r.status, 2);
  const std::string plain = read_file(dot);
  EXPECT_NE(plain.find("->"), std::string::npos) << plain;
  EXPECT_EQ(plain.find("color="), std::string::npos) << plain;
  EXPECT_FALSE(std::filesystem::exists(types));
}

// Names with control bytes (here ESC [ 2 J, which clears a terminal, and an OSC title sequence)
// reach messages, warnings and entry paths escaped as #xx, never raw.
TEST(ExtractRun, ControlBytesInNamesNeverReachTheTerminal) {
  if (!testing::program_built()) {
    GTEST_SKIP() << "no program in this build";
  }
  const TempDir dir;
  int files = 0;
  const auto file = [&](const std::string& catalog, const std::string& content_entries = "") {
    PdfBuilder b("%PDF-1.4\n");
    b.obj(1, catalog).obj(2, kPages).obj(3, kPage).stream(4, content_entries, "0 0 m 10 10 l S");
    return dir.write(std::to_string(++files) + ".pdf", b.finish(b.xref(" /Root 1 0 R")));
  };
  const Case cases[] = {
      {"a name value", file("<< /Type /Catalog /Pages 2 0 R /PageMode /Use#1B#5D0;x#07None >>"), "",
       "Type error : Name value /Use#1B]0;x#07None is not among the expected ones (/FullScreen, "
       "/UseAttachments, /UseNone, /UseOC, /UseOutlines, /UseThumbs) in object 1 at entry "
       "/PageMode !\n",
       2},
      {"an unexpected entry", file("<< /Type /Catalog /Pages 2 0 R /A#1B#5B2J 1 >>"),
       "No error detected !\n",
       "Warning : Unexpected entry /A#1B[2J in instance of class catalog in object 1\n", 0},
      {"a filter", file(kCatalog, " /Filter /Fl#1B#5B2Jate"), "",
       "PDF error : Invalid stream filter : Fl#1B[2Jate in object 4 at entry /Filter !\n", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto r = run_morvane({"extract", "--verbose", "--decode-streams", c.pdf});
    EXPECT_EQ(r.out, c.out);
    std::string err;  // the messages, without the progress lines of --verbose
    for (size_t at = 0; at < r.err.size();) {
      const size_t end = r.err.find('\n', at) + 1;
      const std::string line = r.err.substr(at, end - at);
      if (line.starts_with("Warning : ") || line.find(" error : ") != std::string::npos) {
        err += line;
      }
      at = end;
    }
    EXPECT_EQ(err, c.err);
    EXPECT_EQ(r.err.find('\x1b'), std::string::npos);
    EXPECT_EQ(r.status, c.status);
  }
  // An entry path in the finder's report.
  const auto r = run_morvane({"findname", "--name", "A\x1b[2J",
                              file("<< /Type /Catalog /Pages 2 0 R /Dests << /A#1B#5B2J 5 >> >>")});
  EXPECT_EQ(r.out,
            "Found in object 1 at entry /Dests\\A#1B[2J\nFound 1 occurrence(s) in 1 object(s).\n");
  EXPECT_EQ(r.status, 0);
}

// A file truncated while it is read (its bytes are mapped) ends the run with one message in the
// file error form and status 2, not a bare SIGBUS.
TEST(ExtractRun, InputTruncatedWhileReadEndsWithAMessage) {
  if (!testing::program_built()) {
    GTEST_SKIP() << "no program in this build";
  }
  const TempDir dir;
  PdfBuilder b("%PDF-1.4\n");
  b.obj(1, kCatalog).obj(2, kPages).obj(3, kPage).stream(4, "", "0 0 m 10 10 l S");
  for (int n = 5; n < 100000; ++n) {
    b.obj(n, "<< /Type /Unused /Padding (" + std::string(40, 'p') + ") >>");
  }
  const std::string pdf = b.finish(b.xref(" /Root 1 0 R"));
  bool caught = false;
  // A try whose read ends before the truncation proves nothing.
  for (int attempt = 0; attempt < 10 && !caught; ++attempt) {
    const std::string in = dir.write("in.pdf", pdf);
    testing::Started run(MORVANE_BIN, {"extract", in});
    const bool stopped = testing::stop_when(run, [&in](pid_t pid) {
      return read_file("/proc/" + std::to_string(pid) + "/maps").find(in) != std::string::npos;
    });
    std::filesystem::resize_file(in, 0);
    ::kill(run.pid(), SIGCONT);
    const testing::RunResult r = run.wait(120);
    caught = stopped && r.status != 0;
    if (caught) {
      EXPECT_EQ(r.out, "");
      EXPECT_EQ(r.err, "Invalid file name \"" + in + "\" : the file changed while it was read !\n");
      EXPECT_EQ(r.status, 2);
    }
  }
  EXPECT_TRUE(caught) << "the read was never caught under way";
}

// stats prints what it gathered before the failure, after the message, and exits with 2.
TEST(StatsRun, ReportAlsoAfterAFailure) {
  if (!testing::program_built()) {
    GTEST_SKIP() << "no program in this build";
  }
  const TempDir dir;
  auto r = run_morvane({"stats", dir.write("good.pdf", document())});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_NE(r.out.find("Object count : 4\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("All types were fully checked\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("No error found\n"), std::string::npos) << r.out;

  r = run_morvane({"stats", dir.write("bad.pdf", document(kCatalog, kPageTwice))});
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("Graph error"), std::string::npos) << r.err;
  EXPECT_NE(r.out.find("Object count : 4\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("Objects of known type : 4\n"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("Graph has no known error"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("No error found"), std::string::npos) << r.out;
}

// Every real file ends with the verdict or with a message in the program's words, status 2: never a
// crash, a hang or a sanitizer report.
TEST(ExtractRun, CorpusEndsInAVerdict) {
  if (!testing::program_built() || !testing::corpus_present()) {
    GTEST_SKIP() << "no program or no corpus";
  }
  std::vector<testing::CorpusFile> files = testing::read_index();
#ifdef MORVANE_CHECKING_SANITIZED
  files = testing::corpus_sample(files, 8);
#else
  std::erase_if(files, [](const testing::CorpusFile& f) { return f.big(); });
#endif
  const TempDir dir;
  int passed = 0;
  for (const testing::CorpusFile& f : files) {
    const std::string options = dir.write("opts", testing::options_text(f));
    const auto r =
        testing::run_program(MORVANE_BIN, {"extract", "--options", options, f.full()}, "", 300);
    if (r.status == 0) {
      EXPECT_EQ(r.out, "No error detected !\n") << f.path;
      ++passed;
      continue;
    }
    EXPECT_EQ(r.status, 2) << f.path << ": " << r.err;
    EXPECT_EQ(r.out, "") << f.path;
    // The last line is the message that ended the run (reading may report a first attempt).
    const std::string err = r.err.ends_with('\n') ? r.err.substr(0, r.err.size() - 1) : r.err;
    const std::string last =
        err.substr(err.rfind('\n') == std::string::npos ? 0 : err.rfind('\n') + 1);
    EXPECT_TRUE(r.err.ends_with('\n') && last.ends_with(" !") && !last.starts_with("Warning"))
        << f.path << ": " << r.err;
  }
  EXPECT_GT(passed, 0);
}

}  // namespace
}  // namespace morvane
