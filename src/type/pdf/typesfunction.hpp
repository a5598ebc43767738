// Classes of functions: sampled and PostScript calculator functions as streams, exponential
// and stitching functions as dictionaries.
#pragma once

#include "type/type.hpp"

namespace morvane::typesfunction {

void register_function(Pool& pool);

}  // namespace morvane::typesfunction
