/*
 * Runs the type checker over small hand-built documents and compares the inferred kinds, the work
 * trace, the statistics and the exact error texts. Most tests start from the same two-page
 * document and a reduced set of class definitions, so every expected string can be traced by hand;
 * a test alters its own copy of the document before checking it. The checker starts at the
 * trailer, gives each referenced object the type its referrer expects, and goes on through a work
 * list until that is empty. The last tests load the full model instead and check single direct
 * objects against it, without a document.
 */
#include "type/typechecker.hpp"

#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "data/dictops.hpp"
#include "support/fixtures.hpp"
#include "support/objects.hpp"
#include "support/run.hpp"
#include "type/checkobjecttype.hpp"
#include "type/util.hpp"

namespace morvane {
namespace {

using namespace util;  // NOLINT(google-build-using-namespace): the vocabulary of definitions
using testing::array;
using testing::dict;
using testing::dict_object;
using testing::integer;
using testing::name;
using testing::ref;

// A small document model: a trailer, a catalog, a page tree and object streams.
TypeContext context() {
  TypeContext c = type::create_context();
  Pool& p = c.pool;
  // The checker finds its starting points through these three alias names, which the full model
  // defines as well.
  type::register_alias(p, "trailer", kinds::Class{"trailer_base"});
  type::register_alias(p, "stream_objstm", kinds::Stream{"object_stream"});
  type::register_alias(p, "stream_xrefstm", kinds::Stream{"xref_stream"});
  // The leading boolean of an entry says whether it may be absent: a trailer without /Info passes,
  // one without /Size is an error.
  type::register_class(p, "trailer_base",
                       {{"Root", entry_class(false, "catalog")},
                        {"Info", make_entry_type(true, kinds::Any{})},
                        {"Size", make_entry_type(false, kinds::Int{})}});
  // /Count and /Scale are optional so that the basic document can omit them; the failure cases use
  // them to demand two different types of one object.
  type::register_class(p, "catalog",
                       {{"Type", entry_name_exact(false, "Catalog")},
                        {"Pages", entry_class(false, "pages")},
                        {"Count", make_entry_type(true, kinds::Int{})},
                        {"Scale", make_entry_type(true, kinds::Real{})}});
  type::register_class(p, "pages",
                       {{"Type", entry_name_exact(false, "Pages")},
                        {"Kids", entry_array(false, type_class("page"))}});
  type::register_class(
      p, "page",
      {{"Type", entry_name_exact(false, "Page")}, {"Parent", entry_class(false, "pages")}});
  // /Extends refers back to the same class, so one object stream can lead the checker to another.
  type::register_class(p, "object_stream",
                       {{"Type", entry_name_exact(false, "ObjStm")},
                        {"Extends", entry_stream(true, "object_stream")}});
  type::register_class(p, "xref_stream", {{"Type", entry_name_exact(false, "XRef")}});
  // Comes after the last registration because definitions name classes registered further down:
  // catalog refers to pages, and pages to page.
  type::check_pool(p);
  return c;
}

// Stores a direct object under generation 0. A number already in use is overwritten, which the
// failure cases rely on to alter the basic document.
void put(Document& doc, int64_t num, Directobject o) {
  document::set(doc, Key::object(num, 0), indirectobject::make_direct(std::move(o)));
}

// The stream data is left empty, since these tests look only at the dictionary.
void put_stream(Document& doc, int64_t num, Dictionary d) {
  document::set(doc, Key::object(num, 0),
                indirectobject::make_stream(pdfstream::make_encoded(std::move(d), "")));
}

// Catalog 1, page tree 2 with pages 3 and 4, and object 9 that nothing references.
Document two_pages() {
  Document doc = document::create();
  doc.trailers.push_back(dict({{"Root", ref(1)}, {"Size", integer(10)}}));
  put(doc, 1, dict_object({{"Type", name("Catalog")}, {"Pages", ref(2)}}));
  put(doc, 2, dict_object({{"Type", name("Pages")}, {"Kids", array({ref(3), ref(4)})}}));
  put(doc, 3, dict_object({{"Type", name("Page")}, {"Parent", ref(2)}}));
  put(doc, 4, dict_object({{"Type", name("Page")}, {"Parent", ref(2)}}));
  put(doc, 9, dict_object({{"Type", name("Page")}, {"Parent", ref(2)}}));
  return doc;
}

// Returns the rendered error, or an empty string when the check succeeds. Each call builds a new
// context, so no inferred types carry over from one document to the next.
std::string failure(const Document& doc) {
  Stats stats = stats::create();
  try {
    typechecker::check_with(context(), doc, stats);
    return "";
  } catch (const Error& e) {
    return e.render();
  }
}

TEST(Typechecker, Kinds) {
  const Document doc = two_pages();
  Stats stats = stats::create();
  const Typemap kinds = typechecker::check_with(context(), doc, stats);
  // The total of 5 is supplied by the caller, as the map holds only objects that were reached.
  // Object 9 is unreferenced, hence 4 / 5 and no line for it. The closing summary puts the larger
  // counts first.
  EXPECT_EQ(typechecker::dump_to_string(kinds, 5),
            "1 : c\"catalog\"\n"
            "2 : c\"pages\"\n"
            "3 : c\"page\"\n"
            "4 : c\"page\"\n"
            "\n# of objects of known type : 4 / 5\n\n"
            "c\"page\" : 2\n"
            "c\"catalog\" : 1\n"
            "c\"pages\" : 1\n");
  EXPECT_EQ(stats.known_type_count, 4);
  EXPECT_FALSE(stats.types_incomplete);
}

// The work list is a stack, each object is queued once (page tree 2 is named by three objects),
// and the trace shows each step.
TEST(Typechecker, Order) {
  Document doc = two_pages();
  // /Info makes object 9 reachable, but with type any, so its own entries are not followed: its
  // /Parent does not queue object 2.
  doc.trailers.front() = dict({{"Root", ref(1)}, {"Size", integer(10)}, {"Info", ref(9)}});
  Stats stats = stats::create();
  const std::string trace = debug_of([&] { typechecker::check_with(context(), doc, stats); });
  // The remaining count is taken after the current object is popped. The trailer queues 1 and 9,
  // so popping 9 leaves 1; the page tree queues 3 then 4, so 4 comes out first and leaves 1.
  EXPECT_EQ(trace,
            "\nChecking trailer\n"
            "Remaining objects : 1 -- checking object : 9 \n"
            "of type : any*\n"
            "Object 9 has type any*\n\n"
            "Remaining objects : 0 -- checking object : 1 \n"
            "of type : c\"catalog\"*\n"
            "Object 1 has type c\"catalog\"*\n\n"
            "Remaining objects : 0 -- checking object : 2 \n"
            "of type : c\"pages\"*\n"
            "Object 2 has type c\"pages\"*\n\n"
            "Remaining objects : 1 -- checking object : 4 \n"
            "of type : c\"page\"*\n"
            "Object 4 has type c\"page\"*\n\n"
            "Remaining objects : 0 -- checking object : 3 \n"
            "of type : c\"page\"*\n"
            "Object 3 has type c\"page\"*\n\n");
  // An object typed any still counts as known, giving 5, but marks the inference as incomplete.
  EXPECT_TRUE(stats.types_incomplete);
  EXPECT_EQ(stats.known_type_count, 5);
}

TEST(Typechecker, Failures) {
  struct Case {
    const char* what;
    std::function<void(Document&)> change;
    std::string error;
  };

  // A missing object is reported where it is referenced, not under its own number: dropping object
  // 4 blames object 2 at /Kids[1], with indices counted from zero.
  const Case cases[] = {
      {"missing root", [](Document& doc) { doc.objects.erase(Key::object(1, 0)); },
       "PDF error : Reference to unknown object during type checking : 1 in object trailer at "
       "entry /Root !\n"},
      {"missing kid", [](Document& doc) { doc.objects.erase(Key::object(4, 0)); },
       "PDF error : Reference to unknown object during type checking : 4 in object 2 at entry "
       "/Kids[1] !\n"},
      {"int and real",
       [](Document& doc) {
         // Both entries point to object 6, one expecting int and the other real. An object holds a
         // single inferred type, so the second demand conflicts with the first.
         put(doc, 1,
             dict_object({{"Type", name("Catalog")},
                          {"Pages", ref(2)},
                          {"Count", ref(6)},
                          {"Scale", ref(6)}}));
         put(doc, 6, integer(1));
       },
       "Type error : Inconsistent type inference between real and int in object 6 !\n"},
      {"wrong kid",
       [](Document& doc) {
         // /Parent stays valid, so the name in /Type is the only mismatch with the page class
         // expected through /Kids.
         put(doc, 4, dict_object({{"Type", name("Pages")}, {"Parent", ref(2)}}));
       },
       "Type error : Name value /Pages is not the expected one (/Page) in object 4 at entry "
       "/Type !\n"},
      {"trailer entry missing",
       [](Document& doc) {
         doc.trailers.front() = dict({{"Root", ref(1)}});
       },
       "Type error : Mandatory entry /Size was not found in instance of class trailer_base in "
       "object trailer !\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new document for each case keeps one alteration from affecting the next.
    Document doc = two_pages();
    c.change(doc);
    EXPECT_EQ(failure(doc), c.error);
  }
}

// Object and cross-reference streams are checked even when nothing references them, queued in
// ascending key order (so the highest is checked first), each once.
TEST(Typechecker, SpecialStreams) {
  Document doc = two_pages();
  // Object 8 can be reached twice, through this /Extends and through its own registration below,
  // which puts the rule of checking once to the test.
  put_stream(doc, 7, dict({{"Type", name("ObjStm")}, {"Extends", ref(8)}}));
  put_stream(doc, 8, dict({{"Type", name("ObjStm")}}));
  put_stream(doc, 11, dict({{"Type", name("XRef")}}));
  document::add_objstm(doc, Key::object(7, 0));
  document::add_objstm(doc, Key::object(8, 0));
  document::add_xrefstm(doc, Key::object(11, 0));
  Stats stats = stats::create();
  Typemap kinds;
  const std::string trace =
      debug_of([&] { kinds = typechecker::check_with(context(), doc, stats); });
  EXPECT_EQ(type::kind_to_string(kinds.at(Key::object(7, 0))), "s\"object_stream\"");
  EXPECT_EQ(type::kind_to_string(kinds.at(Key::object(8, 0))), "s\"object_stream\"");
  EXPECT_EQ(type::kind_to_string(kinds.at(Key::object(11, 0))), "s\"xref_stream\"");
  // Objects 1 to 4 plus the streams 7, 8 and 11; object 9 is still unreferenced and gets no type.
  EXPECT_EQ(kinds.size(), 7u);
  // The trailing space keeps a search for 1 from matching 11, and the leading text keeps it from
  // matching the remaining count.
  const auto at = [&trace](const std::string& key) {
    return trace.find("checking object : " + key + " ");
  };
  EXPECT_LT(at("11"), at("8"));
  EXPECT_LT(at("8"), at("7"));
  // The streams are popped before the catalog, so they were pushed after the trailer's references.
  EXPECT_LT(at("7"), at("1"));
  // Searching from one character past the first match finds only a second check of object 8, which
  // must not exist.
  EXPECT_EQ(trace.find("checking object : 8 ", at("8") + 1), std::string::npos);
}

TEST(Typechecker, DumpFile) {
  const testing::TempDir tmp;
  const std::string path = tmp.path() + "/types.txt";
  Typemap kinds;
  // A generation other than zero is printed in brackets after the number, as in 12 [1].
  kinds.emplace(Key::object(12, 1), kinds::Int{});
  typechecker::dump(kinds, 3, path);
  EXPECT_EQ(testing::read_file(path),
            "12 [1] : int\n\n# of objects of known type : 1 / 3\n\nint : 1\n");
  // The parent directory does not exist, so the file cannot be opened.
  EXPECT_THROW(typechecker::dump(kinds, 3, tmp.path() + "/no/such/dir"), FileError);
}

TEST(Typechecker, LoadsTheModel) {
  // A newly loaded model must hold definitions only: no inferred types, no queued work, and no
  // incomplete mark left from loading.
  const TypeContext ctx = typechecker::init();
  EXPECT_TRUE(ctx.pool.aliases.contains("trailer"));
  EXPECT_TRUE(ctx.pool.aliases.contains("stream_objstm"));
  EXPECT_TRUE(ctx.pool.aliases.contains("stream_xrefstm"));
  EXPECT_TRUE(ctx.known().empty());
  EXPECT_TRUE(ctx.work_empty());
  EXPECT_FALSE(ctx.incomplete());
}

// The trailer's encryption dictionary, read and checked by the security handler, is accepted as
// it is.
TEST(Typechecker, EncryptionDictionaryOfTheModel) {
  TypeContext ctx = typechecker::init();
  // Only three entries are given, so the class must not insist on others such as the password
  // hashes.
  const Directobject encrypt =
      dict_object({{"Filter", name("Standard")}, {"V", integer(2)}, {"R", integer(3)}});
  EXPECT_EQ(type::type_to_string(checkobjecttype::check_object_direct(
                ctx, encrypt, type_class("encrypt"), errors::make_ctxt_key(Key::object(5, 0)))),
            "c\"encrypt\"");
}

// Outline items told apart by /Dest, nested directly 300 deep by a hostile file: each level is
// checked once (twice per level would take 2^300 steps).
TEST(Typechecker, DeepOutlineItemsOfTheModel) {
  TypeContext ctx = typechecker::init();
  // The innermost item has no /Dest; the loop wraps it from the inside out, giving 301 levels in
  // all.
  Directobject o = dict_object({{"Title", testing::str("t")}, {"Parent", ref(1)}});
  for (int i = 0; i < 300; ++i) {
    Dictionary d = dict({{"Title", testing::str("t")}, {"Parent", ref(1)}, {"Dest", name("d")}});
    // Moving the inner item avoids copying an ever deeper tree; o is assigned again on the next
    // line before it is reused.
    directobject::dict_set(d, "First", std::move(o));
    o = Directobject{std::move(d)};
  }
  // The alias covers several item classes, and /Dest on the outermost level selects
  // outlineitem_dest. No document is passed, so the /Parent references are not resolved here.
  EXPECT_EQ(
      type::type_to_string(checkobjecttype::check_object_direct(
          ctx, o, type_alias("outlineitem", false), errors::make_ctxt_key(Key::object(2, 0)))),
      "c\"outlineitem_dest\"");
}

}  // namespace
}  // namespace morvane
