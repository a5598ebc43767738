// Small generic helpers: iteration with an index or a first-element flag, array insertion and
// removal, sorted dictionary listing, merges, substring tests and joined output.
#pragma once

#include <algorithm>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "util/mapkey.hpp"

namespace morvane::algo {

template <typename C, typename F>
void iteri(F&& f, const C& c) {
  size_t i = 0;
  for (const auto& x : c) {
    f(i++, x);
  }
}

// f(started, x): started is false for the first element only.
template <typename C, typename F>
void iter_start(F&& f, const C& c) {
  bool started = false;
  for (const auto& x : c) {
    f(started, x);
    started = true;
  }
}

template <typename T>
bool array_contains(const std::vector<T>& a, const T& x) {
  return std::find(a.begin(), a.end(), x) != a.end();
}

// x first when pos <= 0, last when pos >= size, else before the element at pos.
template <typename T>
std::vector<T> array_insert(std::vector<T> a, int64_t pos, T x) {
  const auto n = static_cast<int64_t>(a.size());
  const int64_t at = std::clamp<int64_t>(pos, 0, n);
  a.insert(a.begin() + at, std::move(x));
  return a;
}

// Removes the first element when pos <= 0, the last when pos >= size - 1, else the one at pos.
template <typename T>
std::vector<T> array_erase(std::vector<T> a, int64_t pos) {
  if (a.empty()) {
    return a;
  }
  const auto n = static_cast<int64_t>(a.size());
  const int64_t at = std::clamp<int64_t>(pos, 0, n - 1);
  a.erase(a.begin() + at);
  return a;
}

// Entries sorted by key, byte-wise (a prefix sorts first), stable.
template <typename V>
std::vector<std::pair<std::string, V>> sort_hash(std::vector<std::pair<std::string, V>> d) {
  std::stable_sort(d.begin(), d.end(), [](const auto& a, const auto& b) {
    return std::string_view(a.first) < std::string_view(b.first);
  });
  return d;
}

// Merge of two ascending lists; on equal heads only l1's element is kept and both are consumed.
template <typename T, typename Cmp>
std::vector<T> merge_unique(const std::vector<T>& l1, const std::vector<T>& l2, Cmp compare) {
  std::vector<T> out;
  size_t i = 0;
  size_t j = 0;
  while (i < l1.size() && j < l2.size()) {
    const int c = compare(l1[i], l2[j]);
    if (c < 0) {
      out.push_back(l1[i++]);
    } else if (c > 0) {
      out.push_back(l2[j++]);
    } else {
      out.push_back(l1[i++]);
      ++j;
    }
  }
  out.insert(out.end(), l1.begin() + static_cast<std::ptrdiff_t>(i), l1.end());
  out.insert(out.end(), l2.begin() + static_cast<std::ptrdiff_t>(j), l2.end());
  return out;
}

// All of a, plus the entries of b whose key a lacks.
template <typename V>
Mapkey<V> mapkey_union(Mapkey<V> a, const Mapkey<V>& b) {
  for (const auto& [k, v] : b) {
    a.try_emplace(k, v);
  }
  return a;
}

// Lower-case hexadecimal without leading zeros, as in " [0x4d2]"; negative values print as their
// 64-bit two's complement.
std::string hex(int64_t v);

inline bool string_contains(std::string_view s, std::string_view sub) {
  return s.find(sub) != std::string_view::npos;
}

inline bool string_starts_with(std::string_view s, std::string_view prefix) {
  return s.starts_with(prefix);
}

// The separator before every element but the first, then f(buffer, x).
template <typename C, typename F>
void join_buffer(std::string& buf, F&& f, std::string_view separator, const C& c) {
  iter_start(
      [&](bool started, const auto& x) {
        if (started) {
          buf += separator;
        }
        f(buf, x);
      },
      c);
}

template <typename C, typename F>
std::string join_string(F&& f, std::string_view separator, const C& c) {
  std::string buf;
  join_buffer(
      buf, [&f](std::string& b, const auto& x) { b += f(x); }, separator, c);
  return buf;
}

template <typename P>
std::string remove_if(P&& predicate, std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (char ch : s) {
    if (!predicate(ch)) {
      out += ch;
    }
  }
  return out;
}

}  // namespace morvane::algo
