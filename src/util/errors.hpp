// The seven error kinds every failure travels through, with the positions and contexts
// that say where it happened, the warning line, and the handlers that render messages.
#pragma once

#include <exception>
#include <optional>
#include <string>
#include <utility>
#include <variant>

#include "util/boundedint.hpp"
#include "util/entry.hpp"
#include "util/key.hpp"

namespace morvane {

struct PosFile {
  BoundedInt offset;
  friend bool operator==(const PosFile&, const PosFile&) = default;
};

struct PosStream {
  Key key;
  BoundedInt offset;
  friend bool operator==(const PosStream&, const PosStream&) = default;
};

struct PosObjStm {
  Key key;
  BoundedInt index;
  friend bool operator==(const PosObjStm&, const PosObjStm&) = default;
};

using Pos = std::variant<PosFile, PosStream, PosObjStm>;

struct Ctxt {
  std::optional<Key> key;
  std::optional<Pos> pos;
  Entry entry;
  friend bool operator==(const Ctxt&, const Ctxt&) = default;
};

// Base of the seven recognised kinds; anything else is an unexpected failure.
class Error : public std::exception {
 public:
  // The final text of the message, ending with " !\n".
  virtual std::string render() const = 0;

  const char* what() const noexcept override { return "morvane error"; }
};

class FileError : public Error {
 public:
  FileError(std::string name, std::string msg)
      : file_name(std::move(name)), message(std::move(msg)) {}

  std::string render() const override;
  std::string file_name;
  std::string message;
};

class LexingError : public Error {
 public:
  LexingError(std::string msg, BoundedInt at) : message(std::move(msg)), offset(at) {}

  std::string render() const override;
  std::string message;
  BoundedInt offset;
};

class PDFError : public Error {
 public:
  explicit PDFError(std::string msg, Ctxt ctxt = {})
      : message(std::move(msg)), context(std::move(ctxt)) {}

  std::string render() const override;
  std::string message;
  Ctxt context;
};

class TypeError : public Error {
 public:
  explicit TypeError(std::string msg, Ctxt ctxt = {})
      : message(std::move(msg)), context(std::move(ctxt)) {}

  std::string render() const override;
  std::string message;
  Ctxt context;
};

class UnexpectedError : public Error {
 public:
  explicit UnexpectedError(std::string msg) : message(std::move(msg)) {}

  std::string render() const override;
  std::string message;
};

class IntegerError : public Error {
 public:
  explicit IntegerError(std::string msg) : message(std::move(msg)) {}

  std::string render() const override;
  std::string message;
};

class ConvertError : public Error {
 public:
  explicit ConvertError(std::string msg) : message(std::move(msg)) {}

  std::string render() const override;
  std::string message;
};

namespace errors {

inline Pos make_pos_file(BoundedInt offset) {
  return PosFile{offset};
}

inline Pos make_pos_stream(const Key& key, BoundedInt offset) {
  return PosStream{key, offset};
}

inline Pos make_pos_objstm(const Key& key, BoundedInt index) {
  return PosObjStm{key, index};
}

// File and stream offsets move by delta (checked); object-stream indexes do not move.
Pos pos_add_offset(const Pos& pos, BoundedInt delta);

inline const Ctxt ctxt_none{};

inline Ctxt make_ctxt(const Key& key, const Pos& pos) {
  return Ctxt{key, pos, {}};
}

inline Ctxt make_ctxt_key(const Key& key) {
  return Ctxt{key, std::nullopt, {}};
}

inline Ctxt make_ctxt_pos(const Pos& pos) {
  return Ctxt{std::nullopt, pos, {}};
}

inline Ctxt make_ctxt_entry(const Key& key, Entry e) {
  return Ctxt{key, std::nullopt, std::move(e)};
}

Ctxt make_ctxt_index(const Key& key, int64_t index);
Ctxt make_ctxt_name(const Key& key, std::string name);
Ctxt make_ctxt_full_name(const Key& key, const Pos& pos, std::string name);
Ctxt ctxt_append_entry(Ctxt c, const Entry& e);
Ctxt ctxt_append_index(Ctxt c, int64_t index);
Ctxt ctxt_append_name(Ctxt c, std::string name);
Ctxt ctxt_set_pos(Ctxt c, const Pos& pos);
Ctxt ctxt_add_offset(Ctxt c, BoundedInt delta);

inline std::optional<Key> key_of_ctxt(const Ctxt& c) {
  return c.key;
}

// " at offset %d [0x%x]".
void offset_to_buf(BoundedInt offset, std::string& buf);
void pos_to_buf(const Pos& pos, std::string& buf);
// Each piece starts with a space, so it is appended right after a message.
std::string ctxt_to_string(const Ctxt& c);

// "Warning : %s%s\n" on standard error.
void warning(const std::string& message, const Ctxt& c);
void warning_or_pdf_error(bool allowed, const std::string& message, const Ctxt& c);
void warning_or_type_error(bool allowed, bool show, const std::string& message, const Ctxt& c);
void warning_or_lexing_error(bool allowed, const std::string& message, BoundedInt offset);

// Writes text to standard error at once (warnings interleave with other output in order).
void write_stderr(const std::string& text);

// Runs action; on one of the seven kinds, returns handler(message text). Other failures pass.
template <typename Handler, typename Action>
auto catch_msg(Handler&& handler, Action&& action) -> decltype(action()) {
  try {
    return action();
  } catch (const Error& e) {
    return handler(e.render());
  }
}

// Writes the message to standard error, then returns fail().
template <typename Fail, typename Action>
auto catch_(Fail&& fail, Action&& action) -> decltype(action()) {
  return catch_msg(
      [&fail](const std::string& msg) {
        write_stderr(msg);
        return fail();
      },
      std::forward<Action>(action));
}

// Prints the message of a recognised failure and carries on.
template <typename Action>
void print(Action&& action) {
  catch_([] {}, [&action] { action(); });
}

}  // namespace errors

}  // namespace morvane
