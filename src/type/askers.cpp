/*
 * Stores, for each key, the context that asked for it, split into the asking object's key and a
 * shared place, and joins the two again on lookup. Setting a record first finds or adds the place,
 * then writes a small record into the table or, failing that, into the ordered map. Lookup tries
 * the table first, so a record there hides an older one in the map for the same key.
 */
#include "type/askers.hpp"

#include <algorithm>
#include <functional>
#include <stdexcept>
#include <string_view>
#include <type_traits>
#include <variant>

namespace morvane {

namespace {

// The shifted seed makes the result depend on order, so the same steps in another order normally
// hash differently.
size_t mix(size_t seed, size_t h) {
  return seed ^ (h + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2));
}

}  // namespace

size_t Askers::PlaceHash::operator()(const PlaceView& v) const {
  // Zero is left for a missing position; the first alternative starts at 1.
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

void Askers::reserve(size_t n) {
  if (n > by_num_.size()) {
    by_num_.resize(n);
  }
}

Askers::Asker* Askers::table_record(const Key& key, bool grow) {
  if (!key.is_object() || key.num < 0 || key.gen != 0) {
    return nullptr;
  }
  const auto num = static_cast<size_t>(key.num);
  // Numbers may run ahead of the objects recorded, but one huge number declared by a file must
  // not make a huge table.
  const size_t limit = 2 * (count_ + 1) + 1024;
  // With nothing recorded the limit is 1026: number 1025 may grow the table, 1026 goes to the map.
  // Since num is below limit, the resize never shrinks the table, but it can move records, so
  // earlier pointers into it become invalid.
  if (grow && num >= by_num_.size() && num < limit) {
    by_num_.resize(std::min(std::max(num + 1, by_num_.size() * 2), limit));
  }
  return num < by_num_.size() ? &by_num_[num] : nullptr;
}

const Askers::Asker* Askers::table_record(const Key& key) const {
  return const_cast<Askers&>(*this).table_record(key, false);
}

void Askers::set(const Key& key, const Ctxt& c) {
  auto it = places_.find(PlaceView{c.pos, c.entry});
  if (it == places_.end()) {
    // The check comes before any change, and keeps index + 1 within the 29-bit field.
    if (place_list_.size() >= Asker::kMaxPlaces) {
      throw std::length_error("Too many places of references");
    }
    const auto index = static_cast<uint32_t>(place_list_.size());
    it = places_.emplace(Ctxt{std::nullopt, c.pos, c.entry}, index).first;
    place_list_.push_back(&it->first);
  }
  Asker a;
  if (c.key) {
    a.num = c.key->num;
    a.gen = c.key->gen;
    a.kind = static_cast<uint32_t>(c.key->kind);
    a.has_object = 1;
  }
  a.place = it->second + 1;
  Asker* in_table = table_record(key, true);
  Asker& slot = in_table != nullptr ? *in_table : others_[key];
  // Replacing a record must not raise the count, which sets how far the table may grow.
  if (slot.place == 0) {
    ++count_;
  }
  slot = a;
}

std::optional<Ctxt> Askers::get(const Key& key) const {
  const Asker* a = table_record(key);
  if (a == nullptr || a->place == 0) {
    const auto it = others_.find(key);
    if (it == others_.end()) {
      return std::nullopt;
    }
    a = &it->second;
  }
  std::optional<Key> object;
  if (a->has_object != 0) {
    object = Key{static_cast<Key::Kind>(a->kind), a->num, a->gen};
  }
  const Ctxt& place = *place_list_[a->place - 1];
  return Ctxt{object, place.pos, place.entry};
}

}  // namespace morvane
