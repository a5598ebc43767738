/*
 * Checks how errors and their contexts are built, worded, moved and caught. A context combines an
 * object key, an entry path and a position, each of them optional, and the rendering adds the
 * parts that are present in that order. The later tests cover the helpers that either warn on
 * stderr or throw, and the wrappers that print an error and let the caller continue.
 */
#include "util/errors.hpp"

#include <gtest/gtest.h>

#include <stdexcept>

namespace morvane {
namespace {

using namespace errors;  // NOLINT(google-build-using-namespace)

BoundedInt b(int64_t v) {
  return BoundedInt::of_int64(v);
}

TEST(Errors, Renderings) {
  // The helpers return extended contexts, so this one grows step by step: object 12, entry /Kids,
  // index 3, then a file offset.
  const Ctxt kids = ctxt_append_index(make_ctxt_name(Key::object(12, 0), "Kids"), 3);
  const Ctxt full = ctxt_set_pos(kids, make_pos_file(b(1234)));
  // Base pointers keep the derived type, so render picks the wording of each kind; the loop
  // deletes each error after its check. A generation of 0 is left out, and others follow in
  // brackets, as in 12 [1]. Byte offsets appear in decimal and hexadecimal, 1234 being 0x4d2, but
  // an object stream position is an index and has no hexadecimal form.
  const std::pair<const Error*, std::string> cases[] = {
      {new PDFError("Bad", ctxt_none), "PDF error : Bad !\n"},
      {new PDFError("Bad", full),
       "PDF error : Bad in object 12 at entry /Kids[3] at offset 1234 [0x4d2] in file !\n"},
      {new TypeError("T", make_ctxt_key(Key::object(12, 1))),
       "Type error : T in object 12 [1] !\n"},
      {new PDFError("P", make_ctxt_pos(make_pos_objstm(Key::object(40, 0), b(5)))),
       "PDF error : P at index 5 in object stream 40 !\n"},
      {new PDFError("S", make_ctxt(Key::trailer(), make_pos_stream(Key::object(7, 2), b(255)))),
       "PDF error : S in object trailer at offset 255 [0xff] in stream 7 [2] !\n"},
      {new FileError("a.pdf", "a.pdf: No such file or directory"),
       "Invalid file name \"a.pdf\" : a.pdf: No such file or directory !\n"},
      {new LexingError("Bad", b(2147483647)),
       "Lexing error at offset 2147483647 [0x7fffffff] : Bad !\n"},
      {new IntegerError("integer overflow"), "Integer error : integer overflow !\n"},
      {new ConvertError("Not an octal digit"), "Convert error : Not an octal digit !\n"},
      {new UnexpectedError("oops"), "UNEXPECTED ERROR : oops !\n"},
  };
  for (const auto& [error, text] : cases) {
    EXPECT_EQ(error->render(), text);
    delete error;
  }
}

TEST(Errors, OffsetsMove) {
  // Without a position there is nothing to move, and the context comes back equal.
  EXPECT_EQ(ctxt_add_offset(make_ctxt_key(Key::version()), b(5)), make_ctxt_key(Key::version()));
  const Ctxt objstm = make_ctxt_pos(make_pos_objstm(Key::object(4, 0), b(2)));
  // An object stream position counts objects, not bytes, so a byte offset leaves it alone. The
  // file position below does move, from 10 to 15.
  EXPECT_EQ(ctxt_add_offset(objstm, b(100)), objstm);
  EXPECT_EQ(ctxt_add_offset(make_ctxt_pos(make_pos_file(b(10))), b(5)).pos,
            std::optional<Pos>(make_pos_file(b(15))));
  // The sum is range-checked: one past 2147483647 throws instead of wrapping to a negative offset.
  EXPECT_THROW(pos_add_offset(make_pos_stream(Key::object(1, 0), b(2147483647)), b(1)),
               IntegerError);
  EXPECT_EQ(ctxt_to_string(ctxt_append_entry(make_ctxt_key(Key::object(3, 0)),
                                             entry::append_name(entry::make_index(0), "A"))),
            " in object 3 at entry [0]/A");
}

TEST(Errors, WarningsAndCatching) {
  ::testing::internal::CaptureStderr();
  // The first flag chooses between a warning and an exception. The lexing warning omits its
  // offset, 99.
  warning_or_lexing_error(true, "odd name", b(99));
  warning_or_pdf_error(true, "dup", make_ctxt_key(Key::object(2, 0)));
  // The second flag decides whether the warning is printed at all. It is false here, so quiet is
  // missing from the captured text.
  warning_or_type_error(true, false, "quiet", ctxt_none);
  warning_or_type_error(true, true, "loud", ctxt_none);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "Warning : odd name\nWarning : dup in object 2\nWarning : loud\n");
  EXPECT_THROW(warning_or_lexing_error(false, "x", b(1)), LexingError);
  EXPECT_THROW(warning_or_pdf_error(false, "x", ctxt_none), PDFError);
  EXPECT_THROW(warning_or_type_error(false, true, "x", ctxt_none), TypeError);

  // catch_ returns what fail() returns, so the caller can record the failure and go on.
  ::testing::internal::CaptureStderr();
  // The error is also printed to stderr before the replacement value is returned, as the captured
  // text shows.
  const int r = catch_([] { return 7; }, []() -> int { throw IntegerError("integer overflow"); });
  EXPECT_EQ(r, 7);
  print([] { throw ConvertError("c"); });
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "Integer error : integer overflow !\nConvert error : c !\n");
  // Without a failure the handler is not called, and the result of the body is returned.
  EXPECT_EQ(catch_msg([](const std::string& m) { return m; }, []() -> std::string { return "ok"; }),
            "ok");
  // Failures of other kinds pass through untouched.
  EXPECT_THROW(print([] { throw std::runtime_error("other"); }), std::runtime_error);
}

}  // namespace
}  // namespace morvane
