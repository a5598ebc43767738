/*
 * Builds small documents in memory, runs the graph checks on them and compares the rendered error
 * text exactly, an empty string standing for a pass. Table cases start from one valid document and
 * damage it, so the message shows which rule fired and which object it blames. The page tree is
 * checked first, then the destination tree, then the outline tree, and the first fault ends the
 * check; cases with two faults pin that order. The last test parses the corpus files instead and
 * checks only the shape of the errors.
 */
#include "graph/graphchecker.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "data/dictops.hpp"
#include "file/file.hpp"
#include "params/params.hpp"
#include "stats/stats.hpp"
#include "support/corpus.hpp"
#include "support/fixtures.hpp"
#include "support/objects.hpp"

#if defined(__SANITIZE_ADDRESS__)
#define MORVANE_GRAPH_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
// Clang answers through __has_feature and GCC predefines a macro, so both routes lead to the one
// name tested below. The call sits in its own nested #if because a compiler without __has_feature
// could not parse it.
#define MORVANE_GRAPH_SANITIZED 1
#endif
#endif

namespace morvane {
namespace {

using namespace morvane::testing;

// Turns the outcome into a string so that passing and failing cases compare alike. Only Error is
// caught; another exception type escapes and fails the test.
std::string check_of(const Document& doc) {
  try {
    graphchecker::check(doc, Typemap{});
  } catch (const Error& e) {
    return e.render();
  }
  return "";
}

// Stores under generation 0, replacing an object that already has this number, which is how the
// cases damage the document.
void put(Document& doc, int64_t n, Directobject o) {
  document::set(doc, Key::object(n, 0), indirectobject::make_direct(std::move(o)));
}

// Catalog 1, page root 2 with pages 3 and 4, outline root 5 with items 6 and 7, Names 8 with
// destination tree 9 -> 10.
Document good() {
  Document doc;
  // Size is one more than the highest object number, here 10.
  doc.trailers.push_back(dict({{"Root", ref(1)}, {"Size", integer(11)}}));
  put(doc, 1,
      dict_object(
          {{"Type", name("Catalog")}, {"Pages", ref(2)}, {"Outlines", ref(5)}, {"Names", ref(8)}}));
  put(doc, 2, dict_object({{"Type", name("Pages")}, {"Kids", array({ref(3), ref(4)})}}));
  put(doc, 3, dict_object({{"Type", name("Page")}, {"Parent", ref(2)}}));
  put(doc, 4, dict_object({{"Type", name("Page")}, {"Parent", ref(2)}}));
  put(doc, 5, dict_object({{"First", ref(6)}, {"Last", ref(7)}}));
  put(doc, 6, dict_object({{"Parent", ref(5)}, {"Next", ref(7)}}));
  put(doc, 7, dict_object({{"Parent", ref(5)}, {"Prev", ref(6)}}));
  put(doc, 8, dict_object({{"Dests", ref(9)}}));
  put(doc, 9, dict_object({{"Kids", array({ref(10)})}}));
  put(doc, 10, dict_object({{"Names", array({str("a"), array({ref(3), name("Fit")})})}}));
  return doc;
}

// Edits a copy of the dictionary and stores it back. Object n must already exist as a direct
// dictionary. A null value is expected to count as an absent entry: for Pages it gives the
// "mandatory" error, for Outlines it passes.
void set_entry(Document& doc, int64_t n, const std::string& key, Directobject v) {
  Dictionary d = *doc.objects.at(Key::object(n, 0)).direct()->as<Dictionary>();
  directobject::dict_set(d, key, std::move(v));
  put(doc, n, Directobject{std::move(d)});
}

TEST(Graphchecker, DebugTraceInOrder) {
  const Document doc = good();
  // The inner expectation makes sure that the trace belongs to a check that passed.
  EXPECT_EQ(debug_of([&] { EXPECT_EQ(check_of(doc), ""); }),
            "Checking page tree...\nVisiting root node 2\nVisiting node 3\nVisiting node 4\n"
            "Page tree OK\nChecking destination tree...\nVisiting root node 9\n"
            "Visiting node 10\nDestination tree OK\nChecking outline tree...\n"
            "Visiting root node 5\nVisiting node 6\nVisiting node 7\nOutline tree OK\n");
}

TEST(Graphchecker, Documents) {
  struct Case {
    const char* name;
    std::function<void(Document&)> change;
    std::string expected;
  };

  const std::vector<Case> cases = {
      {"valid", [](Document&) {}, ""},
      {"root missing",
       [](Document& d) {
         // The whole trailer dictionary is replaced, so Root is gone; the next case has a Root
         // that is not a reference and expects the same message.
         d.trailers[0] = dict({{"Size", integer(1)}});
       },
       "PDF error : Catalog is mandatory and shall be indirect in object trailer at entry /Root "
       "!\n"},
      {"root direct",
       [](Document& d) {
         d.trailers[0] = dict({{"Root", dict_object({})}});
       },
       "PDF error : Catalog is mandatory and shall be indirect in object trailer at entry /Root "
       "!\n"},
      {"catalog a stream",
       [](Document& d) {
         // A stream is refused although it carries a dictionary of its own. Stream, array and
         // missing object share one message.
         document::set(d, Key::object(1, 0),
                       indirectobject::make_stream(pdfstream::make_encoded(dict({}), "")));
       },
       "PDF error : Catalog shall be a dictionary in object 1 !\n"},
      {"catalog an array", [](Document& d) { put(d, 1, array({})); },
       "PDF error : Catalog shall be a dictionary in object 1 !\n"},
      {"catalog missing", [](Document& d) { d.objects.erase(Key::object(1, 0)); },
       "PDF error : Catalog shall be a dictionary in object 1 !\n"},
      {"pages missing", [](Document& d) { set_entry(d, 1, "Pages", null()); },
       "PDF error : Page root is mandatory and shall be indirect in object 1 at entry /Pages "
       "!\n"},
      {"pages direct", [](Document& d) { set_entry(d, 1, "Pages", dict_object({})); },
       "PDF error : Page root is mandatory and shall be indirect in object 1 at entry /Pages "
       "!\n"},
      {"page root without kids",
       [](Document& d) {
         // A root without Kids counts as a leaf. Pages 3 and 4 still point back to it, but nothing
         // leads to them, so they are not looked at.
         put(d, 2, dict_object({{"Type", name("Pages")}}));
       },
       ""},
      {"page root with empty kids",
       [](Document& d) {
         put(d, 2, dict_object({{"Kids", array({})}}));
       },
       ""},
      {"page listed under two parents",
       [](Document& d) {
         // Page 3 is reached under 2 and again under 4. Its Parent, 2, would not match 4 either,
         // but the repeat visit is detected first, so the error is the cyclic one even though no
         // loop exists.
         put(d, 2, dict_object({{"Kids", array({ref(3), ref(4)})}}));
         put(d, 4, dict_object({{"Parent", ref(2)}, {"Kids", array({ref(3)})}}));
       },
       "PDF error : Graph error : Cyclic tree structure in object 3 !\n"},
      {"page tree before outlines",
       [](Document& d) {
         // Two faults at once: page 3 names the wrong parent and outline item 6 has lost its
         // links. Only the page fault is expected.
         set_entry(d, 3, "Parent", ref(4));
         put(d, 6, dict_object({}));
       },
       "PDF error : Graph error : Invalid parent in tree structure in object 3 at entry /Parent "
       "!\n"},
      {"names direct without dests", [](Document& d) { set_entry(d, 1, "Names", dict_object({})); },
       ""},
      {"names not a dictionary", [](Document& d) { set_entry(d, 1, "Names", integer(3)); },
       "PDF error : Names shall be a dictionary in object 1 at entry /Names !\n"},
      {"names refers to a stream",
       [](Document& d) {
         // The error names object 8, where the reference leads; a wrong value held directly in the
         // catalog is reported in object 1 at /Names.
         document::set(d, Key::object(8, 0),
                       indirectobject::make_stream(pdfstream::make_encoded(dict({}), "")));
       },
       "PDF error : Names shall be a dictionary in object 8 !\n"},
      {"dests direct in indirect names",
       [](Document& d) { set_entry(d, 8, "Dests", dict_object({})); },
       "PDF error : Dest shall be indirect in object 8 at entry /Dests !\n"},
      {"dests direct in direct names",
       [](Document& d) {
         // With Names held directly, the context stays at object 1 and the path grows to
         // /Names/Dests.
         set_entry(d, 1, "Names", dict_object({{"Dests", array({})}}));
       },
       "PDF error : Dest shall be indirect in object 1 at entry /Names/Dests !\n"},
      {"destination tree cycle", [](Document& d) { set_entry(d, 10, "Kids", array({ref(9)})); },
       "PDF error : Graph error : Cyclic tree structure in object 9 !\n"},
      {"destination node a stream",
       [](Document& d) {
         document::set(d, Key::object(10, 0),
                       indirectobject::make_stream(pdfstream::make_encoded(dict({}), "")));
       },
       "PDF error : Graph error : Expected a dictionary in object 10 !\n"},
      {"destination limits and names not examined",
       [](Document& d) {
         // Only Kids matters in this tree. Node 10 has no Parent entry even in the valid document,
         // so back links are not demanded here either.
         set_entry(d, 10, "Limits", integer(1));
         set_entry(d, 10, "Names", integer(1));
       },
       ""},
      {"no outlines", [](Document& d) { set_entry(d, 1, "Outlines", null()); }, ""},
      {"outlines direct", [](Document& d) { set_entry(d, 1, "Outlines", dict_object({})); },
       "PDF error : Outlines shall be indirect in object 1 at entry /Outlines !\n"},
      {"destinations before outlines",
       [](Document& d) {
         // Node 10 of the destination tree and outline item 6 are both broken; the destination
         // fault has to win.
         set_entry(d, 10, "Kids", integer(0));
         put(d, 6, dict_object({}));
       },
       "PDF error : Graph error : Expected an array of references in object 10 at entry /Kids "
       "!\n"},
      {"outline first item with prev", [](Document& d) { set_entry(d, 6, "Prev", ref(7)); },
       "PDF error : Graph error : Node is First element but has Prev element in object 6 !\n"},
  };
  for (const Case& c : cases) {
    // A fresh document for each case keeps one change from leaking into the next.
    Document doc = good();
    c.change(doc);
    EXPECT_EQ(check_of(doc), c.expected) << c.name;
  }
}

// ---- Real files ----

// Every file that reads either passes or stops with one PDF error naming where.
TEST(Graphchecker, CorpusPassesOrNamesTheObject) {
  if (!corpus_present()) {
    GTEST_SKIP() << "no corpus beside the repository";
  }
  std::vector<CorpusFile> files = read_index();
#ifdef MORVANE_GRAPH_SANITIZED
  // A handful of small files: reading the whole corpus under the sanitizers takes too long.
  files = corpus_sample(files, 9);
#endif
  // The loop overwrites the global parameters for each file, so they are put back at the end for
  // the tests that run later. The EXPECT macros do not return, so a failed file does not skip
  // that.
  const Params saved = global;
  int read = 0;
  int passed = 0;
  for (const CorpusFile& f : files) {
    // Starting from new parameters keeps one file's options from carrying over to the next.
    global = params::create();
    global.undefined_ref_as_null = true;
    const GlobalOptions options(options_text(f));
    Document doc;
    ::testing::internal::CaptureStderr();
    // The error is noted in a flag rather than acted on in the handler, so the stderr capture is
    // closed on both paths before the loop moves on.
    bool ok = true;
    try {
      Stats stats = stats::create();
      doc = file::parse_file(f.full(), stats);
    } catch (const Error&) {
      ok = false;
    }
    ::testing::internal::GetCapturedStderr();
    if (!ok) {
      continue;
    }
    ++read;
    const std::string err = check_of(doc);
    if (err.empty()) {
      ++passed;
      continue;
    }
    // The first newline must also be the last character, which proves a single line. A catalog
    // fault in the trailer fits too, since its text reads "in object trailer".
    EXPECT_TRUE(err.starts_with("PDF error : ") && err.find(" in object ") != std::string::npos &&
                err.ends_with(" !\n") && err.find('\n') == err.size() - 1)
        << f.path << ": " << err;
  }
  global = saved;
  // Without this the test would pass even if no file could be parsed.
  EXPECT_GT(read, 0);
  std::printf("structure checks: %d files read, %d passed\n", read, passed);
}

}  // namespace
}  // namespace morvane
