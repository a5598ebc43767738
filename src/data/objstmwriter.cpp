#include "data/objstmwriter.hpp"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "data/dictops.hpp"
#include "data/objectprint.hpp"
#include "stream/predictor.hpp"
#include "stream/zlib.hpp"
#include "util/errors.hpp"

namespace morvane::objstmwriter {

namespace {

Directobject int_object(int64_t v) {
  return Directobject{Int{BoundedInt::of_int64(v)}};
}

Directobject name_object(std::string n) {
  return Directobject{Name{std::move(n)}};
}

// One record of the cross-reference stream, for object number `num`.
struct XrefRecord {
  int64_t num = 0;
  uint8_t type = 0;     // 0 free, 1 in use, 2 compressed
  uint64_t field2 = 0;  // the offset, or the number of the object stream
  uint64_t field3 = 0;  // the generation, or the index in the object stream
};

// The objects gathered for one object stream, as the pairs of its header (number and offset)
// and the text of the objects.
class Batch {
 public:
  bool empty() const { return count_ == 0; }

  bool full() const { return count_ >= kObjectsPerStream || body_.size() >= kBytesPerStream; }

  // Adds the object with number num; answers its index in the stream.
  uint64_t add(int64_t num, const Directobject& o) {
    // Only a neighbour that would run into this object's first token needs a separator.
    if (space_after_ && directobject::need_space_before(o)) {
      body_ += ' ';
    }
    if (count_ > 0) {
      header_ += ' ';
    }
    header_ += std::to_string(num);
    header_ += ' ';
    header_ += std::to_string(body_.size());
    directobject::to_pdf_impl(body_, o);
    space_after_ = directobject::need_space_after(o);
    return count_++;
  }

  // The object stream of what was gathered, Flate-compressed; the batch starts again empty.
  Indirectobject finish() {
    // A line feed keeps the header's last number from running into a first object that starts
    // with a digit, for readers that tokenize on.
    header_ += '\n';
    const size_t first = header_.size();
    zlib::Encoder encoder;
    encoder.add(header_);
    encoder.add(body_);
    std::string data = std::move(encoder).finish();
    Dictionary d;
    d.set("Type", name_object("ObjStm"));
    d.set("N", int_object(static_cast<int64_t>(count_)));
    d.set("First", int_object(static_cast<int64_t>(first)));
    d.set("Filter", name_object("FlateDecode"));
    d.set("Length", int_object(static_cast<int64_t>(data.size())));
    header_.clear();
    body_.clear();
    count_ = 0;
    space_after_ = false;
    return indirectobject::make_stream(Pdfstream(std::move(d), std::move(data)));
  }

 private:
  std::string header_;
  std::string body_;
  uint64_t count_ = 0;
  bool space_after_ = false;
};

// Bytes needed to write v big-endian, at least one.
int width(uint64_t v) {
  int w = 1;
  while (w < 8 && (v >> (8 * w)) != 0) {
    ++w;
  }
  return w;
}

void put_be(std::string& out, uint64_t v, int w) {
  for (int shift = 8 * (w - 1); shift >= 0; shift -= 8) {
    out += static_cast<char>((v >> shift) & 0xFF);
  }
}

// The cross-reference stream of the records, sorted by number, with the trailer's entries; the
// numbers present may have gaps, which the Index entry skips.
Indirectobject xref_stream(const std::vector<XrefRecord>& records, const Dictionary& trailer) {
  uint64_t max2 = 0;
  uint64_t max3 = 0;
  for (const XrefRecord& r : records) {
    max2 = std::max(max2, r.field2);
    max3 = std::max(max3, r.field3);
  }
  const int w2 = width(max2);
  const int w3 = width(max3);
  std::string rows;
  Array index;
  int64_t run_start = 0;
  for (size_t i = 0; i < records.size(); ++i) {
    const XrefRecord& r = records[i];
    rows += static_cast<char>(r.type);
    put_be(rows, r.field2, w2);
    put_be(rows, r.field3, w3);
    if (i + 1 == records.size() || records[i + 1].num != r.num + 1) {
      index.items.push_back(int_object(run_start));
      index.items.push_back(int_object(r.num + 1 - run_start));
      if (i + 1 < records.size()) {
        run_start = records[i + 1].num;
      }
    }
  }
  const auto columns = static_cast<size_t>(1 + w2 + w3);
  std::string data = zlib::encode(predictor::encode_png_up(rows, columns));
  Dictionary d = trailer;
  for (const char* stale : {"Prev", "XRefStm"}) {
    d.set(stale, Directobject{Null{}});
  }
  d.set("Type", name_object("XRef"));
  d.set("Size", int_object(records.back().num + 1));
  d.set("W", Directobject{Array{{int_object(1), int_object(w2), int_object(w3)}}});
  // A single run from 0 is the default.
  d.set("Index", index.items.size() == 2 ? Directobject{Null{}} : Directobject{std::move(index)});
  d.set("Filter", name_object("FlateDecode"));
  Dictionary parms;
  parms.set("Predictor", int_object(12));
  parms.set("Columns", int_object(static_cast<int64_t>(columns)));
  d.set("DecodeParms", Directobject{std::move(parms)});
  d.set("Length", int_object(static_cast<int64_t>(data.size())));
  return indirectobject::make_stream(Pdfstream(std::move(d), std::move(data)));
}

}  // namespace

void print_pdf(const document::Sink& sink, const Document& doc) {
  const Dictionary& trailer = document::main_trailer(doc);
  std::optional<Key> encrypt;
  if (const Reference* r = directobject::dict_find(trailer, "Encrypt").as<Reference>()) {
    encrypt = r->key;
  }
  int64_t next = document::max_objnum(doc).value() + 1;
  document::PdfOutput out(sink);
  out.append(document::kPdfHeader);
  std::vector<XrefRecord> records = {XrefRecord{}};
  Batch batch;
  int64_t batch_num = 0;
  const auto close_batch = [&] {
    records.push_back({batch_num, 1, out.position(), 0});
    out.object(Key::object(batch_num, 0), batch.finish());
  };
  int64_t last_num = 0;  // the free entry 0 comes first
  for (const auto& [k, o] : doc.objects) {
    if (k.num <= last_num) {
      throw UnexpectedError("Cannot write object " + key::to_string(k) +
                            " in a cross-reference stream: its number is taken");
    }
    last_num = k.num;
    const Directobject* d = o.direct();
    if (d == nullptr || k.gen != 0 || k == encrypt) {
      records.push_back({k.num, 1, out.position(), static_cast<uint64_t>(k.gen)});
      out.object(k, o);
      continue;
    }
    if (batch.empty()) {
      batch_num = next++;
    }
    records.push_back({k.num, 2, static_cast<uint64_t>(batch_num), batch.add(k.num, *d)});
    if (batch.full()) {
      close_batch();
    }
  }
  if (!batch.empty()) {
    close_batch();
  }
  const int64_t xref_num = next;
  const uint64_t xref_offset = out.position();
  records.push_back({xref_num, 1, xref_offset, 0});
  // The object streams were numbered after every object of the document, but written between
  // them.
  std::stable_sort(records.begin(), records.end(),
                   [](const XrefRecord& a, const XrefRecord& b) { return a.num < b.num; });
  out.object(Key::object(xref_num, 0), xref_stream(records, trailer));
  out.end(xref_offset);
}

std::string print_pdf(const Document& doc) {
  std::string out;
  print_pdf([&out](std::string_view bytes) { out += bytes; }, doc);
  return out;
}

}  // namespace morvane::objstmwriter
