// The structure checks (page tree, destination names, outlines) on a document read from the
// bytes, once its type inference has passed, as the full check runs them.
#include "file/file.hpp"
#include "fuzz/fuzz.hpp"
#include "fuzz/model.hpp"
#include "graph/graphchecker.hpp"
#include "type/typechecker.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace morvane;
  fuzz::reset_params();
  const TypeContext& ctx = fuzz::model();
  const InputFile input("fuzz", fuzz::view(data, size), nullptr);
  fuzz::guarded([&] {
    Stats stats = stats::create();
    const Document doc = file::parse_input(input, stats);
    const Typemap types = typechecker::check_with(ctx, doc, stats);
    graphchecker::check(doc, types);
  });
  return 0;
}
