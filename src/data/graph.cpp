/*
 * Collects which object refers to which into a Graph and renders that graph as text.
 * document::graph fills it; the dot and vis.js builders then walk it with iter_vertices and
 * iter_edges, vertices first, and return one complete string, which the print functions pass to
 * openfile::write_file. Vertices and edges are stored apart, so an edge may name a key that is no
 * vertex. The graph itself is only read after it is built.
 */
#include "data/graph.hpp"

#include <algorithm>
#include <string_view>

#include "data/indirectobject.hpp"
#include "data/traversal.hpp"
#include "params/openfile.hpp"
#include "util/uniqueid.hpp"

namespace morvane {

namespace graph {

namespace {

// Flattens the edges into pairs ordered by source, then destination, which cancels the order of
// insertion. Repeated edges stay repeated.
std::vector<std::pair<Key, Key>> sorted_edges(const Graph& g) {
  std::vector<std::pair<Key, Key>> out;
  iter_edges([&out](const Key& s, const Key& d) { out.emplace_back(s, d); }, g);
  std::stable_sort(out.begin(), out.end());
  return out;
}

enum class Named { Class, Stream };

// With exact set the whole name must equal the rule's name; otherwise a prefix is enough. named
// keeps the two sorts of name apart, which is why "font_" needs a rule for each.
struct ColorRule {
  Named named;
  bool exact;
  std::string_view name;
  std::string_view color;
};

// The first rule that matches wins.
constexpr ColorRule kColorRules[] = {
    {Named::Class, true, "resources", "green"},
    {Named::Class, true, "destination", "orange"},
    {Named::Class, false, "page", "red"},
    {Named::Class, false, "annot_", "yellow"},
    {Named::Class, false, "outline", "turquoise"},
    {Named::Class, false, "nametree", "brown"},
    {Named::Class, false, "action_", "magenta"},
    {Named::Class, false, "font_", "purple"},
    {Named::Stream, true, "content_stream", "blue"},
    {Named::Stream, false, "font_", "purple"},
};

}  // namespace

std::vector<Key> neighbors(const Graph& g, const Key& k) {
  std::vector<Key> out;
  iter_neighbors([&out](const Key& d) { out.push_back(d); }, g, k);
  return out;
}

void add_vertex(Graph& g, const Key& k) {
  g.vertices.insert(k);
}

// The first edge from a source creates its list. Appending at the back is what lets the iterators
// give newest first by walking in reverse.
void add_edge(Graph& g, const std::pair<Key, Key>& edge) {
  g.edges[edge.first].push_back(edge.second);
}

// Comparing the edge lists directly would tell apart graphs that differ only in insertion order.
// Multiplicity still counts: an edge added twice does not equal the same edge added once.
bool equals(const Graph& a, const Graph& b) {
  return a.vertices == b.vertices && sorted_edges(a) == sorted_edges(b);
}

std::string dot_text(const Graph& g,
                     const std::function<std::optional<std::string>(const Key&)>& color) {
  std::string out = "digraph objects {\n";
  iter_vertices(
      [&](const Key& k) {
        // The identifier must be spelled as in the edge loop below, or the edges would attach to
        // other nodes; the label is free to use the spaced form.
        out += "    R_" + key::to_string_nosp(k) + " [label=\"" + key::to_string(k) + "\"";
        if (const std::optional<std::string> c = color(k)) {
          out += ", color=\"" + *c + "\"";
        }
        out += "];\n";
      },
      g);
  iter_edges(
      [&out](const Key& s, const Key& d) {
        out += "    R_" + key::to_string_nosp(s) + " -> R_" + key::to_string_nosp(d) + ";\n";
      },
      g);
  out += "}\n";
  return out;
}

// A key without a type, or whose kind is neither Class nor Stream, has no colour. For example, a
// Class named "pages" passes the two exact rules and matches the prefix "page", giving red, while
// a Stream named "content_stream_2" fails the exact rule and gets nothing.
std::optional<std::string> colors(const Typemap& types, const Key& k) {
  const auto it = types.find(k);
  if (it == types.end()) {
    return std::nullopt;
  }
  std::string_view name;
  Named named = Named::Class;
  if (const auto* c = it->second.get<kinds::Class>()) {
    name = c->name;
  } else if (const auto* s = it->second.get<kinds::Stream>()) {
    name = s->name;
    named = Named::Stream;
  } else {
    return std::nullopt;
  }
  for (const ColorRule& r : kColorRules) {
    if (r.named == named && (r.exact ? name == r.name : name.starts_with(r.name))) {
      return std::string(r.color);
    }
  }
  return std::nullopt;
}

std::string visjs_text(const Graph& g) {
  // One table serves both loops, so that edges refer to nodes by the numbers the node list gave
  // them.
  Uniqueid<std::string> ids;
  const auto id = [&ids](const Key& k) { return std::to_string(ids.id(key::to_string(k))); };
  std::string out = "var nodes = [\n";
  iter_vertices(
      [&](const Key& k) {
        out += "    {id: " + id(k) + ", label: '" + key::to_string(k) + "'},\n";
      },
      g);
  out += "];\n\nvar edges = [\n";
  iter_edges(
      [&](const Key& s, const Key& d) {
        // Two statements: the source gets its identifier before the destination.
        std::string line = "    {from: " + id(s);
        line += ", to: " + id(d) + "},\n";
        out += line;
      },
      g);
  out +=
      "];\n\n"
      "var container = document.getElementById('graph');\n"
      "var data = {nodes: nodes, edges: edges};\n"
      "var options = {edges: {style: 'arrow'}};\n"
      "var graph = new vis.Network(container, data, options);\n";
  return out;
}

void print_dot(const Graph& g, const std::string& file_name) {
  openfile::write_file(file_name, dot_text(g, [](const Key&) { return std::nullopt; }));
}

void print_dot_types(const Graph& g, const Typemap& types, const std::string& file_name) {
  openfile::write_file(file_name, dot_text(g, [&types](const Key& k) { return colors(types, k); }));
}

void print_visjs(const Graph& g, const std::string& file_name) {
  openfile::write_file(file_name, visjs_text(g));
}

}  // namespace graph

namespace document {

// refs is keyed by destination, so an object that mentions the same key twice still yields one
// edge. With references to 3 and 5, they are added in that order and iter_edges later gives 5
// before 3.
Graph graph(const Document& doc) {
  Graph g = graph::create();
  const auto add = [&g](const Key& k, const Mapkey<Entry>& refs) {
    graph::add_vertex(g, k);
    for (const auto& [dest, path] : refs) {
      graph::add_edge(g, {k, dest});
    }
  };
  for (const auto& [k, o] : doc.objects) {
    add(k, indirectobject::refs(o));
  }
  // The trailer is handled apart from the objects, under its reserved key, so that what it refers
  // to also has an incoming edge.
  add(Key::trailer(), directobject::refs_dict(main_trailer(doc)));
  return g;
}

}  // namespace document

}  // namespace morvane
