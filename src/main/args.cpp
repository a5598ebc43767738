/*
 * Turns a command's argument strings into callback calls, driven by a table of OptionSpec entries.
 * scan walks the arguments from left to right, hands plain words to the positional handler and
 * looks the rest up in the table, converting integer values with parse_int. Errors come back as
 * finished text, and nothing is printed here. check_outputs is a separate pass over the table that
 * refuses certain output targets, and listing builds the help text from it.
 */
#include "main/args.hpp"

#include <limits>
#include <utility>

#include "params/outfile.hpp"

namespace morvane {

// Sets only the callback that belongs to its kind, as the two factories below do; scan chooses the
// callback by kind, so the two must agree.
OptionSpec OptionSpec::flag(std::string key, std::function<void()> f, std::string help) {
  OptionSpec o;
  o.key = std::move(key);
  o.kind = Kind::Flag;
  o.on_flag = std::move(f);
  o.help = std::move(help);
  return o;
}

OptionSpec OptionSpec::text(std::string key, std::function<void(const std::string&)> f,
                            std::string help) {
  OptionSpec o;
  o.key = std::move(key);
  o.kind = Kind::Text;
  o.on_text = std::move(f);
  o.help = std::move(help);
  return o;
}

OptionSpec OptionSpec::integer(std::string key, std::function<void(int64_t)> f, std::string help) {
  OptionSpec o;
  o.key = std::move(key);
  o.kind = Kind::Int;
  o.on_int = std::move(f);
  o.help = std::move(help);
  return o;
}

namespace args {

namespace {

int digit_value(char c) {
  if (c >= '0' && c <= '9') {
    return c - '0';
  }
  if (c >= 'a' && c <= 'f') {
    return c - 'a' + 10;
  }
  if (c >= 'A' && c <= 'F') {
    return c - 'A' + 10;
  }
  // 99 is above every base parse_int uses, so one comparison with the base rejects both foreign
  // characters and digits too large for it, such as 'f' (15) in base 10.
  return 99;
}

const OptionSpec* find_option(const std::vector<OptionSpec>& options, const std::string& key) {
  for (const OptionSpec& o : options) {
    if (o.key == key) {
      return &o;
    }
  }
  return nullptr;
}

std::string wrong(const std::string& command, const std::string& arg, const std::string& opt,
                  const char* expected) {
  return command + ": wrong argument '" + arg + "'; option '" + opt + "' expects " + expected +
         ".\n";
}

}  // namespace

// Reads an optional sign, an optional base prefix and then digits up to the end of the text:
// "-0x1F" gives -31 and "1_000" gives 1000, while "0x" and "12a" give no value.
std::optional<int64_t> parse_int(const std::string& text) {
  size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
    negative = text[i] == '-';
    ++i;
  }
  unsigned base = 10;
  if (i + 1 < text.size() && text[i] == '0') {
    const char p = text[i + 1];
    if (p == 'x' || p == 'X') {
      base = 16;
    } else if (p == 'o' || p == 'O') {
      base = 8;
    } else if (p == 'b' || p == 'B') {
      base = 2;
    }
    if (base != 10) {
      i += 2;
    }
  }
  // The first character after the prefix must be a digit; underscores may follow anywhere.
  if (i >= text.size() || digit_value(text[i]) >= static_cast<int>(base)) {
    return std::nullopt;
  }
  // The magnitude is gathered unsigned, and a negative number may reach 2^63, one more than a
  // positive one.
  const uint64_t limit = negative ? uint64_t{1} << 63 : (uint64_t{1} << 63) - 1;
  uint64_t acc = 0;
  for (; i < text.size(); ++i) {
    if (text[i] == '_') {
      continue;
    }
    const int d = digit_value(text[i]);
    if (d >= static_cast<int>(base)) {
      return std::nullopt;
    }
    // Tests for overflow before multiplying. With the positive limit 9223372036854775807, base 10
    // and acc 922337203685477580, a final 7 passes, while a final 8 lowers the quotient to
    // 922337203685477579 and is refused.
    if (acc > (limit - static_cast<uint64_t>(d)) / base) {
      return std::nullopt;
    }
    acc = acc * base + static_cast<uint64_t>(d);
  }
  if (negative) {
    // 2^63 does not fit in int64_t, so the minimum is returned directly instead of by negating a
    // converted value.
    return acc == (uint64_t{1} << 63) ? std::numeric_limits<int64_t>::min()
                                      : -static_cast<int64_t>(acc);
  }
  return static_cast<int64_t>(acc);
}

ScanResult scan(const std::string& command, const std::vector<OptionSpec>& options,
                const std::vector<std::string>& arguments, const PositionalHandler& positional) {
  const auto error = [](std::string line) {
    return ScanResult{ScanResult::Outcome::Error, std::move(line)};
  };
  for (size_t i = 0; i < arguments.size(); ++i) {
    const std::string& arg = arguments[i];
    if (arg.empty() || arg[0] != '-') {
      if (auto rejection = positional(arg)) {
        return error(command + ": " + *rejection + ".\n");
      }
      continue;
    }
    // The whole argument is tried as a key first, then the part before the first '=', so a value
    // may itself contain '=': "-k=a=b" yields "a=b" for "-k".
    const OptionSpec* option = find_option(options, arg);
    std::optional<std::string> attached;
    if (option == nullptr) {
      const size_t eq = arg.find('=');
      if (eq != std::string::npos) {
        option = find_option(options, arg.substr(0, eq));
        attached = arg.substr(eq + 1);
      }
    }
    if (option == nullptr) {
      if (arg == "-help" || arg == "--help") {
        return ScanResult{ScanResult::Outcome::Help, {}};
      }
      return error(command + ": unknown option '" + arg + "'.\n");
    }
    if (option->kind == OptionSpec::Kind::Flag) {
      if (attached) {
        return error(wrong(command, *attached, arg, "no argument"));
      }
      // Callbacks run during the scan, so an error or help request further on leaves the earlier
      // settings applied.
      option->on_flag();
      continue;
    }
    std::string value;
    if (attached) {
      value = *attached;
    } else if (i + 1 < arguments.size()) {
      // The next argument is taken whatever it begins with, so "-5" can be the value of an integer
      // option; advancing i keeps the loop from reading it again.
      value = arguments[++i];
    } else {
      return error(command + ": option '" + arg + "' needs an argument.\n");
    }
    if (option->kind == OptionSpec::Kind::Text) {
      option->on_text(value);
    } else if (const auto n = parse_int(value)) {
      option->on_int(*n);
    } else {
      return error(wrong(command, value, arg, "an integer"));
    }
  }
  return {};
}

std::optional<std::string> check_outputs(const std::string& command,
                                         const std::vector<OptionSpec>& options,
                                         const std::vector<std::string>& inputs) {
  for (const OptionSpec& o : options) {
    if (o.output == OptionSpec::Output::None) {
      continue;
    }
    const std::string target = o.target();
    // An empty target means that no file was asked for, which is refused only for a required
    // option.
    if (target.empty()) {
      if (o.required) {
        return command + ": option '" + o.key + "' is required.\n";
      }
      continue;
    }
    const auto overwrites = [&](const char* what, const std::string& file) {
      return command + ": option '" + o.key + "' would overwrite " + what + " '" + file + "'.\n";
    };
    for (const std::string& input : inputs) {
      if (outfile::same_file(target, input)) {
        return overwrites("the input file", input);
      }
    }
    // Only Dump outputs are held to this; another kind may replace a PDF that is not one of the
    // inputs.
    if (o.output == OptionSpec::Output::Dump && outfile::is_pdf(target)) {
      return overwrites("the PDF file", target);
    }
  }
  return std::nullopt;
}

std::string listing(const std::string& usage, const std::vector<OptionSpec>& options) {
  std::string out = usage + "\n";
  const auto line = [&out](const std::string& key, const std::string& help) {
    out += "  " + key + " " + help + "\n";
  };
  for (const OptionSpec& o : options) {
    // An option with an empty help text stays out of the list but is still accepted by scan.
    if (!o.help.empty()) {
      line(o.key, o.help);
    }
  }
  line("-help", " Display this list of options");
  line("--help", " Display this list of options");
  return out;
}

}  // namespace args

}  // namespace morvane
