/*
 * Registers the classes of page transition dictionaries and the alias transition that gathers
 * them. Each family lists the parameters its styles take and includes transition_base for the
 * duration and the Type entry. The style name in S is what ties a dictionary to a family, so a new
 * style has to go into exactly one of them.
 */
#include "type/pdf/typestransition.hpp"

#include "type/util.hpp"

namespace morvane::typestransition {

using type::register_alias;
using type::register_class;
using util::entry_alias;
using util::entry_name_exact;
using util::entry_name_in;
using util::entry_variant;
using util::kDirect;
using util::kOptional;
using util::make_entry_type;

void register_transition(Pool& pool) {
  // The S values of the six families do not overlap: Wipe fits transition_di alone and Fade fits
  // transition_other alone. S is optional in all of them, so a dictionary without S is not
  // narrowed by its style.
  register_alias(pool, "transition",
                 kinds::Variant{{kinds::Class{"transition_fly"}, kinds::Class{"transition_split"},
                                 kinds::Class{"transition_blinds"}, kinds::Class{"transition_box"},
                                 kinds::Class{"transition_di"}, kinds::Class{"transition_other"}}});
  register_class(pool, "transition_base",
                 {
                     {"D", entry_alias(kOptional, "numnonnegative")},
                     {"Type", entry_name_exact(kOptional, "Trans", kDirect)},
                 });
  register_class(pool, "transition_blinds",
                 {
                     {"Dm", entry_name_in(kOptional, {"H", "V"})},
                     {"S", entry_name_exact(kOptional, "Blinds")},
                 },
                 {"transition_base"});
  register_class(pool, "transition_box",
                 {
                     {"M", entry_name_in(kOptional, {"I", "O"})},
                     {"S", entry_name_exact(kOptional, "Box")},
                 },
                 {"transition_base"});
  // Di takes a number or a name, and the name is not limited to a fixed list.
  register_class(
      pool, "transition_di",
      {
          {"Di", entry_variant(kOptional, {kinds::Alias{"number"}, kinds::Name{}})},
          {"S", entry_name_in(kOptional, {"Cover", "Glitter", "Push", "Uncover", "Wipe"})},
      },
      {"transition_base"});
  // Has its own class because B and SS are declared for this style alone, though it shares Di with
  // transition_di and M with the box and split families.
  register_class(pool, "transition_fly",
                 {
                     {"B", make_entry_type(kOptional, kinds::Bool{})},
                     {"Di", entry_variant(kOptional, {kinds::Alias{"number"}, kinds::Name{}})},
                     {"M", entry_name_in(kOptional, {"I", "O"})},
                     {"S", entry_name_exact(kOptional, "Fly")},
                     {"SS", entry_alias(kOptional, "numpositive")},
                 },
                 {"transition_base"});
  // These styles add no parameter of their own, so the class only restricts S and leaves the rest
  // to transition_base.
  register_class(pool, "transition_other",
                 {{"S", entry_name_in(kOptional, {"Dissolve", "Fade", "R"})}}, {"transition_base"});
  register_class(pool, "transition_split",
                 {
                     {"Dm", entry_name_in(kOptional, {"H", "V"})},
                     {"M", entry_name_in(kOptional, {"I", "O"})},
                     {"S", entry_name_exact(kOptional, "Split")},
                 },
                 {"transition_base"});
}

}  // namespace morvane::typestransition
