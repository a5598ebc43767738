// Generators of the classes of name trees and number trees: four classes per tree (root node,
// root leaf, inner node, leaf), named by a prefix and the tree's suffix.
#pragma once

#include <string>

#include "type/type.hpp"

namespace morvane::typestree {

// Registers nametreerootnode_S, nametreerootleaf_S, nametreenode_S and nametreeleaf_S for the
// suffix S, the leaves pairing a direct string key with a value of the given kind.
void register_nametree(Pool& pool, const std::string& suffix, const Kind& value);

// Registers numtreerootnode_S, numtreerootleaf_S, numtreenode_S and numtreeleaf_S for the
// suffix S, the leaves pairing a direct integer key with a value of the given kind.
void register_numtree(Pool& pool, const std::string& suffix, const Kind& value);

}  // namespace morvane::typestree
