// Object keys: the trailer, the header version, or an indirect object by number and generation.
// Keys index the document store and order every listing.
#pragma once

#include <compare>
#include <cstdint>
#include <string>
#include <utility>

#include "util/boundedint.hpp"

namespace morvane {

struct Key {
  enum class Kind : uint8_t { Trailer, Version, Object };

  Kind kind = Kind::Trailer;
  int64_t num = 0;
  int64_t gen = 0;

  static constexpr Key trailer() { return Key{Kind::Trailer, 0, 0}; }

  static constexpr Key version() { return Key{Kind::Version, 0, 0}; }

  static constexpr Key object(int64_t n, int64_t g) { return Key{Kind::Object, n, g}; }

  bool is_object() const { return kind == Kind::Object; }

  // Trailer < Version < objects, objects by number then generation.
  friend constexpr auto operator<=>(const Key&, const Key&) = default;
  friend constexpr bool operator==(const Key&, const Key&) = default;
};

namespace key {

Key make_0(BoundedInt n);
// The generation is converted first, then the number.
Key make_gen(BoundedInt n, BoundedInt g);

inline Key make_gen_i(int64_t n, int64_t g) {
  return Key::object(n, g);
}

// Throws std::logic_error "Internal error: invalid reference" for the trailer or version key.
std::pair<int64_t, int64_t> get_obj_ref(const Key& k);

int compare(const Key& a, const Key& b);
// "trailer", "version", "12" or "12 [1]".
std::string to_string(const Key& k);
// "trailer", "version", "12" or "12_1".
std::string to_string_nosp(const Key& k);

}  // namespace key

struct KeyHash {
  size_t operator()(const Key& k) const noexcept {
    return std::hash<int64_t>()(k.num * 65537 + k.gen) ^ static_cast<size_t>(k.kind);
  }
};

}  // namespace morvane
