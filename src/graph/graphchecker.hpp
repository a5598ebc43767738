// The structure checks of a document: the page tree, then the destination name tree, then the
// outline tree, located from the main trailer. The first error ends the check.
#pragma once

#include "data/document.hpp"
#include "type/type.hpp"

namespace morvane::graphchecker {

// The inferred types are accepted for the checking run's sake but not consulted.
void check(const Document& doc, const Typemap& types);

}  // namespace morvane::graphchecker
