// Merging the content streams of every page into one Flate-encoded stream each, in place. The
// new streams take the object numbers after the largest of the document, in page-tree order.
#pragma once

#include "data/document.hpp"

namespace morvane::cleanupcs {

// Walks the page tree from the catalog. A node that cannot be merged is reported and skipped;
// a failure to find the page tree, or of the walk itself, is thrown (pages merged before it
// keep their new contents).
void cleanup(Document& doc);

// One node of the page tree under a guard: a failure prints its message and the warning
// "Could not cleanup content stream(s) for page", and the walk goes on.
void cleanup_pagenode(Document& doc, BoundedInt& next, const Dictionary& node, const Key& key);
// Intermediate nodes are left alone, pages are merged, anything else is an error.
void cleanup_pagenode_impl(Document& doc, BoundedInt& next, const Dictionary& node, const Key& key,
                           const Ctxt& ctxt);
// The page's content streams, decoded, joined by line feeds and encoded again as one new
// object under the next number; the page then refers to it.
void cleanup_page(Document& doc, BoundedInt& next, const Dictionary& page, const Key& key);

}  // namespace morvane::cleanupcs
