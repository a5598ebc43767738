/*
 * Walks object trees recursively, either to collect paths or to build a changed copy, leaving the
 * input untouched. Each walk is a pair of workers, one for any object and one for dictionaries,
 * which call each other with depth + 1 for children. References are leaves, so a cycle between
 * objects cannot trap a walk. Where paths matter, one Entry is shared by the whole recursion: a
 * step is pushed before a child is visited and popped after it, so at any object it holds the way
 * from the root. The public functions supply an empty path and depth 0.
 */
#include "data/traversal.hpp"

#include "data/dictops.hpp"

namespace morvane::directobject {

namespace {

// The workers: `path` is the entry path of the current value, extended in place.

void find_ref_rec(const Key& target, const Directobject& o, Entry& path, std::vector<Entry>& out,
                  int depth);

void find_ref_dict_rec(const Key& target, const Dictionary& d, Entry& path, std::vector<Entry>& out,
                       int depth) {
  for (const DictEntry* e : dict_sorted(d)) {
    // The push and the pop must stay paired around the call, or the paths of later siblings would
    // carry a leftover step. An exception may skip the pop, which does no harm because the path is
    // local to the public function that started the walk.
    path.steps.emplace_back(NameStep{e->first.str()});
    find_ref_rec(target, e->second, path, out, depth + 1);
    path.steps.pop_back();
  }
}

void find_ref_rec(const Key& target, const Directobject& o, Entry& path, std::vector<Entry>& out,
                  int depth) {
  check_depth(depth);
  if (const auto* r = o.as<Reference>()) {
    if (r->key == target) {
      // The path is copied into the result, so the later pops do not change what was recorded.
      out.push_back(path);
    }
  } else if (const auto* a = o.as<Array>()) {
    for (size_t i = 0; i < a->items.size(); ++i) {
      path.steps.emplace_back(IndexStep{static_cast<int64_t>(i)});
      find_ref_rec(target, a->items[i], path, out, depth + 1);
      path.steps.pop_back();
    }
  } else if (const auto* d = o.as<Dictionary>()) {
    // The depth stays the same, since this dictionary was already counted by the check above; its
    // values are one deeper.
    find_ref_dict_rec(target, *d, path, out, depth);
  }
}

void find_name_rec(std::string_view name, const Directobject& o, Entry& path,
                   std::vector<Entry>& out, int depth);

void find_name_dict_rec(std::string_view name, const Dictionary& d, Entry& path,
                        std::vector<Entry>& out, int depth) {
  for (const DictEntry* e : dict_sorted(d)) {
    // A key match does not end the search of the entry. Looking for A in a dictionary with /A /A
    // records two paths, first the key's and then the value's.
    if (e->first == name) {
      out.push_back(entry::append_name_key(path, e->first.str()));
    }
    path.steps.emplace_back(NameStep{e->first.str()});
    find_name_rec(name, e->second, path, out, depth + 1);
    path.steps.pop_back();
  }
}

void find_name_rec(std::string_view name, const Directobject& o, Entry& path,
                   std::vector<Entry>& out, int depth) {
  check_depth(depth);
  if (const auto* n = o.as<Name>()) {
    // The whole name has to be equal; a name that merely contains the text is no match.
    if (n->name == name) {
      out.push_back(path);
    }
  } else if (const auto* a = o.as<Array>()) {
    for (size_t i = 0; i < a->items.size(); ++i) {
      path.steps.emplace_back(IndexStep{static_cast<int64_t>(i)});
      find_name_rec(name, a->items[i], path, out, depth + 1);
      path.steps.pop_back();
    }
  } else if (const auto* d = o.as<Dictionary>()) {
    find_name_dict_rec(name, *d, path, out, depth);
  }
}

void refs_rec(const Directobject& o, Entry& path, Mapkey<Entry>& out, int depth);

void refs_dict_rec(const Dictionary& d, Entry& path, Mapkey<Entry>& out, int depth) {
  // Entries are taken in stored order here, unlike in the find functions. The order decides which
  // path is kept when a key is referenced more than once.
  for (const auto& [k, v] : d) {
    path.steps.emplace_back(NameStep{k.str()});
    refs_rec(v, path, out, depth + 1);
    path.steps.pop_back();
  }
}

void refs_rec(const Directobject& o, Entry& path, Mapkey<Entry>& out, int depth) {
  check_depth(depth);
  if (const auto* r = o.as<Reference>()) {
    // try_emplace leaves an existing entry alone, so the first path met wins: an array holding 5 0
    // R twice gives one entry, with the path to index 0.
    out.try_emplace(r->key, path);
  } else if (const auto* a = o.as<Array>()) {
    for (size_t i = 0; i < a->items.size(); ++i) {
      path.steps.emplace_back(IndexStep{static_cast<int64_t>(i)});
      refs_rec(a->items[i], path, out, depth + 1);
      path.steps.pop_back();
    }
  } else if (const auto* d = o.as<Dictionary>()) {
    refs_dict_rec(*d, path, out, depth);
  }
}

// Rebuilds o with every Reference replaced by on_ref(reference, path); dictionaries are rebuilt
// with dict_set in stored order, so entries that become Null vanish.
template <typename OnRef>
Directobject map_refs(OnRef& on_ref, const Directobject& o, Entry& path, int depth);

template <typename OnRef>
Dictionary map_refs_dict(OnRef& on_ref, const Dictionary& d, Entry& path, int depth) {
  // The original size is only a hint for the new dictionary, which may end up smaller when values
  // become Null.
  Dictionary out = dict_create_len(d.size());
  for (const auto& [k, v] : d) {
    path.steps.emplace_back(NameStep{k.str()});
    dict_set(out, k, map_refs(on_ref, v, path, depth + 1));
    path.steps.pop_back();
  }
  return out;
}

template <typename OnRef>
Directobject map_refs(OnRef& on_ref, const Directobject& o, Entry& path, int depth) {
  check_depth(depth);
  if (const auto* r = o.as<Reference>()) {
    // The replacement is returned as it is and not walked again, so on_ref is called once for each
    // occurrence of a reference.
    return on_ref(*r, path);
  }
  if (const auto* a = o.as<Array>()) {
    Array out;
    out.items.reserve(a->items.size());
    for (size_t i = 0; i < a->items.size(); ++i) {
      path.steps.emplace_back(IndexStep{static_cast<int64_t>(i)});
      // Every item yields exactly one item, Null included, so the array keeps its length and the
      // indexes in the paths hold for both the input and the copy.
      out.items.push_back(map_refs(on_ref, a->items[i], path, depth + 1));
      path.steps.pop_back();
    }
    return Directobject{std::move(out)};
  }
  if (const auto* d = o.as<Dictionary>()) {
    return Directobject{map_refs_dict(on_ref, *d, path, depth)};
  }
  return o;
}

Directobject decrypt_rec(const StringDecryptor& f, const Directobject& o, int depth);

Dictionary decrypt_dict_rec(const StringDecryptor& f, const Dictionary& d, int depth) {
  Dictionary out = dict_create_len(d.size());
  for (const auto& [k, v] : d) {
    // Only the value goes through the decryptor; the key is carried over unchanged.
    dict_set(out, k, decrypt_rec(f, v, depth + 1));
  }
  return out;
}

Directobject decrypt_rec(const StringDecryptor& f, const Directobject& o, int depth) {
  check_depth(depth);
  if (const auto* s = o.as<String>()) {
    // f is called once per String and its result stands for the new bytes. No path is kept in this
    // walk, so an exception from f carries no position added here.
    return Directobject{String{f(s->bytes)}};
  }
  if (const auto* a = o.as<Array>()) {
    Array out;
    out.items.reserve(a->items.size());
    for (const Directobject& item : a->items) {
      out.items.push_back(decrypt_rec(f, item, depth + 1));
    }
    return Directobject{std::move(out)};
  }
  if (const auto* d = o.as<Dictionary>()) {
    return Directobject{decrypt_dict_rec(f, *d, depth)};
  }
  return o;
}

}  // namespace

Directobject decrypt(const StringDecryptor& f, const Directobject& o) {
  return decrypt_rec(f, o, 0);
}

Dictionary decrypt_dict(const StringDecryptor& f, const Dictionary& d) {
  return decrypt_dict_rec(f, d, 0);
}

std::vector<Entry> find_ref(const Key& target, const Directobject& o) {
  std::vector<Entry> out;
  Entry path;
  find_ref_rec(target, o, path, out, 0);
  return out;
}

std::vector<Entry> find_ref_dict(const Key& target, const Dictionary& d) {
  std::vector<Entry> out;
  Entry path;
  find_ref_dict_rec(target, d, path, out, 0);
  return out;
}

std::vector<Entry> find_name(std::string_view name, const Directobject& o) {
  std::vector<Entry> out;
  Entry path;
  find_name_rec(name, o, path, out, 0);
  return out;
}

std::vector<Entry> find_name_dict(std::string_view name, const Dictionary& d) {
  std::vector<Entry> out;
  Entry path;
  find_name_dict_rec(name, d, path, out, 0);
  return out;
}

// An object without references gives an empty map; if o is itself a reference, its entry has an
// empty path.
Mapkey<Entry> refs(const Directobject& o) {
  Mapkey<Entry> out;
  Entry path;
  refs_rec(o, path, out, 0);
  return out;
}

Mapkey<Entry> refs_dict(const Dictionary& d) {
  Mapkey<Entry> out;
  Entry path;
  refs_dict_rec(d, path, out, 0);
  return out;
}

namespace {

// The returned function holds references to all three arguments, so they must outlive it. The
// callers below use it up before they return, which also covers a std::function made just for the
// call.
auto undef_to_null(const std::function<bool(const Key&)>& defined, UndefinedRefs& undefined,
                   const Ctxt& ctxt) {
  return [&defined, &undefined, &ctxt](const Reference& r, const Entry& path) {
    if (defined(r.key)) {
      return Directobject{r};
    }
    // Recorded at every occurrence, without merging: a missing key referenced twice gives two
    // records that differ in their paths.
    undefined.emplace_back(r.key, errors::ctxt_append_entry(ctxt, path));
    return Directobject{};
  };
}

// Also captures by reference, so mapping and ctxt must outlive the returned function.
auto relink_ref(const Mapkey<Key>& mapping, const Ctxt& ctxt) {
  return [&mapping, &ctxt](const Reference& r, const Entry& path) {
    const auto it = mapping.find(r.key);
    if (it == mapping.end()) {
      // One unknown key abandons the whole copy. The input is const and the partial copy is
      // dropped, so the caller's object is unchanged.
      throw PDFError("Reference to unknown object : " + key::to_string(r.key),
                     errors::ctxt_append_entry(ctxt, path));
    }
    // The mapping is applied once, not followed: with 1 to 2 and 2 to 3, a reference to 1 becomes
    // 2, not 3. Swapped numbers therefore come out right.
    return Directobject{Reference{it->second}};
  };
}

}  // namespace

Directobject undef_refs_to_null(const std::function<bool(const Key&)>& defined,
                                UndefinedRefs& undefined, const Ctxt& ctxt, const Directobject& o) {
  // This has to be a named variable, because map_refs takes the function by non-const reference
  // and hands the same one down the recursion.
  auto on_ref = undef_to_null(defined, undefined, ctxt);
  Entry path;
  return map_refs(on_ref, o, path, 0);
}

Dictionary undef_refs_to_null_dict(const std::function<bool(const Key&)>& defined,
                                   UndefinedRefs& undefined, const Ctxt& ctxt,
                                   const Dictionary& d) {
  auto on_ref = undef_to_null(defined, undefined, ctxt);
  Entry path;
  return map_refs_dict(on_ref, d, path, 0);
}

Directobject relink(const Mapkey<Key>& mapping, const Ctxt& ctxt, const Directobject& o) {
  auto on_ref = relink_ref(mapping, ctxt);
  Entry path;
  return map_refs(on_ref, o, path, 0);
}

// Starts in the dictionary worker, so the paths in an error begin with the name of an entry of d.
Dictionary relink_dict(const Mapkey<Key>& mapping, const Ctxt& ctxt, const Dictionary& d) {
  auto on_ref = relink_ref(mapping, ctxt);
  Entry path;
  return map_refs_dict(on_ref, d, path, 0);
}

Directobject simple_ref(const Key& key, const Directobject& o) {
  // A reference is replaced too, and its own target is not kept: with key 3 0, the object 7 0 R
  // becomes 3 0 R, while the integer 7 comes back as 7.
  if (o.is<Array>() || o.is<Dictionary>() || o.is<Reference>()) {
    return Directobject{Reference{key}};
  }
  return o;
}

}  // namespace morvane::directobject
