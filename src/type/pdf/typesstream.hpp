// Classes common to every stream (length, filters) and the decode parameters of the filters,
// plus the object stream.
#pragma once

#include "type/type.hpp"

namespace morvane::typesstream {

void register_stream(Pool& pool);

}  // namespace morvane::typesstream
