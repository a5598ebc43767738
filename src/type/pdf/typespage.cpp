/*
 * Describes the page tree to the type pool: a root, intermediate nodes and the pages at the
 * leaves. Kids leads down and Parent leads up, so the classes refer to each other in a cycle by
 * name. Attributes that can pass from a node to its descendants sit in one class that the page and
 * the nodes share.
 */
#include "type/pdf/typespage.hpp"

#include "type/util.hpp"

namespace morvane::typespage {

using type::register_class;
using util::entry_alias;
using util::entry_array;
using util::entry_array_or_one;
using util::entry_class;
using util::entry_name_exact;
using util::entry_variant;
using util::kDirect;
using util::kOptional;
using util::kRequired;
using util::make_entry_type;
using util::make_type;
using util::type_alias;
using util::type_stream;

void register_page(Pool& pool) {
  register_class(pool, "page",
                 {
                     {"Annots", entry_array(kOptional, type_alias("annotation"))},
                     {"ArtBox", entry_alias(kOptional, "rectangle")},
                     {"BleedBox", entry_alias(kOptional, "rectangle")},
                     {"Contents", entry_array_or_one(kOptional, type_stream("content_stream"))},
                     {"LastModified", make_entry_type(kOptional, kinds::Date{})},
                     {"Parent", entry_variant(kRequired, {kinds::Class{"pageroot"},
                                                          kinds::Class{"pagenode"}})},
                     {"Trans", entry_alias(kOptional, "transition")},
                     {"TrimBox", entry_alias(kOptional, "rectangle")},
                     {"Type", entry_name_exact(kRequired, "Page", kDirect)},
                 },
                 {"page_inheritable"}, false);
  // MediaBox is optional even though a page needs one, because the value may come from an
  // ancestor; these entries alone cannot show that it is absent altogether.
  register_class(pool, "page_inheritable",
                 {
                     {"CropBox", entry_alias(kOptional, "rectangle")},
                     {"MediaBox", entry_alias(kOptional, "rectangle")},
                     {"Resources", entry_class(kOptional, "resources")},
                     {"Rotate", entry_alias(kOptional, "angle")},
                 });
  // An intermediate node is a root with a required Parent added, and that entry is the only
  // difference between the two classes.
  register_class(pool, "pagenode",
                 {
                     {"Parent", entry_variant(kRequired, {kinds::Class{"pageroot"},
                                                          kinds::Class{"pagenode"}})},
                 },
                 {"pageroot"});
  // Kids admits nodes and pages but not another root. Count is the number of leaf pages below, not
  // of direct children: two nodes with three pages each give 6.
  register_class(
      pool, "pageroot",
      {
          {"Count", entry_alias(kRequired, "intpositive")},
          {"Kids", entry_array(kRequired, make_type(kinds::Variant{
                                              {kinds::Class{"pagenode"}, kinds::Class{"page"}}}))},
          {"Type", entry_name_exact(kRequired, "Pages", kDirect)},
      },
      {"page_inheritable"});
}

}  // namespace morvane::typespage
