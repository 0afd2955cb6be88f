// Where the help finds its book: beside the program first (the build
// folder), then in the data folder of an installed program, found from the
// program's own folder; nowhere gives an empty path.
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "resources/helpbook.h"
#include "tests/support/testutil.h"
#include "ui/core/helpplaces.h"

using namespace qzn;

TEST(HelpPlaces, BesideTheProgramThenItsInstalledDataFolder) {
  namespace fs = std::filesystem;
  qzntest::TempDir dir;
  const fs::path bin = fs::path(dir.path()) / "bin", data = fs::path(dir.path()) / "share" / "qzn";
  fs::create_directories(bin);
  fs::create_directories(data);
  const std::string beside = (bin / res::kHelpBookFile).string(), installed = (data / res::kHelpBookFile).string();
  const std::vector<std::string> places = HelpBookPlaces(bin.string());
  ASSERT_EQ(places, (std::vector<std::string>{beside, installed}));

  EXPECT_EQ(FindHelpBook(places), "");
  qzntest::WriteFileText(installed, "book");
  EXPECT_EQ(FindHelpBook(places), installed);
  qzntest::WriteFileText(beside, "book");
  EXPECT_EQ(FindHelpBook(places), beside);
  // A folder of the book's name is no book.
  fs::remove(beside);
  fs::create_directories(beside);
  EXPECT_EQ(FindHelpBook(places), installed);
}
