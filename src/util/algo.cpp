/*
 * Prints integers in hexadecimal through a stack buffer with room for 16 digits.
 */
#include "util/algo.hpp"

#include <cstdio>

namespace morvane::algo {

std::string hex(int64_t v) {
  char buf[24];
  std::snprintf(buf, sizeof buf, "%llx", static_cast<unsigned long long>(v));
  return buf;
}

}  // namespace morvane::algo
