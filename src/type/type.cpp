/*
 * Keeps what inference has learnt about each object, with undo, and works on the pool of named
 * types it draws on. A context holds one kind per key and a stack of objects still to check; while
 * a snapshot is open, changes to them go into a journal that restore plays backwards. Names are
 * looked up in tables built from the pool at first use, and intersect remembers the results of
 * type_intersection, which narrows two kinds to what they share. The pool is meant to be filled,
 * passed through check_pool and then left unchanged, since the tables point into it and resolving
 * an alias relies on there being no cycles.
 */
#include "type/type.hpp"

#include <algorithm>
#include <cassert>
#include <cstdio>
#include <map>
#include <set>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>

#include "util/algo.hpp"
#include "util/overloaded.hpp"

namespace morvane {

// ---- The inference context ----

void TypeContext::index_keys(std::vector<Key> keys) {
  // The kinds are taken out before the index changes, because a slot of the flat table means a key
  // only through its position in the old index. Put back one by one, each lands where the new
  // index says: in a slot, or in others_ when its key is not indexed.
  Typemap held = known_map(*this);
  index_ = KeyIndex(std::move(keys));
  forget_known();
  for (auto& [key, kind] : held) {
    put_known(key, std::move(kind));
  }
}

// The kind known for the key in a context, const or not: nullptr when none is.
template <class Self>
auto* TypeContext::find_known_in(Self& self, const Key& key) {
  using KindPtr = decltype(&self.others_.begin()->second);
  // An indexed key is looked for in the flat table alone and any other key in others_ alone.
  // put_known makes the same split, so a key never has two kinds.
  if (const std::optional<size_t> at = self.index_.find(key)) {
    // An empty table means that no indexed key has been given a kind yet, so the position must not
    // be used.
    if (self.indexed_.empty()) {
      return KindPtr{nullptr};
    }
    auto& slot = self.indexed_[*at];
    return slot ? &*slot : KindPtr{nullptr};
  }
  const auto it = self.others_.find(key);
  return it == self.others_.end() ? KindPtr{nullptr} : &it->second;
}

// Stores without journalling, which lets restore call it while it unwinds the journal. An empty
// kind removes what is known for the key and answers nullptr; otherwise the answer points to the
// stored kind.
Kind* TypeContext::put_known(const Key& key, std::optional<Kind> kind) {
  if (const std::optional<size_t> at = index_.find(key)) {
    if (indexed_.empty()) {
      indexed_.resize(index_.size());
    }
    std::optional<Kind>& slot = indexed_[*at];
    slot = std::move(kind);
    return slot ? &*slot : nullptr;
  }
  const auto it = others_.find(key);
  if (!kind) {
    if (it != others_.end()) {
      others_.erase(it);
    }
    return nullptr;
  }
  if (it != others_.end()) {
    it->second = std::move(*kind);
    return &it->second;
  }
  return &others_.emplace(key, std::move(*kind)).first->second;
}

// Records a kind only for a key that has none. The flag answered is true when the kind was
// recorded now, and false when the key already had one, which is then answered untouched.
std::pair<const Kind*, bool> TypeContext::record_new(const Key& key, const Kind& kind) {
  if (const Kind* known = find_known_in(*this, key)) {
    return {known, false};
  }
  const Kind* recorded = put_known(key, kind);
  if (journalling()) {
    // A key with no old kind: undoing it removes the key.
    journal_.push_back(Undo{key, std::nullopt, std::nullopt});
  }
  return {recorded, true};
}

const Kind* TypeContext::known_kind(const Key& key) const {
  return find_known_in(*this, key);
}

// Replaces the kind of a key, or gives it a first one. The old kind is moved into the journal
// rather than copied, so the stored one is hollow until the assignment further down, and nothing
// may read it in between.
void TypeContext::set_known(const Key& key, Kind kind) {
  Kind* known = find_known_in(*this, key);
  if (journalling()) {
    journal_.push_back(
        Undo{key, known != nullptr ? std::optional<Kind>(std::move(*known)) : std::nullopt,
             std::nullopt});
  }
  if (known != nullptr) {
    *known = std::move(kind);
  } else {
    put_known(key, std::move(kind));
  }
}

// The kinds: copied from a const context, moved out of another. The map keeps them in key order
// whatever the order they are added in.
template <class Self>
Typemap TypeContext::known_map(Self& self) {
  // On a context that is not const this empties the stored kinds while their slots and keys
  // remain, so the callers that take them call forget_known afterwards.
  Typemap out;
  const auto add = [&out](const Key& key, auto& kind) {
    if constexpr (std::is_const_v<Self>) {
      out.try_emplace(key, kind);
    } else {
      out.try_emplace(key, std::move(kind));
    }
  };
  for (size_t i = 0; i < self.indexed_.size(); ++i) {
    if (self.indexed_[i]) {
      add(self.index_.key(i), *self.indexed_[i]);
    }
  }
  for (auto& [key, kind] : self.others_) {
    add(key, kind);
  }
  return out;
}

Typemap TypeContext::known() const {
  return known_map(*this);
}

void TypeContext::forget_known() {
  // The table is made again at the first kind recorded: a context whose kinds were taken is
  // mostly dropped, and keeps no table of a million empty slots meanwhile.
  indexed_.clear();
  indexed_.shrink_to_fit();
  others_.clear();
}

// Not to be called with a snapshot open: undoing later would put old kinds back into a context
// that has been emptied.
Typemap TypeContext::take_known() {
  assert(!journalling());
  Typemap out = known_map(*this);
  forget_known();
  return out;
}

// The flag is not journalled. Each snapshot carries its value, and restore writes it back.
void TypeContext::set_incomplete() {
  incomplete_ = true;
}

// The item that pop_work would take next comes first, since the stack is popped from its back.
std::vector<WorkItem> TypeContext::work_list() const {
  return {work_.rbegin(), work_.rend()};
}

void TypeContext::push_work(WorkItem item) {
  work_.push_back(std::move(item));
  if (journalling()) {
    // An entry with neither key nor popped item stands for a push, and restore undoes it by
    // dropping the back of the stack.
    journal_.push_back(Undo{});
  }
}

WorkItem TypeContext::pop_work() {
  assert(!work_.empty());
  WorkItem item = std::move(work_.back());
  work_.pop_back();
  if (journalling()) {
    // The journal gets its own copy of the item, as the caller receives this one. Undoing pushes
    // the copy back.
    journal_.push_back(Undo{std::nullopt, std::nullopt, item});
  }
  return item;
}

// Copies no kinds: it notes the length of the journal, how many snapshots were already open, and
// the flag. With one already open, the new one has depth 1 and the count becomes 2.
Snapshot TypeContext::snapshot() {
  return Snapshot{journal_.size(), open_++, incomplete_};
}

// Brings the context back to the snapshot and closes it, so one snapshot serves for one restore.
// Snapshots close innermost first, which the assertion on the depth checks.
void TypeContext::restore(const Snapshot& s) {
  assert(open_ == s.depth + 1 && journal_.size() >= s.journal_size);
  // Undone from the last change to the first, so that each push or pop finds the stack as it was
  // just after that change, and a key changed twice ends with its oldest kind.
  while (journal_.size() > s.journal_size) {
    Undo& u = journal_.back();
    if (u.key) {
      put_known(*u.key, std::move(u.old_kind));
    } else if (u.popped) {
      work_.push_back(std::move(*u.popped));
    } else {
      work_.pop_back();
    }
    journal_.pop_back();
  }
  incomplete_ = s.incomplete;
  release(s);
}

// Closes a snapshot and keeps the changes made since. Their journal entries stay while an outer
// snapshot is open, because restoring that one must undo them too; they are dropped once the last
// one closes.
void TypeContext::release(const Snapshot& s) {
  assert(open_ == s.depth + 1);
  open_ = s.depth;
  if (open_ == 0) {
    journal_.clear();
  }
}

template <typename T>
void TypeContext::AddressTable<T>::assign(
    const std::vector<std::pair<const std::string*, const T*>>& entries) {
  // The size is a power of two, so that mask_ can stand in for a modulo, and at least twice the
  // number of entries: 4 entries take 8 slots, 5 take 16. The free slots are what ends the probing
  // here and in find.
  size_t n = 8;
  while (n < 2 * entries.size()) {
    n *= 2;
  }
  slots_.assign(n, {nullptr, nullptr});
  mask_ = n - 1;
  for (const auto& e : entries) {
    size_t i = slot(e.first);
    // An address given twice reuses its slot, and the later entry replaces the earlier one.
    while (slots_[i].first != nullptr && slots_[i].first != e.first) {
      i = (i + 1) & mask_;
    }
    slots_[i] = e;
  }
}

template <typename T>
const T* TypeContext::AddressTable<T>::find(const std::string* name) const {
  if (slots_.empty()) {
    return nullptr;
  }
  // Has no bound of its own: assign leaves at least half of the slots free, so the probe reaches
  // the name or a free slot.
  for (size_t i = slot(name);; i = (i + 1) & mask_) {
    if (slots_[i].first == name) {
      return slots_[i].second;
    }
    if (slots_[i].first == nullptr) {
      return nullptr;
    }
  }
}

template <typename T>
size_t TypeContext::AddressTable<T>::slot(const std::string* name) const {
  // Fibonacci hashing of the address; the top bits are the best mixed.
  const uint64_t h = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(name)) * 0x9E3779B97F4A7C15u;
  // The shift leaves the top 24 bits of the product, and the mask cuts them down to the size of
  // the table.
  return static_cast<size_t>(h >> 40) & mask_;
}

// Answers nullptr for a class the pool does not declare. The tables are built at the first call,
// and again when they were made for a pool at another address; a change inside the same pool is
// not noticed.
const TypeContext::ClassInfo* TypeContext::class_info(const std::string& name) {
  if (indexed_for_ != &pool) {
    build_index();
  }
  // Succeeds when the string is the very one held in a definition of the pool, without hashing or
  // comparing its text. A copy of the name has another address and goes on to the lookup by name.
  if (const ClassInfo* info = class_by_address_.find(&name)) {
    return info;
  }
  const auto it = classes_.find(name);
  return it == classes_.end() ? nullptr : &it->second;
}

const Kind* TypeContext::alias_kind(const std::string& name) {
  if (indexed_for_ != &pool) {
    build_index();
  }
  if (const Kind* k = alias_by_address_.find(&name)) {
    return k;
  }
  const auto it = aliases_.find(name);
  return it == aliases_.end() ? nullptr : it->second;
}

Kind TypeContext::intersect(const Kind& k1, const Kind& k2, const Ctxt& ctxt) {
  // Remembered for this pool only, as the tables are.
  if (indexed_for_ != &pool) {
    build_index();
  }
  // The pair is ordered, so the same two kinds the other way round make a separate entry. The
  // order matters to the result: it decides the wording of the error and can decide the order of
  // the alternatives.
  const std::pair<const void*, const void*> ids{k1.identity(), k2.identity()};
  if (const auto it = intersections_.find(ids); it != intersections_.end()) {
    if (it->second.result) {
      return *it->second.result;
    }
    // These two are known to have nothing in common. The work is done again so that the error
    // carries the context of this call and not that of the first one.
    return type::type_intersection(pool, k1, k2, ctxt);
  }
  const auto remember = [&](std::optional<Kind> result) {
    // Once the table is full, further results are still computed and answered, just not kept.
    if (intersections_.size() < kMaxIntersections) {
      intersections_.emplace(ids, Intersection{k1, k2, std::move(result)});
    }
  };
  try {
    Kind result = type::type_intersection(pool, k1, k2, ctxt);
    remember(result);
    return result;
  } catch (const TypeError&) {
    // Only a failed inference is remembered. An undeclared alias throws UnexpectedError, which
    // passes through unrecorded.
    remember(std::nullopt);
    throw;
  }
}

// Builds in two passes. The first fills the tables by name; the second walks the kinds of the pool
// to tie the address of each name to its entry there, so classes_ must be complete before pointers
// to its values are taken.
void TypeContext::build_index() {
  indexed_for_ = &pool;
  intersections_.clear();
  classes_.clear();
  aliases_.clear();
  for (const auto& [name, kind] : pool.aliases) {
    aliases_.emplace(name, &kind);
  }
  for (const auto& [name, cls] : pool.classes) {
    // The class's own entries first: a key it shares with an included class is its own.
    std::vector<std::pair<std::string_view, uint32_t>> keys;
    for (size_t i = 0; i < cls.entries.size(); ++i) {
      keys.emplace_back(cls.entries[i].first, static_cast<uint32_t>(i));
    }
    // Inclusion is acyclic (type::check_pool), and each class is visited once.
    std::set<std::string_view> seen = {name};
    // The classes still to visit, reached directly or through other includes. If A includes B and
    // C, and both include D, the entries of D are added once, as seen refuses the second visit.
    std::vector<std::string_view> todo(cls.includes.begin(), cls.includes.end());
    while (!todo.empty()) {
      const std::string_view n = todo.back();
      todo.pop_back();
      const auto c = pool.classes.find(n);
      // An undeclared class is passed over here; check_pool is what reports it.
      if (c == pool.classes.end() || !seen.insert(n).second) {
        continue;
      }
      for (const auto& [key, entry] : c->second.entries) {
        keys.emplace_back(key, ClassInfo::kIncluded);
      }
      todo.insert(todo.end(), c->second.includes.begin(), c->second.includes.end());
    }
    // The table gives the position of an entry for the class's own keys, and kIncluded for those
    // that come from an included class.
    ClassInfo info{&cls, NameTable(keys)};
    classes_.emplace(name, std::move(info));
  }
  // The names held by the pool, by address.
  std::vector<std::pair<const std::string*, const ClassInfo*>> class_names;
  std::vector<std::pair<const std::string*, const Kind*>> alias_names;
  const auto class_named = [this](const std::string& n) {
    const auto it = classes_.find(n);
    return it == classes_.end() ? nullptr : &it->second;
  };
  const auto alias_named = [this](const std::string& n) {
    const auto it = aliases_.find(n);
    return it == aliases_.end() ? nullptr : it->second;
  };
  // The kinds still to walk, as pointers into the pool. Copies would not do, because it is the
  // addresses of the names inside the definitions that get recorded.
  std::vector<const Kind*> todo;
  for (const auto& [name, kind] : pool.aliases) {
    todo.push_back(&kind);
  }
  for (const auto& [name, cls] : pool.classes) {
    for (const std::string& inc : cls.includes) {
      class_names.emplace_back(&inc, class_named(inc));
    }
    for (const auto& [key, entry] : cls.entries) {
      todo.push_back(&entry.type.kind);
    }
  }
  // The pool's nesting is written in the definitions, not read from a file.
  while (!todo.empty()) {
    const Kind& k = *todo.back();
    todo.pop_back();
    const auto types = [&todo](const std::vector<Type>& elems) {
      for (const Type& t : elems) {
        todo.push_back(&t.kind);
      }
    };
    // An alias or class met here is recorded but not entered, since its own definition is in the
    // list from the start; recursive types therefore do not make the walk endless. The last branch
    // takes any kind not listed, so a new kind that holds a name or other kinds needs a branch of
    // its own.
    std::visit(
        Overloaded{
            [&](const kinds::Alias& a) { alias_names.emplace_back(&a.name, alias_named(a.name)); },
            [&](const kinds::Class& c) { class_names.emplace_back(&c.name, class_named(c.name)); },
            [&](const kinds::Stream& st) {
              class_names.emplace_back(&st.name, class_named(st.name));
            },
            [&](const kinds::Array& a) { todo.push_back(&a.elem->kind); },
            [&](const kinds::ArrayOrOne& a) { todo.push_back(&a.elem->kind); },
            [&](const kinds::ArraySized& a) { todo.push_back(&a.elem->kind); },
            [&](const kinds::ArrayVariantSized& a) { todo.push_back(&a.elem->kind); },
            [&](const kinds::Dictionary& a) { todo.push_back(&a.elem->kind); },
            [&](const kinds::ArrayTuples& t) { types(t.elems); },
            [&](const kinds::Tuple& t) { types(t.elems); },
            [&](const kinds::Variant& v) {
              for (const Kind& alt : v.kinds) {
                todo.push_back(&alt);
              }
            },
            [](const auto&) {},
        },
        k.value());
  }
  // Undeclared names are left to the lookup by name, which reports them.
  std::erase_if(class_names, [](const auto& e) { return e.second == nullptr; });
  std::erase_if(alias_names, [](const auto& e) { return e.second == nullptr; });
  class_by_address_.assign(class_names);
  alias_by_address_.assign(alias_names);
}

namespace type {

namespace {

// With 'c' and the name page, gives c"page".
std::string quoted(char letter, const std::string& name) {
  return std::string(1, letter) + "\"" + name + "\"";
}

// ---- Pool consistency ----

[[noreturn]] void undeclared(std::string_view what, const std::string& name,
                             const std::string& where) {
  throw UnexpectedError("Undeclared " + std::string(what) + " type \"" + name + "\", used in \"" +
                        where + "\"");
}

void check_pool_type(const Pool& pool, const std::string& where, const Kind& k);

// Adds the position of each element to the path shown in errors. Under "class C/K", the second
// element of a tuple is "class C/K{1}", and that of an array of tuples "class C/K[{1}]".
void check_pool_elems(const Pool& pool, const std::string& where, const std::vector<Type>& elems,
                      std::string_view open, std::string_view close) {
  for (size_t i = 0; i < elems.size(); ++i) {
    check_pool_type(pool, where + std::string(open) + std::to_string(i) + std::string(close),
                    elems[i].kind);
  }
}

// Tests that the names used in a kind are declared, going down through elements and alternatives
// but not into the named definitions, which check_pool visits itself. The path grows on the way:
// the second alternative of the elements of an array is "class C/K[]<1>".
void check_pool_type(const Pool& pool, const std::string& where, const Kind& k) {
  std::visit(
      Overloaded{
          [&](const kinds::Alias& a) {
            if (!pool.aliases.contains(a.name)) {
              undeclared("alias", a.name, where);
            }
          },
          [&](const kinds::Class& c) {
            if (!pool.classes.contains(c.name)) {
              undeclared("class", c.name, where);
            }
          },
          [&](const kinds::Stream& c) {
            if (!pool.classes.contains(c.name)) {
              undeclared("class", c.name, where);
            }
          },
          [&](const kinds::Array& a) { check_pool_type(pool, where + "[]", a.elem->kind); },
          [&](const kinds::ArraySized& a) { check_pool_type(pool, where + "[]", a.elem->kind); },
          [&](const kinds::ArrayVariantSized& a) {
            check_pool_type(pool, where + "[]", a.elem->kind);
          },
          [&](const kinds::ArrayOrOne& a) { check_pool_type(pool, where + "[?]", a.elem->kind); },
          [&](const kinds::Dictionary& d) { check_pool_type(pool, where + "{}", d.elem->kind); },
          [&](const kinds::ArrayTuples& t) { check_pool_elems(pool, where, t.elems, "[{", "}]"); },
          [&](const kinds::Tuple& t) { check_pool_elems(pool, where, t.elems, "{", "}"); },
          [&](const kinds::Variant& v) {
            for (size_t i = 0; i < v.kinds.size(); ++i) {
              check_pool_type(pool, where + "<" + std::to_string(i) + ">", v.kinds[i]);
            }
          },
          [](const auto&) {},
      },
      k.value());
}

// The aliases that a kind stands for without any object being entered: the alias itself, those
// of the alternatives of a variant, and those of the single-element reading of `ArrayOrOne`.
void unwrapped_aliases(const Kind& k, std::vector<std::string_view>& out) {
  // Elements of plain arrays, tuples and dictionaries are left out on purpose: an alias may name
  // itself there, as each step then goes one level down into a real object.
  if (const auto* a = k.get<kinds::Alias>()) {
    out.push_back(a->name);
  } else if (const auto* v = k.get<kinds::Variant>()) {
    for (const Kind& alt : v->kinds) {
      unwrapped_aliases(alt, out);
    }
  } else if (const auto* one = k.get<kinds::ArrayOrOne>()) {
    unwrapped_aliases(one->elem->kind, out);
  }
}

// Depth-first search for a cycle in a graph of names (aliases that unwrap to aliases, classes
// that include classes): resolving or checking along such a cycle would never end.
template <typename Next>
void check_acyclic(const std::vector<std::string_view>& names, Next&& next, std::string_view what) {
  // Open marks a name on the path being followed, Done one whose successors have all been
  // explored. Meeting an Open name closes a cycle; meeting a Done one is only a shared definition.
  // With a leading to b and b back to a, the throw names a.
  enum class State { Open, Done };
  std::map<std::string_view, State> state;
  for (std::string_view root : names) {
    // (name, successors, index of the next successor to visit)
    std::vector<std::tuple<std::string_view, std::vector<std::string_view>, size_t>> stack;
    if (state.contains(root)) {
      continue;
    }
    state[root] = State::Open;
    stack.emplace_back(root, next(root), 0);
    while (!stack.empty()) {
      // These refer to the top of the stack, and pushing a successor may move it, so they must not
      // be used after that push. The next position is advanced before it, and the frame resumes
      // there later.
      auto& [name, succ, i] = stack.back();
      if (i == succ.size()) {
        state[name] = State::Done;
        stack.pop_back();
        continue;
      }
      const std::string_view s = succ[i++];
      const auto it = state.find(s);
      if (it == state.end()) {
        state[s] = State::Open;
        stack.emplace_back(s, next(s), 0);
      } else if (it->second == State::Open) {
        throw UnexpectedError("Cyclic " + std::string(what) + " type \"" + std::string(s) + "\"");
      }
    }
  }
}

// ---- Alternatives ----

void collect_alternatives(const Pool& pool, const Kind& k, std::vector<Kind>& out) {
  // Aliases are resolved at each level, so a variant reached through an alias inside another
  // variant is flattened into the same list. An ArrayOrOne stays one alternative;
  // basic_type_intersection handles its two readings.
  Kind resolved = remove_alias(pool, k);
  if (const auto* v = resolved.get<kinds::Variant>()) {
    for (const Kind& alt : v->kinds) {
      collect_alternatives(pool, alt, out);
    }
  } else {
    out.push_back(std::move(resolved));
  }
}

}  // namespace

// Refuses a name already taken, but does not look at the names the class uses. Definitions can
// thus be registered in any order and refer to later ones; check_pool tests them once all are in.
void register_class(Pool& pool, std::string name,
                    std::vector<std::pair<std::string, TypeEntry>> entries,
                    std::vector<std::string> includes, bool strict) {
  if (pool.classes.contains(name)) {
    throw UnexpectedError("Class type \"" + name + "\" is registered twice");
  }
  pool.classes.emplace(std::move(name), TypeClass{std::move(entries), std::move(includes), strict});
}

void register_alias(Pool& pool, std::string name, Kind kind) {
  if (pool.aliases.contains(name)) {
    throw UnexpectedError("Alias type \"" + name + "\" is registered twice");
  }
  pool.aliases.emplace(std::move(name), std::move(kind));
}

TypeContext create_context() {
  return TypeContext{};
}

// Opens a snapshot; no kinds are copied. It must be closed once, by assign_context to undo the
// changes or by release_context to keep them, innermost first.
Snapshot copy_context(TypeContext& c) {
  return c.snapshot();
}

void assign_context(TypeContext& c, const Snapshot& s) {
  c.restore(s);
}

void release_context(TypeContext& c, const Snapshot& s) {
  c.release(s);
}

// Throws UnexpectedError at the first undeclared name or cycle. Names are checked before cycles,
// because the search for cycles looks them up without testing that they exist.
void check_pool(const Pool& pool) {
  for (const auto& [name, cls] : pool.classes) {
    for (const std::string& inc : cls.includes) {
      if (!pool.classes.contains(inc)) {
        throw UnexpectedError("Undeclared class type \"" + inc + "\", included by class \"" + name +
                              "\"");
      }
    }
    for (const auto& [key, entry] : cls.entries) {
      check_pool_type(pool, "class " + name + "/" + key, entry.type.kind);
    }
  }
  for (const auto& [name, kind] : pool.aliases) {
    check_pool_type(pool, "alias " + name, kind);
  }
  std::vector<std::string_view> names;
  for (const auto& [name, kind] : pool.aliases) {
    names.push_back(name);
  }
  check_acyclic(
      names,
      [&pool](std::string_view n) {
        std::vector<std::string_view> out;
        unwrapped_aliases(pool.aliases.find(n)->second, out);
        return out;
      },
      "alias");
  names.clear();
  for (const auto& [name, cls] : pool.classes) {
    names.push_back(name);
  }
  check_acyclic(
      names,
      [&pool](std::string_view n) {
        const TypeClass& cls = pool.classes.find(n)->second;
        return std::vector<std::string_view>(cls.includes.begin(), cls.includes.end());
      },
      "class");
}

// Includes and entries are sorted, so the text does not depend on the order in which a class lists
// them.
std::string pool_to_string(const Pool& pool) {
  std::string out;
  for (const auto& [name, cls] : pool.classes) {
    out += "class " + name + "\n";
    std::vector<std::string> includes = cls.includes;
    std::sort(includes.begin(), includes.end());
    for (const std::string& inc : includes) {
      out += "\t#include : " + inc + "\n";
    }
    std::vector<const std::pair<std::string, TypeEntry>*> entries;
    for (const auto& e : cls.entries) {
      entries.push_back(&e);
    }
    std::stable_sort(entries.begin(), entries.end(),
                     [](const auto* a, const auto* b) { return a->first < b->first; });
    for (const auto* e : entries) {
      out += "\t/" + e->first + " : " + type_to_string(e->second.type) +
             (e->second.optional ? " [optional]" : "") + "\n";
    }
  }
  for (const auto& [name, kind] : pool.aliases) {
    out += "alias " + name + " :\n\t" + kind_to_string(kind) + "\n";
  }
  return out;
}

void print_pool(const Pool& pool) {
  const std::string text = pool_to_string(pool);
  std::fwrite(text.data(), 1, text.size(), stdout);
}

std::string kind_to_string(const Kind& k) {
  const auto types = [](const std::vector<Type>& elems) {
    return algo::join_string(type_to_string, ", ", elems);
  };
  // There is no branch for the remaining kinds here, so a new kind does not compile until it is
  // given a text.
  return std::visit(
      Overloaded{
          [](const kinds::Any&) -> std::string { return "any"; },
          [](const kinds::Null&) -> std::string { return "null"; },
          [](const kinds::Bool&) -> std::string { return "bool"; },
          [](const kinds::Int&) -> std::string { return "int"; },
          [](const kinds::Real&) -> std::string { return "real"; },
          [](const kinds::String&) -> std::string { return "string"; },
          [](const kinds::Name&) -> std::string { return "name"; },
          [](const kinds::Text&) -> std::string { return "text"; },
          [](const kinds::Date&) -> std::string { return "date"; },
          [](const kinds::Differences&) -> std::string { return "differences"; },
          [](const kinds::Alias& a) { return quoted('a', a.name); },
          [](const kinds::Class& c) { return quoted('c', c.name); },
          [](const kinds::Stream& s) { return quoted('s', s.name); },
          [](const kinds::BoolExact& b) -> std::string { return b.value ? "true" : "false"; },
          [](const kinds::IntRange& r) {
            // Either bound may be missing: a minimum of 0 alone gives "(int >= 0)", with a maximum
            // of 9 "(int >= 0 <= 9)", and no bound "(int)".
            std::string out = "(int";
            if (r.min) {
              out += " >= " + r.min->to_string();
            }
            if (r.max) {
              out += " <= " + r.max->to_string();
            }
            return out + ")";
          },
          [](const kinds::IntExact& e) { return "(int = " + e.value.to_string() + ")"; },
          [](const kinds::IntIn& in) {
            return "(int = " +
                   algo::join_string([](BoundedInt v) { return v.to_string(); }, " | ", in.values) +
                   ")";
          },
          [](const kinds::NameExact& n) { return "(/" + n.name + ")"; },
          [](const kinds::NameIn& in) {
            std::vector<std::string> names = in.names;
            std::sort(names.begin(), names.end());
            return "(" +
                   algo::join_string([](const std::string& n) { return "/" + n; }, ", ", names) +
                   ")";
          },
          [](const kinds::Array& a) { return type_to_string(*a.elem) + "[]"; },
          [](const kinds::ArrayOrOne& a) { return type_to_string(*a.elem) + "[?]"; },
          [](const kinds::ArraySized& a) {
            return type_to_string(*a.elem) + "[" + std::to_string(a.length) + "]";
          },
          [](const kinds::ArrayVariantSized& a) {
            return type_to_string(*a.elem) + "[" +
                   algo::join_string([](size_t n) { return std::to_string(n); }, ", ", a.lengths) +
                   "]";
          },
          [&types](const kinds::ArrayTuples& t) { return "{" + types(t.elems) + "}[]"; },
          [&types](const kinds::Tuple& t) { return "{{" + types(t.elems) + "}}"; },
          [](const kinds::Variant& v) {
            return "(" + algo::join_string(kind_to_string, " | ", v.kinds) + ")";
          },
          [](const kinds::Dictionary& d) { return type_to_string(*d.elem) + "{}"; },
      },
      k.value());
}

// The star marks a value that must be direct: "int*[]" is an array, itself possibly a reference,
// of integers that may not be.
std::string type_to_string(const Type& t) {
  return kind_to_string(t.kind) + (t.indirect_allowed ? "" : "*");
}

// Resolves the outermost alias only, through as many aliases as it leads to. Elements and
// alternatives may still hold aliases. A cycle would keep it looping, which check_pool rules out.
Kind remove_alias(const Pool& pool, Kind k) {
  while (const auto* a = k.get<kinds::Alias>()) {
    const auto it = pool.aliases.find(a->name);
    if (it == pool.aliases.end()) {
      throw UnexpectedError("Undeclared alias type " + a->name);
    }
    k = it->second;
  }
  return k;
}

std::vector<Kind> remove_variant(const Pool& pool, const Kind& k) {
  std::vector<Kind> out;
  collect_alternatives(pool, k, out);
  // Sorted so that equal alternatives are neighbours and unique can drop them. The order in which
  // the variant was written is lost.
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

// Meets two kinds that are neither aliases nor variants at the top, and answers nothing when they
// exclude each other. Any yields to the other side; apart from ArrayOrOne, the rest must be equal,
// so int and "(int >= 0)" have nothing in common here.
std::optional<Kind> basic_type_intersection(const Kind& k1, const Kind& k2) {
  if (k1.get<kinds::Any>() != nullptr) {
    return k2;
  }
  if (k2.get<kinds::Any>() != nullptr) {
    return k1;
  }
  // ArrayOrOne is met first as an array, then as its single element. With "int[?]", "int[]" gives
  // "int[]" and int gives int, while name gives nothing.
  if (const auto* one = k1.get<kinds::ArrayOrOne>()) {
    const auto* array = k2.get<kinds::Array>();
    const auto* other_one = k2.get<kinds::ArrayOrOne>();
    if ((array != nullptr && *array->elem == *one->elem) ||
        (other_one != nullptr && *other_one->elem == *one->elem)) {
      return k2;
    }
    return basic_type_intersection(one->elem->kind, k2);
  }
  // The first side is not an ArrayOrOne at this point, so the swapped call enters the branch above
  // and cannot swap back again.
  if (k2.get<kinds::ArrayOrOne>() != nullptr) {
    return basic_type_intersection(k2, k1);
  }
  if (k1 == k2) {
    return k1;
  }
  return std::nullopt;
}

// Narrows two kinds to what an object can be under both, or throws TypeError with the given
// context. The answer is never an alias at its top, though one may remain inside it.
Kind type_intersection(const Pool& pool, const Kind& k1, const Kind& k2, const Ctxt& ctxt) {
  // A kind met again (an object named by many references): its one alternative meets itself.
  if (k1 == k2 && k1.get<kinds::Alias>() == nullptr && k1.get<kinds::Variant>() == nullptr) {
    // Aliases are kept out of this shortcut because the answer must be resolved, and variants
    // because theirs is built from the flattened list of alternatives.
    return k1;
  }
  // The message shows the kinds as they were given, with the names of aliases rather than what
  // they resolve to.
  const auto fail = [&]() -> Kind {
    throw TypeError(
        "Inconsistent type inference between " + kind_to_string(k1) + " and " + kind_to_string(k2),
        ctxt);
  };
  // The usual case, one alternative on each side, without building the lists of alternatives.
  const Kind r1 = remove_alias(pool, k1);
  const Kind r2 = remove_alias(pool, k2);
  if (r1.get<kinds::Variant>() == nullptr && r2.get<kinds::Variant>() == nullptr) {
    std::optional<Kind> r = basic_type_intersection(r1, r2);
    return r ? std::move(*r) : fail();
  }
  const std::vector<Kind> alts1 = remove_variant(pool, r1);
  const std::vector<Kind> alts2 = remove_variant(pool, r2);
  std::vector<Kind> found;
  // Each alternative of one side meets each of the other, and all that succeed are kept: "(int |
  // name)" and "(name | string)" leave name alone.
  for (const Kind& a : alts1) {
    for (const Kind& b : alts2) {
      if (std::optional<Kind> r = basic_type_intersection(a, b)) {
        found.push_back(std::move(*r));
      }
    }
  }
  if (found.empty()) {
    return fail();
  }
  // A single survivor is answered bare, not as a variant with one alternative, so that it compares
  // equal to the plain kind later.
  if (found.size() == 1) {
    return std::move(found.front());
  }
  // Each result goes in front of those found before it.
  std::reverse(found.begin(), found.end());
  return kinds::Variant{std::move(found)};
}

}  // namespace type

}  // namespace morvane
