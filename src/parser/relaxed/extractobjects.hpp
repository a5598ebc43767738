// Reading every object that the cross-reference table declares.
#pragma once

#include "parser/relaxed/fetchcommon.hpp"

namespace morvane::extractobjects {

// Visits the table in key order; only the entry in effect of a key is ever read. Streams view
// their bytes in the input when its owner is given.
void parseobjects(std::string_view input, BoundedInt length, const XrefTable& table,
                  Intervals<Key>& intervals, Document& document,
                  std::shared_ptr<const void> input_owner = nullptr);

}  // namespace morvane::extractobjects
