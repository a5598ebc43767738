// Generic checks of the trees that link indirect objects: children listed in an array of
// references (with an optional back-link to the parent), and children held as doubly linked
// sibling lists. Every node is reached at most once: a key met twice, through a cycle or a
// shared subtree, is an error. The walks keep their own stacks, so neither the depth of a tree
// nor the length of a sibling list is bounded by anything but memory.
#pragma once

#include <functional>
#include <optional>
#include <string_view>

#include "data/document.hpp"
#include "util/faults.hpp"

namespace morvane {

namespace tree {

// Called for every node below the root: (node dictionary, node key, key of the listing node).
// The dictionary lives in the document; a visitor that replaces the node's object in the
// document must not use the reference afterwards. A problem is reported by throwing.
using Visitor = std::function<void(const Dictionary&, const Key&, const Key&)>;

// With a collector (--all-errors) the walks report each fault to it instead of throwing, and go
// on where they can: past a faulty link or parent, around a node that is no dictionary (its
// subtree, or the rest of its sibling list, is left out). A node reached twice ends the walk.

// Depth-first pre-order walk below root over the children entry `kids`, in array order.
void traverse(const Visitor& visitor, std::string_view kids, const Document& doc, const Key& root,
              Faults* faults = nullptr);

// traverse with the back-link `parent` of every node below the root checked, when given.
void check(std::optional<std::string_view> parent, std::string_view kids, const Document& doc,
           const Key& root, Faults* faults = nullptr);

// A tree whose nodes hold their children in a doubly linked list: `first` and `last` name the
// ends, `next` and `prev` link siblings, `parent` links back. A node's subtree is checked before
// its next sibling.
void checklist(std::string_view parent, std::string_view first, std::string_view last,
               std::string_view next, std::string_view prev, const Document& doc, const Key& root,
               Faults* faults = nullptr);

}  // namespace tree

}  // namespace morvane
