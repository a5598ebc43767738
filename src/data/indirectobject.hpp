// An indirect object: a direct object or a stream. Lifts the operations of direct objects to
// both (printing, references, renumbering, decryption, typed extraction); for a stream, the
// reference operations look at its dictionary only.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "data/directobject.hpp"
#include "data/traversal.hpp"
#include "stream/pdfstream.hpp"
#include "util/keystore.hpp"
#include "util/mapkey.hpp"

namespace morvane {

struct CryptoContext;

// The value of an indirect object, in 64 bytes: a direct object in place, or a stream whose record
// (larger, and rare: most objects are no stream) is held apart. Converts from either and is
// assigned either, as a variant of the two would be.
class IndirectValue {
 public:
  // The direct object null.
  IndirectValue() = default;

  IndirectValue(Directobject d) : direct_(std::move(d)) {}  // NOLINT(google-explicit-constructor)

  IndirectValue(Pdfstream s)  // NOLINT(google-explicit-constructor)
      : stream_(std::make_unique<Pdfstream>(std::move(s))) {}

  IndirectValue(const IndirectValue& other)
      : direct_(other.direct_),
        stream_(other.stream_ ? std::make_unique<Pdfstream>(*other.stream_) : nullptr) {}

  IndirectValue& operator=(const IndirectValue& other) {
    if (this != &other) {
      IndirectValue copy(other);
      *this = std::move(copy);
    }
    return *this;
  }

  IndirectValue(IndirectValue&&) noexcept = default;
  IndirectValue& operator=(IndirectValue&&) noexcept = default;
  ~IndirectValue() = default;

  IndirectValue& operator=(Directobject d) {
    direct_ = std::move(d);
    stream_.reset();
    return *this;
  }

  IndirectValue& operator=(Pdfstream s) {
    stream_ = std::make_unique<Pdfstream>(std::move(s));
    direct_ = Directobject{};
    return *this;
  }

  // Null for a stream.
  const Directobject* direct() const { return stream_ ? nullptr : &direct_; }

  const Pdfstream* stream() const { return stream_.get(); }

  Pdfstream* stream() { return stream_.get(); }

  friend bool operator==(const IndirectValue& a, const IndirectValue& b) {
    if (a.stream_ || b.stream_) {
      return a.stream_ && b.stream_ && *a.stream_ == *b.stream_;
    }
    return a.direct_ == b.direct_;
  }

 private:
  // Null when the value is a stream.
  Directobject direct_;
  std::unique_ptr<Pdfstream> stream_;
};

struct Indirectobject {
  IndirectValue value;

  const Directobject* direct() const { return value.direct(); }

  const Pdfstream* stream() const { return value.stream(); }

  Pdfstream* stream() { return value.stream(); }

  friend bool operator==(const Indirectobject&, const Indirectobject&) = default;
};

static_assert(sizeof(Indirectobject) == sizeof(Directobject) + sizeof(void*));

// The indirect objects of a document by key, in key order.
using Objects = KeyStore<Indirectobject>;

namespace indirectobject {

inline Indirectobject make_direct(Directobject d) {
  return Indirectobject{std::move(d)};
}

inline Indirectobject make_stream(Pdfstream s) {
  return Indirectobject{std::move(s)};
}

// The same object with its direct value or stream dictionary transformed.
template <typename FD, typename FS>
Indirectobject make_map_dict(FD&& f_direct, FS&& f_dict, const Indirectobject& o) {
  if (const Directobject* d = o.direct()) {
    return Indirectobject{f_direct(*d)};
  }
  return Indirectobject{pdfstream::set_dict(*o.stream(), f_dict(o.stream()->dictionary()))};
}

// f_direct(direct value) or f_dict(stream dictionary).
template <typename FD, typename FS>
auto make_fun_dict(FD&& f_direct, FS&& f_dict, const Indirectobject& o) {
  if (const Directobject* d = o.direct()) {
    return f_direct(*d);
  }
  return f_dict(o.stream()->dictionary());
}

std::string to_string(const Indirectobject& o);
std::string to_string_hl(const Indirectobject& o, const Selector& selector);
bool need_space_before(const Indirectobject& o);
bool need_space_after(const Indirectobject& o);
std::string to_pdf(const Indirectobject& o);
void to_pdf_buf(std::string& buf, const Indirectobject& o);

Mapkey<Entry> refs(const Indirectobject& o);
std::vector<Entry> find_ref(const Key& target, const Indirectobject& o);
std::vector<Entry> find_name(std::string_view name, const Indirectobject& o);
Indirectobject undef_refs_to_null(const std::function<bool(const Key&)>& defined,
                                  directobject::UndefinedRefs& undefined, const Ctxt& ctxt,
                                  const Indirectobject& o);
Indirectobject relink(const Mapkey<Key>& mapping, const Ctxt& ctxt, const Indirectobject& o);
// Reference key for a stream or a direct array, dictionary or reference; else the value itself.
Directobject simple_ref(const Key& key, const Indirectobject& o);

// References to scalar objects are inlined; with global.remove_ptex, entries whose key starts
// with "PTEX." are dropped with a warning. A reference outside objects is a PDFError.
Directobject simplify_refs_direct(const Objects& objects, const Ctxt& ctxt, const Directobject& d);
Dictionary simplify_refs_dict(const Objects& objects, const Ctxt& ctxt, const Dictionary& d);
Indirectobject simplify_refs(const Objects& objects, const Ctxt& ctxt, const Indirectobject& o);

// Every string (and a stream's data) decrypted for the object key.
Indirectobject decrypt(const CryptoContext& crypto, const Key& key, const Indirectobject& o);

// The direct value; a stream is PDFError(message, ctxt).
const Directobject& get_direct(std::string_view message, const Ctxt& ctxt, const Indirectobject& o);

template <typename Accessor>
auto get_direct_of(std::string_view message, const Ctxt& ctxt, Accessor&& accessor,
                   const Indirectobject& o) {
  return accessor(message, ctxt, get_direct(message, ctxt, o));
}

// The stream; a direct value is PDFError(message, ctxt).
const Pdfstream& get_stream(std::string_view message, const Ctxt& ctxt, const Indirectobject& o);
// The stream dictionary, or the direct dictionary, else nothing.
const Dictionary* get_dict(const Indirectobject& o);

}  // namespace indirectobject

}  // namespace morvane
