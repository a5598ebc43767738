// The cleanup command end to end: its messages, the file it writes (or does not write), and on
// real files the judgement of tools we did not write: qpdf finds nothing wrong with the output,
// pages render to the same pixels, and cleaning the output again changes nothing.
#include "file/cleanup.hpp"

#include <gtest/gtest.h>

#include <cctype>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "data/dictops.hpp"
#include "file/file.hpp"
#include "params/params.hpp"
#include "stats/stats.hpp"
#include "support/corpus.hpp"
#include "support/fixtures.hpp"
#include "support/objects.hpp"
#include "support/oracles.hpp"
#include "support/run.hpp"

namespace morvane {
namespace {

using namespace morvane::testing;

constexpr int kTimeout = 120;

void put(Document& doc, int64_t n, Directobject o) {
  document::set(doc, Key::object(n, 0), indirectobject::make_direct(std::move(o)));
}

void put_stream(Document& doc, int64_t n, const std::string& content,
                const std::string& filter = "") {
  document::set(doc, Key::object(n, 0),
                indirectobject::make_stream(pdfstream::make_contents(content, {}, filter)));
}

// Catalog 1, pages 2 with pages 3 (contents 5 and 6 in an array) and 4 (contents 7); 8 unused.
Document two_pages() {
  Document doc;
  doc.trailers.push_back(dict({{"Root", ref(1)}, {"Size", integer(9)}}));
  put(doc, 1, dict_object({{"Type", name("Catalog")}, {"Pages", ref(2)}}));
  put(doc, 2,
      dict_object(
          {{"Type", name("Pages")}, {"Kids", array({ref(3), ref(4)})}, {"Count", integer(2)}}));
  const Directobject box = array({integer(0), integer(0), integer(200), integer(200)});
  put(doc, 3,
      dict_object({{"Type", name("Page")},
                   {"Parent", ref(2)},
                   {"MediaBox", box},
                   {"Contents", array({ref(5), ref(6)})}}));
  put(doc, 4,
      dict_object(
          {{"Type", name("Page")}, {"Parent", ref(2)}, {"MediaBox", box}, {"Contents", ref(7)}}));
  put_stream(doc, 5, "0 0 1 rg 10 10 50 50 re", "FlateDecode");
  put_stream(doc, 6, "f", "ASCIIHexDecode");
  put_stream(doc, 7, "1 0 0 rg 20 20 100 100 re f");
  put(doc, 8, integer(42));
  return doc;
}

// The 144-byte file of a lone catalog.
const std::string kLoneCatalog =
    "%PDF-1.7\n%\x80\x80\x80\x80\n1 0 obj<</Type/Catalog>>endobj\nxref\n0 2\n"
    "0000000000 65535 f \n0000000015 00000 n \ntrailer\n<</Root 1 0 R/Size 2>>\n"
    "startxref\n46\n%%EOF";

Document read_back(const std::string& path) {
  const Params saved = global;
  global = params::create();
  Stats stats = stats::create();
  Document doc = file::parse_file(path, stats);
  global = saved;
  return doc;
}

class CleanupProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!program_built()) {
      GTEST_SKIP() << "no program in this build";
    }
  }

  std::string write_doc(const std::string& name, const Document& doc) {
    return tmp_.write(name, document::print_pdf(doc));
  }

  TempDir tmp_;
};

TEST_F(CleanupProgram, CatalogWithoutPagesStillWritten) {
  Document doc;
  doc.trailers.push_back(dict({{"Root", ref(1)}, {"Size", integer(2)}}));
  put(doc, 1, dict_object({{"Type", name("Catalog")}}));
  const std::string in = write_doc("in.pdf", doc);
  const std::string out = tmp_.path() + "/out.pdf";
  const RunResult r = run_morvane({"cleanup", "--merge-content-streams", "--out", out, in});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err,
            "PDF error : Page root is mandatory and shall be indirect in object 1 at entry "
            "/Pages !\nWarning : Could not merge content stream arrays in all pages\n");
  EXPECT_EQ(read_file(out), kLoneCatalog);
}

TEST_F(CleanupProgram, MergedPagesRenumberedAndVerbose) {
  const std::string in = write_doc("in.pdf", two_pages());
  const std::string out = tmp_.path() + "/out.pdf";
  const RunResult r =
      run_morvane({"cleanup", "--merge-content-streams", "--verbose", "--out", out, in});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(r.err.ends_with("Simplifying references\nSanitizing object numbers\nSaving file\n"))
      << r.err;
  const std::string bytes = read_file(out);
  EXPECT_TRUE(bytes.starts_with(std::string("%PDF-1.7\n%\x80\x80\x80\x80\n", 15)));
  EXPECT_TRUE(bytes.ends_with(
      "\nstartxref\n" + std::to_string(bytes.rfind("xref\n0 ") /* offset of xref */) + "\n%%EOF"));
  // Catalog, pages, two pages, two merged contents: the old streams and 8 are gone.
  const Document back = read_back(out);
  ASSERT_EQ(back.objects.size(), 6U);
  const Dictionary& page1 = *back.objects.at(Key::object(3, 0)).direct()->as<Dictionary>();
  const Dictionary& page2 = *back.objects.at(Key::object(4, 0)).direct()->as<Dictionary>();
  // New streams 9 and 10 (after the largest number, 8) become 5 and 6.
  EXPECT_EQ(directobject::dict_find(page1, "Contents"), ref(5));
  EXPECT_EQ(directobject::dict_find(page2, "Contents"), ref(6));
  Pdfstream s5 = *back.objects.at(Key::object(5, 0)).stream();
  EXPECT_EQ(pdfstream::get_decoded(s5, {}), "0 0 1 rg 10 10 50 50 re\nf");
  EXPECT_EQ(directobject::dict_find(s5.dictionary(), "Filter"), name("FlateDecode"));
  EXPECT_EQ(directobject::dict_find(back.trailers.front(), "Size"), integer(7));
}

TEST_F(CleanupProgram, ReencodedMergedStreamsHoldOneFilter) {
  const std::string in = write_doc("in.pdf", two_pages());
  const std::string out = tmp_.path() + "/out.pdf";
  const std::string options = tmp_.write("opts", "reencode-streams=FlateDecode\n");
  const RunResult r =
      run_morvane({"cleanup", "--merge-content-streams", "--options", options, "--out", out, in});
  EXPECT_EQ(r.status, 0) << r.err;
  const Document back = read_back(out);
  for (const auto& [k, o] : back.objects) {
    if (const Pdfstream* s = o.stream()) {
      EXPECT_EQ(directobject::dict_find(s->dictionary(), "Filter"), name("FlateDecode"));
    }
  }
  Pdfstream s6 = *back.objects.at(Key::object(6, 0)).stream();
  EXPECT_EQ(pdfstream::get_decoded(s6, {}), "1 0 0 rg 20 20 100 100 re f");
}

TEST_F(CleanupProgram, ToStandardOutput) {
  Document doc;
  doc.trailers.push_back(dict({{"Root", ref(1)}, {"Extra", integer(0)}}));
  put(doc, 1, dict_object({{"Type", name("Catalog")}}));
  const std::string in = write_doc("in.pdf", doc);
  const RunResult r = run_morvane({"cleanup", "--out", "/dev/stdout", in});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, kLoneCatalog);
  // Standard output appending to a regular file: written through the descriptor, not replaced
  // behind the shell's back (what the shell writes afterwards still lands in the same file).
  const std::string redirected = tmp_.write("redirected.pdf", "");
  const std::string script = std::string("{ \"") + MORVANE_BIN +
                             "\" cleanup --out /dev/stdout \"$0\"; echo; echo tail; } >> \"$1\"";
  EXPECT_EQ(run_program("/bin/sh", {"-c", script, in, redirected}, "", kTimeout).status, 0);
  EXPECT_EQ(read_file(redirected), kLoneCatalog + "\ntail\n");
}

TEST_F(CleanupProgram, RefusedFilesLeaveNoOutput) {
  Document dangling = two_pages();
  put(dangling, 8, dict_object({{"X", ref(30)}}));
  put(dangling, 1, dict_object({{"Type", name("Catalog")}, {"Pages", ref(2)}, {"Y", ref(8)}}));

  struct Case {
    const char* name;
    std::string input;
    std::string expected;
  };

  const std::string garbage = tmp_.write("garbage.pdf", "not a pdf at all");
  const std::string unknown = write_doc("dangling.pdf", dangling);
  const std::vector<Case> cases = {
      {"not a PDF", garbage, "PDF error : "},
      {"reference to a missing object", unknown,
       "PDF error : Reference to unknown object : 30 in object 8 at entry /X !\n"},
      {"missing input", tmp_.path() + "/none.pdf", "Invalid file name"},
  };
  for (const Case& c : cases) {
    const std::string out = tmp_.path() + "/out.pdf";
    std::filesystem::remove(out);
    RunResult r = run_morvane({"cleanup", "--out", out, c.input});
    EXPECT_EQ(r.status, 2) << c.name;
    EXPECT_TRUE(r.err.starts_with(c.expected)) << c.name << ": " << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << c.name << ": " << r.err;
    EXPECT_FALSE(std::filesystem::exists(out)) << c.name;
    // A file already there is left as it was.
    tmp_.write("out.pdf", "before");
    r = run_morvane({"cleanup", "--out", out, c.input});
    EXPECT_EQ(r.status, 2) << c.name;
    EXPECT_EQ(read_file(out), "before") << c.name;
    // Nothing else is left behind in the directory.
    size_t entries = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(tmp_.path())) {
      ++entries;
    }
    EXPECT_EQ(entries, 3U) << c.name;  // garbage.pdf, dangling.pdf, out.pdf
  }
}

TEST_F(CleanupProgram, UnwritableTarget) {
  const std::string in = write_doc("in.pdf", two_pages());
  const std::string out = tmp_.path() + "/no/such/dir/out.pdf";
  const RunResult r = run_morvane({"cleanup", "--out", out, in});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err,
            "Invalid file name \"" + out + "\" : " + out + ": No such file or directory !\n");
}

// Read without decryption (strict reading, or ignore-crypt), an encrypted document still holds
// encrypted strings and streams: its rewrite is refused rather than written as garbage.
TEST_F(CleanupProgram, EncryptedInputReadWithoutDecryptionIsRefused) {
  const std::string in = tmp_.write("in.pdf", read_fixture("crypto/r3-empty.pdf"));
  const std::string out = tmp_.path() + "/out.pdf";
  for (const char* key : {"ignore-crypt", "strict"}) {
    SCOPED_TRACE(key);
    const std::string options = tmp_.write("opts", std::string(key) + "\n");
    const RunResult r = run_morvane({"cleanup", "--options", options, "--out", out, in});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err,
              "PDF error : Encrypted document read without decryption cannot be rewritten in "
              "object trailer at entry /Encrypt !\n");
    EXPECT_FALSE(std::filesystem::exists(out));
  }
  // Decrypted, the same file is rewritten in plain.
  const RunResult r = run_morvane({"cleanup", "--out", out, in});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(read_file(out).find("/Encrypt"), std::string::npos);
}

// SIGTERM, SIGINT, SIGHUP or SIGKILL while a large output is being written leaves no file at
// all: neither the output nor a temporary beside it.
TEST_F(CleanupProgram, InterruptedWriteLeavesNothing) {
  Document doc;
  doc.trailers.push_back(dict({{"Root", ref(1)}}));
  put(doc, 1, dict_object({{"Type", name("Catalog")}, {"Big", ref(2)}}));
  put_stream(doc, 2, std::string(size_t{64} << 20, 'x'));
  const std::string in = write_doc("in.pdf", doc);
  const std::string out_dir = tmp_.path() + "/out";
  std::filesystem::create_directory(out_dir);
  const std::string out = out_dir + "/out.pdf";
  for (const int sig : {SIGTERM, SIGINT, SIGHUP, SIGKILL}) {
    SCOPED_TRACE(strsignal(sig));
    bool caught = false;
    // The write is caught under way in one of a few tries (a try whose write ends before the
    // stop proves nothing, and its output is removed).
    for (int attempt = 0; attempt < 20 && !caught; ++attempt) {
      Started run(MORVANE_BIN, {"cleanup", "--out", out, in});
      const bool stopped = stop_when(run, [&out_dir](pid_t pid) {
        for (const std::string& f : open_files(pid)) {
          if (f.starts_with(out_dir)) {
            return true;
          }
        }
        return false;
      });
      caught = stopped && !std::filesystem::exists(out);
      ::kill(run.pid(), sig);
      ::kill(run.pid(), SIGCONT);
      const RunResult r = run.wait(kTimeout);
      if (caught) {
        EXPECT_EQ(r.status, 128 + sig) << r.err;
        EXPECT_TRUE(std::filesystem::is_empty(out_dir));
      }
      std::filesystem::remove(out);
    }
    EXPECT_TRUE(caught) << "the write was never caught under way";
  }
}

// ---- Real files, judged by other tools ----

// Every public file that cleanup rewrites, plain and with merged contents: qpdf finds no error
// nor warning in the output, and cleaning the output again gives the same bytes.
TEST_F(CleanupProgram, CorpusOutputsCheckAndAreStable) {
  if (!corpus_present() || !find_on_path("qpdf")) {
    GTEST_SKIP() << "no corpus or no qpdf";
  }
  int rewritten = 0;
  for (const CorpusFile& f : public_sweep(12)) {
    const std::string options = tmp_.write("opts", options_text(f));
    for (const bool merge : {false, true}) {
      const std::string out = tmp_.path() + "/out.pdf";
      const std::string again = tmp_.path() + "/again.pdf";
      std::vector<std::string> args = {"cleanup", "--options", options, "--out", out, f.full()};
      if (merge) {
        args.insert(args.begin() + 1, "--merge-content-streams");
      }
      std::filesystem::remove(out);
      const RunResult r = run_program(MORVANE_BIN, args, "", kTimeout);
      ASSERT_NE(r.status, kTimedOut) << f.path;
      if (r.status != 0) {
        // Refused: one message, status 2, no file.
        EXPECT_EQ(r.status, 2) << f.path << ": " << r.err;
        EXPECT_FALSE(std::filesystem::exists(out)) << f.path;
        continue;
      }
      ++rewritten;
      // Clean, or carrying only what qpdf already finds in the input (content that was
      // damaged there is copied as it is).
      const std::set<std::string> found = qpdf_findings(out, "");
      if (!found.empty()) {
        const std::set<std::string> before = qpdf_findings(f.full(), f.password.value_or(""));
        for (const std::string& finding : found) {
          EXPECT_TRUE(before.contains(finding))
              << f.path << (merge ? " merged" : "") << ": " << finding;
        }
      }
      const RunResult r2 = run_program(MORVANE_BIN, {"cleanup", "--out", again, out}, "", kTimeout);
      EXPECT_EQ(r2.status, 0) << f.path << ": " << r2.err;
      EXPECT_TRUE(read_file(out) == read_file(again)) << f.path << (merge ? " merged" : "");
    }
  }
  EXPECT_GT(rewritten, 0);
}

// A few small files render to the same pixels before and after, every page.
TEST_F(CleanupProgram, PagesRenderAlike) {
  if (!corpus_present() || !find_on_path("pdftoppm")) {
    GTEST_SKIP() << "no corpus or no pdftoppm";
  }
  const std::string pdftoppm = *find_on_path("pdftoppm");
  for (const char* name : {"public/20-pages.pdf", "public/enc-R3_V2_U_view_O_view.pdf",
                           "public/append-page-content.pdf", "public/minimal.pdf"}) {
    std::vector<CorpusFile> files = read_index();
    const auto it = std::find_if(files.begin(), files.end(),
                                 [&](const CorpusFile& f) { return f.path == name; });
    if (it == files.end()) {
      continue;
    }
    const std::string options = tmp_.write("opts", options_text(*it));
    const std::string out = tmp_.path() + "/out.pdf";
    const RunResult r = run_program(
        MORVANE_BIN,
        {"cleanup", "--merge-content-streams", "--options", options, "--out", out, it->full()}, "",
        kTimeout);
    if (r.status != 0) {
      ADD_FAILURE() << name << ": " << r.err;
      continue;
    }
    std::vector<std::string> in_args = {"-r", "40"};
    if (it->password) {
      in_args.insert(in_args.end(), {it->user_password ? "-upw" : "-opw", *it->password});
    }
    std::vector<std::string> a = in_args;
    a.insert(a.end(), {it->full(), tmp_.path() + "/a"});
    std::vector<std::string> b = {"-r", "40", out, tmp_.path() + "/b"};
    ASSERT_EQ(run_program(pdftoppm, a, "", kTimeout).status, 0) << name;
    ASSERT_EQ(run_program(pdftoppm, b, "", kTimeout).status, 0) << name;
    int pages = 0;
    for (const auto& e : std::filesystem::directory_iterator(tmp_.path())) {
      const std::string file = e.path().filename().string();
      if (file.starts_with("a-")) {
        ++pages;
        const std::string other = tmp_.path() + "/b-" + file.substr(2);
        EXPECT_TRUE(read_file(e.path().string()) == read_file(other)) << name << " " << file;
        std::filesystem::remove(e.path());
        std::filesystem::remove(other);
      }
    }
    EXPECT_GT(pages, 0) << name;
  }
}

}  // namespace
}  // namespace morvane
