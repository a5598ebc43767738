// The language of PDF object types: kinds, types, class entries, classes, aliases and the pool
// that holds the model, plus the printed forms and the intersection that inference relies on.
#pragma once

#include <compare>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include "util/boundedint.hpp"
#include "util/errors.hpp"
#include "util/keyindex.hpp"
#include "util/keystore.hpp"
#include "util/mapkey.hpp"
#include "util/nametable.hpp"

namespace morvane {

// An immutable value behind a shared pointer, compared by value: lets the kind variant nest
// types without copying whole subtrees when kinds are passed around.
template <typename T>
class Box {
 public:
  Box(T value)
      : p_(std::make_shared<const T>(std::move(value))) {}  // NOLINT(google-explicit-constructor)

  const T& operator*() const { return *p_; }

  const T* operator->() const { return p_.get(); }

  friend bool operator==(const Box& a, const Box& b) { return a.p_ == b.p_ || *a.p_ == *b.p_; }

  friend std::strong_ordering operator<=>(const Box& a, const Box& b) { return *a.p_ <=> *b.p_; }

 private:
  std::shared_ptr<const T> p_;
};

struct Type;
class Kind;

// The alternatives of a kind, in the fixed order that sorts the alternatives of a variant:
// the constant kinds first, then the constructed ones, each constructor by its arguments.
namespace kinds {

struct Any {
  friend auto operator<=>(const Any&, const Any&) = default;
};

struct Null {
  friend auto operator<=>(const Null&, const Null&) = default;
};

struct Bool {
  friend auto operator<=>(const Bool&, const Bool&) = default;
};

struct Int {
  friend auto operator<=>(const Int&, const Int&) = default;
};

struct Real {
  friend auto operator<=>(const Real&, const Real&) = default;
};

struct String {
  friend auto operator<=>(const String&, const String&) = default;
};

struct Name {
  friend auto operator<=>(const Name&, const Name&) = default;
};

// A text string.
struct Text {
  friend auto operator<=>(const Text&, const Text&) = default;
};

// A date string.
struct Date {
  friend auto operator<=>(const Date&, const Date&) = default;
};

// An encoding differences array.
struct Differences {
  friend auto operator<=>(const Differences&, const Differences&) = default;
};

// The kind registered under an alias name.
struct Alias {
  std::string name;
  friend auto operator<=>(const Alias&, const Alias&) = default;
};

// A dictionary that is an instance of the class.
struct Class {
  std::string name;
  friend auto operator<=>(const Class&, const Class&) = default;
};

// A stream whose dictionary is an instance of the class.
struct Stream {
  std::string name;
  friend auto operator<=>(const Stream&, const Stream&) = default;
};

struct BoolExact {
  bool value = false;
  friend auto operator<=>(const BoolExact&, const BoolExact&) = default;
};

// Inclusive bounds, each optional.
struct IntRange {
  std::optional<BoundedInt> min;
  std::optional<BoundedInt> max;
  friend auto operator<=>(const IntRange&, const IntRange&) = default;
};

struct IntExact {
  BoundedInt value;
  friend auto operator<=>(const IntExact&, const IntExact&) = default;
};

// Kept in the order of declaration (it is also the printed order).
struct IntIn {
  std::vector<BoundedInt> values;
  friend auto operator<=>(const IntIn&, const IntIn&) = default;
};

struct NameExact {
  std::string name;
  friend auto operator<=>(const NameExact&, const NameExact&) = default;
};

// Sorted bytewise without duplicates (util::kind_name_in builds it so).
struct NameIn {
  std::vector<std::string> names;
  friend auto operator<=>(const NameIn&, const NameIn&) = default;
};

struct Array {
  Box<Type> elem;
  friend auto operator<=>(const Array&, const Array&) = default;
};

// An array of the element type, or one element alone.
struct ArrayOrOne {
  Box<Type> elem;
  friend auto operator<=>(const ArrayOrOne&, const ArrayOrOne&) = default;
};

struct ArraySized {
  Box<Type> elem;
  size_t length = 0;
  friend auto operator<=>(const ArraySized&, const ArraySized&) = default;
};

struct ArrayVariantSized {
  Box<Type> elem;
  std::vector<size_t> lengths;
  friend auto operator<=>(const ArrayVariantSized&, const ArrayVariantSized&) = default;
};

// A flat array of consecutive groups matching the tuple.
struct ArrayTuples {
  std::vector<Type> elems;
  friend bool operator==(const ArrayTuples&, const ArrayTuples&);
  friend std::strong_ordering operator<=>(const ArrayTuples&, const ArrayTuples&);
};

// An array of exactly these elements in order.
struct Tuple {
  std::vector<Type> elems;
  friend bool operator==(const Tuple&, const Tuple&);
  friend std::strong_ordering operator<=>(const Tuple&, const Tuple&);
};

struct Variant {
  std::vector<Kind> kinds;
  friend bool operator==(const Variant&, const Variant&);
  friend std::strong_ordering operator<=>(const Variant&, const Variant&);
};

// A dictionary whose every value has the type.
struct Dictionary {
  Box<Type> elem;
  friend auto operator<=>(const Dictionary&, const Dictionary&) = default;
};

}  // namespace kinds

// An immutable value shared by its copies: the known kind of every object is a copy of a kind of
// the model, so copying one must not copy its names and alternatives.
class Kind {
 public:
  using Value =
      std::variant<kinds::Any, kinds::Null, kinds::Bool, kinds::Int, kinds::Real, kinds::String,
                   kinds::Name, kinds::Text, kinds::Date, kinds::Differences, kinds::Alias,
                   kinds::Class, kinds::Stream, kinds::BoolExact, kinds::IntRange, kinds::IntExact,
                   kinds::IntIn, kinds::NameExact, kinds::NameIn, kinds::Array, kinds::ArrayOrOne,
                   kinds::ArraySized, kinds::ArrayVariantSized, kinds::ArrayTuples, kinds::Tuple,
                   kinds::Variant, kinds::Dictionary>;

  // Any.
  Kind() = default;

  template <typename T>

  requires std::is_constructible_v<Value, T&&> &&(!std::is_same_v<std::decay_t<T>, Kind>)Kind(T&& v)
      : p_(std::is_same_v<std::decay_t<T>, kinds::Any>
               ? nullptr
               : std::make_shared<const Value>(std::forward<T>(v))) {
  }  // NOLINT(google-explicit-constructor)

  const Value& value() const;

  template <typename T>
  const T* get() const;

  // Whether both are the same shared value: then they are equal without looking further.
  bool same_as(const Kind& other) const { return p_ == other.p_; }

  // The shared value, told apart by its address (null for Any) while a copy of the kind lives.
  const void* identity() const { return p_.get(); }

  friend bool operator==(const Kind& a, const Kind& b);
  friend std::strong_ordering operator<=>(const Kind& a, const Kind& b);

 private:
  static const Value& any_value();

  std::shared_ptr<const Value> p_;
};

// A kind plus whether the object may be given through a reference.
struct Type {
  Kind kind;
  bool indirect_allowed = true;
  friend bool operator==(const Type&, const Type&) = default;
  friend std::strong_ordering operator<=>(const Type& a, const Type& b);
};

// Defined once Kind and Type are complete, as the element vectors need them.
namespace kinds {

inline bool operator==(const ArrayTuples& a, const ArrayTuples& b) {
  return a.elems == b.elems;
}

inline std::strong_ordering operator<=>(const ArrayTuples& a, const ArrayTuples& b) {
  return a.elems <=> b.elems;
}

inline bool operator==(const Tuple& a, const Tuple& b) {
  return a.elems == b.elems;
}

inline std::strong_ordering operator<=>(const Tuple& a, const Tuple& b) {
  return a.elems <=> b.elems;
}

inline bool operator==(const Variant& a, const Variant& b) {
  return a.kinds == b.kinds;
}

inline std::strong_ordering operator<=>(const Variant& a, const Variant& b) {
  return a.kinds <=> b.kinds;
}

}  // namespace kinds

// Defined here, where every alternative of the value is complete.
inline const Kind::Value& Kind::any_value() {
  static const Value any{kinds::Any{}};
  return any;
}

inline const Kind::Value& Kind::value() const {
  return p_ != nullptr ? *p_ : any_value();
}

template <typename T>
const T* Kind::get() const {
  return std::get_if<T>(p_ != nullptr ? p_.get() : &any_value());
}

inline bool operator==(const Kind& a, const Kind& b) {
  return a.p_ == b.p_ || a.value() == b.value();
}

inline std::strong_ordering operator<=>(const Kind& a, const Kind& b) {
  if (a.same_as(b)) {
    return std::strong_ordering::equal;
  }
  return a.value() <=> b.value();
}

inline std::strong_ordering operator<=>(const Type& a, const Type& b) {
  if (auto c = a.kind <=> b.kind; c != 0) {
    return c;
  }
  return a.indirect_allowed <=> b.indirect_allowed;
}

// One declared entry of a class.
struct TypeEntry {
  Type type;
  bool optional = false;
  friend bool operator==(const TypeEntry&, const TypeEntry&) = default;
};

// A kind of dictionary: its declared entries (key without the slash), the classes it includes,
// and whether undeclared entries are errors (strict) or warnings.
struct TypeClass {
  std::vector<std::pair<std::string, TypeEntry>> entries;
  std::vector<std::string> includes;
  bool strict = true;
};

// Every class and alias of the model, filled once at start-up and read-only afterwards.
struct Pool {
  std::map<std::string, TypeClass, std::less<>> classes;
  std::map<std::string, Kind, std::less<>> aliases;
};

// The kind inferred for each object of a document (a million of them in a large one).
using Typemap = KeyStore<Kind>;

// An object waiting to be checked, with the context of the reference that first named it.
struct WorkItem {
  Key key;
  Ctxt ctxt;
};

// A point of a TypeContext to come back to (type::copy_context). Taking one costs O(1).
struct Snapshot {
  size_t journal_size = 0;
  size_t depth = 0;
  bool incomplete = false;
};

// The state of one inference run: the pool, the kind known so far for each object, the work list
// (a stack: the object queued last is checked first) and whether some type was not fully checked.
//
// While snapshots are open every change is journalled, so putting a snapshot back undoes exactly
// the changes made since it was taken, in time proportional to their number; no map or list is
// ever copied. Snapshots nest and are closed in the reverse order of their opening.
class TypeContext {
 public:
  Pool pool;

  // The known kinds in key order.
  Typemap known() const;

  // Prepares room for the kinds of these keys (sorted and distinct: the objects of a document),
  // found by position from then on; kinds of other keys are still kept.
  void index_keys(std::vector<Key> keys);

  // nullptr when no kind is known for the key.
  const Kind* known_kind(const Key& key) const;
  void set_known(const Key& key, Kind kind);
  // Records the kind when none is known for the key: (the kind known, whether it was recorded).
  std::pair<const Kind*, bool> record_new(const Key& key, const Kind& kind);

  // The kinds, leaving the context without any.
  Typemap take_known();

  bool incomplete() const { return incomplete_; }

  void set_incomplete();

  bool work_empty() const { return work_.empty(); }

  size_t work_size() const { return work_.size(); }

  // The work list from its front (the next object to check) to its back.
  std::vector<WorkItem> work_list() const;
  // Puts an item at the front.
  void push_work(WorkItem item);
  // Takes the front item off; the list must not be empty.
  WorkItem pop_work();

  // See type::copy_context, type::assign_context and type::release_context.
  Snapshot snapshot();
  void restore(const Snapshot& s);
  void release(const Snapshot& s);

  // A class of the pool with its lookup table: every key declared by it and the classes it
  // includes, numbered by its index in the class's own `entries`, or kIncluded for a key only
  // included classes declare.
  struct ClassInfo {
    static constexpr uint32_t kIncluded = UINT32_MAX;
    const TypeClass* cls = nullptr;
    NameTable keys;
  };

  // type::type_intersection over the pool, remembered for pairs of shared kinds met again: the
  // objects of a document ask for the same few kinds millions of times.
  Kind intersect(const Kind& k1, const Kind& k2, const Ctxt& ctxt);

  // Lookups by name, nullptr when undeclared. The tables are built from the pool at the first
  // lookup; the pool must not change afterwards.
  const ClassInfo* class_info(const std::string& name);
  const Kind* alias_kind(const std::string& name);

 private:
  // One change to undo: the previous kind of a key (absent: the key had none), or a push onto
  // the work list (no key, no item), or a pop (the item taken).
  struct Undo {
    std::optional<Key> key;
    std::optional<Kind> old_kind;
    std::optional<WorkItem> popped;
  };

  bool journalling() const { return open_ > 0; }

  // The kinds of the indexed keys by position (no slot at all until a kind is recorded), then
  // those of any other key.
  KeyIndex index_;
  std::vector<std::optional<Kind>> indexed_;
  std::unordered_map<Key, Kind, KeyHash> others_;
  template <class Self>
  static auto* find_known_in(Self& self, const Key& key);
  // Sets or erases the kind known for the key; answers where it now is (nullptr once erased).
  Kind* put_known(const Key& key, std::optional<Kind> kind);
  template <class Self>
  static Typemap known_map(Self& self);
  // Leaves the context without any kind, its index kept.
  void forget_known();
  // The front of the list is the back of the vector.
  std::vector<WorkItem> work_;
  bool incomplete_ = false;
  std::vector<Undo> journal_;
  size_t open_ = 0;
  void build_index();

  // Intersections by the identities of their kinds, which the entry keeps alive; none for a
  // failed one (made again for its error). Bounded: kinds made for one object each would
  // otherwise fill it.
  struct Intersection {
    Kind k1;
    Kind k2;
    std::optional<Kind> result;
  };

  struct IdentityPairHash {
    size_t operator()(const std::pair<const void*, const void*>& p) const {
      return std::hash<const void*>{}(p.first) * 31 + std::hash<const void*>{}(p.second);
    }
  };

  static constexpr size_t kMaxIntersections = 4096;
  std::unordered_map<std::pair<const void*, const void*>, Intersection, IdentityPairHash>
      intersections_;

  // The pool the tables were built from: a copied or moved context builds its own.
  const Pool* indexed_for_ = nullptr;
  std::unordered_map<std::string_view, ClassInfo> classes_;
  std::unordered_map<std::string_view, const Kind*> aliases_;

  // Lookups by the address of a name held in the pool (class and alias names inside its kinds,
  // included class names): the kinds being checked are the pool's or copies sharing their names,
  // so most lookups need no hashing of the name's bytes.
  template <typename T>
  class AddressTable {
   public:
    void assign(const std::vector<std::pair<const std::string*, const T*>>& entries);
    const T* find(const std::string* name) const;

   private:
    size_t slot(const std::string* name) const;
    std::vector<std::pair<const std::string*, const T*>> slots_;
    size_t mask_ = 0;
  };

  AddressTable<ClassInfo> class_by_address_;
  AddressTable<Kind> alias_by_address_;
};

namespace type {

// Each name is registered once: a second registration is an UnexpectedError.
void register_class(Pool& pool, std::string name,
                    std::vector<std::pair<std::string, TypeEntry>> entries,
                    std::vector<std::string> includes = {}, bool strict = true);
void register_alias(Pool& pool, std::string name, Kind kind);

// An empty pool, no known kind, an empty work list, complete.
TypeContext create_context();

// Opens a snapshot of the known kinds, the work list and the incomplete flag.
Snapshot copy_context(TypeContext& c);
// Puts the context back as it was when the snapshot was taken, and closes the snapshot.
void assign_context(TypeContext& c, const Snapshot& s);
// Closes the snapshot and keeps every change made since (an enclosing snapshot can still undo
// them).
void release_context(TypeContext& c, const Snapshot& s);

// UnexpectedError naming the first undeclared class or alias, or a cycle of aliases or of class
// inclusions that would never end.
void check_pool(const Pool& pool);
// The printed form of the pool (the `types` command): classes, then aliases, sorted by name.
std::string pool_to_string(const Pool& pool);
// pool_to_string on standard output.
void print_pool(const Pool& pool);

std::string kind_to_string(const Kind& k);
// The kind, then "*" when the object must be given directly.
std::string type_to_string(const Type& t);

// The kind with aliases followed (UnexpectedError "Undeclared alias type %s" for an unknown one).
Kind remove_alias(const Pool& pool, Kind k);
// The alternatives of a kind, aliases followed and nested variants flattened, sorted in the order
// of kinds without duplicates.
std::vector<Kind> remove_variant(const Pool& pool, const Kind& k);
// The kind of the values that both kinds allow, when it is one of them (or nothing).
std::optional<Kind> basic_type_intersection(const Kind& k1, const Kind& k2);
// Every pairwise basic intersection of the alternatives; TypeError "Inconsistent type inference
// between %s and %s" with ctxt when there is none.
Kind type_intersection(const Pool& pool, const Kind& k1, const Kind& k2, const Ctxt& ctxt);

}  // namespace type

}  // namespace morvane
