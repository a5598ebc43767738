/*
 * Checks the cross-reference table: how repeated declarations of one key are ordered, how lookups,
 * walks and the text listing show them, and what comparing two tables or cleaning up zero offsets
 * reports. Small builders turn plain integers into keys and entries, and each test fills its own
 * tables through xref::add, so no state passes between tests. Most expectations are exact lists or
 * strings, so a change of wording or order in the library shows up here. One test instead replays
 * random adds against a simple map of lists.
 */
#include "data/xref.hpp"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "util/errors.hpp"

namespace morvane {
namespace {

XrefEntry in_use(int64_t offset) {
  return xref::make_value(BoundedInt::of_int64(offset), InUse{});
}

XrefEntry free_entry(int64_t next) {
  return xref::make_value(BoundedInt::of_int64(next), Free{});
}

// The index goes into the value and the stream into the kind, the reverse of the argument order:
// compressed(10, 2) is listed as "in (10, 0) [at 2]".
XrefEntry compressed(int64_t stream, int64_t index) {
  return xref::make_value(BoundedInt::of_int64(index), Compressed{BoundedInt::of_int64(stream)});
}

Key obj(int64_t n, int64_t g = 0) {
  return Key::object(n, g);
}

// The first declaration stays in front and each later one goes directly behind it, so adding 1234,
// 20 and a free entry gives 1234, free, 20.
TEST(Xref, LaterDeclarationsAreShadowed) {
  XrefTable t = xref::create();
  xref::add(t, obj(5), in_use(1234));
  xref::add(t, obj(5), in_use(20));
  xref::add(t, obj(5), free_entry(0));
  xref::add(t, obj(7), free_entry(0));
  EXPECT_EQ(xref::find_list(t, obj(5)),
            (std::vector<XrefEntry>{in_use(1234), free_entry(0), in_use(20)}));
  EXPECT_EQ(xref::find(t, obj(5), "unused"), in_use(1234));
  // A star marks a shadowed entry. The totals count shadowed entries too: three under object 5 and
  // one under object 7 make 4, and one of the 2 free ones is shadowed.
  EXPECT_EQ(xref::to_string(t),
            "(5, 0) at 1234 [0x4d2]\n"
            "*(5, 0) [not used, next is 0]\n"
            "*(5, 0) at 20 [0x14]\n"
            "(7, 0) [not used, next is 0]\n"
            "\n4 object(s) in total\n2 free object(s)\n0 compressed object(s)\n"
            "2 shadowed object(s)\n");

  int shadowed = 0;
  // The flag is set for entries behind the front of their list. The accumulator result is dropped;
  // only the captured counter is checked.
  xref::fold_all(
      [&shadowed](const Key&, const XrefEntry&, bool s, int acc) {
        shadowed += s ? 1 : 0;
        return acc + 1;
      },
      t, 0);
  EXPECT_EQ(shadowed, 2);
}

// The flat table against the plain model of the listing (a map of lists, each later declaration
// inserted second), over sections declared out of order, repeated keys, and reads between adds.
TEST(Xref, MatchesTheListModel) {
  // The fixed seed gives the same sequence on each run, so a failing round can be reproduced.
  std::mt19937 random(17);
  for (int round = 0; round < 50; ++round) {
    SCOPED_TRACE(round);
    XrefTable t;
    std::map<Key, std::vector<XrefEntry>> model;
    const int sections = 1 + static_cast<int>(random() % 4);
    for (int s = 0; s < sections; ++s) {
      const int count = static_cast<int>(random() % 40);
      // An ascending section never repeats an object number within itself. The other sort draws
      // from 30 numbers and 2 generations, so repeats and out-of-order keys are common.
      const bool ascending = random() % 2 == 0;
      const int64_t first = random() % 30;
      for (int i = 0; i < count; ++i) {
        const int64_t num = ascending ? first + i : static_cast<int64_t>(random() % 30);
        const Key k = obj(num, static_cast<int64_t>(random() % 2));
        const XrefEntry e = in_use(static_cast<int64_t>(random() % 1000));
        xref::add(t, k, e);
        auto& l = model[k];
        // The empty case needs its own branch, because begin() + 1 on an empty vector is
        // undefined.
        l.insert(l.empty() ? l.end() : l.begin() + 1, e);
      }
      // A lookup between sections must leave the table fit for further adds; the checks after the
      // loop would show a lost or misplaced entry.
      if (random() % 2 == 0) {
        EXPECT_EQ(xref::mem(t, obj(3)), model.contains(obj(3)));
      }
    }
    std::vector<std::pair<Key, XrefEntry>> expected;
    // The map walks its keys in order, so the expected list also fixes the order of iter_all:
    // ascending keys, front entry first.
    for (const auto& [k, l] : model) {
      EXPECT_EQ(xref::find_list(t, k), l);
      EXPECT_EQ(xref::find(t, k, "unused"), l.front());
      for (const XrefEntry& e : l) {
        expected.emplace_back(k, e);
      }
    }
    std::vector<std::pair<Key, XrefEntry>> listed;
    xref::iter_all([&listed](const Key& k, const XrefEntry& e) { listed.emplace_back(k, e); }, t);
    EXPECT_EQ(listed, expected);
    size_t lists = 0;
    xref::iter([&lists](const Key&, std::span<const XrefEntry>) { ++lists; }, t);
    EXPECT_EQ(lists, model.size());
  }
}

TEST(Xref, Listing) {
  EXPECT_EQ(xref::to_string(xref::create()),
            "\n0 object(s) in total\n0 free object(s)\n0 compressed object(s)\n"
            "0 shadowed object(s)\n");

  XrefTable t;
  // Object 12 is added before object 3 to show that the listing follows key order, not the order
  // of adds.
  xref::add(t, obj(12, 1), in_use(15));
  xref::add(t, obj(3), compressed(10, 2));
  xref::add(t, obj(3), free_entry(4));
  EXPECT_EQ(xref::to_string(t),
            "(3, 0) in (10, 0) [at 2]\n"
            "*(3, 0) [not used, next is 4]\n"
            "(12, 1) at 15 [0xf]\n"
            "\n3 object(s) in total\n1 free object(s)\n1 compressed object(s)\n"
            "1 shadowed object(s)\n");
}

TEST(Xref, FindUnknownKey) {
  XrefTable t;
  EXPECT_THROW(xref::add(t, Key::trailer(), in_use(1)), std::logic_error);
  EXPECT_FALSE(xref::mem(t, Key::trailer()));
  EXPECT_FALSE(xref::mem(t, obj(9)));
  EXPECT_TRUE(xref::find_list(t, obj(9)).empty());
  try {
    xref::find(t, obj(9, 2), "Object not found");
    // Without this, a find that returned normally would let the test pass.
    FAIL() << "no error";
  } catch (const PDFError& e) {
    EXPECT_EQ(e.render(), "PDF error : Object not found in object 9 [2] !\n");
  }
}

TEST(Xref, Compare) {
  using Entries = std::vector<std::pair<Key, XrefEntry>>;

  // A case without an error expects compare to return normally.
  struct Case {
    const char* what;
    Entries found;
    Entries declared;
    std::optional<std::string> error;
  };

  // The offset at the end of a message comes from the found table, and the stated position from
  // the declared one: 15 against 100 in the "other offset" case. A declared object that was not
  // found has only its declared offset, 300, to show. Two declarations are refused even when both
  // agree with the found offset.
  const Case cases[] = {
      {"same table",
       {{obj(1), in_use(15)}, {obj(2), in_use(40)}},
       {{obj(1), in_use(15)}, {obj(2), in_use(40)}},
       std::nullopt},
      {"object 0: only the kinds must match",
       {{obj(0, 65535), free_entry(3)}},
       {{obj(0, 65535), free_entry(0)}},
       std::nullopt},
      {"object 0 of another kind",
       {{obj(0), in_use(9)}},
       {{obj(0), free_entry(0)}},
       "PDF error : Xref table states position 0, which does not match in object 0 at offset 9 "
       "[0x9] in file !\n"},
      {"object missing from the declared table",
       {{obj(1), in_use(15)}},
       {},
       "PDF error : Xref table does not contain object in object 1 at offset 15 [0xf] in file !\n"},
      {"several declarations",
       {{obj(1), in_use(15)}},
       {{obj(1), in_use(15)}, {obj(1), in_use(15)}},
       "PDF error : Xref table does not match position of object in object 1 at offset 15 [0xf] "
       "in file !\n"},
      {"other offset",
       {{obj(1), in_use(15)}},
       {{obj(1), in_use(100)}},
       "PDF error : Xref table states position 100, which does not match in object 1 at offset 15 "
       "[0xf] in file !\n"},
      {"declared object that does not exist",
       {{obj(1), in_use(15)}},
       {{obj(1), in_use(15)}, {obj(4, 1), in_use(300)}},
       "PDF error : Xref table contains object that does not exist in object 4 [1] at offset 300 "
       "[0x12c] in file !\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    XrefTable found;
    XrefTable declared;
    for (const auto& [k, e] : c.found) {
      xref::add(found, k, e);
    }
    for (const auto& [k, e] : c.declared) {
      xref::add(declared, k, e);
    }
    std::optional<std::string> error;
    try {
      xref::compare(found, declared);
    } catch (const PDFError& e) {
      error = e.render();
    }
    EXPECT_EQ(error, c.error);
  }
}

// Only an in-use entry at offset 0 is rewritten. A compressed entry with index 0 and a free entry
// with next 0 hold the same number but must stay as they are.
TEST(Xref, CleanupZeroOffsets) {
  XrefTable t;
  xref::add(t, obj(1), in_use(1));
  xref::add(t, obj(2, 3), in_use(0));
  xref::add(t, obj(3), compressed(5, 0));
  xref::add(t, obj(3), free_entry(0));
  testing::internal::CaptureStderr();
  xref::cleanup_zero_offsets(t);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "Warning : in-use object 2 [3] is at offset 0, it should be marked as free instead\n");
  EXPECT_EQ(xref::find_list(t, obj(1)), std::vector<XrefEntry>{in_use(1)});
  EXPECT_EQ(xref::find_list(t, obj(2, 3)), std::vector<XrefEntry>{free_entry(0)});
  EXPECT_EQ(xref::find_list(t, obj(3)), (std::vector<XrefEntry>{compressed(5, 0), free_entry(0)}));
  // The first two lines are 18 and 29 characters long with their newlines, 47 together.
  EXPECT_EQ(xref::to_string(t).substr(0, 47), "(1, 0) at 1 [0x1]\n(2, 3) [not used, next is 0]\n");
}

}  // namespace
}  // namespace morvane
