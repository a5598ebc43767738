// The value model of PDF (null, booleans, integers, reals, strings, names, arrays, dictionaries,
// references) and its typed accessors. Beside it: dictops.hpp (dictionary operations),
// traversal.hpp (searches and copies through the values), objectprint.hpp (text and PDF forms).
#pragma once

#include <cstddef>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "util/boundedint.hpp"
#include "util/compactvector.hpp"
#include "util/errors.hpp"
#include "util/key.hpp"
#include "util/shortstring.hpp"

namespace morvane {

// Deepest nesting of arrays and dictionaries that a parser may build: every parser of objects
// rejects deeper input, so the recursive operations on objects stay far from the stack limit.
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
  ShortString text;
  friend bool operator==(const Real&, const Real&) = default;
};

// Arbitrary bytes, after the lexer's escape processing.
struct String {
  ShortString bytes;
  friend bool operator==(const String&, const String&) = default;
};

// The name without its slash, after #xx decoding.
struct Name {
  ShortString name;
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

// Keys are short names, held in place (a document holds millions of entries).
using DictEntry = std::pair<ShortString, Directobject>;

// Name to value, in first-insertion order, never holding Null: storing Null removes the key.
// Small dictionaries are scanned; past kIndexFrom slots an ordered index sits beside the
// entries (worst-case logarithmic, so no crafted keys can degrade it), and removals leave
// tombstones compacted in bulk, so any sequence of operations stays near-linear.
// 24 bytes (a compact vector and a pointer, nothing beside), like the other alternatives of a
// value: a document holds millions of values, and every value is as large as its largest
// alternative. Strings and names are held in 16 bytes for the same reason.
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

  size_t size() const { return index_ ? index_->size() : slots_.size(); }

  bool empty() const { return size() == 0; }

  // The stored value, or nullptr when absent. The pointer is valid until the next change.
  const Directobject* find(std::string_view key) const;

  bool contains(std::string_view key) const { return find(key) != nullptr; }

  // Null removes the key (a no-op when absent); a present key keeps its place in the order.
  void set(ShortString key, Directobject value);

  // The entries, moved out in their order: keys distinct and no value Null (what a parser
  // gathered, checked as each entry came). One allocation of the exact size.
  static Dictionary of_entries(std::span<DictEntry> entries);

  // Capacity hint for in-memory sizes only (never a count declared by a file).
  void reserve(size_t n);

  // Gives back the room kept for entries not stored (for a dictionary that is complete).
  void shrink_to_fit();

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
  void set_checked(ShortString key, Directobject value, F&& on_duplicate);

 private:
  using Index = std::map<ShortString, size_t, std::less<>>;

  // Where a key is: its slot when present, and the index position to insert it at.
  struct Lookup {
    std::optional<size_t> slot;
    Index::iterator hint;
  };

  std::optional<size_t> slot_of(std::string_view key) const;
  Lookup lookup(std::string_view key);
  void store(const Lookup& at, ShortString key, Directobject value);
  void build_index();
  void compact();

  // A slot whose value is Null is a removed entry (only while indexed).
  CompactVector<DictEntry> slots_;
  // Key to slot, for live entries; present once the dictionary has grown past kIndexFrom slots.
  std::unique_ptr<Index> index_;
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
  using Base = const DictEntry*;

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
void Dictionary::set_checked(ShortString key, Directobject value, F&& on_duplicate) {
  const Lookup at = lookup(key);
  if (at.slot) {
    on_duplicate();
  }
  store(at, std::move(key), std::move(value));
}

namespace directobject {

// The guard of every recursive operation on objects (traversals, printers): past 4 * kMaxDepth
// levels, which no parser builds, throws std::logic_error rather than risk the stack.
void check_depth(int depth);

// Typed accessors. On a wrong variant: PDFError(message, ctxt). On Null: the default when given,
// else the same error. A default is never used for a wrong variant.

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

}  // namespace directobject

}  // namespace morvane
