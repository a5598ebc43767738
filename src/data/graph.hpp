// The reference graph of a document: an edge from a to b means object a holds a reference to
// object b. Built once per analysis and exported as Graphviz dot or as a vis.js script.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "data/document.hpp"
#include "type/type.hpp"
#include "util/mapkey.hpp"
#include "util/setkey.hpp"

namespace morvane {

struct Graph {
  Setkey vertices;
  // Destinations in order of insertion; the graph's own order (newest first) is the reverse.
  Mapkey<std::vector<Key>> edges;
};

namespace graph {

inline Graph create() {
  return {};
}

// Newest destination first; empty when the key has no edge.
std::vector<Key> neighbors(const Graph& g, const Key& k);
void add_vertex(Graph& g, const Key& k);
// Duplicates are kept, and the ends are not added as vertices.
void add_edge(Graph& g, const std::pair<Key, Key>& edge);

template <typename F>
void iter_vertices(F&& f, const Graph& g) {
  for (const Key& k : g.vertices) {
    f(k);
  }
}

template <typename F>
void iter_neighbors(F&& f, const Graph& g, const Key& k) {
  const auto it = g.edges.find(k);
  if (it != g.edges.end()) {
    for (auto d = it->second.rbegin(); d != it->second.rend(); ++d) {
      f(*d);
    }
  }
}

// Sources in key order, each one's destinations newest first.
template <typename F>
void iter_edges(F&& f, const Graph& g) {
  for (const auto& [src, dests] : g.edges) {
    for (auto d = dests.rbegin(); d != dests.rend(); ++d) {
      f(src, *d);
    }
  }
}

// The same vertices and the same edges, whatever the order in which the edges were added.
bool equals(const Graph& a, const Graph& b);

// The dot text with an optional colour per vertex.
std::string dot_text(const Graph& g,
                     const std::function<std::optional<std::string>(const Key&)>& color);
// The colour of an object of the given inferred kind, if its class or stream name calls for one.
std::optional<std::string> colors(const Typemap& types, const Key& k);
std::string visjs_text(const Graph& g);

// Each creates or truncates the file and writes it whole (a failure is a FileError).
void print_dot(const Graph& g, const std::string& file_name);
void print_dot_types(const Graph& g, const Typemap& types, const std::string& file_name);
void print_visjs(const Graph& g, const std::string& file_name);

}  // namespace graph

namespace document {

// A vertex per object and one for the main trailer, an edge per referenced key.
Graph graph(const Document& doc);

}  // namespace document

}  // namespace morvane
