/*
 * Checks how filter names are tallied per stream and how document information is copied from the
 * trailer into the statistics. Small in-memory objects go straight to the extraction functions,
 * which write into a map or Stats owned by the test. Malformed filters must raise an error, while
 * malformed information only leaves fields absent.
 */
#include "file/checking.hpp"

#include <gtest/gtest.h>

#include "support/objects.hpp"

namespace morvane {
namespace {

using namespace testing;  // NOLINT(google-build-using-namespace)

// The body "x" is not valid Flate data, so the counts have to come from the dictionary alone.
Indirectobject stream_with(std::initializer_list<std::pair<std::string, Directobject>> d) {
  return indirectobject::make_stream(pdfstream::make_encoded(dict(d), "x"));
}

TEST(ExtractFilters, CountsEveryNameOfEveryStream) {
  std::map<std::string, int64_t> counts;
  const Key k = Key::object(4, 0);
  file::extract_filters(counts, k, stream_with({}));
  file::extract_filters(counts, k,
                        stream_with({{"Filter", array({name("FlateDecode"), name("A85")})}}));
  file::extract_filters(counts, k, stream_with({{"Filter", name("FlateDecode")}}));
  file::extract_filters(counts, k, stream_with({{"Filter", array({})}}));
  file::extract_filters(counts, k, indirectobject::make_direct(dict_object({})));
  // No filter and an empty array each add one to Raw, the array and the single name give
  // FlateDecode 2, and the non-stream object adds nothing. A85 is counted as spelled.
  EXPECT_EQ(counts, (std::map<std::string, int64_t>{{"A85", 1}, {"FlateDecode", 2}, {"Raw", 2}}));
}

TEST(ExtractFilters, AReferenceIsNotAName) {
  std::map<std::string, int64_t> counts;
  try {
    file::extract_filters(counts, Key::object(4, 0), stream_with({{"Filter", ref(9)}}));
    // Without this, a call that throws nothing would pass the test.
    FAIL() << "no error";
  } catch (const PDFError& e) {
    EXPECT_EQ(e.render(),
              "PDF error : Expected name or array of names in object 4 at entry /Filter !\n");
  }
}

// Callers choose the object numbers, so that ref(1) in a trailer finds object 1; generations are
// all 0.
Document doc_with(std::initializer_list<std::pair<int64_t, Directobject>> objects,
                  Dictionary trailer) {
  Document doc = document::create();
  for (const auto& [n, o] : objects) {
    document::add(doc, Key::object(n, 0), indirectobject::make_direct(o));
  }
  document::add_trailer(doc, std::move(trailer));
  return doc;
}

TEST(ExtractInfo, EachGroupFailsAlone) {
  struct Case {
    const char* what;
    Document doc;
    // In the expectations, nullopt means the field must still be absent after extraction.
    std::optional<std::string> producer;
    std::optional<std::string> creator;
    std::optional<int64_t> encrypt_r;
    std::optional<std::string> id;
  };

  const Case cases[] = {
      {"info through a reference, its strings resolved too",
       doc_with({{1, dict_object({{"Producer", str("p")}, {"Creator", ref(2)}})}, {2, str("c")}},
                dict({{"Info", ref(1)}, {"ID", array({str("a"), str("b")})}})),
       "p", "c", std::nullopt, "a"},
      {"info that is an integer, encryption still read",
       doc_with({}, dict({{"Info", integer(3)}, {"Encrypt", dict_object({{"R", integer(3)}})}})),
       std::nullopt, std::nullopt, 3, std::nullopt},
      {"a wrong entry leaves that field alone absent; an ID of three strings is ignored",
       doc_with({}, dict({{"Info", dict_object({{"Producer", integer(1)}, {"Creator", str("c")}})},
                          {"ID", array({str("a"), str("b"), str("c")})}})),
       std::nullopt, "c", std::nullopt, std::nullopt},
      {"a missing info object", doc_with({}, dict({{"Info", ref(5)}})), std::nullopt, std::nullopt,
       std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Fresh for each case, or the first case's "p" would remain where the second expects no
    // producer.
    Stats s = stats::create();
    file::extract_info(c.doc, s);
    EXPECT_EQ(s.producer, c.producer);
    EXPECT_EQ(s.creator, c.creator);
    EXPECT_EQ(s.encrypt_r, c.encrypt_r);
    EXPECT_EQ(s.document_id, c.id);
  }
}

}  // namespace
}  // namespace morvane
