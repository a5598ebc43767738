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

// The children listed in entry `kids` of node n: absent means none, otherwise an array of
// references and nothing else.
std::vector<Key> children_of(const Directobject& value, std::string_view kids, const Key& n) {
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
    throw fail();
  }
  out.reserve(a->items.size());
  for (const Directobject& item : a->items) {
    const Reference* r = item.as<Reference>();
    if (r == nullptr) {
      throw fail();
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

void traverse(const Visitor& visitor, std::string_view kids, const Document& doc, const Key& root) {
  // traverse_tree
  debug_visit("Visiting root node ", root);
  Setkey visited{root};
  std::vector<ChildrenFrame> stack;
  stack.push_back({root, children_of(dict_find(fetch_dict(doc, root), kids), kids, root)});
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
    mark_visited(visited, c);
    const Dictionary& d = fetch_dict(doc, c);
    // Kept before the visitor runs: it may replace the node in the document.
    const Directobject children = dict_find(d, kids);
    visitor(d, c, n);
    // traverse_children
    stack.push_back({c, children_of(children, kids, c)});
  }
}

void check(std::optional<std::string_view> parent, std::string_view kids, const Document& doc,
           const Key& root) {
  traverse(
      [&parent](const Dictionary& d, const Key& c, const Key& n) {
        if (parent) {
          checkparent(d, *parent, c, n);
        }
      },
      kids, doc, root);
}

void checklist(std::string_view parent, std::string_view first, std::string_view last,
               std::string_view next, std::string_view prev, const Document& doc, const Key& root) {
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

  // checkchildren: the first child of n to check, if n has children.
  const auto checkchildren = [&](const Key& n, const Dictionary& d) -> std::optional<Pending> {
    const Directobject& f = dict_find(d, first);
    const Directobject& l = dict_find(d, last);
    if (f.is<Null>() && l.is<Null>()) {
      return std::nullopt;
    }
    const Key fk = reference_entry(d, first, n);
    const Key lk = reference_entry(d, last, n);
    // checksubtree
    return Pending{fk, std::nullopt, fk, lk, n};
  };

  // checktree
  debug_visit("Visiting root node ", root);
  Setkey visited{root};
  std::optional<Pending> pending = checkchildren(root, fetch_dict(doc, root));
  std::vector<Open> stack;
  while (true) {
    if (pending) {
      // checknode, up to its children.
      const Pending p = *pending;
      debug_visit("Visiting node ", p.node);
      mark_visited(visited, p.node);
      const Dictionary& d = fetch_dict(doc, p.node);
      checkparent(d, parent, p.node, p.parent_key);
      // checkprev
      if (p.node == p.first_key) {
        if (d.contains(prev)) {
          throw end_with_link(first, prev, p.node);
        }
      } else if (reference_entry(d, prev, p.node) != p.previous) {
        throw PDFError("Graph error : Invalid previous element in list structure",
                       errors::make_ctxt_name(p.node, std::string(prev)));
      }
      stack.push_back({p, &d});
      pending = checkchildren(p.node, d);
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
        throw end_with_link(last, next, p.node);
      }
      continue;
    }
    pending = Pending{reference_entry(*o.dict, next, p.node), p.node, p.first_key, p.last_key,
                      p.parent_key};
  }
}

}  // namespace morvane::tree
