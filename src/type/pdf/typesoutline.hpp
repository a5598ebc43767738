// Classes of the document outline: the outline dictionary and its items, which lead to a
// destination, to an action or nowhere.
#pragma once

#include "type/type.hpp"

namespace morvane::typesoutline {

void register_outline(Pool& pool);

}  // namespace morvane::typesoutline
