// The `types` command prints the whole model of PDF types, byte for byte as listed in the fixture.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "support/run.hpp"

namespace morvane {
namespace {

TEST(TypesCommand, ListsThePool) {
  if (!testing::program_built()) {
    GTEST_SKIP() << "no program in this build";
  }
  const std::string fixture = std::string(MORVANE_FIXTURES) + "/type/types_expected.txt";
  // A missing listing is a failure, never a skip: this is the only check of the whole model.
  ASSERT_TRUE(std::filesystem::is_regular_file(fixture))
      << "the expected listing " << fixture << " is missing";
  const std::string expected = testing::read_file(fixture);
  ASSERT_FALSE(expected.empty()) << fixture << " is empty";
  const testing::RunResult r = testing::run_morvane({"types"});
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 0);
  EXPECT_TRUE(r.out == expected)
      << "the listing differs from " << fixture << "; first difference at byte "
      << std::mismatch(r.out.begin(), r.out.end(), expected.begin(), expected.end()).first -
             r.out.begin();
}

}  // namespace
}  // namespace morvane
