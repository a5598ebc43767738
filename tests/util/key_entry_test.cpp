/*
 * Checks how keys sort, print and convert, how entry paths print, how selectors narrow as they
 * move along a path, and how Uniqueid numbers values. Each test builds its own values, so no state
 * passes between them. Text is compared exactly, so a change in a printer's format fails here.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

#include "util/entry.hpp"
#include "util/key.hpp"
#include "util/uniqueid.hpp"

namespace morvane {
namespace {

TEST(Key, OrderAndText) {
  std::vector<Key> keys = {Key::object(2, 0), Key::trailer(), Key::object(1, 5), Key::version(),
                           Key::object(1, 0)};
  // The input is out of order, so the texts show the sort: trailer, version, then objects by
  // number and, within a number, by generation.
  std::sort(keys.begin(), keys.end());
  std::vector<std::string> texts;
  for (const Key& k : keys) {
    texts.push_back(key::to_string(k));
  }
  EXPECT_EQ(texts, (std::vector<std::string>{"trailer", "version", "1", "1 [5]", "2"}));
  EXPECT_EQ(key::to_string(Key::object(12, 65535)), "12 [65535]");
  EXPECT_EQ(key::to_string_nosp(Key::object(12, 1)), "12_1");
  EXPECT_EQ(key::to_string_nosp(Key::object(12, 0)), "12");
  // The number decides before the generation: 10 beats 9 although 0 is below 3. The result must be
  // exactly 1, not just positive.
  EXPECT_EQ(key::compare(Key::object(10, 0), Key::object(9, 3)), 1);
  EXPECT_THROW(key::get_obj_ref(Key::trailer()), std::logic_error);
  EXPECT_EQ(key::get_obj_ref(Key::object(4, 2)), std::make_pair(int64_t{4}, int64_t{2}));
}

TEST(Entry, PathsPrintOutermostFirst) {
  EXPECT_EQ(entry::to_string(entry::empty()), "");
  EXPECT_EQ(entry::to_string(entry::make_name_key("Type")), "\\Type");
  const Entry kids = entry::append_index(entry::make_name("Kids"), 3);
  EXPECT_EQ(entry::to_string(entry::append_name(kids, "Type")), "/Kids[3]/Type");
  EXPECT_EQ(entry::to_string(entry::append_entry(kids, entry::make_name("Parent"))),
            "/Kids[3]/Parent");
}

// Names in a path show control bytes escaped, so a hostile key cannot steer the terminal.
TEST(Entry, ControlBytesInNamesPrintEscaped) {
  const Entry path = entry::append_name_key(entry::make_name("A\x1b[2J"), "LF\nname");
  EXPECT_EQ(entry::to_string(path), "/A#1B[2J\\LF#0Aname");
}

TEST(Entry, SelectorsMoveAndNormalise) {
  // The empty path selects the starting node at once, even with a longer path beside it.
  EXPECT_TRUE(entry::is_selected(entry::make_selector({entry::make_name("A"), entry::empty()})));
  const Selector s = entry::make_selector({entry::append_index(entry::make_name("A"), 0)});
  EXPECT_FALSE(entry::is_selected(s));
  // A[0] is two steps, so after the name alone the selector is still pending; index 0 completes
  // it.
  const Selector a = entry::move_to_name(s, "A");
  EXPECT_FALSE(entry::is_selected(a));
  EXPECT_EQ(entry::move_to_name(s, "B"), entry::no_selector());
  // A name and a name key are different steps, even with equal text.
  EXPECT_EQ(entry::move_to_name_key(s, "A"), entry::no_selector());
  const Selector a0 = entry::move_to_index(a, 0);
  EXPECT_TRUE(entry::is_selected(a0));
  // Selection covers the node itself, not what lies below it.
  EXPECT_FALSE(entry::is_selected(entry::move_to_index(a0, 0)));
  // A shorter path selects its node and hides the longer one below it.
  const Selector both =
      entry::make_selector({entry::make_name("A"), entry::append_name(entry::make_name("A"), "B")});
  EXPECT_FALSE(entry::is_selected(entry::move_to_name(entry::move_to_name(both, "A"), "B")));
}

TEST(Uniqueid, DenseInOrderOfFirstRequest) {
  Uniqueid<std::string> ids;
  EXPECT_EQ(ids.id("a"), 0U);
  EXPECT_EQ(ids.id("b"), 1U);
  EXPECT_EQ(ids.id("a"), 0U);
}

}  // namespace
}  // namespace morvane
