/*
 * Registers the types for text and link annotations, together with their borders, border effects
 * and appearances. Aliases choose between alternative classes, and classes build on one another by
 * inclusion: a dictionary must satisfy its own class and those it includes, down to annot_base.
 * Links go through annot_nonmarkup and text annotations through annot_markup. Aliases and classes
 * refer to one another by name, so those names must be in the pool before a check reaches them.
 */
#include "type/pdf/typesannot.hpp"

#include "type/util.hpp"

namespace morvane::typesannot {

namespace {

using type::register_alias;
using type::register_class;
using util::entry_alias;
using util::entry_class;
using util::entry_int_range;
using util::entry_name_exact;
using util::entry_name_in;
using util::entry_variant;
using util::kDirect;
using util::kOptional;
using util::kRequired;
using util::make_entry_type;
using util::type_alias;
using util::type_tuple;

void register_annot_aliases(Pool& pool) {
  // The alternatives differ in the entry that says where the link leads: A, Dest or neither. A
  // link with both matches none of them, since each strict class leaves at least one of the two
  // undeclared.
  register_alias(pool, "annot_link",
                 kinds::Variant{{kinds::Class{"annot_link_action"}, kinds::Class{"annot_link_dest"},
                                 kinds::Class{"annot_link_base"}}});
  // Subtype decides here: Text fits annot_text and Link fits the link classes, while a value such
  // as Highlight fits no alternative and is a type error.
  register_alias(pool, "annotation",
                 kinds::Variant{{kinds::Class{"annot_text"}, kinds::Alias{"annot_link"}}});
  const Type number = type_alias("number");
  // An array of three numbers, or of four elements ending in the dash pattern; [0 0 1] takes the
  // first form. An alias is registered with a bare kind, hence .kind on each tuple.
  register_alias(pool, "border",
                 kinds::Variant{{
                     type_tuple({number, number, number}).kind,
                     type_tuple({number, number, number, type_alias("dash_pattern")}).kind,
                 }});
  // S separates the two: /C fits only the cloud class, while /S or no S at all fits only the
  // other, where the entry is optional.
  register_alias(
      pool, "border_effect",
      kinds::Variant{{kinds::Class{"border_effect_none"}, kinds::Class{"border_effect_cloud"}}});
  // Any puts no constraint on the value, so neither the fourth element of a border nor D of a
  // border style is checked further.
  register_alias(pool, "dash_pattern", kinds::Any{});
}

void register_annot_classes(Pool& pool) {
  // The upper bound of F, 1023, is 2^10 - 1, so the ten lowest flag bits may be set in any
  // combination, and 1024 is refused. M takes text as well as a date.
  register_class(pool, "annot_base",
                 {
                     {"AP", entry_class(kOptional, "appearance")},
                     {"AS", make_entry_type(kOptional, kinds::Name{})},
                     {"Border", entry_alias(kOptional, "border")},
                     {"C", entry_alias(kOptional, "color")},
                     {"Contents", make_entry_type(kOptional, kinds::Text{})},
                     {"F", entry_int_range(kOptional, 0, 1023)},
                     {"M", entry_variant(kOptional, {kinds::Text{}, kinds::Date{}})},
                     {"NM", make_entry_type(kOptional, kinds::Text{})},
                     {"OC", entry_class(kOptional, "optional")},
                     {"P", entry_class(kOptional, "page")},
                     {"Rect", entry_alias(kRequired, "rectangle")},
                     {"StructParent", make_entry_type(kOptional, kinds::Int{})},
                     {"Type", entry_name_exact(kOptional, "Annot", kDirect)},
                 });
  register_class(pool, "annot_link_action", {{"A", entry_alias(kRequired, "action")}},
                 {"annot_link_base"});
  // PA names action_uri directly instead of the action alias, so a go-to action is refused there
  // although A accepts it.
  register_class(pool, "annot_link_base",
                 {
                     {"BS", entry_class(kOptional, "border_style")},
                     {"H", entry_name_in(kOptional, {"I", "N", "O", "P"})},
                     {"PA", entry_class(kOptional, "action_uri")},
                     {"QuadPoints", entry_alias(kOptional, "quad_points")},
                     {"Subtype", entry_name_exact(kRequired, "Link")},
                 },
                 {"annot_nonmarkup"});
  register_class(pool, "annot_link_dest", {{"Dest", entry_alias(kRequired, "named_dest")}},
                 {"annot_link_base"});
  // IRT leads back to the annotation alias, so a reply may itself have an IRT. Entries of kind Any
  // are declared so that a strict class does not reject them as unknown.
  register_class(pool, "annot_markup",
                 {
                     {"CA", make_entry_type(kOptional, kinds::Any{})},
                     {"CreationDate", make_entry_type(kOptional, kinds::Date{})},
                     {"ExData", make_entry_type(kOptional, kinds::Any{})},
                     {"IRT", entry_alias(kOptional, "annotation")},
                     {"IT", make_entry_type(kOptional, kinds::Any{})},
                     {"Popup", entry_class(kOptional, "annot_popup")},
                     {"RC", make_entry_type(kOptional, kinds::Any{})},
                     {"RT", entry_name_in(kOptional, {"Group", "R"})},
                     {"Subj", make_entry_type(kOptional, kinds::Text{})},
                     {"T", make_entry_type(kOptional, kinds::Text{})},
                 },
                 {"annot_base"});
  register_class(pool, "annot_nonmarkup", {}, {"annot_base"});
  // Not strict and without entries of its own: even Subtype is undeclared here, so a popup that
  // has one passes but marks the context incomplete.
  register_class(pool, "annot_popup", {}, {"annot_nonmarkup"}, false);
  register_class(pool, "annot_text",
                 {
                     {"Name", entry_name_in(kOptional, {"Comment", "Help", "Insert", "Key",
                                                        "NewParagraph", "Note", "Paragraph"})},
                     {"Open", make_entry_type(kOptional, kinds::Bool{})},
                     {"State", make_entry_type(kOptional, kinds::Text{})},
                     {"StateModel", make_entry_type(kOptional, kinds::Text{})},
                     {"Subtype", entry_name_exact(kRequired, "Text")},
                 },
                 {"annot_markup"});
  // Declares no entries, so any entry of an appearance dictionary is accepted and leaves the
  // context incomplete.
  register_class(pool, "appearance", {}, {}, false);
  register_class(pool, "border_effect_cloud",
                 {
                     {"I", entry_alias(kOptional, "num02")},
                     {"S", entry_name_exact(kRequired, "C")},
                 });
  register_class(pool, "border_effect_none", {{"S", entry_name_exact(kOptional, "S")}});
  // Entries are checked independently: D is accepted whatever S says, and S need not be /D.
  register_class(pool, "border_style",
                 {
                     {"D", entry_alias(kOptional, "dash_pattern")},
                     {"S", entry_name_in(kOptional, {"A", "B", "D", "I", "S", "U"})},
                     {"Type", entry_name_exact(kOptional, "Border", kDirect)},
                     {"W", entry_alias(kOptional, "numnonnegative")},
                 });
  register_class(pool, "optional", {}, {}, false);
}

}  // namespace

void register_annot(Pool& pool) {
  register_annot_aliases(pool);
  register_annot_classes(pool);
}

}  // namespace morvane::typesannot
