// Classes of fonts: simple fonts (Type 1, standard 14, multiple master, TrueType, Type 3),
// their descriptors, embedded font files and encodings.
#pragma once

#include "type/type.hpp"

namespace morvane::typesfont {

void register_font(Pool& pool);

}  // namespace morvane::typesfont
