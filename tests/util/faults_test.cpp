/*
 * Checks how errors are collected as faults, grouped by rule and summed up. A rule is a message
 * with its variable parts replaced by stars, so faults that differ only in names or numbers count
 * together. The collector stamps each fault with the current stage, prints it on arrival, ignores
 * repeats and stops at a limit. The remaining checks cover turning a single error into a fault and
 * wording a context relative to an object.
 */
#include "util/faults.hpp"

#include <gtest/gtest.h>

#include <string>

namespace morvane {
namespace {

TEST(Faults, Rules) {
  struct Case {
    const char* message;
    const char* rule;
  };

  // Known messages have their own patterns, and some of them drop the whole tail, as after
  // expected. The tuple form of the array size message must keep its ending, though it begins like
  // the shorter form. A message without variable parts is its own rule.
  const Case cases[] = {
      {"Unexpected entry /Foo in instance of class catalog",
       "Unexpected entry /* in instance of class *"},
      {"Mandatory entry /Dest was not found in instance of class outlineitem_dest",
       "Mandatory entry /* was not found in instance of class *"},
      {"Invalid variant type : expected (c\"a\" | c\"b\")", "Invalid variant type : expected *"},
      {"Invalid type : expected (int >= 0)", "Invalid type : expected *"},
      {"Array size (3) is not the expected one (2) for this tuple",
       "Array size (*) is not the expected one (*) for this tuple"},
      {"Array size (3) is not the expected one (4)", "Array size (*) is not the expected one (*)"},
      {"Name value /Pag is not the expected one (/Page)",
       "Name value /* is not the expected one (/*)"},
      {"Unexpected command ET in state \"page description\" of content stream",
       "Unexpected command * in state \"*\" of content stream"},
      {"Graph error : Cyclic tree structure", "Graph error : Cyclic tree structure"},
      // Other messages lose their numbers, decimal and hexadecimal.
      {"Lexing error : unexpected character : 0x25", "Lexing error : unexpected character : 0x*"},
      {"Decoded streams exceed the limit of 1024 bytes",
       "Decoded streams exceed the limit of * bytes"},
      {"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    EXPECT_EQ(faults::rule_of(c.message), c.rule);
  }
}

// Faults are printed as they come, each at most once, grouped by rule (most frequent first,
// then by rule text); the limit ends the run at the fault beyond it.
TEST(Faults, CollectsOncePrintsAndCounts) {
  // The limit is three faults, which the test fills exactly before adding one more.
  Faults f(true, 3);
  f.set_stage(Stage::Types);
  ::testing::internal::CaptureStderr();
  // The additional lines are printed under the fault, indented by two spaces.
  EXPECT_TRUE(f.add(TypeError("Unexpected entry /A in instance of class x",
                              errors::make_ctxt_key(Key::object(1, 0))),
                    {"why"}));
  // Same kind, message and context as the fault before: add answers false, prints nothing and does
  // not use up the limit.
  EXPECT_FALSE(f.add(TypeError("Unexpected entry /A in instance of class x",
                               errors::make_ctxt_key(Key::object(1, 0)))));
  // The stage applies to the faults added from here on; the first one keeps Types, so that stage
  // counts 1.
  f.set_stage(Stage::Read);
  EXPECT_TRUE(f.add(LexingError("unexpected word", BoundedInt::of_int(12))));
  EXPECT_TRUE(f.add(TypeError("Unexpected entry /B in instance of class y",
                              errors::make_ctxt_name(Key::object(2, 0), "K"))));
  // The fault over the limit is neither printed nor recorded: the captured text and the count of 3
  // both leave it out, and complete turns false.
  EXPECT_THROW(f.add(PDFError("one more")), FaultLimit);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "Type error : Unexpected entry /A in instance of class x in object 1 !\n  why\n"
            "Lexing error at offset 12 [0xc] : unexpected word !\n"
            "Type error : Unexpected entry /B in instance of class y in object 2 at entry /K !\n");
  // Stops the test on a wrong count, as the lines below index into the list.
  ASSERT_EQ(f.count(), 3U);
  EXPECT_EQ(f.count(Stage::Types), 1U);
  EXPECT_FALSE(f.complete());
  const Fault& lexing = f.list()[1];
  EXPECT_EQ(lexing.kind, "Lexing error");
  EXPECT_EQ(lexing.stage, Stage::Read);
  // A lexing error carries a bare offset, which becomes a file position in the fault; its message
  // has no offset in it.
  EXPECT_EQ(lexing.pos, errors::make_pos_file(BoundedInt::of_int(12)));
  EXPECT_EQ(f.list()[2].entry, entry::make_name("K"));
  // The entries /A and /B of classes x and y fall under one rule with count 2, listed before the
  // single lexing fault even though that one arrived second.
  EXPECT_EQ(faults::summary(f),
            "Errors by rule :\n"
            "  2  Unexpected entry /* in instance of class *\n"
            "  1  unexpected word\n"
            "Incomplete check: the check stopped after 3 error(s) (--max-errors)\n"
            "3 error(s) found\n");
  EXPECT_EQ(faults::summary(Faults(true, 0)), "No error detected !\n");
}

TEST(Faults, KindsAndContexts) {
  const Fault u = faults::of_error(UnexpectedError("oops"), Stage::Types);
  EXPECT_EQ(u.kind, "Unexpected error");
  // The text is the rendering without its final newline. The kind is worded separately: Unexpected
  // error here, and Conversion error for what renders as Convert error.
  EXPECT_EQ(u.text, "UNEXPECTED ERROR : oops !");
  EXPECT_EQ(faults::of_error(ConvertError("bad"), Stage::Read).kind, "Conversion error");
  EXPECT_EQ(faults::of_error(FileError("a", "a: gone"), Stage::Read).message, "a: gone");
  const Ctxt c = errors::make_ctxt_name(Key::object(7, 0), "First");
  // The object is left out when it is the one the reader is already in, and named for any other,
  // here 7 seen from 8.
  EXPECT_EQ(faults::ctxt_within(c, Key::object(7, 0)), " at entry /First");
  EXPECT_EQ(faults::ctxt_within(c, Key::object(8, 0)), " in object 7 at entry /First");
}

}  // namespace
}  // namespace morvane
