/*
 * Checks the content-stream checker from the single command up to the whole document, comparing
 * rendered messages character by character. Short strings go through check_content, which throws
 * its errors and writes its warnings to standard error; helpers here capture both and build the
 * expected texts. The command functions of operator_ are tested apart, on parsed command lists,
 * for keyword, category and state transition. The later tests build documents and a type map, and
 * run contentstream::check first without a collector, where the first error is thrown, then with a
 * Faults collector, where faults are gathered and printed. Both ways must report the same fault
 * for the same content.
 */
#include "contentstream/operator.hpp"

#include <gtest/gtest.h>

#include <string>
#include <variant>

#include "contentstream/contentstream.hpp"
#include "contentstream/resources.hpp"
#include "data/document.hpp"
#include "params/params.hpp"
#include "support/fixtures.hpp"

namespace morvane {
namespace {

// The number 3 is also written out in the expected messages below ("in object 3", "in stream 3"),
// so the key and those texts have to change together.
const Key kObject = Key::object(3, 0);

struct Outcome {
  std::string error;     // the rendered error, empty on success
  std::string warnings;  // what went to standard error
  // Comparing both texts at once means that a case expecting an error also fails on a stray
  // warning, and the other way round.
  friend bool operator==(const Outcome&, const Outcome&) = default;
};

// GoogleTest prints a failed comparison through this operator. No line breaks are added because
// the rendered messages already end with their own.
std::ostream& operator<<(std::ostream& os, const Outcome& o) {
  return os << "error: " << o.error << "warnings: " << o.warnings;
}

// Runs one content string and returns both channels. The Error is caught before the capture is
// read, so the capture is closed on success and on error alike; GoogleTest allows one capture of
// standard error at a time.
Outcome check(std::string_view content, bool is_font3) {
  Outcome out;
  ::testing::internal::CaptureStderr();
  try {
    // The key gives the "in object 3" of state and balance messages, the position gives the "at
    // offset 6 [0x6] in stream 3" of syntax errors. The offset counts from the start of the
    // content.
    contentstream::check_content(
        content, is_font3, errors::make_ctxt_key(kObject),
        errors::make_ctxt_pos(errors::make_pos_stream(kObject, BoundedInt{})));
  } catch (const Error& e) {
    out.error = e.render();
  }
  out.warnings = ::testing::internal::GetCapturedStderr();
  return out;
}

// The op must be spelled as command_to_string prints it and the state as its display name, for
// example "ET" and "page description".
std::string unexpected(const std::string& op, const std::string& state) {
  return "PDF error : Unexpected command " + op + " in state \"" + state +
         "\" of content stream in object 3 !\n";
}

// The state passed in is the one the content ended in. Ending anywhere but in the page description
// is a warning, not an error, so the check still completes.
std::string unfinished(const std::string& state) {
  return "Warning : Content stream does not finish in state \"page description\" but in state \"" +
         state + "\" in object 3\n";
}

// Balance is not symmetric: a q still open at the end gives this warning, while a Q with no q open
// gives the error below.
const std::string kUselessQ = "Warning : Content stream contains useless q operator in object 3\n";
const std::string kUnbalanced =
    "PDF error : Content stream contains unbalanced q and Q operators in object 3 !\n";
// An empty glyph description gives this error too, since it has no first command at all.
const std::string kNoGlyph =
    "PDF error : Expected d0 or d1 as first command in content stream of Type 3 font in object 3 "
    "!\n";

// The content is a C string, so a case cannot contain a NUL byte.
struct Case {
  const char* what;
  const char* in;
  bool is_font3;
  Outcome out;
};

// A command is judged in the state its predecessors left. In "0 0 m W h", m opens a path, W moves
// on to the clipping path, and h is refused there. The q depth is counted apart from the states,
// so "q BT ET Q" passes, and "Q q" fails although the numbers match, because the first Q finds
// nothing open. An error ends the check before the closing warnings, hence the empty warnings
// beside each error.
TEST(Operator, StateMachineAndBalance) {
  const Case cases[] = {
      {"no command", "", false, {}},
      {"q left open", "q", false, {"", kUselessQ}},
      {"Q before any q", "Q q", false, {kUnbalanced, ""}},
      {"balanced", "q q Q 1 0 0 1 0 0 cm Q", false, {}},
      {"q Q do not follow the states", "q BT ET Q", false, {}},
      {"BT without ET", "BT", false, {"", unfinished("text object")}},
      {"both warnings, state first", "q 0 0 m", false, {"", unfinished("path object") + kUselessQ}},
      {"ET in page description", "ET", false, {unexpected("ET", "page description"), ""}},
      {"q in a text object", "BT q ET", false, {unexpected("q", "text object"), ""}},
      {"what a text object allows",
       "BT 1 0 0 rg /CS0 cs /P BMC EMC 1 w /F1 12 Tf 1 2 Td (a) Tj ET",
       false,
       {}},
      {"a path in a text object", "BT 0 0 m", false, {unexpected("m", "text object"), ""}},
      {"Do in a text object", "BT /Im Do", false, {unexpected("Do", "text object"), ""}},
      {"BT in a text object", "BT BT", false, {unexpected("BT", "text object"), ""}},
      {"w inside a path", "0 0 m 1 w 1 1 l S", false, {unexpected("w", "path object"), ""}},
      {"colour inside a path", "0 0 m 0 g", false, {unexpected("g", "path object"), ""}},
      {"BX and EX in every state", "BX 0 0 m BX 1 1 l W EX n BT EX ET", false, {}},
      {"clip then paint", "0 0 1 1 re W n", false, {}},
      {"W in page description", "W n", false, {unexpected("W", "page description"), ""}},
      {"path construction after W", "0 0 m W h", false, {unexpected("h", "clipping path"), ""}},
      {"clipping path at the end", "0 0 m W", false, {"", unfinished("clipping path")}},
      {"l in page description", "1 1 l", false, {unexpected("l", "page description"), ""}},
      {"text positioning outside text", "T*", false, {unexpected("T*", "page description"), ""}},
      {"objects in page description", "/Sh sh BI ID xEI /Im Do 1 Tc 1 0 0 RG /GS gs", false, {}},
      {"d0 outside a glyph", "0 0 d0", false, {unexpected("d0", "page description"), ""}},
      {"a glyph description", "10 0 0 0 8 9 d1 0 0 1 1 re f", true, {}},
      {"a second d0", "10 0 d0 10 0 d0", true, {unexpected("d0", "page description"), ""}},
      {"an empty glyph description", "", true, {kNoGlyph, ""}},
      {"a glyph not starting with d0", "q 10 0 d0 Q", true, {kNoGlyph, ""}},
      {"the glyph rule comes before the state machine", "ET", true, {kNoGlyph, ""}},
      {"balance counts across the first command", "10 0 d0 Q", true, {kUnbalanced, ""}},
      {"quote outside text", "(a) '", false, {unexpected("'", "page description"), ""}},
      {"both forms of BDC print as BDC",
       "0 0 m /P <<>> BDC",
       false,
       {unexpected("BDC", "path object"), ""}},
      {"f* prints with its star", "f*", false, {unexpected("f*", "page description"), ""}},
      {"syntax errors name the stream",
       "0 0 m 5",
       false,
       {"PDF error : Syntax error in content stream at offset 6 [0x6] in stream 3 !\n", ""}},
      {"lexing errors only carry the offset",
       "q %",
       false,
       {"Lexing error at offset 2 [0x2] : unexpected character in content stream : 0x25 !\n", ""}},
  };
  for (const Case& c : cases) {
    // Names the failing case in the output, since the comparison itself is the same line for the
    // whole table.
    SCOPED_TRACE(c.what);
    EXPECT_EQ(check(c.in, c.is_font3), c.out);
  }
}

// The commands are written in the order of the alternatives of the Command variant. A new command
// has to be inserted at its own position here, and its keyword and category at the same position
// in both expected strings.
TEST(Operator, EveryCommandHasItsKeywordAndCategory) {
  const Commandlist list = contentstream::parse_commands(
      "q Q h S s f F f* B B* b b* n W W* BT ET T* EMC BX EX 1 0 0 1 0 0 cm 1 w 1 J 1 j 1 M [] 0 d "
      "0 0 m 0 0 l 0 0 0 0 0 0 c 0 0 0 0 v 0 0 0 0 y 0 0 0 0 re /R ri 1 i /G gs 1 Tc 1 Tw 1 Tz "
      "1 TL /F 1 Tf 1 Tr 1 Ts 0 0 Td 0 0 TD 1 0 0 1 0 0 Tm (a) Tj (a) ' 1 1 (a) \" [] TJ 0 0 d0 "
      "0 0 0 0 0 0 d1 /C CS /C cs SC SCN sc scn 0 G 0 g 0 0 0 RG 0 0 0 rg 0 0 0 0 K 0 0 0 0 k "
      "/S sh BI ID xEI /X Do /T MP /T <<>> DP /T /P DP /T BMC /T <<>> BDC /T /P BDC",
      {});
  // This has to stop the test on a mismatch, because the loop below indexes the list up to
  // kCommandForms.
  ASSERT_EQ(list.commands.size(), kCommandForms);
  std::string keywords;
  std::string categories;
  for (size_t i = 0; i < kCommandForms; ++i) {
    const Command& c = list.commands[i];
    // Together with the size check this shows that each form appears once, in variant order. DP
    // and BDC take up two indices each, one for a property dictionary and one for a property name,
    // yet share a keyword.
    EXPECT_EQ(c.index(), i);
    keywords += std::string(operator_::command_to_string(c)) + " ";
    // Categories are compared by enum value, so reordering the enum changes the expected string
    // even if the checker behaves as before.
    categories += std::to_string(static_cast<int>(operator_::get_category(c))) + " ";
  }
  EXPECT_EQ(keywords,
            "q Q h S s f F f* B B* b b* n W W* BT ET T* EMC BX EX cm w J j M d m l c v y re ri i "
            "gs Tc Tw Tz TL Tf Tr Ts Td TD Tm Tj ' \" TJ d0 d1 CS cs SC SCN sc scn G g RG rg K k "
            "sh BI Do MP DP DP BMC BDC BDC ");
  // 0 compatibility ... 12 object boundary.
  EXPECT_EQ(
      categories,
      "2 2 3 4 4 4 4 4 4 4 4 4 4 5 5 12 12 7 11 0 0 2 1 1 1 1 1 3 3 3 3 3 3 1 1 1 6 6 6 6 6 6 "
      "6 7 7 7 8 8 8 8 9 9 10 10 10 10 10 10 10 10 10 10 10 10 12 12 12 11 11 11 11 11 11 ");
}

TEST(Operator, TransitionTable) {
  // One command per category, then the specials, against each state: "-" is not allowed.
  const Commandlist list = contentstream::parse_commands(
      "BX 1 w q 0 0 m S W 1 Tc 0 0 Td (a) Tj 0 0 d0 0 g /T MP BT ET /S sh BI ID xEI /X Do 0 0 0 0 "
      "re",
      {});
  // The order must match the rows of the expected table, which is looked up with the same index.
  const State states[] = {State::PageDescription, State::TextObject, State::PathObject,
                          State::ClippingPath};
  // P is page description, T text object, A path object and C clipping path; the letter after the
  // colon is the state that follows. In the third row "S:P" means painting closes the path, "W:C"
  // that clipping follows, and "w:-" that a line width is refused there. d0 is refused in all four
  // rows: as the first command of a glyph it is accepted outside this table.
  const char* const expected[] = {
      "BX:P w:P q:P m:A S:- W:- Tc:P Td:- Tj:- d0:- g:P MP:P BT:T ET:- sh:P BI:P Do:P re:A ",
      "BX:T w:T q:- m:- S:- W:- Tc:T Td:T Tj:T d0:- g:T MP:T BT:- ET:P sh:- BI:- Do:- re:- ",
      "BX:A w:- q:- m:A S:P W:C Tc:- Td:- Tj:- d0:- g:- MP:- BT:- ET:- sh:- BI:- Do:- re:A ",
      "BX:C w:- q:- m:- S:P W:- Tc:- Td:- Tj:- d0:- g:- MP:- BT:- ET:- sh:- BI:- Do:- re:- ",
  };
  for (size_t s = 0; s < 4; ++s) {
    SCOPED_TRACE(operator_::state_to_string(states[s]));
    std::string row;
    for (const Command& c : list.commands) {
      // Each command is tried from the row's own state; the result is not carried to the next
      // command. An empty optional means not allowed.
      const std::optional<State> next = operator_::check_command(states[s], c);
      // The letter is picked by the enum value, so "PTAC" depends on the declaration order of
      // State: value 2 gives A, the path object.
      row += std::string(operator_::command_to_string(c)) + ":" +
             (next ? std::string(1, "PTAC"[static_cast<int>(*next)]) : "-") + " ";
    }
    EXPECT_EQ(row, expected[s]);
  }
}

TEST(Resources, DebugReport) {
  // Chosen to show what the report leaves out and how it orders names. Im1 is used twice but
  // listed once, and CS1 comes before CS0 but is printed after it. The pattern name P1, the intent
  // Perceptual, the inline image's own /CS /G and the inline property dictionary are not reported;
  // MC0 and MC1 are, as named properties under /OC.
  const std::string content =
      "/F1 12 Tf /Im1 Do /Im1 Do /P <</MCID 0>> BDC EMC /OC /MC0 BDC EMC /OC /MC1 DP /GS1 gs "
      "/CS1 cs /CS0 CS /Sh1 sh /P1 scn /Perceptual ri BI /CS /G ID xEI q Q";
  const auto report = [](std::string_view in) {
    return debug_of([in] {
      contentstream::check_content(
          in, false, errors::make_ctxt_key(kObject),
          errors::make_ctxt_pos(errors::make_pos_stream(kObject, BoundedInt{})));
    });
  };
  const std::string err = report(content);
  EXPECT_EQ(err,
            "Needed resources for content stream in object 3 :\n"
            "/ExtGState : GS1\n/Font : F1\n/ColorSpace : CS0 CS1\n/Shading : Sh1\n"
            "/XObject : Im1\n/Properties : MC0 MC1\n\n");
  // The six headings are printed even when nothing is needed, without a space after the colon.
  EXPECT_EQ(report(""),
            "Needed resources for content stream in object 3 :\n"
            "/ExtGState :\n/Font :\n/ColorSpace :\n/Shading :\n/XObject :\n/Properties :\n\n");
  // Nothing at all without the debug trace.
  EXPECT_EQ(check(content, false), Outcome{});
}

// ---- Whole documents ----

Indirectobject stream(const std::string& content, const std::string& filter = "") {
  Dictionary d;
  // The filter is merely named in the dictionary; the content passed in must already be encoded
  // with it.
  if (!filter.empty()) {
    d.set("Filter", Directobject{Name{filter}});
  }
  return indirectobject::make_stream(Pdfstream(std::move(d), content));
}

// The check selects objects by this kind. The same name inside kinds::Class does not select an
// object, as object 5 in the next test shows.
Kind stream_class(const std::string& name) {
  return kinds::Stream{name};
}

struct Checkrun {
  std::string error;
  std::string trace;
};

// The error is caught inside the traced function, so the trace written before a failure is still
// returned and can be compared along with the error.
Checkrun run_check(const Document& doc, const Typemap& types) {
  Checkrun r;
  r.trace = debug_of([&] {
    try {
      contentstream::check(doc, types);
    } catch (const Error& e) {
      r.error = e.render();
    }
  });
  return r;
}

// Font is the one section the document tests fill; the other headings stay empty. With object 1
// and "F1" the second section reads "/Font : F1".
std::string resources_line(int object, const std::string& font = "") {
  return "Needed resources for content stream in object " + std::to_string(object) +
         " :\n/ExtGState :\n/Font :" + (font.empty() ? "" : " " + font) +
         "\n/ColorSpace :\n/Shading :\n/XObject :\n/Properties :\n\n";
}

TEST(Contentstream, ChecksTheStreamsTypedAsContent) {
  Document doc = document::create();
  document::add(doc, Key::object(1, 0), stream("BT /F1 1 Tf ET"));
  // Stored as ASCIIHex: decoded before it is checked. "q Q".
  document::add(doc, Key::object(2, 0), stream("71 20 51>", "ASCIIHexDecode"));
  // The leading d0 is accepted because of the font3 type name; under "content_stream" it would be
  // an unexpected command.
  document::add(doc, Key::object(3, 0), stream("1 0 d0 0 0 1 1 re f"));
  // Typed as something else: never parsed, whatever it holds.
  document::add(doc, Key::object(4, 0), stream("%not content"));
  document::add(doc, Key::object(5, 0), stream("%not content"));
  document::add(doc, Key::object(6, 0), indirectobject::make_direct(Directobject{Int{}}));
  Typemap types;
  types.emplace(Key::object(1, 0), stream_class("content_stream"));
  types.emplace(Key::object(2, 0), stream_class("xobject_form"));
  types.emplace(Key::object(3, 0), stream_class("content_stream_font3"));
  types.emplace(Key::object(4, 0), stream_class("image"));
  types.emplace(Key::object(5, 0), kinds::Class{"content_stream"});
  types.emplace(Key::object(6, 0), kinds::Int{});

  const Checkrun ok = run_check(doc, types);
  EXPECT_EQ(ok.error, "");
  // Objects 4, 5 and 6 leave no line in the trace, and the others appear in key order.
  EXPECT_EQ(ok.trace, "Checking content stream in object 1\n" + resources_line(1, "F1") +
                          "Checking content stream in object 2\n" + resources_line(2) +
                          "Checking content stream in object 3\n" + resources_line(3));

  // The first error ends the check; the same message for every type name.
  types[Key::object(6, 0)] = stream_class("xobject_form");
  types.emplace(Key::object(7, 0), stream_class("content_stream"));
  document::add(doc, Key::object(7, 0), stream("ET"));
  const Checkrun not_stream = run_check(doc, types);
  EXPECT_EQ(not_stream.error,
            "PDF error : Expected a stream for object of type \"content_stream\" in object 6 !\n");
  // The "Checking" line is written before the object is found not to be a stream. Nothing follows
  // for object 7, although its content is faulty too.
  EXPECT_TRUE(not_stream.trace.ends_with("Checking content stream in object 6\n"));

  // With object 6 out of the way the check gets as far as object 7.
  types.erase(Key::object(6, 0));
  EXPECT_EQ(run_check(doc, types).error,
            "PDF error : Unexpected command ET in state \"page description\" of content stream in "
            "object 7 !\n");

  // A key the document does not hold is not a stream either.
  types.emplace(Key::object(9, 0), stream_class("content_stream_font3"));
  // An empty stream is valid for this type, so the check passes object 7 and reaches the missing
  // key 9.
  document::set(doc, Key::object(7, 0), stream(""));
  EXPECT_EQ(run_check(doc, types).error,
            "PDF error : Expected a stream for object of type \"content_stream\" in object 9 !\n");
}

TEST(Contentstream, StreamErrorsNameTheObject) {
  Document doc = document::create();
  // The generation is 1 to show that it is printed in brackets after the object number. Offset 4
  // is the "2", an operand left standing before Q, which takes none.
  document::add(doc, Key::object(4, 1), stream("q 1 2 Q"));
  document::add(doc, Key::object(5, 0), stream("7*", "ASCIIHexDecode"));
  Typemap types;
  types.emplace(Key::object(4, 1), stream_class("content_stream"));
  EXPECT_EQ(run_check(doc, types).error,
            "PDF error : Syntax error in content stream at offset 4 [0x4] in stream 4 [1] !\n");
  // Without this, object 4 would fail first again and hide the decoding error.
  types.clear();
  types.emplace(Key::object(5, 0), stream_class("content_stream"));
  // Decoding failures pass unchanged.
  EXPECT_EQ(run_check(doc, types).error, "PDF error : Error in ASCIIHex stream in object 5 !\n");
}

// With a collector every stream is checked, each reporting its first fault; a fault inside the
// content tells its offset in the decoded stream.
TEST(Contentstream, CollectsTheFirstFaultOfEachStream) {
  Document doc = document::create();
  // The second ET, at offset 6, is the fault. The path left open at the end is not reported as
  // well, since the check of this stream stops at its first fault.
  document::add(doc, Key::object(1, 0), stream("BT ET ET 0 0 m"));
  document::add(doc, Key::object(2, 0), stream("q Q Q Q"));
  document::add(doc, Key::object(3, 0), stream("q 12a"));
  // A syntax error already carries its offset in the message, so no extra "at offset" line follows
  // it, unlike the state and balance faults.
  document::add(doc, Key::object(4, 0), stream("q 1 2 Q"));
  document::add(doc, Key::object(5, 0), stream(""));
  document::add(doc, Key::object(6, 0), indirectobject::make_direct(Directobject{Int{}}));
  document::add(doc, Key::object(7, 0), stream("7*", "ASCIIHexDecode"));
  // The last Q stands at offset 37 (0x25), behind a string and an inline image, which shows that
  // the offset counts the bytes of both.
  document::add(doc, Key::object(8, 0), stream("BT /F 1 Tf (x) Tj ET BI /W 1 ID x EI Q"));
  Typemap types;
  for (int n = 1; n <= 8; ++n) {
    // Object 5 is empty, which is a fault just for a glyph description; as a form it would pass.
    types.emplace(Key::object(n, 0),
                  stream_class(n == 5 ? "content_stream_font3" : "xobject_form"));
  }
  Faults faults(true, 0);
  ::testing::internal::CaptureStderr();
  // Given a collector, the check returns normally instead of throwing, and the messages arrive on
  // standard error in key order.
  contentstream::check(doc, types, &faults);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "PDF error : Unexpected command ET in state \"page description\" of content stream in "
            "object 1 !\n"
            "  at offset 6 [0x6] in stream 1\n"
            "PDF error : Content stream contains unbalanced q and Q operators in object 2 !\n"
            "  at offset 4 [0x4] in stream 2\n"
            "Lexing error at offset 2 [0x2] : unexpected word !\n"
            "  at offset 2 [0x2] in stream 3\n"
            "PDF error : Syntax error in content stream at offset 4 [0x4] in stream 4 !\n"
            "PDF error : Expected d0 or d1 as first command in content stream of Type 3 font in "
            "object 5 !\n"
            "  at offset 0 [0x0] in stream 5\n"
            "PDF error : Expected a stream for object of type \"content_stream\" in object 6 !\n"
            "PDF error : Error in ASCIIHex stream in object 7 !\n"
            "PDF error : Content stream contains unbalanced q and Q operators in object 8 !\n"
            "  at offset 37 [0x25] in stream 8\n");
  // Stops here on a wrong count, because entries 2 and 3 are indexed below.
  ASSERT_EQ(faults.count(), 8U);
  for (const Fault& f : faults.list()) {
    EXPECT_EQ(f.stage, Stage::Content);
    EXPECT_TRUE(f.object.has_value()) << f.text;
  }
  // The position is also kept as data, not just as printed text: stream 3, offset 2, where "12a"
  // begins.
  EXPECT_EQ(faults.list()[2].pos,
            errors::make_pos_stream(Key::object(3, 0), BoundedInt::of_int(2)));
  // The object is recorded even though the syntax error names a stream rather than an object.
  EXPECT_EQ(faults.list()[3].object, Key::object(4, 0));
}

// Read as it comes, one command at a time, a content gives the fault and the warnings the
// check of its whole command list gives.
TEST(Contentstream, CheckingAsReadFindsTheSameFault) {
  // Each pair is a content and whether it is a glyph description. Several hold two faults: in "S 0
  // m" the S is refused by the state and the m lacks an operand, so both ways of reading must
  // agree on which fault is reported, not just that there is one.
  const std::pair<const char*, bool> contents[] = {
      {"", false},
      {"", true},
      {"q", false},
      {"BT", false},
      {"1 2 3 m", false},
      {"0 0 m 5", false},
      {"S 0 m", false},
      {"0 m", false},
      {"q 1 2 Q", false},
      {"[1 2] 3 d [1 [2]] 0 d", false},
      {"[1 2 3 d", false},
      {"1 2] 3 d", false},
      {"/P <</A 1 /A 2>> BDC EMC", false},
      {"/P <</A <</B 1>> >> BDC EMC", false},
      {"BI /W 1 ID x EI q Q", false},
      {"BI ID x EI Q q", false},
      {"q BI", false},
      {"/W 1 ID x EI", false},
      {"BT ET ET", false},
      {"Q q", false},
      {"q Q Q 0 0 m", false},
      {"d0", true},
      {"1 0 d0 q Q", true},
      {"q 1 0 d0", true},
      {"1 0 0 1 0 0 d1 1 0 d0", true},
      {"12 /F1 Tf", false},
      {"BT /F1 12 Tf (a) Tj ET 3 Tj", false},
      {"1 2 3 4 5 6 cm 7", false},
      {"SC 1 2 SC 3 /N [1 [2]] SCN", false},
      {"] q", false},
      {"/A /B /C", false},
      {"true false null", false},
      {"q 1 2 m Q", false},
      {"0 0 m W n BT ET re", false},
      {"(unterminated", false},
      {"q 12a Q Q", false},
      {"Q 1 2 3 m", false},
  };
  for (const auto& [content, font3] : contents) {
    SCOPED_TRACE(content);
    Document doc = document::create();
    document::add(doc, Key::object(1, 0), stream(content));
    Typemap types;
    types.emplace(Key::object(1, 0),
                  stream_class(font3 ? "content_stream_font3" : "content_stream"));
    ::testing::internal::CaptureStderr();
    // Stays empty when nothing is thrown, and that decides below which comparison applies.
    std::string whole;
    try {
      contentstream::check(doc, types);
    } catch (const Error& e) {
      whole = e.render();
    }
    // Holds warnings alone, as the error of this run travels in the exception. In the second run
    // both go to standard error.
    const std::string whole_warnings = ::testing::internal::GetCapturedStderr();
    Faults faults(true, 0);
    ::testing::internal::CaptureStderr();
    contentstream::check(doc, types, &faults);
    const std::string read = ::testing::internal::GetCapturedStderr();
    if (whole.empty()) {
      EXPECT_EQ(faults.count(), 0U);
      EXPECT_EQ(read, whole_warnings);
    } else {
      // Stops here if no fault was collected, since front() needs an entry.
      ASSERT_EQ(faults.count(), 1U);
      // A collected fault keeps its text without the final line break that render() gives.
      EXPECT_EQ(faults.list().front().text + "\n", whole);
      // A prefix is compared because the collector may add a line with the offset. For "BT ET ET"
      // the output continues with "  at offset 6 [0x6] in stream 1", which the thrown error does
      // not contain.
      EXPECT_TRUE(read.starts_with(whole_warnings + whole)) << read;
    }
  }
}

}  // namespace
}  // namespace morvane
