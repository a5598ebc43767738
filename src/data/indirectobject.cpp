/*
 * Carries the operations of direct objects over to a value that is either a direct object or a
 * stream. Printing, decryption and extraction test which of the two is held and hand it to the
 * matching directobject or pdfstream function, while searches and rewrites leave that choice to
 * make_fun_dict and make_map_dict. Reference simplification is the recursion written here:
 * simplify_refs_direct and simplify_refs_dict call each other and extend the context at each
 * level, so errors carry the path. Rewrites return new objects and leave their input unchanged.
 */
#include "data/indirectobject.hpp"

#include "crypto/crypto.hpp"
#include "data/dictops.hpp"
#include "data/objectprint.hpp"
#include "data/traversal.hpp"
#include "params/params.hpp"

namespace morvane::indirectobject {

namespace {

// Answer of the simplify_refs_dict callback for an entry to drop: a Dictionary never holds Null.
const Directobject kNull{Null{}};

}  // namespace

std::string to_string(const Indirectobject& o) {
  return to_string_hl(o, entry::no_selector());
}

std::string to_string_hl(const Indirectobject& o, const Selector& selector) {
  // direct() is null exactly when a stream is held, so stream() needs no test of its own
  // afterwards; the other functions here rely on the same pairing.
  if (const Directobject* d = o.direct()) {
    return directobject::to_string_hl(*d, selector);
  }
  return pdfstream::to_string_hl(*o.stream(), selector);
}

bool need_space_before(const Indirectobject& o) {
  const Directobject* d = o.direct();
  // A stream starts with "<<".
  return d != nullptr && directobject::need_space_before(*d);
}

bool need_space_after(const Indirectobject& o) {
  const Directobject* d = o.direct();
  // A stream ends with a keyword.
  return d == nullptr || directobject::need_space_after(*d);
}

void to_pdf_buf(std::string& buf, const Indirectobject& o) {
  if (const Directobject* d = o.direct()) {
    directobject::to_pdf_impl(buf, *d);
  } else {
    pdfstream::to_pdf_buf(buf, *o.stream());
  }
}

std::string to_pdf(const Indirectobject& o) {
  std::string buf;
  to_pdf_buf(buf, o);
  return buf;
}

Mapkey<Entry> refs(const Indirectobject& o) {
  // Both lambdas must return the same type, since make_fun_dict deduces its result from them.
  return make_fun_dict([](const Directobject& d) { return directobject::refs(d); },
                       [](const Dictionary& d) { return directobject::refs_dict(d); }, o);
}

std::vector<Entry> find_ref(const Key& target, const Indirectobject& o) {
  return make_fun_dict([&](const Directobject& d) { return directobject::find_ref(target, d); },
                       [&](const Dictionary& d) { return directobject::find_ref_dict(target, d); },
                       o);
}

std::vector<Entry> find_name(std::string_view name, const Indirectobject& o) {
  return make_fun_dict([&](const Directobject& d) { return directobject::find_name(name, d); },
                       [&](const Dictionary& d) { return directobject::find_name_dict(name, d); },
                       o);
}

Indirectobject undef_refs_to_null(const std::function<bool(const Key&)>& defined,
                                  directobject::UndefinedRefs& undefined, const Ctxt& ctxt,
                                  const Indirectobject& o) {
  return make_map_dict(
      [&](const Directobject& d) {
        return directobject::undef_refs_to_null(defined, undefined, ctxt, d);
      },
      [&](const Dictionary& d) {
        return directobject::undef_refs_to_null_dict(defined, undefined, ctxt, d);
      },
      o);
}

Indirectobject relink(const Mapkey<Key>& mapping, const Ctxt& ctxt, const Indirectobject& o) {
  return make_map_dict(
      [&](const Directobject& d) { return directobject::relink(mapping, ctxt, d); },
      [&](const Dictionary& d) { return directobject::relink_dict(mapping, ctxt, d); }, o);
}

Directobject simple_ref(const Key& key, const Indirectobject& o) {
  if (const Directobject* d = o.direct()) {
    return directobject::simple_ref(key, *d);
  }
  // A PDF stream can only be an indirect object, so it is never inlined.
  return Directobject{Reference{key}};
}

Directobject simplify_refs_direct(const Objects& objects, const Ctxt& ctxt, const Directobject& d) {
  if (const Array* a = d.as<Array>()) {
    Array out;
    // The result keeps the array's length: an element that resolves to null stays in place, so
    // later indices do not shift.
    out.items.reserve(a->items.size());
    for (size_t i = 0; i < a->items.size(); ++i) {
      out.items.push_back(simplify_refs_direct(
          objects, errors::ctxt_append_index(ctxt, static_cast<int64_t>(i)), a->items[i]));
    }
    return Directobject{std::move(out)};
  }
  if (const Dictionary* dict = d.as<Dictionary>()) {
    return Directobject{simplify_refs_dict(objects, ctxt, *dict)};
  }
  if (const Reference* r = d.as<Reference>()) {
    const auto it = objects.find(r->key);
    // Missing targets throw here; a caller that wants them as null runs undef_refs_to_null first.
    if (it == objects.end()) {
      throw PDFError("Reference to unknown object : " + key::to_string(r->key), ctxt);
    }
    // If 7 0 R leads to the integer 42, the result is 42; if it leads to an array, it stays 7 0 R.
    // The target's contents are not entered, so reference cycles cannot make this recurse without
    // end.
    return simple_ref(r->key, it->second);
  }
  return d;
}

Dictionary simplify_refs_dict(const Objects& objects, const Ctxt& ctxt, const Dictionary& d) {
  return directobject::dict_map_key(
      [&](std::string_view key, const Directobject& value) {
        // Tested before the value is simplified, so a missing reference inside a dropped entry
        // does not throw. The dot counts: a key "PTEX" stays.
        if (global.remove_ptex && key.starts_with("PTEX.")) {
          errors::warning("Removing PTEX entry", errors::ctxt_append_name(ctxt, std::string(key)));
          return kNull;
        }
        return simplify_refs_direct(objects, errors::ctxt_append_name(ctxt, std::string(key)),
                                    value);
      },
      d);
}

Indirectobject simplify_refs(const Objects& objects, const Ctxt& ctxt, const Indirectobject& o) {
  return make_map_dict(
      [&](const Directobject& d) { return simplify_refs_direct(objects, ctxt, d); },
      [&](const Dictionary& d) { return simplify_refs_dict(objects, ctxt, d); }, o);
}

Indirectobject decrypt(const CryptoContext& crypto, const Key& key, const Indirectobject& o) {
  if (const Directobject* d = o.direct()) {
    // PDF encryption can depend on the object number, so key must be the object's number in the
    // encrypted file, before any relink.
    const Decryptor f = crypto::decrypt_for_object(crypto, CryptTarget::String, key);
    return Indirectobject{directobject::decrypt(f, *d)};
  }
  return Indirectobject{pdfstream::decrypt(crypto, key, *o.stream())};
}

// The result points into o and lives no longer than it, so o must not be a temporary when the
// reference is kept.
const Directobject& get_direct(std::string_view message, const Ctxt& ctxt,
                               const Indirectobject& o) {
  if (const Directobject* d = o.direct()) {
    return *d;
  }
  throw PDFError(std::string(message), ctxt);
}

const Pdfstream& get_stream(std::string_view message, const Ctxt& ctxt, const Indirectobject& o) {
  if (const Pdfstream* s = o.stream()) {
    return *s;
  }
  throw PDFError(std::string(message), ctxt);
}

// The pointer belongs to o. A null result means a direct value other than a dictionary.
const Dictionary* get_dict(const Indirectobject& o) {
  if (const Pdfstream* s = o.stream()) {
    return &s->dictionary();
  }
  return o.direct()->as<Dictionary>();
}

}  // namespace morvane::indirectobject
