#include "file/cleanup.hpp"

#include <string_view>
#include <utility>

#include "data/dictops.hpp"
#include "data/objstmwriter.hpp"
#include "file/file.hpp"
#include "params/outfile.hpp"
#include "params/params.hpp"
#include "params/print.hpp"
#include "stats/stats.hpp"
#include "tools/cleanupcs.hpp"
#include "util/errors.hpp"

namespace morvane::file {

namespace {

// The writer that global.object_streams chooses.
void print_document(const document::Sink& sink, const Document& doc) {
  if (global.object_streams) {
    objstmwriter::print_pdf(sink, doc);
  } else {
    document::print_pdf(sink, doc);
  }
}

}  // namespace

void write_pdf(const std::string& out_name, const Document& doc, const InputFile* source) {
  const auto write_all = [&doc, source](const outfile::Sink& out) {
    print_document(
        [&out, source](std::string_view bytes) {
          out(bytes);
          // What was copied from the input is written: its pages can go (pieces come in
          // chunks of about a megabyte, or a whole large stream).
          if (source != nullptr) {
            source->release(source->bytes());
          }
        },
        doc);
  };
  outfile::replace(out_name, write_all);
}

void cleanup(const std::string& in_name, const std::string& out_name) {
  Stats stats = stats::create();
  const InputFile input = openfile::in_bin(in_name);
  Document doc = parse_input(input, stats);
  // Read without decryption (strict reading, ignore-crypt), its strings and streams are still
  // encrypted: written without /Encrypt they would be garbage that no reader can decrypt.
  for (const Dictionary& t : doc.trailers) {
    if (doc.crypto == nullptr && !directobject::dict_find(t, "Encrypt").is<Null>()) {
      throw PDFError("Encrypted document read without decryption cannot be rewritten",
                     errors::make_ctxt_name(Key::trailer(), "Encrypt"));
    }
  }
  if (global.merge_content_streams) {
    errors::catch_(
        [] {
          errors::warning("Could not merge content stream arrays in all pages", errors::ctxt_none);
        },
        [&doc] { cleanupcs::cleanup(doc); });
  }
  if (global.reencode_streams) {
    const std::string& filter = *global.reencode_streams;
    for (auto& [k, o] : doc.objects) {
      o = objreencodestream(filter, k, std::move(o));
      if (Pdfstream* s = o.stream(); s != nullptr && s->is_decoded()) {
        // Only the encoded form is written: the decoded copy is not kept.
        o = indirectobject::make_stream(Pdfstream(s->dictionary(), std::string(s->encoded())));
      }
    }
  }
  print::verbose("Simplifying references");
  doc = document::simplify_refs(doc, global.simplify_info);
  print::verbose("Sanitizing object numbers");
  doc = document::sanitize_nums(doc);
  print::verbose("Saving file");
  write_pdf(out_name, doc, &input);
}

}  // namespace morvane::file
