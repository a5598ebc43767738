#include "ui/cachedfile.hpp"

#include <algorithm>

#include "file/checking.hpp"
#include "util/errors.hpp"

namespace morvane::cachedfile {

namespace {

// The bytes copied out of the mapping: the browser lives long, and a file shortened on disk
// meanwhile must not take mapped pages away from under it.
InputFile read_file(const std::string& file_name) {
  const InputFile mapped = openfile::in_bin(file_name);
  auto bytes = std::make_shared<const std::string>(mapped.bytes());
  const std::string_view view(*bytes);
  return InputFile(file_name, view, std::move(bytes));
}

// The cross-reference result, read once on first need.
const XrefResult& xref_result(Cachedfile& f) {
  if (std::holds_alternative<std::monostate>(f.fallback)) {
    try {
      Stats stats = stats::create();
      f.fallback = file::parse_until_xref(f.contents, stats);
    } catch (const Error&) {
      f.fallback = std::current_exception();
    }
  }
  if (const auto* failure = std::get_if<std::exception_ptr>(&f.fallback)) {
    std::rethrow_exception(*failure);
  }
  return std::get<XrefResult>(f.fallback);
}

// The object itself, where decoding its stream is remembered.
Indirectobject& stored_object(Cachedfile& f, const Key& key) {
  if (f.document) {
    const auto it = f.document->objects.find(key);
    if (it == f.document->objects.end()) {
      throw PDFError("Object not found in xref table", errors::make_ctxt_key(key));
    }
    return it->second;
  }
  if (const auto it = f.extracted.find(key); it != f.extracted.end()) {
    return it->second;
  }
  // Each extraction starts from its own copy: a failed one leaves no trace in the next.
  XrefResult r = xref_result(f);
  Indirectobject o = file::extract_object_from(f.contents, r, key);
  return f.extracted.emplace(key, std::move(o)).first->second;
}

}  // namespace

std::shared_ptr<Cachedfile> make() {
  return std::make_shared<Cachedfile>();
}

std::shared_ptr<Cachedfile> make_file(const std::string& file_name) {
  auto f = std::make_shared<Cachedfile>();
  f->file_name = file_name;
  f->contents = read_file(file_name);
  try {
    f->document = file::parse_input(f->contents, f->statistics);
  } catch (const Error&) {
    f->document.reset();
  }
  if (f->document) {
    try {
      file::extract_info(*f->document, f->statistics);
    } catch (const Error&) {
    }
  } else {
    // Read now, so that later requests answer from memory; a failure is kept for them.
    try {
      xref_result(*f);
    } catch (const Error&) {
    }
  }
  return f;
}

std::vector<Dictionary> fetch_trailers(Cachedfile& f) {
  if (f.document) {
    return f.document->trailers;
  }
  return xref_result(f).document.trailers;
}

Indirectobject fetch_object(Cachedfile& f, const Key& key) {
  return stored_object(f, key);
}

Bytes decode_stream(Cachedfile& f, const Key& key) {
  Indirectobject& o = stored_object(f, key);
  Pdfstream* stream = o.stream();
  if (stream == nullptr) {
    throw PDFError("Object is not a stream, cannot decode it", errors::make_ctxt_key(key));
  }
  pdfstream::get_decoded(*stream, errors::make_ctxt_key(key));
  // A copy shares the decoded content, and keeps it alive for the view.
  auto holder = std::make_shared<const Indirectobject>(o);
  const std::string_view view = holder->stream()->decoded();
  return {view, std::move(holder)};
}

std::vector<Ctxt> fetch_refs(const Cachedfile& f, const Key& key) {
  if (!f.document) {
    throw PDFError("Could not load document");
  }
  std::vector<Ctxt> out;
  for (const auto& [k, paths] : document::find_ref(key, *f.document)) {
    for (const Entry& path : paths) {
      out.push_back(errors::make_ctxt_entry(k, path));
    }
  }
  std::reverse(out.begin(), out.end());
  return out;
}

}  // namespace morvane::cachedfile
