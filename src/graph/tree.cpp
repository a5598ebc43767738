#include "graph/tree.hpp"

#include <string>
#include <utility>
#include <vector>

#include "data/dictops.hpp"
#include "params/params.hpp"
#include "params/print.hpp"
#include "util/errors.hpp"
#include "util/setkey.hpp"

namespace morvane::tree {

namespace {

using directobject::dict_find;

void debug_visit(const char* what, const Key& k) {
  if (global.debug) {
    print::debug(what + key::to_string(k));
  }
}

// The node's dictionary. An object the document does not hold is null, which is no dictionary
// either.
const Dictionary& fetch_dict(const Document& doc, const Key& k) {
  const auto it = doc.objects.find(k);
  if (it != doc.objects.end()) {
    if (const Directobject* d = it->second.direct()) {
      if (const Dictionary* dict = d->as<Dictionary>()) {
        return *dict;
      }
    }
  }
  throw PDFError("Graph error : Expected a dictionary", errors::make_ctxt_key(k));
}

// Every key already reached; a second arrival is a cycle or a shared subtree.
void mark_visited(Setkey& visited, const Key& k) {
  if (!visited.insert(k).second) {
    throw PDFError("Graph error : Cyclic tree structure", errors::make_ctxt_key(k));
  }
}

// Runs one step of a walk and answers whether it passed. Without a collector its failure is
// thrown; with one it is reported, and the caller goes on where it can.
template <typename F>
bool step(Faults* faults, F&& f) {
  if (faults == nullptr) {
    f();
    return true;
  }
  try {
    f();
    return true;
  } catch (const Error& e) {
    faults->add(e);
  }
  return false;
}

// The children listed in entry `kids` of node n: absent means none, otherwise an array of
// references and nothing else. With a collector, an array that holds other values is reported
// once and its references are still walked.
std::vector<Key> children_of(const Directobject& value, std::string_view kids, const Key& n,
                             Faults* faults = nullptr) {
  std::vector<Key> out;
  if (value.is<Null>()) {
    return out;
  }
  const Array* a = value.as<Array>();
  const auto fail = [&] {
    return PDFError("Graph error : Expected an array of references",
                    errors::make_ctxt_name(n, std::string(kids)));
  };
  if (a == nullptr) {
    step(faults, [&] { throw fail(); });
    return out;
  }
  out.reserve(a->items.size());
  bool reported = false;
  for (const Directobject& item : a->items) {
    const Reference* r = item.as<Reference>();
    if (r == nullptr) {
      if (!reported) {
        step(faults, [&] { throw fail(); });
        reported = true;
      }
      continue;
    }
    out.push_back(r->key);
  }
  return out;
}

// Entry `entry` of node n as a reference.
Key reference_entry(const Dictionary& d, std::string_view entry, const Key& n) {
  if (const Reference* r = dict_find(d, entry).as<Reference>()) {
    return r->key;
  }
  throw PDFError("Graph error : Expected a reference",
                 errors::make_ctxt_name(n, std::string(entry)));
}

void checkparent(const Dictionary& d, std::string_view parent, const Key& c, const Key& n) {
  if (reference_entry(d, parent, c) != n) {
    throw PDFError("Graph error : Invalid parent in tree structure",
                   errors::make_ctxt_name(c, std::string(parent)));
  }
}

// "Graph error : Node is <end> element but has <link> element".
PDFError end_with_link(std::string_view end, std::string_view link, const Key& c) {
  return PDFError("Graph error : Node is " + std::string(end) + " element but has " +
                      std::string(link) + " element",
                  errors::make_ctxt_key(c));
}

// One child list being walked: the listing node, its children and the next one to visit.
struct ChildrenFrame {
  Key node;
  std::vector<Key> children;
  size_t next = 0;
};

}  // namespace

void traverse(const Visitor& visitor, std::string_view kids, const Document& doc, const Key& root,
              Faults* faults) {
  // traverse_tree
  debug_visit("Visiting root node ", root);
  Setkey visited{root};
  std::vector<ChildrenFrame> stack;
  const Dictionary* root_dict = nullptr;
  if (!step(faults, [&] { root_dict = &fetch_dict(doc, root); })) {
    return;
  }
  stack.push_back({root, children_of(dict_find(*root_dict, kids), kids, root, faults)});
  while (!stack.empty()) {
    ChildrenFrame& top = stack.back();
    if (top.next == top.children.size()) {
      stack.pop_back();
      continue;
    }
    // traverse_subtree of the next child, whose children are then walked before its siblings.
    const Key c = top.children[top.next++];
    const Key n = top.node;
    debug_visit("Visiting node ", c);
    // A node reached twice ends the walk of the tree: what lies below it was seen already, or
    // would be walked again and again.
    if (!step(faults, [&] { mark_visited(visited, c); })) {
      return;
    }
    const Dictionary* d = nullptr;
    if (!step(faults, [&] { d = &fetch_dict(doc, c); })) {
      continue;
    }
    // Kept before the visitor runs: it may replace the node in the document.
    const Directobject children = dict_find(*d, kids);
    step(faults, [&] { visitor(*d, c, n); });
    // traverse_children
    stack.push_back({c, children_of(children, kids, c, faults)});
  }
}

void check(std::optional<std::string_view> parent, std::string_view kids, const Document& doc,
           const Key& root, Faults* faults) {
  traverse(
      [&parent](const Dictionary& d, const Key& c, const Key& n) {
        if (parent) {
          checkparent(d, *parent, c, n);
        }
      },
      kids, doc, root, faults);
}

void checklist(std::string_view parent, std::string_view first, std::string_view last,
               std::string_view next, std::string_view prev, const Document& doc, const Key& root,
               Faults* faults) {
  // A node to check: its key, its previous sibling, the bounds of its list and its parent.
  struct Pending {
    Key node;
    std::optional<Key> previous;
    Key first_key;
    Key last_key;
    Key parent_key;
  };

  // A checked node whose subtree is being checked; its next link is checked afterwards.
  struct Open {
    Pending at;
    const Dictionary* dict;
  };

  // checkchildren: the first child of n to check, if n has children. With a collector, a
  // faulty first or last link is reported and the children are not walked.
  const auto checkchildren = [&](const Key& n, const Dictionary& d) -> std::optional<Pending> {
    const Directobject& f = dict_find(d, first);
    const Directobject& l = dict_find(d, last);
    if (f.is<Null>() && l.is<Null>()) {
      return std::nullopt;
    }
    Key fk;
    Key lk;
    const bool first_ok = step(faults, [&] { fk = reference_entry(d, first, n); });
    const bool last_ok = step(faults, [&] { lk = reference_entry(d, last, n); });
    if (!first_ok || !last_ok) {
      return std::nullopt;
    }
    // checksubtree
    return Pending{fk, std::nullopt, fk, lk, n};
  };

  // checktree
  debug_visit("Visiting root node ", root);
  Setkey visited{root};
  const Dictionary* root_dict = nullptr;
  if (!step(faults, [&] { root_dict = &fetch_dict(doc, root); })) {
    return;
  }
  std::optional<Pending> pending = checkchildren(root, *root_dict);
  std::vector<Open> stack;
  while (true) {
    if (pending) {
      // checknode, up to its children.
      const Pending p = *pending;
      pending.reset();
      debug_visit("Visiting node ", p.node);
      if (!step(faults, [&] { mark_visited(visited, p.node); })) {
        return;
      }
      // A node that is no dictionary has no next link: its list ends there.
      const Dictionary* d = nullptr;
      if (!step(faults, [&] { d = &fetch_dict(doc, p.node); })) {
        continue;
      }
      step(faults, [&] { checkparent(*d, parent, p.node, p.parent_key); });
      // checkprev
      step(faults, [&] {
        if (p.node == p.first_key) {
          if (d->contains(prev)) {
            throw end_with_link(first, prev, p.node);
          }
        } else if (reference_entry(*d, prev, p.node) != p.previous) {
          throw PDFError("Graph error : Invalid previous element in list structure",
                         errors::make_ctxt_name(p.node, std::string(prev)));
        }
      });
      stack.push_back({p, d});
      pending = checkchildren(p.node, *d);
      continue;
    }
    if (stack.empty()) {
      return;
    }
    // checknext of the node whose subtree is now complete.
    const Open o = stack.back();
    stack.pop_back();
    const Pending& p = o.at;
    if (p.node == p.last_key) {
      if (o.dict->contains(next)) {
        step(faults, [&] { throw end_with_link(last, next, p.node); });
      }
      continue;
    }
    Key n;
    if (step(faults, [&] { n = reference_entry(*o.dict, next, p.node); })) {
      pending = Pending{n, p.node, p.first_key, p.last_key, p.parent_key};
    }
  }
}

}  // namespace morvane::tree
