// Object keys: the trailer, the header version, or an indirect object by number and generation.
// Keys index the document store and order every listing.
#pragma once

#include <compare>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <utility>

#include "util/boundedint.hpp"

namespace morvane {

// 12 bytes: numbers and generations are bounded integers (32 bits) wherever they come from. The
// kind comes first, so the trailer and the version sort before every object. Every object key of
// that range is possible in a damaged file, which leaves no spare value to hold the kind in 8
// bytes.
struct Key {
  enum class Kind : uint8_t { Trailer, Version, Object };

  Kind kind = Kind::Trailer;
  int32_t num = 0;
  int32_t gen = 0;

  static constexpr Key trailer() { return Key{Kind::Trailer, 0, 0}; }

  static constexpr Key version() { return Key{Kind::Version, 0, 0}; }

  // A number or generation outside the 32-bit range is a program fault: std::logic_error.
  static constexpr Key object(int64_t n, int64_t g) {
    return Key{Kind::Object, checked(n), checked(g)};
  }

  bool is_object() const { return kind == Kind::Object; }

  // Trailer < Version < objects, objects by number then generation.
  friend constexpr auto operator<=>(const Key&, const Key&) = default;
  friend constexpr bool operator==(const Key&, const Key&) = default;

 private:
  static constexpr int32_t checked(int64_t v) {
    if (v < BoundedInt::kMin || v > BoundedInt::kMax) {
      throw std::logic_error("Internal error: key number out of range");
    }
    return static_cast<int32_t>(v);
  }
};

static_assert(sizeof(Key) == 12);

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
    return std::hash<int64_t>()(int64_t{k.num} * 65537 + k.gen) ^ static_cast<size_t>(k.kind);
  }
};

}  // namespace morvane
