/*
 * Builds small documents in memory, merges the content streams of their pages with
 * cleanupcs::cleanup, and checks the objects and messages left behind. Helpers store and read
 * objects by number, and three_pages gives the page tree that several tests change in one place
 * before the merge. A fault in one page is printed and the walk goes on; a fault in the catalog or
 * in the tree itself is thrown as an Error, which the tests render. New streams are numbered from
 * the largest object number up, so adding an object with a larger number to three_pages shifts the
 * expected references.
 */
#include "tools/cleanupcs.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/dictops.hpp"
#include "support/fixtures.hpp"
#include "support/objects.hpp"

namespace morvane {
namespace {

using namespace morvane::testing;

void put(Document& doc, int64_t n, Directobject o) {
  document::set(doc, Key::object(n, 0), indirectobject::make_direct(std::move(o)));
}

// The content is given decoded and stored encoded by the filter named: object 12 holds hexadecimal
// digits but reads back as "0 0 m".
void put_stream(Document& doc, int64_t n, const std::string& content,
                const std::string& filter = "") {
  document::set(doc, Key::object(n, 0),
                indirectobject::make_stream(pdfstream::make_contents(content, {}, filter)));
}

// Works for an object stored directly as a dictionary: at throws on a missing number, and the
// pointers are not tested. The reference points into the document, so a caller that needs the old
// entries after a change takes a copy.
const Dictionary& dict_of(const Document& doc, int64_t n) {
  return *doc.objects.at(Key::object(n, 0)).direct()->as<Dictionary>();
}

// The decoded content of stream n, decoded here from its stored bytes.
std::string content_of(const Document& doc, int64_t n) {
  const Pdfstream& s = *doc.objects.at(Key::object(n, 0)).stream();
  // A new stream made from the dictionary and the encoded bytes alone shows that the two agree,
  // whatever decoded content the stored stream may hold.
  Pdfstream fresh(s.dictionary(), std::string(s.encoded()));
  return std::string(pdfstream::get_decoded(fresh, {}));
}

Directobject contents_of(const Document& doc, int64_t page) {
  return directobject::dict_find(dict_of(doc, page), "Contents");
}

// Catalog 1, page root 2 over an intermediate node 3 holding pages 4 and 5, then page 6.
// Page 4 has an array of two streams (7, Flate, and 8), page 5 refers to the array object 9
// holding 10 and 11, page 6 to the single stream 12.
Document three_pages() {
  Document doc;
  doc.trailers.push_back(dict({{"Root", ref(1)}}));
  put(doc, 1, dict_object({{"Type", name("Catalog")}, {"Pages", ref(2)}}));
  put(doc, 2, dict_object({{"Type", name("Pages")}, {"Kids", array({ref(3), ref(6)})}}));
  put(doc, 3, dict_object({{"Type", name("Pages")}, {"Kids", array({ref(4), ref(5)})}}));
  put(doc, 4, dict_object({{"Type", name("Page")}, {"Contents", array({ref(7), ref(8)})}}));
  put(doc, 5, dict_object({{"Type", name("Page")}, {"Contents", ref(9)}}));
  put(doc, 6, dict_object({{"Type", name("Page")}, {"Contents", ref(12)}}));
  put_stream(doc, 7, "q 1 0 0 1 0 0 cm", "FlateDecode");
  put_stream(doc, 8, "Q");
  put(doc, 9, array({ref(10), ref(11)}));
  put_stream(doc, 10, "BT");
  // This content ends with its own line feed, which shows that the merge neither strips it nor
  // adds another: stream 14 reads BT, line feed, ET, line feed.
  put_stream(doc, 11, "ET\n");
  // Object 12 has the largest number in use, so the first merged stream gets 13. Its filter is not
  // Flate, so the merge has to encode the content anew.
  put_stream(doc, 12, "0 0 m", "ASCIIHexDecode");
  return doc;
}

TEST(Cleanupcs, NewStreamsAfterTheLargestNumberInPageOrder) {
  Document doc = three_pages();
  const std::string err = debug_of([&] { cleanupcs::cleanup(doc); });
  // The walk reaches the pages as 4, 5, 6, and the new numbers follow that order; the array of
  // page 4 gives way to a single reference.
  EXPECT_EQ(contents_of(doc, 4), ref(13));
  EXPECT_EQ(contents_of(doc, 5), ref(14));
  EXPECT_EQ(contents_of(doc, 6), ref(15));
  // A line feed between two contents, none before the first or after the last.
  EXPECT_EQ(content_of(doc, 13), "q 1 0 0 1 0 0 cm\nQ");
  EXPECT_EQ(content_of(doc, 14), "BT\nET\n");
  // A single reference still gets a new stream, Flate-encoded.
  EXPECT_EQ(content_of(doc, 15), "0 0 m");
  for (int64_t n : {13, 14, 15}) {
    const Dictionary& d = doc.objects.at(Key::object(n, 0)).stream()->dictionary();
    EXPECT_EQ(directobject::dict_find(d, "Filter"), name("FlateDecode"));
    EXPECT_EQ(directobject::dict_find(d, "Length"),
              integer(static_cast<int64_t>(
                  doc.objects.at(Key::object(n, 0)).stream()->encoded().size())));
  }
  // The old streams stay until renumbering drops them; other entries of the page stay.
  EXPECT_TRUE(doc.objects.contains(Key::object(7, 0)));
  EXPECT_EQ(directobject::dict_find(dict_of(doc, 4), "Type"), name("Page"));
  // Nodes are visited depth first, a parent before its kids: 4 and 5, the kids of node 3, come
  // before 6, the next kid of the root.
  EXPECT_EQ(err,
            "Traversing page tree...\nVisiting root node 2\nVisiting node 3\nVisiting node 4\n"
            "Visiting node 5\nVisiting node 6\nPage tree OK\n");
}

// A lone stream already Flate-encoded without parameters keeps its encoded bytes; with
// parameters it is encoded again from its content.
TEST(Cleanupcs, LoneFlateStreamKeepsItsBytes) {
  Document doc;
  doc.trailers.push_back(dict({{"Root", ref(1)}}));
  put(doc, 1, dict_object({{"Type", name("Catalog")}, {"Pages", ref(2)}}));
  put(doc, 2, dict_object({{"Type", name("Pages")}, {"Kids", array({ref(3), ref(4)})}}));
  put(doc, 3, dict_object({{"Type", name("Page")}, {"Contents", ref(5)}}));
  put(doc, 4, dict_object({{"Type", name("Page")}, {"Contents", array({ref(6)})}}));
  // Stored at level 1: encoding again (level 6) gives other bytes.
  document::set(
      doc, Key::object(5, 0),
      indirectobject::make_stream(pdfstream::make_encoded(dict({{"Filter", name("FlateDecode")}}),
                                                          read_fixture("stream/sample.l1.zlib"))));
  // Predictor 1 means no prediction, so the same bytes decode to the same content as object 5
  // while the dictionary still carries parameters.
  Dictionary with_params = dict({{"Filter", array({name("FlateDecode")})},
                                 {"DecodeParms", dict_object({{"Predictor", integer(1)}})}});
  document::set(
      doc, Key::object(6, 0),
      indirectobject::make_stream(pdfstream::make_encoded(
          with_params, std::string(doc.objects.at(Key::object(5, 0)).stream()->encoded()))));
  debug_of([&] { cleanupcs::cleanup(doc); });
  const std::string_view original = doc.objects.at(Key::object(5, 0)).stream()->encoded();
  // The largest number was 6, so page 3 gets stream 7 and page 4 gets stream 8.
  EXPECT_EQ(doc.objects.at(Key::object(7, 0)).stream()->encoded(), original);
  EXPECT_NE(doc.objects.at(Key::object(8, 0)).stream()->encoded(), original);
  EXPECT_EQ(content_of(doc, 8), content_of(doc, 5));
}

TEST(Cleanupcs, FailingNodesAreSkippedAndTheWalkGoesOn) {
  struct Case {
    const char* name;
    std::function<void(Document&)> change;
    std::string expected;  // standard error; page 6 is merged in every case
  };

  const std::string page_warning = "Warning : Could not cleanup content stream(s) for page";
  // Each change is made to object 4 or to stream 8, which no other page uses, so pages 5 and 6 can
  // be merged in all cases.
  const std::vector<Case> cases = {
      {"annotation in the page tree",
       [](Document& d) {
         put(d, 4, dict_object({{"Type", name("Annot")}}));
       },
       "PDF error : Unexpected /Type in page tree in object 4 !\n" + page_warning +
           " in object 4\n"},
      {"no type",
       [](Document& d) {
         put(d, 4, dict_object({{"Contents", ref(8)}}));
       },
       "PDF error : Type shall be a name in object 4 at entry /Type !\n" + page_warning +
           " in object 4\n"},
      {"type a string",
       [](Document& d) {
         put(d, 4, dict_object({{"Type", str("Page")}}));
       },
       "PDF error : Type shall be a name in object 4 at entry /Type !\n" + page_warning +
           " in object 4\n"},
      {"page without contents",
       [](Document& d) {
         put(d, 4, dict_object({{"Type", name("Page")}}));
       },
       "PDF error : Expected reference or array of references in object 4 at entry /Contents "
       "!\n" +
           page_warning + " in object 4\n"},
      {"contents a direct stream array element",
       [](Document& d) {
         put(d, 4, dict_object({{"Type", name("Page")}, {"Contents", array({integer(1)})}}));
       },
       "PDF error : Expected reference or array of references in object 4 at entry /Contents "
       "!\n" +
           page_warning + " in object 4\n"},
      {"contents not a stream",
       [](Document& d) {
         // Object 8 is a good stream, but object 1 is the catalog, a plain dictionary: one bad
         // reference fails the whole page.
         put(d, 4, dict_object({{"Type", name("Page")}, {"Contents", array({ref(8), ref(1)})}}));
       },
       "PDF error : Content stream shall be a stream in object 1 !\n" + page_warning +
           " in object 4\n"},
      {"contents missing",
       [](Document& d) {
         // The document has no object 99, and the message is the same as for an object that is not
         // a stream.
         put(d, 4, dict_object({{"Type", name("Page")}, {"Contents", ref(99)}}));
       },
       "PDF error : Content stream shall be a stream in object 99 !\n" + page_warning +
           " in object 4\n"},
      {"contents that do not decode",
       [](Document& d) {
         // The bytes "abc" are not zlib data, so the fault appears when the content is decoded,
         // after the reference itself has been accepted.
         document::set(
             d, Key::object(8, 0),
             indirectobject::make_stream(pdfstream::make_encoded(
                 dict({{"Filter", name("FlateDecode")}, {"Length", integer(3)}}), "abc")));
       },
       ""},
      {"merged copy beyond the limit of decoded bytes",
       [](Document& d) {
         // 100 bytes named 11 times: each decoding fits, the merged copy does not.
         put_stream(d, 8, std::string(99, ' ') + "Q");
         // Eleven copies of 100 bytes make at least 1100, above the limit of 1000 set below, while
         // one decoding of 100 stays under it.
         put(d, 4,
             dict_object({{"Type", name("Page")},
                          {"Contents", Directobject{Array{std::vector(11, ref(8))}}}}));
         global.max_decoded_bytes = 1000;
       },
       "PDF error : Decoded streams exceed the limit of 1000 bytes held at once in object 4 !\n" +
           page_warning + " in object 4\n"},
  };
  const Params saved = global;
  for (const Case& c : cases) {
    // Puts back the limit that a case may have lowered, before the next document is built.
    global = saved;
    Document doc = three_pages();
    c.change(doc);
    // A copy, since cleanup may change the object that dict_of points into.
    const Dictionary before = dict_of(doc, 4);
    ::testing::internal::CaptureStderr();
    cleanupcs::cleanup(doc);
    const std::string err = ::testing::internal::GetCapturedStderr();
    if (c.expected.empty()) {
      // The decoder's own message, then the page warning.
      EXPECT_TRUE(err.ends_with(page_warning + " in object 4\n")) << c.name << ": " << err;
    } else {
      EXPECT_EQ(err, c.expected) << c.name;
    }
    // The failing node is left as it was, and numbering goes on with the next page.
    EXPECT_EQ(dict_of(doc, 4), before) << c.name;
    // The failed page used up no number: 13 goes to page 5 and 14 to page 6.
    EXPECT_EQ(contents_of(doc, 5), ref(13)) << c.name;
    EXPECT_EQ(contents_of(doc, 6), ref(14)) << c.name;
  }
  global = saved;
}

TEST(Cleanupcs, FailuresOfTheWholeMerge) {
  struct Case {
    const char* name;
    std::function<void(Document&)> change;
    std::string expected;
  };

  const std::vector<Case> cases = {
      {"no root", [](Document& d) { d.trailers[0] = dict({}); },
       "PDF error : Catalog is mandatory and shall be indirect in object trailer at entry /Root "
       "!\n"},
      {"catalog an integer", [](Document& d) { put(d, 1, integer(1)); },
       "PDF error : Catalog shall be a dictionary in object 1 !\n"},
      {"catalog missing", [](Document& d) { d.objects.erase(Key::object(1, 0)); },
       "PDF error : Catalog shall be a dictionary in object 1 !\n"},
      {"catalog without pages",
       [](Document& d) {
         put(d, 1, dict_object({{"Type", name("Catalog")}}));
       },
       "PDF error : Page root is mandatory and shall be indirect in object 1 at entry /Pages "
       "!\n"},
      {"kids not an array of references",
       [](Document& d) {
         // One direct integer among the kids spoils the whole array, and the walk stops instead of
         // skipping node 3.
         put(d, 3, dict_object({{"Type", name("Pages")}, {"Kids", array({ref(4), integer(5)})}}));
       },
       "PDF error : Graph error : Expected an array of references in object 3 at entry /Kids "
       "!\n"},
  };
  for (const Case& c : cases) {
    Document doc = three_pages();
    c.change(doc);
    std::string err;
    try {
      cleanupcs::cleanup(doc);
    } catch (const Error& e) {
      err = e.render();
    }
    EXPECT_EQ(err, c.expected) << c.name;
  }
}

// Pages merged before the walk fails keep their new contents.
TEST(Cleanupcs, WalkFailureKeepsEarlierPages) {
  Document doc = three_pages();
  // Node 3 is named twice. The walk merges 4, 5 and 6 first, then meets 3 again and reports a
  // cycle, though the node is only repeated and not its own ancestor.
  put(doc, 2, dict_object({{"Type", name("Pages")}, {"Kids", array({ref(3), ref(6), ref(3)})}}));
  std::string err;
  try {
    cleanupcs::cleanup(doc);
  } catch (const Error& e) {
    err = e.render();
  }
  EXPECT_EQ(err, "PDF error : Graph error : Cyclic tree structure in object 3 !\n");
  EXPECT_EQ(contents_of(doc, 4), ref(13));
  EXPECT_EQ(contents_of(doc, 5), ref(14));
  EXPECT_EQ(contents_of(doc, 6), ref(15));
}

}  // namespace
}  // namespace morvane
