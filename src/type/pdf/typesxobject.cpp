/*
 * Registers the classes of external objects: forms, and images in each role they can play. The
 * image classes build on one another by inclusion, from xobject_base through xobject_image_base to
 * one class per role. A role is chosen by the entry that leads to the image, such as SMask or
 * Mask, and not by the alias xobject, which offers only the normal role. The classes also rely on
 * names registered by other modules, such as stream_base, resources and color_space.
 */
#include "type/pdf/typesxobject.hpp"

#include "type/util.hpp"

namespace morvane::typesxobject {

using type::register_alias;
using type::register_class;
using util::entry_alias;
using util::entry_array;
using util::entry_array_tuples;
using util::entry_class;
using util::entry_int_exact;
using util::entry_int_in;
using util::entry_name_exact;
using util::entry_stream;
using util::entry_variant;
using util::kDirect;
using util::kOptional;
using util::kRequired;
using util::make_entry_type;
using util::make_type;
using util::type_alias;
using util::type_array;
using util::type_class;

void register_xobject(Pool& pool) {
  // The bare xobject_base comes last as the general case: it declares no Subtype, so it also fits
  // an external object that is neither a form nor an image.
  register_alias(pool, "xobject",
                 kinds::Variant{{kinds::Stream{"xobject_form"}, kinds::Alias{"xobject_image"},
                                 kinds::Stream{"xobject_base"}}});
  // A variant of one role: the mask roles are reached only through the entries that hold them.
  register_alias(pool, "xobject_image", kinds::Variant{{kinds::Stream{"xobject_image_normal"}}});
  // An alternate leads to xobject_image_alternate and not to the normal role, so the image it
  // holds has no declared Alternates of its own.
  register_class(pool, "image_alternate",
                 {
                     {"DefaultForPrinting", make_entry_type(kOptional, kinds::Bool{})},
                     {"Image", entry_stream(kRequired, "xobject_image_alternate")},
                 },
                 {}, false);
  register_class(pool, "xobject_base",
                 {
                     {"Metadata", entry_stream(kOptional, "metadata_stream")},
                     {"Name", make_entry_type(kOptional, kinds::Name{})},
                     {"Type", entry_name_exact(kOptional, "XObject", kDirect)},
                 },
                 {"stream_base"}, false);
  // Resources leads to a class whose XObject entry leads back to forms, so definitions nest
  // without end here. That is harmless to the pool, since the loop runs through entries and not
  // through includes.
  register_class(pool, "xobject_form",
                 {
                     {"BBox", entry_alias(kRequired, "rectangle")},
                     {"FormType", entry_int_exact(kOptional, 1)},
                     {"LastModified", make_entry_type(kOptional, kinds::Date{})},
                     {"Matrix", entry_alias(kOptional, "matrix6")},
                     {"Resources", entry_class(kOptional, "resources")},
                     {"Subtype", entry_name_exact(kRequired, "Form")},
                 },
                 {"xobject_base"}, false);
  // Mask is either a stencil stream or an array whose elements are not constrained. The variant
  // takes kinds and not types, hence the .kind on the array. ImageMask may be present only as
  // false, which keeps stencil masks out of this role.
  register_class(pool, "xobject_image_alternate",
                 {
                     {"BitsPerComponent", entry_int_in(kOptional, {1, 2, 4, 8, 16})},
                     {"ColorSpace", entry_alias(kOptional, "color_space")},
                     {"ImageMask", make_entry_type(kOptional, kinds::BoolExact{false})},
                     {"Mask", entry_variant(kOptional, {kinds::Stream{"xobject_image_mask"},
                                                        type_array(make_type(kinds::Any{})).kind})},
                 },
                 {"xobject_image_base"}, false);
  // Decode is a flat array of pairs, so an image with three components has six numbers. Metadata
  // and Name are also declared by the included xobject_base; the key list made for a class by
  // TypeContext drops such repeats.
  register_class(
      pool, "xobject_image_base",
      {
          {"Decode", entry_array_tuples(kOptional, {type_alias("number"), type_alias("number")})},
          {"Height", entry_alias(kRequired, "intpositive")},
          {"Intent", make_entry_type(kOptional, kinds::Name{})},
          {"Interpolate", make_entry_type(kOptional, kinds::Bool{})},
          {"Metadata", entry_stream(kOptional, "metadata_stream")},
          {"Name", make_entry_type(kOptional, kinds::Name{})},
          {"Subtype", entry_name_exact(kRequired, "Image")},
          {"Width", entry_alias(kRequired, "intpositive")},
      },
      {"xobject_base"});
  // ImageMask is required and must be true, which is what marks a stencil. BitsPerComponent may be
  // left out, but if present it must be 1.
  register_class(pool, "xobject_image_mask",
                 {
                     {"BitsPerComponent", entry_int_exact(kOptional, 1)},
                     {"ImageMask", make_entry_type(kRequired, kinds::BoolExact{true})},
                 },
                 {"xobject_image_base"}, false);
  // Includes the alternate role, so a normal image has all of its entries plus the two that lead
  // to further images. A change to xobject_image_alternate therefore changes normal images too.
  register_class(pool, "xobject_image_normal",
                 {
                     {"Alternates", entry_array(kOptional, type_class("image_alternate"))},
                     {"SMask", entry_stream(kOptional, "xobject_image_smask")},
                 },
                 {"xobject_image_alternate"}, false);
  // Unlike the other roles, a soft mask must state both its depth and its colour space, and the
  // colour space has to match the gray alias.
  register_class(pool, "xobject_image_smask",
                 {
                     {"BitsPerComponent", entry_int_in(kRequired, {1, 2, 4, 8, 16})},
                     {"ColorSpace", entry_alias(kRequired, "color_space_gray")},
                     {"ImageMask", make_entry_type(kOptional, kinds::BoolExact{true})},
                 },
                 {"xobject_image_base"}, false);
}

}  // namespace morvane::typesxobject
