/*
 * Checks the two text reports on which bytes of a file belong to recorded objects and which do
 * not. Each case records key ranges in an Intervals map, then passes the map and the raw input to
 * intervals_text, which lists ranges and holes, and to holes_text, which lists holes with their
 * bytes. The last test calls dump_hole directly on single stretches of input.
 */
#include "stats/holes.hpp"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace morvane {
namespace {

// Both ends are inclusive: {0, 3} covers four bytes.
struct Range {
  int64_t first;
  int64_t last;
  int num;
};

// In the junk case the object ends at 3, so the hole runs from 4 to 8: five bytes, the line feed
// included.
struct Case {
  const char* what;
  std::string input;
  std::vector<Range> ranges;
  std::string loc;
  std::string holes;
};

TEST(Holes, LocationAndHolesDumps) {
  const std::vector<Case> cases = {
      {"only line feeds and comments between objects",
       "AAAA\n% a comment\nBBBB\n\n",
       {{0, 3, 1}, {17, 20, 2}},
       "[0x0 -> 0x3 = 0x4 bytes] = 1\n[0x11 -> 0x14 = 0x4 bytes] = 2\n",
       ""},
      {"adjacent objects",
       "AAAABBBB",
       {{0, 3, 1}, {4, 7, 2}},
       "[0x0 -> 0x3 = 0x4 bytes] = 1\n[0x4 -> 0x7 = 0x4 bytes] = 2\n",
       ""},
      {"garbage at the end",
       "AAAA\njunk",
       {{0, 3, 1}},
       "[0x0 -> 0x3 = 0x4 bytes] = 1\n*Hole of 5 (0x5) bytes at 4 [0x4] :\n",
       "*Hole of 5 (0x5) bytes at 4 [0x4] :\n\njunk\n"},
      {"garbage between objects, generation shown",
       "A x B",
       {{0, 0, 1}, {4, 4, 2}},
       "[0x0 -> 0x0 = 0x1 bytes] = 1\n*Hole of 3 (0x3) bytes at 1 [0x1] :\n[0x4 -> 0x4 = 0x1 "
       "bytes] = 2\n",
       "*Hole of 3 (0x3) bytes at 1 [0x1] :\n x \n"},
      {"two objects at one offset",
       "AAAA BBBB",
       {{0, 3, 1}, {0, 8, 2}},
       "*Hole of 9 (0x9) bytes at 0 [0x0] :\n",
       "*Hole of 9 (0x9) bytes at 0 [0x0] :\nAAAA BBBB\n"},
      {"nothing recorded, blank file", "\n\n", {}, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Intervals<Key> intervals;
    // Two ranges that both start at 0 cancel out: neither is listed, and all 9 bytes become one
    // hole.
    for (const Range& r : c.ranges) {
      intervals.add(Interval{BoundedInt::of_int64(r.first), BoundedInt::of_int64(r.last)},
                    Key::object(r.num, 0));
    }
    EXPECT_EQ(holes::intervals_text(intervals, c.input), c.loc);
    EXPECT_EQ(holes::holes_text(intervals, c.input), c.holes);
  }
}

TEST(Holes, GenerationInLabel) {
  Intervals<Key> intervals;
  // A default BoundedInt serves as 0. Generation 1 is printed in brackets, while generation 0
  // leaves no mark in the cases above.
  intervals.add(Interval{BoundedInt(), BoundedInt::of_int(2)}, Key::object(12, 1));
  intervals.add(Interval{BoundedInt::of_int(3), BoundedInt::of_int(3)}, Key::trailer());
  EXPECT_EQ(holes::intervals_text(intervals, "abcd"),
            "[0x0 -> 0x2 = 0x3 bytes] = 12 [1]\n[0x3 -> 0x3 = 0x1 bytes] = trailer\n");
}

TEST(Holes, DumpHoleIsEmptyForBlanksAndComments) {
  struct HoleCase {
    const char* what;
    std::string input;
    std::string out;
  };

  // One byte that is neither blank nor comment brings the whole hole back, its blanks included.
  // The NUL case passes its length because a plain literal would end at its first byte.
  const std::vector<HoleCase> cases = {
      {"blanks", " \r\n\t\f", ""},
      {"comment without line end", "% note", ""},
      {"a number", " 12 ", " 12 "},
      {"NUL and a lone CR", std::string("\0 \r ", 4), ""},
      {"a keyword", "\nendobj\n", "\nendobj\n"},
  };
  for (const HoleCase& c : cases) {
    SCOPED_TRACE(c.what);
    // The end is the size, one past the last byte, unlike the inclusive ranges above.
    EXPECT_EQ(holes::dump_hole(c.input, BoundedInt(),
                               BoundedInt::of_int64(static_cast<int64_t>(c.input.size()))),
              c.out);
  }
}

}  // namespace
}  // namespace morvane
