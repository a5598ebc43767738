/*
 * Checks that a NameTable gives back the number stored with a listed name and nullopt for names it
 * was not given. One test fills a table from a list, then looks up that list and a second one of
 * near misses. The other covers a table with no names and one given the same name twice.
 */
#include "util/nametable.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace morvane {
namespace {

// Every listed name is found with its number, whatever its length (the hash reads different
// bytes below 4, below 8 and from 8 on), and names that share those bytes or differ only in the
// middle or in length are told apart.
TEST(NameTable, FindsExactlyTheListedNames) {
  const std::vector<std::string> listed = {"",
                                           "A",
                                           "AB",
                                           "Type",
                                           "Kids",
                                           "Parent",
                                           "MediaBox",
                                           "ResourcesX",
                                           "CIDSystemInfo",
                                           "ViewerPreferences",
                                           "AxxxxxxxxxxxxxxxxB",
                                           std::string("N\0ul", 4)};
  // The last entry is a single NUL byte, which must not pass for the listed empty name; its
  // explicit length keeps the constructor from stopping at the NUL.
  const std::vector<std::string> absent = {"B",
                                           "BA",
                                           "Typ",
                                           "Types",
                                           "type",
                                           "MediaBo",
                                           "MediaBoxes",
                                           "ResourcesY",
                                           "CIDSystemInfO",
                                           "ViewerPreference",
                                           "AxxxxxxxyxxxxxxxxB",
                                           std::string("N\0um", 4),
                                           std::string("\0", 1)};
  // The views point into the strings of listed, which must therefore stay unchanged while names is
  // in use.
  std::vector<std::pair<std::string_view, uint32_t>> names;
  for (size_t i = 0; i < listed.size(); ++i) {
    // Multiples of 7 keep a name's number apart from its position: "Type" at index 3 gets 21. The
    // empty name gets 0, so a stored 0 must still differ from nullopt.
    names.emplace_back(listed[i], static_cast<uint32_t>(i * 7));
  }
  const NameTable table(names);
  EXPECT_EQ(table.size(), listed.size());
  for (size_t i = 0; i < listed.size(); ++i) {
    EXPECT_EQ(table.find(listed[i]), std::optional<uint32_t>(i * 7)) << listed[i];
  }
  for (const std::string& name : absent) {
    EXPECT_EQ(table.find(name), std::nullopt) << name;
  }
}

TEST(NameTable, EmptyTableAndRepeatedNames) {
  EXPECT_EQ(NameTable().find(""), std::nullopt);
  EXPECT_EQ(NameTable().find("Type"), std::nullopt);
  // The first number given for a repeated name wins: "Type" keeps 1, the 3 is dropped, and size
  // counts two distinct names.
  const NameTable table({{"Type", 1}, {"Kids", 2}, {"Type", 3}});
  EXPECT_EQ(table.size(), 2U);
  EXPECT_EQ(table.find("Type"), std::optional<uint32_t>(1));
  EXPECT_EQ(table.find("Kids"), std::optional<uint32_t>(2));
}

}  // namespace
}  // namespace morvane
