/*
 * Describes to the type pool which PDF objects count as a colour space. The aliases form layers,
 * from the basic spaces through Separation and DeviceN to Indexed and finally Pattern, and each
 * layer takes the one below it as an alternative. Arrays led by a family name refer by string to
 * the parameter classes, or to the ICC stream class, that the second step registers. Several names
 * are used before they are registered, so the spelling must match exactly while the order of
 * registration inside the file carries no meaning.
 */
#include "type/pdf/typescolorspace.hpp"

#include "type/util.hpp"

namespace morvane::typescolorspace {

namespace {

using type::register_alias;
using type::register_class;
using util::entry_alias;
using util::entry_array_tuples;
using util::entry_int_in;
using util::entry_name_in;
using util::entry_sized_array;
using util::entry_stream;
using util::kDirect;
using util::kind_name_in;
using util::kOptional;
using util::kRequired;
using util::make_type;
using util::type_alias;
using util::type_array;
using util::type_class;
using util::type_int_range;
using util::type_name_exact;
using util::type_name_in;
using util::type_stream;
using util::type_tuple;

// The family name that leads a colour space array, given directly.
Type family(std::string name) {
  return type_name_exact(std::move(name), kDirect);
}

// The layers decide which space may sit inside which. The alternate of a Separation or DeviceN
// space must be basic, the base of an Indexed space may be neither Indexed nor Pattern, and the
// space under a Pattern may not be a Pattern. A family added to a lower layer is thereby admitted
// in the layers above it as well.
void register_colorspace_aliases(Pool& pool) {
  register_alias(pool, "blackpoint",
                 type_tuple({type_alias("numnonnegative"), type_alias("numnonnegative"),
                             type_alias("numnonnegative")})
                     .kind);
  // Pattern may stand as a bare name, as a one-element array, or as a pair whose second element is
  // the underlying space used by uncoloured tiling patterns.
  register_alias(pool, "color_space",
                 kinds::Variant{{
                     kinds::Alias{"color_space_special"},
                     kinds::NameExact{"Pattern"},
                     type_tuple({family("Pattern")}).kind,
                     type_tuple({family("Pattern"), type_alias("color_space_special")}).kind,
                 }});
  // Device spaces fit both as /DeviceRGB and as [/DeviceRGB]. The other families need a second
  // element for their parameters, a dictionary except for ICCBased, where it is a stream.
  register_alias(
      pool, "color_space_basic",
      kinds::Variant{{
          kind_name_in({"DeviceCMYK", "DeviceGray", "DeviceRGB"}),
          type_tuple({type_name_in({"DeviceCMYK", "DeviceGray", "DeviceRGB"}, kDirect)}).kind,
          type_tuple({family("CalGray"), type_class("cs_cal_gray")}).kind,
          type_tuple({family("CalRGB"), type_class("cs_cal_rgb")}).kind,
          type_tuple({family("Lab"), type_class("cs_lab")}).kind,
          type_tuple({family("ICCBased"), type_stream("cs_icc")}).kind,
      }});
  // DeviceN appears twice because a tuple has a set number of elements: four without the
  // attributes dictionary, five with it.
  register_alias(pool, "color_space_basic_sepdevicen",
                 kinds::Variant{{
                     kinds::Alias{"color_space_basic"},
                     type_tuple({family("Separation"), make_type(kinds::Name{}),
                                 type_alias("color_space_basic"), type_alias("function")})
                         .kind,
                     type_tuple({family("DeviceN"), type_array(make_type(kinds::Name{})),
                                 type_alias("color_space_basic"), type_alias("function")})
                         .kind,
                     type_tuple({family("DeviceN"), type_array(make_type(kinds::Name{})),
                                 type_alias("color_space_basic"), type_alias("function"),
                                 type_class("cs_devicen_attr")})
                         .kind,
                 }});
  register_alias(
      pool, "color_space_gray",
      kinds::Variant{{kinds::NameExact{"DeviceGray"}, type_tuple({family("DeviceGray")}).kind}});
  // The third element is the highest index, not the number of colours: 255 means 256 palette
  // entries, which over DeviceRGB take 256 * 3 = 768 bytes.
  register_alias(pool, "color_space_special",
                 kinds::Variant{{
                     kinds::Alias{"color_space_basic_sepdevicen"},
                     type_tuple({family("Indexed"), type_alias("color_space_basic_sepdevicen"),
                                 type_int_range(0, 255), type_alias("stream_or_bytes")})
                         .kind,
                 }});
  register_alias(
      pool, "whitepoint",
      type_tuple({type_alias("numpositive"), type_alias("numone"), type_alias("numpositive")})
          .kind);
}

void register_colorspace_classes(Pool& pool) {
  register_class(pool, "cs_cal_gray",
                 {
                     {"BlackPoint", entry_alias(kOptional, "blackpoint")},
                     {"Gamma", entry_alias(kOptional, "numpositive")},
                     {"WhitePoint", entry_alias(kRequired, "whitepoint")},
                 });
  // Gamma holds one exponent for each of the three components here, while cs_cal_gray takes a
  // single number.
  register_class(pool, "cs_cal_rgb",
                 {
                     {"BlackPoint", entry_alias(kOptional, "blackpoint")},
                     {"Gamma", entry_sized_array(kOptional, 3, type_alias("numpositive"))},
                     {"Matrix", entry_alias(kOptional, "matrix9")},
                     {"WhitePoint", entry_alias(kRequired, "whitepoint")},
                 });
  register_class(pool, "cs_devicen_attr",
                 {{"Subtype", entry_name_in(kOptional, {"DeviceN", "NChannel"})}}, {}, false);
  // The class also takes in stream_base because these entries sit in the dictionary of the profile
  // stream. Range is one flat array read in pairs of minimum and maximum, so a profile with N
  // equal to 3 has six numbers there.
  register_class(
      pool, "cs_icc",
      {
          {"Alternate", entry_alias(kOptional, "color_space_special")},
          {"Metadata", entry_stream(kOptional, "metadata_stream")},
          {"N", entry_int_in(kRequired, {1, 3, 4})},
          {"Range", entry_array_tuples(kOptional, {type_alias("number"), type_alias("number")})},
      },
      {"stream_base"});
  // Range has four numbers, a pair each for a* and b*; L* has none because its range is fixed.
  register_class(pool, "cs_lab",
                 {
                     {"BlackPoint", entry_alias(kOptional, "blackpoint")},
                     {"Range", entry_sized_array(kOptional, 4, type_alias("number"))},
                     {"WhitePoint", entry_alias(kRequired, "whitepoint")},
                 });
}

}  // namespace

void register_colorspace(Pool& pool) {
  register_colorspace_aliases(pool);
  register_colorspace_classes(pool);
}

}  // namespace morvane::typescolorspace
