// Writes the manual page and the bash completion of morvane from the program's own tables: the
// command table with its option tables, and the options-file keys. The prose lives in the tables
// below, one row per command, option and key; a row missing, left over or disagreeing with the
// program's table stops the build, so the page can never describe options the program lacks.
//
// Usage: mangen TEMPLATE VERSION MANPAGE COMPLETION
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "main/commands.hpp"
#include "params/params.hpp"

namespace morvane::mangen {

namespace {

// Prose for one command, in roff: what follows the command's one-line description.
struct CommandDoc {
  // Matched byte for byte against a command's name by find_row(), so it is written plain, without
  // roff escapes.
  std::string_view key;  // the command's name
  // Copied into the page as it stands, never passed through roff(): backslashes and minus signs
  // must be escaped here by hand, and no line may start with a period or an apostrophe, which roff
  // would take for a request.
  std::string_view text;
};

// One command-line option. `arg` names its argument ("" for a switch, "N" for an integer,
// "FILE" for a file name, anything else for a text); `fallback` is what holds without it.
struct OptionDoc {
  // The option with its leading dashes, spelled exactly as in the program's OptionSpec, since the
  // two are compared as plain strings.
  std::string_view key;
  // Printed unescaped in the page and also used by completion(): "FILE" turns on completion of
  // file names, and another non-empty word is shown as a hint and placed unquoted in the bash
  // script, so keep it a single plain word.
  std::string_view arg;
  // Plain text, unlike `text`: it goes through roff() and gets its final period from options(), so
  // it holds neither escapes nor a period at its end.
  std::string_view fallback;
  // Roff source copied unescaped, under the same rules as the text of a CommandDoc.
  std::string_view text;
};

// One options-file key; `arg` is empty for a key that stands alone on its line.
struct KeyDoc {
  // The key as the program spells it in its lists of unit and value keys, without dashes in front
  // or "=" behind.
  std::string_view key;
  // Must be empty exactly for the keys of params::unit_keys(); check() reports a row on the wrong
  // side.
  std::string_view arg;
  // Plain text, escaped by roff() when options_file() prints it.
  std::string_view fallback;
  // Roff source, copied into the page without escaping.
  std::string_view text;
};

// The order of these rows has no effect on the page, which follows the order of make_commands().
// Each text is printed after the command's own one-line description, so it should read on from
// there.
constexpr CommandDoc kCommands[] = {
    {"xref", R"(Reads the header line, finds the last \fBstartxref\fR by reading the file
backwards, follows the chain of cross\-reference sections and streams, and prints the
cross\-reference table in effect on standard output.
It reads no object and loads no options file.)"},
    {"extract", R"(The full check.
Reads the whole document (relaxed, or strict with \fB\-\-strict\fR), infers the type of every
object reachable from the trailer and checks it against the built\-in model of PDF types, checks
the page tree, the outline tree and the destination name tree, and checks every content stream.
Prints \(lqNo error detected !\(rq when the file passes; otherwise the first violation, with its
byte offset, object and entry path, on standard error (every violation, with a summary by rule,
with \fB\-\-all\-errors\fR).
The dump files named by options are written on the way; those written before a failure stay.
A dump never replaces the input file or a PDF file (see \fBEXIT STATUS\fR).)"},
    {"object", R"(Prints the object chosen with \fB\-\-num\fR and \fB\-\-gen\fR in text form,
read at its recorded offset or from its object stream without reading the rest of the file.
For a stream, \fB\-\-raw\-stream\fR and \fB\-\-decoded\-stream\fR write its bytes to files.)"},
    {"trailer", "Prints every trailer dictionary of the file, the newest first."},
    {"types", R"(Prints the built\-in model of PDF object types that \fBextract\fR checks objects
against.
Takes no file.)"},
    {"cleanup", R"(Reads the document and writes a simplified copy to the file named with
\fB\-\-out\fR: references to scalar objects inlined, unreachable objects dropped, objects
renumbered from 1, one body and one cross\-reference section (a table, or with
\fB\-\-object\-streams\fR a stream), header for PDF 1.7.
The options\-file key \fBreencode\-streams\fR re\-encodes every stream.
The copy appears only complete: it is written to a temporary file without a name (or, where
the file system has none, one named \fIFILE\fR.tmp\fIPID\fR\-\fIN\fR, removed when the
command is interrupted), flushed to disk, then put in place.
An encrypted document read without decryption (\fBstrict\fR, \fBignore\-crypt\fR) is refused:
its copy would hold unreadable strings and streams.)"},
    {"stats", R"(Runs the same analysis as \fBextract\fR and prints a report: version, updates,
object streams, free objects, encryption and passwords, object counts, filters in use, whether
the structure and content\-stream checks passed, and the document information strings.
The report is printed even when a violation stops the analysis: it then shows what was found
before it, and the exit status is 2.)"},
    {"findref", R"(Prints a line \(lqFound in object \fIN\fR at entry \fIPATH\fR\(rq for every
reference to the object chosen with \fB\-\-num\fR and \fB\-\-gen\fR, the trailer first, then
\(lqFound \fIK\fR occurrence(s) in \fIM\fR object(s).\(rq
Prints \(lqNot found\(rq and exits with status 255 when there is none.)"},
    {"findname", R"(The same as \fBfindref\fR for the name given with \fB\-\-name\fR, found as a
value or as a dictionary key (the path of a key ends with a backslash step).)"},
    {"ui", R"(Opens a full\-screen terminal browser of the file: its bytes, statistics,
trailers, objects by number, decoded streams and references, in views side by side, with
search (\fB/\fR, then \fBn\fR) and the position of the active view on the top line.
Press \fBh\fR or \fB?\fR for the list of keys and \fBq\fR to quit.
\fBe\fR lists every fault of the file, as \fBextract \-\-all\-errors\fR finds them; Enter on
one opens its object with the faulty entry highlighted.
When the file is encrypted and no password given in the options file opens it, the browser asks
for one on its status line, without showing what is typed.
With its output redirected, it draws on the controlling terminal.)"},
};

// One row serves all the commands that share an option, so its text must hold for each of them or
// name the command it speaks of. Raw literals take roff escapes as they are (\fB); ordinary ones
// need the backslash doubled (\\fB).
constexpr OptionDoc kOptions[] = {
    {"--options", "FILE", "none",
     R"(Applies the options file \fIFILE\fR (see \fBOPTIONS FILE\fR) after the command\-line
options.)"},
    {"--verbose", "", "off", "Prints progress lines on standard error."},
    {"--debug", "", "off", "Prints debugging lines on standard error."},
    {"--strict", "", "off: relaxed reading",
     R"(Parses the whole file with the strict grammar, which accepts only a file written in one
pass: one body, one cross\-reference section, one trailer, no incremental update, no comment,
exact stream lengths.)"},
    {"--xref", "FILE", "none", "Writes the cross\\-reference table to \\fIFILE\\fR."},
    {"--dump", "FILE", "none", "Writes every object of the document in text form to \\fIFILE\\fR."},
    {"--sort-dicts", "", "off: stored order",
     R"(Lists the entries of dictionaries in ascending byte order of their keys: in the
\fB\-\-dump\fR file of \fBextract\fR, in the printed objects of \fBobject\fR and \fBtrailer\fR,
and in the objects that \fB\-\-show\fR prints.)"},
    {"--expand-streams", "", "off",
     "Writes the full decoded content of streams in the \\fB\\-\\-dump\\fR file."},
    {"--stream-limit", "N", "no limit",
     R"(With \fB\-\-expand\-streams\fR, only streams of at most \fIN\fR bytes have their content
written.)"},
    {"--decode-streams", "", "off",
     "Decodes every stream while reading, so that a stream that does not decode is reported."},
    {"--relax-streams", "", "off",
     "Reports a stream filter that cannot be decoded as a warning instead of an error."},
    {"--dot", "FILE", "none",
     R"(Writes the graph of references between objects to \fIFILE\fR in the dot language of
Graphviz, coloured by the inferred types once type inference has passed.)"},
    {"--visjs", "FILE", "none",
     R"(Writes the graph of references between objects to \fIFILE\fR as a script for the vis.js
network viewer.)"},
    {"--loc", "FILE", "none",
     R"(Writes the byte range of every object in the file to \fIFILE\fR, marking the holes
between them that hold more than white space and comments.)"},
    {"--holes", "FILE", "none",
     R"(Writes to \fIFILE\fR the content of the holes between objects that hold more than white
space and comments.)"},
    {"--types", "FILE", "none", "Writes the type inferred for each object to \\fIFILE\\fR."},
    {"--num", "N", "0", "The object number."},
    {"--gen", "N", "0", "The generation number."},
    {"--raw-stream", "FILE", "none",
     "When the object is a stream, writes its bytes as stored (decrypted) to \\fIFILE\\fR."},
    {"--decoded-stream", "FILE", "none",
     R"(When the object is a stream, writes its decoded content to \fIFILE\fR; implies
\fB\-\-decode\-streams\fR.)"},
    {"--out", "FILE", "none: required",
     "The file to write, created or replaced; never the input file."},
    {"--simplify-info", "", "off",
     "Removes the non\\-standard entries of the document information dictionary."},
    {"--remove-ptex", "", "off",
     R"(Removes every dictionary entry whose key starts with \fBPTEX.\fR, at any depth.)"},
    {"--merge-content-streams", "", "off",
     "Merges the content streams of each page into one Flate\\-encoded stream."},
    {"--object-streams", "", "off: each object on its own, with a cross-reference table",
     R"(Packs every object that is not a stream into Flate\-compressed object streams and indexes
the file with a compressed cross\-reference stream instead of a table: the form of PDF 1.5 and
later, much smaller for documents of many objects.
Cleaning such an output again with the same option gives the same bytes.)"},
    {"--show", "", "off", "Prints each object that holds occurrences, after their lines."},
    {"--highlight", "", "off", "With \\fB\\-\\-show\\fR, marks the occurrences in reverse video."},
    {"--name", "NAME", "none", "The name to find, without its leading slash."},
    {"--all-errors", "", "off: the check stops at the first error",
     R"(The check goes on after an error and reports every error it finds, each on its own line
on standard error in the form of the first\-error mode, at most once.
Type inference reports every rule an object breaks and goes on through its references; every
tree and every content stream is checked (a content stream stops at its first error).
A variant that no alternative matches is followed by the first error of each alternative,
indented; an inconsistent type inference by the two references that asked for the two types;
an error inside a content stream by its offset in the decoded stream.
Then standard output gets the errors grouped by rule, most frequent first, with their counts,
and the line \(lq\fIN\fR error(s) found\(rq or \(lqNo error detected !\(rq; the exit status is
2 when an error was found.
An error that leaves no document to check (reading the cross\-reference chain, an object the
document needs) stays the only one, and the summary says the check could not go on.
For \fBstats\fR, the report comes first, and a stage with errors leaves its lines out as it
would have when stopped by the first one.)"},
    {"--max-errors", "N", "0: no limit",
     R"(With \fB\-\-all\-errors\fR, stops the check when an error is found beyond the first
\fIN\fR, keeping the memory used bounded.)"},
    {"--json", "FILE", "none",
     R"(Also writes the report of the check to \fIFILE\fR as JSON (\fB\-\fR: standard output, and
then the lines the text report prints on standard output are left out).
The report holds the file name, the verdict, whether the check ran to its end, every error
(its stage: read, types, structure or content; its message and printed line; its object
number and generation; its entry path as a list of steps; its offset in the file or in a
decoded stream; its detail lines), the errors grouped by rule, the warnings and, for
\fBstats\fR, every field of the statistics report.
Bytes from the file are written one character U+0000 to U+00FF per byte.
Standard error is held back until the check ends, so that the warnings can be listed.
See \fBJSON REPORT\fR.)"},
};

// Rows are found by key, so their order here is free: the page lists the keys in the order of the
// program's two key lists.
constexpr KeyDoc kKeys[] = {
    {"strict", "", "off", "The same as \\fB\\-\\-strict\\fR."},
    {"ignore-crypt", "", "off",
     "Leaves the encryption of an encrypted document alone: strings and streams are read as "
     "stored."},
    {"no-decrypt", "", "off: documents are decrypted",
     R"(Refuses an encrypted document with the error \(lqEncrypted document\(rq.)"},
    {"allow-overlaps", "", "off", "Accepts objects whose byte ranges in the file overlap."},
    {"undefined-ref-as-null", "", "off",
     "Replaces references to objects that do not exist by null."},
    {"zero-offset-as-free", "", "off",
     "Takes in\\-use cross\\-reference entries with offset 0 as free entries."},
    {"allow-dict-duplicates", "", "off",
     "A key repeated in a dictionary is a warning instead of an error."},
    {"allow-invalid-version", "", "off", "Accepts a header with an invalid version."},
    {"allow-nonascii-in-names", "", "off",
     "Non\\-ASCII bytes in names are a warning instead of an error."},
    {"allow-arbitrary-info", "", "off",
     "Accepts non\\-standard entries in the document information dictionary."},
    {"xref-stream-default-zero", "", "off",
     R"(A cross\-reference stream entry that lacks its generation or index field takes 0 for it,
with a warning instead of an error.)"},
    {"user-password", "PASSWORD", "empty",
     R"(The user password of a document encrypted with the standard security handler (RC4 or
AES\-128).
A document whose user password is empty opens without any.)"},
    {"owner-password", "PASSWORD", "empty",
     "The owner password, tried when the user password does not open the document."},
    {"reencode-streams", "FILTER", "none: streams keep their encoding",
     R"(For \fBcleanup\fR: re\-encodes every stream with \fIFILTER\fR, one of
\fBFlateDecode\fR, \fBLZWDecode\fR, \fBRunLengthDecode\fR, \fBASCIIHexDecode\fR and
\fBASCII85Decode\fR; an empty \fIFILTER\fR stores streams without filter.
Streams that cannot be decoded keep their encoding.)"},
    {"max-decoded-bytes", "N", "1073741824 (1 GiB)",
     R"(The most decoded stream bytes the document may hold at once, a positive decimal.
A file whose streams decode to more is refused with an error instead of exhausting memory.)"},
};

// Text from the program's tables, made safe for roff: backslashes and minus signs escaped, and
// a line never starts with a control character.
std::string roff(std::string_view text) {
  // Works byte by byte into a new string: "a-b" becomes "a\-b", and a backslash becomes "\e",
  // which roff prints as a backslash. Text that is already roff must not come here, or its escapes
  // would be printed literally.
  std::string out;
  for (const char c : text) {
    if (c == '\\') {
      out += "\\e";
    } else if (c == '-') {
      out += "\\-";
    } else {
      out += c;
    }
  }
  // "\&" is a zero-width character that hides the period or apostrophe from roff, so ".x" becomes
  // "\&.x". Only the start of the whole text is tested, so the argument should be a single line.
  if (!out.empty() && (out[0] == '.' || out[0] == '\'')) {
    out.insert(0, "\\&");
  }
  return out;
}

// Escapes a plain text and ends it with one period: "Prints a-b" gives "Prints a\-b.", and a text
// that already ends with a period gets no second one. An empty text stays empty.
std::string sentence(std::string_view text) {
  std::string s = roff(text);
  if (!s.empty() && s.back() != '.') {
    s += '.';
  }
  return s;
}

// Joins the items in bold as an English list: "a", then "a and b", then "a, b and c". An empty
// list gives an empty string, which commands() avoids by testing for it first.
std::string bold_list(const std::vector<std::string>& items) {
  std::string out;
  for (size_t i = 0; i < items.size(); ++i) {
    // The test for the first item must come first: in a list of one, item 0 is also the last and
    // would otherwise be preceded by " and ".
    out += (i == 0 ? "" : i + 1 == items.size() ? " and " : ", ");
    out += "\\fB" + roff(items[i]) + "\\fR";
  }
  return out;
}

// The row of a prose table with the given key, if any.
template <typename Row, size_t N>
const Row* find_row(const Row (&rows)[N], std::string_view key) {
  // A linear search that returns the first match, so a second row with the same key would never be
  // used. The pointer leads into a constexpr table and stays valid for the whole run.
  for (const Row& r : rows) {
    if (r.key == key) {
      return &r;
    }
  }
  // Null is a normal answer only for check(), which turns it into a message; the functions that
  // write the output dereference the result directly.
  return nullptr;
}

// Dereferences without a test, so it may be called only for option keys that check() has found in
// kOptions. main() keeps to this by generating nothing while there are problems.
const OptionDoc& option_doc(std::string_view key) {
  return *find_row(kOptions, key);
}

// Compares the exact placeholder: a row spelled "file" or "PATH" would count as a text option and
// get a hint instead of file name completion.
bool is_file(const OptionDoc& d) {
  return d.arg == "FILE";
}

// Filled by its member initialisers when main() creates it, then passed around by const reference,
// so the check and the generated texts work on the same data. It must outlive the string views
// that check() takes from it.
struct Tables {
  std::vector<std::unique_ptr<Command>> commands = make_commands();
  std::vector<std::string_view> unit_keys = params::unit_keys();
  std::vector<std::string_view> value_keys = params::value_keys();
};

// Every disagreement between the prose rows and the program's tables, one line each.
std::vector<std::string> check(const Tables& t) {
  // Compares in both directions, program to prose and prose to program, and collects messages
  // instead of stopping, so one run shows all the rows to edit. An empty result is the
  // precondition of synopsis(), commands(), options(), options_file() and completion().
  std::vector<std::string> problems;
  // Views of the option keys held by the commands in `t`; an option shared by several commands is
  // stored once.
  std::set<std::string_view> options_seen;
  for (const auto& c : t.commands) {
    // There is no `continue` here: the options of an undescribed command are still checked below.
    if (find_row(kCommands, c->name) == nullptr) {
      problems.push_back("command " + c->name + " has no description");
    }
    for (const OptionSpec& o : c->options) {
      // Recorded before the lookup, because the loop over kOptions further down asks which options
      // the program has, described or not.
      options_seen.insert(o.key);
      const OptionDoc* d = find_row(kOptions, o.key);
      if (d == nullptr) {
        problems.push_back("option " + o.key + " of command " + c->name + " has no description");
        // Without a row there is no argument to compare, and `d` is null.
        continue;
      }
      // A Flag needs an empty placeholder, an Int needs "N", and the remaining kinds need some
      // other non-empty word. A Flag described with "FILE" is reported, for instance. For the
      // remaining kinds "FILE" and "NAME" both pass, so the row alone decides how completion()
      // treats the option.
      const bool agrees = o.kind == OptionSpec::Kind::Flag  ? d->arg.empty()
                          : o.kind == OptionSpec::Kind::Int ? d->arg == "N"
                                                            : !d->arg.empty() && d->arg != "N";
      if (!agrees) {
        problems.push_back("option " + o.key + " of command " + c->name +
                           " takes another argument than its description says");
      }
    }
  }
  // The other direction: a row whose command was removed or renamed in the program is reported
  // here.
  for (const CommandDoc& d : kCommands) {
    const bool found = std::any_of(t.commands.begin(), t.commands.end(),
                                   [&](const auto& c) { return c->name == d.key; });
    if (!found) {
      problems.push_back("described command " + std::string(d.key) + " does not exist");
    }
  }
  // Relies on options_seen being complete, so it must stay after the loop over the commands.
  for (const OptionDoc& d : kOptions) {
    if (!options_seen.contains(d.key)) {
      problems.push_back("described option " + std::string(d.key) + " belongs to no command");
    }
  }
  std::set<std::string_view> keys_seen;
  // Used for both key lists. A row disagrees when `arg.empty()` equals `with_value`: a unit key
  // has an empty arg and with_value false, which differ and pass; a value key with an empty arg
  // gives true on both sides and is reported.
  const auto check_keys = [&](const std::vector<std::string_view>& keys, bool with_value) {
    for (const std::string_view k : keys) {
      keys_seen.insert(k);
      const KeyDoc* d = find_row(kKeys, k);
      if (d == nullptr) {
        problems.push_back("options-file key " + std::string(k) + " has no description");
      } else if (d->arg.empty() == with_value) {
        problems.push_back("options-file key " + std::string(k) +
                           (with_value ? " takes a value" : " takes no value"));
      }
    }
  };
  // Both calls must come before the loop below, which reports the rows whose key neither call has
  // put into keys_seen.
  check_keys(t.unit_keys, false);
  check_keys(t.value_keys, true);
  for (const KeyDoc& d : kKeys) {
    if (!keys_seen.contains(d.key)) {
      problems.push_back("described options-file key " + std::string(d.key) + " does not exist");
    }
  }
  return problems;
}

// Builds one .SY/.YS block per command, between a general form and two fixed forms for help. Call
// it only after check() has passed, since option_doc() does not test for a missing row.
std::string synopsis(const Tables& t) {
  std::string out = ".SY morvane\n.I command\n.RI [ options ]\n.RI [ file ]\n.YS\n";
  for (const auto& c : t.commands) {
    // The quotes keep "morvane" and the command name together as one macro argument.
    out += ".SY \"morvane " + roff(c->name) + "\"\n";
    for (const OptionSpec& o : c->options) {
      const OptionDoc& d = option_doc(o.key);
      if (o.required) {
        // Not optional: without the brackets of .OP.
        out += ".B " + roff(o.key) + (d.arg.empty() ? "" : "\n.I " + std::string(d.arg)) + "\n";
        continue;
      }
      // The .OP macro sets the option in brackets: an option --num with placeholder N gives ".OP
      // \-\-num N", and a switch gives its name alone.
      out += ".OP " + roff(o.key) + (d.arg.empty() ? "" : " " + std::string(d.arg)) + "\n";
    }
    if (c->one_file) {
      out += ".I file\n";
    }
    out += ".YS\n";
  }
  // The command table has no help entry (check() would report it as undescribed), so these two
  // forms are written by hand.
  out += ".SY \"morvane help\"\n.YS\n";
  out += ".SY morvane\n.I command\n.B \\-\\-help\n.YS\n";
  return out;
}

// Writes one tagged paragraph per command, in table order: name, one-line description, prose, list
// of options. Each piece ends with a newline because a roff request is recognised only at the
// start of a line.
std::string commands(const Tables& t) {
  std::string out;
  for (const auto& c : t.commands) {
    out += ".TP\n\\fB" + roff(c->name) + (c->one_file ? "\\fR \\fIfile\\fR\n" : "\\fR\n");
    // The description comes from the program as plain text and is escaped; the prose on the next
    // line is roff already and must not be.
    out += sentence(c->description) + "\n";
    out += std::string(find_row(kCommands, c->name)->text) + "\n";
    std::vector<std::string> keys;
    for (const OptionSpec& o : c->options) {
      keys.push_back(o.key);
    }
    // .br starts the list on a new line inside the same paragraph. A command without options says
    // so, where bold_list() would have given nothing.
    out += keys.empty() ? ".br\nOptions: none.\n" : ".br\nOptions: " + bold_list(keys) + ".\n";
  }
  return out;
}

// Turns the command table round, from the options of each command to the commands of each option,
// so that a shared option is described once with all its users.
std::string options(const Tables& t) {
  // The map sorts the section by option key in byte order, whatever the order in the tables; the
  // names under one key keep the command order.
  std::map<std::string, std::vector<std::string>> users;  // option key -> its commands
  for (const auto& c : t.commands) {
    for (const OptionSpec& o : c->options) {
      users[o.key].push_back(c->name);
    }
  }
  std::string out;
  for (const auto& [key, names] : users) {
    const OptionDoc& d = option_doc(key);
    out += ".TP\n";
    // .BI alternates bold and italic and joins its arguments without a space, so the space before
    // the placeholder is placed inside quotes: .BI \-\-num " N".
    out += d.arg.empty() ? ".B " + roff(key) + "\n"
                         : ".BI " + roff(key) + " \" " + std::string(d.arg) + "\"\n";
    out += std::string(d.text) + "\n.br\nDefault: " + roff(d.fallback) + ".\n";
    out += (names.size() == 1 ? "Command: " : "Commands: ") + bold_list(names) + ".\n";
  }
  return out;
}

// Lists the keys that stand alone first, then those with a value, each group in the program's
// order. It needs a row for each key, which check() has established.
std::string options_file(const Tables& t) {
  std::string out;
  const auto add = [&out](std::string_view key) {
    const KeyDoc& d = *find_row(kKeys, key);
    out += ".TP\n";
    // Here the joining done by .BI is wanted: ".BI user\-password= PASSWORD" prints the key, the
    // equals sign and the placeholder without a gap.
    out += d.arg.empty() ? ".B " + roff(key) + "\n"
                         : ".BI " + roff(key) + "= " + std::string(d.arg) + "\n";
    out += std::string(d.text) + "\n.br\nDefault: " + roff(d.fallback) + ".\n";
  };
  for (const std::string_view k : t.unit_keys) {
    add(k);
  }
  for (const std::string_view k : t.value_keys) {
    add(k);
  }
  return out;
}

// Replaces each "@NAME@" line of the template; every placeholder must occur exactly once.
std::string fill(std::string_view page_template, const std::map<std::string, std::string>& parts,
                 std::vector<std::string>& problems) {
  // How often each placeholder was met; compared with 1 once the whole template has been copied.
  std::map<std::string, int> used;
  std::string out;
  size_t start = 0;
  while (start < page_template.size()) {
    size_t end = page_template.find('\n', start);
    // Moves `end` past the newline, so that it belongs to the line, or to the end of the text when
    // the last line has none. For "a\nb" the lines are "a\n" (0 to 2) and "b" (2 to 3).
    end = end == std::string_view::npos ? page_template.size() : end + 1;
    std::string_view line = page_template.substr(start, end - start);
    start = end;
    // Compared with the placeholders without its newline. The whole line must match: a placeholder
    // with a space or other text beside it is copied as ordinary text and then counted as absent.
    std::string_view bare = line;
    if (bare.ends_with('\n')) {
      bare.remove_suffix(1);
    }
    const auto part = parts.find(std::string(bare));
    if (part == parts.end()) {
      out += line;
    } else {
      // The part replaces the line together with its newline, so a part must end with its own;
      // otherwise the next template line would be glued to it.
      out += part->second;
      ++used[part->first];
    }
  }
  for (const auto& [name, text] : parts) {
    // operator[] creates a zero for a placeholder never met, so a missing one is reported as "0
    // times" in the same way as a repeated one.
    if (used[name] != 1) {
      problems.push_back("the template holds " + name + " " + std::to_string(used[name]) +
                         " times instead of once");
    }
  }
  return out;
}

std::string words(const std::vector<std::string>& items) {
  std::string out;
  for (const std::string& i : items) {
    out += (out.empty() ? "" : " ") + i;
  }
  return out;
}

// Builds the bash script in two steps: collect names, options and placeholders from the commands,
// then insert them between fixed pieces of script. As with the page, check() must have passed
// before.
std::string completion(const Tables& t) {
  std::vector<std::string> names;
  std::string per_command;
  std::set<std::string> file_options;
  // Sets, because options shared by several commands must appear once in a case pattern. Grouping
  // by placeholder gives one case arm for "N", holding --gen, --max-errors, --num and
  // --stream-limit, and another for "NAME".
  std::map<std::string, std::set<std::string>> value_options;  // placeholder -> options
  for (const auto& c : t.commands) {
    names.push_back(c->name);
    std::vector<std::string> keys;
    for (const OptionSpec& o : c->options) {
      keys.push_back(o.key);
      const OptionDoc& d = option_doc(o.key);
      // A switch goes into neither group: it takes no value, so the word after it is completed
      // like any other.
      if (is_file(d)) {
        file_options.insert(o.key);
      } else if (!d.arg.empty()) {
        value_options[std::string(d.arg)].insert(o.key);
      }
    }
    // Offered after each command although no option table lists them, so they are added to the
    // word list by hand.
    keys.push_back("-help");
    keys.push_back("--help");
    // One arm of the script's case on the command name; it sets the two variables that the end of
    // the script reads to offer options and, if one_file is 1, file names.
    per_command += "  " + c->name + ") options=\"" + words(keys) +
                   "\" one_file=" + (c->one_file ? "1" : "0") + " ;;\n";
  }
  // Added after the loop, so "help" is offered as a first word but has no arm of its own: the
  // default arm returns and nothing is completed after it.
  names.push_back("help");
  // Joins keys into a bash case pattern, such as "--gen|--num".
  const auto alternatives = [](const std::set<std::string>& keys) {
    std::string out;
    for (const std::string& k : keys) {
      out += (out.empty() ? "" : "|") + k;
    }
    return out;
  };
  // An option whose value is no file: its placeholder is shown as a hint (a second, empty reply
  // keeps bash from typing it in), and nothing is completed once a value is begun.
  const auto hints = [&alternatives](const std::map<std::string, std::set<std::string>>& groups) {
    std::string out;
    for (const auto& [placeholder, keys] : groups) {
      // The arm returns even when a value has been begun, so the word is not completed further
      // down as an option or as the input file.
      out += "    " + alternatives(keys) + ")\n      [[ -z $cur ]] && COMPREPLY=(" + placeholder +
             " '')\n      return 0\n      ;;\n";
    }
    return out;
  };
  // Raw literals alternate with generated text; the characters )" end a literal and so cannot
  // occur inside the script's text. The pattern of file options is never empty, since check() ties
  // each "FILE" row to a command. For "--out=na" bash gives the words "--out", "=" and "na": the
  // word before "na" is "=", so the option is taken from two words back. The tests for COMP_CWORD
  // > 2 hold because word 1 is the command, so an option's value comes at word 3 at the earliest.
  return R"(# bash completion for morvane                                 -*- shell-script -*-
# Generated from the program's command and option tables; edit those, not this file.

_morvane() {
  local cur=${COMP_WORDS[COMP_CWORD]} prev='' options='' one_file=0
  COMPREPLY=()
  if ((COMP_CWORD == 1)); then
    mapfile -t COMPREPLY < <(compgen -W ")" +
         words(names) + R"(" -- "$cur")
    return 0
  fi
  case ${COMP_WORDS[1]} in
)" + per_command +
         R"(  *) return 0 ;;
  esac
  # Bash splits "--out=name" at "=": take the option before it.
  if [[ $cur == = ]]; then
    prev=${COMP_WORDS[COMP_CWORD - 1]}
    cur=
  elif ((COMP_CWORD > 2)) && [[ ${COMP_WORDS[COMP_CWORD - 1]} == = ]]; then
    prev=${COMP_WORDS[COMP_CWORD - 2]}
  elif ((COMP_CWORD > 2)); then
    prev=${COMP_WORDS[COMP_CWORD - 1]}
  fi
  case $prev in
    )" + alternatives(file_options) +
         R"()
      compopt -o filenames 2>/dev/null
      mapfile -t COMPREPLY < <(compgen -f -- "$cur")
      return 0
      ;;
)" + hints(value_options) +
         R"(  esac
  if [[ $cur == -* ]]; then
    mapfile -t COMPREPLY < <(compgen -W "$options" -- "$cur")
  elif ((one_file)); then
    compopt -o filenames 2>/dev/null
    mapfile -t COMPREPLY < <(compgen -f -- "$cur")
  fi
  return 0
}
complete -F _morvane morvane
)";
}

// A file that cannot be opened leaves the stream failed without end of file, which gives false. An
// empty file is no failure: it gives true and an empty text.
bool read_file(const std::string& name, std::string& text) {
  std::ifstream in(name, std::ios::binary);
  text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return static_cast<bool>(in) || in.eof();
}

bool write_file(const std::string& name, const std::string& text) {
  std::ofstream out(name, std::ios::binary | std::ios::trunc);
  out << text;
  // Closing before the test matters: the last buffered bytes are written here, and a failure to
  // write them, as on a full disk, shows in the stream's state only afterwards.
  out.close();
  return static_cast<bool>(out);
}

}  // namespace

// An ordinary function inside the namespace, called by the global main() below. It works in a
// fixed order: check the tables, read the template, build the page, report problems, and only then
// write. Its result is the exit status, 1 for a failure of any step.
int main(int argc, char** argv) {
  if (argc != 5) {
    std::fputs("Usage: mangen TEMPLATE VERSION MANPAGE COMPLETION\n", stderr);
    return 1;
  }
  const Tables tables;
  std::vector<std::string> problems = check(tables);
  std::string page_template;
  // Kept as a problem instead of returning at once, so that it is reported together with the
  // disagreements found by check().
  if (!read_file(argv[1], page_template)) {
    problems.push_back(std::string("cannot read ") + argv[1]);
  }
  std::string page;
  // This guard is what makes the unchecked lookups in the generating functions valid: with a row
  // missing they would dereference null.
  if (problems.empty()) {
    // The names are compared with whole template lines, and the template must hold each of the
    // four exactly once.
    const std::map<std::string, std::string> parts = {
        {"@SYNOPSIS@", synopsis(tables)},
        {"@COMMANDS@", commands(tables)},
        {"@OPTIONS@", options(tables)},
        {"@OPTIONS_FILE@", options_file(tables)},
    };
    page = fill(page_template, parts, problems);
    // Handled apart from the parts: it is replaced wherever it occurs, inside a line and any
    // number of times, and its absence is no error. Running after fill(), it also covers the
    // inserted sections.
    const std::string version_mark = "@VERSION@";
    for (size_t at = page.find(version_mark); at != std::string::npos;
         at = page.find(version_mark, at)) {
      page.replace(at, version_mark.size(), argv[2]);
    }
  }
  for (const std::string& p : problems) {
    std::fprintf(stderr, "mangen: %s (see doc/mangen.cpp)\n", p.c_str());
  }
  // Tested again after fill(), which may have added problems, and before anything is written, so a
  // failed run leaves the earlier outputs as they were.
  if (!problems.empty()) {
    return 1;
  }
  // The page is written first, and the completion is generated and written only if that succeeded.
  // If the second write fails, the new page stays in place although the exit status is 1.
  if (!write_file(argv[3], page) || !write_file(argv[4], completion(tables))) {
    std::fputs("mangen: cannot write the outputs\n", stderr);
    return 1;
  }
  return 0;
}

}  // namespace morvane::mangen

// The entry point must be in the global namespace; it only passes the arguments on and returns the
// status.
int main(int argc, char** argv) {
  return morvane::mangen::main(argc, argv);
}
