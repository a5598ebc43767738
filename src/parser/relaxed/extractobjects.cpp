#include "parser/relaxed/extractobjects.hpp"

#include <optional>
#include <vector>

#include "params/params.hpp"
#include "params/print.hpp"
#include "parser/relaxed/fetch.hpp"
#include "parser/relaxed/fetchcomp.hpp"
#include "parser/relaxed/objstmahead.hpp"

namespace morvane::extractobjects {

void parseobjects(std::string_view input, BoundedInt length, const XrefTable& table,
                  Intervals<Key>& intervals, Document& document,
                  std::shared_ptr<const void> input_owner,
                  const std::function<void(int64_t offset)>& after_read) {
  FetchContext fc =
      fetchcommon::make_context(input, length, table, intervals, document, std::move(input_owner));
  // Every object is read: room for all of them, as references lead to them in any order.
  fc.traversal.reserve(table.size());
  document.objects.reserve(table.size());
  // Other cores read the object streams ahead, where nothing they meet would print: without
  // debugging output, and where the parse has no warning to give. An encrypted document's
  // streams are decrypted first, which the workers do not do.
  std::optional<ObjstmAhead> ahead;
  const unsigned workers = global.read_workers.value_or(objstmahead::default_workers());
  if (workers > 0 && fc.input_owner && document.crypto == nullptr && !global.debug &&
      !global.allow_dict_duplicates && !global.allow_nonascii_in_names) {
    std::vector<ObjstmAhead::Job> jobs = ObjstmAhead::jobs_of(table);
    if (jobs.size() > 1) {
      ahead.emplace(input, std::move(jobs), workers);
      fc.ahead = &*ahead;
    }
  }
  xref::iter_all(
      [&fc, &after_read](const Key& key, const XrefEntry& e) {
        const auto k = [&key] { return key::to_string(key); };
        if (std::holds_alternative<InUse>(e.kind)) {
          print::debug([&] { return "Extracting in-use object " + k(); });
          fetch::fetchobject(key, e.offset, fc);
          if (after_read) {
            after_read(e.offset.value());
          }
        } else if (const Compressed* c = std::get_if<Compressed>(&e.kind)) {
          print::debug([&] { return "Extracting compressed object " + k(); });
          fetchcomp::fetchcompressed(key, c->stream, e.offset, fc);
        } else {
          print::debug([&] { return "Free object " + k(); });
        }
        print::debug([&] { return "Object " + k() + " done"; });
      },
      table);
}

}  // namespace morvane::extractobjects
