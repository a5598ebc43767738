/*
 * Pins down how types print, how aliases and variants are resolved, how two kinds intersect, which
 * pools are consistent, and how a context undoes its changes. The small k_ functions build the
 * kinds, and numbers_pool gives the alternatives and the intersections the same aliases.
 * Intersection results are compared in their printed form, so a change to the printer shows up
 * there as well as in PrintedForms. Errors are compared by their whole message, so rewording one
 * means changing the expected text here.
 */
#include "type/type.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "type/util.hpp"

namespace morvane {
namespace {

using namespace util;  // NOLINT(google-build-using-namespace): the vocabulary of definitions

// Like the helpers below, it returns Kind rather than the alternative itself, so the results can
// be mixed in one list and compared with the Kind a function answers.
Kind k_int() {
  return kinds::Int{};
}

Kind k_real() {
  return kinds::Real{};
}

Kind k_name() {
  return kinds::Name{};
}

Kind k_class(const std::string& n) {
  return kinds::Class{n};
}

Kind k_alias(const std::string& n) {
  return kinds::Alias{n};
}

// Only the kind of the array type is kept: the element carries the default mark of make_type, and
// the mark of the array itself is dropped. With k_int() it prints as "int[]".
Kind k_array(Kind k) {
  return type_array(make_type(std::move(k))).kind;
}

// Stands for one element or an array of them, printed "int[?]" for k_int(). The element has the
// default mark here too, which matters when intersected with an element marked otherwise.
Kind k_one(Kind k) {
  return type_array_or_one(make_type(std::move(k))).kind;
}

Kind k_variant(std::vector<Kind> ks) {
  return kinds::Variant{std::move(ks)};
}

TEST(Type, PrintedForms) {
  struct Case {
    const char* what;
    Type type;
    const char* printed;
  };

  // Suffixes read from the innermost type outwards: a"number"*[?][]{} is a direct-only alias, one
  // or an array of it, an array of that, and a dictionary of those. The star comes from passing
  // false as the mark. Flags of n bits become a range up to 2^n - 1, so 3 bits end at 7. Exact
  // names are sorted when printed, while exact integers keep the order given.
  const Case cases[] = {
      {"constants",
       make_type(k_variant({kinds::Any{}, kinds::Null{}, kinds::Bool{}, k_int(), k_real(),
                            kinds::String{}, k_name(), kinds::Text{}, kinds::Date{},
                            kinds::Differences{}})),
       "(any | null | bool | int | real | string | name | text | date | differences)"},
      {"names of the pool", make_type(k_variant({k_alias("num"), k_class("page")})),
       "(a\"num\" | c\"page\")"},
      {"stream", type_stream("xobject"), "s\"xobject\""},
      {"booleans", make_type(k_variant({kinds::BoolExact{true}, kinds::BoolExact{false}})),
       "(true | false)"},
      {"minimum only", make_type(kinds::IntRange{BoundedInt::of_int(0), std::nullopt}),
       "(int >= 0)"},
      {"both bounds", make_type(kinds::IntRange{BoundedInt::of_int(0), BoundedInt::of_int(255)}),
       "(int >= 0 <= 255)"},
      {"maximum only", make_type(kinds::IntRange{std::nullopt, BoundedInt::of_int(-1)}),
       "(int <= -1)"},
      {"flags of 3 bits", type_flags(3), "(int >= 0 <= 7)"},
      {"exact integer", type_int_exact(-4), "(int = -4)"},
      {"integers in their order", type_int_in({3, 1}), "(int = 3 | 1)"},
      {"exact name", type_name_exact("Page"), "(/Page)"},
      {"names sorted", type_name_in({"C", "A", "B"}), "(/A, /B, /C)"},
      {"direct only", type_class("page", false), "c\"page\"*"},
      {"arrays", type_dict(type_array(type_array_or_one(type_alias("number", false)))),
       "a\"number\"*[?][]{}"},
      {"sized", type_sized_array(4, type_alias("number", false)), "a\"number\"*[4]"},
      {"lengths", make_type(kinds::ArrayVariantSized{type_alias("num01"), {0, 1, 3, 4}}),
       "a\"num01\"[0, 1, 3, 4]"},
      {"tuples, each element with its own mark",
       type_array_tuples({make_type(kinds::String{}, false), type_alias("x")}),
       "{string*, a\"x\"}[]"},
      {"tuple", type_tuple({type_class("page"), type_name_in({"Fit", "FitB"})}, false),
       "{{c\"page\", (/Fit, /FitB)}}*"},
      {"variant prints kinds without marks",
       type_variant({type_alias("n", false).kind, kinds::Null{}}, false), "(a\"n\" | null)*"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(type::type_to_string(c.type), c.printed);
  }
  // The mark belongs to the Type, not to its Kind, so the same class that prints with a star above
  // prints without one here.
  EXPECT_EQ(type::kind_to_string(type_class("page", false).kind), "c\"page\"");
}

// "num" reaches (int | real) in two steps, through "number". "mixed" puts that variant inside
// another and names int a second time, which gives remove_variant something to flatten and a
// duplicate to drop.
Pool numbers_pool() {
  Pool p;
  type::register_alias(p, "number", k_variant({k_int(), k_real()}));
  type::register_alias(p, "num", k_alias("number"));
  type::register_alias(p, "mixed", k_variant({k_name(), k_alias("number"), k_int()}));
  return p;
}

TEST(Type, Alternatives) {
  const Pool p = numbers_pool();
  // The whole chain is followed, num to number to its variant, not just the first step. A kind
  // that is no alias comes back unchanged.
  EXPECT_EQ(type::remove_alias(p, k_alias("num")), k_variant({k_int(), k_real()}));
  EXPECT_EQ(type::remove_alias(p, k_name()), k_name());
  // Sorted in the order of kinds, nested variants flattened, duplicates dropped.
  EXPECT_EQ(type::remove_variant(p, k_alias("mixed")),
            (std::vector<Kind>{k_int(), k_real(), k_name()}));
  EXPECT_EQ(type::remove_variant(p, k_variant({k_class("b"), k_class("a"), kinds::Any{}})),
            (std::vector<Kind>{kinds::Any{}, k_class("a"), k_class("b")}));
  // A kind with no alternatives answers a list holding just itself; the array is not opened to
  // look at its element.
  EXPECT_EQ(type::remove_variant(p, k_array(k_int())), std::vector<Kind>{k_array(k_int())});
  try {
    type::remove_alias(p, k_alias("nowhere"));
    // FAIL records the failure and returns from the test; it throws nothing the catch below could
    // take for the expected error.
    FAIL();
  } catch (const UnexpectedError& e) {
    EXPECT_EQ(e.message, "Undeclared alias type nowhere");
  }
}

TEST(Type, Intersections) {
  const Pool p = numbers_pool();

  struct Case {
    const char* what;
    Kind k1;
    Kind k2;
    std::optional<std::string> result;  // printed; none: inconsistent
  };

  // A variant meets the other side alternative by alternative, and a single survivor prints
  // without parentheses: (any | name) with int gives int from any and nothing from name, hence
  // "int". With two survivors the order is part of the result: (int | real) with (real | int)
  // gives "(real | int)". Elements of the same kind but with different marks do not intersect.
  const Case cases[] = {
      {"any gives the other", kinds::Any{}, k_class("page"), "c\"page\""},
      {"the other way", k_class("page"), kinds::Any{}, "c\"page\""},
      {"one or array with array", k_one(k_int()), k_array(k_int()), "int[]"},
      {"array with one or array", k_array(k_int()), k_one(k_int()), "int[]"},
      {"one or array with itself", k_one(k_int()), k_one(k_int()), "int[?]"},
      {"one or array with one element", k_one(k_int()), k_int(), "int"},
      {"one element with one or array", k_int(), k_one(k_int()), "int"},
      {"elements differ in mark", k_one(k_int()), type_array(make_type(k_int(), false)).kind,
       std::nullopt},
      {"different scalars", k_int(), k_real(), std::nullopt},
      {"two classes", k_class("page"), k_class("pages"), std::nullopt},
      {"class and stream of it", k_class("x"), kinds::Stream{"x"}, std::nullopt},
      {"one common alternative", k_variant({k_int(), k_real()}), k_variant({k_real(), k_name()}),
       "real"},
      {"aliases followed", k_alias("num"), k_real(), "real"},
      {"several found, last first", k_alias("number"), k_variant({k_real(), k_int()}),
       "(real | int)"},
      {"any inside a variant", k_variant({kinds::Any{}, k_name()}), k_int(), "int"},
  };
  // The context remembers the intersections it made: asked again, with another context for the
  // error, it answers the same.
  TypeContext context = type::create_context();
  // intersect takes no pool argument, so the aliases of the cases have to be in the context's own
  // pool before the first call.
  context.pool = p;
  using Intersect = std::function<Kind(const Kind&, const Kind&, const Ctxt&)>;
  const std::vector<std::pair<const char*, Intersect>> ways = {
      {"from the pool", [&p](const Kind& a, const Kind& b,
                             const Ctxt& c) { return type::type_intersection(p, a, b, c); }},
      {"first asked of the context",
       [&context](const Kind& a, const Kind& b, const Ctxt& c) {
         return context.intersect(a, b, c);
       }},
      {"asked again", [&context](const Kind& a, const Kind& b, const Ctxt& c) {
         return context.intersect(a, b, c);
       }}};
  // The ways are the outer loop on purpose of order: the second goes through every case before the
  // third starts, so the third asks only for pairs the context has already met.
  for (size_t way = 0; way < ways.size(); ++way) {
    SCOPED_TRACE(ways[way].first);
    for (const Case& c : cases) {
      SCOPED_TRACE(c.what);
      // Each way has its own object number: 7, 8, then 9. An error remembered together with the
      // context of its first asking would answer object 8 when asked again, and the comparison
      // with 9 would fail.
      const Ctxt ctxt = errors::make_ctxt_key(Key::object(7 + static_cast<int>(way), 0));
      if (c.result) {
        EXPECT_EQ(type::kind_to_string(ways[way].second(c.k1, c.k2, ctxt)), *c.result);
      } else {
        try {
          ways[way].second(c.k1, c.k2, ctxt);
          ADD_FAILURE() << "no error";
        } catch (const TypeError& e) {
          EXPECT_EQ(e.message, "Inconsistent type inference between " + type::kind_to_string(c.k1) +
                                   " and " + type::kind_to_string(c.k2));
          EXPECT_EQ(e.context, ctxt);
        }
      }
    }
  }
  // This variant takes neither pool nor context and answers nullopt for kinds that do not meet,
  // where the others throw TypeError.
  EXPECT_EQ(type::basic_type_intersection(k_int(), k_real()), std::nullopt);
}

TEST(Type, CheckPool) {
  struct Case {
    const char* what;
    std::function<void(Pool&)> fill;
    const char* error;  // empty: consistent
  };

  const Case cases[] = {
      {"consistent",
       [](Pool& p) {
         // The alias "n" is used before it is registered: registering does not look up the names
         // it is given, and check_pool judges them once the pool is filled.
         type::register_class(p, "base", {{"A", entry_alias(false, "n")}});
         type::register_class(p, "top", {{"B", entry_stream(true, "base")}}, {"base"});
         // "n" and "m" refer to each other, yet this is consistent, because the way back to "n"
         // goes through an array.
         type::register_alias(p, "n", k_variant({k_int(), k_alias("m")}));
         type::register_alias(p, "m", k_array(k_alias("n")));
       },
       ""},
      {"included class", [](Pool& p) { type::register_class(p, "A", {}, {"B"}); },
       "Undeclared class type \"B\", included by class \"A\""},
      {"class of an entry",
       [](Pool& p) {
         type::register_class(p, "A", {{"Parent", entry_class(false, "pages")}});
       },
       "Undeclared class type \"pages\", used in \"class A/Parent\""},
      {"array of an alias", [](Pool& p) { type::register_alias(p, "L", k_array(k_alias("X"))); },
       "Undeclared alias type \"X\", used in \"alias L[]\""},
      {"locations of every constructor",
       [](Pool& p) {
         // The location grows by one mark per constructor, and elements count from 0: {} for the
         // dictionary, [?] for one or array, [{1}] for the second element of the repeated tuple,
         // {1} for the second of the inner tuple, <1> for the second alternative. A stream of an
         // undeclared name is reported as a class.
         type::register_alias(
             p, "L",
             type_dict(type_array_or_one(type_array_tuples(
                           {type_name_exact("a"),
                            type_tuple({type_int_exact(1),
                                        make_type(k_variant({k_int(), kinds::Stream{"s"}}))})})))
                 .kind);
       },
       "Undeclared class type \"s\", used in \"alias L{}[?][{1}]{1}<1>\""},
      {"sized arrays",
       [](Pool& p) { type::register_alias(p, "L", type_sized_array(2, type_alias("Y")).kind); },
       "Undeclared alias type \"Y\", used in \"alias L[]\""},
      {"alias cycle through a variant",
       [](Pool& p) {
         // Unlike the plain array of the first case, one-or-array does not break a cycle, since it
         // may stand for the element itself: a leads to b, and b back to a.
         type::register_alias(p, "a", k_variant({k_int(), k_alias("b")}));
         type::register_alias(p, "b", k_one(k_alias("a")));
       },
       "Cyclic alias type \"a\""},
      {"inclusion cycle",
       [](Pool& p) {
         type::register_class(p, "a", {}, {"b"});
         type::register_class(p, "b", {}, {"a"});
       },
       "Cyclic class type \"a\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case needs its own pool, since names such as "L" and "a" recur and a second
    // registration throws. Filling stays outside the try, so an error from registering is not
    // taken for one of check_pool.
    Pool p;
    c.fill(p);
    try {
      type::check_pool(p);
      // Reached only when check_pool accepts the pool, so a case that expects an error fails here
      // with that message.
      EXPECT_STREQ(c.error, "");
    } catch (const UnexpectedError& e) {
      EXPECT_EQ(e.message, c.error);
    }
  }
}

// A second registration is refused whether the definition differs (the alias) or is the same (the
// class). Aliases and classes have separate names: the class "x" is accepted although an alias "x"
// exists.
TEST(Type, RegisteredOnce) {
  Pool p;
  type::register_alias(p, "x", k_int());
  EXPECT_THROW(type::register_alias(p, "x", k_real()), UnexpectedError);
  type::register_class(p, "x", {});
  EXPECT_THROW(type::register_class(p, "x", {}), UnexpectedError);
}

// Registered out of order so that the sorting shows: classes come before aliases, each group by
// name, and the inclusions and entries of a class are sorted too. Two flag bits print as the range
// 0 to 3.
TEST(Type, PrintPool) {
  Pool p;
  type::register_class(p, "zeta",
                       {{"Type", entry_name_exact(false, "Zeta")},
                        {"B", entry_array(true, type_alias("number", false))},
                        {"A", entry_flags(false, 2)}},
                       {"mid", "alpha"});
  type::register_class(p, "alpha", {}, {}, false);
  type::register_class(p, "mid", {{"M", make_entry_type(true, kinds::Any{})}});
  type::register_alias(p, "number", k_variant({k_int(), k_real()}));
  type::register_alias(p, "b", kinds::Differences{});
  EXPECT_EQ(type::pool_to_string(p),
            "class alpha\n"
            "class mid\n"
            "\t/M : any [optional]\n"
            "class zeta\n"
            "\t#include : alpha\n"
            "\t#include : mid\n"
            "\t/A : (int >= 0 <= 3)\n"
            "\t/B : a\"number\"*[] [optional]\n"
            "\t/Type : (/Zeta)\n"
            "alias b :\n"
            "\tdifferences\n"
            "alias number :\n"
            "\t(int | real)\n");
  ::testing::internal::CaptureStdout();
  type::print_pool(p);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), type::pool_to_string(p));
}

// Snapshots put back the known kinds, the work list and the flag, however they changed, and
// nest: what an inner snapshot kept, an outer one can still undo.
TEST(Type, Snapshots) {
  // Kinds are kept by position for the keys of an index (here 1 and 2, given before or after
  // the first kind is known) and in a table for the others (3): both are undone alike.
  enum class Index { None, Before, After };
  for (const Index mode : {Index::None, Index::Before, Index::After}) {
    SCOPED_TRACE(static_cast<int>(mode));
    TypeContext c = type::create_context();
    const Key k1 = Key::object(1, 0);
    const Key k2 = Key::object(2, 0);
    const Key k3 = Key::object(3, 0);
    if (mode == Index::Before) {
      c.index_keys({k1, k2});
    }
    c.set_known(k1, k_int());
    if (mode == Index::After) {
      c.index_keys({k1, k2});
    }
    c.push_work({k1, errors::ctxt_none});
    c.push_work({k2, errors::make_ctxt_key(k1)});
    const Typemap known = c.known();
    const std::vector<WorkItem> work = c.work_list();
    // The sizes are compared first because std::equal is given no end for w and would read past it
    // if w were the shorter list.
    const auto same_work = [&c](const std::vector<WorkItem>& w) {
      const std::vector<WorkItem> now = c.work_list();
      return now.size() == w.size() &&
             std::equal(now.begin(), now.end(), w.begin(), [](const auto& a, const auto& b) {
               return a.key == b.key && a.ctxt == b.ctxt;
             });
    };
    ASSERT_EQ(work.front().key, k2);  // the last pushed is the front

    const Snapshot outer = type::copy_context(c);
    c.set_known(k1, k_real());
    c.set_known(k2, k_name());
    c.pop_work();
    const Snapshot inner = type::copy_context(c);
    c.set_known(k3, k_int());
    c.push_work({k3, errors::ctxt_none});
    c.set_incomplete();
    // Releasing closes the inner snapshot but keeps what changed since it: the flag stays set and
    // k1, k2 and k3 are all known.
    type::release_context(c, inner);
    EXPECT_TRUE(c.incomplete());
    EXPECT_EQ(c.known().size(), 3u);
    // Undoes the changes from before and after the inner snapshot alike: k1 goes from real back to
    // int, k2 and k3 are forgotten, and the work list returns from k3, k1 to k2, k1.
    type::assign_context(c, outer);
    EXPECT_EQ(c.known(), known);
    EXPECT_TRUE(same_work(work));
    EXPECT_FALSE(c.incomplete());

    // With no snapshot open, changes stay.
    c.set_known(k1, k_name());
    EXPECT_EQ(*c.known_kind(k1), k_name());
    const Snapshot again = type::copy_context(c);
    c.pop_work();
    c.pop_work();
    EXPECT_TRUE(c.work_empty());
    // Items popped down to an empty list come back in their old order, so the next pop gives k2
    // again.
    type::assign_context(c, again);
    EXPECT_TRUE(same_work(work));
    EXPECT_EQ(c.pop_work().key, k2);
    // Taking the known kinds hands over the one entry left, k1, and leaves the context with none,
    // in all three index modes.
    EXPECT_EQ(c.take_known().size(), 1u);
    EXPECT_TRUE(c.known().empty());
  }
}

}  // namespace
}  // namespace morvane
