// Classes of the graphics state parameter dictionary, of tiling and shading patterns and of
// the seven shading types.
#pragma once

#include "type/type.hpp"

namespace morvane::typesgraphic {

void register_graphic(Pool& pool);

}  // namespace morvane::typesgraphic
