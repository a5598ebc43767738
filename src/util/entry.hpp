// Entry paths (array indexes and dictionary keys from an object's root) and selectors,
// sets of paths that tell the printer what to highlight.
#pragma once

#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace morvane {

struct IndexStep {
  int64_t index = 0;
  friend bool operator==(const IndexStep&, const IndexStep&) = default;
};

struct NameStep {
  std::string name;
  friend bool operator==(const NameStep&, const NameStep&) = default;
};

// The dictionary key itself, not the value stored under it.
struct NameKeyStep {
  std::string name;
  friend bool operator==(const NameKeyStep&, const NameKeyStep&) = default;
};

using EntryStep = std::variant<IndexStep, NameStep, NameKeyStep>;

// Steps are kept outermost first; deeper steps are appended at the back.
struct Entry {
  std::vector<EntryStep> steps;
  friend bool operator==(const Entry&, const Entry&) = default;
};

// A selector is either the selected state (this node is highlighted) or a set of paths
// leading further down. No paths and not selected is `no_selector`.
struct Selector {
  bool selected = false;
  std::vector<Entry> paths;
  friend bool operator==(const Selector&, const Selector&) = default;
};

namespace entry {

inline Entry empty() {
  return {};
}

inline bool is_empty(const Entry& e) {
  return e.steps.empty();
}

Entry make_index(int64_t i);
Entry make_name(std::string name);
Entry make_name_key(std::string name);
Entry append_index(Entry path, int64_t i);
Entry append_name(Entry path, std::string name);
Entry append_name_key(Entry path, std::string name);
// The outer path followed by the deeper inner path.
Entry append_entry(Entry outer, const Entry& inner);

std::string elem_to_string(const EntryStep& step);
// Outermost step first, with nothing between steps: /Kids[3]/Type.
std::string to_string(const Entry& path);

inline Selector no_selector() {
  return {};
}

Selector make_selector(std::vector<Entry> paths);
Selector move_to_index(const Selector& s, int64_t i);
Selector move_to_name(const Selector& s, std::string_view name);
Selector move_to_name_key(const Selector& s, std::string_view name);

inline bool is_selected(const Selector& s) {
  return s.selected;
}

}  // namespace entry

}  // namespace morvane
