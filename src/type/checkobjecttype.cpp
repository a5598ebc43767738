#include "type/checkobjecttype.hpp"

#include <algorithm>
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include "params/params.hpp"
#include "params/print.hpp"
#include "util/algo.hpp"
#include "util/intervals.hpp"
#include "util/overloaded.hpp"
#include "util/printable.hpp"

namespace morvane::checkobjecttype {

namespace {

// A value nested deeper than any parser builds. It is not a type mismatch: a variant does not try
// its other alternatives on it, which keeps a hostile value from costing one full descent per
// alternative at every level.
class NestingError : public PDFError {
 public:
  explicit NestingError(Ctxt c)
      : PDFError("Nesting of arrays and dictionaries is too deep", std::move(c)) {}
};

// The steps (checks of one value against one kind) an object may take before its size is looked
// at, and per value it holds after that. A variant retries its value once per alternative, and
// nested variants multiply those retries: on a hostile value the total could grow exponentially
// with its depth. Real documents stay far below the bound (in the corpus, an object takes at most
// 1402 steps and 10 steps per value).
constexpr uint64_t kStepsFree = uint64_t{1} << 16;
constexpr uint64_t kStepsPerValue = 64;

// Like NestingError, it ends the whole check: trying other alternatives would only cost more.
class CostError : public TypeError {
 public:
  explicit CostError(Ctxt c)
      : TypeError("Type checking of this object takes too many steps", std::move(c)) {}
};

// A variant none of whose alternatives matched, with the first fault each alternative met (only
// in a run that goes on after faults).
class VariantError : public TypeError {
 public:
  VariantError(std::string msg, Ctxt c, std::vector<std::string> why)
      : TypeError(std::move(msg), std::move(c)), details(std::move(why)) {}

  std::vector<std::string> details;
};

// What is being checked: a direct object, a stream, or a dictionary held outside any object.
struct Obj {
  const Directobject* direct = nullptr;
  const Pdfstream* stream = nullptr;
  const Dictionary* dict = nullptr;
};

// The type found for a value: a kind of the type being checked, pointed to and never copied (it
// lives in the pool or in the type given to the public entry point), or a kind made for the
// answer (the array reading of `ArrayOrOne`, a narrowed kind).
struct Found {
  const Kind* given = nullptr;
  Kind made;
  bool indirect = true;

  static Found of(const Kind& k, bool indirect) { return Found{&k, Kind{}, indirect}; }

  static Found of_made(Kind k, bool indirect) { return Found{nullptr, std::move(k), indirect}; }

  Type to_type() && { return Type{given != nullptr ? *given : std::move(made), indirect}; }
};

// The number of values in the object, arrays and dictionaries included, counted without
// recursion.
uint64_t count_values(Obj o) {
  std::vector<const Directobject*> todo;
  const Dictionary* top = o.dict != nullptr     ? o.dict
                          : o.stream != nullptr ? &o.stream->dictionary()
                                                : nullptr;
  uint64_t n = 0;
  if (top != nullptr) {
    ++n;
    for (const auto& [key, value] : *top) {
      todo.push_back(&value);
    }
  } else if (o.direct != nullptr) {
    todo.push_back(o.direct);
  }
  while (!todo.empty()) {
    const Directobject* v = todo.back();
    todo.pop_back();
    ++n;
    if (const auto* a = v->as<Array>()) {
      for (const Directobject& item : a->items) {
        todo.push_back(&item);
      }
    } else if (const auto* d = v->as<Dictionary>()) {
      for (const auto& [key, value] : *d) {
        todo.push_back(&value);
      }
    }
  }
  return n;
}

std::string bool_text(bool b) {
  return b ? "true" : "false";
}

bool is_container(const Directobject& o) {
  return o.is<Array>() || o.is<Dictionary>();
}

// One checking run over one object. `c_` is the context of the value being checked: entry steps
// are pushed when entering an element and popped when leaving it, so that a context is copied
// only when an error is thrown or a reference is queued.
class Checker {
 public:
  Checker(TypeContext& ctx, Ctxt c, Obj root, Collect* collect = nullptr, CheckRoom* room = nullptr)
      : ctx_(ctx),
        c_(std::move(c)),
        root_(root),
        room_(room != nullptr ? *room : own_room_),
        collect_(collect) {
    // The path starts empty: it is built in the room's vector, which is given back at the end.
    if (c_.entry.steps.empty()) {
      c_.entry.steps.swap(room_.steps);
      took_steps_ = true;
    }
  }

  Checker(const Checker&) = delete;
  Checker& operator=(const Checker&) = delete;

  ~Checker() {
    if (took_steps_) {
      c_.entry.steps.clear();
      room_.steps.swap(c_.entry.steps);
    }
  }

  // check, reporting what fails to the collector; answers the type found, or the type given
  // when the object as a whole fails.
  Type check_collecting(Obj o, const Type& t);

  Found check(Obj o, const Kind& k, bool indirect);
  Found check_alias(Obj o, const std::string& name, bool indirect);
  void check_class(const Dictionary& d, const std::string& name);
  Found check_indirect(const Key& key, const Kind& k);

 private:
  // Entering one element of an array or dictionary: its step is on the path while it lives.
  class Step {
   public:
    Step(Checker& ch, size_t index) : path_(ch.c_.entry.steps) {
      path_.emplace_back(IndexStep{static_cast<int64_t>(index)});
    }

    Step(Checker& ch, std::string_view key) : path_(ch.c_.entry.steps) {
      path_.emplace_back(NameStep{std::string(key)});
    }

    Step(const Step&) = delete;
    Step& operator=(const Step&) = delete;

    ~Step() { path_.pop_back(); }

   private:
    std::vector<EntryStep>& path_;
  };

  // Entering the elements of an array or dictionary.
  class Level {
   public:
    explicit Level(Checker& ch) : depth_(ch.depth_) {
      if (depth_ >= kMaxDepth) {
        throw NestingError(ch.c_);
      }
      ++depth_;
    }

    Level(const Level&) = delete;
    Level& operator=(const Level&) = delete;

    ~Level() { --depth_; }

   private:
    int& depth_;
  };

  // The dictionary's value for each declared entry of a class (nullptr when absent), found with
  // one pass over the dictionary. The values live on a stack shared by the nested checks, so
  // they are read by index: deeper checks may move the stack.
  class Slots {
   public:
    Slots(Checker& ch, const Dictionary& d, const TypeContext::ClassInfo& info)
        : stack_(ch.room_.slots), base_(stack_.size()) {
      stack_.resize(base_ + info.cls->entries.size(), nullptr);
      for (const auto& [key, value] : d) {
        const std::optional<uint32_t> at = info.keys.find(key);
        if (at && *at != TypeContext::ClassInfo::kIncluded) {
          stack_[base_ + *at] = &value;
        }
      }
    }

    Slots(const Slots&) = delete;
    Slots& operator=(const Slots&) = delete;

    ~Slots() { stack_.resize(base_); }

    const Directobject* operator[](size_t i) const { return stack_[base_ + i]; }

   private:
    std::vector<const Directobject*>& stack_;
    size_t base_;
  };

  [[noreturn]] void fail(std::string message) const { throw TypeError(std::move(message), c_); }

  // Faults are reported and the check goes on: a run with a collector, outside the alternatives
  // of variants (which stop at their first fault, to choose one).
  bool collecting() const { return collect_ != nullptr && variant_depth_ == 0; }

  // A fault of the value being checked: reported when collecting, else thrown.
  void report(std::string message);
  // Runs f (the check of one entry or element); when collecting, what it throws is reported and
  // the check goes on, except the failures that end the whole object.
  template <typename F>
  void attempt(F&& f);
  void record(const Error& e);

  // The other alternatives of variants are being tried: their faults are not reported.
  class Trying {
   public:
    explicit Trying(Checker& ch) : depth_(ch.variant_depth_) { ++depth_; }

    Trying(const Trying&) = delete;
    Trying& operator=(const Trying&) = delete;

    ~Trying() { --depth_; }

   private:
    int& depth_;
  };

  // Who asked for the kind of key (the reference being checked), kept when collecting.
  void asked(const Key& key);
  // "KIND: message context" for the first fault of one alternative of a variant.
  std::string explain(const Kind& alt, const Error& e) const;
  // Checks the object against one alternative of a variant. When it matches, the context keeps
  // the changes and the type found is answered; otherwise the context is put back as it was and
  // the failure is given to `failed`. Failures that end the whole object are thrown.
  template <typename Failed>
  std::optional<Found> try_alternative(Obj o, const Kind& alt, Failed&& failed);
  // The first fault of an alternative that was refused without being tried.
  std::optional<std::string> first_fault(Obj o, const Kind& alt);

  [[noreturn]] void mismatch(const Kind& k) const {
    fail("Invalid type : expected " + type::kind_to_string(k));
  }

  Found fallback(Obj o, const Kind& k, bool indirect);
  Found check_variant(Obj o, const kinds::Variant& v, const Kind& k);
  const Kind* resolve(const Kind& kind) const;
  bool rejects_at_once(Obj o, const Kind& kind);
  static bool is_open(const Kind& k);
  bool dict_rejects(const Dictionary& d, const Kind& k);
  bool class_rejects(const Dictionary& d, const std::string& name);
  bool array_rejects(const Array& a, const Kind& k);
  bool elements_reject(const std::vector<Directobject>& items, const Type* elems, size_t m);
  void count_step();
  static bool form_rejects(const Directobject& o, const Kind& k);
  Found check_direct(const Directobject& o, const Kind& k, bool indirect);
  Found check_dictionary(const Dictionary& d, const Kind& k, bool indirect);
  Found check_int(BoundedInt n, const Kind& k, bool indirect);
  Found check_name(std::string_view s, const Kind& k, bool indirect);
  Found check_array_object(const Directobject& o, const Array& a, const Kind& k, bool indirect);
  void check_array(const std::vector<Directobject>& items, const Type& elem);
  void check_elements(const std::vector<Directobject>& items, const std::vector<Type>& elems);
  void check_dict(const Dictionary& d, const Type& elem);
  void check_array_differences(const std::vector<Directobject>& items);
  bool check_subclass(const Dictionary& d, const std::string& name);

  TypeContext& ctx_;
  Ctxt c_;
  int depth_ = 0;
  // What is being checked, for the step bound.
  Obj root_;
  CheckRoom own_room_;
  CheckRoom& room_;
  bool took_steps_ = false;
  uint64_t steps_ = 0;
  uint64_t step_limit_ = kStepsFree;
  bool limit_set_ = false;
  Collect* collect_;
  int variant_depth_ = 0;
  // Who asked for kinds recorded inside alternatives being tried: kept when the outermost
  // alternative matches, dropped with each alternative that fails.
  std::vector<std::pair<Key, Ctxt>> pending_asked_;
};

void Checker::record(const Error& e) {
  const auto* v = dynamic_cast<const VariantError*>(&e);
  collect_->faults.add(e, v != nullptr ? v->details : std::vector<std::string>{});
}

void Checker::report(std::string message) {
  if (!collecting()) {
    fail(std::move(message));
  }
  record(TypeError(std::move(message), c_));
}

template <typename F>
void Checker::attempt(F&& f) {
  if (!collecting()) {
    f();
    return;
  }
  try {
    f();
  } catch (const NestingError&) {
    throw;
  } catch (const CostError&) {
    throw;
  } catch (const Error& e) {
    record(e);
  }
}

Type Checker::check_collecting(Obj o, const Type& t) {
  try {
    return check(o, t.kind, t.indirect_allowed).to_type();
  } catch (const Error& e) {
    record(e);
  }
  return t;
}

void Checker::asked(const Key& key) {
  if (collect_ == nullptr) {
    return;
  }
  if (variant_depth_ == 0) {
    collect_->asked_by.set(key, c_);
  } else {
    pending_asked_.emplace_back(key, c_);
  }
}

std::string Checker::explain(const Kind& alt, const Error& e) const {
  const Fault f = faults::of_error(e, Stage::Types);
  return type::kind_to_string(alt) + ": " + f.message +
         faults::ctxt_within(Ctxt{f.object, f.pos, f.entry}, c_.key);
}

template <typename Failed>
std::optional<Found> Checker::try_alternative(Obj o, const Kind& alt, Failed&& failed) {
  const Snapshot s = type::copy_context(ctx_);
  const size_t mark = pending_asked_.size();
  try {
    Found r = check(o, alt, true);
    type::release_context(ctx_, s);
    return r;
  } catch (const NestingError&) {
    type::assign_context(ctx_, s);
    pending_asked_.resize(mark);
    throw;
  } catch (const CostError&) {
    type::assign_context(ctx_, s);
    pending_asked_.resize(mark);
    throw;
  } catch (const Error& e) {
    type::assign_context(ctx_, s);
    pending_asked_.resize(mark);
    failed(e);
  }
  return std::nullopt;
}

std::optional<std::string> Checker::first_fault(Obj o, const Kind& alt) {
  std::optional<std::string> why;
  // What the explanation meets ends the explanation only, even a failure that ends a whole
  // object: the fault being explained stays the one reported. Its steps count against the
  // object's bound, which keeps explanations from adding up past it.
  // It fails without changing anything (rejects_at_once): should it match, its changes are
  // undone all the same.
  const Snapshot s = type::copy_context(ctx_);
  const size_t mark = pending_asked_.size();
  try {
    try_alternative(o, alt, [&](const Error& e) { why = explain(alt, e); });
  } catch (const Error& e) {
    why = explain(alt, e);
  }
  type::assign_context(ctx_, s);
  pending_asked_.resize(mark);
  return why;
}

void Checker::count_step() {
  if (++steps_ <= step_limit_) {
    return;
  }
  if (!limit_set_) {
    limit_set_ = true;
    step_limit_ = kStepsFree + kStepsPerValue * count_values(root_);
    if (steps_ <= step_limit_) {
      return;
    }
  }
  throw CostError(c_);
}

Found Checker::check(Obj o, const Kind& k, bool indirect) {
  count_step();
  if (const auto* a = k.get<kinds::Alias>()) {
    return check_alias(o, a->name, indirect);
  }
  if (o.stream != nullptr) {
    if (const auto* s = k.get<kinds::Stream>()) {
      check_class(o.stream->dictionary(), s->name);
      return Found::of(k, indirect);
    }
    return fallback(o, k, indirect);
  }
  if (o.dict != nullptr) {
    return check_dictionary(*o.dict, k, indirect);
  }
  return check_direct(*o.direct, k, indirect);
}

Found Checker::check_alias(Obj o, const std::string& name, bool indirect) {
  const Kind* k = ctx_.alias_kind(name);
  if (k == nullptr) {
    throw UnexpectedError("Undeclared alias type " + name);
  }
  return check(o, *k, indirect);
}

Found Checker::fallback(Obj o, const Kind& k, bool indirect) {
  if (k.get<kinds::Any>() != nullptr) {
    ctx_.set_incomplete();
    if (global.verbose) {
      print::verbose("Warning : Any type specified" + errors::ctxt_to_string(c_));
    }
    return Found::of(k, indirect);
  }
  if (const auto* one = k.get<kinds::ArrayOrOne>()) {
    return check(o, one->elem->kind, one->elem->indirect_allowed);
  }
  if (const auto* v = k.get<kinds::Variant>()) {
    return check_variant(o, *v, k);
  }
  mismatch(k);
}

// The first alternative that the object satisfies wins; the context keeps only its changes.
// When collecting, a variant that fails tells the first fault of each alternative.
Found Checker::check_variant(Obj o, const kinds::Variant& v, const Kind& k) {
  const bool explaining = collecting();
  std::vector<std::optional<std::string>> why;
  if (explaining) {
    why.resize(v.kinds.size());
  }
  {
    const Trying trying(*this);
    for (size_t i = 0; i < v.kinds.size(); ++i) {
      const Kind& alt = v.kinds[i];
      if (rejects_at_once(o, alt)) {
        continue;
      }
      std::optional<Found> r = try_alternative(o, alt, [&](const Error& e) {
        if (explaining) {
          why[i] = explain(alt, e);
        }
      });
      if (r) {
        if (explaining) {
          for (auto& [key, c] : pending_asked_) {
            collect_->asked_by.set(key, c);
          }
          pending_asked_.clear();
        }
        return std::move(*r);
      }
    }
    if (explaining) {
      // The alternatives refused at once are tried now, for their first fault alone.
      for (size_t i = 0; i < v.kinds.size(); ++i) {
        if (!why[i]) {
          why[i] = first_fault(o, v.kinds[i]);
        }
      }
    }
  }
  const std::string message = "Invalid variant type : expected " + type::kind_to_string(k);
  if (explaining) {
    std::vector<std::string> details;
    for (std::optional<std::string>& w : why) {
      if (w) {
        details.push_back(std::move(*w));
      }
    }
    throw VariantError(message, c_, std::move(details));
  }
  fail(message);
}

// The kind behind a chain of aliases; nullptr for an undeclared alias (left to the full check).
const Kind* Checker::resolve(const Kind& kind) const {
  const Kind* k = &kind;
  while (const auto* a = k->get<kinds::Alias>()) {
    k = ctx_.alias_kind(a->name);
    if (k == nullptr) {
      return nullptr;
    }
  }
  return k;
}

// Whether checking the object against the kind fails before looking inside the object or
// changing anything, so that trying it as an alternative can be skipped: numbers meet (int | real)
// everywhere, and dictionaries meet variants of classes told apart by a name, where a thrown error
// per alternative would cost more than the whole check.
bool Checker::rejects_at_once(Obj o, const Kind& kind) {
  const Kind* k = resolve(kind);
  if (k == nullptr || is_open(*k)) {
    return false;
  }
  if (o.stream != nullptr) {
    const auto* s = k->get<kinds::Stream>();
    return s == nullptr || class_rejects(o.stream->dictionary(), s->name);
  }
  if (o.dict != nullptr) {
    return dict_rejects(*o.dict, *k);
  }
  if (const Dictionary* d = o.direct->as<Dictionary>()) {
    return dict_rejects(*d, *k);
  }
  if (const Array* a = o.direct->as<Array>()) {
    return form_rejects(*o.direct, *k) || array_rejects(*a, *k);
  }
  // Alternatives allow indirect objects: a reference goes to check_indirect, which depends on
  // the known kinds.
  return !o.direct->is<Reference>() && form_rejects(*o.direct, *k);
}

// Any, variants and single-or-array kinds are decided only by trying them.
bool Checker::is_open(const Kind& k) {
  return k.get<kinds::Any>() != nullptr || k.get<kinds::ArrayOrOne>() != nullptr ||
         k.get<kinds::Variant>() != nullptr;
}

bool Checker::dict_rejects(const Dictionary& d, const Kind& k) {
  if (const auto* c = k.get<kinds::Class>()) {
    return class_rejects(d, c->name);
  }
  return k.get<kinds::Dictionary>() == nullptr;
}

// A class whose own mandatory entry is missing, or, when it is strict, that does not declare
// every entry of the dictionary, or whose first values that are neither arrays nor dictionaries
// already fail, in the order check_subclass looks at them (the simulation stops at the first
// value whose check could print something or depend on the context).
//
// Refusing an undeclared entry before anything else matters: otherwise a variant of classes that
// differ only by the entries they declare (outline items with /Dest or /A) would check a nested
// value once per alternative at every level, a cost exponential in the depth. The price is that
// verbose warnings met inside such an alternative before its certain failure are not printed.
bool Checker::class_rejects(const Dictionary& d, const std::string& name) {
  const TypeContext::ClassInfo* info = ctx_.class_info(name);
  if (info == nullptr) {
    return false;
  }
  const std::vector<std::pair<std::string, TypeEntry>>& entries = info->cls->entries;
  const Slots slots(*this, d, *info);
  for (size_t i = 0; i < entries.size(); ++i) {
    if (slots[i] == nullptr && !entries[i].second.optional) {
      return true;
    }
  }
  if (info->cls->strict) {
    for (const auto& [key, value] : d) {
      if (!info->keys.find(key)) {
        return true;
      }
    }
  }
  for (size_t i = 0; i < entries.size(); ++i) {
    const Directobject* value = slots[i];
    if (value == nullptr || is_container(*value)) {
      continue;
    }
    const TypeEntry& entry = entries[i].second;
    const Kind* k = resolve(entry.type.kind);
    if (k == nullptr || is_open(*k)) {
      return false;
    }
    if (value->is<Reference>()) {
      // Narrowing the target's kind may fail but prints nothing, and no later value that is
      // simulated here depends on it.
      if (entry.type.indirect_allowed) {
        continue;
      }
      return true;
    }
    if (form_rejects(*value, *k)) {
      return true;
    }
  }
  return false;
}

// An array of the wrong length, or whose first elements already fail, in the order the check
// looks at them (the simulation stops at the first element whose check could look deeper).
bool Checker::array_rejects(const Array& a, const Kind& k) {
  const std::vector<Directobject>& items = a.items;
  const size_t n = items.size();
  if (const auto* arr = k.get<kinds::Array>()) {
    return elements_reject(items, &*arr->elem, 1);
  }
  if (const auto* sized = k.get<kinds::ArraySized>()) {
    return n != sized->length || elements_reject(items, &*sized->elem, 1);
  }
  if (const auto* vs = k.get<kinds::ArrayVariantSized>()) {
    return std::find(vs->lengths.begin(), vs->lengths.end(), n) == vs->lengths.end() ||
           elements_reject(items, &*vs->elem, 1);
  }
  if (const auto* tuples = k.get<kinds::ArrayTuples>()) {
    const size_t m = tuples->elems.size();
    return (m == 0 ? n != 0 : n % m != 0) || elements_reject(items, tuples->elems.data(), m);
  }
  if (const auto* tuple = k.get<kinds::Tuple>()) {
    return n != tuple->elems.size() || elements_reject(items, tuple->elems.data(), n);
  }
  return false;
}

// Element i against elems[i mod m], as far as it is decided at once.
bool Checker::elements_reject(const std::vector<Directobject>& items, const Type* elems, size_t m) {
  for (size_t i = 0; i < items.size(); ++i) {
    const Directobject& value = items[i];
    const Type& t = elems[i % m];
    const Kind* k = resolve(t.kind);
    if (k == nullptr || is_open(*k)) {
      return false;
    }
    if (value.is<Reference>()) {
      if (t.indirect_allowed) {
        continue;
      }
      return true;
    }
    if (is_container(value)) {
      return form_rejects(value, *k);
    }
    if (form_rejects(value, *k)) {
      return true;
    }
  }
  return false;
}

// Whether a value that is neither a reference nor a dictionary fails against a resolved kind
// that is not open.
bool Checker::form_rejects(const Directobject& o, const Kind& k) {
  return std::visit(
      Overloaded{
          [&k](const Null&) { return k.get<kinds::Null>() == nullptr; },
          [&k](const Bool& b) {
            const auto* e = k.get<kinds::BoolExact>();
            return e != nullptr ? e->value != b.value : k.get<kinds::Bool>() == nullptr;
          },
          [&k](const Int& n) {
            if (const auto* r = k.get<kinds::IntRange>()) {
              return (r->min && n.value < *r->min) || (r->max && n.value > *r->max);
            }
            if (const auto* e = k.get<kinds::IntExact>()) {
              return e->value != n.value;
            }
            if (const auto* in = k.get<kinds::IntIn>()) {
              return std::find(in->values.begin(), in->values.end(), n.value) == in->values.end();
            }
            return k.get<kinds::Int>() == nullptr;
          },
          [&k](const Real&) { return k.get<kinds::Real>() == nullptr; },
          [&k](const String&) {
            return k.get<kinds::String>() == nullptr && k.get<kinds::Text>() == nullptr &&
                   k.get<kinds::Date>() == nullptr;
          },
          [&k](const Name& s) {
            if (const auto* e = k.get<kinds::NameExact>()) {
              return e->name != s.name;
            }
            if (const auto* in = k.get<kinds::NameIn>()) {
              return !std::binary_search(in->names.begin(), in->names.end(), s.name);
            }
            return k.get<kinds::Name>() == nullptr;
          },
          [&k](const Array&) {
            return k.get<kinds::Array>() == nullptr && k.get<kinds::ArraySized>() == nullptr &&
                   k.get<kinds::ArrayVariantSized>() == nullptr &&
                   k.get<kinds::ArrayTuples>() == nullptr && k.get<kinds::Tuple>() == nullptr &&
                   k.get<kinds::Differences>() == nullptr;
          },
          [&k](const Dictionary&) {
            return k.get<kinds::Class>() == nullptr && k.get<kinds::Dictionary>() == nullptr;
          },
          [](const Reference&) { return false; },
      },
      o.value);
}

Found Checker::check_direct(const Directobject& o, const Kind& k, bool indirect) {
  const auto t = [&k, indirect] { return Found::of(k, indirect); };
  return std::visit(
      Overloaded{
          [&](const Null&) {
            return k.get<kinds::Null>() != nullptr ? t() : fallback(Obj{&o}, k, indirect);
          },
          [&](const Bool& b) {
            if (k.get<kinds::Bool>() != nullptr) {
              return t();
            }
            if (const auto* e = k.get<kinds::BoolExact>()) {
              if (b.value != e->value) {
                fail("Boolean value " + bool_text(b.value) + " is not the expected one (" +
                     bool_text(e->value) + ")");
              }
              return t();
            }
            return fallback(Obj{&o}, k, indirect);
          },
          [&](const Int& n) {
            if (k.get<kinds::Int>() != nullptr || k.get<kinds::IntRange>() != nullptr ||
                k.get<kinds::IntExact>() != nullptr || k.get<kinds::IntIn>() != nullptr) {
              return check_int(n.value, k, indirect);
            }
            return fallback(Obj{&o}, k, indirect);
          },
          [&](const Real&) {
            return k.get<kinds::Real>() != nullptr ? t() : fallback(Obj{&o}, k, indirect);
          },
          [&](const String&) {
            if (k.get<kinds::String>() != nullptr || k.get<kinds::Text>() != nullptr ||
                k.get<kinds::Date>() != nullptr) {
              return t();
            }
            return fallback(Obj{&o}, k, indirect);
          },
          [&](const Name& s) {
            if (k.get<kinds::Name>() != nullptr || k.get<kinds::NameExact>() != nullptr ||
                k.get<kinds::NameIn>() != nullptr) {
              return check_name(s.name, k, indirect);
            }
            return fallback(Obj{&o}, k, indirect);
          },
          [&](const Array& a) { return check_array_object(o, a, k, indirect); },
          [&](const Dictionary& d) { return check_dictionary(d, k, indirect); },
          [&](const Reference& r) {
            return indirect ? check_indirect(r.key, k) : fallback(Obj{&o}, k, indirect);
          },
      },
      o.value);
}

Found Checker::check_int(BoundedInt n, const Kind& k, bool indirect) {
  if (const auto* r = k.get<kinds::IntRange>()) {
    if (r->min && n < *r->min) {
      fail("Integer value " + n.to_string() + " is below the minimum (" + r->min->to_string() +
           ")");
    }
    if (r->max && n > *r->max) {
      fail("Integer value " + n.to_string() + " is above the maximum (" + r->max->to_string() +
           ")");
    }
  } else if (const auto* e = k.get<kinds::IntExact>()) {
    if (n != e->value) {
      fail("Integer value " + n.to_string() + " is not the expected one (" + e->value.to_string() +
           ")");
    }
  } else if (const auto* in = k.get<kinds::IntIn>()) {
    if (std::find(in->values.begin(), in->values.end(), n) == in->values.end()) {
      fail("Integer value " + n.to_string() + " is not among the expected ones (" +
           algo::join_string([](BoundedInt v) { return v.to_string(); }, ", ", in->values) + ")");
    }
  }
  return Found::of(k, indirect);
}

Found Checker::check_name(std::string_view s, const Kind& k, bool indirect) {
  if (const auto* e = k.get<kinds::NameExact>()) {
    if (s != e->name) {
      fail("Name value /" + printable::name(s) + " is not the expected one (/" + e->name + ")");
    }
  } else if (const auto* in = k.get<kinds::NameIn>()) {
    if (!std::binary_search(in->names.begin(), in->names.end(), s)) {
      std::vector<std::string> names = in->names;
      std::sort(names.begin(), names.end());
      fail("Name value /" + printable::name(s) + " is not among the expected ones (" +
           algo::join_string([](const std::string& n) { return "/" + n; }, ", ", names) + ")");
    }
  }
  return Found::of(k, indirect);
}

Found Checker::check_array_object(const Directobject& o, const Array& a, const Kind& k,
                                  bool indirect) {
  const std::vector<Directobject>& items = a.items;
  const size_t n = items.size();
  if (const auto* arr = k.get<kinds::Array>()) {
    check_array(items, *arr->elem);
    return Found::of(k, indirect);
  }
  if (const auto* one = k.get<kinds::ArrayOrOne>()) {
    check_array(items, *one->elem);
    return Found::of_made(kinds::Array{*one->elem}, indirect);
  }
  // When collecting, the elements of an array of the wrong size are still checked against their
  // one type; those of tuples are not, as they would be checked against the wrong types.
  if (const auto* sized = k.get<kinds::ArraySized>()) {
    if (n != sized->length) {
      report("Array size (" + std::to_string(n) + ") is not the expected one (" +
             std::to_string(sized->length) + ")");
    }
    check_array(items, *sized->elem);
  } else if (const auto* vs = k.get<kinds::ArrayVariantSized>()) {
    if (std::find(vs->lengths.begin(), vs->lengths.end(), n) == vs->lengths.end()) {
      report("Array size (" + std::to_string(n) + ") is not among the expected ones (" +
             algo::join_string([](size_t l) { return std::to_string(l); }, ", ", vs->lengths) +
             ")");
    }
    check_array(items, *vs->elem);
  } else if (const auto* tuples = k.get<kinds::ArrayTuples>()) {
    const size_t m = tuples->elems.size();
    // An empty tuple makes only the empty array (0 is the one multiple of 0).
    if (m == 0 ? n != 0 : n % m != 0) {
      fail("Array size (" + std::to_string(n) + ") is not among the expected ones (multiples of " +
           std::to_string(m) + ") for this array of tuples");
    }
    check_elements(items, tuples->elems);
  } else if (const auto* tuple = k.get<kinds::Tuple>()) {
    if (n != tuple->elems.size()) {
      fail("Array size (" + std::to_string(n) + ") is not the expected one (" +
           std::to_string(tuple->elems.size()) + ") for this tuple");
    }
    check_elements(items, tuple->elems);
  } else if (k.get<kinds::Differences>() != nullptr) {
    check_array_differences(items);
  } else {
    return fallback(Obj{&o}, k, indirect);
  }
  return Found::of(k, indirect);
}

Found Checker::check_dictionary(const Dictionary& d, const Kind& k, bool indirect) {
  if (const auto* c = k.get<kinds::Class>()) {
    check_class(d, c->name);
    return Found::of(k, indirect);
  }
  if (const auto* dict = k.get<kinds::Dictionary>()) {
    check_dict(d, *dict->elem);
    return Found::of(k, indirect);
  }
  return fallback(Obj{nullptr, nullptr, &d}, k, indirect);
}

void Checker::check_array(const std::vector<Directobject>& items, const Type& elem) {
  const Level level(*this);
  for (size_t i = 0; i < items.size(); ++i) {
    const Step step(*this, i);
    attempt([&] { check(Obj{&items[i]}, elem.kind, elem.indirect_allowed); });
  }
}

// Element i against elems[i mod m] (a tuple, or an array of tuples).
void Checker::check_elements(const std::vector<Directobject>& items,
                             const std::vector<Type>& elems) {
  const Level level(*this);
  for (size_t i = 0; i < items.size(); ++i) {
    const Step step(*this, i);
    const Type& elem = elems[i % elems.size()];
    attempt([&] { check(Obj{&items[i]}, elem.kind, elem.indirect_allowed); });
  }
}

void Checker::check_dict(const Dictionary& d, const Type& elem) {
  const Level level(*this);
  for (const DictEntry& entry : d) {
    const Step step(*this, entry.first);
    attempt([&] { check(Obj{&entry.second}, elem.kind, elem.indirect_allowed); });
  }
}

// Runs of codes: an integer starts one, each name after it takes the next code.
void Checker::check_array_differences(const std::vector<Directobject>& items) {
  Intervals<int> ranges;
  std::optional<BoundedInt> first;
  BoundedInt last;
  for (const Directobject& item : items) {
    if (const Int* n = item.as<Int>()) {
      if (first) {
        ranges.add(Interval{*first, last}, 0);
      }
      first = n->value;
      last = n->value - BoundedInt::of_int(1);
    } else if (item.is<Name>()) {
      if (!first) {
        fail("No code for differences");
      }
      last = last + BoundedInt::of_int(1);
    } else {
      fail("Invalid differences");
    }
  }
  if (first) {
    ranges.add(Interval{*first, last}, 0);
  }
  if (ranges.check_overlaps()) {
    fail("Overlapping differences");
  }
}

void Checker::check_class(const Dictionary& d, const std::string& name) {
  const Level level(*this);
  const bool strict = check_subclass(d, name);
  const NameTable& keys = ctx_.class_info(name)->keys;
  std::vector<std::string_view> remaining;
  for (const auto& [key, value] : d) {
    if (!keys.find(key)) {
      remaining.push_back(key);
    }
  }
  if (remaining.empty()) {
    return;
  }
  if (!(name == "info" && global.allow_arbitrary_info)) {
    ctx_.set_incomplete();
  }
  for (std::string_view key : remaining) {
    std::string message =
        "Unexpected entry /" + printable::name(key) + " in instance of class " + name;
    if (strict && collecting()) {
      record(TypeError(std::move(message), c_));
    } else {
      errors::warning_or_type_error(!strict, global.verbose, message, c_);
    }
  }
}

// The declared entries of the class, then those of the classes it includes. Missing mandatory
// entries are looked for first, then the values that are not arrays or dictionaries, then the
// others: a dictionary that is not of the class (one alternative of a variant) is then refused
// before anything deep is checked. Answers whether the class is strict.
bool Checker::check_subclass(const Dictionary& d, const std::string& name) {
  const TypeContext::ClassInfo* info = ctx_.class_info(name);
  if (info == nullptr) {
    throw UnexpectedError("Undeclared class type " + name);
  }
  const std::vector<std::pair<std::string, TypeEntry>>& entries = info->cls->entries;
  const Slots slots(*this, d, *info);
  for (size_t i = 0; i < entries.size(); ++i) {
    if (slots[i] == nullptr && !entries[i].second.optional) {
      report("Mandatory entry /" + entries[i].first + " was not found in instance of class " +
             name);
    }
  }
  for (const bool containers : {false, true}) {
    for (size_t i = 0; i < entries.size(); ++i) {
      const Directobject* value = slots[i];
      if (value != nullptr && is_container(*value) == containers) {
        const Type& t = entries[i].second.type;
        const Step step(*this, entries[i].first);
        attempt([&] { check(Obj{value}, t.kind, t.indirect_allowed); });
      }
    }
  }
  for (const std::string& inc : info->cls->includes) {
    check_subclass(d, inc);
  }
  return info->cls->strict;
}

Found Checker::check_indirect(const Key& key, const Kind& k) {
  const auto [known, recorded] = ctx_.record_new(key, k);
  if (recorded) {
    ctx_.push_work(WorkItem{key, c_});
    asked(key);
    return Found::of(k, true);
  }
  std::optional<Kind> narrowed;
  try {
    narrowed = ctx_.intersect(k, *known, errors::make_ctxt_key(key));
  } catch (const TypeError& e) {
    if (!collecting()) {
      throw;
    }
    // The object keeps the kind it had; this reference is taken as what it asked for.
    if (collect_->inconsistent.insert(key).second) {
      const std::optional<Ctxt> by = collect_->asked_by.get(key);
      const std::string other = !by || *by == errors::ctxt_none ? " by the cross-reference table"
                                                                : errors::ctxt_to_string(*by);
      collect_->faults.add(e, {type::kind_to_string(k) + " expected" + errors::ctxt_to_string(c_),
                               type::kind_to_string(*known) + " expected" + other});
    }
    return Found::of(k, true);
  }
  if (collect_ != nullptr && *narrowed != *known) {
    asked(key);
  }
  ctx_.set_known(key, *narrowed);
  return Found::of_made(std::move(*narrowed), true);
}

}  // namespace

Type check_object(TypeContext& ctx, const Indirectobject& o, const Type& t, const Ctxt& c,
                  Collect* collect, CheckRoom* room) {
  const Obj obj{o.direct(), o.stream()};
  if (collect != nullptr) {
    return Checker(ctx, c, obj, collect, room).check_collecting(obj, t);
  }
  return Checker(ctx, c, obj, nullptr, room).check(obj, t.kind, t.indirect_allowed).to_type();
}

Type check_object_direct(TypeContext& ctx, const Directobject& o, const Type& t, const Ctxt& c) {
  const Obj obj{&o};
  return Checker(ctx, c, obj).check(obj, t.kind, t.indirect_allowed).to_type();
}

Type check_object_dict(TypeContext& ctx, const Dictionary& d, const Type& t, const Ctxt& c,
                       Collect* collect) {
  const Obj obj{nullptr, nullptr, &d};
  if (collect != nullptr) {
    return Checker(ctx, c, obj, collect).check_collecting(obj, t);
  }
  return Checker(ctx, c, obj).check(obj, t.kind, t.indirect_allowed).to_type();
}

Type check_alias(TypeContext& ctx, const Indirectobject& o, const std::string& alias,
                 bool indirect_allowed, const Ctxt& c) {
  const Obj obj{o.direct(), o.stream()};
  return Checker(ctx, c, obj).check_alias(obj, alias, indirect_allowed).to_type();
}

void check_class(TypeContext& ctx, const Dictionary& d, const std::string& class_name,
                 const Ctxt& c) {
  Checker(ctx, c, Obj{nullptr, nullptr, &d}).check_class(d, class_name);
}

Type check_indirect(TypeContext& ctx, const Key& key, const Type& t, const Ctxt& c) {
  return Checker(ctx, c, Obj{}).check_indirect(key, t.kind).to_type();
}

}  // namespace morvane::checkobjecttype
