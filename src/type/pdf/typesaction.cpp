/*
 * Fills the pool with the alias and classes against which action dictionaries are checked. The
 * alias offers three detailed classes and a looser base, which each detailed class includes. The
 * base's Next refers back to the alias by name, so a chained action is checked in the same way as
 * the first.
 */
#include "type/pdf/typesaction.hpp"

#include "type/util.hpp"

namespace morvane::typesaction {

using type::register_alias;
using type::register_class;
using util::entry_alias;
using util::entry_array_or_one;
using util::entry_name_exact;
using util::entry_name_in;
using util::kDirect;
using util::kOptional;
using util::kRequired;
using util::make_entry_type;
using util::type_alias;

void register_action(Pool& pool) {
  // action_base does not declare S and is not strict, so it also takes what the detailed classes
  // refuse: with S /Named and N /Print, action_named fails but action_base accepts the dictionary,
  // marking the context incomplete.
  register_alias(pool, "action",
                 kinds::Variant{{kinds::Class{"action_goto"}, kinds::Class{"action_uri"},
                                 kinds::Class{"action_named"}, kinds::Class{"action_base"}}});
  register_class(pool, "action_base",
                 {
                     {"Next", entry_array_or_one(kOptional, type_alias("action"))},
                     {"Type", entry_name_exact(kOptional, "Action", kDirect)},
                 },
                 {}, false);
  register_class(pool, "action_goto",
                 {
                     {"D", entry_alias(kRequired, "named_dest")},
                     {"S", entry_name_exact(kRequired, "GoTo")},
                 },
                 {"action_base"});
  register_class(
      pool, "action_named",
      {
          {"N", entry_name_in(kRequired, {"Find", "FirstPage", "GoBack", "GoForward", "GoToPage",
                                          "LastPage", "NextPage", "PrevPage"})},
          {"S", entry_name_exact(kRequired, "Named")},
      },
      {"action_base"});
  register_class(pool, "action_uri",
                 {
                     {"IsMap", make_entry_type(kOptional, kinds::Bool{})},
                     {"S", entry_name_exact(kRequired, "URI")},
                     {"URI", make_entry_type(kRequired, kinds::Text{})},
                 },
                 {"action_base"});
}

}  // namespace morvane::typesaction
