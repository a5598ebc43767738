// Searches and copies that walk an object through its arrays and dictionaries, never through
// references: the paths of a reference or a name, the references an object holds, and copies with
// undefined references nulled, references renumbered, or every string decrypted.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "data/directobject.hpp"
#include "util/entry.hpp"
#include "util/errors.hpp"
#include "util/key.hpp"
#include "util/mapkey.hpp"

namespace morvane {

// Decrypts the bytes of one string (built per object by the security handler).
using StringDecryptor = std::function<std::string(std::string_view)>;

namespace directobject {

// A copy with every String s replaced by f(s).
Directobject decrypt(const StringDecryptor& f, const Directobject& o);
Dictionary decrypt_dict(const StringDecryptor& f, const Dictionary& d);

// Paths of every Reference to target: arrays by index, dictionaries in sorted order.
std::vector<Entry> find_ref(const Key& target, const Directobject& o);
std::vector<Entry> find_ref_dict(const Key& target, const Dictionary& d);

// Paths of name as a Name value, and as a dictionary key (the dictionary's path plus
// NameKeyStep, recorded before its value is searched). Dictionaries in sorted order.
std::vector<Entry> find_name(std::string_view name, const Directobject& o);
std::vector<Entry> find_name_dict(std::string_view name, const Dictionary& d);

// Each referenced key with one path to it: the earlier array element, and the first entry in
// stored order, wins.
Mapkey<Entry> refs(const Directobject& o);
Mapkey<Entry> refs_dict(const Dictionary& d);

// (key, context of the occurrence) of a replaced reference.
using UndefinedRefs = std::vector<std::pair<Key, Ctxt>>;

// A copy with every Reference whose key fails `defined` replaced by Null (so a dictionary entry
// vanishes and an array element becomes null). Each occurrence is appended to `undefined`, in
// traversal order (arrays by index, dictionaries in stored order), with ctxt extended by the path.
Directobject undef_refs_to_null(const std::function<bool(const Key&)>& defined,
                                UndefinedRefs& undefined, const Ctxt& ctxt, const Directobject& o);
Dictionary undef_refs_to_null_dict(const std::function<bool(const Key&)>& defined,
                                   UndefinedRefs& undefined, const Ctxt& ctxt, const Dictionary& d);

// The same, with the keys of a map as the defined set.
template <typename V>
Directobject undef_refs_to_null(const Mapkey<V>& defined, UndefinedRefs& undefined,
                                const Ctxt& ctxt, const Directobject& o) {
  return undef_refs_to_null([&defined](const Key& k) { return defined.contains(k); }, undefined,
                            ctxt, o);
}

template <typename V>
Dictionary undef_refs_to_null_dict(const Mapkey<V>& defined, UndefinedRefs& undefined,
                                   const Ctxt& ctxt, const Dictionary& d) {
  return undef_refs_to_null_dict([&defined](const Key& k) { return defined.contains(k); },
                                 undefined, ctxt, d);
}

// A copy with every Reference k replaced by Reference mapping[k]; a key missing from the mapping
// throws PDFError "Reference to unknown object : %s" with ctxt extended by the path to it.
Directobject relink(const Mapkey<Key>& mapping, const Ctxt& ctxt, const Directobject& o);
Dictionary relink_dict(const Mapkey<Key>& mapping, const Ctxt& ctxt, const Dictionary& d);

// Reference key for an array, dictionary or reference; o itself for null and scalars.
Directobject simple_ref(const Key& key, const Directobject& o);

// Null for Null, otherwise f(o).
template <typename F>
Directobject apply_not_null(const Directobject& o, F&& f) {
  if (o.is<Null>()) {
    return o;
  }
  return f(o);
}

}  // namespace directobject

}  // namespace morvane
