// Every fixture of a group (depth x photometric x layout x compression, made
// by Pillow, GDAL or ImageMagick at test time) decodes pixel for pixel as
// Pillow or GDAL decode it, through the one reading entry point, on one
// worker thread as on several; two-colour 1-bit files saved again keep
// their colours and their ink.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "platform/host.h"
#include "raster/imagefile.h"
#include "raster/jpegpng.h"
#include "raster/rasterimage.h"
#include "raster/tiffio.h"
#include "tests/raster/test_imagefile_support.h"
#include "tests/support/testutil.h"

using namespace qzn;

namespace {

class ImageFixtureTable : public ::testing::TestWithParam<const char*> {};

TEST_P(ImageFixtureTable, DecodesLikeIndependentDecoders) {
  QZN_REQUIRE_ORACLE(imgtest::HaveOracle(), "Pillow, numpy and GDAL's Python bindings")
  qzntest::TempDir dir;
  ASSERT_TRUE(imgtest::MakeFixtures(GetParam(), dir.path().string()));
  std::ifstream manifest(dir.file("manifest.txt"));
  std::string line;
  int cases = 0;
  CScriptedHost host;
  CHostScope scope(&host);
  while (std::getline(manifest, line)) {
    if (line.empty()) continue;
    std::istringstream in(line);
    std::string name, kind, bits, planes, photo;
    int w = 0, h = 0;
    in >> name >> kind >> w >> h >> bits >> planes >> photo;
    SCOPED_TRACE(name);
    ++cases;
    CRasterImage img;
    ASSERT_EQ(ReadImageFile(dir.file(name), img), 1);
    EXPECT_EQ(img.width, w);
    EXPECT_EQ(img.height, h);
    if (bits != "-") {
      EXPECT_EQ(img.bitsPerSample, std::stoi(bits));
    }
    if (planes != "-") {
      EXPECT_EQ(img.planes, std::stoi(planes));
    }
    if (photo != "-") {
      EXPECT_EQ(img.photometric, std::stoi(photo));
    }
    const auto expected = qzntest::ReadFileBytes(dir.file(name + ".exp"));
    const auto actual = kind == "rgb" ? imgtest::RenderRgb(img) : imgtest::RawSamples(img);
    ASSERT_EQ(actual.size(), expected.size());
    const long diff = imgtest::FirstDifference(actual, expected);
    EXPECT_EQ(diff, -1) << "first difference at byte " << diff << ": " << int(actual[diff]) << " vs "
                        << int(expected[diff]);
    // The same on one worker thread and on several.
    imgtest::ExpectSameOnEveryThreadCount(dir.file(name));
  }
  EXPECT_GT(cases, 0);
  EXPECT_TRUE(host.messages.empty());
}

INSTANTIATE_TEST_SUITE_P(Groups, ImageFixtureTable,
                         ::testing::Values("tiff", "bmp", "gif", "png", "jpeg", "bilevel", "colour16"),
                         [](const auto& info) { return std::string(info.param); });

// For each file, Pillow's mode ("P" for a palette) and the colours of its
// values 0 and 1: the first two palette entries (an entry the file lacks as
// black), black and white for a bilevel image ("1"); one line a file. The
// picture as Pillow shows it goes to FILE.pillow, 3 bytes a pixel.
std::vector<std::string> PillowColoursAndPictures(const std::vector<std::string>& files, const std::string& dir) {
  const std::string py =
      "import sys\n"
      "from PIL import Image\n"
      "for f in sys.argv[1:]:\n"
      "    im = Image.open(f)\n"
      "    p = im.getpalette() if im.mode == 'P' else [0, 0, 0, 255, 255, 255]\n"
      "    print(im.mode, *(p + [0] * 6)[:6])\n"
      "    open(f + '.pillow', 'wb').write(im.convert('RGB').tobytes())\n";
  qzntest::WriteFileText(dir + "/colours.py", py);
  std::string cmd = imgtest::Python() + " '" + dir + "/colours.py'";
  for (const std::string& f : files) cmd += " '" + f + "'";
  std::string out;
  EXPECT_EQ(qzntest::RunCommand(cmd, &out), 0);
  std::vector<std::string> lines;
  std::istringstream in(out);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  EXPECT_EQ(lines.size(), files.size());
  lines.resize(files.size());
  return lines;
}

// Two-colour 1-bit images of every format, saved as TIFF (CCITT G4, as the
// document saves a bilevel image) and as PNG: the saved file has the same
// two colours and picture to Pillow, and reads back with the same ink.
TEST(BilevelPaletteFiles, SavedAsTiffOrPngKeepTheirColoursAndInk) {
  QZN_REQUIRE_ORACLE(imgtest::HaveOracle(), "Pillow, numpy and GDAL's Python bindings")
  qzntest::TempDir dir;
  ASSERT_TRUE(imgtest::MakeFixtures("bilevel", dir.path().string()));
  std::ifstream manifest(dir.file("manifest.txt"));
  std::string line;
  CScriptedHost host;
  CHostScope scope(&host);
  std::vector<std::string> originals, saved;
  while (std::getline(manifest, line)) {
    std::istringstream in(line);
    std::string name, kind;
    int w = 0, h = 0, bits = 0, planes = 0, photo = -1;
    if (!(in >> name >> kind >> w >> h >> bits >> planes >> photo)) continue;
    CRasterImage img;
    ASSERT_EQ(ReadImageFile(dir.file(name), img), 1) << name;
    for (const char* ext : {".tif", ".png"}) {
      SCOPED_TRACE(name + " saved as " + ext);
      originals.push_back(dir.file(name));
      saved.push_back(dir.file(name + ".saved" + ext));
      ASSERT_EQ(ext[1] == 't' ? WriteTiffImage(saved.back(), img, 4) : WritePngFile(saved.back(), img), 1);
      CRasterImage back;
      ASSERT_EQ(ReadImageFile(saved.back(), back), 1);
      EXPECT_EQ(back.bitsPerSample, 1);
      EXPECT_EQ(back.photometric, photo);
      EXPECT_EQ(imgtest::FirstDifference(imgtest::RawSamples(back), imgtest::RawSamples(img)), -1);
    }
  }
  ASSERT_FALSE(saved.empty());
  const std::vector<std::string> before = PillowColoursAndPictures(originals, dir.path().string());
  const std::vector<std::string> after = PillowColoursAndPictures(saved, dir.path().string());
  for (std::size_t i = 0; i < saved.size(); ++i) {
    SCOPED_TRACE(saved[i]);
    EXPECT_EQ(after[i], "P" + before[i].substr(before[i].find(' ')));
    EXPECT_EQ(imgtest::FirstDifference(qzntest::ReadFileBytes(saved[i] + ".pillow"),
                                       qzntest::ReadFileBytes(originals[i] + ".exp")),
              -1);
  }
  EXPECT_TRUE(host.messages.empty());
}

}  // namespace
