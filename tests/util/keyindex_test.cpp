/*
 * Checks KeyIndex in both directions: find gives a key's position in the list, and key gives the
 * key at a position. Each case pairs a list with keys that must be missed, and one loop builds a
 * fresh index per case. The lists are written in ascending key order, which a binary search
 * depends on.
 */
#include "util/keyindex.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace morvane {
namespace {

// Every key of the list is found at its position and nothing else is found, whether the numbers
// are dense (table by number) or sparse (binary search).
TEST(KeyIndex, FindsExactlyTheListedKeys) {
  struct Case {
    std::string name;
    std::vector<Key> keys;
    std::vector<Key> absent;
  };

  // In the dense case, 3 falls in the gap between 2 and 4, 0 and 5 lie just outside, and 2 with
  // generation 1 shares only its number with a listed key.
  const std::vector<Case> cases = {
      {"empty", {}, {Key::trailer(), Key::object(1, 0)}},
      {"dense, with trailer and version",
       {Key::trailer(), Key::version(), Key::object(1, 0), Key::object(2, 0), Key::object(4, 0)},
       {Key::object(0, 0), Key::object(3, 0), Key::object(5, 0), Key::object(2, 1),
        Key::object(-1, 0), Key::object(1 << 30, 0)}},
      {"one number under several generations",
       {Key::object(1, 0), Key::object(1, 3), Key::object(2, 0), Key::object(2, 1)},
       {Key::object(1, 1), Key::object(2, 2), Key::trailer()}},
      {"sparse",
       {Key::object(1, 0), Key::object(1000000, 0), Key::object(2000000000, 2)},
       {Key::object(2000000000, 0), Key::object(2, 0), Key::version()}},
      {"negative numbers",
       {Key::object(-5, 0), Key::object(0, 0), Key::object(3, 0)},
       {Key::object(-4, 0), Key::object(1, 0)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const KeyIndex index(c.keys);
    // A wrong size ends the test here, before key(i) is called with positions taken from the list.
    ASSERT_EQ(index.size(), c.keys.size());
    for (size_t i = 0; i < c.keys.size(); ++i) {
      EXPECT_EQ(index.find(c.keys[i]), std::optional<size_t>(i));
      EXPECT_EQ(index.key(i), c.keys[i]);
    }
    for (const Key& k : c.absent) {
      EXPECT_EQ(index.find(k), std::nullopt) << key::to_string(k);
    }
  }
}

}  // namespace
}  // namespace morvane
