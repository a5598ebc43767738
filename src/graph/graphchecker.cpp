/*
 * Follows the main trailer to the catalog, finds there the roots of the page tree, the destination
 * name tree and the outline tree, and leaves the node-by-node walks to the tree functions. All
 * three lookups depend on the catalog, so a fault in reaching it ends the run even with a
 * collector. Without one, the first fault becomes an exception.
 */
#include "graph/graphchecker.hpp"

#include <string>

#include "data/dictops.hpp"
#include "graph/tree.hpp"
#include "params/print.hpp"
#include "util/errors.hpp"

namespace morvane::graphchecker {

namespace {

using directobject::dict_find;

// A fault that leaves a structure unchecked: thrown, or reported to the collector.
void fault(Faults* faults, PDFError e) {
  if (faults == nullptr) {
    // The throw leaves check at once, so the return statements that follow calls to fault matter
    // only when a collector is given.
    throw e;
  }
  faults->add(e);
}

// The destination name tree under the catalog's Names dictionary, when there is one.
void check_dests(const Document& doc, const Key& catalog, const Dictionary& catalog_dict,
                 Faults* faults) {
  const Directobject& names = dict_find(catalog_dict, "Names");
  if (names.is<Null>()) {
    return;
  }
  const auto [resolved, names_ctxt] =
      document::remove_ref(doc, names, errors::make_ctxt_name(catalog, "Names"));
  // Names may be given directly or through a reference; a target that is not a direct object
  // leaves a null pointer here and is reported like any other non-dictionary.
  const Directobject* direct = resolved.direct();
  const Dictionary* names_dict = direct != nullptr ? direct->as<Dictionary>() : nullptr;
  if (names_dict == nullptr) {
    fault(faults, PDFError("Names shall be a dictionary", names_ctxt));
    return;
  }
  const Directobject& dests = dict_find(*names_dict, "Dests");
  if (dests.is<Null>()) {
    return;
  }
  const Reference* r = dests.as<Reference>();
  if (r == nullptr) {
    fault(faults,
          PDFError("Dest shall be indirect", errors::ctxt_append_name(names_ctxt, "Dests")));
    return;
  }
  print::debug("Checking destination tree...");
  // No parent entry is passed, so back-links are not checked here, unlike in the page tree.
  tree::check(std::nullopt, "Kids", doc, r->key, faults);
  print::debug("Destination tree OK");
}

}  // namespace

void check(const Document& doc, const Typemap& /*types*/, Faults* faults) {
  const Dictionary& trailer = document::main_trailer(doc);
  const Reference* root = dict_find(trailer, "Root").as<Reference>();
  if (root == nullptr) {
    fault(faults, PDFError("Catalog is mandatory and shall be indirect",
                           errors::make_ctxt_name(Key::trailer(), "Root")));
    return;
  }
  const Key catalog = root->key;
  const auto it = doc.objects.find(catalog);
  // A Root reference to an object the document does not hold ends in the same fault as a catalog
  // of the wrong type.
  const Directobject* direct = it != doc.objects.end() ? it->second.direct() : nullptr;
  const Dictionary* catalog_dict = direct != nullptr ? direct->as<Dictionary>() : nullptr;
  if (catalog_dict == nullptr) {
    fault(faults, PDFError("Catalog shall be a dictionary", errors::make_ctxt_key(catalog)));
    return;
  }

  const Reference* pages = dict_find(*catalog_dict, "Pages").as<Reference>();
  if (pages == nullptr) {
    // No return follows: with a collector the destinations and outlines are still checked, as
    // neither lookup needs the page tree.
    fault(faults, PDFError("Page root is mandatory and shall be indirect",
                           errors::make_ctxt_name(catalog, "Pages")));
  } else {
    print::debug("Checking page tree...");
    tree::check("Parent", "Kids", doc, pages->key, faults);
    print::debug("Page tree OK");
  }

  check_dests(doc, catalog, *catalog_dict, faults);

  const Directobject& outlines = dict_find(*catalog_dict, "Outlines");
  if (!outlines.is<Null>()) {
    const Reference* r = outlines.as<Reference>();
    if (r == nullptr) {
      fault(faults,
            PDFError("Outlines shall be indirect", errors::make_ctxt_name(catalog, "Outlines")));
      return;
    }
    print::debug("Checking outline tree...");
    tree::checklist("Parent", "First", "Last", "Next", "Prev", doc, r->key, faults);
    print::debug("Outline tree OK");
  }
}

}  // namespace morvane::graphchecker
