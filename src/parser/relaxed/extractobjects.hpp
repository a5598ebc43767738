// Reading every object that the cross-reference table declares.
#pragma once

#include <cstdint>
#include <functional>

#include "parser/relaxed/fetchcommon.hpp"

namespace morvane::extractobjects {

// Visits the table in key order; only the entry in effect of a key is ever read. Streams view
// their bytes in the input when its owner is given. `after_read`, when given, is called with
// the offset of each object read from the input itself (not from an object stream), once read.
void parseobjects(std::string_view input, BoundedInt length, const XrefTable& table,
                  Intervals<Key>& intervals, Document& document,
                  std::shared_ptr<const void> input_owner = nullptr,
                  const std::function<void(int64_t offset)>& after_read = {});

}  // namespace morvane::extractobjects
