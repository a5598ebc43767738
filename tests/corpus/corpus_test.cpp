// Sweeps the corpus of real files made by other tools. Every file that qpdf reads without error
// must give the same cross-reference listing as `qpdf --show-xref` (in-use objects at the same
// offsets, compressed objects in the same object stream at the same index), and every stream whose
// filters we decode must decode, through `morvane object --decoded-stream`, to the bytes qpdf
// gives. Damaged files must end with one message and exit status 2: never a crash, never a hang.
#include "support/corpus.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <tuple>
#include <vector>

#include "data/dictops.hpp"
#include "file/file.hpp"
#include "params/openfile.hpp"
#include "params/params.hpp"
#include "parser/relaxed/fetch.hpp"
#include "parser/relaxed/fetchcommon.hpp"
#include "support/run.hpp"

#if defined(__SANITIZE_ADDRESS__)
#define MORVANE_CORPUS_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define MORVANE_CORPUS_SANITIZED 1
#endif
#endif

namespace morvane {
namespace {

using testing::CorpusFile;
using testing::find_on_path;
using testing::GlobalOptions;
using testing::kTimedOut;
using testing::options_text;
using testing::read_index;
using testing::RunResult;
using testing::TempDir;

// Streams compared per file. A sanitizer build compares a subset of the same choice, so
// that the objects listed in kStreamDifferences cover both builds.
constexpr size_t kStreamsPerFile = 40;
constexpr size_t kStreamsPerBigFile = 30;
#ifdef MORVANE_CORPUS_SANITIZED
constexpr size_t kSanitizedShare = 8;
#else
constexpr size_t kSanitizedShare = 1;
#endif
constexpr int kTimeoutSeconds = 120;

// ---- Running programs ----

RunResult run_morvane(const std::vector<std::string>& args, const TempDir& tmp) {
#ifdef MORVANE_BIN
  (void)tmp;
  return testing::run_program(MORVANE_BIN, args, "", kTimeoutSeconds);
#else
  (void)args;
  (void)tmp;
  return {};
#endif
}

// ---- Files and objects where we differ from qpdf on purpose ----

struct Difference {
  const char* file;
  const char* reason;
};

// Files whose reading we refuse where qpdf goes on: our rules are stricter.
constexpr Difference kRefused[] = {
    {"bug2025674.pdf", "header version 2.0 (accepted only with allow-invalid-version)"},
    {"issue19326.pdf", "a space between the header's version and its end of line"},
    {"comments.pdf", "broken Flate data in a cross-reference stream, which qpdf warns about"},
    {"tiff-predictor.pdf",
     "a cross-reference stream with the TIFF predictor, which we do not decode"},
    {"c-r6-in.pdf", "AES-256 encryption (revision 6), out of scope"},
};

// Files whose objects we cannot all read where qpdf reads what it needs: a whole-document
// read refuses them with this message.
constexpr Difference kWholeReadRefused[] = {
    {"hybrid-xref.pdf",
     "PDF error : Object definition does not match xref table in object 109 at offset 16113 "
     "[0x3ef1] in file !"},
};

// Stream objects whose decoding we refuse where qpdf decodes, by "file:num,gen". The zlib
// checksum must be the last four bytes of Flate data, and only a final line feed is forgiven.
constexpr Difference kStreamDifferences[] = {
    {"SimFang-variant.pdf:9,0", "Length counts a CR LF after the Flate data"},
    {"bug900822.pdf:38,0", "two bytes after the Flate data's checksum"},
    {"issue-1688b.pdf:4,0", "PNG predictor with Colors 536870913 for one byte of data"},
    {"freeculture.pdf:1103,0", "Length counts a CR after the Flate data"},
    {"freeculture.pdf:1274,0", "Length counts a CR after the Flate data"},
    {"png-filters.pdf:4,0", "PNG predictor on 16-bit samples, which we do not undo"},
    {"png-filters.pdf:48,0", "PNG predictor on 16-bit samples, which we do not undo"},
};

const char* find_difference(std::span<const Difference> table, const std::string& key) {
  for (const Difference& d : table) {
    if (key == d.file) {
      return d.reason;
    }
  }
  return nullptr;
}

// ---- The two listings ----

// Object key to ('u', offset, 0) or ('c', stream, index); free entries are left out.
using Listing = std::map<std::pair<int64_t, int64_t>, std::tuple<char, int64_t, int64_t>>;

struct OurListing {
  Listing in_effect;
  // Object numbers with a free entry in effect, and the generation of that entry.
  std::multimap<int64_t, int64_t> free;
};

OurListing parse_our_listing(const std::string& text) {
  OurListing l;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    int64_t num = 0;
    int64_t gen = 0;
    int64_t a = 0;
    int64_t b = 0;
    if (line.starts_with("*")) {
      continue;  // a declaration shadowed by a newer section
    }
    if (std::sscanf(line.c_str(), "(%" SCNd64 ", %" SCNd64 ") at %" SCNd64, &num, &gen, &a) == 3) {
      l.in_effect[{num, gen}] = {'u', a, 0};
    } else if (std::sscanf(line.c_str(),
                           "(%" SCNd64 ", %" SCNd64 ") in (%" SCNd64 ", 0) [at %" SCNd64 "]", &num,
                           &gen, &a, &b) == 4) {
      l.in_effect[{num, gen}] = {'c', a, b};
    } else if (std::sscanf(line.c_str(), "(%" SCNd64 ", %" SCNd64 ") [not used", &num, &gen) == 2) {
      l.free.emplace(num, gen);
    }
  }
  return l;
}

Listing parse_qpdf_listing(const std::string& text) {
  Listing l;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    int64_t num = 0;
    int64_t gen = 0;
    int64_t a = 0;
    int64_t b = 0;
    if (std::sscanf(line.c_str(), "%" SCNd64 "/%" SCNd64 ": uncompressed; offset = %" SCNd64, &num,
                    &gen, &a) == 3) {
      l[{num, gen}] = {'u', a, 0};
    } else if (std::sscanf(line.c_str(),
                           "%" SCNd64 "/%" SCNd64 ": compressed; stream = %" SCNd64
                           ", index = %" SCNd64,
                           &num, &gen, &a, &b) == 4) {
      l[{num, gen}] = {'c', a, b};
    }
  }
  return l;
}

std::string describe(const std::pair<int64_t, int64_t>& k,
                     const std::tuple<char, int64_t, int64_t>& v) {
  const auto [kind, a, b] = v;
  return std::to_string(k.first) + " " + std::to_string(k.second) +
         (kind == 'u' ? " at " + std::to_string(a)
                      : " in stream " + std::to_string(a) + " index " + std::to_string(b));
}

// The differences between the listings, one line each. A free entry records the next generation
// of its number, so freeing (n, 0) writes a free entry for (n, 1): the table keeps (n, 0) in use
// where qpdf deletes it, and such keys are not differences.
std::vector<std::string> compare_listings(const OurListing& ours, const Listing& theirs) {
  std::vector<std::string> out;
  for (const auto& [k, v] : ours.in_effect) {
    const auto it = theirs.find(k);
    if (it == theirs.end()) {
      const auto [lo, hi] = ours.free.equal_range(k.first);
      const bool freed_later =
          std::any_of(lo, hi, [&k](const auto& e) { return e.second > k.second; });
      if (!freed_later) {
        out.push_back("only ours: " + describe(k, v));
      }
    } else if (it->second != v) {
      out.push_back("ours: " + describe(k, v) + ", qpdf: " + describe(it->first, it->second));
    }
  }
  for (const auto& [k, v] : theirs) {
    if (!ours.in_effect.contains(k)) {
      out.push_back("only qpdf: " + describe(k, v));
    }
  }
  return out;
}

// ---- Reading the table and the streams in this process ----

bool supported_filter(std::string_view name) {
  return name == "FlateDecode" || name == "LZWDecode" || name == "RunLengthDecode" ||
         name == "ASCIIHexDecode" || name == "ASCII85Decode";
}

bool all_filters_supported(const Dictionary& d) {
  const Directobject& f = directobject::dict_find(d, "Filter");
  if (f.is<Null>()) {
    return true;
  }
  if (const Name* n = f.as<Name>()) {
    return supported_filter(n->name);
  }
  const Array* a = f.as<Array>();
  if (a == nullptr) {
    return false;
  }
  return std::all_of(a->items.begin(), a->items.end(), [](const Directobject& item) {
    const Name* n = item.as<Name>();
    return n != nullptr && supported_filter(n->name);
  });
}

struct InProcess {
  std::string listing;
  std::vector<Key> streams;  // in-use streams whose filters we decode, in key order
  std::vector<std::string> failures;
};

// The table and the decodable streams, read by the library itself with the file's options.
InProcess read_in_process(const CorpusFile& f) {
  const GlobalOptions options(options_text(f));
  // Warnings of the reader are expected here; the commands' own runs check them.
  ::testing::internal::CaptureStderr();

  struct Release {
    ~Release() { ::testing::internal::GetCapturedStderr(); }
  } release;

  InProcess p;
  const InputFile input = openfile::in_bin(f.full());
  Stats stats = stats::create();
  XrefResult r = file::parse_until_xref(input, stats);
  p.listing = xref::to_string(r.table);
  FetchContext fc =
      fetchcommon::make_context(input.bytes(), r.length, r.table, r.intervals, r.document);
  xref::iter(
      [&](const Key& key, std::span<const XrefEntry> entries) {
        if (!key.is_object() || entries.empty() ||
            !std::holds_alternative<InUse>(entries.front().kind)) {
          return;
        }
        try {
          const Indirectobject o = fetch::fetchobject(key, entries.front().offset, fc);
          if (const Pdfstream* s = o.stream();
              s != nullptr && all_filters_supported(s->dictionary())) {
            p.streams.push_back(key);
          }
        } catch (const Error& e) {
          p.failures.push_back(key::to_string(key) + ": " + e.render());
        }
      },
      r.table);
  return p;
}

// At most n keys, spread evenly over the list, the same ones on every run.
std::vector<Key> sample(const std::vector<Key>& keys, size_t n) {
  if (keys.size() <= n) {
    return keys;
  }
  std::vector<Key> out;
  for (size_t i = 0; i < n; ++i) {
    out.push_back(keys[i * keys.size() / n]);
  }
  return out;
}

class Corpus : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!testing::program_built()) {
      GTEST_SKIP() << "no program in this build";
    }
    if (!std::filesystem::is_directory(testing::corpus_dir())) {
      GTEST_SKIP() << "no corpus at " << testing::corpus_dir();
    }
    qpdf_ = find_on_path("qpdf");
    if (!qpdf_) {
      GTEST_SKIP() << "qpdf is not on PATH";
    }
    files_ = read_index();
  }

  std::vector<std::string> qpdf_args(const CorpusFile& f, std::vector<std::string> args) const {
    if (f.password) {
      args.insert(args.begin(), "--password=" + *f.password);
    }
    args.push_back(f.full());
    return args;
  }

  std::optional<std::string> qpdf_;
  std::vector<CorpusFile> files_;
};

// A message in the system's words: one of the seven kinds, ending with " !".
bool is_error_line(const std::string& line) {
  constexpr std::string_view kPrefixes[] = {
      "PDF error : ",     "Lexing error at offset ", "Type error : ",      "Integer error : ",
      "Convert error : ", "Invalid file name \"",    "UNEXPECTED ERROR : "};
  return line.ends_with(" !") &&
         std::any_of(std::begin(kPrefixes), std::end(kPrefixes),
                     [&line](std::string_view p) { return line.starts_with(p); });
}

std::string last_line(const std::string& text) {
  std::string t = text;
  if (t.ends_with("\n")) {
    t.pop_back();
  }
  const size_t nl = t.rfind('\n');
  return nl == std::string::npos ? t : t.substr(nl + 1);
}

void expect_only_warnings(const std::string& err) {
  std::istringstream in(err);
  std::string line;
  while (std::getline(in, line)) {
    EXPECT_TRUE(line.starts_with("Warning : ")) << line;
  }
}

// Every line on standard error is a warning or a message of ours, and the process ended by
// itself ("Not found" of the finders ends with status 255).
void expect_clean_end(const RunResult& r) {
  EXPECT_NE(r.status, kTimedOut) << "hangs";
  EXPECT_TRUE(r.status < 128 || r.status == 255) << "crashes: " << r.status;
  EXPECT_NE(r.status, 3) << r.err;
  std::istringstream in(r.err);
  std::string line;
  while (std::getline(in, line)) {
    EXPECT_TRUE(line.starts_with("Warning : ") || is_error_line(line)) << line;
  }
}

bool comparable(const CorpusFile& f) {
  return !f.damaged() && find_difference(kRefused, f.name()) == nullptr;
}

TEST_F(Corpus, XrefListingMatchesQpdf) {
  int compared = 0;
  for (const CorpusFile& f : files_) {
    if (!comparable(f)) {
      continue;
    }
    SCOPED_TRACE(f.path);
    const TempDir tmp;
    const RunResult theirs =
        testing::run_program(*qpdf_, qpdf_args(f, {"--show-xref"}), "", kTimeoutSeconds);
    EXPECT_EQ(theirs.status, 0) << theirs.err;
    std::string ours;
    if (options_text(f).empty()) {
      const RunResult r = run_morvane({"xref", f.full()}, tmp);
      expect_clean_end(r);
      EXPECT_EQ(r.status, 0) << r.err;
      EXPECT_EQ(r.err, "");
      ours = r.out;
    } else {
      // The xref command reads no options file, so a file that needs a password or an option
      // is listed by the library itself.
      try {
        ours = read_in_process(f).listing;
      } catch (const Error& e) {
        ADD_FAILURE() << e.render();
        continue;
      }
    }
    const std::vector<std::string> diffs =
        compare_listings(parse_our_listing(ours), parse_qpdf_listing(theirs.out));
    for (size_t i = 0; i < std::min<size_t>(diffs.size(), 10); ++i) {
      ADD_FAILURE() << diffs[i];
    }
    ++compared;
  }
  EXPECT_GE(compared, 45);
}

TEST_F(Corpus, DecodedStreamsMatchQpdf) {
  for (const CorpusFile& f : files_) {
    if (!comparable(f)) {
      continue;
    }
    SCOPED_TRACE(f.path);
    InProcess p;
    try {
      p = read_in_process(f);
    } catch (const Error& e) {
      ADD_FAILURE() << e.render();
      continue;
    }
    if (find_difference(kWholeReadRefused, f.name()) == nullptr) {
      for (const std::string& failure : p.failures) {
        ADD_FAILURE() << failure;
      }
    }
    const TempDir tmp;
    const std::string options = tmp.write("options", options_text(f));
    const std::string out = tmp.path() + "/decoded";
    const std::vector<Key> chosen =
        sample(p.streams, f.big() ? kStreamsPerBigFile : kStreamsPerFile);
    for (const Key& key : sample(chosen, chosen.size() / kSanitizedShare + 1)) {
      const auto [num, gen] = key::get_obj_ref(key);
      const std::string label = f.name() + ":" + std::to_string(num) + "," + std::to_string(gen);
      SCOPED_TRACE(label);
      const RunResult r =
          run_morvane({"object", "--options", options, "--num", std::to_string(num), "--gen",
                       std::to_string(gen), "--decoded-stream", out, f.full()},
                      tmp);
      const RunResult theirs = testing::run_program(
          *qpdf_,
          qpdf_args(f, {"--show-object=" + std::to_string(num) + "," + std::to_string(gen),
                        "--filtered-stream-data", "--decode-level=specialized"}),
          "", kTimeoutSeconds);
      expect_clean_end(r);
      if (const char* reason = find_difference(kStreamDifferences, label)) {
        EXPECT_EQ(r.status, 2) << "now decoded, though listed: " << reason;
        continue;
      }
      if (theirs.status != 0 && r.status == 2) {
        continue;  // qpdf finds the data faulty too, and we refuse it
      }
      EXPECT_EQ(r.status, 0) << r.err;
      EXPECT_EQ(theirs.status, 0) << theirs.err;
      if (r.status == 0 && theirs.status == 0) {
        expect_only_warnings(r.err);
        const std::string decoded = testing::read_file(out);
        EXPECT_TRUE(decoded == theirs.out)
            << "ours " << decoded.size() << " bytes, qpdf " << theirs.out.size() << " bytes";
      }
    }
  }
}

// What `xref` and a whole-document read (`findref`) answer on the files we do not compare:
// damaged files, and those of kRefused. Each ends with one message in our words and status 2,
// or, when the damage lies where these commands do not look (stream data, the page tree), reads.
struct Damaged {
  const char* file;
  int xref_status;
  const char* xref_error;  // the last line on standard error
  int read_status;
  const char* read_error;
};

const Damaged kDamaged[] = {
    {"PDFBOX-3148-2-fuzzed.pdf", 2,
     "PDF error : Error in ASCII85 stream in object 18 at offset 244014 [0x3b92e] in file !", 2,
     "PDF error : Error in ASCII85 stream in object 18 at offset 244014 [0x3b92e] in file !"},
    {"append-xref-loop.pdf", 2,
     "PDF error : Cyclic xref tables detected at offset 16940 [0x422c] in file !", 2,
     "PDF error : Cyclic xref tables detected at offset 16940 [0x422c] in file !"},
    {"bad17.pdf", 2,
     "PDF error : The same name appears several times in dictionary : /K in object trailer at "
     "offset "
     "712 [0x2c8] in file !",
     2,
     "PDF error : The same name appears several times in dictionary : /K in object trailer at "
     "offset "
     "712 [0x2c8] in file !"},
    {"bad22.pdf", 0, "", 2,
     "PDF error : Expected non-negative integer in object 4 at entry /Length at offset 307 [0x133] "
     "in "
     "file !"},
    {"bad24.pdf", 0, "", 2,
     "PDF error : Lexing error : unexpected word in object 4 at offset 385 [0x181] in file !"},
    {"bad3.pdf", 2, "PDF error : Lexing error : unexpected word at offset 542 [0x21e] in file !", 2,
     "PDF error : Lexing error : unexpected word at offset 542 [0x21e] in file !"},
    {"bad5.pdf", 2, "PDF error : Syntax error at offset 591 [0x24f] in file !", 2,
     "PDF error : Syntax error at offset 591 [0x24f] in file !"},
    {"bad9.pdf", 0, "", 0, ""},
    {"broken-lzw.pdf", 0, "", 0, ""},
    {"bug1606566.pdf", 2,
     "PDF error : Lexing error : unexpected character : 0x25 at offset 0 [0x0] in file !", 2,
     "PDF error : Lexing error : unexpected character : 0x25 at offset 0 [0x0] in file !"},
    {"issue-1688a.pdf", 0, "", 0, ""},
    {"operator_list_cycle.pdf", 2,
     "PDF error : Lexing error : integer error : integer overflow at offset 890 [0x37a] in file !",
     2,
     "PDF error : Lexing error : integer error : integer overflow at offset 890 [0x37a] in file !"},
    {"pages-loop.pdf", 0, "", 0, ""},
    {"recover-xref-stream.pdf", 2, "PDF error : No startxref found !", 2,
     "PDF error : No startxref found !"},
    {"xref-compressed-in-compressed.pdf", 0, "", 2,
     "PDF error : Lexing error : unexpected word in object 26 at offset 6681 [0x1a19] in file !"},
    {"bug2025674.pdf", 2,
     "PDF error : Lexing error : unexpected character : 0x25 at offset 0 [0x0] in file !", 2,
     "PDF error : Lexing error : unexpected character : 0x25 at offset 0 [0x0] in file !"},
    {"issue19326.pdf", 2,
     "PDF error : Lexing error : unexpected character : 0x25 at offset 0 [0x0] in file !", 2,
     "PDF error : Lexing error : unexpected character : 0x25 at offset 0 [0x0] in file !"},
    {"comments.pdf", 2,
     "PDF error : Error in Flate/Zlib stream in object 702 at offset 968960 [0xec900] in file !", 2,
     "PDF error : Error in Flate/Zlib stream in object 702 at offset 968960 [0xec900] in file !"},
    {"tiff-predictor.pdf", 2,
     "PDF error : Not implemented filter predictor method in object 9 at entry "
     "/DecodeParms/Predictor at "
     "offset 1004 [0x3ec] in file !",
     2,
     "PDF error : Not implemented filter predictor method in object 9 at entry "
     "/DecodeParms/Predictor at "
     "offset 1004 [0x3ec] in file !"},
    {"c-r6-in.pdf", 2,
     "PDF error : Only encryption algorithms 1, 2 and 4 are supported in object 79 at entry /V !",
     2,
     "PDF error : Only encryption algorithms 1, 2 and 4 are supported in object 79 at entry /V !"},
};

TEST_F(Corpus, DamagedFilesEndWithOneMessage) {
  for (const CorpusFile& f : files_) {
    if (comparable(f) || f.big()) {
      continue;
    }
    SCOPED_TRACE(f.path);
    const auto it = std::find_if(std::begin(kDamaged), std::end(kDamaged),
                                 [&f](const Damaged& d) { return f.name() == d.file; });
    if (it == std::end(kDamaged)) {
      ADD_FAILURE() << "no expectation for this file";
      continue;
    }
    const TempDir tmp;
    const RunResult x = run_morvane({"xref", f.full()}, tmp);
    expect_clean_end(x);
    EXPECT_EQ(x.status, it->xref_status);
    EXPECT_EQ(last_line(x.err), it->xref_error);
    const RunResult r = run_morvane({"findref", "--num", "1", f.full()}, tmp);
    expect_clean_end(r);
    EXPECT_EQ(r.status == 255 ? 0 : r.status, it->read_status);
    EXPECT_EQ(last_line(r.err), it->read_error);
  }
}

// A whole-document read of every other small file ends by itself, with a result or one message.
TEST_F(Corpus, WholeReadsEndCleanly) {
  for (const CorpusFile& f : files_) {
    if (!comparable(f) || f.big()) {
      continue;
    }
    SCOPED_TRACE(f.path);
    const TempDir tmp;
    const std::string options = tmp.write("options", options_text(f));
    const RunResult r = run_morvane({"findref", "--options", options, "--num", "1", f.full()}, tmp);
    expect_clean_end(r);
    if (const char* refused = find_difference(kWholeReadRefused, f.name())) {
      EXPECT_EQ(r.status, 2);
      EXPECT_EQ(last_line(r.err), refused);
    } else {
      EXPECT_TRUE(r.status == 0 || r.status == 255) << r.err;
    }
  }
}

}  // namespace
}  // namespace morvane
