/*
 * Fills a pool with the named definitions of PDF object types. The shared number and geometry
 * aliases come first, then each subject module adds its classes, and last come the document-level
 * definitions and the two trees that the catalog and the names dictionary refer to. Definitions
 * refer to one another by string and none is resolved during loading, so a class may name one that
 * is registered later. The finished pool can then be verified with type::check_pool, which finds
 * misspelt names.
 */
#include "type/pdftypes.hpp"

#include "type/pdf/typesaction.hpp"
#include "type/pdf/typesannot.hpp"
#include "type/pdf/typescolorspace.hpp"
#include "type/pdf/typesfont.hpp"
#include "type/pdf/typesfunction.hpp"
#include "type/pdf/typesgraphic.hpp"
#include "type/pdf/typesoutline.hpp"
#include "type/pdf/typespage.hpp"
#include "type/pdf/typesstream.hpp"
#include "type/pdf/typestransition.hpp"
#include "type/pdf/typestree.hpp"
#include "type/pdf/typesxobject.hpp"
#include "type/util.hpp"

namespace morvane::pdftypes {

namespace {

using type::register_alias;
using type::register_class;
using util::entry_alias;
using util::entry_array_tuples;
using util::entry_class;
using util::entry_dict;
using util::entry_name_exact;
using util::entry_name_in;
using util::entry_sized_array;
using util::entry_stream;
using util::entry_variant;
using util::kDirect;
using util::kind_int_range;
using util::kind_name_in;
using util::kOptional;
using util::kRequired;
using util::make_entry_type;
using util::make_type;
using util::type_alias;
using util::type_array;
using util::type_array_tuples;
using util::type_class;
using util::type_name_exact;
using util::type_name_in;
using util::type_sized_array;
using util::type_tuple;
using util::type_variant_sized_array;

void register_document_aliases(Pool& pool) {
  // The four tuples have 2, 3, 5 and 6 elements, so the length of a destination array already
  // picks its form, and the name in second place must then agree. For example [page /XYZ null 700
  // null] has five elements and fits the third form, where null is accepted for each of the three
  // numbers.
  register_alias(
      pool, "alias_dest",
      kinds::Variant{{
          type_tuple({type_class("page"), type_name_in({"Fit", "FitB"})}).kind,
          type_tuple({type_class("page"), type_name_in({"FitBH", "FitBV", "FitH", "FitV"}),
                      type_alias("numornull")})
              .kind,
          type_tuple({type_class("page"), type_name_exact("XYZ"), type_alias("numornull"),
                      type_alias("numornull"), type_alias("numornull")})
              .kind,
          type_tuple({type_class("page"), type_name_exact("FitR"), type_alias("number"),
                      type_alias("number"), type_alias("number"), type_alias("number")})
              .kind,
      }});
  // Nested aliases are flattened when alternatives are compared, so this amounts to six: a name, a
  // string and the four tuples of alias_dest.
  register_alias(pool, "named_dest",
                 kinds::Variant{{kinds::Name{}, kinds::String{}, kinds::Alias{"alias_dest"}}});
  register_alias(pool, "procedure_set",
                 type_array(type_name_in({"ImageB", "ImageC", "ImageI", "PDF", "Text"})).kind);
  // Any puts no constraint on the value, while the alias still gives other definitions a name to
  // refer to.
  register_alias(pool, "properties", kinds::Any{});
  // This alias and the next give a stream class a name usable where an alias is expected.
  register_alias(pool, "stream_objstm", kinds::Stream{"object_stream"});
  register_alias(pool, "stream_xrefstm", kinds::Stream{"xref_stream"});
  // The alternatives are a plain trailer, a cross-reference stream that doubles as the trailer,
  // and a plain trailer that also points to such a stream.
  register_alias(pool, "trailer",
                 kinds::Variant{{kinds::Class{"trailer_base"}, kinds::Class{"trailer_xref"},
                                 kinds::Class{"trailer_hybrid"}}});
}

// Registers the trailer, the catalog and what hangs from them. Several classes pass false for
// strict, so that entries not listed here do not cause a refusal.
void register_document_classes(Pool& pool) {
  // Pages and Type are the only required entries. PageLabels accepts the two root classes of the
  // number tree, and their names must match the suffix "pagelabels" given in load_types.
  register_class(
      pool, "catalog",
      {
          {"Metadata", entry_stream(kOptional, "metadata_stream")},
          {"Names", entry_class(kOptional, "names")},
          {"OpenAction",
           entry_variant(kOptional, {kinds::Alias{"alias_dest"}, kinds::Alias{"action"}})},
          {"Outlines", entry_class(kOptional, "outlines")},
          {"PageLabels", entry_variant(kOptional, {kinds::Class{"numtreerootnode_pagelabels"},
                                                   kinds::Class{"numtreerootleaf_pagelabels"}})},
          {"PageLayout",
           entry_name_in(kOptional, {"OneColumn", "SinglePage", "TwoColumnLeft", "TwoColumnRight",
                                     "TwoPageLeft", "TwoPageRight"})},
          {"PageMode", entry_name_in(kOptional, {"FullScreen", "UseAttachments", "UseNone", "UseOC",
                                                 "UseOutlines", "UseThumbs"})},
          {"Pages", entry_class(kRequired, "pageroot")},
          {"Type", entry_name_exact(kRequired, "Catalog", kDirect)},
          {"ViewerPreferences", entry_class(kOptional, "viewer_prefs")},
      },
      {}, false);
  // Adds nothing to stream_base, but gives content streams a class name of their own.
  register_class(pool, "content_stream", {}, {"stream_base"});
  // The dictionary form of a destination, with the array held under D. The name tree of
  // destinations accepts both this class and the bare array.
  register_class(pool, "destination", {{"D", entry_alias(kOptional, "alias_dest")}}, {}, false);
  // The security handler has checked the encryption dictionary when the file was read; declaring
  // no entries in a strict class would refuse every encrypted file for its mandatory /Filter.
  register_class(pool, "encrypt", {}, {}, false);
  // No entry is required, so an empty information dictionary fits. Text and Date are kinds apart
  // from String.
  register_class(pool, "info",
                 {
                     {"Author", make_entry_type(kOptional, kinds::Text{})},
                     {"CreationDate", make_entry_type(kOptional, kinds::Date{})},
                     {"Creator", make_entry_type(kOptional, kinds::Text{})},
                     {"Keywords", make_entry_type(kOptional, kinds::Text{})},
                     {"ModDate", make_entry_type(kOptional, kinds::Date{})},
                     {"Producer", make_entry_type(kOptional, kinds::Text{})},
                     {"Subject", make_entry_type(kOptional, kinds::Text{})},
                     {"Title", make_entry_type(kOptional, kinds::Text{})},
                     {"Trapped", entry_name_in(kOptional, {"False", "True", "Unknown"})},
                 },
                 {}, false);
  // Subtype and Type are both required, so a stream without either of them does not fit, even
  // where the Metadata entry that leads to it is optional.
  register_class(pool, "metadata_stream",
                 {
                     {"Subtype", entry_name_exact(kRequired, "XML")},
                     {"Type", entry_name_exact(kRequired, "Metadata")},
                 },
                 {"stream_base"});
  // Dests accepts the inner classes of the tree as well as the root ones, so a root that carries
  // Limits also fits.
  register_class(pool, "names",
                 {
                     {"Dests", entry_variant(kOptional, {kinds::Class{"nametreerootnode_dest"},
                                                         kinds::Class{"nametreerootleaf_dest"},
                                                         kinds::Class{"nametreenode_dest"},
                                                         kinds::Class{"nametreeleaf_dest"}})},
                     {"Type", entry_name_exact(kOptional, "Names", kDirect)},
                 },
                 {}, false);
  // St goes through intpositive, so numbering may start at 1 or above but not at 0.
  register_class(pool, "pagelabel",
                 {
                     {"P", make_entry_type(kOptional, kinds::Text{})},
                     {"S", entry_name_in(kOptional, {"A", "D", "R", "a", "r"})},
                     {"St", entry_alias(kOptional, "intpositive")},
                     {"Type", entry_name_exact(kOptional, "PageLabel", kDirect)},
                 },
                 {}, false);
  // Apart from ProcSet, each entry is a dictionary whose keys are free resource names and whose
  // values share one type.
  register_class(pool, "resources",
                 {
                     {"ColorSpace", entry_dict(kOptional, type_alias("color_space"))},
                     {"ExtGState", entry_dict(kOptional, type_class("graphic_state"))},
                     {"Font", entry_dict(kOptional, type_alias("font"))},
                     {"Pattern", entry_dict(kOptional, type_alias("pattern"))},
                     {"ProcSet", entry_alias(kOptional, "procedure_set")},
                     {"Shading", entry_dict(kOptional, type_alias("shading"))},
                     {"XObject", entry_dict(kOptional, type_alias("xobject"))},
                 },
                 {}, false);
  // Declares no entries and is not strict, so it describes nothing beyond being a class. The name
  // must exist all the same, because check_pool throws on a reference to an undeclared class.
  register_class(pool, "struct_element", {}, {}, false);
  // Root is required here, and the hybrid and stream trailers inherit that by including this
  // class.
  register_class(pool, "trailer_base",
                 {
                     {"DocChecksum", make_entry_type(kOptional, kinds::Name{})},
                     {"Root", entry_class(kRequired, "catalog")},
                 },
                 {"xref_base"});
  // XRefStm is required because it is the one entry that sets this class apart from trailer_base.
  register_class(pool, "trailer_hybrid", {{"XRefStm", entry_alias(kRequired, "intpositive")}},
                 {"trailer_base"});
  // Inclusion is transitive: trailer_base brings in xref_base, so this class gathers the entries
  // of five classes, itself counted, without declaring one.
  register_class(pool, "trailer_xref", {}, {"stream_base", "trailer_base", "xrefstm_base"});
  register_class(
      pool, "viewer_prefs",
      {
          {"CenterWindow", make_entry_type(kOptional, kinds::Bool{})},
          {"Direction", entry_name_in(kOptional, {"L2R", "R2L"})},
          {"DisplayDocTitle", make_entry_type(kOptional, kinds::Bool{})},
          {"Duplex",
           entry_name_in(kOptional, {"DuplexFlipLongEdge", "DuplexFlipShortEdge", "Simplex"})},
          {"FitWindow", make_entry_type(kOptional, kinds::Bool{})},
          {"HideMenubar", make_entry_type(kOptional, kinds::Bool{})},
          {"HideToolbar", make_entry_type(kOptional, kinds::Bool{})},
          {"HideWindowUI", make_entry_type(kOptional, kinds::Bool{})},
          {"NonFullScreenPageMode",
           entry_name_in(kOptional, {"UseNone", "UseOC", "UseOutlines", "UseThumbs"})},
          {"NumCopies", entry_alias(kOptional, "intpositive")},
          {"PickTrayByPDFSize", make_entry_type(kOptional, kinds::Bool{})},
          {"PrintArea",
           entry_name_in(kOptional, {"ArtBox", "BleedBox", "CropBox", "MediaBox", "TrimBox"})},
          {"PrintClip",
           entry_name_in(kOptional, {"ArtBox", "BleedBox", "CropBox", "MediaBox", "TrimBox"})},
          {"PrintPageRange",
           entry_array_tuples(kOptional, {type_alias("intpositive"), type_alias("intpositive")})},
          {"PrintScaling", entry_name_in(kOptional, {"AppDefault", "None"})},
          {"ViewArea",
           entry_name_in(kOptional, {"ArtBox", "BleedBox", "CropBox", "MediaBox", "TrimBox"})},
          {"ViewClip",
           entry_name_in(kOptional, {"ArtBox", "BleedBox", "CropBox", "MediaBox", "TrimBox"})},
      });
  // Entries common to plain trailers and cross-reference streams. Size must be direct, and so must
  // each of the two strings of ID; the ID array itself is not held to that.
  register_class(pool, "xref_base",
                 {
                     {"Encrypt", entry_class(kOptional, "encrypt")},
                     {"ID", entry_sized_array(kOptional, 2, make_type(kinds::String{}, kDirect))},
                     {"Info", entry_class(kOptional, "info")},
                     {"Prev", entry_alias(kOptional, "intpositive")},
                     {"Size", entry_alias(kRequired, "intpositive", kDirect)},
                 });
  // Includes xref_base and not trailer_base, because the latter would make Root required. A
  // cross-reference stream that is not the trailer may do without it.
  register_class(pool, "xref_stream", {{"Root", entry_class(kOptional, "catalog")}},
                 {"stream_base", "xref_base", "xrefstm_base"});
  // A cross-reference stream is read before references can be resolved, so W and Index must be
  // direct down to their elements. Index is a flat list of pairs, first object number then count:
  // [0 5 20 3] covers objects 0 to 4 and 20 to 22.
  register_class(
      pool, "xrefstm_base",
      {
          {"Index", entry_array_tuples(kOptional,
                                       {type_alias("intnonnegative", kDirect),
                                        type_alias("intnonnegative", kDirect)},
                                       kDirect)},
          {"Type", entry_name_exact(kOptional, "XRef", kDirect)},
          {"W", entry_sized_array(kOptional, 3, type_alias("intnonnegative", kDirect), kDirect)},
      });
}

}  // namespace

// In the aliases whose names begin with num, a bound applies to the integers alone. Real carries
// no range, so the integer 2 is outside num01, while a real fits by its kind, whatever its value.
void register_util(Pool& pool) {
  const Kind real = kinds::Real{};
  register_alias(pool, "angle", kinds::Int{});
  // The lengths are those of no colour, gray, RGB and CMYK; an array of two numbers fits none of
  // them.
  register_alias(pool, "color", type_variant_sized_array({0, 1, 3, 4}, type_alias("num01")).kind);
  register_alias(pool, "color_rgb", type_sized_array(3, type_alias("num01")).kind);
  // A bound left as std::nullopt leaves that end of the range open.
  register_alias(pool, "intnonnegative", kind_int_range(0, std::nullopt));
  register_alias(pool, "intpositive", kind_int_range(1, std::nullopt));
  register_alias(pool, "matrix6", type_sized_array(6, type_alias("number", kDirect)).kind);
  register_alias(pool, "matrix9", type_sized_array(9, type_alias("number", kDirect)).kind);
  register_alias(pool, "num01", kinds::Variant{{kind_int_range(0, 1), real}});
  register_alias(pool, "num02", kinds::Variant{{kind_int_range(0, 2), real}});
  register_alias(pool, "number", kinds::Variant{{kinds::Int{}, real}});
  register_alias(pool, "numnonnegative", kinds::Variant{{kind_int_range(0, std::nullopt), real}});
  // Leaving out zero takes two ranges, one up to -1 and one from 1 upwards.
  register_alias(
      pool, "numnonzero",
      kinds::Variant{{kind_int_range(std::nullopt, -1), kind_int_range(1, std::nullopt), real}});
  register_alias(pool, "numone", kinds::Variant{{kinds::IntExact{BoundedInt::of_int(1)}, real}});
  // Refers to number by name and does not repeat its alternatives, so a change to number reaches
  // this alias as well.
  register_alias(pool, "numornull", kinds::Variant{{kinds::Null{}, kinds::Alias{"number"}}});
  register_alias(pool, "numpositive", kinds::Variant{{kind_int_range(1, std::nullopt), real}});
  const Type number = type_alias("number", kDirect);
  // Eight numbers give the four corners of one quadrilateral, and the group repeats: an array of
  // 16 numbers describes two.
  register_alias(
      pool, "quad_points",
      type_array_tuples({number, number, number, number, number, number, number, number}).kind);
  register_alias(pool, "rectangle", type_sized_array(4, type_alias("number", kDirect)).kind);
  // The class stream_base comes from register_stream, so a pool filled by register_util alone
  // would not pass check_pool.
  register_alias(pool, "stream_or_bytes",
                 kinds::Variant{{kinds::Stream{"stream_base"}, kinds::String{}}});
}

// Expects a pool that has none of these names yet: a second call on the same pool throws at the
// first alias, "angle".
void load_types(Pool& pool) {
  register_util(pool);
  typesaction::register_action(pool);
  typesannot::register_annot(pool);
  typescolorspace::register_colorspace(pool);
  typesfont::register_font(pool);
  typesfunction::register_function(pool);
  typesgraphic::register_graphic(pool);
  typesoutline::register_outline(pool);
  typespage::register_page(pool);
  typesstream::register_stream(pool);
  typestransition::register_transition(pool);
  typesxobject::register_xobject(pool);
  register_document_aliases(pool);
  register_document_classes(pool);
  // The suffix has to match the nametree names written in the class names. A value is either a
  // destination dictionary or the array itself.
  typestree::register_nametree(
      pool, "dest", kinds::Variant{{kinds::Class{"destination"}, kinds::Alias{"alias_dest"}}});
  // The keys are integers and the values pagelabel dictionaries. The catalog refers to this tree
  // by its two root classes.
  typestree::register_numtree(pool, "pagelabels", kinds::Class{"pagelabel"});
}

}  // namespace morvane::pdftypes
