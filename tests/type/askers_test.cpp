#include "type/askers.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <utility>
#include <vector>

namespace morvane {
namespace {

// Askers give back every context as it was recorded, whatever the places the contexts share,
// and the last one recorded for an object.
TEST(Askers, GiveBackTheContextRecordedLast) {
  const Ctxt parent_of_4 = errors::make_ctxt_name(Key::object(4, 0), "Parent");
  const Ctxt parent_of_6 = errors::make_ctxt_name(Key::object(6, 0), "Parent");
  const Ctxt kid_of_3 =
      errors::ctxt_append_index(errors::make_ctxt_name(Key::object(3, 0), "Kids"), 0);
  Ctxt in_stream =
      errors::make_ctxt_pos(errors::make_pos_stream(Key::object(9, 0), BoundedInt::of_int(12)));
  in_stream.key = Key::object(8, 0);
  Ctxt elsewhere_in_stream = in_stream;
  elsewhere_in_stream.pos = errors::make_pos_stream(Key::object(9, 0), BoundedInt::of_int(40));

  Askers askers;
  askers.reserve(4);
  const std::vector<std::pair<Key, Ctxt>> recorded = {
      {Key::object(5, 0), kid_of_3},
      {Key::object(5, 0), parent_of_4},
      {Key::object(7, 0), parent_of_6},
      {Key::object(1000, 0), in_stream},
      {Key::object(1001, 0), elsewhere_in_stream},
      {Key::trailer(), errors::ctxt_none},
      // Beside the table by number: another generation of a recorded number, a far number.
      {Key::object(5, 1), kid_of_3},
      {Key::object(2000000000, 0), parent_of_6},
      {Key::object(2000000000, 0), parent_of_4},
  };
  for (const auto& [key, c] : recorded) {
    askers.set(key, c);
  }
  const std::vector<std::pair<Key, std::optional<Ctxt>>> expected = {
      {Key::object(5, 0), parent_of_4},    {Key::object(7, 0), parent_of_6},
      {Key::object(1000, 0), in_stream},   {Key::object(1001, 0), elsewhere_in_stream},
      {Key::trailer(), errors::ctxt_none}, {Key::object(6, 0), std::nullopt},
      {Key::object(5, 1), kid_of_3},       {Key::object(2000000000, 0), parent_of_4},
      {Key::object(5, 2), std::nullopt},   {Key::object(2000000000, 1), std::nullopt},
  };
  for (const auto& [key, want] : expected) {
    SCOPED_TRACE(key::to_string(key));
    EXPECT_EQ(askers.get(key), want);
  }
}

}  // namespace
}  // namespace morvane
