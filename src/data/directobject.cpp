/*
 * Keeps a dictionary's entries in slots in insertion order, searched one by one while few and
 * through an ordered index from key to slot number once there are more than kIndexFrom. A set runs
 * lookup, then store, which must see the dictionary unchanged because it reuses the slot and index
 * position found. Removal from an indexed dictionary leaves a null slot that the index no longer
 * names, until compact drops it. The typed accessors then turn a Directobject into a plain value,
 * or throw PDFError with the caller's message and context.
 */
#include "data/directobject.hpp"

#include <algorithm>
#include <stdexcept>

namespace morvane {

Dictionary::Dictionary(const Dictionary& other)
    : slots_(other.slots_),
      index_(other.index_ ? std::make_unique<Index>(*other.index_) : nullptr) {}

Dictionary& Dictionary::operator=(const Dictionary& other) {
  if (this != &other) {
    // The copy is made first, so if it throws, this dictionary still has its old content.
    Dictionary copy(other);
    *this = std::move(copy);
  }
  return *this;
}

Dictionary::~Dictionary() = default;

Dictionary::Dictionary(Dictionary&& other) noexcept
    : slots_(std::move(other.slots_)), index_(std::move(other.index_)) {
  // The move has already emptied other's index; clearing the slots too leaves an empty unindexed
  // dictionary, not leftover slots that a linear search would take as live.
  other.slots_.clear();
}

Dictionary& Dictionary::operator=(Dictionary&& other) noexcept {
  if (this != &other) {
    slots_ = std::move(other.slots_);
    index_ = std::move(other.index_);
    other.slots_.clear();
  }
  return *this;
}

std::optional<size_t> Dictionary::slot_of(std::string_view key) const {
  if (index_) {
    const auto it = index_->find(key);
    if (it == index_->end()) {
      return std::nullopt;
    }
    return it->second;
  }
  // Unindexed dictionaries hold no removed slots, so every slot is live.
  for (size_t i = 0; i < slots_.size(); ++i) {
    if (slots_[i].first == key) {
      return i;
    }
  }
  return std::nullopt;
}

const Directobject* Dictionary::find(std::string_view key) const {
  const auto slot = slot_of(key);
  return slot ? &slots_[*slot].second : nullptr;
}

Dictionary::Lookup Dictionary::lookup(std::string_view key) {
  if (!index_) {
    // Without an index the hint is an empty iterator, so store may use it only when index_ is set.
    return Lookup{slot_of(key), {}};
  }
  // One search serves both outcomes: the position is either the key's own entry, for removal, or
  // the place where a new one belongs.
  const auto it = index_->lower_bound(key);
  if (it != index_->end() && it->first == key) {
    return Lookup{it->second, it};
  }
  return Lookup{std::nullopt, it};
}

void Dictionary::set(ShortString key, Directobject value) {
  // The lookup has to finish before the key is moved away in the next call.
  const Lookup at = lookup(key);
  store(at, std::move(key), std::move(value));
}

void Dictionary::store(const Lookup& at, ShortString key, Directobject value) {
  if (value.is<Null>()) {
    if (!at.slot) {
      return;
    }
    if (!index_) {
      slots_.erase_at(*at.slot);
      return;
    }
    index_->erase(at.hint);
    // Erasing the slot would shift the later ones and make their numbers in the index wrong, so it
    // is only blanked.
    slots_[*at.slot] = DictEntry{};
    // Removed slots are those the index no longer names.
    const size_t dead = slots_.size() - index_->size();
    // Compacting waits until removed slots outnumber both the live entries and kIndexFrom, which
    // spreads its cost over many removals. With 40 live entries, the 41st removed slot triggers it
    // if kIndexFrom is below 41.
    if (dead > index_->size() && dead > kIndexFrom) {
      compact();
    }
    return;
  }
  if (at.slot) {
    // The slot number does not change, so the index stays right and the key keeps its place in the
    // order.
    slots_[*at.slot].second = std::move(value);
    return;
  }
  if (index_) {
    // The current slot count is the number the new entry is about to get, so this comes before the
    // append, and before the key is moved.
    index_->emplace_hint(at.hint, key, slots_.size());
  }
  if (slots_.capacity() == 0) {
    // One allocation for the usual small dictionary; shrink_to_fit trims it once complete.
    slots_.reserve(8);
  }
  slots_.emplace_back(std::move(key), std::move(value));
  if (!index_ && slots_.size() > kIndexFrom) {
    build_index();
  }
}

// Moves the entries in as they stand, without looking for nulls or repeated keys: the caller must
// pass distinct keys with non-null values.
Dictionary Dictionary::of_entries(std::span<DictEntry> entries) {
  Dictionary d;
  d.slots_.reserve(entries.size());
  for (DictEntry& e : entries) {
    d.slots_.emplace_back(std::move(e));
  }
  if (d.slots_.size() > kIndexFrom) {
    d.build_index();
  }
  return d;
}

void Dictionary::reserve(size_t n) {
  slots_.reserve(n);
}

void Dictionary::shrink_to_fit() {
  if (index_ && slots_.size() != index_->size()) {
    compact();
  }
  slots_.shrink_to_fit();
}

std::vector<const DictEntry*> Dictionary::sorted() const {
  std::vector<const DictEntry*> out;
  out.reserve(size());
  // The index is already in key order and names live slots only, so no sort is needed.
  if (index_) {
    for (const auto& [key, slot] : *index_) {
      out.push_back(&slots_[slot]);
    }
    return out;
  }
  for (const DictEntry& e : *this) {
    out.push_back(&e);
  }
  // Keys are unique, so the order is total; keys compare bytes as unsigned.
  std::sort(out.begin(), out.end(),
            [](const DictEntry* a, const DictEntry* b) { return a->first < b->first; });
  return out;
}

void Dictionary::build_index() {
  index_ = std::make_unique<Index>();
  for (size_t i = 0; i < slots_.size(); ++i) {
    if (!slots_[i].second.is<Null>()) {
      index_->emplace(slots_[i].first, i);
    }
  }
}

// Dropping slots renumbers those behind them, so the old index cannot be kept: it is rebuilt, or
// discarded when few enough entries remain for a linear search.
void Dictionary::compact() {
  slots_.erase_if([](const DictEntry& e) { return e.second.is<Null>(); });
  if (slots_.size() > kIndexFrom) {
    build_index();
  } else {
    index_.reset();
  }
}

// Stored order does not count. With equal sizes and unique keys, finding each entry of a in b is
// enough.
bool operator==(const Dictionary& a, const Dictionary& b) {
  if (a.size() != b.size()) {
    return false;
  }
  return std::all_of(a.begin(), a.end(), [&b](const DictEntry& e) {
    const Directobject* other = b.find(e.first);
    return other != nullptr && *other == e.second;
  });
}

namespace directobject {

namespace {

// Far above what any parser builds; deeper values can only come from a program fault.
constexpr int kDepthGuard = 4 * kMaxDepth;

[[noreturn]] void fail(std::string_view message, const Ctxt& ctxt) {
  throw PDFError(std::string(message), ctxt);
}

// The shared rule of the typed accessors: Null takes the default, a wrong variant fails.
template <typename T, typename Get>
T access(std::optional<T> default_value, std::string_view message, const Ctxt& ctxt,
         const Directobject& o, Get get) {
  // A null without a default goes on to get and is refused there like any other wrong type.
  if (o.is<Null>() && default_value) {
    return std::move(*default_value);
  }
  std::optional<T> v = get(o);
  if (!v) {
    fail(message, ctxt);
  }
  return std::move(*v);
}

}  // namespace

void check_depth(int depth) {
  if (depth > kDepthGuard) {
    throw std::logic_error("Internal error: object nested too deeply");
  }
}

bool get_bool(std::optional<bool> default_value, std::string_view message, const Ctxt& ctxt,
              const Directobject& o) {
  return access(default_value, message, ctxt, o, [](const Directobject& x) -> std::optional<bool> {
    if (const auto* b = x.as<Bool>()) {
      return b->value;
    }
    return std::nullopt;
  });
}

namespace {

std::optional<BoundedInt> int_of(const Directobject& x) {
  if (const auto* i = x.as<Int>()) {
    return i->value;
  }
  return std::nullopt;
}

template <typename Test>
BoundedInt get_int_if(std::optional<BoundedInt> default_value, std::string_view message,
                      const Ctxt& ctxt, const Directobject& o, Test test) {
  // The test also applies to the default: get_positive_int with default 0 fails on a null.
  const BoundedInt v = access(default_value, message, ctxt, o, int_of);
  if (!test(v)) {
    fail(message, ctxt);
  }
  return v;
}

}  // namespace

BoundedInt get_int(std::optional<BoundedInt> default_value, std::string_view message,
                   const Ctxt& ctxt, const Directobject& o) {
  return access(default_value, message, ctxt, o, int_of);
}

BoundedInt get_positive_int(std::optional<BoundedInt> default_value, std::string_view message,
                            const Ctxt& ctxt, const Directobject& o) {
  return get_int_if(default_value, message, ctxt, o, [](BoundedInt v) { return v.value() > 0; });
}

BoundedInt get_nonnegative_int(std::optional<BoundedInt> default_value, std::string_view message,
                               const Ctxt& ctxt, const Directobject& o) {
  return get_int_if(default_value, message, ctxt, o, [](BoundedInt v) { return v.value() >= 0; });
}

std::string get_string(std::optional<std::string> default_value, std::string_view message,
                       const Ctxt& ctxt, const Directobject& o) {
  return access(std::move(default_value), message, ctxt, o,
                [](const Directobject& x) -> std::optional<std::string> {
                  if (const auto* s = x.as<String>()) {
                    return s->bytes.str();
                  }
                  return std::nullopt;
                });
}

std::string get_name(std::optional<std::string> default_value, std::string_view message,
                     const Ctxt& ctxt, const Directobject& o) {
  return access(std::move(default_value), message, ctxt, o,
                [](const Directobject& x) -> std::optional<std::string> {
                  if (const auto* n = x.as<Name>()) {
                    return n->name.str();
                  }
                  return std::nullopt;
                });
}

Key get_reference(std::optional<Key> default_value, std::string_view message, const Ctxt& ctxt,
                  const Directobject& o) {
  return access(default_value, message, ctxt, o, [](const Directobject& x) -> std::optional<Key> {
    if (const auto* r = x.as<Reference>()) {
      return r->key;
    }
    return std::nullopt;
  });
}

Dictionary get_dict(std::optional<Dictionary> default_value, std::string_view message,
                    const Ctxt& ctxt, const Directobject& o) {
  if (const auto* d = o.as<Dictionary>()) {
    return *d;
  }
  if (o.is<Null>() && default_value) {
    return std::move(*default_value);
  }
  fail(message, ctxt);
}

// Returns a reference into o instead of a copy, so it must not be used after o changes or ends;
// with nothing to refer to for a null, it takes no default.
const Dictionary& get_dict_ref(std::string_view message, const Ctxt& ctxt, const Directobject& o) {
  if (const auto* d = o.as<Dictionary>()) {
    return *d;
  }
  fail(message, ctxt);
}

std::vector<Directobject> get_array(std::optional<std::vector<Directobject>> default_value,
                                    std::string_view message, const Ctxt& ctxt,
                                    const Directobject& o, bool accept_one,
                                    std::optional<size_t> length) {
  std::vector<Directobject> out;
  if (const auto* a = o.as<Array>()) {
    out = a->items;
  } else if (o.is<Null>() && default_value) {
    out = std::move(*default_value);
  } else if (accept_one) {
    // A null without a default also lands here and becomes a one-item list holding null.
    out.push_back(o);
  } else {
    fail(message, ctxt);
  }
  // The length binds the default and the single wrapped value too: a lone number with length 4
  // gives one item and fails.
  if (length && out.size() != *length) {
    fail(message, ctxt);
  }
  return out;
}

}  // namespace directobject

}  // namespace morvane
