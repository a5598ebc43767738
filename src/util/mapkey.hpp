// Ordered map keyed by object keys: iteration follows the key order of every listing.
#pragma once

#include <map>

#include "util/key.hpp"

namespace morvane {

template <typename V>
using Mapkey = std::map<Key, V>;

}  // namespace morvane
