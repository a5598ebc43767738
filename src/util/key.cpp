/*
 * Builds keys from bounded integers, compares them and writes them as text.
 */
#include "util/key.hpp"

#include <stdexcept>

namespace morvane::key {

Key make_0(BoundedInt n) {
  return Key::object(n.value(), 0);
}

Key make_gen(BoundedInt n, BoundedInt g) {
  // Read in its own statement because the evaluation order of call arguments is unspecified.
  const int64_t gen = g.value();
  return Key::object(n.value(), gen);
}

std::pair<int64_t, int64_t> get_obj_ref(const Key& k) {
  if (!k.is_object()) {
    throw std::logic_error("Internal error: invalid reference");
  }
  return {k.num, k.gen};
}

int compare(const Key& a, const Key& b) {
  const auto c = a <=> b;
  // Reduces the ordering to -1, 0 or 1.
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

std::string to_string(const Key& k) {
  switch (k.kind) {
    case Key::Kind::Trailer:
      return "trailer";
    case Key::Kind::Version:
      return "version";
    case Key::Kind::Object:
      break;
  }
  std::string s = std::to_string(k.num);
  // Generation 0 is left out, so "12" means generation 0.
  if (k.gen != 0) {
    s += " [" + std::to_string(k.gen) + "]";
  }
  return s;
}

std::string to_string_nosp(const Key& k) {
  // The trailer and version names contain no space already.
  if (!k.is_object()) {
    return to_string(k);
  }
  std::string s = std::to_string(k.num);
  if (k.gen != 0) {
    s += "_" + std::to_string(k.gen);
  }
  return s;
}

}  // namespace morvane::key
