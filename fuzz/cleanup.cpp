// The round trip of `cleanup`: whatever reads is rewritten, and the copy must read back with every
// object the rewrite put in it. The rewrite numbers the reachable objects 1..n and declares
// Size n + 1 in its trailer, so the copy read back holds exactly Size - 1 objects, all in use.
// Anything else (a copy that does not read, a lost or extra object) traps. An input of odd length
// also merges the content streams of each page; one whose length is 2 or 3 modulo 4 is written
// packed into object streams, whose numbers and the cross-reference stream's follow the objects'
// (so the count still holds).
#include "data/dictops.hpp"
#include "file/cleanup.hpp"
#include "file/file.hpp"
#include "fuzz/fuzz.hpp"
#include "params/openfile.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace morvane;
  static const fuzz::Tempfile in("cleanup-in.pdf");
  static const fuzz::Tempfile out("cleanup-out.pdf");
  fuzz::reset_params();
  global.merge_content_streams = size % 2 == 1;
  global.object_streams = size % 4 >= 2;
  openfile::write_file(in.path(), fuzz::view(data, size));
  ::unlink(out.path().c_str());
  bool written = false;
  fuzz::guarded([&] {
    file::cleanup(in.path(), out.path());
    written = true;
  });
  if (!written) {
    return 0;
  }
  fuzz::reset_params();
  try {
    Stats stats = stats::create();
    const Document doc = file::parse_file(out.path(), stats);
    const Directobject& size_entry = directobject::dict_find(document::main_trailer(doc), "Size");
    const Int* declared = size_entry.as<Int>();
    if (declared == nullptr ||
        static_cast<int64_t>(doc.objects.size()) != declared->value.value() - 1 ||
        stats.has_free_objects) {
      __builtin_trap();
    }
  } catch (const Error& e) {
    errors::write_stderr("the cleaned copy does not read back: " + e.render());
    __builtin_trap();
  }
  return 0;
}
