/*
 * Checks how PDF values are built, stored in dictionaries, printed, read by type, searched and
 * rewritten. Short builder functions turn C++ values into Directobject trees; the tests pass these
 * to the module and compare results as values, as path lists or as exact text. Dictionaries built
 * here go through dict_set, so the rule that a null entry is an absent entry also holds for the
 * test data. Errors caused by the document are expected as PDFError with a message and a context,
 * while values that cannot be printed are expected to raise std::logic_error. The state shared
 * between tests is the global parameters, which the fixture saves and puts back.
 */
#include "data/directobject.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "data/dictops.hpp"
#include "data/objectprint.hpp"
#include "data/traversal.hpp"
#include "params/console.hpp"
#include "params/params.hpp"

namespace morvane {
namespace {

using namespace directobject;  // NOLINT(google-build-using-namespace): the module under test

// A default-constructed Directobject is the PDF null; many tests below rest on that.
Directobject nul() {
  return Directobject{};
}

Directobject boolean(bool b) {
  return Directobject{Bool{b}};
}

Directobject integer(int64_t v) {
  return Directobject{Int{BoundedInt::of_int64(v)}};
}

// Takes the number as text, since a real is printed back exactly as written: "-.25" and "3." must
// not become "-0.25" and "3.0".
Directobject real(std::string t) {
  return Directobject{Real{std::move(t)}};
}

Directobject str(std::string s) {
  return Directobject{String{std::move(s)}};
}

Directobject name(std::string n) {
  return Directobject{Name{std::move(n)}};
}

Directobject ref(int64_t n, int64_t g = 0) {
  return Directobject{Reference{Key::object(n, g)}};
}

Directobject arr(std::vector<Directobject> items) {
  return Directobject{Array{std::move(items)}};
}

// Entries are set one after the other, so the order given is the insertion order. A null value
// leaves no entry, and a repeated key would silently replace the earlier value instead of raising
// the error that dict_add can give.
Dictionary dict_of(std::vector<std::pair<std::string, Directobject>> entries) {
  Dictionary d;
  for (auto& [k, v] : entries) {
    dict_set(d, std::move(k), std::move(v));
  }
  return d;
}

Directobject dict(std::vector<std::pair<std::string, Directobject>> entries) {
  return Directobject{dict_of(std::move(entries))};
}

// Returns the keys in iteration order, so comparing the result checks order as well as content.
// Dictionary equality can't do that, because it ignores order.
std::vector<std::string> keys_of(const Dictionary& d) {
  std::vector<std::string> out;
  for (const auto& [k, v] : d) {
    out.emplace_back(k);
  }
  return out;
}

// Turns paths into text for comparison: "/A" is the value at key A, "\A" the key itself, "[1]" the
// second item of an array, and the empty text the whole object.
std::vector<std::string> paths_text(const std::vector<Entry>& paths) {
  std::vector<std::string> out;
  for (const Entry& p : paths) {
    out.push_back(entry::to_string(p));
  }
  return out;
}

// Tests that print dictionaries set `sort_dicts` themselves; the global is restored afterwards.
class DirectobjectTest : public ::testing::Test {
 protected:
  // Copies the whole parameter set, so a test may change any option, not just the sorting one.
  void SetUp() override { saved_ = global; }

  void TearDown() override { global = saved_; }

 private:
  Params saved_;
};

TEST_F(DirectobjectTest, NullIsAbsence) {
  Dictionary d;
  dict_set(d, "A", nul());
  EXPECT_EQ(dict_length(d), 0U);
  // A missing key reads as null rather than as an error, so dict_find alone can't tell "absent"
  // from "null"; the two are the same thing here.
  EXPECT_EQ(dict_find(d, "Missing"), nul());
  EXPECT_FALSE(dict_mem(d, "A"));
  EXPECT_TRUE(dict_singleton("A", nul()).empty());

  dict_set(d, "A", integer(1));
  dict_set(d, "B", integer(2));
  dict_set(d, "A", integer(3));  // replaced in place
  EXPECT_EQ(keys_of(d), (std::vector<std::string>{"A", "B"}));
  EXPECT_EQ(dict_find(d, "A"), integer(3));
  dict_set(d, "A", nul());
  EXPECT_EQ(keys_of(d), (std::vector<std::string>{"B"}));
  dict_set(d, "A", integer(4));  // a removed key comes back at the end
  EXPECT_EQ(keys_of(d), (std::vector<std::string>{"B", "A"}));
}

TEST_F(DirectobjectTest, DuplicateKeys) {
  Dictionary d = dict_of({{"A", integer(1)}});
  try {
    // Without the first argument set, a repeated key is an error. The context is empty because the
    // dictionary has no knowledge of the object that holds it.
    dict_add(false, d, "A", integer(2));
    FAIL() << "no error";
  } catch (const PDFError& e) {
    EXPECT_EQ(e.render(), "PDF error : The same name appears several times in dictionary : /A !\n");
    EXPECT_EQ(e.context, errors::ctxt_none);
  }

  // With the first argument true, a repeated key gives a warning and the last value wins. Both
  // additions share one capture, which shows that the new key B gives no warning.
  testing::internal::CaptureStderr();
  dict_add(true, d, "A", integer(2));
  dict_add(true, d, "B", integer(5));
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "Warning : The same name appears several times in dictionary : /A\n");
  EXPECT_EQ(dict_find(d, "A"), integer(2));

  // A null for a key already present still counts as a repeat: it warns, then removes the entry.
  testing::internal::CaptureStderr();
  dict_add(true, d, "A", nul());
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "Warning : The same name appears several times in dictionary : /A\n");
  EXPECT_FALSE(dict_mem(d, "A"));
  EXPECT_EQ(keys_of(d), (std::vector<std::string>{"B"}));
}

// Past the index threshold: lookups, removals (tombstones and compaction), order and equality.
TEST_F(DirectobjectTest, LargeDictionaryKeepsOrder) {
  constexpr int kCount = 5000;
  Dictionary d;
  std::vector<std::string> expected;
  // Keys go in from K4999 down to K0, so an implementation that sorted them, or listed them by
  // rising number, would fail the order checks.
  for (int i = kCount - 1; i >= 0; --i) {
    dict_add(false, d, "K" + std::to_string(i), integer(i));
    expected.push_back("K" + std::to_string(i));
  }
  EXPECT_EQ(d.size(), static_cast<size_t>(kCount));
  EXPECT_EQ(dict_find(d, "K1234"), integer(1234));
  EXPECT_THROW(dict_add(false, d, "K77", integer(0)), PDFError);

  std::vector<std::string> kept;
  for (int i = kCount - 1; i >= 0; --i) {
    // Removes nine keys in ten: 4500 go, and the 500 multiples of ten stay in the order K4990,
    // K4980, ... K0.
    if (i % 10 != 0) {
      dict_set(d, "K" + std::to_string(i), nul());
    } else {
      kept.push_back("K" + std::to_string(i));
    }
  }
  EXPECT_EQ(keys_of(d), kept);
  EXPECT_EQ(d.size(), kept.size());
  EXPECT_FALSE(dict_mem(d, "K1"));
  EXPECT_EQ(dict_find(d, "K4990"), integer(4990));
  // K1 was removed above, so setting it again must append it after K0 and not revive its old
  // position.
  dict_set(d, "K1", integer(-1));
  EXPECT_EQ(keys_of(d).back(), "K1");

  // Equality ignores the order of the entries.
  Dictionary reversed;
  const std::vector<std::string> keys = keys_of(d);
  for (auto it = keys.rbegin(); it != keys.rend(); ++it) {
    dict_set(reversed, *it, dict_find(d, *it));
  }
  EXPECT_EQ(reversed, d);
  // K0 held 0; changing one value among 501 entries must be enough to break equality.
  dict_set(reversed, "K0", integer(9));
  EXPECT_NE(reversed, d);

  Dictionary moved = std::move(d);
  // The 500 kept keys plus the K1 added back make 501.
  EXPECT_EQ(moved.size(), kept.size() + 1);
  EXPECT_TRUE(d.empty());  // NOLINT(bugprone-use-after-move): moved-from state is specified
  // K0 was still in the dictionary before the move, so finding null here shows that the lookup
  // index was emptied along with the entries.
  EXPECT_EQ(dict_find(d, "K0"), nul());
}

TEST_F(DirectobjectTest, DictionaryHelpers) {
  const Dictionary d = dict_of({{"B", integer(2)}, {"A", integer(1)}, {"C", integer(3)}});
  // The result follows the order of the key list, not that of the dictionary (B, A, C), and Z is
  // skipped because it has no value.
  EXPECT_EQ(keys_of(dict_simplify({"C", "A", "Z"}, d)), (std::vector<std::string>{"C", "A"}));
  std::string sorted;
  dict_iter_sorted([&sorted](std::string_view k, const Directobject&) { sorted += k; }, d);
  EXPECT_EQ(sorted, "ABC");
  // The callback returns null for A, which drops the entry; the remaining keys keep their order.
  const Dictionary mapped = dict_map_key(
      [](std::string_view k, const Directobject& v) { return k == "A" ? nul() : v; }, d);
  EXPECT_EQ(keys_of(mapped), (std::vector<std::string>{"B", "C"}));
  // The fold runs in insertion order, giving "BAC", where dict_iter_sorted gave "ABC" for the same
  // dictionary.
  EXPECT_EQ(dict_fold([](std::string_view k, const Directobject&,
                         const std::string& acc) { return acc + std::string(k); },
                      d, std::string()),
            "BAC");
  EXPECT_EQ(apply_not_null(nul(), [](const Directobject&) { return integer(1); }), nul());
  EXPECT_EQ(apply_not_null(integer(2), [](const Directobject&) { return integer(1); }), integer(1));
}

TEST_F(DirectobjectTest, SortedPageDictionaryTextForm) {
  global.sort_dicts = true;
  const Directobject page =
      dict({{"Type", name("Page")},
            {"MediaBox", arr({integer(0), integer(0), integer(612), integer(792)})},
            {"Resources", dict({{"Font", dict({{"F1", ref(5)}})}})}});
  EXPECT_EQ(to_string(page),
            "<<\n"
            "    /MediaBox [0 0 612 792]\n"
            "    /Resources <<\n"
            "        /Font <<\n"
            "            /F1 5 0 R\n"
            "        >>\n"
            "    >>\n"
            "    /Type /Page\n"
            ">>");
  // The same value is printed again: sorting is decided when printing and leaves the stored order
  // untouched.
  global.sort_dicts = false;
  EXPECT_EQ(to_string(page),
            "<<\n"
            "    /Type /Page\n"
            "    /MediaBox [0 0 612 792]\n"
            "    /Resources <<\n"
            "        /Font <<\n"
            "            /F1 5 0 R\n"
            "        >>\n"
            "    >>\n"
            ">>");
}

TEST_F(DirectobjectTest, TextAndPdfForms) {
  struct Case {
    const char* what;
    Directobject o;
    // The readable form, from to_string: one dictionary entry per line, in insertion order unless
    // sorting is on. A string with a byte that is neither printable nor covered by a backslash
    // escape is written wholly in hexadecimal, as "\x80z" becomes <807A>.
    std::string text;
    // The compact form, from to_pdf: keys come out sorted even with sorting off (Type, Count
    // becomes /Count 3/Type/Page), bytes such as 0x80 stay raw inside strings, and spaces appear
    // just where two tokens would run together.
    std::string pdf;
  };

  const Case cases[] = {
      {"null", nul(), "null", "null"},
      {"booleans", arr({boolean(true), boolean(false)}), "[true false]", "[true false]"},
      {"negative int", integer(-2147483648LL), "-2147483648", "-2147483648"},
      {"real as written", arr({real("-.25"), real("3.")}), "[-.25 3.]", "[-.25 3.]"},
      {"reference with generation", ref(12, 3), "12 3 R", "12 3 R"},
      {"mixed array", arr({integer(1), integer(2), name("A"), str("s"), ref(3)}),
       "[1 2 /A (s) 3 0 R]", "[1 2/A(s)3 0 R]"},
      {"dictionary", dict({{"Type", name("Page")}, {"Count", integer(3)}}),
       "<<\n    /Type /Page\n    /Count 3\n>>", "<</Count 3/Type/Page>>"},
      {"empty array", arr({}), "[]", "[]"},
      {"empty dictionary", dict({}), "<<\n>>", "<<>>"},
      {"names touch", arr({name("A"), name("B")}), "[/A /B]", "[/A/B]"},
      {"name then int", arr({name("A"), integer(1)}), "[/A 1]", "[/A 1]"},
      {"containers touch", arr({arr({}), dict({}), str(""), integer(1), arr({})}),
       "[[] <<\n>> () 1 []]", "[[]<<>>()1[]]"},
      {"nested empty dictionary", dict({{"A", dict({})}}), "<<\n    /A <<\n    >>\n>>",
       "<</A<<>>>>"},
      {"dictionary values",
       dict({{"S", str("x")}, {"N", name("n")}, {"A", arr({})}, {"B", boolean(true)}}),
       "<<\n    /S (x)\n    /N /n\n    /A []\n    /B true\n>>", "<</A[]/B true/N/n/S(x)>>"},
      {"vertical tab is not printable", str("A\x0B"), "<410B>", "(A\x0B)"},
      {"line feed", str("a\nb"), "(a\\nb)", "(a\\nb)"},
      {"escapes", str("\\()\b\t\f\r"), "(\\\\\\(\\)\\b\\t\\f\\r)", "(\\\\\\(\\)\\b\\t\\f\\r)"},
      {"high byte", str("\x80z"), "<807A>", "(\x80z)"},
      {"nul byte", str(std::string("\0", 1)), "<00>", std::string("(\0)", 3)},
      {"empty string", str(""), "()", "()"},
      {"name with space", name("A B"), "/A#20B", "/A#20B"},
      {"name with hash", name("a#b"), "/a#23b", "/a#23b"},
      {"name delimiters", name("%()/<>[]{}"), "/#25#28#29#2F#3C#3E#5B#5D#7B#7D",
       "/#25#28#29#2F#3C#3E#5B#5D#7B#7D"},
      {"name control and high bytes", name("\x01\x7F\xFF!~"), "/#01#7F#FF!~", "/#01#7F#FF!~"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(to_string(c.o), c.text);
    EXPECT_EQ(to_pdf(c.o), c.pdf);
  }
}

// The compact form puts a space between two neighbours when the left one needs a space after it
// and the right one needs a space before it. In [1 2/A(s)3 0 R], 1 and 2 are parted, 2 and /A are
// not since a name needs nothing before it, and (s) and 3 are not since a string needs nothing
// after it.
TEST_F(DirectobjectTest, SpacingRules) {
  struct Case {
    const char* what;
    Directobject o;
    bool before;
    bool after;
  };

  const Case cases[] = {
      {"null", nul(), true, true},
      {"bool", boolean(false), true, true},
      {"int", integer(1), true, true},
      {"real", real("1.5"), true, true},
      {"reference", ref(1), true, true},
      {"name", name("N"), false, true},
      {"string", str("s"), false, false},
      {"array", arr({}), false, false},
      {"dictionary", dict({}), false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(need_space_before(c.o), c.before);
    EXPECT_EQ(need_space_after(c.o), c.after);
  }
}

TEST_F(DirectobjectTest, Highlighting) {
  const std::string hl(console::kHighlight);
  const std::string rs(console::kReset);
  // The keys are given in sorted order already, so the expected texts don't depend on the sorting
  // option.
  const Directobject o = dict({{"Kids", arr({ref(1), ref(2)})}, {"Type", name("Pages")}});
  // Indexes count from zero: 1 marks the second reference and leaves the brackets and the first
  // item plain.
  EXPECT_EQ(
      to_string_hl(o, entry::make_selector({entry::append_index(entry::make_name("Kids"), 1)})),
      "<<\n    /Kids [1 0 R " + hl + "2 0 R" + rs + "]\n    /Type /Pages\n>>");
  // make_name_key marks the key /Type itself, while make_name, used next, marks the value stored
  // under a key.
  EXPECT_EQ(to_string_hl(o, entry::make_selector({entry::make_name_key("Type")})),
            "<<\n    /Kids [1 0 R 2 0 R]\n    " + hl + "/Type" + rs + " /Pages\n>>");
  EXPECT_EQ(to_string_hl(o, entry::make_selector({entry::make_name("Kids")})),
            "<<\n    /Kids " + hl + "[1 0 R 2 0 R]" + rs + "\n    /Type /Pages\n>>");
  // The empty path stands for the whole object.
  EXPECT_EQ(to_string_hl(integer(4), entry::make_selector({entry::empty()})), hl + "4" + rs);
  EXPECT_EQ(dict_to_string_hl(std::get<Dictionary>(o.value), entry::no_selector()), to_string(o));
}

TEST_F(DirectobjectTest, TypedAccessors) {
  const Ctxt ctxt = errors::make_ctxt_name(Key::object(4, 0), "Count");
  // Returns the rendered error, or nothing when the call succeeds, so a missing error shows up as
  // a failed comparison with the expected text.
  const auto error_of = [](auto f) -> std::optional<std::string> {
    try {
      f();
    } catch (const PDFError& e) {
      return e.render();
    }
    return std::nullopt;
  };
  const std::string expected = "PDF error : Bad count in object 4 at entry /Count !\n";
  const BoundedInt five = BoundedInt::of_int(5);
  const BoundedInt zero = BoundedInt::of_int(0);

  // The first argument is the default, used when the object is null. A value of the wrong type is
  // an error even when there is a default, and null without a default is an error too.
  EXPECT_EQ(get_int(five, "Bad count", ctxt, nul()), five);
  EXPECT_EQ(error_of([&] { get_int(five, "Bad count", ctxt, real("5.0")); }), expected);
  EXPECT_EQ(error_of([&] { get_int(std::nullopt, "Bad count", ctxt, nul()); }), expected);
  EXPECT_EQ(error_of([&] { get_positive_int(std::nullopt, "Bad count", ctxt, integer(0)); }),
            expected);
  // The default must pass the range check as well: zero is refused as a positive integer whether
  // it is read or supplied.
  EXPECT_EQ(error_of([&] { get_positive_int(zero, "Bad count", ctxt, nul()); }), expected);
  EXPECT_EQ(get_nonnegative_int(std::nullopt, "Bad count", ctxt, integer(0)), zero);
  EXPECT_EQ(error_of([&] { get_nonnegative_int(std::nullopt, "Bad count", ctxt, integer(-1)); }),
            expected);
  EXPECT_TRUE(get_bool(std::nullopt, "m", ctxt, boolean(true)));
  EXPECT_FALSE(get_bool(false, "m", ctxt, nul()));
  EXPECT_EQ(get_string(std::nullopt, "m", ctxt, str("s")), "s");
  EXPECT_EQ(error_of([&] { get_string(std::nullopt, "Bad count", ctxt, name("s")); }), expected);
  EXPECT_EQ(get_name(std::string("D"), "m", ctxt, nul()), "D");
  EXPECT_EQ(get_reference(std::nullopt, "m", ctxt, ref(7, 1)), Key::object(7, 1));
  EXPECT_EQ(get_dict(std::nullopt, "m", ctxt, dict({{"A", integer(1)}})).size(), 1U);
  EXPECT_TRUE(get_dict(Dictionary{}, "m", ctxt, nul()).empty());
  EXPECT_EQ(error_of([&] { get_dict(Dictionary{}, "Bad count", ctxt, arr({})); }), expected);
  // This accessor takes no default, so null is an error.
  EXPECT_EQ(error_of([&] { get_dict_ref("Bad count", ctxt, nul()); }), expected);
}

TEST_F(DirectobjectTest, ArrayAccessors) {
  const Ctxt ctxt = errors::make_ctxt_name(Key::object(9, 0), "Filter");
  const std::vector<Directobject> none;
  // The fifth argument lets a lone value stand for an array of one item.
  EXPECT_EQ(get_array(std::nullopt, "m", ctxt, name("X"), true),
            std::vector<Directobject>{name("X")});
  // With no default, null itself is wrapped as the one item; with a default, as in the next check,
  // the default wins over wrapping.
  EXPECT_EQ(get_array(std::nullopt, "m", ctxt, nul(), true), std::vector<Directobject>{nul()});
  EXPECT_EQ(get_array(none, "m", ctxt, nul(), true), none);
  EXPECT_THROW(get_array(none, "m", ctxt, name("X")), PDFError);
  EXPECT_EQ(get_array(std::nullopt, "m", ctxt, arr({integer(1), integer(2)}), false, 2).size(), 2U);
  EXPECT_THROW(get_array(std::nullopt, "m", ctxt, arr({integer(1)}), false, 2), PDFError);
  // The last argument is the required length. It also applies to a wrapped value: X becomes an
  // array of one, which is not two.
  EXPECT_THROW(get_array(std::nullopt, "m", ctxt, name("X"), true, 2), PDFError);

  EXPECT_EQ(get_array_of(elem::kName, none, "m", ctxt, name("FlateDecode"), true),
            std::vector<std::string>{"FlateDecode"});
  EXPECT_EQ(get_array_of(elem::kName, none, "m", ctxt, nul(), true), std::vector<std::string>{});
  try {
    // One item of the wrong type fails the whole call. The context stays that of the array; the
    // index of the bad item is not added.
    get_array_of(elem::kName, none, "Expected name or array of names", ctxt,
                 arr({name("A"), integer(1)}), true);
    FAIL() << "no error";
  } catch (const PDFError& e) {
    EXPECT_EQ(e.message, "Expected name or array of names");
    EXPECT_EQ(e.context, ctxt);
  }
}

TEST_F(DirectobjectTest, FindRefAndName) {
  // Kids is entered before A, yet /A is expected first below: the search visits keys in sorted
  // order. The key Type2 must not match a search for Type, since names are compared whole.
  const Directobject o = dict({{"Type", name("Type")},
                               {"Kids", arr({ref(3), arr({ref(4), ref(3)})})},
                               {"A", ref(3)},
                               {"Type2", dict({{"Type", ref(3)}})}});
  EXPECT_EQ(paths_text(find_ref(Key::object(3, 0), o)),
            (std::vector<std::string>{"/A", "/Kids[0]", "/Kids[1][1]", "/Type2/Type"}));
  EXPECT_EQ(paths_text(find_ref(Key::object(3, 0), ref(3))), (std::vector<std::string>{""}));
  // The generation is part of the identity, so 3 1 does not match the references to 3 0.
  EXPECT_TRUE(find_ref(Key::object(3, 1), o).empty());
  // A key and its value are separate matches, the key first. Inside Type2 just the key matches,
  // because its value is a reference.
  EXPECT_EQ(paths_text(find_name("Type", o)),
            (std::vector<std::string>{"\\Type", "/Type", "/Type2\\Type"}));
  EXPECT_EQ(paths_text(find_name_dict("Type", dict_of({{"Type", name("Type")}}))),
            (std::vector<std::string>{"\\Type", "/Type"}));
}

TEST_F(DirectobjectTest, Refs) {
  const Dictionary d =
      dict_of({{"Z", ref(1)}, {"A", arr({ref(2), ref(1), ref(2)})}, {"B", ref(2)}});
  // Each object is listed once, with the first place it is seen in insertion order. Object 1 is
  // found at /Z before /A[1]; a sorted walk, such as find_ref makes, would have reported /A[1].
  const Mapkey<Entry> found = refs_dict(d);
  ASSERT_EQ(found.size(), 2U);
  EXPECT_EQ(entry::to_string(found.at(Key::object(1, 0))), "/Z");
  EXPECT_EQ(entry::to_string(found.at(Key::object(2, 0))), "/A[0]");
  EXPECT_TRUE(refs(arr({integer(1), str("1 0 R")})).empty());
}

TEST_F(DirectobjectTest, UndefinedRefsToNull) {
  const Mapkey<int> defined{{Key::object(2, 0), 0}};
  const Ctxt ctxt = errors::make_ctxt_key(Key::object(8, 0));
  UndefinedRefs undefined;
  // In an array the undefined reference becomes null and keeps its slot, so the positions of the
  // other items don't shift.
  EXPECT_EQ(undef_refs_to_null(defined, undefined, ctxt, arr({ref(1)})), arr({nul()}));
  ASSERT_EQ(undefined.size(), 1U);
  EXPECT_EQ(undefined[0].first, Key::object(1, 0));
  EXPECT_EQ(undefined[0].second, errors::make_ctxt_index(Key::object(8, 0), 0));

  undefined.clear();
  const Dictionary d = dict_of({{"Info", ref(5)}, {"Root", ref(2)}, {"K", arr({ref(6, 1)})}});
  const Dictionary out = undef_refs_to_null_dict(defined, undefined, ctxt, d);
  // In a dictionary, an undefined reference under a key makes the entry vanish, as null means
  // absent: Info is gone, while K remains with a null inside its array.
  EXPECT_EQ(out, dict_of({{"Root", ref(2)}, {"K", arr({nul()})}}));
  ASSERT_EQ(undefined.size(), 2U);
  EXPECT_EQ(errors::ctxt_to_string(undefined[0].second), " in object 8 at entry /Info");
  EXPECT_EQ(undefined[1].first, Key::object(6, 1));
  EXPECT_EQ(errors::ctxt_to_string(undefined[1].second), " in object 8 at entry /K[0]");
  EXPECT_EQ(d.size(), 3U);  // the input is left as it was
}

TEST_F(DirectobjectTest, Relink) {
  // The generation takes part in the lookup: 3 2 is mapped to 2 0, and the reference is rewritten
  // with the new generation as well.
  const Mapkey<Key> mapping{{Key::object(7, 0), Key::object(1, 0)},
                            {Key::object(3, 2), Key::object(2, 0)}};
  const Ctxt ctxt = errors::make_ctxt_key(Key::object(7, 0));
  EXPECT_EQ(relink(mapping, ctxt, dict({{"P", ref(7)}, {"K", arr({ref(3, 2), integer(7)})}})),
            dict({{"P", ref(1)}, {"K", arr({ref(2), integer(7)})}}));
  try {
    // The reference to 7 is known and the one to 4 is not, so the error must point at the second
    // item, /K[1].
    relink_dict(mapping, ctxt, dict_of({{"K", arr({ref(7), ref(4)})}}));
    FAIL() << "no error";
  } catch (const PDFError& e) {
    EXPECT_EQ(e.render(),
              "PDF error : Reference to unknown object : 4 in object 7 at entry /K[1] !\n");
  }
}

TEST_F(DirectobjectTest, SimpleRefAndDecrypt) {
  const Key k = Key::object(9, 0);

  struct Case {
    const char* what;
    Directobject o;
    Directobject expected;
  };

  // Containers and references are replaced by a reference to the given key; null and simple values
  // come back as they are.
  const Case cases[] = {
      {"array", arr({}), ref(9)},      {"dictionary", dict({}), ref(9)},
      {"reference", ref(2), ref(9)},   {"null", nul(), nul()},
      {"int", integer(3), integer(3)}, {"string", str("s"), str("s")},
      {"name", name("N"), name("N")},  {"real", real("1."), real("1.")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(simple_ref(k, c.o), c.expected);
  }

  // Stands in for decryption with a visible change: taking 32 from a lowercase ASCII letter gives
  // its capital, as 97 becomes 65. It must be given nothing but such letters.
  const StringDecryptor upper = [](std::string_view s) {
    std::string out(s);
    for (char& ch : out) {
      ch = static_cast<char>(ch - 32);
    }
    return out;
  };
  // Just string values are passed to the decryptor; the name /abc and the dictionary keys stay in
  // lowercase.
  EXPECT_EQ(decrypt(upper, dict({{"abc", arr({str("abc"), name("abc")})}, {"x", str("x")}})),
            dict({{"abc", arr({str("ABC"), name("abc")})}, {"x", str("X")}}));
}

// Every recursive operation takes values nested far deeper than parsers allow.
TEST_F(DirectobjectTest, DeepNesting) {
  Directobject o = ref(1);
  for (int i = 0; i < 4 * kMaxDepth; ++i) {
    if (i % 2 == 0) {
      Array a;
      // The value is moved into each new level. Building with arr({...}) would copy it out of the
      // initializer list every time.
      a.items.push_back(std::move(o));
      o = Directobject{std::move(a)};
    } else {
      Dictionary d;
      d.set("K", std::move(o));
      o = Directobject{std::move(d)};
    }
  }
  // Each pair of levels adds eight characters, two for [ ] and six for <</K >>, and the innermost
  // "1 0 R" adds five. No spaces are needed between them. With a kMaxDepth of 1 there would be two
  // pairs, so 2 * 8 + 5 = 21.
  EXPECT_EQ(to_pdf(o).size(), 4U * kMaxDepth / 2 * 8 + 5);
  EXPECT_EQ(refs(o).size(), 1U);
  EXPECT_EQ(find_ref(Key::object(1, 0), o).size(), 1U);
  EXPECT_NO_THROW(to_string(o));
  EXPECT_NO_THROW(relink({{Key::object(1, 0), Key::object(2, 0)}}, errors::ctxt_none, o));

  // One container more than 4 * kMaxDepth passes the limit of both printers, so the checks above
  // and below pin that limit exactly.
  o = arr({std::move(o)});
  EXPECT_THROW(to_pdf(o), std::logic_error);
  EXPECT_THROW(to_string(o), std::logic_error);
}

TEST_F(DirectobjectTest, TrailerKeyIsNotAReference) {
  EXPECT_THROW(to_string(Directobject{Reference{Key::trailer()}}), std::logic_error);
}

}  // namespace
}  // namespace morvane
