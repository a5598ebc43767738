/*
 * Checks the small array, map and string helpers, then the interval collection and the integer
 * set. The interval tests add ranges with string or number values, so that the order of a visit,
 * or the pair reported as overlapping, can be read from the values. They also cover what the
 * collection does after a start has been repeated, and reads made between additions.
 */
#include "util/algo.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "util/intervals.hpp"
#include "util/intset.hpp"

namespace morvane {
namespace {

TEST(Algo, Iteration) {
  std::string seen;
  // The flag is false for the first element alone, which is what lets a caller such as a joiner
  // put separators between elements.
  algo::iter_start([&](bool started, char c) { seen += (started ? "+" : "-") + std::string(1, c); },
                   std::string("abc"));
  EXPECT_EQ(seen, "-a+b+c");
  EXPECT_EQ(algo::join_string([](int i) { return std::to_string(i); }, ", ", std::vector{1, 2, 3}),
            "1, 2, 3");
}

// Indexes out of range are clamped rather than refused: inserting at -5 goes to the front, erasing
// at -1 removes the first element and erasing at 9 the last. The source is const, so each result
// is a new array.
TEST(Algo, Arrays) {
  const std::vector<int> a = {1, 2, 3};
  EXPECT_EQ(algo::array_insert(a, -5, 0), (std::vector{0, 1, 2, 3}));
  EXPECT_EQ(algo::array_insert(a, 3, 4), (std::vector{1, 2, 3, 4}));
  EXPECT_EQ(algo::array_insert(a, 1, 9), (std::vector{1, 9, 2, 3}));
  EXPECT_EQ(algo::array_erase(std::vector{7}, 42), std::vector<int>{});
  EXPECT_EQ(algo::array_erase(a, -1), (std::vector{2, 3}));
  EXPECT_EQ(algo::array_erase(a, 9), (std::vector{1, 2}));
  EXPECT_EQ(algo::array_erase(a, 1), (std::vector{1, 3}));
  EXPECT_TRUE(algo::array_contains(a, 2));
}

TEST(Algo, SortsMergesAndStrings) {
  const auto sorted = algo::sort_hash<int>({{"Ab", 1}, {"A", 2}, {"B", 3}});
  ASSERT_EQ(sorted.size(), 3U);
  // A key sorts before the longer keys it begins, so A comes ahead of Ab.
  EXPECT_EQ(sorted[0].first, "A");
  EXPECT_EQ(sorted[1].first, "Ab");
  EXPECT_EQ(sorted[2].first, "B");
  const auto cmp = [](int x, int y) { return x < y ? -1 : (x > y ? 1 : 0); };
  // Both inputs are already sorted by the same comparison. The 3 found in both is kept once.
  EXPECT_EQ(algo::merge_unique(std::vector{1, 3, 5}, std::vector{2, 3, 6}, cmp),
            (std::vector{1, 2, 3, 5, 6}));
  Mapkey<int> m1 = {{Key::object(1, 0), 1}};
  const Mapkey<int> m2 = {{Key::object(1, 0), 2}, {Key::trailer(), 3}};
  const auto u = algo::mapkey_union(m1, m2);
  // For a key in both maps the first map wins: 1 stays and 2 is dropped.
  EXPECT_EQ(u.at(Key::object(1, 0)), 1);
  EXPECT_EQ(u.at(Key::trailer()), 3);
  EXPECT_FALSE(algo::string_starts_with("ab", "abc"));
  EXPECT_FALSE(algo::string_contains("ab", "abc"));
  EXPECT_TRUE(algo::string_contains("ab", ""));
  EXPECT_EQ(algo::remove_if([](char c) { return c == ' '; }, " a b "), "ab");
}

// Both ends belong to the range: 0 to 9 and 10 to 19 merely touch, whereas 0 to 10 and 10 to 19
// share 10.
Interval iv(int64_t s, int64_t e) {
  return Interval{BoundedInt::of_int64(s), BoundedInt::of_int64(e)};
}

TEST(Intervals, Overlaps) {
  Intervals<std::string> touching;
  touching.add(iv(10, 19), "b");
  touching.add(iv(0, 9), "a");
  EXPECT_FALSE(touching.check_overlaps());
  std::string order;
  touching.iter([&](const Interval&, const std::string& v) { order += v; });
  // The visit goes by start, not by addition, so a comes first though it was added last.
  EXPECT_EQ(order, "ab");

  Intervals<std::string> sharing;
  sharing.add(iv(0, 10), "a");
  sharing.add(iv(10, 19), "b");
  const auto o = sharing.check_overlaps();
  ASSERT_TRUE(o);
  EXPECT_EQ(o->first, iv(0, 10));
  EXPECT_EQ(o->first_value, "a");
  EXPECT_EQ(o->second_value, "b");

  Intervals<int> same_start;
  same_start.add(iv(0, 5), 1);
  same_start.add(iv(0, 9), 2);
  same_start.add(iv(20, 30), 3);
  ASSERT_TRUE(same_start.check_overlaps());
  EXPECT_EQ(same_start.check_overlaps()->second_value, 2);
  int visited = 0;
  same_start.iter([&](const Interval&, int) { ++visited; });
  // After a repeated start the visit yields nothing, not even the separate range from 20 to 30. A
  // caller has to check for overlaps before trusting an empty visit.
  EXPECT_EQ(visited, 0);
}

// A repeated start is the overlap of the two ranges whatever the order of the starts: the
// earliest addition that repeats one decides, and reads between additions see the same.
TEST(Intervals, RepeatedStartsInOrderOfAddition) {
  Intervals<std::string> later_start_first;
  later_start_first.add(iv(50, 60), "a");
  later_start_first.add(iv(0, 5), "b");
  later_start_first.add(iv(50, 70), "c");
  later_start_first.add(iv(0, 9), "d");
  later_start_first.add(iv(50, 51), "e");
  const auto o = later_start_first.check_overlaps();
  ASSERT_TRUE(o);
  // The third addition repeats start 50 and fixes the answer as a with c. The later repeat of the
  // smaller start 0, by d, and the third range at 50, by e, do not change it.
  EXPECT_EQ(o->first_value + o->second_value, "ac");
  EXPECT_EQ(o->second, iv(50, 70));

  Intervals<std::string> read_between;
  read_between.add(iv(0, 9), "a");
  read_between.add(iv(30, 39), "b");
  EXPECT_FALSE(read_between.check_overlaps());
  read_between.add(iv(20, 29), "c");
  std::string order;
  read_between.iter([&](const Interval&, const std::string& v) { order += v; });
  // The check made before c was added must not freeze the order: c, starting at 20, still falls
  // between a and b.
  EXPECT_EQ(order, "acb");
  read_between.add(iv(30, 31), "d");
  read_between.add(iv(0, 1), "e");
  ASSERT_TRUE(read_between.has_overlap());
  EXPECT_EQ(
      read_between.check_overlaps()->first_value + read_between.check_overlaps()->second_value,
      "bd");
  read_between.add(iv(100, 101), "f");
  // Folding behaves like the visit: with an overlap present, the initial value comes back
  // untouched.
  EXPECT_EQ(read_between.fold([](const Interval&, const std::string&, int n) { return n + 1; }, 0),
            0);
}

TEST(Intset, AddOnce) {
  Intset s;
  EXPECT_TRUE(s.add(BoundedInt::of_int(4)));
  EXPECT_FALSE(s.add(BoundedInt::of_int(4)));
  EXPECT_TRUE(s.mem(BoundedInt::of_int(4)));
}

}  // namespace
}  // namespace morvane
