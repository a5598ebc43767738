/*
 * Turns options-file text into fields of a Params record. load_file cuts the bytes into lines and
 * load_line cuts a line at its first "="; with no "=" the key is looked up in kUnitKeys, otherwise
 * in kValueKeys, and the entry found writes the field. A false result travels back up to
 * load_file, which reports the line and exits. Lines are applied in order, so a later one
 * overwrites an earlier one. unit_keys and value_keys read the same two tables, so what is listed
 * and what is accepted cannot drift apart.
 */
#include "params/params.hpp"

#include <cstdlib>
#include <limits>
#include <optional>
#include <utility>

#include "params/openfile.hpp"
#include "util/errors.hpp"

namespace morvane {

Params global = params::create();  // NOLINT(cppcoreguidelines-avoid-non-const-global-variables)

namespace params {

namespace {

// A key without a value stores a fixed bool through a member pointer. The stored value is part of
// the entry because a key may switch a field off: "no-decrypt" sets decrypt to false.
struct UnitKey {
  const char* key;
  bool Params::*field;
  bool value;
};

constexpr UnitKey kUnitKeys[] = {
    {"strict", &Params::strict, true},
    {"ignore-crypt", &Params::ignore_crypt, true},
    {"no-decrypt", &Params::decrypt, false},
    {"allow-overlaps", &Params::allow_overlaps, true},
    {"undefined-ref-as-null", &Params::undefined_ref_as_null, true},
    {"zero-offset-as-free", &Params::zero_offset_as_free, true},
    {"allow-dict-duplicates", &Params::allow_dict_duplicates, true},
    {"allow-invalid-version", &Params::allow_invalid_version, true},
    {"allow-nonascii-in-names", &Params::allow_nonascii_in_names, true},
    {"allow-arbitrary-info", &Params::allow_arbitrary_info, true},
    {"xref-stream-default-zero", &Params::xref_stream_default_zero, true},
};

// Declared ahead because a setter in kValueKeys calls it.
std::optional<int64_t> positive_decimal(const std::string& text);

// set answers false for a value the key does not take.
struct ValueKey {
  const char* key;
  bool (*set)(Params& p, const std::string& value);
};

constexpr ValueKey kValueKeys[] = {
    {"user-password",
     [](Params& p, const std::string& v) {
       p.user_password = v;
       return true;
     }},
    {"owner-password",
     [](Params& p, const std::string& v) {
       p.owner_password = v;
       return true;
     }},
    {"reencode-streams",
     [](Params& p, const std::string& v) {
       p.reencode_streams = v;
       return true;
     }},
    {"max-decoded-bytes",
     [](Params& p, const std::string& v) {
       const std::optional<int64_t> n = positive_decimal(v);
       // A rejected number leaves the field as it was.
       if (n) {
         p.max_decoded_bytes = *n;
       }
       return n.has_value();
     }},
};

// A mistyped password line (a space before "=", say) still holds a password: show its key
// only, so that no secret reaches the terminal or a log.
std::string shown_line(const std::string& line) {
  const size_t eq = line.find('=');
  // Only the text before "=" is searched, so "user-password =x" matches no key but is shown as
  // "user-password =(hidden)".
  if (eq != std::string::npos && line.substr(0, eq).find("password") != std::string::npos) {
    return line.substr(0, eq + 1) + "(hidden)";
  }
  return line;
}

// A decimal count above 0 that fits 63 bits, digits only.
std::optional<int64_t> positive_decimal(const std::string& text) {
  constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
  if (text.empty()) {
    return std::nullopt;
  }
  int64_t n = 0;
  for (const char c : text) {
    // Tests for overflow before multiplying, since signed overflow is undefined. With n =
    // 922337203685477580, a next digit 7 gives exactly kMax and passes, while 8 lowers the bound
    // to 922337203685477579 and is refused.
    if (c < '0' || c > '9' || n > (kMax - (c - '0')) / 10) {
      return std::nullopt;
    }
    n = n * 10 + (c - '0');
  }
  return n > 0 ? std::optional<int64_t>(n) : std::nullopt;
}

}  // namespace

Params create() {
  return Params{};
}

bool load_unit_param(Params& p, const std::string& key) {
  for (const UnitKey& u : kUnitKeys) {
    if (key == u.key) {
      p.*u.field = u.value;
      return true;
    }
  }
  return false;
}

bool load_value_param(Params& p, const std::string& key, const std::string& value) {
  for (const ValueKey& v : kValueKeys) {
    if (key == v.key) {
      return v.set(p, value);
    }
  }
  return false;
}

std::vector<std::string_view> unit_keys() {
  std::vector<std::string_view> keys;
  for (const UnitKey& u : kUnitKeys) {
    keys.emplace_back(u.key);
  }
  return keys;
}

std::vector<std::string_view> value_keys() {
  std::vector<std::string_view> keys;
  for (const ValueKey& v : kValueKeys) {
    keys.emplace_back(v.key);
  }
  return keys;
}

bool load_line(Params& p, const std::string& line) {
  const size_t eq = line.find('=');
  if (eq == std::string::npos) {
    return load_unit_param(p, line);
  }
  // Later "=" signs belong to the value: "user-password=a=b" sets "a=b". A bare key given a value,
  // such as "strict=true", is looked up among the value keys and refused.
  return load_value_param(p, line.substr(0, eq), line.substr(eq + 1));
}

void load_file(Params& p, const std::string& file_name) {
  const InputFile file = openfile::in_bin(file_name);
  const std::string_view bytes = file.bytes();
  size_t start = 0;
  int line_number = 0;
  while (start < bytes.size()) {
    size_t end = bytes.find('\n', start);
    if (end == std::string_view::npos) {
      end = bytes.size();
    }
    // Counted before the empty-line test, so the reported number matches the file.
    ++line_number;
    const std::string line(bytes.substr(start, end - start));
    // After a last line without a newline this is size + 1, which still ends the loop.
    start = end + 1;
    if (line.empty()) {
      continue;
    }
    if (!load_line(p, line)) {
      errors::write_stderr("Invalid parameter on line " + std::to_string(line_number) + " : " +
                           shown_line(line) + "\n");
      std::exit(1);
    }
  }
}

}  // namespace params

}  // namespace morvane
