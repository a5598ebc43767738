/*
 * Checks how a document's references become a graph, and how that graph is written as Graphviz dot
 * text and as a vis.js script. Graphs come from small documents or from edges added by hand, and
 * most expected outputs are whole strings, so the order of nodes and edges counts. Colours reach
 * the dot writer through a callback that takes a key, which lets the same writer run plain or with
 * a type map.
 */
#include "data/graph.hpp"

#include <gtest/gtest.h>

#include "support/objects.hpp"

namespace morvane {
namespace {

using namespace testing;  // NOLINT(google-build-using-namespace)

// Takes full keys rather than numbers, so that a test can use generations other than 0.
Document doc_with(std::initializer_list<std::pair<Key, Directobject>> objects, Dictionary trailer) {
  Document doc = document::create();
  for (const auto& [k, o] : objects) {
    document::add(doc, k, indirectobject::make_direct(o));
  }
  document::add_trailer(doc, std::move(trailer));
  return doc;
}

// An empty optional from the callback leaves the color attribute out, so the text shows structure
// alone.
std::string no_color_dot(const Graph& g) {
  return graph::dot_text(g, [](const Key&) { return std::nullopt; });
}

TEST(Graph, CatalogAloneGivesTwoNodesAndOneEdge) {
  const Graph g =
      document::graph(doc_with({{Key::object(1, 0), dict_object({{"Type", name("Catalog")}})}},
                               dict({{"Root", ref(1)}, {"Size", integer(2)}})));
  EXPECT_EQ(no_color_dot(g),
            "digraph objects {\n"
            "    R_trailer [label=\"trailer\"];\n"
            "    R_1 [label=\"1\"];\n"
            "    R_trailer -> R_1;\n"
            "}\n");
  // The trailer is a vertex of its own and gets identifier 0 here. Its integer Size adds no edge.
  EXPECT_EQ(graph::visjs_text(g),
            "var nodes = [\n"
            "    {id: 0, label: 'trailer'},\n"
            "    {id: 1, label: '1'},\n"
            "];\n\n"
            "var edges = [\n"
            "    {from: 0, to: 1},\n"
            "];\n\n"
            "var container = document.getElementById('graph');\n"
            "var data = {nodes: nodes, edges: edges};\n"
            "var options = {edges: {style: 'arrow'}};\n"
            "var graph = new vis.Network(container, data, options);\n");
}

TEST(Graph, EdgesOfOneSourceComeNewestFirstAndDanglingEndsHaveNoNode) {
  // Object 2 generation 1 references 7 (missing) then 1; refs are visited in key order.
  const Graph g = document::graph(doc_with(
      {{Key::object(1, 0), integer(3)}, {Key::object(2, 1), array({ref(7), ref(1), ref(7)})}},
      dict({{"Root", ref(2, 1)}})));
  // Key order adds the edge to 1 before the edge to 7, and a new edge goes to the front, which
  // gives 7, 1. The repeated ref(7) yields one edge because references are gathered by key.
  EXPECT_EQ(graph::neighbors(g, Key::object(2, 1)),
            (std::vector<Key>{Key::object(7, 0), Key::object(1, 0)}));
  EXPECT_EQ(no_color_dot(g),
            "digraph objects {\n"
            "    R_trailer [label=\"trailer\"];\n"
            "    R_1 [label=\"1\"];\n"
            "    R_2_1 [label=\"2 [1]\"];\n"
            "    R_trailer -> R_2_1;\n"
            "    R_2_1 -> R_7;\n"
            "    R_2_1 -> R_1;\n"
            "}\n");
  // The dangling end gets the next identifier at its first use, in an edge.
  const std::string js = graph::visjs_text(g);
  // Vertices take their identifiers first: trailer 0, object 1 as 1, object 2 generation 1 as 2.
  // That leaves 3 for the missing object 7.
  EXPECT_NE(js.find("    {from: 2, to: 3},\n    {from: 2, to: 1},\n"), std::string::npos) << js;
  EXPECT_EQ(js.find("label: '7'"), std::string::npos);
}

TEST(Graph, AddEdgeKeepsDuplicatesAndEqualsIgnoresOrder) {
  Graph a = graph::create();
  Graph b = graph::create();
  const Key k1 = Key::object(1, 0);
  const Key k2 = Key::object(2, 0);
  const Key k3 = Key::object(3, 0);
  for (Graph* g : {&a, &b}) {
    graph::add_vertex(*g, k1);
  }
  graph::add_edge(a, {k1, k2});
  graph::add_edge(a, {k1, k3});
  graph::add_edge(a, {k1, k2});
  graph::add_edge(b, {k1, k2});
  graph::add_edge(b, {k1, k2});
  graph::add_edge(b, {k1, k3});
  // This list reads the same from both ends, so it shows that duplicates stay; the previous test
  // pins down the order.
  EXPECT_EQ(graph::neighbors(a, k1), (std::vector<Key>{k2, k3, k2}));
  // The stored orders differ, k2 k3 k2 against k3 k2 k2, but the counts per target agree. One more
  // edge to k3 breaks the match.
  EXPECT_TRUE(graph::equals(a, b));
  graph::add_edge(b, {k1, k3});
  EXPECT_FALSE(graph::equals(a, b));
  // k3 is an edge target that was never added as a vertex; asking for its neighbours gives an
  // empty list.
  EXPECT_TRUE(graph::neighbors(a, k3).empty());
}

TEST(Graph, ColorsFollowTheFirstMatchingRule) {
  const Typemap types = {
      {Key::object(1, 0), kinds::Class{"pages"}},
      {Key::object(2, 0), kinds::Class{"resources"}},
      {Key::object(3, 0), kinds::Stream{"content_stream"}},
      {Key::object(4, 0), kinds::Stream{"font_type1"}},
      {Key::object(5, 0), kinds::Class{"font_type1"}},
      {Key::object(6, 0), kinds::Stream{"page"}},
      {Key::object(7, 0), kinds::Int{}},
      {Key::object(8, 0), kinds::Class{"destination"}},
      {Key::object(9, 0), kinds::Class{"outline_item"}},
  };

  struct Case {
    int64_t num;
    std::optional<std::string> color;
  };

  // The kind matters as well as the name: font_type1 is purple as a stream or a class, but page as
  // a stream (6) has no colour. Object 10 is absent from the map and also gets none.
  const Case cases[] = {{1, "red"},       {2, "green"},      {3, "blue"},       {4, "purple"},
                        {5, "purple"},    {6, std::nullopt}, {7, std::nullopt}, {8, "orange"},
                        {9, "turquoise"}, {10, std::nullopt}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.num);
    EXPECT_EQ(graph::colors(types, Key::object(c.num, 0)), c.color);
  }
  Graph g = graph::create();
  graph::add_vertex(g, Key::object(1, 0));
  graph::add_vertex(g, Key::object(7, 0));
  // Object 7 is typed but has no colour, so its node is still written, without the attribute.
  EXPECT_EQ(graph::dot_text(g, [&types](const Key& k) { return graph::colors(types, k); }),
            "digraph objects {\n"
            "    R_1 [label=\"1\", color=\"red\"];\n"
            "    R_7 [label=\"7\"];\n"
            "}\n");
}

}  // namespace
}  // namespace morvane
