// The PDF model for the fuzz targets that infer types. A faulty definition of the model is an
// UnexpectedError like a bad input's failures, so the model is checked once, apart, before any
// input: a failure there stops the fuzzer at once.
#pragma once

#include <cstdlib>

#include "type/typechecker.hpp"

namespace morvane::fuzz {

inline const TypeContext& model() {
  static const TypeContext ctx = [] {
    try {
      return typechecker::init();
    } catch (...) {
      std::abort();
    }
  }();
  return ctx;
}

}  // namespace morvane::fuzz
