// The relaxed object grammar at an offset. A first byte below 6 picks one entry (indirect object,
// one object, endstream, trailer dictionary, object-stream header, hole) for the rest of the
// input, read at an offset given by the second byte; any other input is taken as a file, read as
// an indirect object at each of its first line starts and as a trailer after "trailer".
#include <array>

#include "data/dictops.hpp"
#include "data/objectprint.hpp"
#include "fuzz/fuzz.hpp"
#include "parser/relaxed/parser.hpp"

namespace morvane {
namespace {

constexpr size_t kMaxStarts = 64;

Ctxt at(int64_t offset) {
  return errors::make_ctxt_pos(errors::make_pos_file(BoundedInt::of_int64(offset)));
}

void one_entry(uint8_t entry, std::string_view in, int64_t base) {
  const BoundedInt b = BoundedInt::of_int64(base);
  fuzz::guarded([&] {
    switch (entry) {
      case 0:
        parser::indirectobj(in, b, at(base));
        break;
      case 1:
        parser::one_object(in, b, at(base));
        break;
      case 2:
        parser::endstream(in, b, at(base));
        break;
      case 3:
        parser::trailerdict(in, b, at(base));
        break;
      case 4:
        parser::intpair_list(in, b, at(base));
        break;
      default:
        parser::hole(in, b, at(base));
        break;
    }
  });
}

void as_file(std::string_view file) {
  size_t starts = 0;
  for (size_t i = 0; i < file.size() && starts < kMaxStarts; ++i) {
    if (i != 0 && file[i - 1] != '\n' && file[i - 1] != '\r') {
      continue;
    }
    ++starts;
    const auto off = static_cast<int64_t>(i);
    fuzz::guarded([&] {
      const parser::Indirect o =
          parser::indirectobj(file.substr(i), BoundedInt::of_int64(off), at(off));
      (void)key::to_string(o.key);
      if (const auto* d = std::get_if<Directobject>(&o.value)) {
        (void)directobject::to_string(*d);
      } else if (const auto* s = std::get_if<parser::StreamStart>(&o.value)) {
        // The stream's end as its Length says, when it is a direct integer within the input.
        const Directobject& len = directobject::dict_find(s->dictionary, "Length");
        if (const Int* n = len.as<Int>()) {
          const int64_t end = s->data.value() + n->value.value();
          if (n->value.value() >= 0 && end <= static_cast<int64_t>(file.size())) {
            parser::endstream(file.substr(static_cast<size_t>(end)), BoundedInt::of_int64(end),
                              at(end));
          }
        }
      }
    });
  }
  constexpr std::string_view kTrailer = "trailer";
  size_t from = 0;
  for (size_t n = 0; n < 8; ++n) {
    const size_t t = file.find(kTrailer, from);
    if (t == std::string_view::npos) {
      break;
    }
    from = t + kTrailer.size();
    const auto off = static_cast<int64_t>(from);
    fuzz::guarded(
        [&] { parser::trailerdict(file.substr(from), BoundedInt::of_int64(off), at(off)); });
  }
}

}  // namespace
}  // namespace morvane

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace morvane;
  fuzz::reset_params();
  const std::string_view in = fuzz::view(data, size);
  if (size >= 2 && data[0] < 6) {
    one_entry(data[0], in.substr(2), data[1]);
  } else {
    as_file(in);
  }
  return 0;
}
