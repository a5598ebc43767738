// Type inference over a document read from the bytes as the whole-document read does it (relaxed,
// streams decoded), then the type dump.
#include "file/file.hpp"
#include "fuzz/fuzz.hpp"
#include "fuzz/model.hpp"
#include "type/typechecker.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace morvane;
  fuzz::reset_params();
  const TypeContext& ctx = fuzz::model();
  global.relax_streams = true;
  global.decode_streams = true;
  const InputFile input("fuzz", fuzz::view(data, size), nullptr);
  fuzz::guarded([&] {
    Stats stats = stats::create();
    const Document doc = file::parse_input(input, stats);
    const Typemap types = typechecker::check_with(ctx, doc, stats);
    (void)typechecker::dump_to_string(types, static_cast<int64_t>(doc.objects.size()));
  });
  return 0;
}
