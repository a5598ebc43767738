// Type inference over a document read from the bytes as the whole-document read does it (relaxed,
// streams decoded), then the type dump. A faulty definition of the PDF model is an
// UnexpectedError like a bad input's failures, so the model is checked once, apart, before any
// input: a failure there stops the fuzzer at once.
#include <cstdlib>

#include "file/file.hpp"
#include "fuzz/fuzz.hpp"
#include "type/typechecker.hpp"

namespace {

const morvane::TypeContext& model() {
  static const morvane::TypeContext ctx = [] {
    try {
      return morvane::typechecker::init();
    } catch (...) {
      std::abort();
    }
  }();
  return ctx;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace morvane;
  fuzz::reset_params();
  const TypeContext& ctx = model();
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
