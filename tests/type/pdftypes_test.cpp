/*
 * Loads the pool built by load_types and checks its size, that names used in it are declared, that
 * stream classes reach the stream base, and the exact shape of a few definitions. Each test loads
 * a fresh pool, so the tests share no state. For the checks over the whole pool, walk_pool hands
 * each entry and alias to walk, which descends into nested kinds but does not follow alias, class
 * or stream names, so definitions that refer to each other cannot make it loop. Offenders are
 * gathered as strings and compared with an empty list, so one failure shows them all.
 */
#include "type/pdftypes.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "type/util.hpp"

namespace morvane {
namespace {

Pool loaded_pool() {
  Pool pool;
  pdftypes::load_types(pool);
  return pool;
}

// Calls visit(kind) on every kind nested in root, root included.
template <typename F>
void walk(const Kind& root, F visit) {
  // The stack holds pointers into root, so root must outlive the walk and visit must not change
  // it. Members come off in reverse order of pushing, so visitors cannot rely on the order of
  // definition.
  std::vector<const Kind*> todo = {&root};
  while (!todo.empty()) {
    const Kind* k = todo.back();
    todo.pop_back();
    visit(*k);
    if (const auto* v = k->get<kinds::Variant>()) {
      for (const Kind& member : v->kinds) {
        todo.push_back(&member);
      }
    }
    // Stays null for kinds without a list of elements, and the loop below then does nothing. Only
    // the kind of each element is pushed, so visitors do not see whether it must be direct.
    const std::vector<Type>* elems = nullptr;
    if (const auto* t = k->get<kinds::Tuple>()) {
      elems = &t->elems;
    } else if (const auto* at = k->get<kinds::ArrayTuples>()) {
      elems = &at->elems;
    }
    for (size_t i = 0; elems && i < elems->size(); ++i) {
      todo.push_back(&(*elems)[i].kind);
    }
    // A new constructor that nests types has to join this chain or the one above; otherwise its
    // contents are skipped and the checks pass without having seen them.
    const Box<Type>* elem = nullptr;
    if (const auto* x = k->get<kinds::Array>()) {
      elem = &x->elem;
    } else if (const auto* y = k->get<kinds::ArrayOrOne>()) {
      elem = &y->elem;
    } else if (const auto* z = k->get<kinds::ArraySized>()) {
      elem = &z->elem;
    } else if (const auto* w = k->get<kinds::ArrayVariantSized>()) {
      elem = &w->elem;
    } else if (const auto* d = k->get<kinds::Dictionary>()) {
      elem = &d->elem;
    }
    if (elem) {
      todo.push_back(&(*elem)->kind);
    }
  }
}

// Calls visit(where, kind) on every kind of every entry and alias of the pool.
template <typename F>
void walk_pool(const Pool& pool, F visit) {
  // Included classes are not expanded here, since each class of the pool gets its own turn.
  for (const auto& [name, cls] : pool.classes) {
    for (const auto& [key, entry] : cls.entries) {
      const std::string where = "class " + name + "/" + key;
      walk(entry.type.kind, [&](const Kind& k) { visit(where, k); });
    }
  }
  for (const auto& [name, kind] : pool.aliases) {
    const std::string where = "alias " + name;
    walk(kind, [&](const Kind& k) { visit(where, k); });
  }
}

// Whether the class includes the other one, directly or through other classes.
bool includes(const Pool& pool, const std::string& name, const std::string& other) {
  std::set<std::string> seen;
  std::vector<std::string> todo = {name};
  while (!todo.empty()) {
    const std::string current = todo.back();
    todo.pop_back();
    const auto it = pool.classes.find(current);
    // The insertion comes first so that a repeated name is dropped, which ends inclusion cycles.
    // An undeclared name counts as including nothing.
    if (!seen.insert(current).second || it == pool.classes.end()) {
      continue;
    }
    for (const std::string& inc : it->second.includes) {
      // Only included names are compared, so without a cycle a class does not include itself.
      if (inc == other) {
        return true;
      }
      todo.push_back(inc);
    }
  }
  return false;
}

TEST(Pdftypes, CountsOfTheModel) {
  const Pool pool = loaded_pool();
  EXPECT_EQ(pool.classes.size(), 115U);
  EXPECT_EQ(pool.aliases.size(), 57U);
}

TEST(Pdftypes, EveryReferencedNameIsDeclared) {
  const Pool pool = loaded_pool();
  std::vector<std::string> bad;
  for (const auto& [name, cls] : pool.classes) {
    for (const std::string& inc : cls.includes) {
      if (!pool.classes.contains(inc)) {
        bad.push_back("class " + name + " includes " + inc);
      }
    }
  }
  walk_pool(pool, [&](const std::string& where, const Kind& k) {
    if (const auto* a = k.get<kinds::Alias>(); a && !pool.aliases.contains(a->name)) {
      bad.push_back(where + ": a\"" + a->name + "\"");
    }
    if (const auto* c = k.get<kinds::Class>(); c && !pool.classes.contains(c->name)) {
      bad.push_back(where + ": c\"" + c->name + "\"");
    }
    // Streams have no table of their own: their dictionary is described by a class.
    if (const auto* st = k.get<kinds::Stream>(); st && !pool.classes.contains(st->name)) {
      bad.push_back(where + ": s\"" + st->name + "\"");
    }
  });
  EXPECT_EQ(bad, std::vector<std::string>{});
}

// A stream's dictionary always carries the stream entries (Length, Filter, ...).
TEST(Pdftypes, EveryStreamClassIncludesTheStreamBase) {
  const Pool pool = loaded_pool();
  std::vector<std::string> bad;
  walk_pool(pool, [&](const std::string& where, const Kind& k) {
    // The base needs its own exemption because includes() returns false for it.
    if (const auto* st = k.get<kinds::Stream>();
        st && st->name != "stream_base" && !includes(pool, st->name, "stream_base")) {
      bad.push_back(where + ": s\"" + st->name + "\"");
    }
  });
  EXPECT_EQ(bad, std::vector<std::string>{});
}

// A few definitions whose exact shape other checks rely on.
TEST(Pdftypes, ShapesOfSomeDefinitions) {
  const Pool pool = loaded_pool();
  const TypeClass& catalog = pool.classes.at("catalog");
  EXPECT_FALSE(catalog.strict);
  // Fixing the size first keeps the loop from passing on an empty or shortened list.
  ASSERT_EQ(catalog.entries.size(), 10U);
  for (const auto& [key, entry] : catalog.entries) {
    SCOPED_TRACE(key);
    EXPECT_EQ(entry.optional, key != "Pages" && key != "Type");
    EXPECT_EQ(entry.type.indirect_allowed, key != "Type");
  }
  EXPECT_EQ(pool.classes.at("trailer_xref").includes,
            (std::vector<std::string>{"stream_base", "trailer_base", "xrefstm_base"}));
  EXPECT_TRUE(pool.classes.at("encrypt").entries.empty());
  EXPECT_FALSE(pool.classes.at("encrypt").strict);

  const TypeClass& leaf = pool.classes.at("nametreeleaf_dest");
  EXPECT_EQ(leaf.includes, std::vector<std::string>{"nametreerootleaf_dest"});
  // The leaf gets its pairs through the include, so the entry is looked up in the included class.
  const TypeEntry& names = pool.classes.at("nametreerootleaf_dest").entries.at(0).second;
  const auto* pairs = names.type.kind.get<kinds::ArrayTuples>();
  ASSERT_NE(pairs, nullptr);
  ASSERT_EQ(pairs->elems.size(), 2U);
  EXPECT_EQ(pairs->elems[0], util::make_type(kinds::String{}, util::kDirect));
  // Compares the kind alone, while the first element is compared with its mark too.
  EXPECT_EQ(pairs->elems[1].kind,
            Kind(kinds::Variant{{kinds::Class{"destination"}, kinds::Alias{"alias_dest"}}}));

  EXPECT_EQ(pool.aliases.at("color"),
            util::type_variant_sized_array({0, 1, 3, 4}, util::type_alias("num01")).kind);
  // Two ranges leave out zero: -1 fits the first, 1 the second, 0 neither.
  EXPECT_EQ(pool.aliases.at("numnonzero"),
            Kind(kinds::Variant{{util::kind_int_range(std::nullopt, -1),
                                 util::kind_int_range(1, std::nullopt), kinds::Real{}}}));
  // A variant with one alternative stays a variant and does not equal the bare stream.
  EXPECT_EQ(pool.aliases.at("xobject_image"),
            Kind(kinds::Variant{{kinds::Stream{"xobject_image_normal"}}}));
}

}  // namespace
}  // namespace morvane
