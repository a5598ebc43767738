/*
 * Describes PDF font dictionaries, their descriptors, embedded font programs and encodings to the
 * type pool. The font alias is the entry point: its alternatives differ by Subtype, and the
 * classes behind them are put together from small bases that hold shared entries. From a font the
 * description leads through the font_descriptor alias to a class that names one kind of font file,
 * and through char_encoding to a name or a dictionary. Classes and aliases refer to each other by
 * string, often ahead of registration, so renaming one means changing each place that mentions it.
 */
#include "type/pdf/typesfont.hpp"

#include "type/util.hpp"

namespace morvane::typesfont {

namespace {

using type::register_alias;
using type::register_class;
using util::entry_alias;
using util::entry_array;
using util::entry_class;
using util::entry_int_range;
using util::entry_name_exact;
using util::entry_name_in;
using util::entry_stream;
using util::kDirect;
using util::kOptional;
using util::kRequired;
using util::make_entry_type;
using util::type_alias;
using util::type_dict;
using util::type_stream;

void register_font_aliases(Pool& pool) {
  // An encoding is either one of the predefined names or a dictionary that lists its changes
  // against a base encoding.
  register_alias(pool, "char_encoding",
                 kinds::Variant{{kinds::Alias{"encoding_base"}, kinds::Class{"encoding_dict"}}});
  // The keys are glyph names chosen by the font, so this is a dictionary with free keys and one
  // value type, not a class with set entries.
  register_alias(pool, "char_procs", type_dict(type_stream("content_stream_font3")).kind);
  register_alias(pool, "cmap_unicode", kinds::Stream{"stream_base"});
  register_alias(pool, "differences", kinds::Differences{});
  register_alias(pool, "encoding_base",
                 util::kind_name_in({"MacExpertEncoding", "MacRomanEncoding", "WinAnsiEncoding"}));
  // The first four alternatives fix Subtype to Type1, MMType1, TrueType or Type3. A font with
  // another Subtype, such as Type0, can only fit font_base, which asks for nothing beyond Type
  // being Font.
  register_alias(pool, "font",
                 kinds::Variant{{kinds::Alias{"font_type1"}, kinds::Class{"font_mmtype1"},
                                 kinds::Class{"font_truetype"}, kinds::Class{"font_type3"},
                                 kinds::Class{"font_base"}}});
  // One alternative has no embedded program and the others each require a different FontFile key.
  // An embedded font is thus told by the key it uses, and no alternative lists two of these keys
  // together.
  register_alias(
      pool, "font_descriptor",
      kinds::Variant{{kinds::Class{"font_descriptor_base"}, kinds::Class{"font_descriptor_file1"},
                      kinds::Class{"font_descriptor_file2"},
                      kinds::Class{"font_descriptor_file3"}}});
  // Both alternatives have Subtype Type1 and differ in what else must be present. Helvetica with
  // only BaseFont fits the standard one; Helvetica that also brings FirstChar, LastChar, Widths
  // and FontDescriptor fits the other.
  register_alias(
      pool, "font_type1",
      kinds::Variant{{kinds::Class{"font_type1_standard"}, kinds::Class{"font_type1_other"}}});
}

void register_descriptors(Pool& pool) {
  // Adds no entries to content_stream; it gives glyph procedures a class name of their own, so
  // they can be told from page content.
  register_class(pool, "content_stream_font3", {}, {"content_stream"});
  register_class(pool, "encoding_dict",
                 {
                     {"BaseEncoding", entry_alias(kOptional, "encoding_base")},
                     {"Differences", entry_alias(kOptional, "differences")},
                     {"Type", entry_name_exact(kOptional, "Encoding", kDirect)},
                 });
  register_class(pool, "font_base", {{"Type", entry_name_exact(kRequired, "Font", kDirect)}}, {},
                 false);
  // Holds what descriptors share whether or not a font program is embedded, and also serves by
  // itself as the alternative without one. Flags is a bit field, and the upper limit 524287 is
  // 2^19 - 1, so it admits any combination of the lowest 19 bits and refuses negative values.
  register_class(
      pool, "font_descriptor_base",
      {
          {"Ascent", entry_alias(kRequired, "number")},
          {"AvgWidth", entry_alias(kOptional, "number")},
          {"CapHeight", entry_alias(kOptional, "number")},
          {"CharSet", make_entry_type(kOptional, kinds::String{})},
          {"Descent", entry_alias(kRequired, "number")},
          {"Flags", entry_int_range(kRequired, 0, 524287)},
          {"FontBBox", entry_alias(kRequired, "rectangle")},
          {"FontFamily", make_entry_type(kOptional, kinds::String{})},
          {"FontName", make_entry_type(kRequired, kinds::Name{})},
          {"FontStretch",
           entry_name_in(kOptional,
                         {"Condensed", "Expanded", "ExtraCondensed", "ExtraExpanded", "Normal",
                          "SemiCondensed", "SemiExpanded", "UltraCondensed", "UltraExpanded"})},
          {"FontWeight", entry_alias(kOptional, "number")},
          {"ItalicAngle", entry_alias(kRequired, "number")},
          {"Leading", entry_alias(kOptional, "number")},
          {"MaxWidth", entry_alias(kOptional, "number")},
          {"MissingWidth", entry_alias(kOptional, "number")},
          {"StemH", entry_alias(kOptional, "number")},
          {"StemV", entry_alias(kOptional, "number")},
          {"Type", entry_name_exact(kRequired, "FontDescriptor", kDirect)},
          {"XHeight", entry_alias(kOptional, "number")},
      });
  register_class(pool, "font_descriptor_file1",
                 {{"FontFile", entry_stream(kRequired, "font_file1")}}, {"font_descriptor_base"});
  register_class(pool, "font_descriptor_file2",
                 {{"FontFile2", entry_stream(kRequired, "font_file2")}}, {"font_descriptor_base"});
  register_class(pool, "font_descriptor_file3",
                 {{"FontFile3", entry_stream(kRequired, "font_file3")}}, {"font_descriptor_base"});
  // The three lengths divide a Type 1 program into its clear text, encrypted and trailing
  // portions, so all are required. A TrueType program is not divided this way, which is why
  // font_file2 has Length1 alone.
  register_class(pool, "font_file1",
                 {
                     {"Length1", entry_alias(kRequired, "intnonnegative")},
                     {"Length2", entry_alias(kRequired, "intnonnegative")},
                     {"Length3", entry_alias(kRequired, "intnonnegative")},
                 },
                 {"font_file_base"});
  register_class(pool, "font_file2", {{"Length1", entry_alias(kRequired, "intnonnegative")}},
                 {"font_file_base"});
  // FontFile3 can hold several formats under one key, so Subtype is required to say which one the
  // stream contains.
  register_class(pool, "font_file3",
                 {{"Subtype", entry_name_in(kRequired, {"CIDFontType0C", "OpenType", "Type1C"})}},
                 {"font_file_base"});
  register_class(pool, "font_file_base", {{"Metadata", entry_stream(kOptional, "metadata_stream")}},
                 {"stream_base"});
}

void register_fonts(Pool& pool) {
  register_class(pool, "font_mmtype1",
                 {
                     {"Name", make_entry_type(kOptional, kinds::Name{})},
                     {"Subtype", entry_name_exact(kRequired, "MMType1", kDirect)},
                 },
                 {"font_base", "simple_font"});
  register_class(pool, "font_truetype",
                 {
                     {"Name", make_entry_type(kOptional, kinds::Name{})},
                     {"Subtype", entry_name_exact(kRequired, "TrueType", kDirect)},
                 },
                 {"font_base", "simple_font"});
  // Leaves BaseFont out on purpose of sharing: font_type1_standard restricts it to a list of
  // names, while font_type1_other gets the unrestricted entry from simple_font.
  register_class(pool, "font_type1_base",
                 {
                     {"Name", make_entry_type(kOptional, kinds::Name{})},
                     {"Subtype", entry_name_exact(kRequired, "Type1", kDirect)},
                 },
                 {"font_base"});
  register_class(pool, "font_type1_other", {}, {"font_type1_base", "simple_font"});
  // Does not include simple_font, because that would make FirstChar, LastChar, Widths and
  // FontDescriptor required, and the standard 14 fonts may omit them. Encoding and ToUnicode are
  // therefore repeated here, and a change to either in simple_font has to be made here too.
  register_class(
      pool, "font_type1_standard",
      {
          {"BaseFont", entry_name_in(kRequired, {"Courier", "Courier-Bold", "Courier-BoldOblique",
                                                 "Courier-Oblique", "Helvetica", "Helvetica-Bold",
                                                 "Helvetica-BoldOblique", "Helvetica-Oblique",
                                                 "Symbol", "Times-Bold", "Times-BoldItalic",
                                                 "Times-Italic", "Times-Roman", "ZapfDingbats"})},
          {"Encoding", entry_alias(kOptional, "char_encoding")},
          {"ToUnicode", entry_alias(kOptional, "cmap_unicode")},
      },
      {"font_type1_base"});
  // Lists its entries in full instead of using simple_font, since the demands differ: there is no
  // BaseFont, Encoding is required and FontDescriptor is optional. FontMatrix is required because
  // a Type 3 font sets its own glyph space rather than using the usual thousandth of a text unit.
  register_class(pool, "font_type3",
                 {
                     {"CharProcs", entry_alias(kRequired, "char_procs")},
                     {"Encoding", entry_alias(kRequired, "char_encoding")},
                     {"FirstChar", entry_alias(kRequired, "intnonnegative")},
                     {"FontBBox", entry_alias(kRequired, "rectangle")},
                     {"FontDescriptor", entry_alias(kOptional, "font_descriptor")},
                     {"FontMatrix", entry_alias(kRequired, "matrix6")},
                     {"LastChar", entry_alias(kRequired, "intnonnegative")},
                     {"Name", make_entry_type(kOptional, kinds::Name{})},
                     {"Resources", entry_class(kOptional, "resources")},
                     {"Subtype", entry_name_exact(kRequired, "Type3", kDirect)},
                     {"ToUnicode", entry_alias(kOptional, "cmap_unicode")},
                     {"Widths", entry_array(kRequired, type_alias("numnonnegative"))},
                 },
                 {"font_base"});
  // Carries no Type or Subtype, so it is only useful combined with a class that supplies them.
  // Widths runs from FirstChar to LastChar inclusive: codes 32 to 126 call for 126 - 32 + 1 = 95
  // numbers.
  register_class(pool, "simple_font",
                 {
                     {"BaseFont", make_entry_type(kRequired, kinds::Name{})},
                     {"Encoding", entry_alias(kOptional, "char_encoding")},
                     {"FirstChar", entry_alias(kRequired, "intnonnegative")},
                     {"FontDescriptor", entry_alias(kRequired, "font_descriptor")},
                     {"LastChar", entry_alias(kRequired, "intnonnegative")},
                     {"ToUnicode", entry_alias(kOptional, "cmap_unicode")},
                     {"Widths", entry_array(kRequired, type_alias("numnonnegative"))},
                 });
}

}  // namespace

void register_font(Pool& pool) {
  register_font_aliases(pool);
  register_descriptors(pool);
  register_fonts(pool);
}

}  // namespace morvane::typesfont
