// The reference graph exports of extract, drawn by the tools that read them: graphviz for the dot
// file, a headless browser with the viewer page for the vis.js file.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/run.hpp"

namespace morvane {
namespace {

using testing::find_on_path;
using testing::read_file;
using testing::run_morvane;
using testing::run_program;
using testing::TempDir;

const std::string kSample = std::string(MORVANE_FIXTURES) + "/sample.pdf";
const std::string kShare = std::string(MORVANE_FIXTURES) + "/../../share";

class GraphExport : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!testing::program_built()) {
      GTEST_SKIP() << "no program in this build";
    }
    const auto r = run_morvane({"extract", "--dot", dir_.path() + "/g.dot", "--visjs",
                                dir_.path() + "/graph.js", kSample});
    ASSERT_EQ(r.status, 0) << r.err;
  }

  TempDir dir_;
};

TEST_F(GraphExport, DotDrawsWithoutWarning) {
  const auto dot = find_on_path("dot");
  if (!dot) {
    GTEST_SKIP() << "no graphviz";
  }
  const auto r = run_program(*dot, {"-Tsvg", dir_.path() + "/g.dot"}, "", 60);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  // Six nodes (the trailer and five objects), coloured by type.
  EXPECT_NE(r.out.find("<title>R_5</title>"), std::string::npos);
  EXPECT_NE(r.out.find("stroke=\"red\""), std::string::npos);
}

// The viewer page draws the export placed beside it and says so in its title.
TEST_F(GraphExport, ViewerPageDrawsTheExport) {
  const auto chromium = find_on_path("chromium");
  if (!chromium) {
    GTEST_SKIP() << "no chromium";
  }
  for (const char* f : {"morvane-graph.html", "vis-network.min.js"}) {
    std::filesystem::copy_file(kShare + "/" + f, dir_.path() + "/" + f);
  }
  // A loaded machine can keep the export from loading within the browser's time budget: a few
  // tries, each with a longer budget, before the page is said not to draw.
  const std::string title = "<title>morvane reference graph: drawn 6 nodes, 6 edges</title>";
  testing::RunResult r;
  for (const char* budget : {"5000", "15000", "30000"}) {
    r = run_program(
        *chromium,
        {"--headless", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
         "--disable-background-networking", "--disable-component-update", "--disable-sync",
         "--user-data-dir=" + dir_.path() + "/profile",
         std::string("--virtual-time-budget=") + budget, "--dump-dom",
         "file://" + dir_.path() + "/morvane-graph.html"},
        "", 120);
    if (r.status == 0 && r.out.find(title) != std::string::npos) {
      break;
    }
  }
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find(title), std::string::npos) << r.out.substr(0, 2000);
}

}  // namespace
}  // namespace morvane
