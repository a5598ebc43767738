#include "parser/relaxed/objstmparse.hpp"

#include <algorithm>
#include <numeric>
#include <string>

#include "params/params.hpp"
#include "params/print.hpp"
#include "parser/objectgrammar.hpp"
#include "parser/relaxed/parser.hpp"
#include "util/errors.hpp"

namespace morvane {

std::optional<size_t> ParsedObjstm::find(const Key& k) const {
  if (by_key.empty()) {
    const auto it = std::lower_bound(keys.begin(), keys.end(), k);
    if (it == keys.end() || *it != k) {
      return std::nullopt;
    }
    return static_cast<size_t>(it - keys.begin());
  }
  const auto it = std::lower_bound(by_key.begin(), by_key.end(), k,
                                   [this](uint32_t i, const Key& x) { return keys[i] < x; });
  if (it == by_key.end() || keys[*it] != k) {
    return std::nullopt;
  }
  return *it;
}

Directobject ParsedObjstm::take(size_t index) {
  Directobject value = std::move(values[index]);
  if (--left == 0) {
    *this = ParsedObjstm{};
  }
  return value;
}

namespace objstmparse {

ParsedObjstm parse(const Key& key, std::string_view bytes, BoundedInt n, BoundedInt first,
                   const std::function<void()>& counted) {
  print::debug([&] { return "Parse object stream " + key::to_string(key); });
  const Ctxt ctxt = errors::make_ctxt_key(key);
  const auto length = static_cast<int64_t>(bytes.size());
  if (first.value() >= length) {
    throw PDFError("First entry is beyond size of object stream", ctxt);
  }
  parser::Intpairs pairs;
  try {
    pairs = parser::intpair_list(bytes.substr(0, static_cast<size_t>(first.value())), BoundedInt(),
                                 errors::make_ctxt_pos(errors::make_pos_stream(key, BoundedInt())));
  } catch (const Error&) {
    throw PDFError("Parsing error in object stream", ctxt);
  }
  if (global.debug) {
    for (const auto& [num, off] : pairs) {
      errors::write_stderr("In " + key::to_string(key) + " : object " + num.to_string() + " at " +
                           off.to_string() + "\n");
    }
  }
  if (static_cast<int64_t>(pairs.size()) != n.value()) {
    throw PDFError("Number of entries does not match /N in object stream", ctxt);
  }
  counted();
  if (pairs.front().second.value() != 0) {
    throw PDFError("First offset must be zero in object stream", ctxt);
  }
  if ((first + pairs.back().second).value() >= length) {
    throw PDFError("Last entry offset is beyond object stream size", ctxt);
  }
  for (size_t j = 1; j < pairs.size(); ++j) {
    if (pairs[j].second <= pairs[j - 1].second) {
      throw PDFError("Offsets are not in increasing order in object stream", ctxt);
    }
  }
  ParsedObjstm content;
  content.keys.reserve(pairs.size());
  for (const auto& [num, off] : pairs) {
    content.keys.push_back(key::make_0(num));
  }
  // The first object that repeats a key before it.
  std::optional<size_t> repeated;
  const auto not_increasing = [](const Key& a, const Key& b) { return b <= a; };
  if (std::adjacent_find(content.keys.begin(), content.keys.end(), not_increasing) !=
      content.keys.end()) {
    content.by_key.resize(content.keys.size());
    std::iota(content.by_key.begin(), content.by_key.end(), 0);
    std::sort(content.by_key.begin(), content.by_key.end(), [&](uint32_t a, uint32_t b) {
      return content.keys[a] != content.keys[b] ? content.keys[a] < content.keys[b] : a < b;
    });
    for (size_t i = 1; i < content.by_key.size(); ++i) {
      const uint32_t later = content.by_key[i];
      if (content.keys[later] == content.keys[content.by_key[i - 1]] &&
          (!repeated || later < *repeated)) {
        repeated = later;
      }
    }
  }
  content.values.reserve(pairs.size());
  Buildroom room;
  for (size_t j = 0; j < pairs.size(); ++j) {
    const Key kj = content.keys[j];
    const BoundedInt start = first + pairs[j].second;
    const BoundedInt end =
        j + 1 < pairs.size() ? first + pairs[j + 1].second : BoundedInt::of_int64(length);
    const Ctxt cj = errors::make_ctxt(kj, errors::make_pos_stream(key, start));
    if (repeated == j) {
      throw PDFError("Object appears several times in object stream", cj);
    }
    const std::string_view text = bytes.substr(static_cast<size_t>(start.value()),
                                               static_cast<size_t>((end - start).value()));
    print::debug(
        [&] { return "In " + key::to_string(key) + " : parsing object " + key::to_string(kj); });
    print::debug(
        [&] { return "Content of object " + key::to_string(kj) + " : " + std::string(text); });
    content.values.push_back(parser::one_object(text, start, cj, &room));
  }
  content.left = content.values.size();
  print::debug([&] { return "Parsed object stream " + key::to_string(key); });
  return content;
}

}  // namespace objstmparse

}  // namespace morvane
