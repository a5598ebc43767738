// Classes of actions: go-to, URI and named actions in detail, any other action through the
// base class that accepts undeclared entries.
#pragma once

#include "type/type.hpp"

namespace morvane::typesaction {

void register_action(Pool& pool);

}  // namespace morvane::typesaction
