/*
 * Describes the graphics state dictionary, the patterns and the seven shading types to the type
 * pool. A pattern is either a tiling stream or a dictionary that points to a shading, and the
 * shading alias then leads to one class for each ShadingType. Shading classes build on each other:
 * shared entries sit in shading_base, those for mesh data in shading_stream_base, and the edge
 * flag size in shading_467. Names are resolved by string, and several bases are registered after
 * the classes that use them.
 */
#include "type/pdf/typesgraphic.hpp"

#include "type/util.hpp"

namespace morvane::typesgraphic {

namespace {

using type::register_alias;
using type::register_class;
using util::entry_alias;
using util::entry_array;
using util::entry_array_tuples;
using util::entry_class;
using util::entry_int_exact;
using util::entry_int_in;
using util::entry_int_range;
using util::entry_name_exact;
using util::entry_sized_array;
using util::entry_tuple;
using util::entry_variant;
using util::kDirect;
using util::kind_name_in;
using util::kOptional;
using util::kRequired;
using util::make_entry_type;
using util::make_type;
using util::type_alias;
using util::type_sized_array;

// Each entry is optional, because such a dictionary changes only the parameters it names and
// leaves the rest of the state as it was. Keys are case-sensitive: CA and OP concern stroking,
// while ca and op are separate entries for other painting.
void register_graphic_state(Pool& pool) {
  const Kind function = kinds::Alias{"function"};
  // Transfer functions may be given as one function for all components or as an array of exactly
  // four, one for each.
  const Kind function4 = type_sized_array(4, type_alias("function")).kind;
  // Default is admitted in BG2, UCR2, TR2 and HT but not in BG, UCR or TR. The keys ending in 2
  // are otherwise like their older partners, so the name is what sets the pairs apart.
  const Kind default_name = kinds::NameExact{"Default"};
  register_class(
      pool, "graphic_state",
      {
          {"AIS", make_entry_type(kOptional, kinds::Bool{})},
          {"BG", entry_alias(kOptional, "function")},
          {"BG2", entry_variant(kOptional, {function, default_name})},
          {"BM", entry_alias(kOptional, "blend_mode")},
          {"CA", entry_alias(kOptional, "number")},
          {"D", entry_alias(kOptional, "dash_pattern")},
          {"FL", entry_alias(kOptional, "number")},
          {"Font", entry_tuple(kOptional, {type_alias("font"), type_alias("numpositive")})},
          {"HT", entry_variant(kOptional, {kinds::Alias{"halftone"}, default_name})},
          {"LC", make_entry_type(kOptional, kinds::Int{})},
          {"LJ", make_entry_type(kOptional, kinds::Int{})},
          {"LW", entry_alias(kOptional, "number")},
          {"ML", entry_alias(kOptional, "number")},
          {"OP", make_entry_type(kOptional, kinds::Bool{})},
          {"OPM", make_entry_type(kOptional, kinds::Int{})},
          {"RI", make_entry_type(kOptional, kinds::Name{})},
          {"SA", make_entry_type(kOptional, kinds::Bool{})},
          {"SM", entry_alias(kOptional, "number")},
          {"SMask", entry_alias(kOptional, "soft_mask")},
          {"TK", make_entry_type(kOptional, kinds::Bool{})},
          {"TR", entry_variant(kOptional, {function, function4, kinds::NameExact{"Identity"}})},
          {"TR2",
           entry_variant(kOptional, {function, function4, kind_name_in({"Default", "Identity"})})},
          {"Type", entry_name_exact(kOptional, "ExtGState", kDirect)},
          {"UCR", entry_alias(kOptional, "function")},
          {"UCR2", entry_variant(kOptional, {function, default_name})},
          {"ca", entry_alias(kOptional, "number")},
          {"op", make_entry_type(kOptional, kinds::Bool{})},
      },
      {}, false);
}

void register_patterns(Pool& pool) {
  // PatternType is left to the two derived classes, since its value is what separates a tiling
  // pattern from a shading pattern.
  register_class(pool, "pattern_base",
                 {
                     {"Matrix", entry_alias(kOptional, "matrix6")},
                     {"Type", entry_name_exact(kOptional, "Pattern", kDirect)},
                 });
  // Function is required here and in types 2 and 3, where colour is computed from position; the
  // mesh types may instead store colours in their data.
  register_class(pool, "shading_1",
                 {
                     {"Domain", entry_alias(kOptional, "rectangle")},
                     {"Function", entry_alias(kRequired, "function")},
                     {"Matrix", entry_alias(kOptional, "matrix6")},
                     {"ShadingType", entry_int_exact(kRequired, 1, kDirect)},
                 },
                 {"shading_base"});
  // An axial shading runs between two points, so Coords has four numbers, x and y for each end.
  // Domain is the pair of parameter values at those ends, and Extend has one flag for each.
  register_class(pool, "shading_2",
                 {
                     {"Coords", entry_sized_array(kRequired, 4, type_alias("number"))},
                     {"Domain", entry_sized_array(kOptional, 2, type_alias("number"))},
                     {"Extend", entry_sized_array(kOptional, 2, make_type(kinds::Bool{}))},
                     {"Function", entry_alias(kRequired, "function")},
                     {"ShadingType", entry_int_exact(kRequired, 2, kDirect)},
                 },
                 {"shading_base"});
  // Differs from the axial type in having a radius with each centre, which makes Coords 2 * 3 = 6
  // numbers long.
  register_class(pool, "shading_3",
                 {
                     {"Coords", entry_sized_array(kRequired, 6, type_alias("number"))},
                     {"Domain", entry_sized_array(kOptional, 2, type_alias("number"))},
                     {"Extend", entry_sized_array(kOptional, 2, make_type(kinds::Bool{}))},
                     {"Function", entry_alias(kRequired, "function")},
                     {"ShadingType", entry_int_exact(kRequired, 3, kDirect)},
                 },
                 {"shading_base"});
  register_class(pool, "shading_4", {{"ShadingType", entry_int_exact(kRequired, 4, kDirect)}},
                 {"shading_467"});
  // Shared by types 4, 6 and 7, whose data gives an edge flag saying how a triangle or patch joins
  // the one before. Type 5 has no such flags and must not include this class.
  register_class(pool, "shading_467", {{"BitsPerFlag", entry_int_in(kRequired, {2, 4, 8})}},
                 {"shading_stream_base"});
  // Vertices form a lattice, so the row length replaces edge flags. At least two are needed in a
  // row to span a cell, and nullopt leaves the upper end open.
  register_class(pool, "shading_5",
                 {
                     {"ShadingType", entry_int_exact(kRequired, 5, kDirect)},
                     {"VerticesPerRow", entry_int_range(kRequired, 2, std::nullopt)},
                 },
                 {"shading_stream_base"});
  register_class(pool, "shading_6", {{"ShadingType", entry_int_exact(kRequired, 6, kDirect)}},
                 {"shading_467"});
  register_class(pool, "shading_7", {{"ShadingType", entry_int_exact(kRequired, 7, kDirect)}},
                 {"shading_467"});
  register_class(pool, "shading_base",
                 {
                     {"AntiAlias", make_entry_type(kOptional, kinds::Bool{})},
                     {"BBox", entry_alias(kOptional, "rectangle")},
                     {"Background", entry_array(kOptional, make_type(kinds::Any{}))},
                     {"ColorSpace", entry_alias(kRequired, "color_space")},
                 });
  // Shading goes through the alias, so both dictionary and stream shadings are accepted.
  register_class(pool, "shading_pattern",
                 {
                     {"ExtGState", entry_class(kOptional, "graphic_state")},
                     {"PatternType", entry_int_exact(kRequired, 2)},
                     {"Shading", entry_alias(kRequired, "shading")},
                 },
                 {"pattern_base"});
  // Decode starts with a pair each for x and y, followed by one for each colour value. RGB
  // vertices need 2 + 3 = 5 pairs, or ten numbers; with a Function there is a single parameter in
  // place of the colours, giving 2 + 1 = 3 pairs, or six numbers.
  register_class(
      pool, "shading_stream_base",
      {
          {"BitsPerComponent", entry_int_in(kRequired, {1, 2, 4, 8, 12, 16})},
          {"BitsPerCoordinate", entry_int_in(kRequired, {1, 2, 4, 8, 12, 16, 24, 32})},
          {"Decode", entry_array_tuples(kRequired, {type_alias("number"), type_alias("number")})},
          {"Function", entry_alias(kOptional, "function")},
      },
      {"shading_base", "stream_base"});
  // The steps may be negative but not zero, as a zero step would put each tile on top of the last.
  // Resources is required because the cell's content is drawn with its own resources.
  register_class(pool, "tiling_pattern",
                 {
                     {"BBox", entry_alias(kRequired, "rectangle")},
                     {"PaintType", make_entry_type(kRequired, kinds::Int{})},
                     {"PatternType", entry_int_exact(kRequired, 1)},
                     {"Resources", entry_class(kRequired, "resources")},
                     {"TilingType", make_entry_type(kRequired, kinds::Int{})},
                     {"XStep", entry_alias(kRequired, "numnonzero")},
                     {"YStep", entry_alias(kRequired, "numnonzero")},
                 },
                 {"pattern_base", "stream_base"});
}

}  // namespace

void register_graphic(Pool& pool) {
  // Accepted without further checking.
  register_alias(pool, "blend_mode", kinds::Any{});
  // Being an alias, it can be narrowed here later without touching the HT entry that refers to it;
  // the same holds for blend_mode and soft_mask.
  register_alias(pool, "halftone", kinds::Any{});
  register_alias(
      pool, "pattern",
      kinds::Variant{{kinds::Stream{"tiling_pattern"}, kinds::Class{"shading_pattern"}}});
  // Types 1 to 3 are fully given by their dictionary entries, while 4 to 7 keep vertex or patch
  // data in a stream body. An alternative must use the matching kind, or the object's form would
  // not fit.
  register_alias(pool, "shading",
                 kinds::Variant{{kinds::Class{"shading_1"}, kinds::Class{"shading_2"},
                                 kinds::Class{"shading_3"}, kinds::Stream{"shading_4"},
                                 kinds::Stream{"shading_5"}, kinds::Stream{"shading_6"},
                                 kinds::Stream{"shading_7"}}});
  register_alias(pool, "soft_mask", kinds::Any{});
  register_graphic_state(pool);
  register_patterns(pool);
}

}  // namespace morvane::typesgraphic
