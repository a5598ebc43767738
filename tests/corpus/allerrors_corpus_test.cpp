// On every file of the corpus, `extract --all-errors` agrees with the plain check: it says
// "No error detected !" exactly when the plain check does, and the message the plain check stops
// at is one of the faults it reports. Its standard error holds nothing but warnings, faults and
// their indented details.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "support/corpus.hpp"
#include "support/run.hpp"

#if defined(__SANITIZE_ADDRESS__)
#define MORVANE_ALLERRORS_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define MORVANE_ALLERRORS_SANITIZED 1
#endif
#endif

namespace morvane {
namespace {

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    lines.push_back(line);
  }
  return lines;
}

TEST(AllErrorsCorpus, AgreesWithThePlainCheck) {
  if (!testing::program_built() || !testing::corpus_present()) {
    GTEST_SKIP() << "no program or no corpus";
  }
  std::vector<testing::CorpusFile> files = testing::read_index();
#ifdef MORVANE_ALLERRORS_SANITIZED
  files = testing::corpus_sample(files, 8);
#endif
  const testing::TempDir dir;
  int failing = 0;
  for (const testing::CorpusFile& f : files) {
    SCOPED_TRACE(f.path);
    const std::string options = dir.write("opts", testing::options_text(f));
    const auto plain =
        testing::run_program(MORVANE_BIN, {"extract", "--options", options, f.full()}, "", 600);
    const auto all = testing::run_program(
        MORVANE_BIN, {"extract", "--all-errors", "--options", options, f.full()}, "", 600);
    ASSERT_TRUE(plain.status == 0 || plain.status == 2) << plain.err;
    ASSERT_TRUE(all.status == 0 || all.status == 2) << all.err;
    const std::vector<std::string> out = lines_of(all.out);
    ASSERT_FALSE(out.empty());
    const bool plain_passes = plain.out == "No error detected !\n";
    EXPECT_EQ(out.back() == "No error detected !", plain_passes);
    EXPECT_EQ(all.status, plain.status);
    const std::vector<std::string> err = lines_of(all.err);
    for (const std::string& line : err) {
      EXPECT_TRUE(line.starts_with("Warning : ") || line.starts_with("  ") || line.ends_with(" !"))
          << line;
    }
    if (plain_passes) {
      EXPECT_EQ(all.out, plain.out);
      continue;
    }
    ++failing;
    const std::vector<std::string> plain_err = lines_of(plain.err);
    ASSERT_FALSE(plain_err.empty());
    EXPECT_NE(std::find(err.begin(), err.end(), plain_err.back()), err.end())
        << "the plain check's message is not reported: " << plain_err.back();
    EXPECT_TRUE(out.back().ends_with(" error(s) found")) << out.back();
  }
  EXPECT_GT(failing, 0);
}

}  // namespace
}  // namespace morvane
