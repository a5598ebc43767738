/*
 * Builds small documents in memory and checks, byte for byte or object by object, what printing,
 * storing, renumbering, simplifying and null substitution make of them. The helpers supply objects
 * of generation 0 with one trailer, and wrap bare values so that results can be compared with
 * whole indirect objects. Warnings are read from captured stderr, so a capture has to begin before
 * the call that warns; errors whose wording matters are caught and rendered. The last test also
 * changes the process-wide parameters and puts them back at its end.
 */
#include "data/document.hpp"

#include <gtest/gtest.h>

#include "data/dictops.hpp"
#include "data/objectprint.hpp"
#include "data/traversal.hpp"
#include "params/params.hpp"
#include "support/objects.hpp"

namespace morvane {
namespace {

using namespace testing;  // NOLINT(google-build-using-namespace)

Indirectobject direct(Directobject d) {
  return indirectobject::make_direct(std::move(d));
}

// Objects go through document::add in list order, so a repeated number would keep its first object
// and print a warning, as StoreRules shows. The list's elements are const and get copied, while
// the trailer is moved. With a single trailer there is no order to settle, and finalize_trailers
// is not called.
Document doc_with(std::initializer_list<std::pair<int64_t, Directobject>> objects,
                  Dictionary trailer) {
  Document doc = document::create();
  for (const auto& [n, o] : objects) {
    document::add(doc, Key::object(n, 0), direct(o));
  }
  document::add_trailer(doc, std::move(trailer));
  return doc;
}

TEST(Document, WritesTheCompleteExample) {
  const Document doc = doc_with({{1, dict_object({{"Type", name("Catalog")}})}},
                                dict({{"Root", ref(1)}, {"Size", integer(2)}}));
  const std::string pdf = document::print_pdf(doc);
  // The version line takes 9 bytes and the binary comment 6, so object 1 starts at 15; its 31
  // bytes put xref at 46, the startxref value. The table's count of 2 includes the free entry 0.
  EXPECT_EQ(pdf.size(), 144U);
  EXPECT_EQ(pdf,
            "%PDF-1.7\n%\x80\x80\x80\x80\n1 0 obj<</Type/Catalog>>endobj\nxref\n0 2\n"
            "0000000000 65535 f \n0000000015 00000 n \ntrailer\n<</Root 1 0 R/Size 2>>\n"
            "startxref\n46\n%%EOF");
}

TEST(Document, WriterSpacingAndOffsets) {
  Document doc = doc_with({{1, integer(5)}}, dict({{"Size", integer(3)}}));
  document::add(
      doc, Key::object(2, 0),
      indirectobject::make_stream(pdfstream::make_encoded(dict({{"Length", integer(1)}}), "x")));
  const std::string pdf = document::print_pdf(doc);
  // A bare integer needs a space on both sides to stay apart from obj and endobj, whereas <<
  // delimits itself. The word endstream needs one before endobj.
  const std::string obj1 = "1 0 obj 5 endobj\n";
  const std::string obj2 = "2 0 obj<</Length 1>>stream\nx\nendstream endobj\n";
  EXPECT_NE(pdf.find("\n%\x80\x80\x80\x80\n" + obj1 + obj2 + "xref\n0 3\n"), std::string::npos);
  // The first object is 17 bytes long, so the second starts at 15 + 17 = 32; eight literal zeros
  // and these two digits fill the ten-digit offset field.
  EXPECT_NE(
      pdf.find("0000000015 00000 n \n00000000" + std::to_string(15 + obj1.size()) + " 00000 n \n"),
      std::string::npos);

  // With no objects, xref follows the 15 header bytes directly and the table holds just entry 0.
  // An empty trailer still counts as one; a document without any makes print_pdf throw.
  const Document empty = doc_with({}, dict({}));
  EXPECT_EQ(document::print_pdf(empty),
            "%PDF-1.7\n%\x80\x80\x80\x80\nxref\n0 1\n0000000000 65535 f "
            "\ntrailer\n<<>>\nstartxref\n15\n%%EOF");
  EXPECT_THROW(document::print_pdf(document::create()), UnexpectedError);
}

TEST(Document, StoreRules) {
  Document doc = document::create();
  EXPECT_EQ(document::max_objnum(doc).value(), 0);
  document::add(doc, Key::object(3, 0), direct(integer(1)));
  ::testing::internal::CaptureStderr();
  // The first declaration wins: this call warns and leaves integer 1 in the store.
  document::add(doc, Key::object(3, 0), direct(integer(2)));
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "Several declarations of object 3 in xref table\n");
  EXPECT_EQ(document::find_obj(doc, Key::object(3, 0)), direct(integer(1)));
  EXPECT_EQ(document::max_objnum(doc).value(), 3);
  document::add_trailer(doc, dict({{"A", integer(1)}}));
  document::add_trailer(doc, dict({{"B", integer(2)}}));
  // Once finalized, the main trailer is one that holds A, the entry of the trailer added first.
  document::finalize_trailers(doc);
  EXPECT_TRUE(directobject::dict_mem(document::main_trailer(doc), "A"));
  // Marks for special streams follow the same rule as objects: the later XrefStm mark does not
  // replace ObjStm.
  document::add_objstm(doc, Key::object(3, 0));
  document::add_xrefstm(doc, Key::object(3, 0));
  EXPECT_EQ(doc.stms.at(Key::object(3, 0)), SpecialStream::ObjStm);
}

TEST(Document, RenumbersReachableObjects) {
  // The trailer references 7 and 3, and 3 references 9; 5 is unreachable.
  const Document doc = doc_with(
      {{3, array({ref(9)})}, {5, integer(0)}, {7, ref(3)}, {9, dict_object({{"P", ref(3)}})}},
      dict({{"Root", ref(7)}, {"Info", ref(3)}, {"Size", integer(10)}}));
  // Old objects 3, 7 and 9 become 1, 2 and 3, and the references follow: old 7, a bare reference
  // to 3, is now object 2 referring to 1. Size drops from 10 to 4, one above the highest number.
  const Document out = document::sanitize_nums(doc);
  ASSERT_EQ(out.objects.size(), 3U);
  EXPECT_EQ(out.objects.at(Key::object(1, 0)), direct(array({ref(3)})));
  EXPECT_EQ(out.objects.at(Key::object(2, 0)), direct(ref(1)));
  EXPECT_EQ(out.objects.at(Key::object(3, 0)), direct(dict_object({{"P", ref(1)}})));
  EXPECT_EQ(directobject::dict_to_pdf(document::main_trailer(out)),
            "<</Info 1 0 R/Root 2 0 R/Size 4>>");

  // Cycles are visited once; a missing target names the referencing entry.
  EXPECT_EQ(document::ref_closure(doc, direct(ref(9)), Key::object(1, 0)),
            (Setkey{Key::object(3, 0), Key::object(9, 0)}));
  try {
    // Key 1 is not in the document; it is passed as the place to blame in the message. Entry [1]
    // is the zero-based position of ref(4).
    document::ref_closure(doc, direct(array({integer(1), ref(4)})), Key::object(1, 0));
    FAIL();
  } catch (const PDFError& e) {
    EXPECT_EQ(e.render(),
              "PDF error : Reference to unknown object : 4 in object 1 at entry [1] !\n");
  }
}

TEST(Document, SimplifiesTrailerAndReferences) {
  Document doc = doc_with({{1, integer(7)},
                           {2, dict_object({{"Title", str("t")}, {"Custom", integer(1)}})},
                           {3, null()}},
                          dict({{"Size", integer(4)},
                                {"Root", array({ref(1), ref(2), ref(3)})},
                                {"Info", ref(2)},
                                {"Prev", integer(9)},
                                {"Encrypt", ref(2)},
                                {"XRefStm", integer(1)},
                                {"ID", array({str("a"), str("b")})}}));
  const Document out = document::simplify_refs(doc, true);
  // In Root, the reference to 1 is replaced by its integer 7, the one to 2 stays because it leads
  // to a dictionary, and the one to 3 becomes null so that the array keeps its length. Prev,
  // Encrypt and XRefStm are dropped.
  EXPECT_EQ(directobject::dict_to_pdf(document::main_trailer(out)),
            "<</ID[(a)(b)]/Info 2 0 R/Root[7 2 0 R null]/Size 4>>");
  EXPECT_EQ(out.objects.at(Key::object(2, 0)), direct(dict_object({{"Title", str("t")}})));

  // Info has to lead to a dictionary: a reference to an integer is refused here, and a direct
  // integer below.
  Document bad = doc_with({{2, integer(1)}}, dict({{"Info", ref(2)}}));
  EXPECT_THROW(document::simplify_trailer(bad, true), PDFError);
  Document other = doc_with({}, dict({{"Info", integer(1)}}));
  try {
    document::simplify_trailer(other, true);
    FAIL();
  } catch (const PDFError& e) {
    EXPECT_EQ(e.render(),
              "PDF error : Expected dictionary or reference in object trailer at entry /Info !\n");
  }
}

TEST(Document, UndefinedReferencesBecomeNull) {
  Document doc =
      doc_with({{1, array({ref(8), integer(1)})}}, dict({{"Info", ref(9)}, {"Root", ref(1)}}));
  ::testing::internal::CaptureStderr();
  // Works on doc in place, trailer first and then objects, which fixes the order of the two
  // warnings.
  document::undef_refs_to_null(doc);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "Warning : Reference to unknown object : 9 in object trailer at entry /Info\n"
            "Warning : Reference to unknown object : 8 in object 1 at entry [0]\n");
  // A null value in a dictionary equals an absent entry, so Info disappears. An array has to keep
  // the slot, or integer 1 would move to index 0.
  EXPECT_EQ(directobject::dict_to_pdf(document::main_trailer(doc)), "<</Root 1 0 R>>");
  EXPECT_EQ(doc.objects.at(Key::object(1, 0)), direct(array({null(), integer(1)})));
}

TEST(Indirectobject, StreamsAndReferences) {
  // These parameters are shared with the other tests in the process, hence the copy restored at
  // the end.
  const Params saved = global;
  const Indirectobject s =
      indirectobject::make_stream(pdfstream::make_encoded(dict({{"Length", ref(5)}}), "1 0 R"));
  EXPECT_FALSE(indirectobject::need_space_before(s));
  EXPECT_TRUE(indirectobject::need_space_after(s));
  // The stream's bytes spell a reference to object 1, yet just the dictionary is searched, so
  // Length's object 5 is the sole result.
  const Mapkey<Entry> refs = indirectobject::refs(s);
  ASSERT_EQ(refs.size(), 1U);
  EXPECT_EQ(refs.begin()->first, Key::object(5, 0));
  EXPECT_NE(indirectobject::get_dict(s), nullptr);
  EXPECT_EQ(indirectobject::get_dict(direct(array({}))), nullptr);

  global.remove_ptex = true;
  const Objects objects = {{Key::object(1, 0), direct(integer(7))},
                           {Key::object(2, 0), direct(dict_object({}))},
                           {Key::object(3, 0), direct(null())}};
  const Ctxt c = errors::make_ctxt_key(Key::object(4, 0));
  ::testing::internal::CaptureStderr();
  // PTEX.Fullbanner goes with a warning, while PTEX without the dot stays. N resolves to null and
  // is left out without a warning.
  const Dictionary d = indirectobject::simplify_refs_dict(objects, c,
                                                          dict({{"PTEX.Fullbanner", str("x")},
                                                                {"PTEX", integer(1)},
                                                                {"Type", name("T")},
                                                                {"N", ref(3)}}));
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "Warning : Removing PTEX entry in object 4 at entry /PTEX.Fullbanner\n");
  EXPECT_EQ(directobject::dict_to_pdf(d), "<</PTEX 1/Type/T>>");
  EXPECT_EQ(indirectobject::simplify_refs_direct(objects, c, array({ref(1), ref(2), ref(3)})),
            array({integer(7), ref(2), null()}));
  // Unlike undef_refs_to_null, simplification treats a missing target as an error.
  EXPECT_THROW(indirectobject::simplify_refs_direct(objects, c, ref(6)), PDFError);
  global = saved;
}

}  // namespace
}  // namespace morvane
