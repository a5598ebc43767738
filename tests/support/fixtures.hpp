// Helpers shared by tests: the debug trace of one call, and fixture files.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include "params/params.hpp"

namespace morvane {

// What f wrote to standard error with the debug trace on.
inline std::string debug_of(const std::function<void()>& f) {
  const bool saved = global.debug;
  global.debug = true;
  ::testing::internal::CaptureStderr();
  f();
  std::string err = ::testing::internal::GetCapturedStderr();
  global.debug = saved;
  return err;
}

// The bytes of tests/fixtures/<relative path>.
inline std::string read_fixture(const std::string& relative) {
  std::ifstream f(std::string(MORVANE_FIXTURES) + "/" + relative, std::ios::binary);
  EXPECT_TRUE(f.good()) << relative;
  return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

}  // namespace morvane
