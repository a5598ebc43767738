// The packing writer, read back by our own reader: the same objects come back, each where the
// cross-reference stream says (packed, or on its own for streams, other generations and the
// encryption dictionary), with the layout that other readers depend on.
#include "data/objstmwriter.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "file/file.hpp"
#include "params/params.hpp"
#include "stats/stats.hpp"
#include "stream/zlib.hpp"
#include "support/objects.hpp"

namespace morvane {
namespace {

using namespace testing;  // NOLINT(google-build-using-namespace)

void put(Document& doc, const Key& k, Directobject o) {
  document::set(doc, k, indirectobject::make_direct(std::move(o)));
}

void put(Document& doc, int64_t n, Directobject o) {
  put(doc, Key::object(n, 0), std::move(o));
}

InputFile in_memory(std::shared_ptr<const std::string> bytes) {
  return InputFile("packed.pdf", *bytes, bytes);
}

// The document and the cross-reference table that our reader finds in the bytes, read with the
// default parameters.
struct ReadBack {
  Document doc;
  XrefTable table;
};

ReadBack read_back(const std::string& pdf) {
  const Params saved = global;
  global = params::create();
  const InputFile input = in_memory(std::make_shared<const std::string>(pdf));
  Stats stats = stats::create();
  ReadBack r{file::parse_input(input, stats), {}};
  Stats again = stats::create();
  r.table = file::parse_until_xref(input, again).table;
  global = saved;
  return r;
}

XrefEntry entry(const XrefTable& table, int64_t num, int64_t gen = 0) {
  return xref::find(table, Key::object(num, gen), "missing");
}

// The decoded content of the object stream with the given number.
std::string objstm_content(const Document& doc, int64_t num) {
  const Pdfstream* s = doc.objects.at(Key::object(num, 0)).stream();
  return s == nullptr ? "" : *zlib::decode(s->encoded());
}

// A small document as cleanup leaves it: numbered from 1, every kind of value.
Document small_document() {
  Document doc;
  doc.trailers.push_back(dict({{"Root", ref(1)},
                               {"Info", ref(9)},
                               {"ID", array({str("ab"), str("cd")})},
                               {"Size", integer(10)}}));
  put(doc, 1, dict_object({{"Type", name("Catalog")}, {"Pages", ref(2)}}));
  put(doc, 2, dict_object({{"Type", name("Pages")}, {"Kids", array({})}, {"Count", integer(0)}}));
  put(doc, 3, integer(5));
  put(doc, 4, name("A"));
  put(doc, 5, name("B"));
  put(doc, 6, integer(7));
  document::set(doc, Key::object(7, 0),
                indirectobject::make_stream(pdfstream::make_contents("q Q", {}, "FlateDecode")));
  put(doc, 8, array({ref(7), Directobject{Real{"-.5"}}, Directobject{Bool{true}}, str("(x)")}));
  put(doc, 9, dict_object({{"Title", str("t")}}));
  return doc;
}

TEST(Objstmwriter, ReadsBackTheSameObjects) {
  const Document doc = small_document();
  const std::string pdf = objstmwriter::print_pdf(doc);
  EXPECT_TRUE(pdf.starts_with(document::kPdfHeader));
  const ReadBack back = read_back(pdf);
  // The nine objects, then object stream 10 and cross-reference stream 11.
  ASSERT_EQ(back.doc.objects.size(), 11U);
  for (const auto& [k, o] : doc.objects) {
    ASSERT_TRUE(back.doc.objects.contains(k)) << key::to_string(k);
    EXPECT_EQ(back.doc.objects.at(k), o) << key::to_string(k);
  }
  EXPECT_EQ(back.doc.stms.at(Key::object(10, 0)), SpecialStream::ObjStm);
  EXPECT_EQ(back.doc.stms.at(Key::object(11, 0)), SpecialStream::XrefStm);
  for (int64_t n = 1; n <= 9; ++n) {
    const XrefEntry e = entry(back.table, n);
    if (n == 7) {
      EXPECT_EQ(e.kind, XrefKind{InUse{}});
    } else {
      EXPECT_EQ(e.kind, XrefKind{Compressed{BoundedInt::of_int(10)}}) << n;
      EXPECT_EQ(e.offset.value(), n < 7 ? n - 1 : n - 2) << n;
    }
  }
  EXPECT_EQ(entry(back.table, 0).kind, XrefKind{Free{}});
  // The trailer's entries, in the cross-reference stream's dictionary.
  const Dictionary& trailer = document::main_trailer(back.doc);
  for (const char* k : {"Root", "Info", "ID"}) {
    EXPECT_EQ(directobject::dict_find(trailer, k), directobject::dict_find(doc.trailers.front(), k))
        << k;
  }
  EXPECT_EQ(directobject::dict_find(trailer, "Size"), integer(12));
  EXPECT_EQ(directobject::dict_find(trailer, "Type"), name("XRef"));
  EXPECT_FALSE(trailer.contains("Index"));
  // One byte for the type, one for the index; the offsets decide the middle width.
  const Array* w = directobject::dict_find(trailer, "W").as<Array>();
  ASSERT_TRUE(w != nullptr && w->items.size() == 3);
  EXPECT_EQ(w->items[0], integer(1));
  EXPECT_EQ(w->items[2], integer(1));
  const int64_t columns = 2 + w->items[1].as<Int>()->value.value();
  EXPECT_EQ(directobject::dict_find(trailer, "DecodeParms"),
            dict_object({{"Predictor", integer(12)}, {"Columns", integer(columns)}}));
  // startxref names the cross-reference stream.
  const size_t at = pdf.rfind("startxref\n");
  const std::string offset = pdf.substr(at + 10, pdf.size() - 6 - (at + 10));
  EXPECT_TRUE(pdf.substr(std::stoul(offset)).starts_with("11 0 obj<<")) << offset;
  EXPECT_TRUE(pdf.ends_with("\n%%EOF"));
  // The same document gives the same bytes.
  EXPECT_EQ(objstmwriter::print_pdf(doc), pdf);
}

TEST(Objstmwriter, SeparatesOnlyTokensThatWouldRunTogether) {
  Document doc;
  doc.trailers.push_back(dict({{"Root", ref(1)}}));
  put(doc, 1, integer(5));
  put(doc, 2, name("A"));
  put(doc, 3, name("B"));
  put(doc, 4, integer(7));
  put(doc, 5, array({}));
  put(doc, 6, str("s"));
  put(doc, 7, ref(1));
  const std::string pdf = objstmwriter::print_pdf(doc);
  const ReadBack back = read_back(pdf);
  EXPECT_EQ(objstm_content(back.doc, 8), "1 0 2 1 3 3 4 6 5 7 6 9 7 12\n5/A/B 7[](s)1 0 R");
  const Dictionary& d = back.doc.objects.at(Key::object(8, 0)).stream()->dictionary();
  EXPECT_EQ(directobject::dict_find(d, "N"), integer(7));
  EXPECT_EQ(directobject::dict_find(d, "First"), integer(29));
  for (const auto& [k, o] : doc.objects) {
    EXPECT_EQ(back.doc.objects.at(k), o) << key::to_string(k);
  }
}

TEST(Objstmwriter, KeepsWhatMayNotBePackedOnItsOwn) {
  // Gaps in the numbers, a second generation, and an encryption dictionary (which cleanup never
  // leaves, but which must stay out of object streams all the same).
  Document doc;
  doc.trailers.push_back(dict({{"Root", ref(2)}, {"Prev", integer(99)}}));
  put(doc, 2, dict_object({{"Type", name("Catalog")}, {"X", ref(3, 1)}}));
  put(doc, Key::object(3, 1), dict_object({{"Y", integer(1)}}));
  put(doc, 7, integer(8));
  const std::string pdf = objstmwriter::print_pdf(doc);
  EXPECT_NE(pdf.find("3 1 obj<</Y 1>>endobj\n"), std::string::npos);
  const ReadBack back = read_back(pdf);
  EXPECT_EQ(back.doc.objects.size(), 5U);
  EXPECT_EQ(back.doc.objects.at(Key::object(3, 1)), doc.objects.at(Key::object(3, 1)));
  EXPECT_EQ(entry(back.table, 3, 1).kind, XrefKind{InUse{}});
  EXPECT_EQ(entry(back.table, 7).kind, XrefKind{Compressed{BoundedInt::of_int(8)}});
  const Dictionary& trailer = document::main_trailer(back.doc);
  EXPECT_EQ(directobject::dict_find(trailer, "Index"),
            array({integer(0), integer(1), integer(2), integer(2), integer(7), integer(3)}));
  EXPECT_EQ(directobject::dict_find(trailer, "Size"), integer(10));
  EXPECT_FALSE(trailer.contains("Prev"));

  doc.trailers.front() = dict({{"Root", ref(2)}, {"Encrypt", ref(7)}});
  EXPECT_NE(objstmwriter::print_pdf(doc).find("7 0 obj 8 endobj\n"), std::string::npos);
}

TEST(Objstmwriter, ClosesStreamsByCountAndBySize) {
  Document doc;
  doc.trailers.push_back(dict({{"Root", ref(1)}}));
  const int64_t n = static_cast<int64_t>(objstmwriter::kObjectsPerStream) * 2 + 10;
  for (int64_t i = 1; i <= n; ++i) {
    put(doc, i, array({integer(i)}));
  }
  // One large object closes its stream at once.
  put(doc, n + 1, str(std::string(objstmwriter::kBytesPerStream, 'x')));
  put(doc, n + 2, integer(0));
  const ReadBack back = read_back(objstmwriter::print_pdf(doc));
  const auto stream_of = [&](int64_t num) {
    return std::get<Compressed>(entry(back.table, num).kind).stream.value();
  };
  EXPECT_EQ(stream_of(1), n + 3);
  EXPECT_EQ(stream_of(static_cast<int64_t>(objstmwriter::kObjectsPerStream)), n + 3);
  EXPECT_EQ(stream_of(static_cast<int64_t>(objstmwriter::kObjectsPerStream) + 1), n + 4);
  EXPECT_EQ(stream_of(n), n + 5);
  EXPECT_EQ(stream_of(n + 1), n + 5);
  EXPECT_EQ(stream_of(n + 2), n + 6);
  EXPECT_EQ(entry(back.table, n + 2).offset.value(), 0);
  EXPECT_EQ(back.doc.objects.size(), static_cast<size_t>(n + 2 + 4 + 1));
  for (const auto& [k, o] : doc.objects) {
    EXPECT_EQ(back.doc.objects.at(k), o) << key::to_string(k);
  }
}

TEST(Objstmwriter, RefusesWhatAStreamCannotIndex) {
  EXPECT_THROW(objstmwriter::print_pdf(document::create()), UnexpectedError);
  Document doc;
  doc.trailers.push_back(dict({}));
  put(doc, Key::object(4, 0), integer(1));
  put(doc, Key::object(4, 2), integer(2));
  EXPECT_THROW(objstmwriter::print_pdf(doc), UnexpectedError);
  Document zero;
  zero.trailers.push_back(dict({}));
  put(zero, 0, integer(1));
  EXPECT_THROW(objstmwriter::print_pdf(zero), UnexpectedError);
  // Nothing but the trailer: one cross-reference stream, object 1.
  Document empty;
  empty.trailers.push_back(dict({}));
  const ReadBack back = read_back(objstmwriter::print_pdf(empty));
  EXPECT_EQ(back.doc.objects.size(), 1U);
  EXPECT_EQ(directobject::dict_find(document::main_trailer(back.doc), "Size"), integer(2));
}

}  // namespace
}  // namespace morvane
