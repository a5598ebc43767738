/*
 * Remembers the context in which an object's kind was asked for, storing equal places once.
 * Recording inserts a place only when the lookup misses, then links the key to it; reading joins
 * both halves into a context again.
 */
#include "type/askers.hpp"

#include <functional>
#include <string_view>
#include <type_traits>
#include <variant>

namespace morvane {

namespace {

// The shifted seed makes order count, so /A/B and /B/A normally hash differently.
size_t mix(size_t seed, size_t h) {
  return seed ^ (h + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2));
}

}  // namespace

size_t Askers::PlaceHash::operator()(const PlaceView& v) const {
  // Adding 1 keeps a position of the first alternative apart from no position, which starts at 0.
  size_t h = v.pos ? v.pos->index() + 1 : 0;
  if (v.pos) {
    std::visit(
        [&h](const auto& p) {
          using P = std::decay_t<decltype(p)>;
          if constexpr (std::is_same_v<P, PosFile>) {
            h = mix(h, std::hash<int64_t>{}(p.offset.value()));
          } else if constexpr (std::is_same_v<P, PosStream>) {
            h = mix(mix(h, KeyHash{}(p.key)), std::hash<int64_t>{}(p.offset.value()));
          } else {
            h = mix(mix(h, KeyHash{}(p.key)), std::hash<int64_t>{}(p.index.value()));
          }
        },
        *v.pos);
  }
  for (const EntryStep& step : v.entry.steps) {
    h = mix(h, step.index());
    std::visit(
        [&h](const auto& s) {
          if constexpr (std::is_same_v<std::decay_t<decltype(s)>, IndexStep>) {
            h = mix(h, std::hash<int64_t>{}(s.index));
          } else {
            h = mix(h, std::hash<std::string_view>{}(s.name));
          }
        },
        step);
  }
  return h;
}

void Askers::set(const Key& key, const Ctxt& c) {
  auto it = places_.find(PlaceView{c.pos, c.entry});
  if (it == places_.end()) {
    // The asking key goes into the Asker instead, so /Parent asked from two objects can share one
    // place.
    it = places_.insert(Ctxt{std::nullopt, c.pos, c.entry}).first;
  }
  by_key_[key] = Asker{c.key, &*it};
}

std::optional<Ctxt> Askers::get(const Key& key) const {
  const Asker* a = by_key_.get(key);
  if (a == nullptr) {
    return std::nullopt;
  }
  return Ctxt{a->object, a->place->pos, a->place->entry};
}

}  // namespace morvane
