// Ordered set of object keys, in the key order of every listing.
#pragma once

#include <set>

#include "util/key.hpp"

namespace morvane {

using Setkey = std::set<Key>;

}  // namespace morvane
