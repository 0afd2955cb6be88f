#include "raster/mosaic.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "model/chainlist.h"
#include "raster/depthconv.h"
#include "platform/host.h"
#include "raster/imagefile.h"
#include "raster/tiffio.h"
#include "tests/raster/test_imggeom_support.h"

using namespace qzn;

namespace {

using imgtest::Bytes;
using imgtest::Make8;
using imgtest::Texture;

std::string Save(const qzntest::TempDir& dir, const std::string& name, const CRasterImage& img) {
  const std::string path = dir.file(name);
  EXPECT_EQ(WriteTiffImage(path, img, 0), 1) << name;
  return path;
}

// A w x h cut of the picture at (x, y).
void Cut(const CRasterImage& picture, int x, int y, int w, int h, CRasterImage& out) {
  Make8(out, w, h, 1, picture.photometric);
  for (int r = 0; r < h; ++r)
    for (int c = 0; c < w; ++c) out.SetByte(c, r, picture.GetByte(x + c, y + r));
}

// Each cell of the grid is as wide as the first row's tile above it and as
// high as the first column's tile beside it; a tile of another size is
// brought to its cell.
TEST(MosaicImages, GridCellsComeFromTheFirstRowAndColumnAndOddTilesAreResampled) {
  qzntest::TempDir dir;
  std::vector<std::string> files;
  for (int k = 0; k < 5; ++k) {
    CRasterImage tile;
    Make8(tile, k == 3 ? 8 : 4, k == 3 ? 6 : 3, 1, 1,
          std::vector<std::uint8_t>((k == 3 ? 48 : 12), static_cast<std::uint8_t>(10 * (k + 1))));
    files.push_back(Save(dir, "t" + std::to_string(k) + ".tif", tile));
  }
  CRasterImage out;
  ASSERT_EQ(MosaicImages(files, 2, 2, &out, kMosaicGrid, 0, 0, nullptr), 1);
  EXPECT_EQ(out.width, 8);
  EXPECT_EQ(out.height, 6);
  EXPECT_EQ(out.GetByte(0, 0), 10);
  EXPECT_EQ(out.GetByte(7, 2), 20);
  EXPECT_EQ(out.GetByte(0, 5), 30);
  EXPECT_EQ(out.GetByte(4, 3), 40);  // the 8 x 6 tile brought to 4 x 3
  EXPECT_EQ(out.GetByte(7, 5), 40);  // the fifth file finds no cell

  // Without a georeference for the first file the georeferenced mode lays
  // the grid out the same way.
  CRasterImage geo;
  ASSERT_EQ(MosaicImages(files, 2, 2, &geo, kMosaicGeoreferenced, 0, 0,
                         [](const std::string&, const CRasterImage&, double*, double*, int) { return 0; }),
            1);
  EXPECT_EQ(Bytes(geo), Bytes(out));
}

// A sheet whose size is no multiple of the tile's, cut as GDAL's tools cut
// it (the last column and row of tiles narrower or higher), comes back
// whole and pixel for pixel, its tiles of the last column and row at their
// own size.
TEST(MosaicImages, UnevenTilesOfASheetMosaicBackIntoIt) {
  qzntest::TempDir dir;
  CRasterImage picture;
  Texture(picture, 100, 100, 4);
  const int xs[4] = {0, 40, 80, 100}, ys[4] = {0, 33, 66, 100};
  std::vector<std::string> files;
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) {
      CRasterImage tile;
      Cut(picture, xs[c], ys[r], xs[c + 1] - xs[c], ys[r + 1] - ys[r], tile);
      files.push_back(Save(dir, "tile" + std::to_string(r) + std::to_string(c) + ".tif", tile));
    }
  CRasterImage out;
  ASSERT_EQ(MosaicImages(files, 3, 3, &out, kMosaicGrid, 0, 0, nullptr), 1);
  ASSERT_EQ(out.width, 100);
  ASSERT_EQ(out.height, 100);
  EXPECT_EQ(Bytes(out), Bytes(picture));
}

TEST(MosaicImages, SkipsOtherFormatsAndStopsAtAnUnreadableFile) {
  qzntest::TempDir dir;
  CRasterImage grey, rgb;
  Make8(grey, 4, 3, 1, 1, std::vector<std::uint8_t>(12, 9));
  Make8(rgb, 4, 3, 3, 2, std::vector<std::uint8_t>(36, 50));
  const std::vector<std::string> files = {Save(dir, "a.tif", grey), Save(dir, "b.tif", rgb), Save(dir, "c.tif", grey),
                                          dir.file("missing.tif")};
  CScriptedHost host;
  CHostScope scope(&host);
  CRasterImage out;
  EXPECT_EQ(MosaicImages(files, 2, 2, &out, kMosaicGrid, 0, 0, nullptr), 0);
  // What was pasted before the failure stays.
  ASSERT_EQ(out.width, 8);
  EXPECT_EQ(out.GetByte(0, 0), 9);
  EXPECT_EQ(out.GetByte(5, 0), 0);  // the RGB tile was skipped
  EXPECT_EQ(out.GetByte(0, 4), 9);

  EXPECT_EQ(MosaicImages({}, 2, 2, &out, kMosaicGrid, 0, 0, nullptr), 0);
  EXPECT_EQ(MosaicImages({dir.file("missing.tif")}, 1, 1, &out, kMosaicGrid, 0, 0, nullptr), 0);
}

// Four tiles cut from one picture with overlaps and small shifts: matching
// their strips puts every tile back where it was cut.
TEST(MosaicImages, MatchedModeFindsEachTilesPlace) {
  qzntest::TempDir dir;
  CRasterImage picture;
  Texture(picture, 620, 440, 9);
  struct Place {
    int x, y;
  };
  const Place places[4] = {{0, 0}, {282, 5}, {3, 191}, {290, 196}};
  std::vector<std::string> files;
  for (int k = 0; k < 4; ++k) {
    CRasterImage tile;
    Cut(picture, places[k].x, places[k].y, 320, 230, tile);
    files.push_back(Save(dir, "m" + std::to_string(k) + ".tif", tile));
  }
  CRasterImage out;
  ASSERT_EQ(MosaicImages(files, 2, 2, &out, kMosaicMatched, 0.25, 0.25, nullptr), 1);
  ASSERT_EQ(out.width, 640);
  ASSERT_EQ(out.height, 460);
  // Inside each tile the output is the picture, away from the smoothed top
  // row and left column of every pasted tile.
  auto onSeam = [&](int x, int y) {
    for (int j = 1; j < 4; ++j)
      if (x == places[j].x || y == places[j].y) return true;
    return false;
  };
  for (int k = 1; k < 4; ++k) {
    int wrong = 0;
    for (int y = places[k].y; y < places[k].y + 230; ++y)
      for (int x = places[k].x; x < places[k].x + 320; ++x)
        if (!onSeam(x, y)) wrong += out.GetByte(x, y) != picture.GetByte(x, y);
    EXPECT_EQ(wrong, 0) << "tile " << k;
  }
}

// 16-bit grey tiles keep their samples in every mode: the two tiles GDAL
// wrote lie side by side as numpy lays GDAL's reading of them, a tile of
// another size is brought to its cell (not left out), and tiles matched
// by their overlap hold their own samples where they were cut.
TEST(MosaicImages, SixteenBitTilesKeepTheirSamples) {
  QZN_REQUIRE_PY("numpy", "osgeo.gdal");
  const std::string a = qzntest::SourcePath("tests/fixtures/damaged/mosaic-16bit-grey/tile00.tif");
  const std::string b = qzntest::SourcePath("tests/fixtures/damaged/mosaic-16bit-grey/tile01.tif");
  std::string err;
  const auto laid = imgtest::RunPy(
      "from osgeo import gdal\n"
      "a = gdal.Open(r'" + a + "').ReadAsArray(); b = gdal.Open(r'" + b + "').ReadAsArray()\n"
      "np.hstack([a, b]).astype(np.uint16).tofile(OUT)",
      {}, &err);
  ASSERT_EQ(laid.size(), 2u * 96 * 32) << err;
  std::vector<std::uint16_t> want(96 * 32);
  std::memcpy(want.data(), laid.data(), laid.size());
  for (int mode : {kMosaicGrid, kMosaicGeoreferenced}) {  // the latter: no georeference, laid as a grid
    CRasterImage out;
    ASSERT_EQ(MosaicImages({a, b}, 2, 1, &out, mode, 0.1, 0.1, nullptr), 1);
    EXPECT_EQ(out.bitsPerSample, 16);
    ASSERT_EQ(out.width, 96);
    ASSERT_EQ(out.height, 32);
    EXPECT_EQ(imgtest::Samples16(out), want) << "mode " << mode;
  }

  // A 2 x 2 grid whose last tile is half the size of its cell.
  qzntest::TempDir dir;
  CRasterImage small;
  imgtest::Make16(small, 24, 16, 1, std::vector<std::uint16_t>(24 * 16, 54321));
  const std::string third = Save(dir, "small.tif", small);
  CRasterImage grid;
  ASSERT_EQ(MosaicImages({a, b, a, third}, 2, 2, &grid, kMosaicGrid, 0, 0, nullptr), 1);
  ASSERT_EQ(grid.width, 96);
  ASSERT_EQ(grid.height, 64);
  const auto got = imgtest::Samples16(grid);
  for (int y = 32; y < 64; ++y)
    for (int x = 48; x < 96; ++x) ASSERT_EQ(got[static_cast<std::size_t>(y * 96 + x)], 54321) << x << "," << y;

  // Four cuts of a 16-bit picture with overlaps, matched.
  CRasterImage picture;
  Texture(picture, 300, 220, 21);
  std::vector<std::uint16_t> deep(300 * 220);
  for (int y = 0; y < 220; ++y)
    for (int x = 0; x < 300; ++x) deep[static_cast<std::size_t>(y * 300 + x)] = static_cast<std::uint16_t>(
        200 * picture.GetByte(x, y) + (x * 7 + y * 3) % 200);
  const int xs[4] = {0, 131, 2, 135}, ys[4] = {0, 4, 100, 97};
  std::vector<std::string> files;
  for (int k = 0; k < 4; ++k) {
    std::vector<std::uint16_t> cut(160 * 120);
    for (int y = 0; y < 120; ++y)
      for (int x = 0; x < 160; ++x)
        cut[static_cast<std::size_t>(y * 160 + x)] = deep[static_cast<std::size_t>((ys[k] + y) * 300 + xs[k] + x)];
    CRasterImage tile;
    imgtest::Make16(tile, 160, 120, 1, cut);
    files.push_back(Save(dir, "deep" + std::to_string(k) + ".tif", tile));
  }
  CRasterImage matched;
  ASSERT_EQ(MosaicImages(files, 2, 2, &matched, kMosaicMatched, 0.25, 0.25, nullptr), 1);
  ASSERT_EQ(matched.bitsPerSample, 16);
  const auto m = imgtest::Samples16(matched);
  for (int k = 1; k < 4; ++k) {
    int wrong = 0;
    for (int y = ys[k] + 1; y < ys[k] + 120; ++y)
      for (int x = xs[k] + 1; x < xs[k] + 160; ++x)
        if (x != xs[2] && x != xs[3] && y != ys[2] && y != ys[3])  // away from every smoothed seam
          wrong += m[static_cast<std::size_t>(y) * matched.width + x] != deep[static_cast<std::size_t>(y * 300 + x)];
    EXPECT_EQ(wrong, 0) << "tile " << k;
  }
}

// Overlaps that are no numbers have no pixel count: the matched mode says
// so and makes nothing; the grid does not use them.
TEST(MosaicImages, OverlapsThatAreNoNumbersAreRefused) {
  qzntest::TempDir dir;
  CRasterImage tile;
  Make8(tile, 4, 3, 1, 1, std::vector<std::uint8_t>(12, 9));
  const std::string file = Save(dir, "a.tif", tile);
  const double nan = std::nan(""), inf = HUGE_VAL;
  for (const auto& [h, v] : std::vector<std::pair<double, double>>{{nan, 0.1}, {0.1, nan}, {inf, 0.1}, {0.1, -inf}}) {
    CScriptedHost host;
    CHostScope scope(&host);
    CRasterImage out;
    Make8(out, 2, 1, 1, 1, {7, 8});
    EXPECT_EQ(MosaicImages({file, file}, 2, 1, &out, kMosaicMatched, h, v, nullptr), 0);
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0].text, "镶嵌: 叠加的左、上百分比不是有效的数字。");
    EXPECT_EQ(Bytes(out), (std::vector<std::uint8_t>{7, 8}));
  }
  CRasterImage grid;
  EXPECT_EQ(MosaicImages({file, file}, 2, 1, &grid, kMosaicGrid, nan, nan, nullptr), 1);
  EXPECT_EQ(grid.width, 8);
}

// Two tiles of a flat tint whose 2 x 2 blocks each hold 60, 100, 140 and
// 180 (every 2 x 2 mean 120), the second cut 420 pixels right of and 10
// below the first: matched with an overlap of a fifth, the second goes
// where the exhaustive search of the same overlap puts it, its place.
TEST(MosaicImages, MatchedModePlacesAFlatTintWhereTheExhaustiveSearchDoes) {
  CRasterImage tint;
  imgtest::FlatTint(tint, 900, 300, 8, 77);
  qzntest::TempDir dir;
  CRasterImage left, right;
  Cut(tint, 0, 0, 500, 290, left);
  Cut(tint, 420, 10, 480, 290, right);
  const std::vector<std::string> files = {Save(dir, "tint_left.tif", left), Save(dir, "tint_right.tif", right)};

  // The search the mosaic makes: the right tile's left strip (97 columns)
  // over the first tile's last 96 columns, 29 rows either way.
  CRasterImage canvas;
  Make8(canvas, 980, 290, 1, 1);
  for (int y = 0; y < 290; ++y)
    for (int x = 0; x < 500; ++x) canvas.SetByte(x, y, tint.GetByte(x, y));
  int ex = -1, ey = -1;
  ASSERT_EQ(MatchTemplateExhaustive(canvas, RECT{404, 0, 499, 29}, RECT{404, 0, 499, 289}, right, RECT{0, 0, 96, 289},
                                    &ex, &ey),
            1);
  ASSERT_EQ(ex, 420);
  ASSERT_EQ(ey, 10);

  CRasterImage out;
  ASSERT_EQ(MosaicImages(files, 2, 1, &out, kMosaicMatched, 0.2, 0.2, nullptr), 1);
  ASSERT_EQ(out.width, 980);
  int wrong = 0;
  for (int y = 11; y < 290; ++y)
    for (int x = 421; x < 900; ++x) wrong += out.GetByte(x, y) != tint.GetByte(x, y);
  EXPECT_EQ(wrong, 0);
}

TEST(PasteImageRegion, ColourResultGetsItsDisplayPalette) {
  CRasterImage image, source;
  Make8(image, 4, 4, 1, 1, imgtest::Random(16, 1));
  Make8(source, 2, 2, 3, 2, imgtest::Random(12, 2));
  ASSERT_EQ(PasteImageRegion(&image, source, RECT{1, 1, 3, 3}, 1), 1);
  EXPECT_EQ(image.planes, 3);
  EXPECT_TRUE(image.HasPalette());
  EXPECT_NE(image.colorCache, nullptr);
  EXPECT_EQ(image.GetPlaneByte(2, 2, 1), source.GetPlaneByte(1, 1, 1));
  CRasterImage classified;
  Make8(classified, 2, 2, 1, 5, {0, 1, 2, 3});
  EXPECT_EQ(PasteImageRegion(&image, classified, RECT{0, 0, 2, 2}, 0), 0);
}

// ---- colour composition ----

struct BandFiles {
  qzntest::TempDir dir;
  std::string red, green, blue;
  CRasterImage r, g, b;
  BandFiles() {
    Make8(r, 6, 4, 1, 1, imgtest::Random(24, 31, 20, 200));
    Make8(g, 3, 2, 1, 1, imgtest::Random(6, 32, 50, 90));  // half the size
    Make8(b, 6, 4, 1, 0, imgtest::Random(24, 33));         // stored white-is-zero
    red = Save(dir, "r.tif", r);
    green = Save(dir, "g.tif", g);
    blue = Save(dir, "b.tif", b);
  }
};

TEST(ComposeRgbImage, BandsToPlanes) {
  BandFiles f;
  CRasterImage out;
  ASSERT_EQ(ComposeRgbImage(&out, "", f.green, ""), 1);
  EXPECT_EQ(out.width, 3);
  EXPECT_EQ(out.planes, 3);
  EXPECT_EQ(out.photometric, 2);
  EXPECT_TRUE(out.HasPalette());
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) {
      EXPECT_EQ(out.GetPlaneByte(x, y, 0), 0);
      EXPECT_EQ(out.GetPlaneByte(x, y, 1), f.g.GetByte(x, y));
      EXPECT_EQ(out.GetPlaneByte(x, y, 2), 0);
    }
  ASSERT_EQ(ComposeRgbImage(&out, f.red, f.green, f.blue), 1);
  EXPECT_EQ(out.width, 6);
  EXPECT_EQ(out.GetPlaneByte(5, 3, 0), f.r.GetByte(5, 3));
  EXPECT_EQ(out.GetPlaneByte(5, 3, 1), f.g.GetByte(2, 1));        // sampled at the proportional place
  EXPECT_EQ(out.GetPlaneByte(5, 3, 2), 255 - f.b.GetByte(5, 3));  // as brightness
}

TEST(ComposeRgbImage, Failures) {
  BandFiles f;
  CRasterImage bits;
  imgtest::MakeBits(bits, {"#."});
  const std::string bilevel = Save(f.dir, "bits.tif", bits);
  const std::string missing = f.dir.file("none.tif");
  struct Case {
    const char* name;
    std::string r, g, b;
    int result;
    std::vector<std::string> messages;
  };
  const std::vector<Case> cases = {
      {"no band", "", "", "", 0, {"错误, 没有图像源可用。"}},
      {"red unreadable", missing, f.green, "", 1, {"读取红色源象出错。"}},
      {"blue unreadable", f.red, "", missing, 0, {"读取蓝色源象出错。"}},
      {"bilevel band", f.red, bilevel, "", 0, {"错误: 图像类型不匹配。"}},
  };
  for (const Case& c : cases) {
    CScriptedHost host;
    CHostScope scope(&host);
    CRasterImage out;
    Make8(out, 2, 2, 1, 1, {1, 2, 3, 4});
    EXPECT_EQ(ComposeRgbImage(&out, c.r, c.g, c.b), c.result) << c.name;
    // (A file that cannot be read is also reported by the reader.)
    std::vector<std::string> texts;
    for (const auto& m : host.messages)
      if (m.text.rfind("错误", 0) == 0 || m.text.rfind("读取", 0) == 0) texts.push_back(m.text);
    EXPECT_EQ(texts, c.messages) << c.name;
    if (!c.result) {
      EXPECT_EQ(Bytes(out), (std::vector<std::uint8_t>{1, 2, 3, 4})) << c.name;
    }
  }
}

TEST(ComposeRgbFromFiles, AgreesWithNumpyAndClamps) {
  QZN_REQUIRE_PY("numpy");
  BandFiles f;
  CRasterImage image;
  auto doc = imgtest::Random(24, 34);
  doc[0] = 255;  // brighter than its bands' intensity
  Make8(image, 6, 4, 1, 1, doc);
  ASSERT_EQ(ComposeRgbFromFiles(&image, f.red, f.green, f.blue), 1);
  EXPECT_EQ(image.planes, 3);
  EXPECT_EQ(image.photometric, 2);
  std::vector<std::uint8_t> input = doc;
  for (const CRasterImage* b : {&f.r, &f.g, &f.b}) {
    auto bytes = Bytes(*b);
    if (b->photometric == 0)
      for (auto& v : bytes) v = static_cast<std::uint8_t>(255 - v);
    input.insert(input.end(), bytes.begin(), bytes.end());
  }
  const auto expected = imgtest::RunPy(
      "d = np.fromfile(IN, np.uint8).astype(np.int64)\n"
      "doc = d[:24].reshape(4, 6)\n"
      "r = d[24:48].reshape(4, 6); g = d[48:54].reshape(2, 3); b = d[54:78].reshape(4, 6)\n"
      "ys, xs = np.mgrid[0:4, 0:6]\n"
      "def band(a):\n"
      "    v = a[ys * a.shape[0] // 4, xs * a.shape[1] // 6]\n"
      "    lo, rng = a.min(), max(a.max() - a.min(), 1)\n"
      "    return ((v - lo) * 255 // rng).astype(float)\n"
      "s = [band(r), band(g), band(b)]\n"
      "i = 0.299 * s[0] + 0.587 * s[1] + 0.114 * s[2]\n"
      "safe = np.where(i > 0, i, 1)\n"
      "out = [np.where(i > 0, np.minimum(np.trunc(c * (doc / safe)), 255), 0) for c in s]\n"
      "np.array(out, dtype=np.uint8).tofile(OUT)",
      input);
  ASSERT_EQ(expected.size(), 72u);
  const auto got = Bytes(image);
  int off = 0;
  for (std::size_t i = 0; i < 72; ++i) off += std::abs(got[i] - expected[i]) > 1;
  EXPECT_EQ(off, 0);

  CScriptedHost host;
  CHostScope scope(&host);
  EXPECT_EQ(ComposeRgbFromFiles(&image, f.red, f.green, f.blue), 0);  // now RGB, not grey
  ASSERT_EQ(host.messages.size(), 1u);
  EXPECT_EQ(host.messages[0].text, "错误: 图像类型不匹配。");
}

// ---- vectors to a bitmap ----

TEST(RenderImageToDib, SizesDrawsAndReports) {
  QZN_REQUIRE_PY("PIL");
  qzntest::TempDir dir;
  CChainList lines;
  CChain* c = lines.NewChain();
  ASSERT_NE(c, nullptr);
  c->m_color = RGB(255, 0, 0);
  c->AddPoint(10, 25);
  c->AddPoint(90, 25);
  const std::string bmp = dir.file("v.bmp");
  ASSERT_EQ(RenderImageToDib(bmp, 0, nullptr, RECT{0, 0, 100, 50}, &lines, nullptr, nullptr), 1);
  std::string out;
  ASSERT_EQ(
      qzntest::RunCommand(qzntest::Python() + " -c \"from PIL import Image; im = Image.open('" + bmp +
                              "').convert('RGB'); print(im.size, im.getpixel((400, 200)), im.getpixel((400, 100)))\"",
                          &out),
      0);
  EXPECT_EQ(out, "(800, 400) (255, 0, 0) (255, 255, 255)\n");

  CRasterImage image;
  Make8(image, 300, 270, 1, 1, std::vector<std::uint8_t>(300 * 270, 77));
  const std::string withImage = dir.file("i.bmp");
  out.clear();
  ASSERT_EQ(RenderImageToDib(withImage, 1, &image, RECT{0, 0, 300, 270}, nullptr, nullptr, nullptr), 1);
  ASSERT_EQ(qzntest::RunCommand(qzntest::Python() + " -c \"from PIL import Image; im = Image.open('" + withImage +
                                    "').convert('RGB'); print(im.size, im.getpixel((150, 135)))\"",
                                &out),
            0);
  EXPECT_EQ(out, "(300, 270) (77, 77, 77)\n");

  CScriptedHost host;
  CHostScope scope(&host);
  EXPECT_EQ(RenderImageToDib("x", 0, nullptr, RECT{0, 0, 100, 50}, &lines, nullptr, nullptr), 0);
  EXPECT_EQ(RenderImageToDib(dir.file("e.bmp"), 0, nullptr, RECT{5, 5, 5, 40}, &lines, nullptr, nullptr), 0);
  EXPECT_FALSE(std::filesystem::exists(dir.file("e.bmp")));
  EXPECT_TRUE(host.messages.empty());
  EXPECT_EQ(RenderImageToDib(dir.file("no/such/dir/v.bmp"), 0, nullptr, RECT{0, 0, 100, 50}, &lines, nullptr, nullptr),
            0);
  EXPECT_EQ(host.messages.size(), 1u);  // the failed save is shown
}

}  // namespace
