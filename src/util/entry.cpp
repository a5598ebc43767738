/*
 * Builds entry paths step by step, prints them, and narrows selectors on the way down from an
 * object's root. Each move keeps the paths that begin with the step taken and strips that step;
 * normalise then turns a used-up path into the selected state. A move leaves its input selector as
 * it was and returns a new one.
 */
#include "util/entry.hpp"

#include <utility>

#include "util/printable.hpp"

namespace morvane::entry {

namespace {

// A path that has become empty selects the node itself and hides everything below it.
Selector normalise(std::vector<Entry> paths) {
  for (const Entry& p : paths) {
    if (p.steps.empty()) {
      return Selector{true, {}};
    }
  }
  return Selector{false, std::move(paths)};
}

// With the paths /Kids[3] and /Type, moving to the name Kids leaves [3], and moving to index 3
// then gives the selected state. That state holds no paths, so a further move gives no_selector.
Selector move(const Selector& s, const EntryStep& step) {
  std::vector<Entry> next;
  for (const Entry& p : s.paths) {
    // Steps of different kinds never compare equal: a path to the key Type does not match a move
    // to the value under it.
    if (!p.steps.empty() && p.steps.front() == step) {
      next.push_back(Entry{std::vector<EntryStep>(p.steps.begin() + 1, p.steps.end())});
    }
  }
  return normalise(std::move(next));
}

}  // namespace

Entry make_index(int64_t i) {
  return Entry{{IndexStep{i}}};
}

Entry make_name(std::string name) {
  return Entry{{NameStep{std::move(name)}}};
}

Entry make_name_key(std::string name) {
  return Entry{{NameKeyStep{std::move(name)}}};
}

Entry append_index(Entry path, int64_t i) {
  path.steps.emplace_back(IndexStep{i});
  return path;
}

Entry append_name(Entry path, std::string name) {
  path.steps.emplace_back(NameStep{std::move(name)});
  return path;
}

Entry append_name_key(Entry path, std::string name) {
  path.steps.emplace_back(NameKeyStep{std::move(name)});
  return path;
}

Entry append_entry(Entry outer, const Entry& inner) {
  outer.steps.insert(outer.steps.end(), inner.steps.begin(), inner.steps.end());
  return outer;
}

std::string elem_to_string(const EntryStep& step) {
  if (const auto* i = std::get_if<IndexStep>(&step)) {
    return "[" + std::to_string(i->index) + "]";
  }
  if (const auto* n = std::get_if<NameStep>(&step)) {
    return "/" + printable::name(n->name);
  }
  if (const auto* k = std::get_if<NameKeyStep>(&step)) {
    // The backslash tells the key itself from the value under it, which prints with a slash.
    return "\\" + printable::name(k->name);
  }
  return {};
}

std::string to_string(const Entry& path) {
  std::string s;
  for (const EntryStep& step : path.steps) {
    s += elem_to_string(step);
  }
  return s;
}

Selector make_selector(std::vector<Entry> paths) {
  return normalise(std::move(paths));
}

Selector move_to_index(const Selector& s, int64_t i) {
  return move(s, IndexStep{i});
}

Selector move_to_name(const Selector& s, std::string_view name) {
  return move(s, NameStep{std::string(name)});
}

Selector move_to_name_key(const Selector& s, std::string_view name) {
  return move(s, NameKeyStep{std::string(name)});
}

}  // namespace morvane::entry
