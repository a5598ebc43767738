/*
 * Describes the document outline to the type pool as a root dictionary and a linked tree of items.
 * Items refer to their neighbours, children and parent through the outlineitem alias, so the
 * description is cyclic and relies on names rather than nested definitions. The alias separates
 * items with a destination, with an action and with neither.
 */
#include "type/pdf/typesoutline.hpp"

#include "type/util.hpp"

namespace morvane::typesoutline {

using type::register_alias;
using type::register_class;
using util::entry_alias;
using util::entry_class;
using util::entry_int_range;
using util::entry_name_exact;
using util::entry_variant;
using util::kDirect;
using util::kOptional;
using util::kRequired;
using util::make_entry_type;

void register_outline(Pool& pool) {
  register_alias(pool, "outlineitem",
                 kinds::Variant{{kinds::Class{"outlineitem_base"}, kinds::Class{"outlineitem_dest"},
                                 kinds::Class{"outlineitem_action"}}});
  register_class(pool, "outlineitem_action", {{"A", entry_alias(kRequired, "action")}},
                 {"outlineitem_base"});
  // Used both as an alternative of its own and as the base of the other two, so a new required
  // entry here affects all items. Count may be negative, which marks a closed item, whereas the
  // root's Count may not. F combines two style bits: 1 is italic, 2 is bold and 3 is both. Parent
  // also admits the root, for top-level items.
  register_class(pool, "outlineitem_base",
                 {
                     {"C", entry_alias(kOptional, "color_rgb")},
                     {"Count", make_entry_type(kOptional, kinds::Int{})},
                     {"F", entry_int_range(kOptional, 0, 3)},
                     {"First", entry_alias(kOptional, "outlineitem")},
                     {"Last", entry_alias(kOptional, "outlineitem")},
                     {"Next", entry_alias(kOptional, "outlineitem")},
                     {"Parent", entry_variant(kRequired, {kinds::Alias{"outlineitem"},
                                                          kinds::Class{"outlines"}})},
                     {"Prev", entry_alias(kOptional, "outlineitem")},
                     {"SE", entry_class(kOptional, "struct_element")},
                     {"Title", make_entry_type(kRequired, kinds::String{})},
                 });
  register_class(pool, "outlineitem_dest", {{"Dest", entry_alias(kRequired, "named_dest")}},
                 {"outlineitem_base"});
  register_class(pool, "outlines",
                 {
                     {"Count", entry_alias(kOptional, "intnonnegative")},
                     {"First", entry_alias(kOptional, "outlineitem")},
                     {"Last", entry_alias(kOptional, "outlineitem")},
                     {"Type", entry_name_exact(kOptional, "Outlines", kDirect)},
                 });
}

}  // namespace morvane::typesoutline
