/*
 * Describes the four PDF function types to the type pool. The function alias joins them, with
 * types 0 and 4 as streams and types 2 and 3 as plain dictionaries, and the required FunctionType
 * number keeps them apart. Two base classes hold Domain and Range in the form each pair of types
 * needs. The description is recursive, since a stitching function contains functions.
 */
#include "type/pdf/typesfunction.hpp"

#include "type/util.hpp"

namespace morvane::typesfunction {

using type::register_alias;
using type::register_class;
using util::entry_alias;
using util::entry_array;
using util::entry_array_tuples;
using util::entry_int_exact;
using util::entry_int_in;
using util::entry_sized_array;
using util::kDirect;
using util::kOptional;
using util::kRequired;
using util::type_alias;

void register_function(Pool& pool) {
  const Type number = type_alias("number");
  register_alias(pool, "function",
                 kinds::Variant{{kinds::Stream{"function_type0"}, kinds::Class{"function_type2"},
                                 kinds::Class{"function_type3"}, kinds::Stream{"function_type4"}}});
  // Both arrays are flat lists of minimum and maximum pairs: two inputs and three outputs give
  // four numbers in Domain and six in Range.
  register_class(pool, "function_base_04",
                 {
                     {"Domain", entry_array_tuples(kRequired, {number, number})},
                     {"Range", entry_array_tuples(kRequired, {number, number})},
                 });
  // These types take a single input, so Domain is exactly one pair; Range stays a list of pairs
  // because there may be several outputs.
  register_class(pool, "function_base_23",
                 {
                     {"Domain", entry_sized_array(kOptional, 2, number)},
                     {"Range", entry_array_tuples(kOptional, {number, number})},
                 });
  register_class(pool, "function_type0",
                 {
                     {"BitsPerSample", entry_int_in(kRequired, {1, 2, 4, 8, 12, 16, 24, 32})},
                     {"Decode", entry_array_tuples(kOptional, {number, number})},
                     {"Encode", entry_array_tuples(kOptional, {number, number})},
                     {"FunctionType", entry_int_exact(kRequired, 0, kDirect)},
                     {"Order", entry_int_in(kOptional, {1, 3})},
                     {"Size", entry_array(kRequired, type_alias("intpositive"))},
                 },
                 {"function_base_04", "stream_base"});
  register_class(pool, "function_type2",
                 {
                     {"C0", entry_array(kOptional, number)},
                     {"C1", entry_array(kOptional, number)},
                     {"FunctionType", entry_int_exact(kRequired, 2, kDirect)},
                     {"N", entry_alias(kRequired, "number")},
                 },
                 {"function_base_23"});
  // Functions refers back to the function alias, so stitching can nest. Joining three functions
  // takes two Bounds and three Encode pairs, that is six numbers.
  register_class(pool, "function_type3",
                 {
                     {"Bounds", entry_array(kRequired, number)},
                     {"Encode", entry_array_tuples(kRequired, {number, number})},
                     {"FunctionType", entry_int_exact(kRequired, 3, kDirect)},
                     {"Functions", entry_array(kRequired, type_alias("function"))},
                 },
                 {"function_base_23"});
  // Only the type number is added, as the calculator program itself is the stream's content.
  register_class(pool, "function_type4", {{"FunctionType", entry_int_exact(kRequired, 4, kDirect)}},
                 {"function_base_04", "stream_base"});
}

}  // namespace morvane::typesfunction
