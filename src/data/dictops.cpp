/*
 * Forwards the dictionary operations to Dictionary's own methods, which keep the rule that a null
 * removes its key, and adds the duplicate-key report, the null for a failed lookup and the key
 * filter.
 */
#include "data/dictops.hpp"

#include "util/errors.hpp"
#include "util/printable.hpp"

namespace morvane::directobject {

Dictionary dict_create() {
  Dictionary d;
  d.reserve(4);
  return d;
}

Dictionary dict_create_len(size_t n) {
  Dictionary d;
  d.reserve(n);
  return d;
}

Dictionary dict_singleton(ShortString key, Directobject value) {
  Dictionary d;
  d.set(std::move(key), std::move(value));
  return d;
}

void dict_set(Dictionary& d, ShortString key, Directobject value) {
  d.set(std::move(key), std::move(value));
}

void dict_add(bool allowed, Dictionary& d, ShortString key, Directobject value) {
  // The message is built from a copy: the key itself moves into the dictionary.
  d.set_checked(key, std::move(value), [allowed, &key] { dict_duplicate(allowed, key); });
}

void dict_duplicate(bool allowed, std::string_view key) {
  errors::warning_or_pdf_error(
      allowed, "The same name appears several times in dictionary : /" + printable::name(key),
      errors::ctxt_none);
}

const Directobject& dict_find(const Dictionary& d, std::string_view key) {
  // One constant serves every failed lookup, so that reference outlives d, unlike one to a found
  // value.
  static const Directobject null_object;
  const Directobject* v = d.find(key);
  return v != nullptr ? *v : null_object;
}

std::vector<const DictEntry*> dict_sorted(const Dictionary& d) {
  return d.sorted();
}

Dictionary dict_simplify(const std::vector<std::string>& keys, const Dictionary& d) {
  Dictionary out;
  // The result takes its order from keys, not from d; a key listed twice is stored once.
  for (const std::string& k : keys) {
    if (const Directobject* v = d.find(k)) {
      out.set(k, *v);
    }
  }
  return out;
}

}  // namespace morvane::directobject
