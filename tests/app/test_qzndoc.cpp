// The workspace document: opening images by content and by their own
// extension, the side files offered beside an image, the GeoTIFF
// georeference, saving the image (a palette scan's palette kept), the
// questions before unsaved work is lost, image kinds and units, a palette
// scan to the image commands, layer visibility and the batch line export.
#include <gtest/gtest.h>

#include <tiffio.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <sstream>

#include "app/qzndoc.h"
#include "georef/controlpt.h"
#include "georef/tfw.h"
#include "platform/host.h"
#include "raster/imagefile.h"
#include "raster/imaging.h"
#include "raster/tiffio.h"
#include "tests/app/qzndoc_test_util.h"
#include "tests/support/testutil.h"

using namespace qzn;

using doctest::MakeGrey;
using qzntest::TempDir;

namespace {

std::string WriteGreyTiff(const TempDir& dir, const std::string& name, int w = 40, int h = 30) {
  CRasterImage img;
  MakeGrey(img, w, h);
  doctest::DrawLine(img, 5, 5, 30, 20, 3);
  const std::string path = dir.file(name);
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  EXPECT_EQ(WriteTiffImage(path, img, 1), 1);
  return path;
}

std::vector<std::string> Texts(const CScriptedHost& ui) { return ui.Texts(); }

// A 40 x 30 grey GeoTIFF, pixel is area, with one tie point for each
// (raster x, raster y, map x, map y): raster positions count from the
// image's corner.
std::string WriteTiedTiff(const TempDir& dir, const std::vector<std::array<double, 4>>& ties) {
  CRasterImage img;
  MakeGrey(img, 40, 30);
  EXPECT_EQ(img.AllocTiePoints(static_cast<std::int32_t>(ties.size())), 1);
  for (std::size_t i = 0; i < ties.size(); ++i) {
    const double t[6] = {ties[i][0], ties[i][1], 0, ties[i][2], ties[i][3], 0};
    std::copy(t, t + 6, img.tiePoints + 6 * i);
  }
  img.geoRasterType = 1;
  const std::string path = dir.file("tied.tif");
  EXPECT_EQ(WriteTiffImage(path, img, 1), 1);
  return path;
}

}  // namespace

TEST(QznDocOpen, ImageByContentSetsExtentAndTolerance) {
  TempDir dir;
  CScriptedHost ui;
  CHostScope scope(&ui);
  // The content decides: a TIFF named .bmp is read as TIFF.
  const std::string path = WriteGreyTiff(dir, "scan.bmp", 400, 300);
  CQznDoc doc;
  ASSERT_EQ(doc.OnOpenDocument(path), 1);
  EXPECT_TRUE(doc.IsGreyImage());
  EXPECT_EQ(doc.m_extent.right, 399);
  EXPECT_EQ(doc.m_extent.bottom, 299);
  EXPECT_EQ(doc.m_lines.m_nTolerance, 50);
  EXPECT_EQ(doc.m_paths[CQznDoc::kPathImage], path);
  EXPECT_EQ(doc.GetPathName(), path);
  EXPECT_TRUE(ui.messages.empty());
}

TEST(QznDocOpen, FailuresKeepTheImageAndSayWhy) {
  TempDir dir;
  const std::string good = WriteGreyTiff(dir, "good.tif");
  qzntest::WriteFileText(dir.file("junk.tif"), "not an image at all");
  qzntest::WriteFileText(dir.file("short.tif"), "II");  // a TIFF signature, no TIFF
  struct Case {
    std::string file;
    bool quiet;
    std::vector<std::string> messages;
  } cases[] = {
      {"junk.tif", false, {"未知的文件格式。", "读取图像文件出错。"}},
      {"junk.tif", true, {"未知的文件格式。", "读取图像文件出错。"}},  // shown even when quiet
      {"short.tif", false, {"打开 TIFF 文件: 文件不存在或格式无效。", "读取图像文件出错。"}},
      {"short.tif", true, {"读取图像文件出错。"}},
      // A missing file says so, rather than that its format is unknown.
      {"missing.png", false, {"文件不存在: " + dir.file("missing.png"), "读取图像文件出错。"}},
      {"missing.png", true, {"文件不存在: " + dir.file("missing.png"), "读取图像文件出错。"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    CScriptedHost ui;
    CHostScope scope(&ui);
    CQznDoc doc;
    ASSERT_EQ(doc.OnOpenDocument(good), 1);
    CQuietScope quiet(c.quiet);
    EXPECT_EQ(doc.OnOpenDocument(dir.file(c.file)), 0);
    EXPECT_EQ(Texts(ui), c.messages);
    EXPECT_EQ(doc.m_image.width, 40);  // the image read before is still there
  }
}

// Every TIFF orientation is turned into the picture it describes when the
// user answers yes. The stored rows are made from the picture by the tag's
// own words: row 0 lies along one side of the picture, column 0 along
// another.
TEST(QznDocOpen, EveryOrientationIsTurned) {
  TempDir dir;
  const int pw = 5, ph = 3;  // the picture
  auto picture = [](int x, int y) { return static_cast<BYTE>(10 * y + x); };
  // For each orientation: the side row 0 runs along (T top, B bottom, L left,
  // R right) and the side column 0 runs along.
  const struct {
    int orientation;
    char rowSide, colSide;
  } cases[] = {{1, 'T', 'L'}, {2, 'T', 'R'}, {3, 'B', 'R'}, {4, 'B', 'L'},
               {5, 'L', 'T'}, {6, 'R', 'T'}, {7, 'R', 'B'}, {8, 'L', 'B'}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.orientation);
    const bool swapped = c.rowSide == 'L' || c.rowSide == 'R';
    const int sw = swapped ? ph : pw, sh = swapped ? pw : ph;
    CRasterImage stored;
    doctest::MakeImage(stored, sw, sh, 1, 8, 1);
    for (int r = 0; r < sh; ++r)
      for (int k = 0; k < sw; ++k) {
        // Stored row r is the r-th line in from rowSide; column k the k-th
        // in from colSide.
        int x = 0, y = 0;
        if (!swapped) {
          y = c.rowSide == 'T' ? r : ph - 1 - r;
          x = c.colSide == 'L' ? k : pw - 1 - k;
        } else {
          x = c.rowSide == 'L' ? r : pw - 1 - r;
          y = c.colSide == 'T' ? k : ph - 1 - k;
        }
        stored.SetByte(k, r, picture(x, y));
      }
    const std::string path = dir.file("o" + std::to_string(c.orientation) + ".tif");
    ASSERT_EQ(WriteTiffImage(path, stored, 1), 1);
    TIFF* t = TIFFOpen(path.c_str(), "r+");
    ASSERT_NE(t, nullptr);
    TIFFSetField(t, TIFFTAG_ORIENTATION, static_cast<std::uint16_t>(c.orientation));
    TIFFRewriteDirectory(t);
    TIFFClose(t);

    CScriptedHost ui;
    CHostScope scope(&ui);
    ui.answers.push_back(IDYES);
    CQznDoc doc;
    ASSERT_EQ(doc.OnOpenDocument(path), 1);
    EXPECT_EQ(ui.messages.size(), c.orientation == 1 ? 0u : 1u);
    ASSERT_EQ(doc.m_image.width, pw);
    ASSERT_EQ(doc.m_image.height, ph);
    for (int y = 0; y < ph; ++y)
      for (int x = 0; x < pw; ++x) EXPECT_EQ(doc.m_image.GetByte(x, y), picture(x, y)) << x << "," << y;
  }
}

// Grey scans stored as a palette of only the grey levels they use (as
// common tools write GIF, BMP, PNG and TIFF) open as grey images showing the
// same picture, as Pillow shows it; a palette with one colour in it stays a
// palette image.
TEST(QznDocOpen, GreyPalettesOpenAsGrey) {
  QZN_REQUIRE_ORACLE(qzntest::HavePythonModules({"PIL", "numpy"}), "python3 with Pillow and numpy");
  TempDir dir;
  const std::string script = R"PY(
import sys, numpy as np
from PIL import Image
folder = sys.argv[1]
levels = [0, 37, 90, 128, 200, 255]
idx = (np.arange(30 * 20).reshape(20, 30) * 7 % len(levels)).astype(np.uint8)
for name, colour in (("grey", False), ("colour", True)):
    im = Image.fromarray(idx, "P")
    pal = []
    for i, v in enumerate(levels):
        pal += [v, v, 255 - v] if colour and i == 2 else [v, v, v]
    im.putpalette(pal)
    for ext in ("gif", "bmp", "png", "tif"):
        im.save("%s/%s.%s" % (folder, name, ext))
        shown = np.asarray(Image.open("%s/%s.%s" % (folder, name, ext)).convert("L"))
        open("%s/%s.%s.grey" % (folder, name, ext), "wb").write(shown.tobytes())
)PY";
  qzntest::WriteFileText(dir.file("make.py"), script);
  ASSERT_EQ(qzntest::RunCommand(qzntest::Python() + " '" + dir.file("make.py") + "' '" + dir.path().string() + "'"), 0);
  for (const char* ext : {"gif", "bmp", "png", "tif"}) {
    SCOPED_TRACE(ext);
    CScriptedHost ui;
    CHostScope scope(&ui);
    CQznDoc grey;
    ASSERT_EQ(grey.OnOpenDocument(dir.file(std::string("grey.") + ext)), 1);
    ASSERT_TRUE(grey.IsGreyImage());
    EXPECT_EQ(grey.m_image.photometric, 1);
    const std::vector<std::uint8_t> shown = qzntest::ReadFileBytes(dir.file(std::string("grey.") + ext + ".grey"));
    ASSERT_EQ(shown.size(), static_cast<std::size_t>(30 * 20));
    EXPECT_TRUE(std::equal(shown.begin(), shown.end(), grey.m_image.pixels));
    CQznDoc colour;
    ASSERT_EQ(colour.OnOpenDocument(dir.file(std::string("colour.") + ext)), 1);
    EXPECT_TRUE(colour.IsPaletteImage());
  }
}

// The header of an image file, read alone, is the header of the image the
// workspace loads from it, for every reader and kind: size, planes, depth,
// photometric code and palette (a grey palette becomes grey in both). So a
// command-line run that decides on the kind from the header decides as it
// would on the loaded image.
TEST(QznDocOpen, TheHeaderIsTheLoadedImagesHeader) {
  QZN_REQUIRE_PYTHON_MODULES("PIL", "numpy");
  TempDir dir;
  const std::string script = R"PY(
import sys, numpy as np
from PIL import Image
d = sys.argv[1]
a = (np.arange(40 * 30).reshape(30, 40) * 7 % 256).astype(np.uint8)
rgb = Image.fromarray(np.dstack([a, 255 - a, a // 2]), "RGB")
grey = Image.fromarray(a, "L")
greys = Image.fromarray(a % 6, "P"); greys.putpalette(sum(([v, v, v] for v in (0, 40, 90, 128, 200, 255)), []))
colours = Image.fromarray(a % 6, "P"); colours.putpalette(sum(([v, 255 - v, v // 2] for v in range(0, 256, 50)), []))
two = Image.fromarray((a > 100).astype(np.uint8), "P"); two.putpalette([255, 255, 255, 0, 0, 0])
bilevel = grey.point(lambda v: 255 if v > 100 else 0).convert("1")
wide = Image.fromarray((a.astype(np.uint16) * 200), "I;16")
for name, im, exts in (("rgb", rgb, "tif png jpg bmp"), ("grey", grey, "tif png jpg bmp"),
                       ("greys", greys, "tif png bmp gif"), ("colours", colours, "tif png bmp gif"),
                       ("two", two, "png gif"), ("bilevel", bilevel, "tif png bmp"),
                       ("wide", wide, "tif png"), ("rgba", rgb.convert("RGBA"), "tif png"),
                       ("greyalpha", grey.convert("LA"), "png")):
    for ext in exts.split():
        im.save("%s/%s.%s" % (d, name, ext))
rgb.save(d + "/progressive.jpg", progressive=True)
colours.save(d + "/colours4.png", bits=4)
)PY";
  qzntest::WriteFileText(dir.file("make.py"), script);
  ASSERT_EQ(qzntest::RunCommand(qzntest::Python() + " '" + dir.file("make.py") + "' '" + dir.path().string() + "'"), 0);
  qzntest::WriteFileBytes(dir.file("runs.rlc"), {0, 1, 0, 8, 0, 1, 0, 2, 0, 5});
  std::vector<std::string> files = {dir.file("progressive.jpg"), dir.file("colours4.png"), dir.file("runs.rlc")};
  for (const char* name : {"rgb", "grey", "greys", "colours", "two", "bilevel", "wide", "rgba", "greyalpha"})
    for (const char* ext : {"tif", "png", "jpg", "bmp", "gif"}) {
      const std::string file = dir.file(std::string(name) + "." + ext);
      if (std::filesystem::exists(file)) files.push_back(file);
    }
  for (const char* fixture : {"bilevel-palette/bilevel-palette-white0.tif", "bilevel-palette/bilevel-miniswhite.tif",
                              "bilevel-palette/tiff-1bit-palette-8bit-valued-colormap-traces-background.tif",
                              "grey16/grey16-64x48-tiled-big-endian.tif", "grey16/raw16/s.hdr",
                              "colour16/raw/rgb16.hdr", "raw-miniswhite/scan.hdr", "cmyk.jpg"})
    files.push_back(qzntest::SourcePath(std::string("tests/fixtures/") + fixture));
  ASSERT_EQ(files.size(), 37u);
  for (const std::string& file : files) {
    SCOPED_TRACE(file);
    CScriptedHost ui;
    CHostScope scope(&ui);
    CRasterImage header;
    const int told = CQznDoc::ReadImageHeader(file, header);
    EXPECT_FALSE(header.HasPixels());
    EXPECT_TRUE(ui.messages.empty());
    CQznDoc doc;
    const int loaded = doc.LoadImageFile(file);
    EXPECT_EQ(told, loaded);
    if (!loaded) continue;
    EXPECT_EQ(header.width, doc.m_image.width);
    EXPECT_EQ(header.height, doc.m_image.height);
    EXPECT_EQ(header.planes, doc.m_image.planes);
    EXPECT_EQ(header.bitsPerSample, doc.m_image.bitsPerSample);
    EXPECT_EQ(header.photometric, doc.m_image.photometric);
    ASSERT_EQ(header.HasPalette(), doc.m_image.HasPalette());
    if (header.HasPalette()) {
      EXPECT_EQ(std::memcmp(header.red, doc.m_image.red, 768), 0);
    }
  }
}

TEST(QznDocOpen, OnlyTheFilesOwnExtensionCounts) {
  TempDir dir;
  CScriptedHost ui;
  CHostScope scope(&ui);
  // Folders named like project or RLC files do not make the image one.
  const std::string inPrj = WriteGreyTiff(dir, "maps.prj/scan.tif");
  const std::string inRlc = WriteGreyTiff(dir, "old.rlc/scan.tif");
  for (const std::string& path : {inPrj, inRlc}) {
    CQznDoc doc;
    EXPECT_EQ(doc.OnOpenDocument(path), 1) << path;
    EXPECT_TRUE(doc.IsGreyImage());
  }
  EXPECT_TRUE(ui.messages.empty());

  // A project file, in any case, goes to the project reader: this one is
  // no project (a shapefile's projection text, whose bytes 32 to 35 are
  // read as the version), so the open fails with the reader's one message.
  qzntest::WriteFileText(dir.file("work.PRJ"), "GEOGCS[\"GCS_WGS_1984\",DATUM[\"D_WGS_1984\"]]");
  CQznDoc doc;
  EXPECT_EQ(doc.OnOpenDocument(dir.file("work.PRJ")), 0);
  EXPECT_EQ(Texts(ui),
            (std::vector<std::string>{"错误: 无效的方案文件。版本号 828330823 不是本程序能读取的版本 (2 到 9)。"}));
  EXPECT_FALSE(doc.m_image.HasPixels());
}

TEST(QznDocOpen, SideFilesOfferedInOrder) {
  TempDir dir;
  const std::string image = WriteGreyTiff(dir, "sheet.tif");
  qzntest::WriteFileText(dir.file("sheet.cpt"), "0 0 1000 2000\n10 0 1010 2000\n0 10 1000 1990\n10 10 1010 1990\n");
  qzntest::WriteFileText(dir.file("sheet.tfw"), "2\n0\n0\n-2\n500\n600\n");
  {
    // With both a control-point file and a world file only the first is offered.
    CScriptedHost ui;
    CHostScope scope(&ui);
    CQznDoc doc;
    ASSERT_EQ(doc.OnOpenDocument(image), 1);
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].text, "你要为空间参照打开控制点文件吗? sheet.cpt");
    EXPECT_EQ(doc.m_controlPts.GetCount(), 4);
    EXPECT_EQ(doc.m_tfw.m_nTerms, 0);
    EXPECT_TRUE(doc.IsGeoreferenced());
  }
  std::filesystem::remove(dir.file("sheet.cpt"));
  {
    CScriptedHost ui;
    ui.answers = {IDNO};
    CHostScope scope(&ui);
    CQznDoc doc;
    ASSERT_EQ(doc.OnOpenDocument(image), 1);
    EXPECT_EQ(Texts(ui), std::vector<std::string>{"你要为空间参照打开 world 文件吗? sheet.tfw"});
    EXPECT_FALSE(doc.IsGeoreferenced());
  }
  {
    // Quiet documents take the side file without asking.
    CScriptedHost ui;
    CHostScope scope(&ui);
    CQznDoc doc;
    CQuietScope quiet;
    ASSERT_EQ(doc.OnOpenDocument(image), 1);
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_EQ(doc.m_tfw.m_nTerms, 3);
    EXPECT_DOUBLE_EQ(doc.m_tfw.m_C, 500.0);
    EXPECT_EQ(doc.m_paths[CQznDoc::kPathWorldFile], dir.file("sheet.tfw"));
  }
}

TEST(QznDocGeoref, GeoTiffTiePointsAndPixelCentres) {
  CQznDoc doc;
  CRasterImage& img = doc.m_image;
  MakeGrey(img, 10, 10);
  // One tie point at the image corner, 2 x 3 map units a pixel: the world
  // file names the centre of the top-left pixel.
  ASSERT_TRUE(img.AllocTiePoints(1));
  const double tie[6] = {0, 0, 0, 1000, 5000, 0};
  std::copy(tie, tie + 6, img.tiePoints);
  img.pixelScale[0] = 2;
  img.pixelScale[1] = 3;
  img.pixelScaleValid = 1;
  doc.SetupWorldTransform(1);
  EXPECT_EQ(doc.m_tfw.m_nTerms, 3);
  EXPECT_DOUBLE_EQ(doc.m_tfw.m_A, 2);
  EXPECT_DOUBLE_EQ(doc.m_tfw.m_E, -3);
  EXPECT_DOUBLE_EQ(doc.m_tfw.m_C, 1001);
  EXPECT_DOUBLE_EQ(doc.m_tfw.m_F, 4998.5);

  // Back into the image: the same tie point and scale.
  img.FreeTiePoints();
  img.pixelScaleValid = 0;
  doc.SetupWorldTransform(0);
  ASSERT_EQ(img.tiePointCount, 1);
  EXPECT_DOUBLE_EQ(img.tiePoints[3], 1000);
  EXPECT_DOUBLE_EQ(img.tiePoints[4], 5000);
  EXPECT_DOUBLE_EQ(img.pixelScale[0], 2);
  EXPECT_DOUBLE_EQ(img.pixelScale[1], 3);

  // Four tie points become four control points, and go back unchanged.
  CQznDoc doc4;
  MakeGrey(doc4.m_image, 10, 10);
  ASSERT_TRUE(doc4.m_image.AllocTiePoints(4));
  for (int i = 0; i < 4; ++i) {
    double* t = doc4.m_image.tiePoints + 6 * i;
    t[0] = (i & 1) * 10;
    t[1] = (i >> 1) * 10;
    t[3] = 100 + t[0];
    t[4] = 200 - t[1];
  }
  doc4.SetupWorldTransform(1);
  ASSERT_EQ(doc4.m_controlPts.GetCount(), 4);
  EXPECT_EQ(doc4.m_tfw.m_nTerms, 0);
  const CControlPt* last = doc4.m_controlPts.GetTail();
  EXPECT_DOUBLE_EQ(last->m_imageX, 9.5);
  EXPECT_DOUBLE_EQ(last->m_mapX, 110);
  doc4.SetupWorldTransform(0);
  ASSERT_EQ(doc4.m_image.tiePointCount, 4);
  EXPECT_DOUBLE_EQ(doc4.m_image.tiePoints[18], 10);
  EXPECT_DOUBLE_EQ(doc4.m_image.tiePoints[19], 10);
}

// A "pixel is point" GeoTIFF is read and written as GDAL does: saved again
// it keeps its raster type, and GDAL finds the same geotransform in both.
TEST(QznDocGeoref, PixelIsPointIsReadAndWrittenAsGdalDoes) {
  QZN_REQUIRE_ORACLE(qzntest::HavePythonModules({"osgeo.gdal", "numpy"}), "GDAL's Python bindings");
  TempDir dir;
  const std::string script = R"PY(
import sys, numpy as np
from osgeo import gdal
gdal.UseExceptions()
cmd, path = sys.argv[1], sys.argv[2]
if cmd == "make":
    for name, gt in (("tie", (500000.0, 2.5, 0.0, 4400000.0, 0.0, -2.5)),
                     ("matrix", (500000.0, 2.5, 0.4, 4400000.0, 0.3, -2.5))):
        ds = gdal.GetDriverByName("GTiff").Create("%s/%s.tif" % (path, name), 40, 30, 1, gdal.GDT_Byte)
        ds.SetMetadataItem("AREA_OR_POINT", "Point")
        ds.SetGeoTransform(gt)
        ds.GetRasterBand(1).WriteArray(np.full((30, 40), 255, np.uint8))
        ds = None
else:
    ds = gdal.Open(path)
    print(ds.GetMetadataItem("AREA_OR_POINT"), " ".join("%.9f" % v for v in ds.GetGeoTransform()))
)PY";
  qzntest::WriteFileText(dir.file("gdal.py"), script);
  const std::string py = qzntest::Python() + " '" + dir.file("gdal.py") + "' ";
  ASSERT_EQ(qzntest::RunCommand(py + "make '" + dir.path().string() + "'"), 0);
  for (const char* name : {"tie", "matrix"}) {
    SCOPED_TRACE(name);
    CScriptedHost ui;
    CHostScope scope(&ui);
    CQznDoc doc;
    ASSERT_EQ(doc.OnOpenDocument(dir.file(std::string(name) + ".tif")), 1);
    ASSERT_EQ(doc.m_tfw.m_nTerms, 3);
    // GDAL's origin is the corner of the top-left pixel; its centre is half
    // a pixel on, where a point file's tie point lies.
    EXPECT_NEAR(doc.m_tfw.m_C, 500000.0 + 0.5 * (doc.m_tfw.m_A + doc.m_tfw.m_B), 1e-9);
    EXPECT_NEAR(doc.m_tfw.m_F, 4400000.0 + 0.5 * (doc.m_tfw.m_D + doc.m_tfw.m_E), 1e-9);
    ui.answers.push_back(IDYES);  // save as GeoTIFF
    const std::string saved = dir.file(std::string(name) + "-saved.tif");
    ASSERT_EQ(doc.OnSaveDocument(saved), 1);
    std::string before, after;
    ASSERT_EQ(qzntest::RunCommand(py + "read '" + dir.file(std::string(name) + ".tif") + "'", &before), 0);
    ASSERT_EQ(qzntest::RunCommand(py + "read '" + saved + "'", &after), 0);
    EXPECT_EQ(after, before);
    EXPECT_EQ(after.rfind("Point ", 0), 0u) << after;
  }
}

// A georeference that cannot be used, from the image's GeoTIFF tags, a side
// file or the project, is refused and said with the file and the reason;
// the image still opens, without any georeference, and the refusal is
// marked (a command-line run then converts nothing).
TEST(QznDocGeoref, UnusableGeoreferenceIsRefusedAndSaid) {
  TempDir dir;
  const std::string fixtures = qzntest::SourcePath("tests/fixtures/damaged/");
  const std::string scan = WriteGreyTiff(dir, "scan.tif");
  auto besideScan = [&](const char* ext, const std::string& text) {
    const std::string side = dir.file(std::string("scan") + ext);
    qzntest::WriteFileText(side, text);
    return side;
  };
  struct Case {
    std::string open, source, reason;
  };
  std::vector<Case> cases = {
      {fixtures + "geotiff-nan-tiepoint-exit0.tif", fixtures + "geotiff-nan-tiepoint-exit0.tif", "数值不是有限数"},
      {fixtures + "geotiff-corrupt-tags-absurd-coords-exit0.tif",
       fixtures + "geotiff-corrupt-tags-absurd-coords-exit0.tif", "GeoTIFF 标签已损坏"},
      {fixtures + "worldfile-all-zero/scan.tif", fixtures + "worldfile-all-zero/scan.tfw", "变换不可逆"},
      {fixtures + "worldfile-nan-silently-dropped/scan.tif", fixtures + "worldfile-nan-silently-dropped/scan.tfw",
       "数值不是有限数"},
      {fixtures + "project-worldfile-nan/project.prj", fixtures + "project-worldfile-nan/project.prj",
       "数值不是有限数"},
      // GeoTIFF tags libtiff drops with a warning: cut at the file's end, and
      // more tie points than the tag's count can say.
      {fixtures + "readers/tif/geotiff-g4-cut-in-geotags.tif", fixtures + "readers/tif/geotiff-g4-cut-in-geotags.tif",
       "GeoTIFF 标签已损坏"},
      {fixtures + "readers/tif/geotiff-10923-tiepoints-dropped.tif",
       fixtures + "readers/tif/geotiff-10923-tiepoints-dropped.tif", "GeoTIFF 标签已损坏"},
      // A model transformation of six values where the matrix has sixteen.
      {fixtures + "readers/tif/geotiff-transform-6-values-northing-zero.tif",
       fixtures + "readers/tif/geotiff-transform-6-values-northing-zero.tif", "GeoTIFF 标签已损坏"},
  };
  // Four tie points are checked as the points of a side file are: map
  // positions on one line or all at one point (denormals), image positions
  // on one line.
  for (const auto& [name, reason] : std::vector<std::array<std::string, 2>>{
           {"geotiff-4-tiepoints-map-on-one-line.tif", "变换不可逆"},
           {"geotiff-4-tiepoints-map-one-point-denormal.tif", "变换不可逆"},
           {"geotiff-4-tiepoints-collinear-no-reason.tif", "控制点不能确定变换"},
           // Two at one map position: the map-to-image fit cannot be made.
           {"geotiff-4-tiepoints-two-on-one-map-position.tif", "变换不可逆"},
       })
    cases.push_back({fixtures + "readers/tif/" + name, fixtures + "readers/tif/" + name, reason});
  // Side files that cannot give a georeference.
  for (const auto& [folder, side, reason] : std::vector<std::array<std::string, 3>>{
           {"cpt-3-points-used-pixel-coords", "scan.cpt", "需要 4 个或更多控制点"},
           {"cpt-collinear", "scan.cpt", "控制点不能确定变换"},
           {"tab-cut-used-pixel-coords", "scan.tab", "控制点的数值不完整"},
           {"tab-cut-in-last-point-skewed", "scan.tab", "控制点的数值不完整"},
           // Three points whose map positions lie on one line, which the
           // fit's rounding leaves a hair off it.
           {"tab-3-points-map-on-one-line", "scan.tab", "变换不可逆"},
           // Two of three points at one map position: the fit leaves the
           // image's column step only its rounding. Two of four: the fit
           // from the map, which the workspace maps back by, cannot be made.
           {"tab-3-points-two-on-one-map-position", "scan.tab", "变换不可逆"},
           {"tab-4-points-two-on-one-map-position", "scan.tab", "变换不可逆"},
           // A table needs three points, its affine registration.
           {"tab-2-points", "scan.tab", "MapInfo 表需要 3 个或更多控制点"},
           {"cpt-4-points-one-nan", "scan.cpt", "数值不是有限数"},
           {"cpt-6-points-last-nan", "scan.cpt", "数值不是有限数"},
       })
    cases.push_back({fixtures + "readers/georef/" + folder + "/scan.tif",
                     fixtures + "readers/georef/" + folder + "/" + side, reason});
  const std::size_t fileCases = cases.size();
  const std::vector<std::pair<const char*, std::string>> sideFiles = {
      {".tfw", "1e300\n0\n0\n-1\n0\n0\n"},
      {".tfw", "1\n0\n0\n-1\n"},
      {".tfw", "2,500\n0\n0\n-2,500\n500,000\n400,000\n"},
      {".cpt", "nan 1 2 3\n5 5 10 10\n"},
      {".cpt", "no numbers here\n"},
      {".cpt", "0 0 100 200\n47 0 147 200\n47 31 147 169\n0 31 100"},
      {".tab", "!table\n(1e40,20) (0,0) Label \"Pt 1\",\n(30,40) (10,0) Label \"Pt 2\"\n"},
  };
  const char* const sideReasons[] = {"数值超出范围",   "需要六个数值",   "数值中的逗号含义不明确",
                                     "数值不是有限数", "没有读到控制点", "控制点的数值不完整",
                                     "数值超出范围"};
  for (std::size_t i = 0; i < sideFiles.size(); ++i) cases.push_back({scan, "", sideReasons[i]});

  for (std::size_t i = 0; i < cases.size(); ++i) {
    Case c = cases[i];
    const bool side = c.source.empty();
    if (side) c.source = besideScan(sideFiles[i - fileCases].first, sideFiles[i - fileCases].second);
    SCOPED_TRACE(c.source);
    CScriptedHost ui;
    CHostScope scope(&ui);
    CQuietScope quiet;  // side files are taken without a question
    CQznDoc doc;
    ASSERT_EQ(doc.OnOpenDocument(c.open), 1);
    EXPECT_TRUE(doc.m_image.HasPixels());
    EXPECT_EQ(doc.m_nGeorefRefused, 1);
    EXPECT_FALSE(doc.IsGeoreferenced());
    EXPECT_EQ(doc.m_controlPts.GetCount(), 0);
    EXPECT_EQ(Texts(ui), std::vector<std::string>{"空间参照无效, 没有使用: " + c.source + " (" + c.reason + ")"});
    if (side) std::filesystem::remove(c.source);
  }

  // A usable world file is taken without a word.
  besideScan(".tfw", "2\n0\n0\n-2\n1000\n2000\n");
  CScriptedHost ui;
  CHostScope scope(&ui);
  CQuietScope quiet;
  CQznDoc doc;
  ASSERT_EQ(doc.OnOpenDocument(scan), 1);
  EXPECT_EQ(doc.m_nGeorefRefused, 0);
  EXPECT_TRUE(doc.IsGeoreferenced());
  EXPECT_TRUE(ui.messages.empty());
}

// One registration, whatever file brings it (a world file, a table of
// three or of four points, a control-point file, GeoTIFF tie points), is
// taken or refused alike, and whether it can be inverted does not depend on
// the size of its numbers. Map positions on one line (each map the rank-one
// image of its pixels) and pixel positions on one line are refused at
// coordinates from thousandths to tens of millions, UTM and latitude and
// longitude; thin, small-scale and sheared registrations that are real are
// taken, and put the first point where it belongs.
TEST(QznDocGeoref, DegenerateRegistrationsAreRefusedOnEveryRoadAtEveryScale) {
  struct Case {
    const char* what;
    double map[6];       // A, B, C, D, E, F of the registration
    double image[4][2];  // four pixel positions; map positions are the map of them
    const char* reason;  // empty: taken
  };
  const double pixels[4][2] = {{3, 2}, {37, 5}, {30, 27}, {6, 25}};
  auto onLine = [&](const char* what, double x, double y, double size, double turn) {
    // Every pixel's map position is origin + size (column + 1.3 row) along
    // one direction.
    const double c = std::cos(turn), s = std::sin(turn);
    Case k{what, {size * c, 1.3 * size * c, x, size * s, 1.3 * size * s, y}, {}, "变换不可逆"};
    std::copy(&pixels[0][0], &pixels[0][0] + 8, &k.image[0][0]);
    return k;
  };
  auto real = [&](const char* what, double x, double y, double sx, double sy, double turn, double shear,
                  std::initializer_list<std::array<double, 2>> at, const char* reason = "") {
    // A north-up map of pixels sx by sy, its rows sheared by shear and the
    // whole turned by turn: a column's step goes (sx, 0) turned, a row's
    // (shear sy, -sy) turned.
    const double c = std::cos(turn), s = std::sin(turn);
    Case k{what, {sx * c, sy * (shear * c + s), x, sx * s, sy * (shear * s - c), y}, {}, reason};
    int i = 0;
    for (const auto& p : at) k.image[i][0] = p[0], k.image[i][1] = p[1], ++i;
    return k;
  };
  const std::vector<Case> cases = {
      onLine("thousandths", 0.001, 0.002, 1e-5, 0.3),
      onLine("the table of the report", 1000, 5000, 1, -0.6435011087932844),
      onLine("UTM", 412345.67, 3398765.43, 0.5, 2.2),
      onLine("UTM, 1 mm pixels", 412345.67, 3398765.43, 0.001, -1.1),
      onLine("UTM, along the easting", 412345.67, 3398765.43, 0.5, 0),
      onLine("UTM, along the northing", 412345.67, 3398765.43, 0.5, 1.5707963267948966),
      onLine("latitude and longitude", 116.391, 39.907, 8.983e-6, 0.9),
      onLine("latitude and longitude, small scale", -70.5, -33.4, 0.01, 2.8),
      onLine("ten million", 1.2e7, -9.8e6, 40, 0.1),
      onLine("all at one point", 500000, 4000000, 0, 0),
      real("pixels on one line", 400000, 3398000, 0.5, 0.5, 0.2, 0, {{0, 0}, {10, 10}, {20, 20}, {30, 30}},
           "控制点不能确定变换"),
      real("pixels on one line, far out", 400000, 3398000, 0.5, 0.5, 0.2, 0,
           {{50000, 70000}, {50010, 70007}, {50020, 70014}, {50030, 70021}}, "控制点不能确定变换"),
      real("pixels on one line, hundredths apart", 116.39, 39.9, 1e-5, 1e-5, 0, 0,
           {{5, 5}, {5.01, 5.02}, {5.02, 5.04}, {5.03, 5.06}}, "控制点不能确定变换"),
      real("a thin triangle in UTM", 412345.5, 3398765.5, 0.5, 0.5, 0.01, 0, {{0, 0}, {1000, 0}, {500, 2}, {1000, 2}}),
      real("latitude and longitude, small scale", 70.25, 55.75, 0.01, 0.01, 0, 0, {{3, 2}, {37, 5}, {30, 27}, {6, 25}}),
      real("latitude and longitude, 0.1 m pixels, turned", 116.391, 39.907, 1.17e-6, 9e-7, 0.03, 0,
           {{3, 2}, {37, 5}, {30, 27}, {6, 25}}),
      real("latitude and longitude at 70 degrees, turned 45", 25.5, 70.2, 2.6e-4, 9e-5, 0.785, 0,
           {{3, 2}, {37, 5}, {30, 27}, {6, 25}}),
      real("sheared by a third", 1000, 5000, 2, 2, 0, 0.33, {{3, 2}, {37, 5}, {30, 27}, {6, 25}}),
      real("ten million", 1.2e7, -9.8e6, 40, 40, 1, 0, {{3, 2}, {37, 5}, {30, 27}, {6, 25}}),
  };
  enum Road { worldFile, table3, table4, cpt, tiePoints };
  for (const Case& c : cases) {
    const double* m = c.map;
    double mx[4], my[4];
    for (int i = 0; i < 4; ++i) {
      mx[i] = m[0] * c.image[i][0] + m[1] * c.image[i][1] + m[2];
      my[i] = m[3] * c.image[i][0] + m[4] * c.image[i][1] + m[5];
    }
    const bool pixelsOnLine = std::string(c.reason) == "控制点不能确定变换";
    for (const Road road : {worldFile, table3, table4, cpt, tiePoints}) {
      if (road == worldFile && pixelsOnLine) continue;  // no world file is made of them
      SCOPED_TRACE(std::string(c.what) + ", road " + std::to_string(road));
      TempDir dir;
      std::string scan = WriteGreyTiff(dir, "scan.tif"), source;
      auto number = [](double v) { return FormatExactDouble(v); };
      auto table = [&](int count) {
        std::string text = "!table\n!version 300\n\nDefinition Table\n  File \"scan.tif\"\n  Type \"RASTER\"\n";
        for (int i = 0; i < count; ++i)
          text += "(" + number(mx[i]) + "," + number(my[i]) + ") (" + number(c.image[i][0] + 0.5) + "," +
                  number(c.image[i][1] + 0.5) + ") Label \"Pt " + std::to_string(i + 1) + "\"\n";
        return text + "CoordSys NonEarth Units \"m\"\nUnits \"m\"\n";
      };
      if (road == worldFile) {
        source = dir.file("scan.tfw");
        const double x[3] = {m[0], m[1], m[2]}, y[3] = {m[3], m[4], m[5]};
        ASSERT_EQ(WriteWorldFile(source, x, y), 1);
      } else if (road == table3 || road == table4) {
        source = dir.file("scan.tab");
        qzntest::WriteFileText(source, table(road == table3 ? 3 : 4));
      } else if (road == cpt) {
        source = dir.file("scan.cpt");
        std::string text;
        for (int i = 0; i < 4; ++i)
          text +=
              number(c.image[i][0]) + " " + number(c.image[i][1]) + " " + number(mx[i]) + " " + number(my[i]) + "\n";
        qzntest::WriteFileText(source, text);
      } else {
        std::vector<std::array<double, 4>> ties;
        for (int i = 0; i < 4; ++i) ties.push_back({c.image[i][0] + 0.5, c.image[i][1] + 0.5, mx[i], my[i]});
        scan = source = WriteTiedTiff(dir, ties);
      }
      CScriptedHost ui;
      CHostScope scope(&ui);
      CQuietScope quiet;
      CQznDoc doc;
      ASSERT_EQ(doc.OnOpenDocument(scan), 1);
      if (*c.reason) {
        EXPECT_EQ(doc.m_nGeorefRefused, 1);
        EXPECT_FALSE(doc.IsGeoreferenced());
        EXPECT_EQ(Texts(ui), std::vector<std::string>{"空间参照无效, 没有使用: " + source + " (" + c.reason + ")"});
        continue;
      }
      EXPECT_EQ(doc.m_nGeorefRefused, 0);
      ASSERT_TRUE(doc.IsGeoreferenced()) << (Texts(ui).empty() ? "" : Texts(ui)[0]);
      double x = 0, y = 0;
      ASSERT_TRUE(doc.GetMapTransform().Map(c.image[0][0], c.image[0][1], x, y));
      const double unit = std::hypot(m[0], m[3]);
      EXPECT_NEAR(x, mx[0], 1e-6 * unit);
      EXPECT_NEAR(y, my[0], 1e-6 * unit);
    }
  }
}

// In the window the side file is offered first; one that cannot give the
// georeference is refused once the answer is yes, and the workspace keeps
// the control points it had (a project's, still being placed). A world
// file with decimal commas is read with them as decimal points.
// One to three GeoTIFF tie points that give no world file (no pixel scale
// with the one, no model transformation) are control points too few to be
// the georeference, as those of a side file are: refused with the image's
// name, not taken as if the image had none. A good world file beside them
// is then taken, as beside any refused GeoTIFF data.
TEST(QznDocGeoref, TooFewTiePointsAreRefusedForWhatTheyNeed) {
  for (const int count : {1, 2, 3}) {
    SCOPED_TRACE(count);
    TempDir dir;
    // The corners of the image, 2 map units a pixel.
    const std::vector<std::array<double, 4>> corners = {{0, 0, 1000, 5000}, {40, 0, 1080, 5000}, {0, 30, 1000, 4940}};
    const std::string scan = WriteTiedTiff(dir, {corners.begin(), corners.begin() + count});
    for (const bool worldFile : {false, true}) {
      if (worldFile) qzntest::WriteFileText(dir.file("tied.tfw"), "2\n0\n0\n-2\n1001\n4999\n");
      CScriptedHost ui;
      CHostScope scope(&ui);
      CQuietScope quiet;
      CQznDoc doc;
      ASSERT_EQ(doc.OnOpenDocument(scan), 1);
      EXPECT_EQ(Texts(ui), std::vector<std::string>{"空间参照无效, 没有使用: " + scan + " (需要 4 个或更多控制点)"});
      EXPECT_EQ(doc.m_nGeorefRefused, worldFile ? 0 : 1);
      EXPECT_EQ(doc.m_tfw.m_C, worldFile ? 1001 : 0);
    }
  }
}

TEST(QznDocGeoref, OfferedSideFileThatCannotServeIsRefusedAfterTheQuestion) {
  const std::string fixtures = qzntest::SourcePath("tests/fixtures/damaged/readers/georef/");
  for (const auto& [folder, question, refusal] : std::vector<std::array<std::string, 3>>{
           {"cpt-3-points-used-pixel-coords", "你要为空间参照打开控制点文件吗? scan.cpt",
            "scan.cpt (需要 4 个或更多控制点)"},
           {"cpt-collinear", "你要为空间参照打开控制点文件吗? scan.cpt", "scan.cpt (控制点不能确定变换)"},
           {"tab-cut-in-last-point-skewed", "你要为空间参照打开 tab 文件吗? scan.tab", "scan.tab (控制点的数值不完整)"},
       }) {
    SCOPED_TRACE(folder);
    CScriptedHost ui;
    ui.answers = {IDYES};
    CHostScope scope(&ui);
    CQznDoc doc;
    ASSERT_EQ(doc.OnOpenDocument(fixtures + folder + "/scan.tif"), 1);
    const std::vector<std::string> said = Texts(ui);
    ASSERT_EQ(said.size(), 2u);
    EXPECT_EQ(said[0], question);
    EXPECT_EQ(said[1], "空间参照无效, 没有使用: " + fixtures + folder + "/" + refusal);
    EXPECT_EQ(doc.m_nGeorefRefused, 1);
    EXPECT_FALSE(doc.IsGeoreferenced());
    EXPECT_EQ(doc.m_controlPts.GetCount(), 0);
  }

  // With two points of a project's there, kept (No to removing them), the
  // three of the file make five: a georeference the fit can be made from.
  TempDir dir;
  const std::string scan = WriteGreyTiff(dir, "scan.tif");
  std::filesystem::copy_file(fixtures + "cpt-3-points-used-pixel-coords/scan.cpt", dir.file("scan.cpt"));
  {
    CScriptedHost ui;
    ui.answers = {IDYES, IDNO};
    CHostScope scope(&ui);
    CQznDoc doc;
    *doc.m_controlPts.AddNew() = CControlPt(47, 31, 147, 169);
    *doc.m_controlPts.AddNew() = CControlPt(20, 10, 120, 190);
    ASSERT_EQ(doc.OnOpenDocument(scan), 1);
    EXPECT_EQ(Texts(ui), (std::vector<std::string>{"你要为空间参照打开控制点文件吗? scan.cpt", "移除现有的控制点吗?"}));
    EXPECT_EQ(doc.m_controlPts.GetCount(), 5);
    EXPECT_TRUE(doc.IsGeoreferenced());
  }

  CScriptedHost ui;
  ui.answers = {IDYES};
  CHostScope scope(&ui);
  CQznDoc doc;
  ASSERT_EQ(doc.OnOpenDocument(fixtures + "worldfile-decimal-comma/scan.tif"), 1);
  EXPECT_EQ(Texts(ui), std::vector<std::string>{"你要为空间参照打开 world 文件吗? scan.tfw"});
  EXPECT_EQ(doc.m_nGeorefRefused, 0);
  EXPECT_EQ(doc.m_tfw.m_A, 1.5);
  EXPECT_EQ(doc.m_tfw.m_E, -1.5);
  EXPECT_EQ(doc.m_tfw.m_C, 1000.25);
  EXPECT_EQ(doc.m_tfw.m_F, 5000.75);
}

// Side files as other programs write them, offered in the window and taken
// as GDAL reads them: a MapInfo table's image positions count from the
// image's corner, so the table and the world file GDAL derives from it put
// a pixel at the same place; a table of three points, MapInfo's least, is
// the world file of their affine registration; world files named for PNG
// and JPEG are found; and a good world file beside damaged GeoTIFF tags is
// the georeference once the tags are refused.
TEST(QznDocGeoref, SideFilesOfOtherProgramsAreTakenAsGdalReadsThem) {
  const std::string fixtures = qzntest::SourcePath("tests/fixtures/");
  const struct {
    std::string scan;
    std::vector<std::string> said;
    std::int64_t points;
    double origin[2];  // the map position of the first pixel's centre
  } cases[] = {
      {"other-programs/tab-half-pixel/with-tab/scan.tif", {"你要为空间参照打开 tab 文件吗? scan.tab"}, 4, {1001, 4999}},
      {"other-programs/tab-half-pixel/with-tfw/scan.tif", {"你要为空间参照打开 world 文件吗? scan.tfw"}, 0, {1001, 4999}},
      {"other-programs/tab-3-points/scan.tif", {"你要为空间参照打开 tab 文件吗? scan.tab"}, 0, {1001, 4999}},
      {"other-programs/worldfile-names/grey_scan.png",
       {"你要为空间参照打开 world 文件吗? grey_scan.pgw"},
       0,
       {500001, 4200001}},
      {"other-programs/worldfile-names/grey_scan.jpg",
       {"你要为空间参照打开 world 文件吗? grey_scan.jgw"},
       0,
       {500001, 4200001}},
      {"damaged/readers/georef/geotiff-damaged-tags-plus-world-file/scan.tif",
       {"空间参照无效, 没有使用: " + fixtures +
            "damaged/readers/georef/geotiff-damaged-tags-plus-world-file/scan.tif (GeoTIFF 标签已损坏)",
        "你要为空间参照打开 world 文件吗? scan.tfw"},
       0,
       {500000, 4000000}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.scan);
    CScriptedHost ui;
    ui.answers = {IDYES};
    CHostScope scope(&ui);
    CQznDoc doc;
    ASSERT_EQ(doc.OnOpenDocument(fixtures + c.scan), 1);
    EXPECT_EQ(Texts(ui), c.said);
    EXPECT_EQ(doc.m_nGeorefRefused, 0);
    ASSERT_TRUE(doc.IsGeoreferenced());
    EXPECT_EQ(doc.m_controlPts.GetCount(), c.points);
    EXPECT_EQ(doc.m_tfw.m_nTerms, c.points ? 0 : 3);
    double x = 0, y = 0;
    ASSERT_TRUE(doc.GetMapTransform().Map(0.0, 0.0, x, y));
    EXPECT_NEAR(x, c.origin[0], 1e-6);
    EXPECT_NEAR(y, c.origin[1], 1e-6);
  }
}

// A table's points are the lines that open with a pair of pairs, whatever
// their labels say: a fourth point labelled "Bounds SW" is a point (GDAL
// reads four), and only the coordinate-system clause's Bounds is no point.
// The workspace holds GDAL's points (their image positions from the
// image's corner) and maps as the same table with the label "Pt 4" does.
TEST(QznDocGeoref, TablePointLabelledBoundsIsAPointAsGdalReadsIt) {
  QZN_REQUIRE_ORACLE(qzntest::HavePythonModules({"osgeo.gdal"}), "GDAL's Python bindings");
  TempDir dir;
  const std::string fixture = qzntest::SourcePath("tests/fixtures/other-programs/tab-label-bounds/");
  std::string gcps;
  ASSERT_EQ(qzntest::RunCommand(qzntest::Python() +
                                    " -c 'import sys; from osgeo import gdal\n"
                                    "for g in gdal.Open(sys.argv[1]).GetGCPs(): print(repr(g.GCPPixel), "
                                    "repr(g.GCPLine), repr(g.GCPX), repr(g.GCPY))' '" +
                                    fixture + "scan.tif'",
                                &gcps),
            0);
  std::vector<std::array<double, 4>> gdal;
  std::istringstream in(gcps);
  for (std::array<double, 4> g{}; in >> g[0] >> g[1] >> g[2] >> g[3];) gdal.push_back(g);
  ASSERT_EQ(gdal.size(), 4u) << gcps;

  // The same table with the fourth point labelled as any other.
  std::filesystem::copy_file(fixture + "scan.tif", dir.file("scan.tif"));
  std::string table = qzntest::ReadFileText(fixture + "scan.tab");
  const std::size_t label = table.find("Bounds SW");
  ASSERT_NE(label, std::string::npos);
  qzntest::WriteFileText(dir.file("scan.tab"), table.replace(label, 9, "Pt 4"));

  double there[2][2] = {};
  int k = 0;
  for (const std::string& scan : {fixture + "scan.tif", dir.file("scan.tif")}) {
    SCOPED_TRACE(scan);
    CScriptedHost ui;
    CHostScope scope(&ui);
    CQuietScope quiet;
    CQznDoc doc;
    ASSERT_EQ(doc.OnOpenDocument(scan), 1);
    EXPECT_TRUE(ui.messages.empty());
    ASSERT_EQ(doc.m_controlPts.GetCount(), 4);
    std::size_t i = 0;
    for (const CControlPt* p : doc.m_controlPts) {
      EXPECT_EQ(p->m_imageX, gdal[i][0] - 0.5);
      EXPECT_EQ(p->m_imageY, gdal[i][1] - 0.5);
      EXPECT_EQ(p->m_mapX, gdal[i][2]);
      EXPECT_EQ(p->m_mapY, gdal[i][3]);
      ++i;
    }
    ASSERT_TRUE(doc.GetMapTransform().Map(20.0, 5.0, there[k][0], there[k][1]));
    ++k;
  }
  EXPECT_EQ(there[0][0], there[1][0]);
  EXPECT_EQ(there[0][1], there[1][1]);
}

// A project whose stored extent no workspace can have is refused before
// anything is sized by it.
TEST(QznDocGeoref, ProjectWithAnImpossibleExtentIsRefused) {
  CScriptedHost ui;
  CHostScope scope(&ui);
  CQznDoc doc;
  EXPECT_EQ(doc.OnOpenDocument(qzntest::SourcePath("tests/fixtures/damaged/ubsan-project-extent-int-min.prj")), 0);
  EXPECT_EQ(Texts(ui), (std::vector<std::string>{"错误: 方案的工作区范围无效。"}));
}

TEST(QznDocGeoref, GeoTiffDoesNotReplaceAFullGeoreference) {
  TempDir dir;
  CRasterImage img;
  MakeGrey(img, 20, 20);
  ASSERT_TRUE(img.AllocTiePoints(1));
  img.tiePoints[3] = 7;
  img.tiePoints[4] = 8;
  img.pixelScale[0] = img.pixelScale[1] = 1;
  img.pixelScaleValid = 1;
  ASSERT_EQ(WriteTiffImage(dir.file("geo.tif"), img, 1), 1);

  CScriptedHost ui;
  CHostScope scope(&ui);
  CQznDoc doc;
  for (int i = 0; i < 4; ++i) *doc.m_controlPts.AddNew() = CControlPt(i, i * i, 10 * i, 20 * i * i);
  doc.m_tfw.m_nTerms = 3;
  doc.m_tfw.m_C = 123;
  ASSERT_EQ(doc.LoadImageFile(dir.file("geo.tif")), 1);
  EXPECT_EQ(doc.m_controlPts.GetCount(), 4);
  EXPECT_DOUBLE_EQ(doc.m_tfw.m_C, 123);

  CQznDoc fresh;
  ASSERT_EQ(fresh.LoadImageFile(dir.file("geo.tif")), 1);
  EXPECT_EQ(fresh.m_tfw.m_nTerms, 3);
  EXPECT_DOUBLE_EQ(fresh.m_tfw.m_C, 7.5);
}

// A project's own georeference comes before its image's. Where the project
// holds one (four control points, or a world file), the image's GeoTIFF
// georeference is not taken, whether it is damaged, cannot serve, or is
// good (its tie points would put back the points the user moved and
// saved), and nothing is said. With points still being placed, an image's
// georeference that cannot serve is refused and said once, checked aside
// before it could replace them; they stay and the refusal stands.
TEST(QznDocGeoref, AProjectKeepsItsOwnGeoreferenceOverItsImages) {
  const std::string fixtures = qzntest::SourcePath("tests/fixtures/damaged/readers/tif/");
  TempDir made;
  {
    // A GeoTIFF whose four tie points are a sound georeference of its own:
    // map = image + (7000, 9000).
    CQznDoc tagged;
    MakeGrey(tagged.m_image, 48, 32);
    for (int i = 0; i < 4; ++i) {
      const double x = (i & 1) * 47.0, y = (i >> 1) * 31.0;
      *tagged.m_controlPts.AddNew() = CControlPt{x, y, 7000 + x, 9000 + y};
    }
    tagged.SetupWorldTransform(0);
    ASSERT_EQ(WriteTiffImage(made.file("tagged.tif"), tagged.m_image, 0), 1);
  }
  const struct {
    std::string image;
    const char* reason;  // null: a georeference that serves
  } images[] = {
      {fixtures + "geotiff-g4-cut-in-geotags.tif", "GeoTIFF 标签已损坏"},
      {fixtures + "geotiff-4-tiepoints-collinear-no-reason.tif", "控制点不能确定变换"},
      {made.file("tagged.tif"), nullptr},
  };
  // The project's georeference: map = 2 x image + (1000, 5000).
  const CControlPt points[] = {{0, 0, 1000, 5000}, {47, 0, 1094, 5000}, {0, 31, 1000, 5062}, {47, 31, 1094, 5062}};
  enum class Kept { fourPoints, worldFile, twoPoints };
  for (const auto& image : images)
    for (const Kept kept : {Kept::fourPoints, Kept::worldFile, Kept::twoPoints}) {
      SCOPED_TRACE(image.image + " kept " + std::to_string(static_cast<int>(kept)));
      TempDir dir;
      const std::string scan = dir.file("scan.tif");
      std::filesystem::copy_file(image.image, scan);
      {
        CScriptedHost ui;
        CHostScope scope(&ui);
        CQznDoc project;
        project.m_paths[CQznDoc::kPathImage] = scan;
        if (kept == Kept::worldFile) {
          project.m_tfw.m_A = 2, project.m_tfw.m_E = 2, project.m_tfw.m_C = 1000, project.m_tfw.m_F = 5000;
          project.m_tfw.m_nTerms = 3;
        } else {
          for (int i = 0; i < (kept == Kept::twoPoints ? 2 : 4); ++i) *project.m_controlPts.AddNew() = points[i];
        }
        ASSERT_EQ(project.SaveProject(dir.file("scan.prj")), 1);
      }
      CScriptedHost ui;
      CHostScope scope(&ui);
      CQznDoc doc;
      ASSERT_EQ(doc.OnOpenDocument(dir.file("scan.prj")), 1);
      EXPECT_TRUE(doc.m_image.HasPixels());
      if (kept == Kept::twoPoints) {
        if (!image.reason) {
          // Points still being placed give way to the image's sound
          // georeference, as they always have.
          EXPECT_TRUE(ui.messages.empty());
          EXPECT_TRUE(doc.IsGeoreferenced());
          continue;
        }
        EXPECT_EQ(Texts(ui), std::vector<std::string>{"空间参照无效, 没有使用: " + scan + " (" + image.reason + ")"});
        ASSERT_EQ(doc.m_controlPts.GetCount(), 2);
        EXPECT_EQ(doc.m_nGeorefRefused, 1);
        EXPECT_FALSE(doc.IsGeoreferenced());
        continue;
      }
      EXPECT_TRUE(ui.messages.empty()) << Texts(ui).front();
      if (kept == Kept::worldFile) {
        EXPECT_EQ(doc.m_controlPts.GetCount(), 0);
        EXPECT_EQ(doc.m_tfw.m_nTerms, 3);
        EXPECT_EQ(doc.m_tfw.m_C, 1000);
      } else {
        EXPECT_EQ(doc.m_tfw.m_nTerms, 0);
        ASSERT_EQ(doc.m_controlPts.GetCount(), 4);
        int i = 0;
        for (const CControlPt* p : doc.m_controlPts) {
          EXPECT_EQ(p->m_imageX, points[i].m_imageX);
          EXPECT_EQ(p->m_mapY, points[i].m_mapY);
          ++i;
        }
      }
      EXPECT_EQ(doc.m_nGeorefRefused, 0);
      ASSERT_TRUE(doc.IsGeoreferenced());
      double x = 0, y = 0;
      ASSERT_TRUE(doc.GetMapTransform().Map(10.0, 20.0, x, y));
      EXPECT_NEAR(x, 1020, 1e-6);
      EXPECT_NEAR(y, 5040, 1e-6);
    }
}

TEST(QznDocSave, ImageByItsOwnExtension) {
  TempDir dir;
  CScriptedHost ui;
  CHostScope scope(&ui);
  CQznDoc doc;
  MakeGrey(doc.m_image, 16, 8);
  doc.SetImageModified(1);
  struct Case {
    const char* name;
    int type;
  } cases[] = {{"a.jpg", kImageTypeJpeg},
               {"b.PNG", kImageTypePng},
               {"c.tiff", kImageTypeTiff},
               {"d.jpeg", kImageTypeTiff},
               {"e.png.tif", kImageTypeTiff}};
  for (const Case& c : cases) {
    doc.SetImageModified(1);
    ASSERT_EQ(doc.OnSaveDocument(dir.file(c.name)), 1) << c.name;
    EXPECT_EQ(GetImageFileType(dir.file(c.name)), c.type) << c.name;
    EXPECT_EQ(doc.m_nImageModified, 0);
    EXPECT_EQ(doc.m_paths[CQznDoc::kPathImage], dir.file(c.name));
  }
  EXPECT_TRUE(ui.messages.empty());

  // Bilevel images cannot be JPEG: nothing is written, the flag stays.
  CQznDoc bilevel;
  doctest::MakeImage(bilevel.m_image, 16, 4, 1, 1, 1);
  bilevel.SetImageModified(1);
  EXPECT_EQ(bilevel.OnSaveDocument(dir.file("bits.jpg")), 0);
  EXPECT_FALSE(std::filesystem::exists(dir.file("bits.jpg")));
  EXPECT_EQ(bilevel.m_nImageModified, 1);
  EXPECT_EQ(ui.messages.back().text, "只有灰度和 24 位 RGB 图像可以保存为 JPEG。");
}

namespace {

std::string BilevelFixture(const char* name) {
  return qzntest::SourcePath(std::string("tests/fixtures/bilevel-palette/") + name);
}

// Which pixels of the document's image are ink (what line tracking and
// character recognition ask).
std::vector<int> InkMap(const CQznDoc& doc) {
  std::vector<int> ink;
  for (int y = 0; y < doc.m_image.height; ++y)
    for (int x = 0; x < doc.m_image.width; ++x) ink.push_back(doc.m_image.IsForeground(x, y, 0));
  return ink;
}

}  // namespace

// Saved by the document as TIFF and as PNG, a 1-bit scan kept as a
// two-colour palette (colour 0 white, as GDAL writes it) keeps that palette,
// as GDAL reads the saved file, and opens again with the ink of its
// zero-is-white twin.
TEST(QznDocSave, PaletteScanKeepsItsPaletteAndInk) {
  QZN_REQUIRE_ORACLE(qzntest::HavePythonModules({"osgeo.gdal"}), "GDAL's Python bindings");
  TempDir dir;
  CScriptedHost ui;
  CHostScope scope(&ui);
  CQznDoc twin;
  ASSERT_EQ(twin.OnOpenDocument(BilevelFixture("bilevel-miniswhite.tif")), 1);
  for (const char* name : {"bilevel-palette-white0.tif", "bilevel-palette-white0.png"})
    for (const char* saved : {"saved.tif", "saved.png"}) {
      SCOPED_TRACE(std::string(name) + " saved as " + saved);
      CQznDoc doc;
      ASSERT_EQ(doc.OnOpenDocument(BilevelFixture(name)), 1);
      ASSERT_EQ(doc.OnSaveDocument(dir.file(saved)), 1);
      std::string table;
      ASSERT_EQ(qzntest::RunCommand(qzntest::Python() +
                                        " -c \"import sys; from osgeo import gdal; "
                                        "ds = gdal.Open(sys.argv[1]); b = ds.GetRasterBand(1); ct = b.GetColorTable(); "
                                        "print(b.GetMetadataItem('NBITS', 'IMAGE_STRUCTURE'), "
                                        "[ct.GetColorEntry(i) for i in range(ct.GetCount())])\" '" +
                                        dir.file(saved) + "'",
                                    &table),
                0);
      EXPECT_EQ(table, "1 [(255, 255, 255, 255), (0, 0, 0, 255)]\n");
      CQznDoc again;
      ASSERT_EQ(again.OnOpenDocument(dir.file(saved)), 1);
      EXPECT_TRUE(InkMap(again) == InkMap(twin));
    }
  EXPECT_TRUE(ui.messages.empty());
}

TEST(QznDocSave, QuestionsBeforeUnsavedWorkIsLost) {
  TempDir dir;
  {
    // Nothing modified: no question.
    CScriptedHost ui;
    CHostScope scope(&ui);
    CQznDoc doc;
    EXPECT_EQ(doc.SaveModified(), 1);
    EXPECT_TRUE(ui.messages.empty());
  }
  struct Case {
    int answer;
    int result;
    size_t dialogs;
  } cases[] = {{IDNO, 1, 0}, {IDCANCEL, 0, 0}, {IDYES, 0, 1}};  // Yes: save dialog, cancelled
  for (const Case& c : cases) {
    CScriptedHost ui;
    ui.answers = {c.answer};
    CHostScope scope(&ui);
    CQznDoc doc;
    doc.m_paths[CQznDoc::kPathImage] = "/maps/sheet 7.tif";
    MakeGrey(doc.m_image, 4, 4);
    doc.SetLinesModified(1);
    EXPECT_EQ(doc.SaveDataIfModified(), c.result) << c.answer;
    EXPECT_EQ(Texts(ui), std::vector<std::string>{"保存修改后的数据吗?"});
    ASSERT_EQ(ui.fileDialogs.size(), c.dialogs);
    if (c.dialogs) {
      const FileDialogRequest& d = ui.fileDialogs[0];
      EXPECT_EQ(d.kind, FileDialogKind::save);
      EXPECT_EQ(d.fileName, "/maps/sheet 7.prj");
      EXPECT_EQ(d.defaultExtension, "prj");
      EXPECT_EQ(d.flags, 6u);  // hide read-only, prompt before overwriting
      EXPECT_EQ(d.filter, "方案文件 (*.prj) |*.prj||");
    }
  }
  {
    // A modified image: Yes, a path chosen, the image written there.
    CScriptedHost ui;
    ui.answers = {IDYES};
    CHostScope scope(&ui);
    CQznDoc doc;
    MakeGrey(doc.m_image, 4, 4);
    doc.SetImageModified(1);
    const std::string saved = dir.file("saved.tif");
    ui.fileAnswers = {{saved}};
    EXPECT_EQ(doc.SaveModified(), 1);
    EXPECT_EQ(Texts(ui), std::vector<std::string>{"图像已经修改，保存吗?"});
    ASSERT_EQ(ui.fileDialogs.size(), 1u);
    EXPECT_EQ(ui.fileDialogs[0].fileName, "*.tif");
    EXPECT_EQ(ui.fileDialogs[0].filter, "TIFF 文件 (*.tif) |*.tif||");
    EXPECT_EQ(GetImageFileType(saved), kImageTypeTiff);
    EXPECT_EQ(doc.m_nImageModified, 0);
  }
  {
    // The image question offers 取消 as the data question does: only 是
    // writes (here a save dialog cancelled), 否 lets the image go, 取消
    // keeps the workspace and its modified image.
    struct ImageCase {
      int answer;
      int result;
      size_t dialogs;
    } imageCases[] = {{IDNO, 1, 0}, {IDCANCEL, 0, 0}, {IDYES, 0, 1}};
    for (const ImageCase& c : imageCases) {
      CScriptedHost ui;
      ui.answers = {c.answer};
      CHostScope scope(&ui);
      CQznDoc doc;
      MakeGrey(doc.m_image, 4, 4);
      doc.SetImageModified(1);
      EXPECT_EQ(doc.SaveModified(), c.result) << c.answer;
      ASSERT_EQ(ui.messages.size(), 1u);
      EXPECT_EQ(ui.messages[0].text, "图像已经修改，保存吗?");
      EXPECT_EQ(ui.messages[0].style, unsigned(MB_YESNOCANCEL | MB_ICONQUESTION));
      EXPECT_EQ(ui.fileDialogs.size(), c.dialogs) << c.answer;
      EXPECT_EQ(doc.m_nImageModified, 1) << c.answer;
    }
  }
  {
    // A command-line run cancels the dialog: nothing written, not closed.
    CCommandLineHost cli;
    CHostScope scope(&cli);
    CQznDoc doc;
    MakeGrey(doc.m_image, 4, 4);
    doc.SetImageModified(1);
    EXPECT_EQ(doc.SaveImageIfModified(), 0);
    EXPECT_EQ(doc.m_nImageModified, 1);
  }
}

TEST(QznDoc, KindsThresholdsUnitsAndPixels) {
  CQznDoc doc;
  EXPECT_EQ(doc.ResetExtent(), 0);
  EXPECT_EQ(doc.SetExtent(RECT{100, 50, 10, 5}), 1);
  EXPECT_EQ(doc.m_extent.left, 10);
  EXPECT_EQ(doc.m_extent.bottom, 50);
  EXPECT_EQ(doc.SetExtent(RECT{3, 3, 3, 9}), 0);

  // Black is zero: dark lines are [0, t]; white is zero: [t, 255].
  for (int photometric : {1, 0}) {
    CQznDoc d;
    // Paper and ink away from the ends of the grey scale.
    MakeGrey(d.m_image, 50, 50, photometric, photometric == 0 ? 40 : 210);
    doctest::DrawLine(d.m_image, 5, 25, 45, 25, 5, photometric == 0 ? 220 : 30);
    EXPECT_EQ(d.SetExtent(RECT{0, 0, 9, 9}), 0);  // not with an image
    int low = -1, high = -1;
    ASSERT_EQ(d.GetThreshold(low, high), 1);
    if (photometric == 1) {
      EXPECT_EQ(low, 0);
      EXPECT_GE(high, 30);
      EXPECT_LT(high, 210);
    } else {
      EXPECT_GT(low, 40);
      EXPECT_LE(low, 220);
      EXPECT_EQ(high, 255);
    }
    EXPECT_EQ(d.m_nThreshHigh, high);
    EXPECT_EQ(d.GetTraceKey(0, 0), high + low * 65536);
    int v = -1;
    ASSERT_EQ(d.GetPixelValue(-5, 1000, v), 1);  // clamped into the image
    EXPECT_EQ(v, photometric == 0 ? 40 : 210);
  }

  // A resolution in a unit as typed: millimetres kept as centimetres, ten
  // times over; a unit the program does not know changes nothing.
  struct Unit {
    const char* name;
    bool known;
    int code;
    float stored;  // of 20 a unit
    const char* back;
  } units[] = {{"英寸", true, 2, 20.0f, "英寸"}, {"厘米", true, 3, 20.0f, "厘米"}, {"毫米", true, 3, 200.0f, "厘米"},
               {"mm", true, 3, 200.0f, "厘米"},  {"像素", true, 1, 20.0f, "像素"}, {"", true, 1, 20.0f, "像素"},
               {"米", false, 1, 20.0f, "像素"},  {"陡坎", false, 1, 20.0f, "像素"}};
  for (const Unit& u : units) {
    SCOPED_TRACE(u.name);
    EXPECT_EQ(CQznDoc::IsResolutionUnit(u.name), u.known);
    EXPECT_EQ(doc.SetResolution(20.0f, u.name), u.known);
    EXPECT_EQ(doc.m_image.resolutionUnit, u.code);
    EXPECT_EQ(doc.m_image.xResolution, u.stored);
    EXPECT_EQ(doc.m_image.yResolution, u.stored);
    EXPECT_EQ(doc.GetUnitName(), u.back);
    doc.SetResolution(20.0f, "像素");
  }

  char name[4] = "xyz";
  doc.GetLayerName(0, name, sizeof name);
  EXPECT_STREQ(name, "0");
  doc.GetLayerName(0, nullptr, 10);  // nothing for no buffer
}

// A 1-bit scan kept as a two-colour palette whose colour 0 is white (as GDAL
// writes it, TIFF and PNG) is to the image commands the same scan as its
// zero-is-white twin: the same ink pixels (line tracking and character
// recognition ask them), the same picture for the 3D view, and, turned
// into a grey image, the same grey levels, histogram and threshold.
TEST(QznDoc, PaletteScanIsItsZeroIsWhiteTwinToTheImageCommands) {
  CScriptedHost ui;
  CHostScope scope(&ui);
  CQznDoc twin;
  ASSERT_EQ(twin.OnOpenDocument(BilevelFixture("bilevel-miniswhite.tif")), 1);
  const int w = twin.m_image.width, h = twin.m_image.height;
  auto picture = [&](const CQznDoc& doc) {
    std::vector<BYTE> rgb(static_cast<std::size_t>(w) * h * 3);
    EXPECT_EQ(doc.GetImageRectRgb(RECT{0, 0, w, h}, rgb.data()), 1);
    return rgb;
  };
  struct Grey {
    std::vector<BYTE> pixels;
    std::vector<int> histogram;
    int low = -1, high = -1;
  };
  auto grey = [&](CQznDoc& doc) {
    Grey g;
    EXPECT_EQ(doc.ConvertBilevelToGrey(), 1);
    EXPECT_TRUE(doc.IsGreyImage());
    g.pixels.assign(doc.m_image.pixels, doc.m_image.pixels + doc.m_image.GetImageBytes());
    g.histogram.resize(256);
    CImageArea area{0, 0, w, h, 0};
    EXPECT_EQ(GenHistogram(&doc.m_image, &area, g.histogram.data()), 1);
    EXPECT_EQ(doc.GetThreshold(g.low, g.high), 1);
    return g;
  };
  const std::vector<int> ink = InkMap(twin);
  ASSERT_GT(std::count(ink.begin(), ink.end(), 1), 0);
  ASSERT_GT(std::count(ink.begin(), ink.end(), 0), 0);
  EXPECT_EQ(ink[0], 0);  // the corner is paper
  const std::vector<BYTE> shown = picture(twin);
  const Grey twinGrey = grey(twin);
  for (const char* name : {"bilevel-palette-white0.tif", "bilevel-palette-white0.png"}) {
    SCOPED_TRACE(name);
    CQznDoc doc;
    ASSERT_EQ(doc.OnOpenDocument(BilevelFixture(name)), 1);
    ASSERT_TRUE(doc.IsBilevelImage());
    EXPECT_TRUE(InkMap(doc) == ink);
    EXPECT_TRUE(picture(doc) == shown);
    const Grey g = grey(doc);
    EXPECT_TRUE(g.pixels == twinGrey.pixels);
    EXPECT_EQ(g.histogram, twinGrey.histogram);
    EXPECT_EQ(g.low, twinGrey.low);
    EXPECT_EQ(g.high, twinGrey.high);
  }
  EXPECT_TRUE(ui.messages.empty());
}

TEST(QznDoc, LayerVisibilityMovesLinesPointsAndNotes) {
  CQznDoc doc;
  CLayer* layer = doc.m_layers.AddLayer();
  ASSERT_NE(layer, nullptr);
  const int id = layer->m_nID;
  layer->m_nWidth = 3;
  layer->m_color = RGB(1, 2, 3);
  CChain* a = doc.m_lines.NewChain();
  a->m_nLayer = id;
  CChain* b = doc.m_lines.NewChain();
  b->m_nLayer = 999;  // no such layer: stays
  CPointRec* p = doc.m_points.AddNew();
  p->layer = id;
  CNote* n = new CNote(RECT{0, 0, 5, 5}, "t");
  n->m_nID = static_cast<std::int16_t>(id);
  doc.m_notes.Adopt(n);

  layer->SetVisible(FALSE);
  doc.ApplyLayerVisibility(doc.m_layers);
  EXPECT_EQ(doc.m_lines.GetCount(), 1);
  EXPECT_EQ(doc.m_lines.GetHead(), b);
  EXPECT_EQ(doc.m_hiddenLines.GetHead(), a);
  EXPECT_EQ(a->m_nWidth, 3);
  EXPECT_EQ(a->m_color, RGB(1, 2, 3));  // ID 0 takes the layer's colour
  EXPECT_EQ(doc.m_hiddenPoints.GetCount(), 1);
  EXPECT_EQ(doc.m_hiddenNotes.GetCount(), 1);
  EXPECT_TRUE(doc.m_points.IsEmpty());

  layer->SetVisible(TRUE);
  doc.ApplyLayerVisibility(doc.m_layers);
  EXPECT_EQ(doc.m_lines.GetCount(), 2);
  EXPECT_TRUE(doc.m_hiddenLines.IsEmpty());
  EXPECT_EQ(doc.m_points.GetCount(), 1);
  EXPECT_EQ(doc.m_notes.GetCount(), 1);
}

TEST(QznDoc, PolygonsReplaceTheLines) {
  CQznDoc doc;
  const float square[5][2] = {{10, 10}, {60, 10}, {60, 60}, {10, 60}, {10, 10}};
  for (int i = 0; i < 4; ++i) {
    CChain* side = doc.m_lines.NewChain();
    side->AddPoint(square[i][0], square[i][1]);
    side->AddPoint(square[i + 1][0], square[i + 1][1]);
    side->CalcBounds();
  }
  ASSERT_NE(doc.CreatePolygons(2.0f, FALSE), 0);
  ASSERT_EQ(doc.m_lines.GetCount(), 1);
  const CChain* polygon = doc.m_lines.GetHead();
  EXPECT_EQ(polygon->Points().front().x, polygon->Points().back().x);
  EXPECT_EQ(polygon->Points().front().y, polygon->Points().back().y);
  EXPECT_EQ(doc.m_lines.m_nModified, 1);
}

TEST(QznDocExport, GenerateTextInPixelsAndMapUnits) {
  TempDir dir;
  CQznDoc doc;
  CChain* a = doc.m_lines.NewChain();
  a->m_fID = 12.9f;
  a->AddPoint(1.5f, 2);
  a->AddPoint(3, 4);
  doc.m_lines.NewChain();  // no vertices: left out
  CChain* b = doc.m_lines.NewChain();
  b->AddPoint(0, 0);
  b->AddPoint(10, 0);

  ASSERT_EQ(doc.ExportLines(dir.file("px.gen"), 0), 1);
  EXPECT_EQ(qzntest::ReadFileText(dir.file("px.gen")),
            "12\r\n1.500000,2.000000\r\n3.000000,4.000000\r\nEND\r\n"
            "0\r\n0.000000,0.000000\r\n10.000000,0.000000\r\nEND\r\nEND\r\n");

  // Without a georeference there are no map coordinates, and nothing is written.
  EXPECT_EQ(doc.ExportLinesGeo(dir.file("none.gen"), 0), 0);
  EXPECT_FALSE(std::filesystem::exists(dir.file("none.gen")));

  doc.m_tfw.m_nTerms = 3;
  doc.m_tfw.m_A = 2;
  doc.m_tfw.m_E = -2;
  doc.m_tfw.m_C = 100;
  doc.m_tfw.m_F = 900;
  ASSERT_EQ(doc.ExportLinesGeo(dir.file("map.gen"), 0), 1);
  EXPECT_EQ(qzntest::ReadFileText(dir.file("map.gen")),
            "12\r\n103.000000,896.000000\r\n106.000000,892.000000\r\nEND\r\n"
            "0\r\n100.000000,900.000000\r\n120.000000,900.000000\r\nEND\r\nEND\r\n");
  EXPECT_FLOAT_EQ(a->Points()[0].x, 1.5f);  // the lines are not changed

  // An empty workspace still makes a well-formed file; an unwritable path
  // fails and leaves what was there.
  CQznDoc empty;
  ASSERT_EQ(empty.ExportLines(dir.file("empty.gen"), 0), 1);
  EXPECT_EQ(qzntest::ReadFileText(dir.file("empty.gen")), "END\r\n");
  EXPECT_EQ(doc.ExportLines(dir.file("no/such/dir/x.gen"), 0), 0);
  EXPECT_EQ(doc.ExportLines(dir.file("px.gen"), 1), 0);  // other formats are not written here
  EXPECT_EQ(qzntest::ReadFileText(dir.file("px.gen")).substr(0, 4), "12\r\n");
}

// Line smoothing reduces only the lines the rectangle meets (all of them for
// an empty one) and marks the lines modified.
TEST(QznDoc, SmoothLinesReducesTheLinesInTheRectangle) {
  CQznDoc doc;
  auto addLine = [&](float y) {
    CChain* c = doc.m_lines.NewChain();
    for (int x = 0; x <= 10; ++x) c->AddPoint(static_cast<float>(x), y + (x % 2 ? 0.2f : 0.0f));
    c->CalcBounds();
    return c;
  };
  CChain* near = addLine(0.0f);
  CChain* far = addLine(100.0f);
  doc.m_lines.m_nModified = 0;

  doc.SmoothLines(1.0f, RECT{-5, -5, 20, 20});
  EXPECT_EQ(near->GetCount(), 2);
  EXPECT_EQ(far->GetCount(), 11);
  EXPECT_NE(doc.m_lines.m_nModified, 0);

  doc.SmoothLines(1.0f, RECT{});
  EXPECT_EQ(far->GetCount(), 2);
}
