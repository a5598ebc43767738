/*
 * Carries out each command by passing its settings to the file, find, type and browser modules,
 * then printing the result or turning it into an exit status. Where a command has an options file,
 * it is loaded into the shared global parameters before the work starts. Errors not handled here
 * travel on as exceptions; the checking commands can collect them through reportrun instead, and
 * the statistics command catches them itself so that it can still print.
 */
#include "main/actions.hpp"

#include <cstdio>

#include "data/objectprint.hpp"
#include "file/checking.hpp"
#include "file/cleanup.hpp"
#include "file/file.hpp"
#include "params/params.hpp"
#include "tools/find.hpp"
#include "type/typechecker.hpp"
#include "ui/mainwindow.hpp"
#include "util/errors.hpp"

namespace morvane::actions {

namespace {

void out(const std::string& text) {
  // The length is passed explicitly, so a zero byte inside the text does not cut it short.
  std::fwrite(text.data(), 1, text.size(), stdout);
}

Key object_key(const CommandSettings& s) {
  return key::make_gen(BoundedInt::of_int64(s.num), BoundedInt::of_int64(s.gen));
}

}  // namespace

void load_options(const CommandSettings& s) {
  if (!s.options.empty()) {
    params::load_file(global, s.options);
  }
}

void parse_xreftable(const CommandSettings& /*s*/, const std::string& file_name) {
  const InputFile input = openfile::in_bin(file_name);
  Stats stats = stats::create();
  const XrefResult r = file::parse_until_xref(input, stats);
  out(xref::to_string(r.table));
}

int extract_fun(const CommandSettings& s, const std::string& file_name) {
  load_options(s);
  if (!reportrun::wanted(s.report)) {
    // Zero is returned only when check_file comes back normally; an exception from it passes
    // straight to the caller.
    file::check_file(file_name);
    return 0;
  }
  return reportrun::run(
      "extract", file_name, s.report, [&](Faults& f) { file::check_file(file_name, &f); }, nullptr);
}

void parse_object(const CommandSettings& s, const std::string& file_name) {
  load_options(s);
  const Key key = object_key(s);
  // The lambda gives the opened input a scope of its own: only the extracted object leaves it, and
  // the input is destroyed before any output is written.
  Indirectobject o = [&] {
    const InputFile input = openfile::in_bin(file_name);
    return file::extract_object(input, key);
  }();
  out(indirectobject::to_string(o) + "\n");
  Pdfstream* stream = o.stream();
  if (!s.raw_stream.empty()) {
    if (stream != nullptr) {
      // The encoded bytes are written before get_decoded runs, so a stream that fails to decode
      // still leaves the raw file behind.
      file::write_file(s.raw_stream, stream->encoded());
    } else {
      errors::write_stderr(
          "Warning: --raw-stream argument was provided but the object is not a stream.\n");
    }
  }
  if (!s.decoded_stream.empty()) {
    if (stream != nullptr) {
      file::write_file(s.decoded_stream,
                       pdfstream::get_decoded(*stream, errors::make_ctxt_key(key)));
    } else {
      errors::write_stderr(
          "Warning: --decoded-stream argument was provided but the object is not a stream.\n");
    }
  }
}

void parse_trailer(const CommandSettings& s, const std::string& file_name) {
  // Set before the options file is loaded, so nothing in it can clear it.
  global.expand_streams = true;
  load_options(s);
  const InputFile input = openfile::in_bin(file_name);
  for (const Dictionary& t : file::extract_trailers(input)) {
    out(directobject::dict_to_string(t) + "\n");
  }
}

void print_types() {
  type::print_pool(typechecker::init().pool);
}

void cleanup_file(const CommandSettings& s, const std::string& file_name) {
  load_options(s);
  file::cleanup(file_name, s.out);
}

int print_stats(const CommandSettings& s, const std::string& file_name) {
  load_options(s);
  Stats stats = stats::create();
  if (reportrun::wanted(s.report)) {
    return reportrun::run(
        "stats", file_name, s.report, [&](Faults& f) { file::statistics(file_name, stats, &f); },
        &stats);
  }
  // The first function supplies the result when an error is recognised, the second does the work.
  // stats lives outside both, so what was gathered before a failure can still be printed, and the
  // status becomes 2 instead of 0.
  const bool failed = errors::catch_([] { return true; },
                                     [&] {
                                       file::statistics(file_name, stats);
                                       return false;
                                     });
  stats::print(stats);
  return failed ? 2 : 0;
}

int find_reference(const CommandSettings& s, const std::string& file_name) {
  load_options(s);
  return find::find_ref(object_key(s), file_name, s.show, s.highlight) ? 0 : 255;
}

int find_name(const CommandSettings& s, const std::string& file_name) {
  load_options(s);
  return find::find_name(s.name, file_name, s.show, s.highlight) ? 0 : 255;
}

int ui(const CommandSettings& s, const std::string& file_name) {
  load_options(s);
  return mainwindow::run(file_name) ? 0 : 3;
}

}  // namespace morvane::actions
