#include "util/printable.hpp"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace morvane {
namespace {

// Control bytes print as #xx, as in PDF names; everything printable (and every byte above 0x7F)
// is unchanged, so messages about ordinary names stay byte for byte as they were.
TEST(Printable, ControlBytesOfNamesEscaped) {
  const std::pair<std::string, std::string> cases[] = {
      {"Type", "Type"},
      {"A\x1b[2J", "A#1B[2J"},
      {std::string("a\0b", 3), "a#00b"},
      {"LF\nCR\rTab\t", "LF#0ACR#0DTab#09"},
      {"\x7f\x1f ~!#", "#7F#1F ~!#"},
      {"caf\xc3\xa9\x80\xff", "caf\xc3\xa9\x80\xff"},
      {"", ""},
  };
  for (const auto& [name, shown] : cases) {
    SCOPED_TRACE(shown);
    EXPECT_EQ(printable::name(name), shown);
  }
}

}  // namespace
}  // namespace morvane
