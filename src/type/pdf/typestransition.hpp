// Classes of page transitions, one per family of transition styles sharing the same
// parameters.
#pragma once

#include "type/type.hpp"

namespace morvane::typestransition {

void register_transition(Pool& pool);

}  // namespace morvane::typestransition
