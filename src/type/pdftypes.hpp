// The whole model of PDF object types: loads every definition module into a pool, and owns the
// common number and geometry aliases and the document-level classes (trailer, catalog, ...).
#pragma once

#include "type/type.hpp"

namespace morvane::pdftypes {

// Registers the common aliases (numbers, colours, matrices, rectangles).
void register_util(Pool& pool);

// Registers the whole model: the common aliases, each definition module, then the document
// structure with its destination name tree and page-label number tree.
void load_types(Pool& pool);

}  // namespace morvane::pdftypes
