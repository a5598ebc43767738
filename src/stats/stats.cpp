/*
 * Renders the statistics record as the text report. to_string prints the version line, then the
 * structure section if the file was recognised and its updates counted, then the metadata and
 * encryption entries that have a value, and last the verdict of no_error_found. Negative counts
 * mark values that were not computed, and they are tested before the lines that depend on them are
 * printed.
 */
#include "stats/stats.hpp"

#include <cmath>
#include <cstdio>

#include "data/directobject.hpp"
#include "data/objectprint.hpp"

namespace morvane::stats {

namespace {

void addbuf(std::string& buf, std::string_view text) {
  buf += text;
}

// "/label : value" with the value in the text form of a string object.
void print_some_string(std::string& buf, std::string_view label,
                       const std::optional<std::string>& value) {
  if (!value) {
    return;
  }
  addbuf(buf, "/");
  addbuf(buf, label);
  addbuf(buf, " : ");
  directobject::pretty_string(buf, *value);
  addbuf(buf, "\n");
}

void print_some_int(std::string& buf, std::string_view label, const std::optional<int64_t>& value) {
  if (!value) {
    return;
  }
  addbuf(buf, "/");
  addbuf(buf, label);
  addbuf(buf, " : " + std::to_string(*value) + "\n");
}

// Six decimals; a rate of 0 objects out of 0 is not a number and prints as "nan", without the
// sign that the hardware's default NaN would show.
std::string rate_text(int64_t known, int64_t total) {
  // Both counts become double before dividing, since integer division would give 0 for 2 of 3,
  // where 0.666667 is wanted, and is undefined for a zero total.
  const double rate = static_cast<double>(known) / static_cast<double>(total);
  if (std::isnan(rate)) {
    return "nan";
  }
  // A quotient of two 64-bit counts has at most 19 digits before the point, so 64 bytes hold it
  // with its decimals.
  char text[64];
  std::snprintf(text, sizeof text, "%f", rate);
  return text;
}

const char* validity(bool valid) {
  return valid ? "valid" : "invalid";
}

void structure_lines(std::string& buf, const Stats& s) {
  addbuf(buf, "Incremental updates : " + std::to_string(s.updates) + "\n");
  if (s.has_object_streams) {
    addbuf(buf, "Contains object stream(s)\n");
  }
  if (s.has_free_objects) {
    addbuf(buf, "Contains free object(s)\n");
  }
  if (!s.has_object_streams && !s.has_free_objects && s.updates == 0 && !s.encrypted) {
    addbuf(buf, "Neither updates nor object streams nor free objects nor encryption\n");
  }
  if (s.encrypted) {
    addbuf(buf, "Encrypted\n");
    addbuf(buf, std::string("User password is ") + validity(s.user_password_valid) + "\n");
    addbuf(buf, std::string("Owner password is ") + validity(s.owner_password_valid) + "\n");
    // An encrypted file ends here: no object, filter or type line follows, whatever the record
    // holds.
    return;
  }
  // From here on object_count is not negative, so an unknown known_type_count of -1 cannot equal
  // it below and claim that all types were checked.
  if (s.object_count < 0) {
    return;
  }
  addbuf(buf, "Object count : " + std::to_string(s.object_count) + "\n");
  for (const auto& [name, count] : s.filter_counts) {
    addbuf(buf, "Filter : " + name + " -> " + std::to_string(count) + " times\n");
  }
  if (s.known_type_count >= 0) {
    addbuf(buf, "Objects of known type : " + std::to_string(s.known_type_count) + "\n");
    addbuf(buf, "Known type rate : " + rate_text(s.known_type_count, s.object_count) + "\n");
  }
  if (s.types_incomplete) {
    addbuf(buf, "Some types were not fully checked\n");
  } else if (s.known_type_count == s.object_count) {
    addbuf(buf, "All types were fully checked\n");
  }
  if (s.graph_ok) {
    addbuf(buf, "Graph has no known error\n");
  }
  if (s.content_streams_ok) {
    addbuf(buf, "Content streams have no known error\n");
  }
}

}  // namespace

// Shared with the JSON report. Two equal negative counts would satisfy the last comparison, so the
// result also rests on the graph and content stream flags.
bool no_error_found(const Stats& s) {
  return s.graph_ok && s.content_streams_ok && !s.types_incomplete &&
         s.known_type_count == s.object_count;
}

std::pair<bool, std::string> print_version(const Stats& s) {
  if (std::holds_alternative<NotAPdf>(s.version)) {
    return {false, "Not a PDF file\n"};
  }
  if (const auto* v = std::get_if<Version1>(&s.version)) {
    return {true, "Version : 1." + std::to_string(v->minor) + "\n"};
  }
  return {true, "Version : unknown\n"};
}

std::string to_string(const Stats& s) {
  std::string buf;
  buf.reserve(16);
  const auto [recognised, version_line] = print_version(s);
  addbuf(buf, version_line);
  // The entries after this block are printed even when the section is skipped.
  if (recognised && s.updates >= 0) {
    structure_lines(buf, s);
  }
  print_some_string(buf, "Producer", s.producer);
  print_some_string(buf, "Creator", s.creator);
  print_some_string(buf, "CreationDate", s.creation_date);
  print_some_string(buf, "ModDate", s.mod_date);
  print_some_int(buf, "Encrypt/V", s.encrypt_v);
  print_some_int(buf, "Encrypt/R", s.encrypt_r);
  print_some_string(buf, "Encrypt/U", s.encrypt_u);
  print_some_string(buf, "Encrypt/O", s.encrypt_o);
  print_some_string(buf, s.encrypted ? "Encrypt/ID" : "ID", s.document_id);
  if (no_error_found(s)) {
    addbuf(buf, "No error found\n");
  }
  return buf;
}

void print(const Stats& s) {
  const std::string text = to_string(s);
  // Writing by length keeps a zero byte in the text, such as one in a filter name, from cutting
  // the output short.
  std::fwrite(text.data(), 1, text.size(), stdout);
}

}  // namespace morvane::stats
