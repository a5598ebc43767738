// Classes of annotations (text and link in detail), with their borders, border styles and
// appearance dictionaries.
#pragma once

#include "type/type.hpp"

namespace morvane::typesannot {

void register_annot(Pool& pool);

}  // namespace morvane::typesannot
