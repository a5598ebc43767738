// A mutable set of bounded integers (offsets already visited, for instance).
#pragma once

#include <set>

#include "util/boundedint.hpp"

namespace morvane {

class Intset {
 public:
  bool mem(BoundedInt x) const { return set_.contains(x.value()); }

  // False, and no change, when x is already present.
  bool add(BoundedInt x) { return set_.insert(x.value()).second; }

 private:
  std::set<int64_t> set_;
};

}  // namespace morvane
