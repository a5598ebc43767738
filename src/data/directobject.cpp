#include "data/directobject.hpp"

#include <algorithm>
#include <stdexcept>

#include "params/console.hpp"
#include "params/params.hpp"
#include "parser/convert.hpp"
#include "util/printable.hpp"

namespace morvane {

// ---- Dictionary ----

Dictionary::Dictionary(const Dictionary& other)
    : slots_(other.slots_),
      index_(other.index_ ? std::make_unique<Index>(*other.index_) : nullptr),
      size_(other.size_),
      dead_(other.dead_) {}

Dictionary& Dictionary::operator=(const Dictionary& other) {
  if (this != &other) {
    Dictionary copy(other);
    *this = std::move(copy);
  }
  return *this;
}

Dictionary::~Dictionary() = default;

Dictionary::Dictionary(Dictionary&& other) noexcept
    : slots_(std::move(other.slots_)),
      index_(std::move(other.index_)),
      size_(other.size_),
      dead_(other.dead_) {
  other.slots_.clear();
  other.size_ = 0;
  other.dead_ = 0;
}

Dictionary& Dictionary::operator=(Dictionary&& other) noexcept {
  if (this != &other) {
    slots_ = std::move(other.slots_);
    index_ = std::move(other.index_);
    size_ = other.size_;
    dead_ = other.dead_;
    other.slots_.clear();
    other.size_ = 0;
    other.dead_ = 0;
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
    return Lookup{slot_of(key), {}};
  }
  const auto it = index_->lower_bound(key);
  if (it != index_->end() && it->first == key) {
    return Lookup{it->second, it};
  }
  return Lookup{std::nullopt, it};
}

void Dictionary::set(std::string key, Directobject value) {
  const Lookup at = lookup(key);
  store(at, std::move(key), std::move(value));
}

void Dictionary::store(const Lookup& at, std::string key, Directobject value) {
  if (value.is<Null>()) {
    if (!at.slot) {
      return;
    }
    --size_;
    if (!index_) {
      slots_.erase(slots_.begin() + static_cast<std::ptrdiff_t>(*at.slot));
      return;
    }
    index_->erase(at.hint);
    slots_[*at.slot] = DictEntry{};
    ++dead_;
    if (dead_ > size_ && dead_ > kIndexFrom) {
      compact();
    }
    return;
  }
  if (at.slot) {
    slots_[*at.slot].second = std::move(value);
    return;
  }
  if (index_) {
    index_->emplace_hint(at.hint, key, slots_.size());
  }
  slots_.emplace_back(std::move(key), std::move(value));
  ++size_;
  if (!index_ && slots_.size() > kIndexFrom) {
    build_index();
  }
}

void Dictionary::reserve(size_t n) {
  slots_.reserve(n);
}

std::vector<const DictEntry*> Dictionary::sorted() const {
  std::vector<const DictEntry*> out;
  out.reserve(size_);
  if (index_) {
    for (const auto& [key, slot] : *index_) {
      out.push_back(&slots_[slot]);
    }
    return out;
  }
  for (const DictEntry& e : *this) {
    out.push_back(&e);
  }
  // Keys are unique, so the order is total; std::string compares bytes as unsigned.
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

void Dictionary::compact() {
  std::erase_if(slots_, [](const DictEntry& e) { return e.second.is<Null>(); });
  dead_ = 0;
  if (slots_.size() > kIndexFrom) {
    build_index();
  } else {
    index_.reset();
  }
}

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

// Far above what any parser builds; deeper values can only come from a program fault, and
// refusing them keeps the recursion below well inside the stack.
constexpr int kDepthGuard = 4 * kMaxDepth;

void check_depth(int depth) {
  if (depth > kDepthGuard) {
    throw std::logic_error("Internal error: object nested too deeply");
  }
}

// ---- Traversal workers: `path` is the entry path of the current value, extended in place. ----

void find_ref_rec(const Key& target, const Directobject& o, Entry& path, std::vector<Entry>& out,
                  int depth);

void find_ref_dict_rec(const Key& target, const Dictionary& d, Entry& path, std::vector<Entry>& out,
                       int depth) {
  for (const DictEntry* e : dict_sorted(d)) {
    path.steps.emplace_back(NameStep{e->first});
    find_ref_rec(target, e->second, path, out, depth + 1);
    path.steps.pop_back();
  }
}

void find_ref_rec(const Key& target, const Directobject& o, Entry& path, std::vector<Entry>& out,
                  int depth) {
  check_depth(depth);
  if (const auto* r = o.as<Reference>()) {
    if (r->key == target) {
      out.push_back(path);
    }
  } else if (const auto* a = o.as<Array>()) {
    for (size_t i = 0; i < a->items.size(); ++i) {
      path.steps.emplace_back(IndexStep{static_cast<int64_t>(i)});
      find_ref_rec(target, a->items[i], path, out, depth + 1);
      path.steps.pop_back();
    }
  } else if (const auto* d = o.as<Dictionary>()) {
    find_ref_dict_rec(target, *d, path, out, depth);
  }
}

void find_name_rec(std::string_view name, const Directobject& o, Entry& path,
                   std::vector<Entry>& out, int depth);

void find_name_dict_rec(std::string_view name, const Dictionary& d, Entry& path,
                        std::vector<Entry>& out, int depth) {
  for (const DictEntry* e : dict_sorted(d)) {
    if (e->first == name) {
      out.push_back(entry::append_name_key(path, e->first));
    }
    path.steps.emplace_back(NameStep{e->first});
    find_name_rec(name, e->second, path, out, depth + 1);
    path.steps.pop_back();
  }
}

void find_name_rec(std::string_view name, const Directobject& o, Entry& path,
                   std::vector<Entry>& out, int depth) {
  check_depth(depth);
  if (const auto* n = o.as<Name>()) {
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
  for (const auto& [k, v] : d) {
    path.steps.emplace_back(NameStep{k});
    refs_rec(v, path, out, depth + 1);
    path.steps.pop_back();
  }
}

void refs_rec(const Directobject& o, Entry& path, Mapkey<Entry>& out, int depth) {
  check_depth(depth);
  if (const auto* r = o.as<Reference>()) {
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
  Dictionary out = dict_create_len(d.size());
  for (const auto& [k, v] : d) {
    path.steps.emplace_back(NameStep{k});
    dict_set(out, k, map_refs(on_ref, v, path, depth + 1));
    path.steps.pop_back();
  }
  return out;
}

template <typename OnRef>
Directobject map_refs(OnRef& on_ref, const Directobject& o, Entry& path, int depth) {
  check_depth(depth);
  if (const auto* r = o.as<Reference>()) {
    return on_ref(*r, path);
  }
  if (const auto* a = o.as<Array>()) {
    Array out;
    out.items.reserve(a->items.size());
    for (size_t i = 0; i < a->items.size(); ++i) {
      path.steps.emplace_back(IndexStep{static_cast<int64_t>(i)});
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
    dict_set(out, k, decrypt_rec(f, v, depth + 1));
  }
  return out;
}

Directobject decrypt_rec(const StringDecryptor& f, const Directobject& o, int depth) {
  check_depth(depth);
  if (const auto* s = o.as<String>()) {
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

[[noreturn]] void fail(std::string_view message, const Ctxt& ctxt) {
  throw PDFError(std::string(message), ctxt);
}

// The shared rule of the typed accessors: Null takes the default, a wrong variant fails.
template <typename T, typename Get>
T access(std::optional<T> default_value, std::string_view message, const Ctxt& ctxt,
         const Directobject& o, Get get) {
  if (o.is<Null>() && default_value) {
    return std::move(*default_value);
  }
  std::optional<T> v = get(o);
  if (!v) {
    fail(message, ctxt);
  }
  return std::move(*v);
}

// ---- Printing workers ----

void to_string_rec(const Selector& selector, std::string_view indentation, std::string& buf,
                   const Directobject& o, int depth);

void dict_to_string_rec(const Selector& selector, std::string_view indentation, std::string& buf,
                        const Dictionary& d, int depth) {
  buf += "<<";
  std::string inner(indentation);
  inner += "    ";
  const bool has_paths = !selector.paths.empty();
  auto entry = [&](const std::string& key, const Directobject& value) {
    buf += '\n';
    buf += inner;
    const bool key_hl = has_paths && entry::move_to_name_key(selector, key).selected;
    if (key_hl) {
      buf += console::kHighlight;
    }
    buf += '/';
    escape_name(buf, key);
    if (key_hl) {
      buf += console::kReset;
    }
    buf += ' ';
    to_string_rec(has_paths ? entry::move_to_name(selector, key) : Selector{}, inner, buf, value,
                  depth + 1);
  };
  if (global.sort_dicts) {
    for (const DictEntry* e : dict_sorted(d)) {
      entry(e->first, e->second);
    }
  } else {
    for (const auto& [k, v] : d) {
      entry(k, v);
    }
  }
  buf += '\n';
  buf += indentation;
  buf += ">>";
}

void reference_to_buf(std::string& buf, const Key& key) {
  const auto [num, gen] = key::get_obj_ref(key);
  buf += std::to_string(num);
  buf += ' ';
  buf += std::to_string(gen);
  buf += " R";
}

// The forms shared by the text and PDF printers; false for the other variants.
bool scalar_to_buf(std::string& buf, const Directobject& o) {
  if (o.is<Null>()) {
    buf += "null";
  } else if (const auto* b = o.as<Bool>()) {
    buf += b->value ? "true" : "false";
  } else if (const auto* i = o.as<Int>()) {
    buf += i->value.to_string();
  } else if (const auto* r = o.as<Real>()) {
    buf += r->text;
  } else if (const auto* n = o.as<Name>()) {
    buf += '/';
    escape_name(buf, n->name);
  } else if (const auto* ref = o.as<Reference>()) {
    reference_to_buf(buf, ref->key);
  } else {
    return false;
  }
  return true;
}

void to_string_rec(const Selector& selector, std::string_view indentation, std::string& buf,
                   const Directobject& o, int depth) {
  check_depth(depth);
  if (selector.selected) {
    buf += console::kHighlight;
  }
  if (scalar_to_buf(buf, o)) {
    // done
  } else if (const auto* s = o.as<String>()) {
    pretty_string(buf, s->bytes);
  } else if (const auto* a = o.as<Array>()) {
    const bool has_paths = !selector.paths.empty();
    buf += '[';
    for (size_t i = 0; i < a->items.size(); ++i) {
      if (i > 0) {
        buf += ' ';
      }
      to_string_rec(
          has_paths ? entry::move_to_index(selector, static_cast<int64_t>(i)) : Selector{},
          indentation, buf, a->items[i], depth + 1);
    }
    buf += ']';
  } else if (const auto* d = o.as<Dictionary>()) {
    dict_to_string_rec(selector, indentation, buf, *d, depth);
  }
  if (selector.selected) {
    buf += console::kReset;
  }
}

void to_pdf_rec(std::string& buf, const Directobject& o, int depth);

void dict_to_pdf_rec(std::string& buf, const Dictionary& d, int depth) {
  buf += "<<";
  for (const DictEntry* e : dict_sorted(d)) {
    buf += '/';
    escape_name(buf, e->first);
    if (need_space_before(e->second)) {
      buf += ' ';
    }
    to_pdf_rec(buf, e->second, depth + 1);
  }
  buf += ">>";
}

void to_pdf_rec(std::string& buf, const Directobject& o, int depth) {
  check_depth(depth);
  if (scalar_to_buf(buf, o)) {
    return;
  }
  if (const auto* s = o.as<String>()) {
    buf += '(';
    escape_string(buf, s->bytes);
    buf += ')';
  } else if (const auto* a = o.as<Array>()) {
    buf += '[';
    const Directobject* previous = nullptr;
    for (const Directobject& item : a->items) {
      if (previous != nullptr && need_space_after(*previous) && need_space_before(item)) {
        buf += ' ';
      }
      to_pdf_rec(buf, item, depth + 1);
      previous = &item;
    }
    buf += ']';
  } else if (const auto* d = o.as<Dictionary>()) {
    dict_to_pdf_rec(buf, *d, depth);
  }
}

constexpr bool is_name_delimiter(unsigned char c) {
  switch (c) {
    case '#':
    case '%':
    case '(':
    case ')':
    case '/':
    case '<':
    case '>':
    case '[':
    case ']':
    case '{':
    case '}':
      return true;
    default:
      return false;
  }
}

constexpr bool is_printable(unsigned char c) {
  return c == 0x08 || c == 0x09 || c == 0x0A || c == 0x0C || c == 0x0D || (c >= 0x20 && c <= 0x7E);
}

}  // namespace

// ---- Dictionaries ----

Dictionary dict_create() {
  Dictionary d;
  d.reserve(4);
  return d;
}

Dictionary dict_create_len(size_t n) {
  Dictionary d;
  d.reserve(n);
  return d;
}

Dictionary dict_singleton(std::string key, Directobject value) {
  Dictionary d;
  d.set(std::move(key), std::move(value));
  return d;
}

void dict_set(Dictionary& d, std::string key, Directobject value) {
  d.set(std::move(key), std::move(value));
}

void dict_add(bool allowed, Dictionary& d, std::string key, Directobject value) {
  // The message is built from a copy: the key itself moves into the dictionary.
  d.set_checked(key, std::move(value), [allowed, &key] {
    errors::warning_or_pdf_error(
        allowed, "The same name appears several times in dictionary : /" + printable::name(key),
        errors::ctxt_none);
  });
}

const Directobject& dict_find(const Dictionary& d, std::string_view key) {
  static const Directobject null_object;
  const Directobject* v = d.find(key);
  return v != nullptr ? *v : null_object;
}

std::vector<const DictEntry*> dict_sorted(const Dictionary& d) {
  return d.sorted();
}

Dictionary dict_simplify(const std::vector<std::string>& keys, const Dictionary& d) {
  Dictionary out;
  for (const std::string& k : keys) {
    if (const Directobject* v = d.find(k)) {
      out.set(k, *v);
    }
  }
  return out;
}

// ---- Transformations and traversals ----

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

auto undef_to_null(const std::function<bool(const Key&)>& defined, UndefinedRefs& undefined,
                   const Ctxt& ctxt) {
  return [&defined, &undefined, &ctxt](const Reference& r, const Entry& path) {
    if (defined(r.key)) {
      return Directobject{r};
    }
    undefined.emplace_back(r.key, errors::ctxt_append_entry(ctxt, path));
    return Directobject{};
  };
}

auto relink_ref(const Mapkey<Key>& mapping, const Ctxt& ctxt) {
  return [&mapping, &ctxt](const Reference& r, const Entry& path) {
    const auto it = mapping.find(r.key);
    if (it == mapping.end()) {
      throw PDFError("Reference to unknown object : " + key::to_string(r.key),
                     errors::ctxt_append_entry(ctxt, path));
    }
    return Directobject{Reference{it->second}};
  };
}

}  // namespace

Directobject undef_refs_to_null(const std::function<bool(const Key&)>& defined,
                                UndefinedRefs& undefined, const Ctxt& ctxt, const Directobject& o) {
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

Dictionary relink_dict(const Mapkey<Key>& mapping, const Ctxt& ctxt, const Dictionary& d) {
  auto on_ref = relink_ref(mapping, ctxt);
  Entry path;
  return map_refs_dict(on_ref, d, path, 0);
}

Directobject simple_ref(const Key& key, const Directobject& o) {
  if (o.is<Array>() || o.is<Dictionary>() || o.is<Reference>()) {
    return Directobject{Reference{key}};
  }
  return o;
}

// ---- Typed accessors ----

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
                    return s->bytes;
                  }
                  return std::nullopt;
                });
}

std::string get_name(std::optional<std::string> default_value, std::string_view message,
                     const Ctxt& ctxt, const Directobject& o) {
  return access(std::move(default_value), message, ctxt, o,
                [](const Directobject& x) -> std::optional<std::string> {
                  if (const auto* n = x.as<Name>()) {
                    return n->name;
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
    out.push_back(o);
  } else {
    fail(message, ctxt);
  }
  if (length && out.size() != *length) {
    fail(message, ctxt);
  }
  return out;
}

// ---- Printing ----

std::string to_string(const Directobject& o) {
  return to_string_hl(o, Selector{});
}

std::string dict_to_string(const Dictionary& d) {
  return dict_to_string_hl(d, Selector{});
}

std::string to_string_hl(const Directobject& o, const Selector& selector) {
  std::string buf;
  buf.reserve(16);
  to_string_rec(selector, "", buf, o, 0);
  return buf;
}

std::string dict_to_string_hl(const Dictionary& d, const Selector& selector) {
  std::string buf;
  buf.reserve(16);
  dict_to_string_buf(buf, d, selector);
  return buf;
}

void dict_to_string_buf(std::string& buf, const Dictionary& d, const Selector& selector) {
  dict_to_string_impl(selector, "", buf, d);
}

void to_string_impl(const Selector& selector, std::string_view indentation, std::string& buf,
                    const Directobject& o) {
  to_string_rec(selector, indentation, buf, o, 0);
}

void dict_to_string_impl(const Selector& selector, std::string_view indentation, std::string& buf,
                         const Dictionary& d) {
  dict_to_string_rec(selector, indentation, buf, d, 0);
}

std::string to_pdf(const Directobject& o) {
  std::string buf;
  buf.reserve(16);
  to_pdf_rec(buf, o, 0);
  return buf;
}

std::string dict_to_pdf(const Dictionary& d) {
  std::string buf;
  buf.reserve(16);
  dict_to_pdf_buf(buf, d);
  return buf;
}

void dict_to_pdf_buf(std::string& buf, const Dictionary& d) {
  dict_to_pdf_rec(buf, d, 0);
}

void to_pdf_impl(std::string& buf, const Directobject& o) {
  to_pdf_rec(buf, o, 0);
}

bool need_space_before(const Directobject& o) {
  return !(o.is<Name>() || o.is<String>() || o.is<Array>() || o.is<Dictionary>());
}

bool need_space_after(const Directobject& o) {
  return !(o.is<String>() || o.is<Array>() || o.is<Dictionary>());
}

void escape_string(std::string& buf, std::string_view bytes) {
  for (const char c : bytes) {
    switch (c) {
      case '\\':
        buf += "\\\\";
        break;
      case '(':
        buf += "\\(";
        break;
      case ')':
        buf += "\\)";
        break;
      case '\b':
        buf += "\\b";
        break;
      case '\t':
        buf += "\\t";
        break;
      case '\n':
        buf += "\\n";
        break;
      case '\f':
        buf += "\\f";
        break;
      case '\r':
        buf += "\\r";
        break;
      default:
        buf += c;
    }
  }
}

void pretty_string(std::string& buf, std::string_view bytes) {
  const bool printable = std::all_of(bytes.begin(), bytes.end(), [](char c) {
    return is_printable(static_cast<unsigned char>(c));
  });
  if (printable) {
    buf += '(';
    escape_string(buf, bytes);
    buf += ')';
    return;
  }
  buf += '<';
  for (const char c : bytes) {
    convert::hexa_of_char_buf(buf, c);
  }
  buf += '>';
}

void escape_name(std::string& buf, std::string_view bytes) {
  for (const char c : bytes) {
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x21 || u >= 0x7F || is_name_delimiter(u)) {
      buf += '#';
      convert::hexa_of_char_buf(buf, c);
    } else {
      buf += c;
    }
  }
}

}  // namespace directobject

}  // namespace morvane
