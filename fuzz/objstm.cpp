// Object-stream extraction and the guarded fetch. The input is the content of object stream 5
// after a 4-byte prefix: N, First (two bytes, least significant first) and flags. The file built
// around it declares objects 1 to 32 compressed in stream 5 at index number - 1, plus entries
// whose stream is not a stream (100) or is undeclared (101); each is fetched, then every reference
// inside it resolved, as `object` and the whole-document read do.
#include <string>

#include "data/objectprint.hpp"
#include "fuzz/fuzz.hpp"
#include "parser/relaxed/fetch.hpp"
#include "parser/relaxed/fetchcomp.hpp"

namespace morvane {
namespace {

constexpr int kDeclared = 32;

void add(XrefTable& t, int num, XrefKind kind, int64_t offset) {
  xref::add(t, key::make_0(BoundedInt::of_int(num)),
            xref::make_value(BoundedInt::of_int64(offset), kind));
}

}  // namespace
}  // namespace morvane

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace morvane;
  fuzz::reset_params();
  if (size < 4) {
    return 0;
  }
  const int n = data[0];
  const int first = data[1] | (data[2] << 8);
  const uint8_t flags = data[3];
  const std::string_view content = fuzz::view(data + 4, size - 4);
  const std::string len = std::to_string(content.size());

  std::string file = "%PDF-1.5\n";
  const auto stm_at = static_cast<int64_t>(file.size());
  file += "5 0 obj\n<< /Type /ObjStm /N " + std::to_string(n) + " /First " + std::to_string(first) +
          " /Length " + ((flags & 1) != 0 ? "6 0 R" : len) + " >>\nstream\n";
  file += content;
  file += "\nendstream\nendobj\n";
  const auto len_at = static_cast<int64_t>(file.size());
  file += "6 0 obj\n" + len + "\nendobj\n";

  XrefTable table = xref::create();
  add(table, 5, InUse{}, stm_at);
  add(table, 6, InUse{}, len_at);
  for (int k = 1; k <= kDeclared; ++k) {
    if (k != 5 && k != 6) {
      add(table, k, Compressed{BoundedInt::of_int(5)}, k - 1);
    }
  }
  add(table, 100, Compressed{BoundedInt::of_int(6)}, 0);
  add(table, 101, Compressed{BoundedInt::of_int(7)}, 0);

  Document doc = document::create();
  Intervals<Key> intervals;
  FetchContext fc = fetchcommon::make_context(
      file, BoundedInt::of_int64(static_cast<int64_t>(file.size())), table, intervals, doc);
  for (const int k : {1, 2, 3, 4, 7, 8, 16, 31, 100, 101}) {
    fuzz::guarded([&] {
      const Key key = key::make_0(BoundedInt::of_int(k));
      const Indirectobject o = fetch::dereference_key(key, fc);
      if (const Directobject* d = o.direct()) {
        (void)directobject::to_string(fetch::dereference_rec(*d, fc));
      }
    });
  }
  return 0;
}
