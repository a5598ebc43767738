// On every file of the corpus, a full read with object streams read ahead by other threads gives
// what the read alone gives: the same objects, decoding states, error and warnings.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/indirectobject.hpp"
#include "file/file.hpp"
#include "params/params.hpp"
#include "support/corpus.hpp"

#if defined(__SANITIZE_ADDRESS__)
#define MORVANE_AHEAD_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define MORVANE_AHEAD_SANITIZED 1
#endif
#endif

namespace morvane {
namespace {

std::string read_with(const testing::CorpusFile& f, unsigned workers) {
  const testing::GlobalOptions options(testing::options_text(f));
  global.read_workers = workers;
  ::testing::internal::CaptureStderr();
  std::string out;
  try {
    Stats stats = stats::create();
    const Document doc = file::parse_file(f.full(), stats);
    for (const auto& [key, o] : doc.objects) {
      out += key::to_string(key) + ": " + indirectobject::to_string(o) + "\n";
    }
  } catch (const Error& e) {
    out = "error: " + e.render();
  }
  return out + "\nstderr: " + ::testing::internal::GetCapturedStderr();
}

TEST(ObjstmAheadCorpus, ReadsAsTheReadAlone) {
  if (!testing::corpus_present()) {
    GTEST_SKIP() << "no corpus";
  }
  std::vector<testing::CorpusFile> files = testing::read_index();
#ifdef MORVANE_AHEAD_SANITIZED
  files = testing::corpus_sample(files, 8);
#endif
  for (const testing::CorpusFile& f : files) {
    SCOPED_TRACE(f.path);
    const std::string alone = read_with(f, 0);
    // Not EXPECT_EQ: a mismatch of whole documents would print megabytes.
    EXPECT_TRUE(read_with(f, 3) == alone);
  }
}

}  // namespace
}  // namespace morvane
