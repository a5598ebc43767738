#include "util/compactvector.hpp"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace morvane {
namespace {

// Elements with heap storage, so a lost or doubly destroyed element shows under the sanitizers.
std::string item(int i) {
  return "element number " + std::to_string(i) + " with room on the heap";
}

std::vector<std::string> contents(const CompactVector<std::string>& v) {
  return {v.begin(), v.end()};
}

TEST(CompactVector, SameContentsAsStdVectorThroughEveryOperation) {
  static_assert(sizeof(CompactVector<std::string>) == 16);
  CompactVector<std::string> v;
  std::vector<std::string> expected;
  for (int i = 0; i < 40; ++i) {
    v.emplace_back(item(i));
    expected.push_back(item(i));
  }
  // An argument that is an element of the vector itself, at the moment the vector grows.
  while (v.size() < v.capacity()) {
    v.emplace_back("filler");
    expected.emplace_back("filler");
  }
  v.emplace_back(v[3]);
  expected.push_back(expected[3]);
  EXPECT_EQ(contents(v), expected);

  v.erase_at(0);
  expected.erase(expected.begin());
  v.erase_at(v.size() - 1);
  expected.pop_back();
  v.erase_if([](const std::string& s) { return s.find('7') != std::string::npos; });
  std::erase_if(expected, [](const std::string& s) { return s.find('7') != std::string::npos; });
  EXPECT_EQ(contents(v), expected);

  v.shrink_to_fit();
  EXPECT_EQ(v.capacity(), v.size());
  const CompactVector<std::string> copy(v);
  CompactVector<std::string> moved(std::move(v));
  EXPECT_EQ(contents(copy), expected);
  EXPECT_EQ(contents(moved), expected);
  EXPECT_TRUE(v.empty());  // NOLINT(bugprone-use-after-move): a moved-from vector is empty

  CompactVector<std::string> assigned;
  assigned.emplace_back("replaced");
  assigned = copy;
  EXPECT_EQ(contents(assigned), expected);
  assigned.clear();
  assigned.shrink_to_fit();
  EXPECT_EQ(assigned.capacity(), 0U);
}

}  // namespace
}  // namespace morvane
