/*
 * Builds the command table and dispatches the process arguments to one of its entries. Option
 * callbacks store scanned values in two places: the settings of the owning command, held by
 * reference, and the process-wide `global`, reached through pointers to members. run() finds the
 * command, scans its arguments, checks the file name and the outputs, and only then starts the
 * action, so the callbacks have filled those two places by that time. Usage errors end with status
 * 1 before the action starts; handle_errors turns a failure that escapes the action into 2 or 3.
 */
#include "main/commands.hpp"

#include <cstdio>
#include <exception>
#include <optional>
#include <utility>

#include "params/params.hpp"
#include "util/errors.hpp"

namespace morvane {

namespace {

// Writes by length, so a zero byte in the text does not cut it short. The text may stay in the
// stdio buffer until run() flushes it after the action.
void out(const std::string& text) {
  std::fwrite(text.data(), 1, text.size(), stdout);
}

// Options shared by several commands, each bound to the settings of the command that owns it.
OptionSpec opt_options(CommandSettings& s) {
  // The callback holds a reference to `s`, so the settings must stay at the same address for as
  // long as the option is used. That is why make_commands() allocates each Command on its own.
  return OptionSpec::text(
      "--options", [&s](const std::string& v) { s.options = v; }, "options filename");
}

// The pointer to member names the field when the table is built, and `global` is touched only when
// the callback runs. The callback can only set the field to true, so giving the flag twice changes
// nothing, and without the flag the field keeps its initial value.
OptionSpec opt_flag(const char* key, bool Params::*field, const char* help) {
  return OptionSpec::flag(
      key, [field] { global.*field = true; }, help);
}

// The option, marked as naming a file of that kind which the command writes; `target` answers
// the name given (empty when none), checked before the action runs.
OptionSpec writes(OptionSpec o, OptionSpec::Output kind, std::function<std::string()> target) {
  // The row comes in by value and is handed back, so these helpers nest around a factory call, as
  // `--out` of `cleanup` does with `required(writes(OptionSpec::text(...), ...))`.
  o.output = kind;
  o.target = std::move(target);
  return o;
}

// The output, which the command cannot run without.
OptionSpec required(OptionSpec o) {
  o.required = true;
  return o;
}

// A dump file whose name goes to a field of `global`.
OptionSpec opt_file(const char* key, std::optional<std::string> Params::*field, const char* help) {
  // Both lambdas use the same field: the first stores the name, the second reads it back for the
  // output check. With `--xref t.txt` the target answers "t.txt"; without the option the field is
  // unset and the target answers "", which means there is no output to check.
  return writes(OptionSpec::text(
                    key, [field](const std::string& v) { global.*field = v; }, help),
                OptionSpec::Output::Dump, [field] { return (global.*field).value_or(""); });
}

OptionSpec opt_verbose() {
  return opt_flag("--verbose", &Params::verbose, "verbose mode");
}

OptionSpec opt_debug() {
  return opt_flag("--debug", &Params::debug, "debug mode");
}

// The help text is a parameter because some commands sort dictionaries only together with another
// option, such as `--dump` or `--show`, while others need nothing more.
OptionSpec opt_sort(const char* help) {
  return opt_flag("--sort-dicts", &Params::sort_dicts, help);
}

OptionSpec opt_num(CommandSettings& s) {
  return OptionSpec::integer(
      "--num", [&s](int64_t v) { s.num = v; }, "number of the object");
}

OptionSpec opt_gen(CommandSettings& s) {
  return OptionSpec::integer(
      "--gen", [&s](int64_t v) { s.gen = v; }, "generation number of the object (default : 0)");
}

OptionSpec opt_show(CommandSettings& s) {
  return OptionSpec::flag(
      "--show", [&s] { s.show = true; }, "show context of each occurrence found");
}

OptionSpec opt_highlight(CommandSettings& s) {
  return OptionSpec::flag(
      "--highlight", [&s] { s.highlight = true; },
      "when --show is activated, highlight occurrences in console output");
}

// The options of the checking commands that report every fault, or write the report as JSON.
std::vector<OptionSpec> opt_report(CommandSettings& s) {
  // These rows only fill `s.report`. `--max-errors` by itself does not ask for a report:
  // reportrun::wanted() looks at `all_errors` and `json` alone.
  return {
      OptionSpec::flag(
          "--all-errors", [&s] { s.report.all_errors = true; },
          "go on after an error and report every error found, with a summary by rule"),
      OptionSpec::integer(
          "--max-errors", [&s](int64_t v) { s.report.max_errors = v; },
          "with --all-errors, stop after this number of errors (default : no limit)"),
      OptionSpec::text(
          "--json", [&s](const std::string& v) { s.report.json = v; },
          "file to write the report as JSON (- for standard output)"),
  };
}

// A command whose action returns normally ends with status 0.
template <typename F>
std::function<int(const std::string&)> status0(F f) {
  // `f` is copied into the returned function, so a temporary lambda can be passed in. An exception
  // from `f` skips the `return 0` and reaches handle_errors, which picks the status.
  return [f](const std::string& file) {
    f(file);
    return 0;
  };
}

}  // namespace

std::vector<std::unique_ptr<Command>> make_commands() {
  std::vector<std::unique_ptr<Command>> table;
  // The reference returned stays valid while later commands are added: growing the vector moves
  // the pointers, not the Command objects they own. The option and action lambdas built below
  // depend on this.
  const auto add = [&table](std::string name, bool one_file, std::string description) -> Command& {
    table.push_back(std::make_unique<Command>());
    Command& c = *table.back();
    c.name = std::move(name);
    c.one_file = one_file;
    c.description = std::move(description);
    return c;
  };

  Command& xref = add("xref", true, "Parse a PDF xref table contained in a file");
  xref.options = {opt_verbose(), opt_debug()};
  // The capture binds the settings inside the allocated Command, so the action can still be called
  // after this function has returned.
  xref.action =
      status0([&s = xref.settings](const std::string& f) { actions::parse_xreftable(s, f); });

  Command& extract =
      add("extract", true, "Parse a PDF file and extract various data (objects, types, ...)");
  {
    // `s` is a shorthand that ends with this block, yet the lambdas capturing `&s` outlive it:
    // capturing a reference by reference binds the object it refers to, here the settings of the
    // command.
    CommandSettings& s = extract.settings;
    extract.options = {
        opt_options(s),
        opt_file("--xref", &Params::dump_xref, "file to dump the xref table"),
        opt_file("--dump", &Params::dump_objects, "file to dump the objects"),
        opt_sort("when --dump is activated, sort dictionaries by key"),
        opt_flag("--expand-streams", &Params::expand_streams,
                 "when --dump is activated, expand the full content of decoded streams"),
        OptionSpec::integer(
            "--stream-limit", [](int64_t v) { global.stream_limit = v; },
            "length when --expand-stream is activated, limit the length of the "
            "decoded streams to expand"),
        opt_flag("--decode-streams", &Params::decode_streams, "decode content of all streams"),
        opt_flag("--relax-streams", &Params::relax_streams,
                 "relax unsupported filters (warning instead of fatal error)"),
        opt_file("--dot", &Params::dump_dot,
                 "file to dump the graph of references between objects"),
        opt_file("--visjs", &Params::dump_visjs,
                 "file to dump the graph of references between objects"),
        opt_file("--loc", &Params::dump_loc,
                 "file to dump the locations of objects in source file"),
        opt_file("--holes", &Params::dump_holes,
                 "file to dump the content of holes in source file (except whitespaces and "
                 "comments)"),
        opt_file("--types", &Params::dump_types,
                 "file to dump the types of objects inferred by the typechecker"),
        opt_flag("--strict", &Params::strict, "strict parser"),
        opt_verbose(),
        opt_debug(),
    };
    // The loop keeps the temporary vector alive until it ends, so its rows can be moved out. They
    // land after the command's own rows.
    for (OptionSpec& o : opt_report(s)) {
      extract.options.push_back(std::move(o));
    }
    // No status0 here: extract_fun answers its own exit status, which can differ from 0 without an
    // exception. `stats`, `findref`, `findname` and `ui` pass their status on in the same way.
    extract.action = [&s](const std::string& f) { return actions::extract_fun(s, f); };
  }

  Command& object = add("object", true, "Extract a given object from a PDF file");
  {
    CommandSettings& s = object.settings;
    object.options = {
        opt_options(s),
        opt_num(s),
        opt_gen(s),
        opt_sort("sort dictionaries by key"),
        writes(OptionSpec::text(
                   "--raw-stream", [&s](const std::string& v) { s.raw_stream = v; },
                   "file to dump the raw stream of this object"),
               OptionSpec::Output::Bytes, [&s] { return s.raw_stream; }),
        writes(OptionSpec::text(
                   "--decoded-stream",
                   [&s](const std::string& v) {
                     // Asking for the decoded stream also switches decoding on in `global`, the
                     // same field that `--decode-streams` sets for other commands. `--raw-stream`
                     // leaves that field alone.
                     s.decoded_stream = v;
                     global.decode_streams = true;
                   },
                   "file to dump the decoded stream of this object"),
               OptionSpec::Output::Bytes, [&s] { return s.decoded_stream; }),
        opt_verbose(),
        opt_debug(),
    };
    object.action = status0([&s](const std::string& f) { actions::parse_object(s, f); });
  }

  Command& trailer = add("trailer", true, "Extract the trailer(s) from a PDF file");
  trailer.options = {opt_options(trailer.settings), opt_sort("sort dictionaries by key"),
                     opt_verbose(), opt_debug()};
  trailer.action =
      status0([&s = trailer.settings](const std::string& f) { actions::parse_trailer(s, f); });

  // The one command that takes no file and has no option rows. run() rejects a positional argument
  // for it, skips the output check and passes an empty string, which the action ignores.
  Command& types = add("types", false, "Print the current PDF type definitions");
  types.action = status0([](const std::string&) { actions::print_types(); });

  Command& cleanup = add("cleanup", true, "Rewrite a cleaned up version of a file");
  {
    CommandSettings& s = cleanup.settings;
    // `--out` is the only row marked required, so leaving it out is an error found before the
    // action runs. Its kind is Pdf rather than Dump because the check refuses a dump that leads to
    // a PDF file, whereas this output may replace an existing PDF, provided it is not one of the
    // inputs.
    cleanup.options = {
        opt_options(s),
        required(writes(OptionSpec::text(
                            "--out", [&s](const std::string& v) { s.out = v; }, "output filename"),
                        OptionSpec::Output::Pdf, [&s] { return s.out; })),
        opt_flag("--decode-streams", &Params::decode_streams, "decode content of all streams"),
        opt_flag("--relax-streams", &Params::relax_streams,
                 "relax unsupported filters (warning instead of fatal error)"),
        opt_flag("--simplify-info", &Params::simplify_info,
                 "remove non-standard entries from /Info dictionary"),
        opt_flag("--remove-ptex", &Params::remove_ptex,
                 "recursively remove all entries starting with /PTEX."),
        opt_flag("--merge-content-streams", &Params::merge_content_streams,
                 "merge arrays of content streams in pages"),
        opt_flag("--object-streams", &Params::object_streams,
                 "pack objects into compressed object streams with a cross-reference stream"),
        opt_verbose(),
        opt_debug(),
    };
    cleanup.action = status0([&s](const std::string& f) { actions::cleanup_file(s, f); });
  }

  Command& stats = add("stats", true, "Give statistics about a file");
  stats.options = {opt_options(stats.settings),
                   opt_flag("--strict", &Params::strict, "strict parser"), opt_verbose(),
                   opt_debug()};
  for (OptionSpec& o : opt_report(stats.settings)) {
    stats.options.push_back(std::move(o));
  }
  stats.action = [&s = stats.settings](const std::string& f) { return actions::print_stats(s, f); };

  Command& findref = add("findref", true, "Find all references to an object in a PDF file");
  {
    CommandSettings& s = findref.settings;
    findref.options = {opt_options(s),
                       opt_num(s),
                       opt_gen(s),
                       opt_show(s),
                       opt_sort("when --show is activated, sort dictionaries by key"),
                       opt_highlight(s),
                       opt_verbose(),
                       opt_debug()};
    findref.action = [&s](const std::string& f) { return actions::find_reference(s, f); };
  }

  Command& findname = add("findname", true, "Find all occurrences of a name in a PDF file");
  {
    CommandSettings& s = findname.settings;
    findname.options = {opt_options(s),
                        OptionSpec::text(
                            "--name", [&s](const std::string& v) { s.name = v; }, "name to find"),
                        opt_show(s),
                        opt_sort("when --show is activated, sort dictionaries by key"),
                        opt_highlight(s),
                        opt_verbose(),
                        opt_debug()};
    findname.action = [&s](const std::string& f) { return actions::find_name(s, f); };
  }

  Command& ui = add("ui", true, "Launch the fancy console UI");
  ui.options = {opt_options(ui.settings)};
  ui.action = [&s = ui.settings](const std::string& f) { return actions::ui(s, f); };

  // Returning the vector moves only the pointers, so the references held by the lambdas still lead
  // to the right settings.
  return table;
}

namespace {

// The presence of a message decides the status: `morvane help` passes none and gets 0, while a
// missing or unknown command passes one and gets 1. Both print on standard error, unlike the help
// of a single command, which run() sends to standard output.
int main_help(const std::vector<std::unique_ptr<Command>>& table,
              const std::optional<std::string>& message) {
  std::string text;
  if (message) {
    text += *message + "\n";
  }
  text += "Usage: morvane <command> <options>\nValid commands are:\n";
  for (const auto& c : table) {
    text += "  " + c->name + "\n";
  }
  errors::write_stderr(text);
  return message ? 1 : 0;
}

// Runs the action: a recognised failure prints its message (status 2), anything else is
// reported as an uncaught exception (status 3).
int handle_errors(const std::function<int(const std::string&)>& action, const std::string& arg) {
  try {
    // The first lambda supplies the status for a recognised failure. An action may also return 2
    // by itself, as a report run does when it found faults, so 2 does not prove that an exception
    // was thrown.
    return errors::catch_([] { return 2; }, [&] { return action(arg); });
  } catch (const std::exception& e) {
    errors::write_stderr(std::string("Uncaught exception: ") + e.what() + "\n");
  } catch (...) {
    errors::write_stderr("Uncaught exception: unknown failure\n");
  }
  // Reached only after one of the two handlers above, since the try block returns in the normal
  // case.
  return 3;
}

}  // namespace

int run(int argc, char** argv) {
  // The table must live until the action has ended, because the callbacks and the action refer to
  // settings inside it. The const covers the vector and its pointers, not the commands, so
  // scanning can still fill their settings.
  const std::vector<std::unique_ptr<Command>> table = make_commands();
  if (argc < 2) {
    return main_help(table, "Please provide a command.");
  }
  const std::string name = argv[1];
  // `help` is handled before the lookup because it has no entry in the table.
  if (name == "help") {
    return main_help(table, std::nullopt);
  }
  Command* command = nullptr;
  for (const auto& c : table) {
    if (c->name == name) {
      command = c.get();
    }
  }
  if (command == nullptr) {
    return main_help(table, "Invalid command: \"" + name + "\".");
  }
  // For `xref` this gives "Usage: morvane xref <options> <filename>", then the description on the
  // next line. The listing made from it serves both the help request and the error exits below.
  const std::string usage = "Usage: morvane " + name +
                            (command->one_file ? " <options> <filename>\n" : " <options>\n") +
                            command->description;
  const std::string listing = args::listing(usage, command->options);

  std::optional<std::string> file_name;
  // Returning text rejects the argument and returning nothing accepts it. With `xref a.pdf b.pdf`
  // the first call stores "a.pdf" and the second is refused. The optional, rather than an empty
  // string, records that a name was given.
  const args::PositionalHandler positional =
      [&](const std::string& arg) -> std::optional<std::string> {
    if (!command->one_file) {
      return "No argument expected";
    }
    if (file_name) {
      return "Please provide exactly one filename";
    }
    file_name = arg;
    return std::nullopt;
  };
  // Skips the program name and the command name: `morvane xref a.pdf` has argc 3 and leaves the
  // single argument "a.pdf". With argc 2 the range is empty.
  const std::vector<std::string> arguments(argv + 2, argv + argc);
  const ScanResult scan = args::scan(name, command->options, arguments, positional);
  switch (scan.outcome) {
    case ScanResult::Outcome::Help:
      out(listing);
      return 0;
    case ScanResult::Outcome::Error:
      errors::write_stderr(scan.error_line + listing);
      return 1;
    case ScanResult::Outcome::Ok:
      break;
  }
  // A successful scan does not show that a file was named, since the handler above runs only for
  // arguments that are present.
  if (command->one_file && !file_name) {
    errors::write_stderr(listing);
    return 1;
  }
  if (command->one_file) {
    // The options file counts as an input too, so an output leading to it is refused just like one
    // leading to the main file. For example, `cleanup --out a.pdf a.pdf` stops here, before the
    // action can touch the file.
    std::vector<std::string> inputs = {*file_name};
    if (!command->settings.options.empty()) {
      inputs.push_back(command->settings.options);
    }
    if (const auto line = args::check_outputs(name, command->options, inputs)) {
      errors::write_stderr(*line + listing);
      return 1;
    }
  }
  const int status = handle_errors(command->action, file_name.value_or(""));
  std::fflush(stdout);
  return status;
}

}  // namespace morvane
