// The whole reading pipeline on a file's bytes, as the `xref`, `trailer` and `object` commands and
// the whole-document read run it: the chain and the decryption set-up, every declared object
// fetched and its stream decoded, then the relaxed read of the whole document with its overlap
// check. The extraction pipeline goes beside it once it exists.
#include "data/objectprint.hpp"
#include "file/file.hpp"
#include "fuzz/fuzz.hpp"
#include "parser/relaxed/fetch.hpp"
#include "parser/relaxed/fetchcomp.hpp"

namespace morvane {
namespace {

constexpr int kMaxObjects = 256;

// What `object` does for each key, on one reading of the chain.
void objects(const InputFile& input) {
  Stats stats = stats::create();
  XrefResult r = file::parse_until_xref(input, stats);
  (void)xref::to_string(r.table);
  for (const Dictionary& t : r.document.trailers) {
    (void)directobject::dict_to_string(t);
  }
  FetchContext fc = fetchcommon::make_context(input.bytes(), r.length, r.table, r.intervals,
                                              r.document, input.owner());
  int n = 0;
  xref::iter(
      [&](const Key& k, const auto& entries) {
        if (++n > kMaxObjects || !k.is_object() || entries.empty()) {
          return;
        }
        const XrefEntry& e = entries.front();
        fuzz::guarded([&] {
          Indirectobject o;
          if (std::holds_alternative<InUse>(e.kind)) {
            o = fetch::fetchobject(k, e.offset, fc);
          } else if (const auto* c = std::get_if<Compressed>(&e.kind)) {
            o = fetchcomp::fetchcompressed(k, c->stream, e.offset, fc);
          } else {
            return;
          }
          o = file::objdecodestream(k, std::move(o));
          (void)indirectobject::to_string(o);
        });
      },
      r.table);
}

}  // namespace
}  // namespace morvane

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace morvane;
  fuzz::reset_params();
  global.relax_streams = true;
  global.expand_streams = true;
  const InputFile input("fuzz", fuzz::view(data, size), nullptr);
  fuzz::guarded([&] { objects(input); });
  fuzz::guarded([&] {
    global.decode_streams = true;
    Stats stats = stats::create();
    (void)document::print(file::parse_nonstrict(input, stats));
  });
  return 0;
}
