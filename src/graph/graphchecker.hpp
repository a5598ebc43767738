// The structure checks of a document: the page tree, then the destination name tree, then the
// outline tree, located from the main trailer. The first error ends the check.
#pragma once

#include "data/document.hpp"
#include "type/type.hpp"
#include "util/faults.hpp"

namespace morvane::graphchecker {

// The inferred types are accepted for the checking run's sake but not consulted. With a
// collector (--all-errors) every structure is checked and each fault is reported to it instead.
void check(const Document& doc, const Typemap& types, Faults* faults = nullptr);

}  // namespace morvane::graphchecker
