// The value model of PDF (null, booleans, integers, reals, strings, names, arrays, dictionaries,
// references), its dictionary rules, typed accessors, traversals, and the text and PDF forms.
#pragma once

#include <cstddef>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "util/boundedint.hpp"
#include "util/entry.hpp"
#include "util/errors.hpp"
#include "util/key.hpp"
#include "util/mapkey.hpp"

namespace morvane {

// Deepest nesting of arrays and dictionaries that a parser may build: every parser of objects
// rejects deeper input, so the recursive operations below stay far from the stack limit.
inline constexpr int kMaxDepth = 512;

struct Directobject;

struct Null {
  friend bool operator==(const Null&, const Null&) = default;
};

struct Bool {
  bool value = false;
  friend bool operator==(const Bool&, const Bool&) = default;
};

struct Int {
  BoundedInt value;
  friend bool operator==(const Int&, const Int&) = default;
};

// The number exactly as written in the file (0.5, -.25, 3.), never converted.
struct Real {
  std::string text;
  friend bool operator==(const Real&, const Real&) = default;
};

// Arbitrary bytes, after the lexer's escape processing.
struct String {
  std::string bytes;
  friend bool operator==(const String&, const String&) = default;
};

// The name without its slash, after #xx decoding.
struct Name {
  std::string name;
  friend bool operator==(const Name&, const Name&) = default;
};

struct Array {
  std::vector<Directobject> items;
  friend bool operator==(const Array&, const Array&) = default;
};

// Always an object key (parsers never build another kind).
struct Reference {
  Key key;
  friend bool operator==(const Reference&, const Reference&) = default;
};

using DictEntry = std::pair<std::string, Directobject>;

// Name to value, in first-insertion order, never holding Null: storing Null removes the key.
// Small dictionaries are scanned; past kIndexFrom slots an ordered index sits beside the
// entries (worst-case logarithmic, so no crafted keys can degrade it), and removals leave
// tombstones compacted in bulk, so any sequence of operations stays near-linear.
class Dictionary {
 public:
  static constexpr size_t kIndexFrom = 32;

  class const_iterator;

  Dictionary() = default;
  Dictionary(const Dictionary& other);
  Dictionary& operator=(const Dictionary& other);
  // A moved-from dictionary is empty.
  Dictionary(Dictionary&& other) noexcept;
  Dictionary& operator=(Dictionary&& other) noexcept;
  ~Dictionary();

  size_t size() const { return size_; }

  bool empty() const { return size_ == 0; }

  // The stored value, or nullptr when absent. The pointer is valid until the next change.
  const Directobject* find(std::string_view key) const;

  bool contains(std::string_view key) const { return find(key) != nullptr; }

  // Null removes the key (a no-op when absent); a present key keeps its place in the order.
  void set(std::string key, Directobject value);

  // Capacity hint for in-memory sizes only (never a count declared by a file).
  void reserve(size_t n);

  // Entries in stored order.
  const_iterator begin() const;
  const_iterator end() const;

  // Entries sorted by key, byte-wise (a prefix first). Pointers valid until the next change.
  std::vector<const DictEntry*> sorted() const;

  // Same keys with equal values, whatever the order.
  friend bool operator==(const Dictionary& a, const Dictionary& b);

  // Calls on_duplicate() before storing when the key is already present (it may throw, and then
  // nothing changes); otherwise as set. One lookup for both.
  template <typename F>
  void set_checked(std::string key, Directobject value, F&& on_duplicate);

 private:
  using Index = std::map<std::string, size_t, std::less<>>;

  // Where a key is: its slot when present, and the index position to insert it at.
  struct Lookup {
    std::optional<size_t> slot;
    Index::iterator hint;
  };

  std::optional<size_t> slot_of(std::string_view key) const;
  Lookup lookup(std::string_view key);
  void store(const Lookup& at, std::string key, Directobject value);
  void build_index();
  void compact();

  // A slot whose value is Null is a removed entry (only while indexed).
  std::vector<DictEntry> slots_;
  // Key to slot, for live entries; present once the dictionary has grown past kIndexFrom slots.
  std::unique_ptr<Index> index_;
  size_t size_ = 0;
  size_t dead_ = 0;
};

struct Directobject {
  std::variant<Null, Bool, Int, Real, String, Name, Array, Dictionary, Reference> value;

  template <typename T>
  bool is() const {
    return std::holds_alternative<T>(value);
  }

  // nullptr when the object is of another variant.
  template <typename T>
  const T* as() const {
    return std::get_if<T>(&value);
  }

  friend bool operator==(const Directobject&, const Directobject&) = default;
};

// Forward iterator over the live entries of a dictionary.
class Dictionary::const_iterator {
 public:
  using iterator_category = std::forward_iterator_tag;
  using value_type = DictEntry;
  using difference_type = std::ptrdiff_t;
  using pointer = const DictEntry*;
  using reference = const DictEntry&;

  const_iterator() = default;

  const DictEntry& operator*() const { return *it_; }

  const DictEntry* operator->() const { return &*it_; }

  const_iterator& operator++() {
    ++it_;
    skip();
    return *this;
  }

  const_iterator operator++(int) {
    const_iterator old = *this;
    ++*this;
    return old;
  }

  friend bool operator==(const const_iterator& a, const const_iterator& b) {
    return a.it_ == b.it_;
  }

 private:
  friend class Dictionary;
  using Base = std::vector<DictEntry>::const_iterator;

  const_iterator(Base it, Base end) : it_(it), end_(end) { skip(); }

  void skip() {
    while (it_ != end_ && it_->second.is<Null>()) {
      ++it_;
    }
  }

  Base it_;
  Base end_;
};

inline Dictionary::const_iterator Dictionary::begin() const {
  return {slots_.begin(), slots_.end()};
}

inline Dictionary::const_iterator Dictionary::end() const {
  return {slots_.end(), slots_.end()};
}

template <typename F>
void Dictionary::set_checked(std::string key, Directobject value, F&& on_duplicate) {
  const Lookup at = lookup(key);
  if (at.slot) {
    on_duplicate();
  }
  store(at, std::move(key), std::move(value));
}

// Decrypts the bytes of one string (built per object by the security handler).
using StringDecryptor = std::function<std::string(std::string_view)>;

namespace directobject {

// ---- Dictionaries ----

Dictionary dict_create();
Dictionary dict_create_len(size_t n);

// Dictionaries are values: a copy is independent of the original.
inline Dictionary dict_copy(const Dictionary& d) {
  return d;
}

inline size_t dict_length(const Dictionary& d) {
  return d.size();
}

Dictionary dict_singleton(std::string key, Directobject value);

// Null removes the key; otherwise inserts or replaces (a replaced key keeps its place).
void dict_set(Dictionary& d, std::string key, Directobject value);

// A key already present is "The same name appears several times in dictionary : /%s", a
// warning when allowed (then the later value wins), else a PDFError with the empty context.
void dict_add(bool allowed, Dictionary& d, std::string key, Directobject value);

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
  return dict_map_key([&f](const std::string&, const Directobject& v) { return f(v); }, d);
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

// ---- Transformations and traversals (through arrays and dictionaries, never references) ----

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

// ---- Typed accessors ----
// On a wrong variant: PDFError(message, ctxt). On Null: the default when given, else the same
// error. A default is never used for a wrong variant.

bool get_bool(std::optional<bool> default_value, std::string_view message, const Ctxt& ctxt,
              const Directobject& o);
BoundedInt get_int(std::optional<BoundedInt> default_value, std::string_view message,
                   const Ctxt& ctxt, const Directobject& o);
// Int above 0; a default must pass the same test.
BoundedInt get_positive_int(std::optional<BoundedInt> default_value, std::string_view message,
                            const Ctxt& ctxt, const Directobject& o);
// Int of 0 or more; a default must pass the same test.
BoundedInt get_nonnegative_int(std::optional<BoundedInt> default_value, std::string_view message,
                               const Ctxt& ctxt, const Directobject& o);
std::string get_string(std::optional<std::string> default_value, std::string_view message,
                       const Ctxt& ctxt, const Directobject& o);
std::string get_name(std::optional<std::string> default_value, std::string_view message,
                     const Ctxt& ctxt, const Directobject& o);
Key get_reference(std::optional<Key> default_value, std::string_view message, const Ctxt& ctxt,
                  const Directobject& o);
Dictionary get_dict(std::optional<Dictionary> default_value, std::string_view message,
                    const Ctxt& ctxt, const Directobject& o);
// Without default and without copying: the dictionary inside o.
const Dictionary& get_dict_ref(std::string_view message, const Ctxt& ctxt, const Directobject& o);

// With accept_one, an object that is not an array (including Null when there is no default) is
// returned as a one-element vector holding it. With a length, a result of another length throws.
std::vector<Directobject> get_array(std::optional<std::vector<Directobject>> default_value,
                                    std::string_view message, const Ctxt& ctxt,
                                    const Directobject& o, bool accept_one = false,
                                    std::optional<size_t> length = std::nullopt);

// get_array, then element(message, ctxt, item) per item, so element errors carry the array's
// message and context. Element accessors for it are in directobject::elem.
template <typename F>
auto get_array_of(F&& element, std::optional<std::vector<Directobject>> default_value,
                  std::string_view message, const Ctxt& ctxt, const Directobject& o,
                  bool accept_one = false, std::optional<size_t> length = std::nullopt) {
  using T = std::decay_t<decltype(element(message, ctxt, o))>;
  std::vector<T> out;
  for (const Directobject& item :
       get_array(std::move(default_value), message, ctxt, o, accept_one, length)) {
    out.push_back(element(message, ctxt, item));
  }
  return out;
}

// Element accessors without default, for get_array_of and similar combinators.
namespace elem {

inline constexpr auto kBool = [](std::string_view m, const Ctxt& c, const Directobject& o) {
  return get_bool(std::nullopt, m, c, o);
};
inline constexpr auto kInt = [](std::string_view m, const Ctxt& c, const Directobject& o) {
  return get_int(std::nullopt, m, c, o);
};
inline constexpr auto kString = [](std::string_view m, const Ctxt& c, const Directobject& o) {
  return get_string(std::nullopt, m, c, o);
};
inline constexpr auto kName = [](std::string_view m, const Ctxt& c, const Directobject& o) {
  return get_name(std::nullopt, m, c, o);
};
inline constexpr auto kReference = [](std::string_view m, const Ctxt& c, const Directobject& o) {
  return get_reference(std::nullopt, m, c, o);
};
inline constexpr auto kDict = [](std::string_view m, const Ctxt& c, const Directobject& o) {
  return get_dict(std::nullopt, m, c, o);
};

}  // namespace elem

// ---- Printing ----

// Text form: indented dictionaries (four spaces per level), entries in stored order, or sorted
// when global.sort_dicts is set; arrays on one line.
std::string to_string(const Directobject& o);
std::string dict_to_string(const Dictionary& d);

// The text form with the parts chosen by the selector wrapped in the console highlight.
std::string to_string_hl(const Directobject& o, const Selector& selector);
std::string dict_to_string_hl(const Dictionary& d, const Selector& selector);

// Appends the text form of d at indentation zero.
void dict_to_string_buf(std::string& buf, const Dictionary& d, const Selector& selector);
void to_string_impl(const Selector& selector, std::string_view indentation, std::string& buf,
                    const Directobject& o);
void dict_to_string_impl(const Selector& selector, std::string_view indentation, std::string& buf,
                         const Dictionary& d);

// PDF form: compact, dictionaries sorted, strings always in parentheses.
std::string to_pdf(const Directobject& o);
std::string dict_to_pdf(const Dictionary& d);
void dict_to_pdf_buf(std::string& buf, const Dictionary& d);
void to_pdf_impl(std::string& buf, const Directobject& o);

// Whether o must be separated by a space from a neighbour that also wants one.
bool need_space_before(const Directobject& o);
bool need_space_after(const Directobject& o);

// PDF string escapes (backslash, parentheses, \b \t \n \f \r); other bytes unchanged.
void escape_string(std::string& buf, std::string_view bytes);
// "(" escaped ")" when every byte is printable, else "<" upper-case hexadecimal ">".
void pretty_string(std::string& buf, std::string_view bytes);
// #XX for bytes below 0x21, from 0x7F, and for # % ( ) / < > [ ] { }.
void escape_name(std::string& buf, std::string_view bytes);

}  // namespace directobject

}  // namespace morvane
