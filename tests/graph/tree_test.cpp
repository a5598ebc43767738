/*
 * Tests the walks over linked objects: traverse, which calls a visitor for each node below the
 * root; check, which follows an array of children and can verify parent links; and checklist,
 * which follows first, last, next and previous links. Documents are built by hand with object 1 as
 * the root, and the expected error text shows both the rule that fired and the order in which
 * rules are applied. Very deep and very long shapes follow. The closing tests pass a Faults
 * collector, with which a walk prints faults and goes on, where without one it throws the first.
 */
#include "graph/tree.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/dictops.hpp"
#include "support/fixtures.hpp"
#include "support/objects.hpp"

namespace morvane {
namespace {

using namespace morvane::testing;

// Stores the dictionary under generation 0. A second call with the same number replaces the
// object, which later tests use to damage a document already built.
void put(Document& doc, int64_t n, Dictionary d) {
  document::set(doc, Key::object(n, 0), indirectobject::make_direct(Directobject{std::move(d)}));
}

// Runs the walk and returns the rendered error, or an empty string when nothing was thrown.
std::string error_of(const std::function<void()>& f) {
  try {
    f();
  } catch (const Error& e) {
    return e.render();
  }
  return "";
}

// 1 -> [2 -> [4, 5], 3], in array order.
Document small_tree() {
  Document doc;
  put(doc, 1, dict({{"Kids", array({ref(2), ref(3)})}}));
  put(doc, 2, dict({{"Kids", array({ref(4), ref(5)})}, {"Parent", ref(1)}}));
  put(doc, 3, dict({{"Parent", ref(1)}}));
  put(doc, 4, dict({{"Parent", ref(2)}}));
  // The empty Kids array makes 5 a leaf just as the missing entry does for 4.
  put(doc, 5, dict({{"Parent", ref(2)}, {"Kids", array({})}}));
  return doc;
}

TEST(Tree, TraverseVisitsBelowTheRootDepthFirstInArrayOrder) {
  const Document doc = small_tree();
  // Pairs of node and parent. Node 2 comes under 1, then its children 4 and 5 under 2, and only
  // then 3 under 1. The root appears in the trace but is not handed to the visitor.
  std::vector<std::pair<int64_t, int64_t>> seen;
  const std::string trace = debug_of([&] {
    tree::traverse(
        [&](const Dictionary&, const Key& c, const Key& n) { seen.emplace_back(c.num, n.num); },
        "Kids", doc, Key::object(1, 0));
  });
  EXPECT_EQ(seen, (std::vector<std::pair<int64_t, int64_t>>{{2, 1}, {4, 2}, {5, 2}, {3, 1}}));
  EXPECT_EQ(trace,
            "Visiting root node 1\nVisiting node 2\nVisiting node 4\nVisiting node 5\n"
            "Visiting node 3\n");
}

TEST(Tree, VisitorErrorStopsTheWalk) {
  const Document doc = small_tree();
  std::vector<int64_t> seen;
  const std::string err = error_of([&] {
    tree::traverse(
        [&](const Dictionary&, const Key& c, const Key&) {
          // Recorded before the throw, so 4 is in the list while 5 and 3, which would follow, are
          // not.
          seen.push_back(c.num);
          if (c.num == 4) {
            throw PDFError("stop", errors::make_ctxt_key(c));
          }
        },
        "Kids", doc, Key::object(1, 0));
  });
  // The text lacks the "Graph error" prefix of the walk's own faults: the visitor's error comes
  // through unchanged.
  EXPECT_EQ(err, "PDF error : stop in object 4 !\n");
  EXPECT_EQ(seen, (std::vector<int64_t>{2, 4}));
}

// A visitor may replace the node it is given: its children are those it had when reached.
TEST(Tree, VisitorMayReplaceTheNode) {
  Document doc = small_tree();
  std::vector<int64_t> seen;
  tree::traverse(
      [&](const Dictionary&, const Key& c, const Key&) {
        seen.push_back(c.num);
        // The replacement has no Kids. If the walk read the children after calling the visitor, 4
        // and 5 would be lost and the list would be 2, 3.
        put(doc, c.num, dict({{"Replaced", integer(1)}}));
      },
      "Kids", doc, Key::object(1, 0));
  EXPECT_EQ(seen, (std::vector<int64_t>{2, 4, 5, 3}));
}

TEST(Tree, ErrorsWithTheirContexts) {
  struct Case {
    const char* name;
    // Object numbers with their dictionaries; an empty list gives a document without even a root.
    std::vector<std::pair<int64_t, Dictionary>> objects;
    std::string expected;
  };

  // A missing Kids entry is fine, but one that is present must be an array holding nothing but
  // references; a lone reference is refused. The root counts as visited from the start, so a child
  // leading back to 1 is a cycle, as is a child listed twice. A parent link must equal the key of
  // the node that listed the child, generation included: ref(1, 1) does not match object 1 of
  // generation 0.
  const std::vector<Case> cases = {
      {"root missing", {}, "PDF error : Graph error : Expected a dictionary in object 1 !\n"},
      {"child missing",
       {{1, dict({{"Kids", array({ref(9)})}})}},
       "PDF error : Graph error : Expected a dictionary in object 9 !\n"},
      {"kids is one reference",
       {{1, dict({{"Kids", ref(2)}})}, {2, dict({{"Parent", ref(1)}})}},
       "PDF error : Graph error : Expected an array of references in object 1 at entry /Kids !\n"},
      {"kids element not a reference",
       {{1, dict({{"Kids", array({ref(2), integer(3)})}})}, {2, dict({{"Parent", ref(1)}})}},
       "PDF error : Graph error : Expected an array of references in object 1 at entry /Kids !\n"},
      {"child listed twice",
       {{1, dict({{"Kids", array({ref(2), ref(2)})}})}, {2, dict({{"Parent", ref(1)}})}},
       "PDF error : Graph error : Cyclic tree structure in object 2 !\n"},
      {"kids back to the root",
       {{1, dict({{"Kids", array({ref(2)})}})},
        {2, dict({{"Parent", ref(1)}, {"Kids", array({ref(1)})}})}},
       "PDF error : Graph error : Cyclic tree structure in object 1 !\n"},
      {"parent direct",
       {{1, dict({{"Kids", array({ref(2)})}})}, {2, dict({{"Parent", dict_object({})}})}},
       "PDF error : Graph error : Expected a reference in object 2 at entry /Parent !\n"},
      {"parent missing",
       {{1, dict({{"Kids", array({ref(2)})}})}, {2, dict({})}},
       "PDF error : Graph error : Expected a reference in object 2 at entry /Parent !\n"},
      {"parent elsewhere",
       {{1, dict({{"Kids", array({ref(2), ref(3)})}})},
        {2, dict({{"Parent", ref(1)}})},
        {3, dict({{"Parent", ref(2)}})}},
       "PDF error : Graph error : Invalid parent in tree structure in object 3 at entry /Parent "
       "!\n"},
      {"parent of another generation",
       {{1, dict({{"Kids", array({ref(2)})}})}, {2, dict({{"Parent", ref(1, 1)}})}},
       "PDF error : Graph error : Invalid parent in tree structure in object 2 at entry /Parent "
       "!\n"},
      // The whole array is read before the first child is visited.
      {"bad array element after a bad child",
       {{1, dict({{"Kids", array({ref(2), name("X")})}})}, {2, dict({})}},
       "PDF error : Graph error : Expected an array of references in object 1 at entry /Kids !\n"},
      // The parent link is checked before the node's own children.
      {"parent checked before children",
       {{1, dict({{"Kids", array({ref(2)})}})}, {2, dict({{"Kids", integer(1)}})}},
       "PDF error : Graph error : Expected a reference in object 2 at entry /Parent !\n"},
      {"root with any parent",
       {{1, dict({{"Parent", integer(7)}, {"Kids", array({ref(2)})}})},
        {2, dict({{"Parent", ref(1)}})}},
       ""},
  };
  for (const Case& c : cases) {
    Document doc;
    for (const auto& [n, d] : c.objects) {
      // put takes its dictionary by value, so the constant case table is copied from and stays
      // unchanged.
      put(doc, n, d);
    }
    EXPECT_EQ(error_of([&] { tree::check("Parent", "Kids", doc, Key::object(1, 0)); }), c.expected)
        << c.name;
  }
}

TEST(Tree, StreamNodeIsNotADictionary) {
  Document doc;
  put(doc, 1, dict({{"Kids", array({ref(2)})}}));
  // The stream has a dictionary of its own, yet does not count as one. The error names the stream,
  // object 2, not the node that lists it.
  document::set(doc, Key::object(2, 0),
                indirectobject::make_stream(pdfstream::make_encoded(dict({}), "x")));
  EXPECT_EQ(error_of([&] { tree::check("Parent", "Kids", doc, Key::object(1, 0)); }),
            "PDF error : Graph error : Expected a dictionary in object 2 !\n");
}

TEST(Tree, CheckWithoutParentEntryIgnoresBackLinks) {
  Document doc;
  put(doc, 1, dict({{"Kids", array({ref(2)})}}));
  // With a parent entry given, the integer here and the missing Parent in 3 would both be faults.
  // Passing nullopt turns off that test alone; the children are still followed.
  put(doc, 2, dict({{"Kids", array({ref(3)})}, {"Parent", integer(0)}}));
  put(doc, 3, dict({}));
  EXPECT_EQ(error_of([&] { tree::check(std::nullopt, "Kids", doc, Key::object(1, 0)); }), "");
}

// ---- Linked lists ----

void list_check(const Document& doc) {
  // The five entry names are all strings, so a swapped pair would still compile; their order is
  // parent, first, last, next, previous.
  tree::checklist("Parent", "First", "Last", "Next", "Prev", doc, Key::object(1, 0));
}

// Root 1 with items 2, 3, 4; item 3 has children 5, 6.
Document outline() {
  Document doc;
  put(doc, 1, dict({{"First", ref(2)}, {"Last", ref(4)}}));
  put(doc, 2, dict({{"Parent", ref(1)}, {"Next", ref(3)}}));
  put(doc, 3,
      dict({{"Parent", ref(1)},
            {"Prev", ref(2)},
            {"Next", ref(4)},
            {"First", ref(5)},
            {"Last", ref(6)}}));
  put(doc, 4, dict({{"Parent", ref(1)}, {"Prev", ref(3)}}));
  put(doc, 5, dict({{"Parent", ref(3)}, {"Next", ref(6)}}));
  put(doc, 6, dict({{"Parent", ref(3)}, {"Prev", ref(5)}}));
  return doc;
}

TEST(Tree, ChecklistVisitsChildrenBeforeNextSibling) {
  const Document doc = outline();
  // Item 3 opens a nested list, so 5 and 6 appear before 4, the next sibling of 3.
  const std::string trace = debug_of([&] { list_check(doc); });
  EXPECT_EQ(trace,
            "Visiting root node 1\nVisiting node 2\nVisiting node 3\nVisiting node 5\n"
            "Visiting node 6\nVisiting node 4\n");
}

TEST(Tree, ChecklistErrorsWithTheirContexts) {
  struct Case {
    const char* name;
    std::function<void(Document&)> change;
    std::string expected;
  };

  const std::vector<Case> cases = {
      {"valid", [](Document&) {}, ""},
      {"first without last",
       [](Document& d) {
         // First and Last go together: either one alone is a fault, while a node with neither
         // simply has no children.
         put(d, 1, dict({{"First", ref(2)}}));
       },
       "PDF error : Graph error : Expected a reference in object 1 at entry /Last !\n"},
      {"last without first",
       [](Document& d) {
         put(d, 1, dict({{"Last", ref(4)}}));
       },
       "PDF error : Graph error : Expected a reference in object 1 at entry /First !\n"},
      {"no children at all", [](Document& d) { put(d, 1, dict({})); }, ""},
      {"first has prev",
       [](Document& d) {
         // Being first forbids a Prev whatever it points to. The message names the node without an
         // entry path.
         put(d, 2, dict({{"Parent", ref(1)}, {"Next", ref(3)}, {"Prev", ref(4)}}));
       },
       "PDF error : Graph error : Node is First element but has Prev element in object 2 !\n"},
      {"last has next",
       [](Document& d) {
         // Node 4 is the one Last names, so its Next is refused outright; the link back to 2 is
         // not followed and no cycle is reported.
         put(d, 4, dict({{"Parent", ref(1)}, {"Prev", ref(3)}, {"Next", ref(2)}}));
       },
       "PDF error : Graph error : Node is Last element but has Next element in object 4 !\n"},
      {"chain stops before last",
       [](Document& d) {
         // The list ends at the node named by Last, which is 4, not at the first missing Next.
         // Item 2 is not that node, so it must have a Next.
         put(d, 2, dict({{"Parent", ref(1)}}));
       },
       "PDF error : Graph error : Expected a reference in object 2 at entry /Next !\n"},
      {"chain loops back",
       [](Document& d) {
         // The walk goes 2, 3 and then 2 again, and the second arrival is the fault. Without a
         // record of visited nodes it would never reach 4.
         put(d, 3, dict({{"Parent", ref(1)}, {"Prev", ref(2)}, {"Next", ref(2)}}));
       },
       "PDF error : Graph error : Cyclic tree structure in object 2 !\n"},
      {"wrong prev",
       [](Document& d) {
         // Item 4 was reached from 3, so its Prev must be 3; naming 2, another item of the same
         // list, is not enough.
         put(d, 4, dict({{"Parent", ref(1)}, {"Prev", ref(2)}}));
       },
       "PDF error : Graph error : Invalid previous element in list structure in object 4 at "
       "entry /Prev !\n"},
      {"missing prev",
       [](Document& d) {
         put(d, 4, dict({{"Parent", ref(1)}}));
       },
       "PDF error : Graph error : Expected a reference in object 4 at entry /Prev !\n"},
      {"wrong parent",
       [](Document& d) {
         // Object 1 is a real node, but it is the grandparent: item 6 belongs to the list of 3.
         put(d, 6, dict({{"Parent", ref(1)}, {"Prev", ref(5)}}));
       },
       "PDF error : Graph error : Invalid parent in tree structure in object 6 at entry "
       "/Parent !\n"},
      // The previous link is checked before the children, the children before the next link.
      {"prev before children",
       [](Document& d) {
         // Item 3 lacks a Prev and also has a First without a Last. The expected error is the one
         // about Prev.
         put(d, 3, dict({{"Parent", ref(1)}, {"Next", ref(4)}, {"First", ref(5)}}));
       },
       "PDF error : Graph error : Expected a reference in object 3 at entry /Prev !\n"},
      {"children before next",
       [](Document& d) {
         // Here Prev is right, but Last and Next are both missing. Next is required because 3 is
         // not the last item, yet the fault in the children comes out first.
         put(d, 3, dict({{"Parent", ref(1)}, {"Prev", ref(2)}, {"First", ref(5)}}));
       },
       "PDF error : Graph error : Expected a reference in object 3 at entry /Last !\n"},
      {"stream item",
       [](Document& d) {
         // Item 5 is in the nested list, so the dictionary rule is shown to hold below the top
         // level too.
         document::set(d, Key::object(5, 0),
                       indirectobject::make_stream(pdfstream::make_encoded(dict({}), "")));
       },
       "PDF error : Graph error : Expected a dictionary in object 5 !\n"},
      {"root links ignored",
       [](Document& d) {
         // The root has no siblings or parent to agree with, so integers in these three entries do
         // no harm; only its First and Last count.
         put(d, 1,
             dict({{"First", ref(2)},
                   {"Last", ref(4)},
                   {"Parent", integer(1)},
                   {"Next", integer(1)},
                   {"Prev", integer(1)}}));
       },
       ""},
  };
  for (const Case& c : cases) {
    Document doc = outline();
    c.change(doc);
    EXPECT_EQ(error_of([&] { list_check(doc); }), c.expected) << c.name;
  }
}

// ---- Hostile shapes: bounded by memory, not by the call stack ----

constexpr int64_t kHuge = 200000;

// A single chain, each node the only child of the one before. A walk that recursed for each level
// would need about 200000 nested calls; this shape makes sure the depth is held elsewhere.
TEST(Tree, PageTreeDeepAsTheFileWants) {
  Document doc;
  for (int64_t n = 1; n <= kHuge; ++n) {
    Dictionary d = dict({{"Type", name(n == kHuge ? "Page" : "Pages")}});
    // The root gets no Parent and the last node no Kids, so both ends of the chain are valid.
    if (n > 1) {
      directobject::dict_set(d, "Parent", ref(n - 1));
    }
    if (n < kHuge) {
      directobject::dict_set(d, "Kids", array({ref(n + 1)}));
    }
    put(doc, n, std::move(d));
  }
  int64_t visited = 0;
  tree::traverse([&](const Dictionary&, const Key&, const Key&) { ++visited; }, "Kids", doc,
                 Key::object(1, 0));
  // The root is not passed to the visitor, hence 199999 calls for 200000 nodes.
  EXPECT_EQ(visited, kHuge - 1);
  EXPECT_EQ(error_of([&] { tree::check("Parent", "Kids", doc, Key::object(1, 0)); }), "");
  // A cycle at the bottom is still found.
  put(doc, kHuge, dict({{"Parent", ref(kHuge - 1)}, {"Kids", array({ref(2)})}}));
  // Node 200000 now lists node 2 as its child, which was visited near the top. The record of
  // visited nodes must therefore cover the whole walk, not just recent levels.
  EXPECT_EQ(error_of([&] { tree::check("Parent", "Kids", doc, Key::object(1, 0)); }),
            "PDF error : Graph error : Cyclic tree structure in object 2 !\n");
}

TEST(Tree, OutlineOfManySiblings) {
  Document doc;
  // The items are numbered 2 to 200001, which makes kHuge siblings under root 1.
  put(doc, 1, dict({{"First", ref(2)}, {"Last", ref(kHuge + 1)}}));
  for (int64_t n = 2; n <= kHuge + 1; ++n) {
    Dictionary d = dict({{"Parent", ref(1)}});
    // Item 2 must have no Prev and item 200001 no Next, since the first and last items may not
    // carry them.
    if (n > 2) {
      directobject::dict_set(d, "Prev", ref(n - 1));
    }
    if (n <= kHuge) {
      directobject::dict_set(d, "Next", ref(n + 1));
    }
    put(doc, n, std::move(d));
  }
  EXPECT_EQ(error_of([&] { list_check(doc); }), "");
  // The same items as one deep chain of first children.
  Document deep;
  for (int64_t n = 1; n <= kHuge; ++n) {
    Dictionary d;
    if (n > 1) {
      directobject::dict_set(d, "Parent", ref(n - 1));
    }
    if (n < kHuge) {
      // First and Last name the same node, so each list has one item that is both first and last
      // and needs neither Prev nor Next.
      directobject::dict_set(d, "First", ref(n + 1));
      directobject::dict_set(d, "Last", ref(n + 1));
    }
    put(deep, n, std::move(d));
  }
  EXPECT_EQ(error_of([&] { list_check(deep); }), "");
  // A list whose last item links back to the first.
  put(doc, kHuge + 1, dict({{"Parent", ref(1)}, {"Prev", ref(kHuge)}, {"Next", ref(2)}}));
  // As in the short list, the surplus Next is reported for the last item, 200001, instead of a
  // cycle at 2.
  EXPECT_EQ(error_of([&] { list_check(doc); }),
            "PDF error : Graph error : Node is Last element but has Next element in object "
            "200001 !\n");
}

// ---- Going on after a fault (--all-errors) ----

// What a walk reports to a collector, as printed.
std::string collected(const std::function<void(Faults&)>& walk) {
  // The text is taken while the collector still exists, so it holds what the walk itself printed,
  // not anything written when the collector is destroyed.
  Faults faults(true, 0);
  ::testing::internal::CaptureStderr();
  walk(faults);
  return ::testing::internal::GetCapturedStderr();
}

// Each fault once, the walk going on past faulty links, around nodes that are no dictionary,
// and through the references of an array that holds other values; a node reached twice ends
// the walk.
TEST(Tree, CollectsTheFaultsOfATree) {
  Document doc;
  // The integer costs one error for the array as a whole; the references 2, 3, 9 and 4 are then
  // still followed in order. Object 9 does not exist, so it is reported and passed over.
  put(doc, 1, dict({{"Kids", array({ref(2), integer(0), ref(3), ref(9), ref(4)})}}));
  // Two faults in one node, reported in the order they are checked: the parent link, then Kids.
  put(doc, 2, dict({{"Parent", ref(3)}, {"Kids", name("x")}}));
  // The missing Parent is reported, and the walk still goes down to 5.
  put(doc, 3, dict({{"Kids", array({ref(5)})}}));
  // Node 6 is fine, but 5 was already visited under 3, and that repeat stops the walk.
  put(doc, 4, dict({{"Parent", ref(1)}, {"Kids", array({ref(6), ref(5), ref(7)})}}));
  put(doc, 5, dict({{"Parent", ref(3)}}));
  put(doc, 6, dict({{"Parent", ref(4)}}));
  // This Parent is wrong as well, but 7 comes after the repeated 5, so no line about it is
  // expected.
  put(doc, 7, dict({{"Parent", integer(4)}}));
  EXPECT_EQ(
      collected([&](Faults& f) { tree::check("Parent", "Kids", doc, Key::object(1, 0), &f); }),
      "PDF error : Graph error : Expected an array of references in object 1 at entry /Kids "
      "!\n"
      "PDF error : Graph error : Invalid parent in tree structure in object 2 at entry "
      "/Parent !\n"
      "PDF error : Graph error : Expected an array of references in object 2 at entry /Kids "
      "!\n"
      "PDF error : Graph error : Expected a reference in object 3 at entry /Parent !\n"
      "PDF error : Graph error : Expected a dictionary in object 9 !\n"
      "PDF error : Graph error : Cyclic tree structure in object 5 !\n");
  // Without a collector the first of them ends the walk.
  EXPECT_EQ(error_of([&] { tree::check("Parent", "Kids", doc, Key::object(1, 0)); }),
            "PDF error : Graph error : Expected an array of references in object 1 at entry /Kids "
            "!\n");
}

TEST(Tree, CollectsTheFaultsOfLists) {
  Document doc;
  // Root 1 with items 2, 3, 4: 2 has a Prev and its parent is wrong, 3 is a stream (the list
  // ends there), 4 is never reached; 2's children 5 and 6: 5 has no Last, so none are walked.
  put(doc, 1, dict({{"First", ref(2)}, {"Last", ref(4)}}));
  // The faults come out as Parent, Prev, then the children's Last, after which Next still leads to
  // 3. Objects 5, 6 and 9 are not stored; had the walk gone into the children, a line about object
  // 5 would appear.
  put(doc, 2, dict({{"Parent", ref(4)}, {"Prev", ref(9)}, {"Next", ref(3)}, {"First", ref(5)}}));
  document::set(doc, Key::object(3, 0),
                indirectobject::make_stream(pdfstream::make_encoded(dict({}), "x")));
  put(doc, 4, dict({{"Parent", ref(1)}, {"Prev", ref(3)}}));
  EXPECT_EQ(collected([&](Faults& f) {
              tree::checklist("Parent", "First", "Last", "Next", "Prev", doc, Key::object(1, 0),
                              &f);
            }),
            "PDF error : Graph error : Invalid parent in tree structure in object 2 at entry "
            "/Parent !\n"
            "PDF error : Graph error : Node is First element but has Prev element in object 2 !\n"
            "PDF error : Graph error : Expected a reference in object 2 at entry /Last !\n"
            "PDF error : Graph error : Expected a dictionary in object 3 !\n");
  // The last item with a Next back to the first: reported, and the link is not followed.
  Document loop;
  put(loop, 1, dict({{"First", ref(2)}, {"Last", ref(3)}}));
  put(loop, 2, dict({{"Parent", ref(1)}, {"Next", ref(3)}}));
  // Item 2 was already visited, so following this Next would add a cycle error for object 2; the
  // single expected line shows that it is not followed.
  put(loop, 3, dict({{"Parent", ref(1)}, {"Prev", ref(2)}, {"Next", ref(2)}}));
  EXPECT_EQ(collected([&](Faults& f) {
              tree::checklist("Parent", "First", "Last", "Next", "Prev", loop, Key::object(1, 0),
                              &f);
            }),
            "PDF error : Graph error : Node is Last element but has Next element in object 3 !\n");
}

}  // namespace
}  // namespace morvane
