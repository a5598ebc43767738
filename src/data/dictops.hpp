// The dictionary operations of the value model, with PDF's rule that a null value is the same as
// an absent entry, and the array test beside them.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "data/directobject.hpp"

namespace morvane::directobject {

Dictionary dict_create();
Dictionary dict_create_len(size_t n);

// Dictionaries are values: a copy is independent of the original.
inline Dictionary dict_copy(const Dictionary& d) {
  return d;
}

inline size_t dict_length(const Dictionary& d) {
  return d.size();
}

Dictionary dict_singleton(ShortString key, Directobject value);

// Null removes the key; otherwise inserts or replaces (a replaced key keeps its place).
void dict_set(Dictionary& d, ShortString key, Directobject value);

// A key already present is "The same name appears several times in dictionary : /%s", a
// warning when allowed (then the later value wins), else a PDFError with the empty context.
void dict_add(bool allowed, Dictionary& d, ShortString key, Directobject value);
// What dict_add does on a key already present, before storing the later value.
void dict_duplicate(bool allowed, std::string_view key);

inline bool dict_mem(const Dictionary& d, std::string_view key) {
  return d.contains(key);
}

// The value, or Null when absent. The reference points into d, or to a shared constant Null.
const Directobject& dict_find(const Dictionary& d, std::string_view key);

// The entries sorted by key, byte-wise (a prefix first). Pointers into d.
std::vector<const DictEntry*> dict_sorted(const Dictionary& d);

// f(key, value) in stored order.
template <typename F>
void dict_iter(F&& f, const Dictionary& d) {
  for (const auto& [k, v] : d) {
    f(k, v);
  }
}

// f(key, value) in sorted order.
template <typename F>
void dict_iter_sorted(F&& f, const Dictionary& d) {
  for (const DictEntry* e : dict_sorted(d)) {
    f(e->first, e->second);
  }
}

// A new dictionary of f(key, value) per entry, built with dict_set (Null results vanish).
template <typename F>
Dictionary dict_map_key(F&& f, const Dictionary& d) {
  Dictionary out = dict_create_len(d.size());
  for (const auto& [k, v] : d) {
    dict_set(out, k, f(k, v));
  }
  return out;
}

template <typename F>
Dictionary dict_map(F&& f, const Dictionary& d) {
  return dict_map_key([&f](std::string_view, const Directobject& v) { return f(v); }, d);
}

// f(key, value, accumulator) in stored order.
template <typename F, typename A>
A dict_fold(F&& f, const Dictionary& d, A init) {
  for (const auto& [k, v] : d) {
    init = f(k, v, std::move(init));
  }
  return init;
}

// Only the listed keys that d has.
Dictionary dict_simplify(const std::vector<std::string>& keys, const Dictionary& d);

inline bool is_array(const Directobject& o) {
  return o.is<Array>();
}

}  // namespace morvane::directobject
