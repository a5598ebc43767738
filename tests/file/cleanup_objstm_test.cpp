// cleanup --object-streams end to end: the packed output holds exactly the objects of the plain
// output, qpdf finds nothing wrong in it, its pages render as the plain output's do, and cleaning
// it again with the option gives the same bytes.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "file/file.hpp"
#include "params/params.hpp"
#include "stats/stats.hpp"
#include "support/corpus.hpp"
#include "support/objects.hpp"
#include "support/oracles.hpp"
#include "support/run.hpp"

namespace morvane {
namespace {

using namespace morvane::testing;  // NOLINT(google-build-using-namespace)

constexpr int kTimeout = 120;

// The document our reader finds in a file, read with the default parameters.
Document read_back(const std::string& path) {
  const Params saved = global;
  global = params::create();
  Stats stats = stats::create();
  Document doc = file::parse_file(path, stats);
  global = saved;
  return doc;
}

// The objects of a document read back, without its object streams and cross-reference streams.
Mapkey<Indirectobject> plain_objects(const Document& doc) {
  Mapkey<Indirectobject> out;
  for (const auto& [k, o] : doc.objects) {
    if (!doc.stms.contains(k)) {
      out.emplace(k, o);
    }
  }
  return out;
}

// Runs cleanup on `in` into `out`, with the option or without; extra arguments go first.
RunResult cleanup(const std::string& in, const std::string& out, bool packed,
                  std::vector<std::string> extra = {}) {
  std::vector<std::string> args = {"cleanup"};
  args.insert(args.end(), extra.begin(), extra.end());
  if (packed) {
    args.push_back("--object-streams");
  }
  args.insert(args.end(), {"--out", out, in});
  std::filesystem::remove(out);
  return run_program(MORVANE_BIN, args, "", kTimeout);
}

class CleanupObjectStreams : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!program_built()) {
      GTEST_SKIP() << "no program in this build";
    }
  }

  std::string path(const std::string& name) const { return tmp_.path() + "/" + name; }

  // Cleans `in` plain and packed: both written, the packed one holding the same objects, clean
  // for qpdf (when installed) beyond what qpdf finds in the input, stable when cleaned again, and
  // cleaned plain giving the plain output. Answers whether both were written.
  bool check_packed(const std::string& what, const std::string& in,
                    const std::vector<std::string>& extra, const std::string& password) {
    const RunResult plain = cleanup(in, path("plain.pdf"), false, extra);
    const RunResult packed = cleanup(in, path("packed.pdf"), true, extra);
    EXPECT_NE(packed.status, kTimedOut) << what;
    // The option changes the writing only: a file refused is refused the same way.
    EXPECT_EQ(packed.status, plain.status) << what << ": " << packed.err;
    EXPECT_EQ(packed.err, plain.err) << what;
    if (plain.status != 0 || packed.status != 0) {
      return false;
    }
    const std::string plain_bytes = read_file(path("plain.pdf"));
    const std::string packed_bytes = read_file(path("packed.pdf"));
    const Document back = read_back(path("packed.pdf"));
    const Mapkey<Indirectobject> objects = plain_objects(back);
    const Mapkey<Indirectobject> expected = plain_objects(read_back(path("plain.pdf")));
    EXPECT_EQ(objects.size(), expected.size()) << what;
    EXPECT_TRUE(objects == expected) << what;
    if (find_on_path("qpdf")) {
      const std::set<std::string> found = qpdf_findings(path("packed.pdf"), "");
      if (!found.empty()) {
        const std::set<std::string> before = qpdf_findings(in, password);
        for (const std::string& finding : found) {
          EXPECT_TRUE(before.contains(finding)) << what << ": " << finding;
        }
      }
    }
    const RunResult again = cleanup(path("packed.pdf"), path("again.pdf"), true);
    EXPECT_EQ(again.status, 0) << what << ": " << again.err;
    EXPECT_TRUE(read_file(path("again.pdf")) == packed_bytes) << what << ": not stable";
    const RunResult unpacked = cleanup(path("packed.pdf"), path("again.pdf"), false);
    EXPECT_EQ(unpacked.status, 0) << what << ": " << unpacked.err;
    EXPECT_TRUE(read_file(path("again.pdf")) == plain_bytes) << what << ": unpacked differs";
    return true;
  }

  TempDir tmp_;
};

TEST_F(CleanupObjectStreams, SmallDocument) {
  // Catalog 1, pages 2 and 3 (contents 4, then 5 and 6), an integer that is inlined, an
  // information dictionary and an unreachable object 9.
  Document doc;
  doc.trailers.push_back(
      dict({{"Root", ref(1)}, {"Info", ref(8)}, {"ID", array({str("a"), str("b")})}}));
  const auto put = [&doc](int64_t n, Directobject o) {
    document::set(doc, Key::object(n, 0), indirectobject::make_direct(std::move(o)));
  };
  const auto put_stream = [&doc](int64_t n, const std::string& content) {
    document::set(doc, Key::object(n, 0),
                  indirectobject::make_stream(pdfstream::make_contents(content, {}, "")));
  };
  const Directobject box = array({integer(0), integer(0), integer(200), integer(200)});
  put(1, dict_object({{"Type", name("Catalog")}, {"Pages", ref(2)}}));
  put(2, dict_object(
             {{"Type", name("Pages")}, {"Kids", array({ref(3), ref(10)})}, {"Count", ref(7)}}));
  put(3,
      dict_object(
          {{"Type", name("Page")}, {"Parent", ref(2)}, {"MediaBox", box}, {"Contents", ref(4)}}));
  put_stream(4, "0 0 1 rg 10 10 50 50 re f");
  put_stream(5, "1 0 0 rg 20 20 100 100 re");
  put_stream(6, "f");
  put(7, integer(2));
  put(8, dict_object({{"Title", str("packed")}, {"Producer", str("test")}}));
  put(9, integer(3));
  put(10, dict_object({{"Type", name("Page")},
                       {"Parent", ref(2)},
                       {"MediaBox", box},
                       {"Contents", array({ref(5), ref(6)})}}));
  const std::string in = tmp_.write("in.pdf", document::print_pdf(doc));
  EXPECT_TRUE(check_packed("plain", in, {}, ""));
  EXPECT_TRUE(check_packed("merged", in, {"--merge-content-streams"}, ""));

  // The verbose lines are those of the plain cleanup; the file starts with the same header.
  const RunResult r = cleanup(in, path("packed.pdf"), true, {"--verbose"});
  EXPECT_EQ(r.status, 0);
  EXPECT_TRUE(r.err.ends_with("Simplifying references\nSanitizing object numbers\nSaving file\n"))
      << r.err;
  const std::string bytes = read_file(path("packed.pdf"));
  EXPECT_TRUE(bytes.starts_with(std::string("%PDF-1.7\n%\x80\x80\x80\x80\n", 15)));
  EXPECT_EQ(bytes.find("\nxref\n"), std::string::npos);
  EXPECT_EQ(bytes.find("trailer"), std::string::npos);
  // Catalog, pages, two pages, three contents and the information dictionary: 1 to 8; then
  // the object stream 9 and the cross-reference stream 10.
  const Document back = read_back(path("packed.pdf"));
  EXPECT_EQ(back.objects.size(), 10U);
  EXPECT_EQ(back.stms.size(), 2U);
  EXPECT_EQ(directobject::dict_find(document::main_trailer(back), "Size"), integer(11));
  // Object 7, inlined into the page tree's Count, is gone: 8 became 7.
  EXPECT_EQ(directobject::dict_find(document::main_trailer(back), "Info"), ref(7));
}

TEST_F(CleanupObjectStreams, ListedInTheHelp) {
  const RunResult r = run_morvane({"cleanup", "--help"});
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("  --object-streams pack objects into compressed object streams with a "
                       "cross-reference stream\n"),
            std::string::npos)
      << r.out;
}

// Every public file that cleanup rewrites: the packed output against the plain one (see
// check_packed).
TEST_F(CleanupObjectStreams, CorpusOutputs) {
  if (!corpus_present() || !find_on_path("qpdf")) {
    GTEST_SKIP() << "no corpus or no qpdf";
  }
  int rewritten = 0;
  for (const CorpusFile& f : public_sweep(12)) {
    const std::string options = tmp_.write("opts", options_text(f));
    if (check_packed(f.path, f.full(), {"--options", options}, f.password.value_or(""))) {
      ++rewritten;
    }
  }
  EXPECT_GT(rewritten, 0);
}

// Every page of every public file that cleanup rewrites renders to the same pixels from the
// packed output as from the plain one.
TEST_F(CleanupObjectStreams, CorpusPagesRenderAlike) {
  if (!corpus_present() || !find_on_path("pdftoppm")) {
    GTEST_SKIP() << "no corpus or no pdftoppm";
  }
  std::filesystem::create_directory(path("pages"));
  int compared = 0;
  for (const CorpusFile& f : public_sweep(12)) {
    const std::string options = tmp_.write("opts", options_text(f));
    if (cleanup(f.full(), path("plain.pdf"), false, {"--options", options}).status != 0 ||
        cleanup(f.full(), path("packed.pdf"), true, {"--options", options}).status != 0) {
      continue;
    }
    const auto plain = render_pages(path("plain.pdf"), path("pages"), {});
    const auto packed = render_pages(path("packed.pdf"), path("pages"), {});
    EXPECT_EQ(packed.has_value(), plain.has_value()) << f.path;
    if (plain && packed) {
      ++compared;
      EXPECT_EQ(packed->size(), plain->size()) << f.path;
      EXPECT_TRUE(*packed == *plain) << f.path << ": pages render differently";
    }
  }
  EXPECT_GT(compared, 0);
}

}  // namespace
}  // namespace morvane
