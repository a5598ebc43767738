// Short constructors for building direct objects in tests.
#pragma once

#include <initializer_list>
#include <string>
#include <utility>

#include "data/dictops.hpp"
#include "data/directobject.hpp"

namespace morvane::testing {

inline Directobject null() {
  return Directobject{Null{}};
}

inline Directobject integer(int64_t v) {
  return Directobject{Int{BoundedInt::of_int64(v)}};
}

inline Directobject name(std::string n) {
  return Directobject{Name{std::move(n)}};
}

inline Directobject str(std::string s) {
  return Directobject{String{std::move(s)}};
}

inline Directobject ref(int64_t n, int64_t g = 0) {
  // The generation defaults to 0, so ref(5) refers to object 5, generation 0.
  return Directobject{Reference{Key::object(n, g)}};
}

inline Directobject array(std::initializer_list<Directobject> items) {
  // Elements of an initializer_list are const, so the items are copied into the vector, not moved.
  return Directobject{Array{std::vector<Directobject>(items)}};
}

inline Dictionary dict(std::initializer_list<std::pair<std::string, Directobject>> entries) {
  Dictionary d;
  for (const auto& [k, v] : entries) {
    // Entries go through dict_set one by one in the order written, so its rules for setting a key
    // apply here too.
    directobject::dict_set(d, k, v);
  }
  return d;
}

inline Directobject dict_object(
    std::initializer_list<std::pair<std::string, Directobject>> entries) {
  // Wraps the bare Dictionary so that it can be nested as a value in array or dict.
  return Directobject{dict(entries)};
}

}  // namespace morvane::testing
