// Holds the content-stream grammar against pikepdf's parser (python3-pikepdf, over qpdf): for
// every content stream of the pages of the corpus files, the operators our commands carry, with
// the number of operands each was written with, must be pikepdf's, inline images compared as one
// unit. pikepdf is run once over the files by pikepdf_operators.py; our side reads each listed
// stream object with the relaxed reader and parses its decoded content.
//
// Streams where the two disagree on purpose are listed below with the reason; every other
// disagreement, and every listed stream that now agrees, is a failure. The public corpus runs
// in the normal build, two files in a sanitizer build, and the big files by hand:
//   build/tests/morvane_tests --gtest_also_run_disabled_tests \
//     --gtest_filter='PikepdfOracle.DISABLED_BigFiles'
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "contentstream/commandtext.hpp"
#include "contentstream/contentstream.hpp"
#include "file/file.hpp"
#include "params/openfile.hpp"
#include "params/params.hpp"
#include "parser/relaxed/fetch.hpp"
#include "parser/relaxed/fetchcommon.hpp"
#include "support/corpus.hpp"
#include "support/run.hpp"

#if defined(__SANITIZE_ADDRESS__)
#define MORVANE_ORACLE_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define MORVANE_ORACLE_SANITIZED 1
#endif
#endif

namespace morvane {
namespace {

using testing::CorpusFile;

const std::string kScript =
    std::string(MORVANE_FIXTURES) + "/../contentstream/pikepdf_operators.py";
// The system's Python, which has the Debian package of pikepdf.
const std::string kPython = "/usr/bin/python3";

// The files of a sanitizer build: plenty of text, and inline images.
const std::vector<std::string> kSanitizedSample = {"public/tracemonkey.pdf",
                                                   "public/inline-images.pdf"};

struct Difference {
  const char* stream;  // "file:num,gen"
  const char* reason;
};

// Streams that pikepdf reads and our grammar refuses: our rules are stricter.
constexpr Difference kDifferences[] = {
    {"bug900822.pdf:7,0", "a % comment: no comments in content streams"},
    {"issue14256.pdf:5,0", "a % comment: no comments in content streams"},
    {"inline-images.pdf:4,0",
     "an inline image with a DecodeParms dictionary (/DP <<...>>): an operand is no dictionary"},
    {"inline-images.pdf:83,0",
     "an inline image with a DecodeParms dictionary (/DP <<...>>): an operand is no dictionary"},
    {"broken-lzw.pdf:6,0",
     "damaged: plain text (\"Really compressed.\"), whose words pikepdf takes for operators"},
    {"xref-compressed-in-compressed.pdf:8,0",
     "damaged: CT in place of BT, an unknown word that pikepdf takes for an operator"},
};

const char* find_difference(const std::string& label) {
  for (const Difference& d : kDifferences) {
    if (label == d.stream) {
      return d.reason;
    }
  }
  return nullptr;
}

// ---- pikepdf's listing ----

struct Listed {
  int page = 0;
  int index = 0;
  Key key = Key::object(0, 0);
  std::vector<std::string> ops;  // "keyword count"
  std::optional<std::string> failure;
};

struct Listing {
  std::optional<std::string> failure;
  std::vector<Listed> streams;
};

std::map<std::string, Listing> run_pikepdf(const std::vector<CorpusFile>& files) {
  std::vector<std::string> args = {kScript};
  for (const CorpusFile& f : files) {
    args.push_back(f.full());
    args.push_back(f.password.value_or(""));
  }
  const testing::RunResult r = testing::run_program(kPython, args, "", 1800);
  EXPECT_EQ(r.status, 0) << r.err;
  std::map<std::string, Listing> out;
  Listing* file = nullptr;
  std::istringstream in(r.out);
  std::string line;
  while (std::getline(in, line)) {
    if (line.starts_with("P ")) {
      file = &out[line.substr(2 + testing::corpus_dir().size() + 1)];
    } else if (file == nullptr) {
      ADD_FAILURE() << "listing without file: " << line;
    } else if (line.starts_with("F ")) {
      file->failure = line.substr(2);
    } else if (line.starts_with("S ")) {
      Listed s;
      int64_t num = 0;
      int64_t gen = 0;
      std::istringstream fields(line.substr(2));
      fields >> s.page >> s.index >> num >> gen;
      s.key = Key::object(num, gen);
      file->streams.push_back(s);
    } else if (file->streams.empty()) {
      ADD_FAILURE() << "operator without stream: " << line;
    } else if (line.starts_with("X ")) {
      file->streams.back().failure = line.substr(2);
    } else if (line.starts_with("o ")) {
      file->streams.back().ops.push_back(line.substr(2));
    } else {
      ADD_FAILURE() << "unknown line: " << line;
    }
  }
  return out;
}

// ---- Our side ----

// Our operators for one stream, or the rendered error that stopped the reading and decoding of
// the object (not compared: the reading layers are held against qpdf elsewhere) or the parse.
struct Ours {
  std::vector<std::string> ops;
  std::optional<std::string> read_failure;
  std::optional<std::string> failure;
};

std::vector<std::string> operators_of(const Commandlist& list) {
  std::vector<std::string> ops;
  ops.reserve(list.commands.size());
  for (const Command& c : list.commands) {
    ops.push_back(std::string(keyword_text(keyword_of(c))) + " " +
                  std::to_string(testing::operand_count(c)));
  }
  return ops;
}

// Every listed stream of one file, read with the relaxed reader (a damaged object elsewhere in
// the file does not matter), decoded and parsed. A file we cannot open answers nothing.
std::optional<std::map<Key, Ours>> read_ours(const CorpusFile& f, const Listing& listing) {
  const testing::GlobalOptions options(testing::options_text(f));
  // Warnings of the reader are expected here.
  ::testing::internal::CaptureStderr();

  struct Release {
    ~Release() { ::testing::internal::GetCapturedStderr(); }
  } release;

  try {
    const InputFile input = openfile::in_bin(f.full());
    Stats stats = stats::create();
    XrefResult r = file::parse_until_xref(input, stats);
    FetchContext fc = fetchcommon::make_context(input.bytes(), r.length, r.table, r.intervals,
                                                r.document, input.owner());
    std::map<Key, Ours> out;
    for (const Listed& s : listing.streams) {
      Ours& ours = out[s.key];
      std::string_view content;
      Indirectobject o;
      try {
        o = fetch::dereference_key(s.key, fc);
        Pdfstream* stream = o.stream();
        if (stream == nullptr) {
          ours.read_failure = "not a stream";
          continue;
        }
        content = pdfstream::get_decoded(*stream, errors::make_ctxt_key(s.key));
      } catch (const Error& e) {
        ours.read_failure = e.render();
        continue;
      }
      try {
        const Ctxt ctxt = errors::make_ctxt_pos(errors::make_pos_stream(s.key, BoundedInt{}));
        ours.ops = operators_of(contentstream::parse_commands(content, ctxt));
      } catch (const Error& e) {
        ours.failure = e.render();
      }
    }
    return out;
  } catch (const Error& e) {
    return std::nullopt;
  }
}

// "at 12: ours Tj 1, pikepdf TJ 1" for the first difference, with the count of each side.
std::string first_difference(const std::vector<std::string>& ours,
                             const std::vector<std::string>& theirs) {
  const size_t n = std::min(ours.size(), theirs.size());
  size_t i = 0;
  while (i < n && ours[i] == theirs[i]) {
    ++i;
  }
  const auto at = [i](const std::vector<std::string>& v) {
    return i < v.size() ? v[i] : std::string("(end)");
  };
  return "at " + std::to_string(i) + ": ours " + at(ours) + ", pikepdf " + at(theirs) + " (" +
         std::to_string(ours.size()) + " and " + std::to_string(theirs.size()) + " commands)";
}

struct Tally {
  size_t files = 0;
  size_t streams = 0;
  size_t commands = 0;
  size_t listed = 0;
  size_t unread = 0;
};

Tally compare_files(const std::vector<CorpusFile>& files) {
  Tally tally;
  const std::map<std::string, Listing> listings = run_pikepdf(files);
  for (const CorpusFile& f : files) {
    SCOPED_TRACE(f.path);
    const auto it = listings.find(f.path);
    if (it == listings.end()) {
      ADD_FAILURE() << "not listed by the script";
      continue;
    }
    const Listing& listing = it->second;
    if (listing.failure) {
      continue;  // pikepdf cannot open it
    }
    const std::optional<std::map<Key, Ours>> ours = read_ours(f, listing);
    if (!ours) {
      continue;  // nor can we: the reading layers are compared with qpdf elsewhere
    }
    ++tally.files;
    const std::string name = f.name();
    for (const Listed& s : listing.streams) {
      const auto [num, gen] = key::get_obj_ref(s.key);
      const std::string label = name + ":" + std::to_string(num) + "," + std::to_string(gen);
      SCOPED_TRACE(label + " (page " + std::to_string(s.page + 1) + ", stream " +
                   std::to_string(s.index) + ")");
      if (s.failure) {
        continue;  // pikepdf could not parse it
      }
      const Ours& o = ours->at(s.key);
      if (o.read_failure) {
        ++tally.unread;
        continue;
      }
      const bool agree = !o.failure && o.ops == s.ops;
      if (const char* reason = find_difference(label)) {
        EXPECT_FALSE(agree) << "listed as a difference, but both now agree: " << reason;
        ++tally.listed;
        continue;
      }
      if (o.failure) {
        ADD_FAILURE() << "we refuse what pikepdf reads: " << *o.failure;
      } else if (o.ops != s.ops) {
        ADD_FAILURE() << "operators differ " << first_difference(o.ops, s.ops);
      } else {
        ++tally.streams;
        tally.commands += o.ops.size();
      }
    }
  }
  return tally;
}

void report(const Tally& t) {
  std::printf(
      "compared %zu streams (%zu commands) of %zu files; %zu listed differences; %zu streams "
      "we do not read or decode\n",
      t.streams, t.commands, t.files, t.listed, t.unread);
}

class PikepdfOracle : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!testing::corpus_present()) {
      GTEST_SKIP() << "no corpus at " << testing::corpus_dir();
    }
    const testing::RunResult probe =
        testing::run_program(kPython, {"-c", "import pikepdf"}, "", 60);
    if (probe.status != 0) {
      GTEST_SKIP() << kPython << " has no pikepdf";
    }
    files_ = testing::read_index();
  }

  std::vector<CorpusFile> files_;
};

TEST_F(PikepdfOracle, PublicCorpus) {
  std::vector<CorpusFile> chosen;
  for (const CorpusFile& f : files_) {
#ifdef MORVANE_ORACLE_SANITIZED
    const bool wanted = std::find(kSanitizedSample.begin(), kSanitizedSample.end(), f.path) !=
                        kSanitizedSample.end();
#else
    const bool wanted = f.path.starts_with("public/");
#endif
    if (wanted) {
      chosen.push_back(f);
    }
  }
  const Tally t = compare_files(chosen);
  report(t);
#ifdef MORVANE_ORACLE_SANITIZED
  EXPECT_GE(t.streams, 10U);
#else
  EXPECT_GE(t.files, 45U);
  EXPECT_GE(t.streams, 800U);
#endif
}

TEST_F(PikepdfOracle, DISABLED_BigFiles) {
  std::vector<CorpusFile> chosen;
  std::copy_if(files_.begin(), files_.end(), std::back_inserter(chosen),
               [](const CorpusFile& f) { return f.path.starts_with("big/"); });
  const Tally t = compare_files(chosen);
  report(t);
}

}  // namespace
}  // namespace morvane
