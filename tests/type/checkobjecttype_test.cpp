/*
 * Checks PDF objects against declared types, mostly through tables of objects, types and expected
 * answers. The function context builds a small pool of aliases and classes, and outcome turns the
 * type found or the error thrown into a string to compare. A check that meets a reference records
 * the kind expected of the target in the TypeContext and queues the target, so tests of this state
 * keep one context through several calls, while table tests make a new one per case. The last
 * tests pass a Collect, with which faults are printed and gathered instead of thrown at the first
 * one.
 */
#include "type/checkobjecttype.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "data/dictops.hpp"
#include "params/params.hpp"
#include "support/objects.hpp"
#include "type/util.hpp"

namespace morvane {
namespace {

using namespace util;  // NOLINT(google-build-using-namespace): the vocabulary of definitions
using testing::array;
using testing::dict;
using testing::dict_object;
using testing::integer;
using testing::name;
using testing::null;
using testing::ref;
using testing::str;

Directobject real(std::string text) {
  return Directobject{Real{std::move(text)}};
}

Directobject boolean(bool b) {
  return Directobject{Bool{b}};
}

// The order of the kinds matters: alternatives are tried from the first, and the first that fits
// wins.
Kind variant(std::vector<Kind> ks) {
  return kinds::Variant{std::move(ks)};
}

// A small model in the style of the real one.
TypeContext context() {
  TypeContext c = type::create_context();
  Pool& p = c.pool;
  type::register_alias(p, "number", variant({kinds::Int{}, kinds::Real{}}));
  // A false second argument marks the type as direct, printed with a star as in a"number"*. A
  // variant marked so still takes a reference through its alternatives, as the case "a variant
  // takes references" shows.
  type::register_alias(p, "rectangle", type_sized_array(4, type_alias("number", false)).kind);
  // The alias refers to itself, an integer or an array of nest to any depth, which gives
  // DeepNesting a type that follows the object all the way down.
  type::register_alias(p, "nest", variant({kinds::Int{}, type_array(type_alias("nest")).kind}));
  // The first argument of an entry tells whether it may be absent: Type and Parent are mandatory
  // here, MediaBox is optional.
  type::register_class(p, "page",
                       {{"Type", entry_name_exact(false, "Page")},
                        {"Parent", entry_class(false, "pages")},
                        {"MediaBox", entry_alias(true, "rectangle")}});
  type::register_class(p, "pages",
                       {{"Type", entry_name_exact(false, "Pages")},
                        {"Kids", entry_array(false, type_class("page"))}});
  type::register_class(p, "base", {{"Common", make_entry_type(false, kinds::Int{})}});
  // An instance of derived also needs the entries of base, and a missing one is reported against
  // base, the class that declares it.
  type::register_class(p, "derived", {{"Own", make_entry_type(true, kinds::Name{})}}, {"base"});
  // The final false makes the class accept entries it does not declare: they lead to a warning and
  // an incomplete run instead of an error.
  type::register_class(p, "loose", {{"A", make_entry_type(true, kinds::Int{})}}, {}, false);
  type::register_class(p, "info", {{"Title", make_entry_type(true, kinds::Text{})}}, {}, false);
  type::register_class(p, "content", {{"Length", make_entry_type(false, kinds::Int{})}});
  // Two alternatives told apart only deep inside: the first records a kind, marks the run
  // incomplete, then fails.
  type::register_class(p, "first",
                       {{"Ref", entry_class(false, "page")},
                        {"X", make_entry_type(true, kinds::Any{})},
                        {"Arr", entry_array(false, make_type(kinds::Int{}))}});
  type::register_class(p, "second",
                       {{"Ref", entry_class(false, "pages")},
                        {"X", make_entry_type(true, kinds::Int{})},
                        {"Arr", entry_array(false, make_type(kinds::Real{}))}});
  type::check_pool(p);
  return c;
}

// The errors expected below name object 3 because their checks start from this context.
const Ctxt kAt3 = errors::make_ctxt_key(Key::object(3, 0));

// "ok " and the type found, or the rendered error.
std::string outcome(TypeContext& c, const Directobject& o, const Type& t) {
  // Catches Error rather than TypeError alone, so nesting errors and undeclared names come back as
  // text as well.
  try {
    return "ok " + type::type_to_string(checkobjecttype::check_object_direct(c, o, t, kAt3));
  } catch (const Error& e) {
    return e.render();
  }
}

std::string type_error(const std::string& message, const std::string& where = " in object 3") {
  return "Type error : " + message + where + " !\n";
}

// An accepted variant answers the alternative that matched, as real for number, while an array or
// a class is answered as declared. A value that fits no alternative is reported against the whole
// variant, with the path to the value: in /MediaBox[3] the number 6.1 before it passes and the
// name x does not.
TEST(Checkobjecttype, Rules) {
  struct Case {
    const char* what;
    Directobject object;
    Type type;
    std::string expected;
  };

  // In the differences cases, an integer sets a code and each name after it takes the next one.
  // The run 32, a, b fills 32 and 33, so a new run at 33 overlaps; 32 without names, followed by
  // 33, does not. Order makes no difference: 40 holds a, then nine names from 32 reach 40 again.
  // Two runs that start at one code overlap even if the second has no names.
  const Case cases[] = {
      {"null", null(), make_type(kinds::Null{}), "ok null"},
      {"null is not an int", null(), make_type(kinds::Int{}),
       type_error("Invalid type : expected int")},
      {"an integer is not a real", integer(1), make_type(kinds::Real{}),
       type_error("Invalid type : expected real")},
      {"a real is a number", real("1.5"), type_alias("number", false), "ok real"},
      {"boolean", boolean(true), make_type(kinds::BoolExact{true}), "ok true"},
      {"other boolean", boolean(true), make_type(kinds::BoolExact{false}),
       type_error("Boolean value true is not the expected one (false)")},
      {"below the minimum", integer(-1), type_flags(8),
       type_error("Integer value -1 is below the minimum (0)")},
      {"above the maximum", integer(300), type_flags(8),
       type_error("Integer value 300 is above the maximum (255)")},
      {"within the range", integer(255), type_flags(8), "ok (int >= 0 <= 255)"},
      {"not the integer", integer(2), type_int_exact(1),
       type_error("Integer value 2 is not the expected one (1)")},
      {"not among the integers", integer(2), type_int_in({3, 1}),
       type_error("Integer value 2 is not among the expected ones (3, 1)")},
      {"among the integers", integer(1), type_int_in({3, 1}), "ok (int = 3 | 1)"},
      {"strings", str("x"), make_type(variant({kinds::Date{}})), "ok date"},
      {"not the name", name("X"), type_name_exact("Page"),
       type_error("Name value /X is not the expected one (/Page)")},
      {"not among the names", name("X"), type_name_in({"C", "A", "B"}),
       type_error("Name value /X is not among the expected ones (/A, /B, /C)")},
      {"among the names", name("B"), type_name_in({"C", "A", "B"}), "ok (/A, /B, /C)"},
      {"one name for many", name("A"), type_array_or_one(make_type(kinds::Name{})), "ok name"},
      {"many names", array({name("A"), name("B")}),
       type_array_or_one(make_type(kinds::Name{}), false), "ok name[]*"},
      {"sized array", array({integer(1), integer(2), integer(3)}),
       type_sized_array(4, make_type(kinds::Int{})),
       type_error("Array size (3) is not the expected one (4)")},
      {"array lengths", array({integer(1), integer(2), integer(3)}),
       make_type(kinds::ArrayVariantSized{make_type(kinds::Int{}), {1, 2}}),
       type_error("Array size (3) is not among the expected ones (1, 2)")},
      {"tuples of 2 for 5", array({integer(1), name("a"), integer(2), name("b"), integer(3)}),
       type_array_tuples({make_type(kinds::Int{}), make_type(kinds::Name{})}),
       type_error("Array size (5) is not among the expected ones (multiples of 2) for this "
                  "array of tuples")},
      {"tuple element", array({integer(1), name("a"), integer(2), integer(3)}),
       type_array_tuples({make_type(kinds::Int{}), make_type(kinds::Name{})}),
       type_error("Invalid type : expected name", " in object 3 at entry [3]")},
      {"tuple length", array({integer(1), name("a"), integer(2)}),
       type_tuple({make_type(kinds::Int{}), make_type(kinds::Name{})}),
       type_error("Array size (3) is not the expected one (2) for this tuple")},
      {"element of an array", array({integer(1), name("x")}), type_array(make_type(kinds::Int{})),
       type_error("Invalid type : expected int", " in object 3 at entry [1]")},
      {"value of a dictionary", dict_object({{"A", dict_object({{"B", real("1.5")}})}}),
       type_dict(type_dict(make_type(kinds::Int{}))),
       type_error("Invalid type : expected int", " in object 3 at entry /A/B")},
      {"rectangle of a page",
       dict_object({{"Type", name("Page")},
                    {"Parent", ref(2)},
                    {"MediaBox", array({integer(0), integer(0), real("6.1"), name("x")})}}),
       type_class("page"),
       type_error("Invalid variant type : expected (int | real)",
                  " in object 3 at entry /MediaBox[3]")},
      {"a reference in a variant of direct values", array({ref(9)}),
       type_array(type_alias("number", false)), "ok a\"number\"*[]"},
      {"variant", name("X"), type_alias("number"),
       type_error("Invalid variant type : expected (int | real)")},
      {"direct only", ref(5), make_type(kinds::Int{}, false),
       type_error("Invalid type : expected int")},
      {"a variant takes references", ref(5), type_alias("number", false), "ok int"},
      {"differences", array({integer(32), name("a"), integer(40), name("b")}),
       make_type(kinds::Differences{}), "ok differences"},
      {"differences that touch", array({integer(32), integer(33), name("a")}),
       make_type(kinds::Differences{}), "ok differences"},
      {"overlapping differences",
       array({integer(32), name("a"), name("b"), integer(33), name("c")}),
       make_type(kinds::Differences{}), type_error("Overlapping differences")},
      {"two runs at one code", array({integer(32), name("a"), integer(32)}),
       make_type(kinds::Differences{}), type_error("Overlapping differences")},
      {"overlap out of order",
       array({integer(40), name("a"), integer(32), name("b"), name("c"), name("d"), name("e"),
              name("f"), name("g"), name("h"), name("i"), name("j")}),
       make_type(kinds::Differences{}), type_error("Overlapping differences")},
      {"no code", array({name("a")}), make_type(kinds::Differences{}),
       type_error("No code for differences")},
      {"invalid differences", array({integer(32), real("1.0")}), make_type(kinds::Differences{}),
       type_error("Invalid differences")},
      {"mandatory entry", dict_object({{"Type", name("Page")}}), type_class("page"),
       type_error("Mandatory entry /Parent was not found in instance of class page")},
      {"mandatory entry of an included class", dict_object({{"Own", name("x")}}),
       type_class("derived"),
       type_error("Mandatory entry /Common was not found in instance of class base")},
      {"included class", dict_object({{"Own", name("x")}, {"Common", integer(1)}}),
       type_class("derived"), "ok c\"derived\""},
      {"unexpected entry",
       dict_object({{"Type", name("Page")}, {"Parent", ref(2)}, {"Foo", integer(1)}}),
       type_class("page"), type_error("Unexpected entry /Foo in instance of class page")},
      {"entry of the including class only",
       dict_object({{"Own", name("x")}, {"Common", integer(1)}}), type_class("base"),
       type_error("Unexpected entry /Own in instance of class base")},
      {"dictionary is not a stream", dict_object({{"Length", integer(0)}}), type_stream("content"),
       type_error("Invalid type : expected s\"content\"")},
      {"undeclared alias", integer(1), type_alias("nope"),
       "UNEXPECTED ERROR : Undeclared alias type nope !\n"},
      {"undeclared class", dict_object({}), type_class("nope"),
       "UNEXPECTED ERROR : Undeclared class type nope !\n"},
      {"undeclared alias in a variant", integer(1), make_type(variant({type_alias("nope").kind})),
       type_error("Invalid variant type : expected (a\"nope\")")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new context per case keeps the kinds recorded for references, such as those for objects 2
    // and 5, from reaching the next case.
    TypeContext ctx = context();
    EXPECT_EQ(outcome(ctx, c.object, c.type), c.expected);
  }
}

TEST(Checkobjecttype, Streams) {
  TypeContext c = context();
  const Indirectobject s =
      indirectobject::make_stream(pdfstream::make_encoded(dict({{"Length", integer(0)}}), ""));
  EXPECT_EQ(type::type_to_string(
                checkobjecttype::check_object(c, s, type_stream("content", false), kAt3)),
            "s\"content\"*");
  // Both alternatives name the same class, but the plain class is refused because the object is a
  // stream, so the second one wins.
  EXPECT_EQ(
      type::type_to_string(checkobjecttype::check_object(
          c, s, make_type(variant({kinds::Class{"content"}, kinds::Stream{"content"}})), kAt3)),
      "s\"content\"");
  try {
    checkobjecttype::check_object(c, s, type_class("content"), kAt3);
    FAIL();
  } catch (const TypeError& e) {
    // The message alone carries neither the "Type error" prefix nor the place, unlike render.
    EXPECT_EQ(e.message, "Invalid type : expected c\"content\"");
  }
  const Indirectobject o = indirectobject::make_direct(integer(1));
  EXPECT_EQ(type::type_to_string(checkobjecttype::check_alias(c, o, "number", false, kAt3)), "int");
}

// A reference records the kind for its target and queues it once; a later reference narrows
// the kind or fails in the context of the target.
TEST(Checkobjecttype, References) {
  TypeContext c = context();
  const Ctxt at_kids = errors::make_ctxt_entry(Key::object(3, 0), entry::make_name("Kids"));
  // The same target twice: the first reference queues object 5 with its own place, Kids[0], and
  // the second finds the kind already known.
  const Directobject kids = array({ref(5), ref(5)});
  checkobjecttype::check_object_direct(c, kids, type_array(type_class("page")), at_kids);
  ASSERT_EQ(c.work_size(), 1u);
  EXPECT_EQ(c.work_list()[0].key, Key::object(5, 0));
  EXPECT_EQ(errors::ctxt_to_string(c.work_list()[0].ctxt), " in object 3 at entry /Kids[0]");
  EXPECT_EQ(*c.known_kind(Key::object(5, 0)), Kind(kinds::Class{"page"}));

  // Asking for any keeps the narrower kind page and does not mark the run incomplete, as the last
  // line of the test shows.
  EXPECT_EQ(type::type_to_string(checkobjecttype::check_indirect(c, Key::object(5, 0),
                                                                 make_type(kinds::Any{}), kAt3)),
            "c\"page\"");
  try {
    checkobjecttype::check_indirect(c, Key::object(5, 0), type_class("pages"), kAt3);
    FAIL();
  } catch (const TypeError& e) {
    EXPECT_EQ(e.render(),
              "Type error : Inconsistent type inference between c\"pages\" and c\"page\" in "
              "object 5 !\n");
  }
  EXPECT_EQ(c.work_size(), 1u);
  EXPECT_FALSE(c.incomplete());
}

// Only the winning alternative's inferences, queued objects and flag survive.
TEST(Checkobjecttype, VariantRollback) {
  TypeContext c = context();
  // Tried as first, object 5 is recorded as a page, X as any marks the run incomplete, and 1.5 is
  // no integer. All this is undone before second is tried, which records 5 as pages, takes 1 as an
  // integer and 1.5 as a real.
  const Directobject o =
      dict_object({{"Ref", ref(5)}, {"X", integer(1)}, {"Arr", array({real("1.5")})}});
  EXPECT_EQ(outcome(c, o, make_type(variant({kinds::Class{"first"}, kinds::Class{"second"}}))),
            "ok c\"second\"");
  EXPECT_EQ(c.known().size(), 1u);
  EXPECT_EQ(*c.known_kind(Key::object(5, 0)), Kind(kinds::Class{"pages"}));
  ASSERT_EQ(c.work_size(), 1u);
  EXPECT_EQ(errors::ctxt_to_string(c.work_list()[0].ctxt), " in object 3 at entry /Ref");
  EXPECT_FALSE(c.incomplete());

  // When no alternative fits, the context ends as empty as it began, though first had recorded
  // object 5 on the way.
  TypeContext none = context();
  EXPECT_EQ(outcome(none, o, make_type(variant({kinds::Class{"first"}, kinds::Int{}}))),
            type_error("Invalid variant type : expected (c\"first\" | int)"));
  EXPECT_TRUE(none.known().empty());
  EXPECT_TRUE(none.work_empty());
  EXPECT_FALSE(none.incomplete());

  // The first alternative that fits wins, even if a later one would fit better.
  TypeContext first = context();
  EXPECT_EQ(outcome(first, ref(6), make_type(variant({kinds::Any{}, kinds::Class{"page"}}), false)),
            "ok any");
  EXPECT_EQ(*first.known_kind(Key::object(6, 0)), Kind(kinds::Any{}));
}

// Keeps a copy of all the settings and puts them back when it goes out of scope, so a change made
// to another setting during its life, as Incomplete makes to allow_arbitrary_info, is undone too.
struct Verbose {
  explicit Verbose(bool on) : saved(global) { global.verbose = on; }

  ~Verbose() { global = saved; }

  Params saved;
};

// What is not fully checked marks the run incomplete, with a warning in verbose mode only.
TEST(Checkobjecttype, Incomplete) {
  struct Case {
    const char* what;
    Directobject object;
    Type type;
    bool arbitrary_info;
    bool incomplete;
    std::string warning;
  };

  // In the case "not strict", entry C has a null value and counts as absent, so the warning names
  // B alone. For info, allow_arbitrary_info changes the incomplete flag but not the warning.
  const Case cases[] = {
      {"any", array({integer(1)}), type_array(make_type(kinds::Any{})), false, true,
       "Warning : Any type specified in object 3 at entry [0]\n"},
      {"not strict", dict_object({{"A", integer(1)}, {"B", integer(2)}, {"C", null()}}),
       type_class("loose"), false, true,
       "Warning : Unexpected entry /B in instance of class loose in object 3\n"},
      {"info", dict_object({{"Title", str("t")}, {"Mine", str("x")}}), type_class("info"), false,
       true, "Warning : Unexpected entry /Mine in instance of class info in object 3\n"},
      {"info allowed to be arbitrary", dict_object({{"Title", str("t")}, {"Mine", str("x")}}),
       type_class("info"), true, false,
       "Warning : Unexpected entry /Mine in instance of class info in object 3\n"},
      {"fully checked", dict_object({{"A", integer(1)}}), type_class("loose"), false, false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The flag has to be the same in both modes; verbose decides only whether the warning is
    // printed.
    for (const bool verbose : {false, true}) {
      const Verbose v(verbose);
      global.allow_arbitrary_info = c.arbitrary_info;
      TypeContext ctx = context();
      ::testing::internal::CaptureStderr();
      const std::string r = outcome(ctx, c.object, c.type);
      EXPECT_EQ(::testing::internal::GetCapturedStderr(), verbose ? c.warning : "");
      EXPECT_EQ(r.substr(0, 2), "ok") << r;
      EXPECT_EQ(ctx.incomplete(), c.incomplete);
    }
  }
}

// Nested arrays built and taken apart without recursion, so that the test itself does not
// overflow the stack.
Directobject nested(size_t levels, Directobject inner) {
  // Each pass moves the value so far into a new outer array, so even 100000 levels need no copy of
  // what is inside. With 0 levels, inner comes back as it was.
  for (size_t i = 0; i < levels; ++i) {
    Directobject outer{Array{}};
    std::get<Array>(outer.value).items.push_back(std::move(inner));
    inner = std::move(outer);
  }
  return inner;
}

// Peels off one array per pass. Left to its destructor, a value nested 100000 deep would be
// destroyed through nested calls at each level and could overflow the stack.
void dismantle(Directobject& o) {
  while (Array* a = std::get_if<Array>(&o.value)) {
    if (a->items.empty()) {
      break;
    }
    // Taken out first, because assigning to o destroys the array that still holds the element.
    Directobject inner = std::move(a->items.front());
    o = std::move(inner);
  }
}

// No file can make the check recurse without bound: past the depth any parser accepts, the check
// stops with one error, and `any` never looks inside.
TEST(Checkobjecttype, DeepNesting) {
  const Type nest = type_alias("nest");
  std::string deepest = "Nesting of arrays and dictionaries is too deep in object 3 at entry ";
  // One [0] for each level entered: the error appears at depth kMaxDepth, however much deeper the
  // object goes.
  for (int i = 0; i < kMaxDepth; ++i) {
    deepest += "[0]";
  }

  struct Case {
    size_t levels;
    Type type;
    std::string expected;
  };

  // An object of kMaxDepth levels passes and one more fails, which pins the limit exactly. At
  // 100000 levels the message is the same, since the check stops at the same place, and an array
  // of int fails on its first element without going deeper.
  const Case cases[] = {
      {static_cast<size_t>(kMaxDepth), nest, "ok a\"nest\"[]"},
      {static_cast<size_t>(kMaxDepth) + 1, nest, "PDF error : " + deepest + " !\n"},
      {100000, nest, "PDF error : " + deepest + " !\n"},
      {100000, make_type(kinds::Any{}), "ok any"},
      {100000, type_array(make_type(kinds::Int{})),
       type_error("Invalid type : expected int", " in object 3 at entry [0]")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.levels);
    TypeContext ctx = context();
    // The array holding the integer is itself a level, hence one less: for 1 level the object
    // would be just [1].
    Directobject o = nested(c.levels - 1, array({integer(1)}));
    EXPECT_EQ(outcome(ctx, o, c.type), c.expected);
    dismantle(o);
  }
}

// Dictionaries nested through /Next.
Directobject chain(size_t levels, const std::function<Dictionary()>& level) {
  // Built from the innermost dictionary outwards: level is called once per dictionary, and each
  // new one takes the chain so far as its Next. For 3 levels the outermost has two below it, and
  // the innermost gets no Next.
  Directobject o{level()};
  for (size_t i = 1; i < levels; ++i) {
    Dictionary d = level();
    directobject::dict_set(d, "Next", std::move(o));
    o = Directobject{std::move(d)};
  }
  return o;
}

// Alternatives of a variant that differ only by the entries they declare: a strict class refuses
// an undeclared entry before checking anything deep, so each level is checked once, not once per
// alternative (which would double the cost at every level).
TEST(Checkobjecttype, StrictAlternativesStayLinear) {
  TypeContext c = context();
  // Next leads back to this variant, so work done twice at one level is doubled again at the level
  // below. Here the undeclared Dest makes class item refuse at once, and item_dest alone goes
  // down.
  type::register_alias(c.pool, "item", variant({kinds::Class{"item"}, kinds::Class{"item_dest"}}));
  type::register_class(
      c.pool, "item",
      {{"Title", make_entry_type(false, kinds::String{})}, {"Next", entry_alias(true, "item")}});
  type::register_class(c.pool, "item_dest", {{"Dest", make_entry_type(false, kinds::Name{})}},
                       {"item"});
  // With 400 levels, checking both alternatives in depth would need about 2 to the power of 400
  // steps; the step bound would then give an error instead of the type expected.
  Directobject o = chain(400, [] { return dict({{"Title", str("t")}, {"Dest", name("d")}}); });
  EXPECT_EQ(outcome(c, o, type_alias("item")), "ok c\"item_dest\"");
}

// Where nothing tells the alternatives apart before a deep check, the number of steps is
// bounded: the check ends with one error instead of running for an exponential time.
TEST(Checkobjecttype, StepsAreBounded) {
  TypeContext c = context();
  type::register_alias(c.pool, "v", variant({kinds::Class{"a"}, kinds::Class{"b"}}));
  // The two classes declare the same entries and differ only in the elements of X, so no
  // undeclared entry can settle the choice early.
  type::register_class(
      c.pool, "a",
      {{"Next", entry_alias(true, "v")}, {"X", entry_array(false, make_type(kinds::Int{}))}});
  type::register_class(
      c.pool, "b",
      {{"Next", entry_alias(true, "v")}, {"X", entry_array(false, make_type(kinds::Real{}))}});
  // Each level is an instance of b only, found after a full check of the levels below as a.
  Directobject o = chain(60, [] { return dict({{"X", array({real("1.5")})}}); });
  // Each level is tried as a and then as b, and both tries go down through Next. The innermost
  // dictionary would thus be reached 2 to the power of 7, or 128, times for 8 levels, but 2 to the
  // power of 59 times for 60.
  const std::string r = outcome(c, o, type_alias("v"));
  // Only the start is compared: the rest of the path shows where the steps ran out, which moves
  // with the bound.
  EXPECT_TRUE(
      r.starts_with("Type error : Type checking of this object takes too many steps in "
                    "object 3 at entry /Next/Next"))
      << r;
  EXPECT_TRUE(c.known().empty());
  // A short chain is checked in full.
  Directobject short_chain = chain(8, [] { return dict({{"X", array({real("1.5")})}}); });
  // The same context serves again: steps spent by the failed check do not count against this one.
  EXPECT_EQ(outcome(c, short_chain, type_alias("v")), "ok c\"b\"");
}

// ---- Going on after a fault (--all-errors) ----

struct Collected {
  std::string type;  // the type answered
  std::string err;   // what was printed on standard error
  std::vector<Fault> faults;
};

// Checks the objects one after another in one context, with one collector. Passing it makes
// check_object print a fault and go on where outcome would catch an exception, so a type is
// answered even for a faulty object. The type kept is that of the last object.
Collected collect(TypeContext& c, const std::vector<std::pair<Key, Directobject>>& objects,
                  const Type& t) {
  Faults faults(true, 0);
  checkobjecttype::Collect collector(faults);
  Collected r;
  ::testing::internal::CaptureStderr();
  for (const auto& [key, o] : objects) {
    r.type = type::type_to_string(checkobjecttype::check_object(
        c, indirectobject::make_direct(o), t, errors::make_ctxt_key(key), &collector));
  }
  r.err = ::testing::internal::GetCapturedStderr();
  r.faults.assign(faults.list().begin(), faults.list().end());
  return r;
}

// Every rule the object breaks, in the order of the checks, each with its entry path; the
// object keeps its class, and the first fault is the one the plain check stops at.
TEST(Checkobjecttype, CollectsEveryFaultOfAnObject) {
  TypeContext c = context();
  // Breaks five rules at once: Parent is missing, Pag is not Page, MediaBox has 3 elements instead
  // of 4, its element 1 is a name, and Extra is not declared. The missing entry is reported first,
  // and a wrong size does not keep the elements from being checked.
  const Directobject page = dict_object({{"Type", name("Pag")},
                                         {"MediaBox", array({integer(0), name("x"), integer(1)})},
                                         {"Extra", integer(1)}});
  const Collected r = collect(c, {{Key::object(3, 0), page}}, type_class("page", false));
  EXPECT_EQ(r.type, "c\"page\"*");
  EXPECT_EQ(r.err,
            "Type error : Mandatory entry /Parent was not found in instance of class page in "
            "object 3 !\n"
            "Type error : Name value /Pag is not the expected one (/Page) in object 3 at entry "
            "/Type !\n"
            "Type error : Array size (3) is not the expected one (4) in object 3 at entry "
            "/MediaBox !\n"
            "Type error : Invalid variant type : expected (int | real) in object 3 at entry "
            "/MediaBox[1] !\n"
            "  int: Invalid type : expected int at entry /MediaBox[1]\n"
            "  real: Invalid type : expected real at entry /MediaBox[1]\n"
            "Type error : Unexpected entry /Extra in instance of class page in object 3 !\n");
  // The indented lines for int and real are details of the variant fault and are not counted.
  ASSERT_EQ(r.faults.size(), 5U);
  EXPECT_EQ(r.faults[3].entry, entry::append_index(entry::make_name("MediaBox"), 1));
  EXPECT_EQ(r.faults[3].object, Key::object(3, 0));
  EXPECT_EQ(r.faults[0].text,
            outcome(c, page, type_class("page", false)).substr(0, r.faults[0].text.size()));
}

// A variant none of whose alternatives matches tells the first fault of each, those refused at
// once included; the alternatives leave no kind behind.
TEST(Checkobjecttype, VariantFaultTellsEachAlternative) {
  TypeContext c = context();
  // Both classes accept Ref and fail at Arr, whose element is a name, so each has recorded a kind
  // for object 5 that must be undone.
  const Directobject o = dict_object({{"Ref", ref(5)}, {"Arr", array({name("n")})}});
  const Collected r =
      collect(c, {{Key::object(3, 0), o}},
              make_type(variant({kinds::Class{"first"}, kinds::Class{"second"}, kinds::Int{}})));
  EXPECT_EQ(r.err,
            "Type error : Invalid variant type : expected (c\"first\" | c\"second\" | int) in "
            "object 3 !\n"
            "  c\"first\": Invalid type : expected int at entry /Arr[0]\n"
            "  c\"second\": Invalid type : expected real at entry /Arr[0]\n"
            "  int: Invalid type : expected int\n");
  // No alternative won, so the variant itself is answered.
  EXPECT_EQ(r.type, "(c\"first\" | c\"second\" | int)");
  EXPECT_TRUE(c.known().empty());
  EXPECT_TRUE(c.work_empty());
}

// An inconsistent inference is reported once per object, naming the reference that asked for
// each kind; the object keeps the kind it had.
TEST(Checkobjecttype, InconsistentInferenceNamesBothReferences) {
  TypeContext c = context();
  const Directobject pages = dict_object({{"Type", name("Pages")}, {"Kids", array({ref(5)})}});
  const Directobject page = dict_object({{"Type", name("Page")}, {"Parent", ref(5)}});
  Faults faults(true, 0);
  checkobjecttype::Collect collector(faults);
  // All three calls share the context and the collector, so the kind recorded through object 3 is
  // still known at 4, and the fault printed for 4 is not printed again for 6.
  const auto check = [&](int64_t n, const Directobject& o, const std::string& cls) {
    checkobjecttype::check_object(c, indirectobject::make_direct(o), type_class(cls, false),
                                  errors::make_ctxt_key(Key::object(n, 0)), &collector);
  };
  ::testing::internal::CaptureStderr();
  check(3, pages, "pages");
  // The Parent of 4 and of 6 asks for pages, where 5 is known as a page.
  check(4, page, "page");
  check(6, page, "page");
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "Type error : Inconsistent type inference between c\"pages\" and c\"page\" in object 5 "
            "!\n"
            "  c\"pages\" expected in object 4 at entry /Parent\n"
            "  c\"page\" expected in object 3 at entry /Kids[0]\n");
  ASSERT_NE(c.known_kind(Key::object(5, 0)), nullptr);
  EXPECT_EQ(type::kind_to_string(*c.known_kind(Key::object(5, 0))), "c\"page\"");
}

}  // namespace
}  // namespace morvane
