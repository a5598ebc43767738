// Classes of external objects: form XObjects and images in their roles of normal image,
// stencil mask and soft mask.
#pragma once

#include "type/type.hpp"

namespace morvane::typesxobject {

void register_xobject(Pool& pool);

}  // namespace morvane::typesxobject
