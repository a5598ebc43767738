// Classes of the page tree: the root, the inner nodes, the pages and the entries a page
// inherits from its ancestors.
#pragma once

#include "type/type.hpp"

namespace morvane::typespage {

void register_page(Pool& pool);

}  // namespace morvane::typespage
