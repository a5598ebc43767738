// Colour spaces: the families as arrays led by their name, and the parameter dictionaries
// and ICC profile streams they carry.
#pragma once

#include "type/type.hpp"

namespace morvane::typescolorspace {

void register_colorspace(Pool& pool);

}  // namespace morvane::typescolorspace
