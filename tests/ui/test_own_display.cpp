// The runs of tests on a display of their own (tests/ui/own_display.h) count
// only when they checked something: gtest ends with status 0 when its filter
// matches no test, as after a rename, and when every test skips, so the
// helper reads gtest's report and fails the calling test unless at least
// one test ran and every one passed.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/ui/own_display.h"

using namespace displaytest;

namespace {

// The rerun's own tests, on a path without Xvfb and openbox and outside CI:
// every one of them skips.
void RunTheRerunsWithoutTheirTools() {
  TempDir dir;
  std::filesystem::create_directories(dir.file("empty"));
  RunTestsOfThisProgram("ModalDialogsUnderOpenbox.*:QuittingUnderOpenbox.*",
                        Environment({{"PATH", dir.file("empty")}, {"CI", "false"}}), dir);
}

}  // namespace

TEST(TestsOnTheirOwnDisplay, ARunThatChecksNothingFailsItsCaller) {
  QZN_REQUIRE_ORACLE(HaveTools({"Xvfb", "openbox"}), "Xvfb and openbox");
  EXPECT_NONFATAL_FAILURE(RerunUnderOpenbox("NoSuchSuite.AfterARename"), "no test ran");
  EXPECT_NONFATAL_FAILURE(RunTheRerunsWithoutTheirTools(), "2 of 2 tests skipped");
}
