#include "util/keystore.hpp"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace morvane {
namespace {

using Pairs = std::vector<std::pair<Key, int>>;

template <typename M>
Pairs pairs_of(const M& m) {
  Pairs out;
  for (const auto& [k, v] : m) {
    out.emplace_back(k, v);
  }
  return out;
}

// Keys drawn from every kind the store tells apart: dense numbers, far-off and negative ones,
// several generations of a number, the trailer and the version.
Key draw(std::mt19937& rng, int pattern, int step) {
  std::uniform_int_distribution<int> small(0, 300);
  switch (pattern) {
    case 0:  // dense, mostly rising
      return Key::object(step % 7 == 0 ? small(rng) : step, 0);
    case 1:  // falling from far off
      return Key::object(100000 - step * 3, step % 5 == 0 ? 1 : 0);
    case 2:  // one number, many generations
      return Key::object(7, small(rng));
    default: {
      switch (small(rng) % 6) {
        case 0:
          return Key::trailer();
        case 1:
          return Key::version();
        case 2:
          return Key::object(-small(rng), 0);
        case 3:
          return Key::object(BoundedInt::kMax - small(rng), small(rng) % 3);
        default:
          return Key::object(small(rng), small(rng) % 2);
      }
    }
  }
}

// A random run of additions, replacements, erasures and lookups gives what std::map gives, in
// the same order, for every pattern of keys, with or without room reserved in the table.
TEST(KeyStore, SameAnswersAsAnOrderedMap) {
  for (int run = 0; run < 8; ++run) {
    const int pattern = run % 4;
    SCOPED_TRACE(run);
    std::mt19937 rng(1234 + pattern);
    std::uniform_int_distribution<int> op(0, 9);
    KeyStore<int> store;
    if (run >= 4) {
      store.reserve(2000);
    }
    std::map<Key, int> expected;
    for (int step = 0; step < 6000; ++step) {
      const Key k = draw(rng, pattern, step);
      switch (op(rng)) {
        case 0:
          EXPECT_EQ(store.erase(k), expected.erase(k));
          break;
        case 1:
          store[k] = step;
          expected[k] = step;
          break;
        case 2: {
          const auto it = store.find(k);
          const auto want = expected.find(k);
          ASSERT_EQ(it == store.end(), want == expected.end());
          if (want != expected.end()) {
            EXPECT_EQ(it->first, want->first);
            EXPECT_EQ(it->second, want->second);
            // The walk goes on from a found key in key order.
            auto next = std::next(it);
            auto want_next = std::next(want);
            for (int i = 0; i < 3 && want_next != expected.end(); ++i, ++next, ++want_next) {
              ASSERT_NE(next, store.end());
              EXPECT_EQ(next->first, want_next->first);
            }
            if (want_next == expected.end()) {
              EXPECT_EQ(next, store.end());
            }
          }
          break;
        }
        default: {
          const bool added = store.try_emplace(k, step).second;
          EXPECT_EQ(added, expected.try_emplace(k, step).second);
        }
      }
      EXPECT_EQ(store.contains(k), expected.contains(k));
      const int* got = std::as_const(store).get(k);
      ASSERT_EQ(got != nullptr, expected.contains(k));
      if (got != nullptr) {
        EXPECT_EQ(*got, expected.at(k));
      }
      ASSERT_EQ(store.size(), expected.size());
      if (step % 500 == 0) {
        ASSERT_EQ(pairs_of(store), pairs_of(expected));
      }
    }
    ASSERT_EQ(pairs_of(store), pairs_of(expected));
    for (const auto& [k, v] : expected) {
      EXPECT_EQ(store.at(k), v);
    }
    EXPECT_THROW((void)store.at(Key::object(BoundedInt::kMin, 5)), std::out_of_range);
  }
}

// Values never move: a reference taken early still shows its value after many additions, and the
// walk afterwards is in key order.
TEST(KeyStore, ValuesStayInPlace) {
  KeyStore<std::string> store;
  std::string& first = store[Key::object(1, 0)];
  first = "one";
  const std::string* far = &store[Key::object(900000, 0)];
  for (int i = 2; i < 20000; ++i) {
    store.try_emplace(Key::object(i, 0), std::to_string(i));
  }
  store.try_emplace(Key::object(3, 1), "three");
  EXPECT_EQ(&store.at(Key::object(1, 0)), &first);
  EXPECT_EQ(&store.at(Key::object(900000, 0)), far);
  EXPECT_EQ(first, "one");

  store.try_emplace(Key::trailer(), "t");
  auto it = store.begin();
  EXPECT_EQ(it->second, "t");
  ++it;
  EXPECT_EQ(it->second, "one");
  ++it;
  EXPECT_EQ(it->second, "2");
  ++it;
  EXPECT_EQ(it->second, "3");
  ++it;
  EXPECT_EQ(it->second, "three");
}

TEST(KeyStore, CopyMoveAndCompare) {
  KeyStore<int> a = {{Key::object(5, 0), 5}, {Key::trailer(), 0}, {Key::object(2, 3), 2}};
  const KeyStore<int> b = a;
  EXPECT_EQ(a, b);
  EXPECT_EQ(pairs_of(b),
            (Pairs{{Key::trailer(), 0}, {Key::object(2, 3), 2}, {Key::object(5, 0), 5}}));
  a[Key::object(5, 0)] = 6;
  EXPECT_NE(a, b);
  KeyStore<int> c = std::move(a);
  EXPECT_EQ(c.at(Key::object(5, 0)), 6);
  EXPECT_TRUE(a.empty());  // NOLINT(bugprone-use-after-move): a moved-from store is empty
  c = b;
  EXPECT_EQ(c, b);
  c.erase(Key::trailer());
  EXPECT_EQ(c.size(), 2U);
  EXPECT_EQ(c.begin()->first, Key::object(2, 3));
  c.clear();
  EXPECT_TRUE(c.empty());
  EXPECT_EQ(c.begin(), c.end());
}

}  // namespace
}  // namespace morvane
