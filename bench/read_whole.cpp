// One whole read of a file in a process of its own, every stream decoded (relaxed), for the
// side-by-side timings of bench/reading_vs_peers.sh: `morvane_read FILE` prints the count of
// objects and of decoded streams, and exits with 2 on a recognised failure.
#include <cstdio>
#include <string>

#include "file/file.hpp"
#include "params/params.hpp"

int main(int argc, char** argv) {
  using namespace morvane;  // NOLINT(google-build-using-namespace)
  if (argc != 2) {
    std::fputs("usage: morvane_read FILE\n", stderr);
    return 1;
  }
  global.decode_streams = true;
  global.relax_streams = true;
  return errors::catch_([] { return 2; },
                        [&] {
                          Stats stats = stats::create();
                          const Document doc = file::parse_file(argv[1], stats);
                          size_t decoded = 0;
                          for (const auto& [k, o] : doc.objects) {
                            const Pdfstream* s = o.stream();
                            decoded += s != nullptr && s->is_decoded() ? 1 : 0;
                          }
                          std::printf("%zu objects, %zu streams decoded\n", doc.objects.size(),
                                      decoded);
                          return 0;
                        });
}
