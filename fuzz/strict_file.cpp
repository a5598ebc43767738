// The strict whole-file grammar and the checks that follow it, as `--strict` runs them.
#include "fuzz/fuzz.hpp"
#include "parser/strictparser.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace morvane;
  fuzz::reset_params();
  fuzz::guarded([&] {
    StrictFile f = strictparser::parse_file(fuzz::view(data, size));
    strictparser::check_objects(f.document);
    (void)document::print(f.document);
  });
  return 0;
}
