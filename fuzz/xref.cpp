// Cross-reference reading from startxref: the header, the backwards search, textual sections and
// cross-reference streams, and the XRefStm and Prev chain; then the listing of the table.
#include "data/objectprint.hpp"
#include "file/file.hpp"
#include "fuzz/fuzz.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace morvane;
  fuzz::reset_params();
  global.ignore_crypt = true;
  // The other branch of the header check and of the xref-stream entries, on a quarter of inputs.
  global.allow_invalid_version = size % 2 == 0;
  global.xref_stream_default_zero = size % 4 < 2;
  const InputFile input("fuzz", fuzz::view(data, size), nullptr);
  fuzz::guarded([&] {
    Stats stats = stats::create();
    XrefResult r = file::parse_until_xref(input, stats);
    (void)xref::to_string(r.table);
    for (const Dictionary& t : r.document.trailers) {
      (void)directobject::dict_to_string(t);
    }
  });
  return 0;
}
