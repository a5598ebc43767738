/*
 * Registers the classes of a stream dictionary and of the parameters its filters take. The class
 * stream_base carries the length, filter and parameter entries, and other stream classes get them
 * by including it. Its DecodeParms entry reaches the dp_ classes through the alias
 * decode_parameters. Classes refer to one another by name and nothing is looked up here, so the
 * order of the registrations is free, but a name registered twice throws.
 */
#include "type/pdf/typesstream.hpp"

#include "type/util.hpp"

namespace morvane::typesstream {

using type::register_alias;
using type::register_class;
using util::entry_alias;
using util::entry_array_or_one;
using util::entry_int_exact;
using util::entry_int_in;
using util::entry_name_exact;
using util::entry_stream;
using util::kDirect;
using util::kOptional;
using util::kRequired;
using util::make_entry_type;
using util::make_type;

void register_stream(Pool& pool) {
  // The Predictor value separates the first two alternatives, since their sets are disjoint: 1
  // fits dp_flatelzw_none, while 12 fits dp_flatelzw.
  register_alias(pool, "decode_parameters",
                 kinds::Variant{{kinds::Class{"dp_flatelzw_none"}, kinds::Class{"dp_flatelzw"},
                                 kinds::Class{"dp_ccitt"}, kinds::Class{"dp_dct"}}});
  register_class(pool, "dp_ccitt",
                 {
                     {"BlackIs1", make_entry_type(kOptional, kinds::Bool{})},
                     {"Columns", entry_alias(kOptional, "intpositive")},
                     {"DamagedRowsBeforeError", entry_alias(kOptional, "intnonnegative")},
                     {"EncodedByteAlign", make_entry_type(kOptional, kinds::Bool{})},
                     {"EndOfBlock", make_entry_type(kOptional, kinds::Bool{})},
                     {"EndOfLine", make_entry_type(kOptional, kinds::Bool{})},
                     {"K", make_entry_type(kOptional, kinds::Int{})},
                     {"Rows", entry_alias(kOptional, "intnonnegative")},
                 });
  register_class(pool, "dp_dct", {{"ColorTransform", entry_int_in(kRequired, {0, 1})}});
  register_class(pool, "dp_flatelzw",
                 {
                     {"BitsPerComponent", entry_int_in(kOptional, {1, 2, 4, 8, 16})},
                     {"Colors", entry_alias(kOptional, "intpositive")},
                     {"Columns", entry_alias(kOptional, "intpositive")},
                     {"Predictor", entry_int_in(kRequired, {2, 10, 11, 12, 13, 14, 15})},
                 },
                 {"dp_flatelzw_base"});
  // Holds what the two flate and LZW classes share, so that EarlyChange is declared once and
  // reaches both by inclusion.
  register_class(pool, "dp_flatelzw_base", {{"EarlyChange", entry_int_in(kOptional, {0, 1})}});
  register_class(pool, "dp_flatelzw_none", {{"Predictor", entry_int_exact(kRequired, 1)}},
                 {"dp_flatelzw_base"});
  // Extends leads back to this same class. Such a loop through an entry is allowed, because
  // check_pool refuses cycles only among includes and among aliases that unwrap to aliases.
  register_class(pool, "object_stream",
                 {
                     {"Extends", entry_stream(kOptional, "object_stream")},
                     {"First", entry_alias(kRequired, "intnonnegative")},
                     {"N", entry_alias(kRequired, "intnonnegative")},
                     {"Type", entry_name_exact(kRequired, "ObjStm", kDirect)},
                 },
                 {"stream_base"});
  // Null stands beside the parameters so that an array can keep one place per filter: with two
  // filters of which only the second takes parameters, DecodeParms is [null, dictionary].
  register_class(
      pool, "stream_base",
      {
          {"DL", entry_alias(kOptional, "intnonnegative")},
          {"DecodeParms",
           entry_array_or_one(kOptional, make_type(kinds::Variant{
                                             {kinds::Null{}, kinds::Alias{"decode_parameters"}}}))},
          {"Filter", entry_array_or_one(kOptional, make_type(kinds::Name{}))},
          {"Length", entry_alias(kRequired, "intnonnegative")},
      },
      {}, false);
}

}  // namespace morvane::typesstream
