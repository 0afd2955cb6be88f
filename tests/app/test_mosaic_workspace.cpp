// The mosaic by georeference as a workspace: GeoTIFF tiles cut from one
// image with gdal_translate mosaic back into that image, pixel for pixel,
// and the workspace holds the image's geotransform as GDAL reads it. Each
// tile is placed as opening it places it, with the half pixel of its
// raster type (pixel is area or pixel is point), whether it brings its
// georeference as GeoTIFF tags or as a world file beside it.
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "app/qzndoc.h"
#include "georef/mosaic_geo.h"
#include "platform/host.h"
#include "raster/imagefile.h"
#include "raster/mosaic.h"
#include "tests/support/testutil.h"

using namespace qzn;

namespace {

using qzntest::TempDir;

// Makes image.tif (64 x 40, a grey ramp that the mosaic's smoothing of its
// seams leaves as it is, so that every pixel can be compared) with the
// raster type given, and cuts it into tile0..3.tif, 2 x 2, with
// gdal_translate -srcwin; with "world", the tiles after the first are plain
// TIFFs with the world file GDAL writes beside them. Prints the image's
// geotransform, then each tile's.
constexpr const char* kMakeTiles = R"(import sys, subprocess
import numpy as np
from osgeo import gdal, osr
gdal.UseExceptions()
d, kind, world = sys.argv[1], sys.argv[2], sys.argv[3] == 'world'
y, x = np.mgrid[0:40, 0:64]
ds = gdal.GetDriverByName('GTiff').Create(d + '/image.tif', 64, 40, 1, gdal.GDT_Byte)
ds.SetGeoTransform((412345.25, 2.5, 0, 3398765.75, 0, -1.5))
srs = osr.SpatialReference()
srs.ImportFromEPSG(32650)
ds.SetSpatialRef(srs)
ds.SetMetadataItem('AREA_OR_POINT', kind)
ds.GetRasterBand(1).WriteArray((10 + 2 * x + 3 * y).astype(np.uint8))
ds = None
for i, (cx, cy) in enumerate([(0, 0), (32, 0), (0, 20), (32, 20)]):
    options = ['-q', '-srcwin', str(cx), str(cy), '32', '20']
    if world and i > 0:
        options += ['-co', 'PROFILE=BASELINE', '-co', 'TFW=YES']
    subprocess.run(['gdal_translate'] + options + [d + '/image.tif', d + '/tile%d.tif' % i], check=True)
for name in ['image'] + ['tile%d' % i for i in range(4)]:
    print(*[repr(v) for v in gdal.Open(d + '/' + name + '.tif').GetGeoTransform()])
)";

constexpr const char* kReadGeotransform = R"(import sys
from osgeo import gdal
d = gdal.Open(sys.argv[1])
print(*[repr(v) for v in d.GetGeoTransform()], d.GetMetadataItem('AREA_OR_POINT'))
)";

// The workspace a georeferenced mosaic opens in, its georeference taken
// from the first tile without a word (checked by `check`), saved as a
// GeoTIFF with the georeference in it.
void SaveMosaicWorkspace(CRasterImage& mosaic, const std::string& firstTile, const std::string& saved,
                         const std::function<void(const CQznDoc&)>& check = {}) {
  CScriptedHost ui;
  CHostScope scope(&ui);
  CQznDoc doc;
  doc.m_image.MoveFrom(mosaic);
  doc.ResetExtent();
  doc.TakeMosaicGeoreference(firstTile);
  EXPECT_TRUE(ui.messages.empty());
  ASSERT_TRUE(doc.IsGeoreferenced());
  if (check) check(doc);
  ui.answers = {IDYES};  // the georeference into the GeoTIFF
  ASSERT_EQ(doc.OnSaveDocument(saved), 1);
}

// One image of that raster type ("Area" or "Point"), cut into tiles
// ("geotiff", or "world" for world files after the first), mosaicked back.
void MosaicBack(const char* kind, const char* tiles) {
  TempDir dir;
  qzntest::WriteFileText(dir.file("make.py"), kMakeTiles);
  qzntest::WriteFileText(dir.file("read.py"), kReadGeotransform);
  std::string made;
  ASSERT_EQ(qzntest::RunCommand(qzntest::Python() + " '" + dir.file("make.py") + "' '" + dir.path().string() + "' " +
                                    kind + " " + tiles + " 2>&1",
                                &made),
            0)
      << made;
  std::istringstream in(made);
  std::array<double, 6> gt{};
  for (double& v : gt) in >> v;
  ASSERT_TRUE(in) << made;

  // The tiles are placed as opening each places it: the map position
  // of a pixel's centre is GDAL's.
  std::vector<std::string> files;
  for (int k = 0; k < 4; ++k) {
    files.push_back(dir.file("tile" + std::to_string(k) + ".tif"));
    std::array<double, 6> tile{};
    for (double& v : tile) in >> v;
    CRasterImage image;
    ASSERT_EQ(ReadImageFile(files.back(), image), 1);
    double x[4], y[4];
    ASSERT_EQ(GetImageGeoreference(files.back(), image, x, y, 0), 1);
    const double ix = 5, iy = 7;  // a pixel's centre
    EXPECT_NEAR(x[0] * ix + x[1] * iy + x[3], tile[0] + (ix + 0.5) * tile[1], 1e-6) << "tile " << k;
    EXPECT_NEAR(y[0] * ix + y[1] * iy + y[3], tile[3] + (iy + 0.5) * tile[5], 1e-6) << "tile " << k;
  }
  ASSERT_TRUE(in) << made;

  // The image again, pixel for pixel.
  CRasterImage image, mosaic;
  ASSERT_EQ(ReadImageFile(dir.file("image.tif"), image), 1);
  ASSERT_EQ(MosaicImages(files, 2, 2, &mosaic, kMosaicGeoreferenced, 0, 0), 1);
  ASSERT_EQ(mosaic.width, image.width);
  ASSERT_EQ(mosaic.height, image.height);
  int wrong = 0;
  for (int y = 0; y < image.height; ++y)
    for (int x = 0; x < image.width; ++x) wrong += mosaic.GetByte(x, y) != image.GetByte(x, y);
  EXPECT_EQ(wrong, 0);

  // The workspace the mosaic opens in holds the image's geotransform,
  // and saved as a GeoTIFF it is what GDAL reads from the image.
  SaveMosaicWorkspace(mosaic, files[0], dir.file("mosaic.tif"), [&](const CQznDoc& doc) {
    for (const auto& [px, py] : std::vector<std::array<double, 2>>{{0, 0}, {63, 39}, {40, 25}}) {
      double mx = 0, my = 0;
      ASSERT_TRUE(doc.GetMapTransform().Map(px, py, mx, my));
      EXPECT_NEAR(mx, gt[0] + (px + 0.5) * gt[1], 1e-6);
      EXPECT_NEAR(my, gt[3] + (py + 0.5) * gt[5], 1e-6);
    }
  });
  std::string before, after;
  const std::string read = qzntest::Python() + " '" + dir.file("read.py") + "' ";
  ASSERT_EQ(qzntest::RunCommand(read + "'" + dir.file("image.tif") + "'", &before), 0) << before;
  ASSERT_EQ(qzntest::RunCommand(read + "'" + dir.file("mosaic.tif") + "'", &after), 0) << after;
  EXPECT_EQ(after, before);
}

TEST(MosaicWorkspace, GeoTiffTilesCutByGdalMosaicBackIntoTheirImageAtItsGeotransform) {
  QZN_REQUIRE_PROGRAM("gdal_translate");
  QZN_REQUIRE_PYTHON_MODULES("osgeo.gdal", "numpy");
  for (const char* kind : {"Area", "Point"}) {
    for (const char* tiles : {"geotiff", "world"}) {
      SCOPED_TRACE(std::string(kind) + ", " + tiles);
      MosaicBack(kind, tiles);
    }
  }
}

// gdalbuildvrt of the tiles in a directory of the test's own: the VRT's
// pixels (8 bits, row by row) and what it prints of the VRT `v` (its size,
// then the values of the Python expression `describe`).
struct Vrt {
  std::string printed;
  std::vector<std::uint8_t> pixels;
};
Vrt BuildVrt(const TempDir& dir, const std::vector<std::string>& tiles, const std::string& describe) {
  const std::string script = R"(import sys, subprocess
from osgeo import gdal
gdal.UseExceptions()
out, tiles = sys.argv[1], sys.argv[2:]
subprocess.run(['gdalbuildvrt', '-q', out + '.vrt'] + tiles, check=True)
v = gdal.Open(out + '.vrt')
v.ReadAsArray().astype('uint8').tofile(out + '.raw')
print(v.RasterXSize, v.RasterYSize, *()" + describe + R"())
)";
  qzntest::WriteFileText(dir.file("vrt.py"), script);
  std::string quoted;
  for (const std::string& t : tiles) quoted += " '" + t + "'";
  Vrt vrt;
  EXPECT_EQ(qzntest::RunCommand(qzntest::Python() + " '" + dir.file("vrt.py") + "' '" + dir.file("tiles") + "'" +
                                    quoted + " 2>&1",
                                &vrt.printed),
            0)
      << vrt.printed;
  vrt.pixels = qzntest::ReadFileBytes(dir.file("tiles.raw"));
  return vrt;
}

// The mosaic of tiles cut from GDAL's 100 x 100 test image, three in a row:
// as large as that image.
void MosaicOfGdalsImage(const std::vector<std::string>& files, int rows, int mode, CRasterImage& mosaic) {
  ASSERT_EQ(MosaicImages(files, 3, rows, &mosaic, mode, 0, 0), 1);
  ASSERT_EQ(mosaic.width, 100);
  ASSERT_EQ(mosaic.height, 100);
}

// GDAL's 100 x 100 GeoTIFF cut into 3 x 3 tiles of 40, 40 and 20 columns
// and 33, 33 and 34 rows, the usual cut of a sheet whose size is no
// multiple of the tile's: laid out as a grid or by georeference, the mosaic
// is what gdalbuildvrt makes of the same tiles, pixel for pixel (away from
// the seams the georeferenced mode smooths), and its workspace saved as a
// GeoTIFF has the VRT's geotransform.
TEST(MosaicWorkspace, UnevenTilesMosaicAsGdalbuildvrtLaysThemOut) {
  QZN_REQUIRE_PROGRAM("gdalbuildvrt");
  QZN_REQUIRE_PYTHON_MODULES("osgeo.gdal", "numpy");
  constexpr const char* kGeotransform = R"(import sys
from osgeo import gdal
d = gdal.Open(sys.argv[1])
print(d.RasterXSize, d.RasterYSize, *['%.6f' % g for g in d.GetGeoTransform()])
)";
  TempDir dir;
  qzntest::WriteFileText(dir.file("gt.py"), kGeotransform);
  std::vector<std::string> files;
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c)
      files.push_back(
          qzntest::SourcePath("tests/fixtures/mosaic-uneven/tile" + std::to_string(r) + std::to_string(c) + ".tif"));
  const Vrt built = BuildVrt(dir, files, "['%.6f' % g for g in v.GetGeoTransform()]");
  const std::string& vrt = built.printed;
  ASSERT_EQ(vrt.substr(0, 8), "100 100 ") << vrt;
  const std::vector<std::uint8_t>& want = built.pixels;
  ASSERT_EQ(want.size(), 100u * 100u);

  for (int mode : {kMosaicGrid, kMosaicGeoreferenced}) {
    SCOPED_TRACE(mode);
    CRasterImage mosaic;
    ASSERT_NO_FATAL_FAILURE(MosaicOfGdalsImage(files, 3, mode, mosaic));
    // The georeferenced mode smooths the top row and the left column of
    // every tile it places after the first.
    auto onSeam = [&](int x, int y) {
      return mode == kMosaicGeoreferenced && (x == 40 || x == 80 || y == 33 || y == 66);
    };
    int wrong = 0;
    for (int y = 0; y < 100; ++y)
      for (int x = 0; x < 100; ++x)
        if (!onSeam(x, y)) wrong += mosaic.GetByte(x, y) != want[static_cast<std::size_t>(y) * 100 + x];
    EXPECT_EQ(wrong, 0);
    if (mode != kMosaicGeoreferenced) continue;

    SaveMosaicWorkspace(mosaic, files[0], dir.file("mosaic.tif"));
    std::string saved;
    ASSERT_EQ(qzntest::RunCommand(qzntest::Python() + " '" + dir.file("gt.py") + "' '" + dir.file("mosaic.tif") + "'",
                                  &saved),
              0)
        << saved;
    EXPECT_EQ(saved, vrt);
  }
}

// GDAL's 100 x 100 GeoTIFF with a colour table (red i, green 3i mod 256,
// blue 255 - i) cut into 3 x 2 tiles of 33, 1 and 66 columns and 71 and 29
// rows. A palette index names a colour, it is no level: laid out by
// georeference, each pixel the mosaic smooths holds the index that one of
// its 8 neighbours holds as gdalbuildvrt lays the tiles (the mean of two
// indices is a third colour, 90 and 66 give 78, a green; and beside the
// tile one pixel wide a copy of a copy came from two or three pixels
// away), and everywhere else the mosaic is what gdalbuildvrt makes of the
// tiles; laid out as a grid it is that everywhere.
TEST(MosaicWorkspace, PaletteSeamsHoldANeighboursIndex) {
  QZN_REQUIRE_PROGRAM("gdalbuildvrt");
  QZN_REQUIRE_PYTHON_MODULES("osgeo.gdal", "numpy");
  TempDir dir;
  std::vector<std::string> files;
  for (const char* name : {"tile00", "tile01", "tile02", "tile10", "tile11", "tile12"})
    files.push_back(qzntest::SourcePath(std::string("tests/fixtures/mosaic-palette-seams/") + name + ".tif"));
  // The colours of indices 66, 78 and 90.
  const Vrt built = BuildVrt(
      dir, files, "[v.GetRasterBand(1).GetColorTable().GetColorEntry(i)[c] for i in (66, 78, 90) for c in range(3)]");
  ASSERT_EQ(built.printed, "100 100 66 198 189 78 234 177 90 14 165\n");
  const std::vector<std::uint8_t>& want = built.pixels;
  ASSERT_EQ(want.size(), 100u * 100u);

  for (int mode : {kMosaicGrid, kMosaicGeoreferenced}) {
    SCOPED_TRACE(mode);
    CRasterImage mosaic;
    ASSERT_NO_FATAL_FAILURE(MosaicOfGdalsImage(files, 2, mode, mosaic));
    ASSERT_TRUE(mosaic.IsPaletteColor());
    EXPECT_EQ(mosaic.red[78], 78);
    EXPECT_EQ(mosaic.green[78], 234);
    int differ = 0, foreign = 0;
    for (int y = 0; y < 100; ++y)
      for (int x = 0; x < 100; ++x) {
        const BYTE v = mosaic.GetByte(x, y);
        if (v == want[static_cast<std::size_t>(y) * 100 + x]) continue;
        ++differ;
        bool neighbours = false;
        for (int dy = -1; dy <= 1; ++dy)
          for (int dx = -1; dx <= 1; ++dx) {
            const int nx = x + dx, ny = y + dy;
            if (nx >= 0 && ny >= 0 && nx < 100 && ny < 100 && want[static_cast<std::size_t>(ny) * 100 + nx] == v)
              neighbours = true;
          }
        foreign += !neighbours;
      }
    EXPECT_EQ(foreign, 0);
    if (mode == kMosaicGrid) EXPECT_EQ(differ, 0);
  }
}

}  // namespace
