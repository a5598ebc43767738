/*
 * Turns failures and their contexts into message text, and decides whether a problem stops the
 * work or is only reported. Contexts are small values that the helpers copy, extend and return as
 * a failure's place becomes better known. Rendering joins the message with the text of
 * ctxt_to_string, while the warning_or functions either throw the matching error or go through
 * warning to write_stderr.
 */
#include "util/errors.hpp"

#include <cstdio>

#include "util/algo.hpp"

namespace morvane {

namespace {

// Gives the offset in decimal and hexadecimal: 1234 becomes "1234 [0x4d2]".
std::string offset_text(BoundedInt offset) {
  // Re-checked so that an offset outside the bounded range can never be printed.
  const BoundedInt o = BoundedInt::of_int64(offset.value());
  return std::to_string(o.value()) + " [0x" + algo::hex(o.value()) + "]";
}

}  // namespace

std::string FileError::render() const {
  return "Invalid file name \"" + file_name + "\" : " + message + " !\n";
}

std::string LexingError::render() const {
  return "Lexing error at offset " + offset_text(offset) + " : " + message + " !\n";
}

// No space is added before the context, since each of its pieces brings its own; an empty context
// adds nothing.
std::string PDFError::render() const {
  return "PDF error : " + message + errors::ctxt_to_string(context) + " !\n";
}

std::string TypeError::render() const {
  return "Type error : " + message + errors::ctxt_to_string(context) + " !\n";
}

std::string UnexpectedError::render() const {
  return "UNEXPECTED ERROR : " + message + " !\n";
}

std::string IntegerError::render() const {
  return "Integer error : " + message + " !\n";
}

std::string ConvertError::render() const {
  return "Convert error : " + message + " !\n";
}

namespace errors {

Pos pos_add_offset(const Pos& pos, BoundedInt delta) {
  if (const auto* f = std::get_if<PosFile>(&pos)) {
    // The sum is a BoundedInt, so moving past the 32-bit range throws IntegerError instead of
    // giving a wrong position.
    return PosFile{f->offset + delta};
  }
  if (const auto* s = std::get_if<PosStream>(&pos)) {
    return PosStream{s->key, s->offset + delta};
  }
  return pos;
}

Ctxt make_ctxt_index(const Key& key, int64_t index) {
  return Ctxt{key, std::nullopt, entry::make_index(index)};
}

Ctxt make_ctxt_name(const Key& key, std::string name) {
  return Ctxt{key, std::nullopt, entry::make_name(std::move(name))};
}

Ctxt make_ctxt_full_name(const Key& key, const Pos& pos, std::string name) {
  return Ctxt{key, pos, entry::make_name(std::move(name))};
}

// The context's own entry is the outer path and e the deeper one: /Kids extended by [3] gives
// /Kids[3].
Ctxt ctxt_append_entry(Ctxt c, const Entry& e) {
  c.entry = entry::append_entry(std::move(c.entry), e);
  return c;
}

Ctxt ctxt_append_index(Ctxt c, int64_t index) {
  c.entry = entry::append_index(std::move(c.entry), index);
  return c;
}

Ctxt ctxt_append_name(Ctxt c, std::string name) {
  c.entry = entry::append_name(std::move(c.entry), std::move(name));
  return c;
}

Ctxt ctxt_set_pos(Ctxt c, const Pos& pos) {
  c.pos = pos;
  return c;
}

// A context without a position comes back unchanged; no position is made up from delta.
Ctxt ctxt_add_offset(Ctxt c, BoundedInt delta) {
  if (c.pos) {
    c.pos = pos_add_offset(*c.pos, delta);
  }
  return c;
}

void offset_to_buf(BoundedInt offset, std::string& buf) {
  buf += " at offset " + offset_text(offset);
}

void pos_to_buf(const Pos& pos, std::string& buf) {
  if (const auto* f = std::get_if<PosFile>(&pos)) {
    offset_to_buf(f->offset, buf);
    buf += " in file";
  } else if (const auto* s = std::get_if<PosStream>(&pos)) {
    offset_to_buf(s->offset, buf);
    buf += " in stream " + key::to_string(s->key);
  } else {
    // Only PosObjStm remains here. A further alternative in Pos would need its own branch, or
    // std::get would throw std::bad_variant_access.
    const auto& o = std::get<PosObjStm>(pos);
    buf += " at index " + o.index.to_string() + " in object stream " + key::to_string(o.key);
  }
}

// Goes from the object to the entry inside it to the position, skipping what is absent. With only
// the entry /Type and file offset 1234 the text is " at entry /Type at offset 1234 [0x4d2] in
// file".
std::string ctxt_to_string(const Ctxt& c) {
  std::string buf;
  if (c.key) {
    buf += " in object " + key::to_string(*c.key);
  }
  if (!entry::is_empty(c.entry)) {
    buf += " at entry " + entry::to_string(c.entry);
  }
  if (c.pos) {
    pos_to_buf(*c.pos, buf);
  }
  return buf;
}

void write_stderr(const std::string& text) {
  // Pending standard output goes out first, so the message lands after the text printed before it.
  // No newline is added here: rendered errors end with one, and warning appends its own.
  std::fflush(stdout);
  std::fwrite(text.data(), 1, text.size(), stderr);
  std::fflush(stderr);
}

void warning(const std::string& message, const Ctxt& c) {
  write_stderr("Warning : " + message + ctxt_to_string(c) + "\n");
}

// When allowed is true this returns after the warning, so the caller must be able to carry on with
// the problem in place.
void warning_or_pdf_error(bool allowed, const std::string& message, const Ctxt& c) {
  if (!allowed) {
    throw PDFError(message, c);
  }
  warning(message, c);
}

void warning_or_type_error(bool allowed, bool show, const std::string& message, const Ctxt& c) {
  if (!allowed) {
    throw TypeError(message, c);
  }
  // With allowed true and show false the problem is passed over silently; show has no effect when
  // allowed is false.
  if (show) {
    warning(message, c);
  }
}

void warning_or_lexing_error(bool allowed, const std::string& message, BoundedInt offset) {
  if (!allowed) {
    throw LexingError(message, offset);
  }
  // The offset travels only in the exception; the warning shows the message alone.
  warning(message, ctxt_none);
}

}  // namespace errors

}  // namespace morvane
