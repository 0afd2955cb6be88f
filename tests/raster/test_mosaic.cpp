#include "raster/mosaic.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "model/chainlist.h"
#include "raster/depthconv.h"
#include "platform/host.h"
#include "raster/imagefile.h"
#include "raster/tiffio.h"
#include "resources/messages_raster.h"
#include "platform/numfmt.h"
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
      "a = gdal.Open(r'" +
          a + "').ReadAsArray(); b = gdal.Open(r'" + b +
          "').ReadAsArray()\n"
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
    for (int x = 0; x < 300; ++x)
      deep[static_cast<std::size_t>(y * 300 + x)] =
          static_cast<std::uint16_t>(200 * picture.GetByte(x, y) + (x * 7 + y * 3) % 200);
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

// ---- tiles of other palettes and other sizes ----

// Reads mosaics and the tiles each was laid from, with their places, with
// Pillow, as colours (argv: a file of jobs, one a line: the mosaic, then
// tile x y ...): the picture the tiles lay in that order on the first
// tile's colour 0 (the ground), and where the mosaic's colour differs from
// it. Prints a line a job: the mosaic's width and height, the differing
// pixels, those of them that are no seam (the top row and left column of a
// later tile) and those that hold a colour none of their 8 neighbours
// holds in the laid picture.
constexpr const char* kLaidColours = R"(import sys
import numpy as np
from PIL import Image
def rgb(path): return np.asarray(Image.open(path).convert('RGB')).astype(int)
for job in open(sys.argv[1]).read().splitlines():
    job = job.split('\t')
    mosaic, args = rgb(job[0]), job[1:]
    h, w = mosaic.shape[:2]
    laid = np.zeros((h, w, 3), int)
    laid[:, :] = Image.open(args[0]).getpalette()[0:3]
    seam = np.zeros((h, w), bool)
    for k in range(0, len(args), 3):
        t, x, y = rgb(args[k]), int(args[k + 1]), int(args[k + 2])
        th, tw = min(t.shape[0], h - y), min(t.shape[1], w - x)
        laid[y:y + th, x:x + tw] = t[:th, :tw]
        seam[y:y + th, x:x + tw] = False
        if k:
            seam[y, x:x + tw] = True
            seam[y:y + th, x] = True
    differ = (mosaic != laid).any(axis=2)
    offseam = int((differ & ~seam).sum())
    foreign = 0
    for y, x in zip(*np.nonzero(differ & seam)):
        around = laid[max(y - 1, 0):y + 2, max(x - 1, 0):x + 2].reshape(-1, 3)
        foreign += not (around == mosaic[y, x]).all(axis=1).any()
    print(w, h, int(differ.sum()), offseam, foreign)
)";

struct Laid {
  std::string file;
  std::int64_t x, y;
};

// Mosaics saved in the folder with the tiles they were laid from.
class LaidJobs {
 public:
  explicit LaidJobs(const qzntest::TempDir& dir) : m_dir(dir) {}
  void Add(const CRasterImage& mosaic, const std::vector<Laid>& tiles) {
    m_jobs += Save(m_dir, "mosaic" + std::to_string(m_count++) + ".tif", mosaic);
    for (const Laid& t : tiles) m_jobs += "\t" + t.file + "\t" + std::to_string(t.x) + "\t" + std::to_string(t.y);
    m_jobs += "\n";
  }
  // kLaidColours of every mosaic, a line each.
  std::vector<std::string> Run() const {
    qzntest::WriteFileText(m_dir.file("laid.py"), kLaidColours);
    qzntest::WriteFileText(m_dir.file("jobs.txt"), m_jobs);
    std::string printed;
    EXPECT_EQ(
        qzntest::RunCommand(
            qzntest::Python() + " '" + m_dir.file("laid.py") + "' '" + m_dir.file("jobs.txt") + "' 2>&1", &printed),
        0)
        << printed;
    std::vector<std::string> lines;
    std::istringstream in(printed);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

 private:
  const qzntest::TempDir& m_dir;
  std::string m_jobs;
  int m_count = 0;
};

// Two palette scans, each with a table of its own (index 10 red and 20
// green, index 10 blue and 20 yellow): side by side, each shows its own
// colours, pixel for pixel, whichever comes first.
TEST(MosaicImages, PaletteTilesKeepTheirOwnColours) {
  QZN_REQUIRE_PY("numpy", "PIL");
  qzntest::TempDir dir;
  LaidJobs jobs(dir);
  const std::string red = qzntest::SourcePath("tests/fixtures/mosaic-tiles/palette-tile-red.tif");
  const std::string blue = qzntest::SourcePath("tests/fixtures/mosaic-tiles/palette-tile-blue.tif");
  for (const auto& [first, second] : std::vector<std::pair<std::string, std::string>>{{red, blue}, {blue, red}}) {
    CRasterImage out;
    ASSERT_EQ(MosaicImages({first, second}, 2, 1, &out, kMosaicGrid, 0, 0, nullptr), 1);
    EXPECT_EQ(out.photometric, kPhotometricPalette);
    jobs.Add(out, {{first, 0, 0}, {second, 40, 0}});
  }
  EXPECT_EQ(jobs.Run(), std::vector<std::string>(2, "80 30 0 0 0"));
}

// Tiles that Pillow wrote, each with a table of its own: 2 to 40 colours
// of a pool of 200 at indices of their own, the table's other entries
// colours no pixel has. Laid as a grid, the mosaic is the tiles' colours
// pixel for pixel; laid by their places, overlapping their neighbours by
// up to 5 pixels, it is what they lay in that order away from the seams,
// and a seam pixel holds a colour that one of its 8 neighbours has there.
TEST(MosaicImages, TilesOfManyPalettesKeepTheirColoursWhereverTheyLie) {
  QZN_REQUIRE_PY("numpy", "PIL");
  constexpr int kW = 24, kH = 18, kColumns = 3, kRows = 2, kTiles = kColumns * kRows;
  const std::vector<std::uint32_t> seeds = {1, 2, 3, 4};
  qzntest::TempDir dir;
  imgtest::RunPy(
      "from PIL import Image\n"
      "for seed in range(1, 5):\n"
      "    rng = np.random.default_rng(seed)\n"
      "    pool = rng.integers(0, 256, (200, 3))\n"
      "    for k in range(" +
          std::to_string(kTiles) +
          "):\n"
          "        table = rng.integers(0, 256, (256, 3))\n"
          "        n = int(rng.integers(2, 41))\n"
          "        where = rng.choice(256, n, replace=False)\n"
          "        table[where] = pool[rng.choice(200, n, replace=False)]\n"
          "        picture = Image.fromarray(where[rng.integers(0, n, (" +
          std::to_string(kH) + ", " + std::to_string(kW) +
          "))].astype(np.uint8), 'P')\n"
          "        picture.putpalette(table.astype(np.uint8).tobytes())\n"
          "        picture.save(r'" +
          dir.file("") +
          "' + 's%d-t%d.tif' % (seed, k))\n"
          "open(OUT, 'wb').write(b'')",
      {});
  LaidJobs jobs(dir);
  for (std::uint32_t seed : seeds) {
    std::vector<std::string> files;
    for (int k = 0; k < kTiles; ++k)
      files.push_back(dir.file("s" + std::to_string(seed) + "-t" + std::to_string(k) + ".tif"));
    CRasterImage grid;
    ASSERT_EQ(MosaicImages(files, kColumns, kRows, &grid, kMosaicGrid, 0, 0, nullptr), 1);
    std::vector<Laid> cells;
    for (int k = 0; k < kTiles; ++k) cells.push_back({files[k], k % kColumns * kW, k / kColumns * kH});
    jobs.Add(grid, cells);

    // Each tile after the first a few pixels left of and above its cell.
    std::mt19937 rng(seed);
    std::vector<Laid> places;
    for (int k = 0; k < kTiles; ++k) {
      const int c = k % kColumns, r = k / kColumns;
      places.push_back(
          {files[k], c * kW - (c ? static_cast<int>(rng() % 6) : 0), r * kH - (r ? static_cast<int>(rng() % 6) : 0)});
    }
    auto georeference = [&](const std::string& file, const CRasterImage&, double* x, double* y, int) {
      for (const Laid& p : places)
        if (p.file == file) {
          const double xr[4] = {1, 0, 0, static_cast<double>(p.x)}, yr[4] = {0, 1, 0, static_cast<double>(p.y)};
          std::copy(xr, xr + 4, x);
          std::copy(yr, yr + 4, y);
          return 1;
        }
      return 0;
    };
    CRasterImage placed;
    ASSERT_EQ(MosaicImages(files, kColumns, kRows, &placed, kMosaicGeoreferenced, 0, 0, georeference), 1);
    jobs.Add(placed, places);
  }
  const std::vector<std::string> got = jobs.Run();
  ASSERT_EQ(got.size(), 2 * seeds.size());
  for (std::size_t s = 0; s < seeds.size(); ++s) {
    SCOPED_TRACE(seeds[s]);
    EXPECT_EQ(got[2 * s], "72 36 0 0 0");
    std::istringstream placed(got[2 * s + 1]);
    int w = 0, h = 0, differ = -1, offSeam = -1, foreign = -1;
    placed >> w >> h >> differ >> offSeam >> foreign;
    EXPECT_EQ(w, kColumns * kW);
    EXPECT_EQ(h, kRows * kH);
    EXPECT_GT(differ, 0);  // the seams were smoothed
    EXPECT_EQ(offSeam, 0);
    EXPECT_EQ(foreign, 0);
  }
}

// A palette image holds 256 colours: tiles whose colours together are
// more are refused, the message naming the tile that brought one too
// many. Exactly 256 fit, entry 0 (the ground where no tile lies) taking a
// tile's colour last; then no ground may show.
TEST(MosaicImages, PaletteTilesOfMoreThan256ColoursAreRefused) {
  QZN_REQUIRE_PY("numpy", "PIL");
  qzntest::TempDir dir;
  // A 16 x 9 tile of `n` colours, colour i at index `from` + i, each on
  // a pixel at least; the table's other entries hold a colour no pixel has.
  auto tile = [&](const std::string& name, int from, int n, int hue) {
    CRasterImage t;
    Make8(t, 16, 9, 1, kPhotometricPalette);
    EXPECT_EQ(t.AllocPalette(), 1);
    for (int i = 0; i < 256; ++i) t.red[i] = t.green[i] = t.blue[i] = 7;
    for (int i = 0; i < n; ++i) {
      t.red[from + i] = static_cast<BYTE>(i);
      t.green[from + i] = static_cast<BYTE>(hue);
      t.blue[from + i] = static_cast<BYTE>(i / 2);
    }
    for (int p = 0; p < 16 * 9; ++p) t.SetByte(p % 16, p / 16, static_cast<BYTE>(from + p % n));
    return Save(dir, name, t);
  };
  const std::string a = tile("a.tif", 0, 128, 1), b = tile("b.tif", 0, 128, 2), c = tile("c.tif", 100, 129, 3);
  const std::string high = tile("high.tif", 1, 128, 4);       // entry 0 unused
  const std::string again = tile("a-again.tif", 50, 128, 1);  // a's colours at other indices
  struct Case {
    std::vector<std::string> files;
    int columns;
    const char* message;  // none: made
  };
  const std::string tooMany = FormatText(res::text::kMosaicTooManyColoursFormat, c.c_str());
  const std::vector<Case> cases = {
      {{a, b}, 2, nullptr},
      {{a, again, b}, 3, nullptr},
      {{high, b}, 2, nullptr},
      {{a, c}, 2, tooMany.c_str()},
      {{a, b, c}, 3, tooMany.c_str()},
      {{high, b}, 3, res::text::kMosaicNoColourForGround},
  };
  LaidJobs jobs(dir);
  std::vector<std::string> want;
  for (const Case& k : cases) {
    SCOPED_TRACE(k.files.size() * 10 + k.columns);
    CScriptedHost host;
    CHostScope scope(&host);
    CRasterImage out;
    const int made = MosaicImages(k.files, k.columns, 1, &out, kMosaicGrid, 0, 0, nullptr);
    if (k.message) {
      EXPECT_EQ(made, 0);
      ASSERT_EQ(host.messages.size(), 1u);
      EXPECT_EQ(host.messages[0].text, k.message);
      continue;
    }
    ASSERT_EQ(made, 1);
    EXPECT_TRUE(host.messages.empty());
    std::vector<Laid> laid;
    for (std::size_t i = 0; i < k.files.size(); ++i) laid.push_back({k.files[i], static_cast<std::int64_t>(16 * i), 0});
    jobs.Add(out, laid);
    want.push_back(std::to_string(16 * k.columns) + " 9 0 0 0");
  }
  EXPECT_EQ(jobs.Run(), want);
}

// A tile of another size than the first in a grid is resampled to the
// first's size both ways (not only to its own column's width): 48 x 32
// beside 24 x 16 makes 96 x 32 as GDAL reads it, the small tile as
// OpenCV's bilinear resize enlarges it, to the sample, in 8 and 16 bits.
TEST(MosaicImages, ATileOfAnotherSizeInAGridTakesTheFirstsSize) {
  QZN_REQUIRE_PY("numpy", "cv2", "osgeo.gdal");
  qzntest::TempDir dir;
  const std::string big = qzntest::SourcePath("tests/fixtures/mosaic-tiles/grey-48x32.tif");
  const std::string small = qzntest::SourcePath("tests/fixtures/mosaic-tiles/grey-24x16.tif");
  // The same tiles in 16 bits: v x 257 plus a ripple of their own.
  std::vector<std::string> deep;
  for (const std::string& file : {big, small}) {
    CRasterImage grey, wide;
    ASSERT_EQ(ReadImageFile(file, grey), 1);
    std::vector<std::uint16_t> samples;
    for (int y = 0; y < grey.height; ++y)
      for (int x = 0; x < grey.width; ++x)
        samples.push_back(static_cast<std::uint16_t>(grey.GetByte(x, y) * 257 + (x * 37 + y * 11) % 200));
    imgtest::Make16(wide, grey.width, grey.height, 1, samples);
    deep.push_back(Save(dir, "deep" + std::to_string(deep.size()) + ".tif", wide));
  }
  constexpr const char* kCheck = R"(import sys
import numpy as np, cv2
from osgeo import gdal
for m, a, b in zip(*[iter(sys.argv[1:])] * 3):
    m, a, b = gdal.Open(m), gdal.Open(a), gdal.Open(b)
    same = m.GetRasterBand(1).DataType == a.GetRasterBand(1).DataType
    a, b = a.ReadAsArray(), b.ReadAsArray()
    want = np.hstack([a, cv2.resize(b, (a.shape[1], a.shape[0]), interpolation=cv2.INTER_LINEAR)]).astype(int)
    got = m.ReadAsArray().astype(int)
    print(m.RasterXSize, m.RasterYSize, same, got.shape == want.shape and int(np.abs(got - want).max()) <= 1)
)";
  qzntest::WriteFileText(dir.file("check.py"), kCheck);
  std::string command = qzntest::Python() + " '" + dir.file("check.py") + "'";
  for (const auto& [first, second] :
       std::vector<std::pair<std::string, std::string>>{{big, small}, {deep[0], deep[1]}}) {
    CRasterImage out;
    ASSERT_EQ(MosaicImages({first, second}, 2, 1, &out, kMosaicGrid, 0, 0, nullptr), 1);
    command += " '" + Save(dir, "mosaic" + std::to_string(out.bitsPerSample) + ".tif", out) + "' '" + first + "' '" +
               second + "'";
  }
  std::string got;
  ASSERT_EQ(qzntest::RunCommand(command + " 2>&1", &got), 0) << got;
  EXPECT_EQ(got, "96 32 True True\n96 32 True True\n");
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
