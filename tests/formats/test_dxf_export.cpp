// DXF export: the layer colours, the coordinate modes, and the files as
// ezdxf (code page 936, audit) and OGR's DXF driver read them.
#include <gtest/gtest.h>

#include "formats/dxfexport.h"
#include "formats/vectorexport.h"
#include "platform/textfile.h"
#include "tests/formats/export_test_util.h"

namespace {

using namespace qzn;

using exporttest::ExportTest;
using qzn::DxfOutOptions;

// Each case pairs one COLORREF with the number DxfLayerColor must return. Neighbouring colours
// share numbers as the table fixes them: black and (200, 200, 255) both give 3, and (0, 200, 200)
// and (64, 200, 200) both give 9.
TEST(DxfLayerColor, QuantisedChannelsPickTheNumber) {
  const struct {
    COLORREF color;
    int number;
  } cases[] = {
      {RGB(0, 0, 0), 3},       {RGB(255, 255, 255), 7}, {RGB(128, 128, 128), 8}, {RGB(0, 200, 200), 9},
      {RGB(200, 200, 255), 3}, {RGB(255, 0, 0), 1},     {RGB(255, 255, 0), 2},   {RGB(0, 255, 0), 3},
      {RGB(0, 255, 255), 4},   {RGB(0, 0, 255), 5},     {RGB(255, 0, 255), 6},   {RGB(64, 200, 200), 9},
  };
  // std::hex makes a failing case name its colour in hexadecimal, so the channels can be read off
  // the message.
  for (const auto& c : cases) EXPECT_EQ(qzn::DxfLayerColor(c.color), c.number) << std::hex << c.color;
}

// Reads a DXF with ezdxf in code page 936, audits it, and prints the
// entities; then reads it again with OGR.
const char* kReadDxf = R"PY(
import sys, ezdxf
doc = ezdxf.readfile(sys.argv[1])
print("encoding", doc.encoding)
auditor = doc.audit()
print("audit", len(auditor.errors), len(auditor.fixes))
# ezdxf adds its own "Defpoints" layer on loading
print("layers", ",".join(sorted(l.dxf.name for l in doc.layers if l.dxf.name != "Defpoints")))
ext = doc.header["$EXTMIN"], doc.header["$EXTMAX"]
print("extents %.6f %.6f %.6f %.6f" % (ext[0][0], ext[0][1], ext[1][0], ext[1][1]))
for e in doc.modelspace():
    t = e.dxftype()
    if t == "POLYLINE":
        print("POLYLINE", e.dxf.layer, " ".join("%.6f,%.6f,%.6f" % tuple(v.dxf.location) for v in e.vertices))
    elif t == "POINT":
        print("POINT", e.dxf.layer, "%.6f,%.6f,%.6f" % tuple(e.dxf.location))
    elif t == "TEXT":
        print("TEXT", e.dxf.layer, e.dxf.text, "%.6f,%.6f h=%.6f a=%g" % (e.dxf.insert[0], e.dxf.insert[1], e.dxf.height, e.dxf.rotation))
from osgeo import ogr, gdal
gdal.UseExceptions()
src = ogr.Open(sys.argv[1])
lyr = src.GetLayer(0)
kinds = {}
for f in lyr:
    g = f.GetGeometryRef()
    kinds[g.GetGeometryName()] = kinds.get(g.GetGeometryName(), 0) + 1
print("ogr", sorted(kinds.items()))
)PY";

// Pixel-spacing mode, checked by two independent readers. The whole oracle output is compared as
// one string, so entity order, layer names in code page 936 and six-decimal formatting must all
// match.
TEST_F(ExportTest, DxfInPixelSpacingReadsBackInEzdxfAndOgr) {
  QZN_REQUIRE_ORACLE(qzntest::HavePythonModules({"ezdxf", "osgeo"}), "ezdxf and GDAL's Python module");
  options.dxf = [](DxfOutOptions& o) { o.mode = DxfOutOptions::pixelSpacing; };
  // Taken before the export so the comparison after it shows that ExportDxf changes nothing an
  // import or export could touch in the workspace.
  const std::string before = exporttest::Snapshot(doc);
  ASSERT_EQ(qzn::ExportDxf(doc, dir.file("plan.dxf")), 1);
  EXPECT_EQ(exporttest::Snapshot(doc), before);
  // Worked flip: pixel (10.5, 20.25) gives y = 0 + 799 - 20.25 = 778.75, and (200, 300) gives 499.
  // The line's ID 12.5 becomes every vertex's z.
  const std::string out = exporttest::RunOracle(dir, kReadDxf, {dir.file("plan.dxf")});
  // y goes up inside the extent (top 0 + bottom 799 - y); IDs as elevation.
  // The note (100, 200)-(180, 220) turned 15 degrees about its centre: its
  // text starts at the turned bottom-left corner (103.951, 230.012), as the
  // screen shows it.
  EXPECT_EQ(out,
            "encoding gbk\n"
            "audit 0 0\n"
            "layers 0,等高线,道路\n"
            "extents 0.000000 0.000000 999.000000 799.000000\n"
            "POLYLINE 道路 10.500000,778.750000,12.500000 200.000000,499.000000,12.500000 "
            "400.125000,749.000000,12.500000\n"
            "POLYLINE 等高线 100.000000,699.000000,100.000000 100.000000,399.000000,100.000000 "
            "300.000000,399.000000,100.000000 300.000000,699.000000,100.000000 100.000000,699.000000,100.000000\n"
            "POLYLINE 0 900.000000,99.000000,-7.000000 950.500000,18.250000,-7.000000\n"
            "POINT 道路 50.500000,738.750000,123.500000\n"
            "POINT 默认值 700.000000,99.000000,-3.000000\n"
            "TEXT 道路 高程 \"A\" 103.951157,568.987980 h=20.000000 a=15\n"
            "ogr [('LINESTRING', 3), ('POINT', 3)]\n");
}

// Each georeference mode must put every polyline vertex where the oracle's to_map puts the known
// pixel, and $EXTMIN/$EXTMAX must enclose those vertices and the mapped corners (0, 0) and (999,
// 799).
TEST_F(ExportTest, DxfThroughEachGeoreferenceKeepsMapDecimals) {
  QZN_REQUIRE_ORACLE(qzntest::HavePythonModules({"ezdxf", "numpy"}), "ezdxf and numpy");
  // Both kinds of georeference are present, so every mode in the loop finds the data it needs.
  exporttest::AddControlPoints(doc);
  exporttest::AddWorldFile(doc);
  for (int mode : {DxfOutOptions::bilinear, DxfOutOptions::triangulation, DxfOutOptions::worldFile}) {
    // Failures inside the loop then report which mode produced them.
    SCOPED_TRACE(mode);
    options.dxf = [mode](DxfOutOptions& o) { o.mode = mode; };
    // One file per mode, so a failing file is still on disk for inspection after the loop.
    const std::string path = dir.file(FormatC("map%d.dxf", mode));
    ASSERT_EQ(qzn::ExportDxf(doc, path), 1);
    const std::string out = exporttest::RunOracle(dir, std::string(exporttest::kPythonMap) + R"PY(
import sys, ezdxf
doc = ezdxf.readfile(sys.argv[1])
assert len(doc.audit().errors) == 0
pixels = [[(10.5, 20.25), (200, 300), (400.125, 50)],
          [(100, 100), (100, 400), (300, 400), (300, 100), (100, 100)],
          [(900, 700), (950.5, 780.75)]]
got = [[tuple(v.dxf.location)[:2] for v in e.vertices] for e in doc.modelspace().query("POLYLINE")]
want = [[to_map(x, y) for x, y in line] for line in pixels]
assert len(got) == len(want)
for g, w in zip(got, want):
    assert len(g) == len(w)
    for (gx, gy), (wx, wy) in zip(g, w):
        assert close(gx, wx, 6) and close(gy, wy, 6), (gx, gy, wx, wy)
lo, hi = doc.header["$EXTMIN"], doc.header["$EXTMAX"]
allpts = [p for line in got for p in line] + [to_map(0, 0), to_map(999, 799)]
assert all(lo[0] <= x <= hi[0] and lo[1] <= y <= hi[1] for x, y in allpts), (lo, hi)
print("ok")
)PY",
                                                  {path});
    EXPECT_EQ(out, "ok\n");
  }
  EXPECT_EQ(doc.m_triangles.GetCount(), 0);  // built for the export only
}

// A georeferenced workspace exported with the options as they open: the
// DXF holds the map coordinates the shapefile does (OGR reads both), not
// pixels, whether the workspace has a world file or control points.
TEST_F(ExportTest, DxfDefaultsOfAGeoreferencedWorkspaceGiveTheShapefilesMapCoordinates) {
  // The DXF and the shapefile must hold the same linestrings to within 1e-3. The x > 400000 and y
  // > 3000000 bounds reject pixel coordinates, which lie inside the 999 by 799 extent.
  QZN_REQUIRE_PYTHON_MODULES("osgeo");
  const char* oracle = R"PY(
import sys
from osgeo import ogr, gdal
gdal.UseExceptions()
def lines(path):
    ds = ogr.Open(path)
    out = [f.GetGeometryRef().GetPoints() for f in ds.GetLayer(0) if f.GetGeometryRef().GetGeometryName() == "LINESTRING"]
    return [[p[:2] for p in l] for l in out]
dxf, shp = lines(sys.argv[1]), lines(sys.argv[2])
assert len(dxf) == len(shp) and all(len(a) == len(b) and all(abs(p - q) < 1e-3 for u, v in zip(a, b) for p, q in zip(u, v))
                                    for a, b in zip(dxf, shp)), (dxf, shp)
assert all(x > 400000 and y > 3000000 for l in dxf for x, y in l), dxf
print(len(dxf))
)PY";
  // Each pass builds exactly one kind of georeference, so the defaults cannot pick up the other.
  for (const bool worldFile : {true, false}) {
    SCOPED_TRACE(worldFile ? "world file" : "control points");
    // Both are cleared first, otherwise the second pass would still carry the first pass's world
    // file.
    doc.m_tfw.Reset();
    doc.m_controlPts.RemoveAll();
    if (worldFile)
      exporttest::AddWorldFile(doc);
    else
      exporttest::AddControlPoints(doc);
    // The same names are reused, so the second pass overwrites the first pass's files.
    const std::string dxf = dir.file("map.dxf"), shp = dir.file("map.shp");
    ASSERT_EQ(doc.SaveVectorFile(dxf, kVectorDxf), 1);
    ASSERT_EQ(doc.SaveVectorFile(shp, kVectorShape), 1);
    EXPECT_EQ(exporttest::RunOracle(dir, oracle, {dxf, shp}), "3\n");
  }
}

// Only idAsZ is changed from the options as they open; the entity and extent values then follow
// from the resolutions set below.
TEST_F(ExportTest, DxfPageSpaceUsesTheResolutionInEntitiesAndExtents) {
  doc.m_extent = RECT{0, 0, 199, 99};
  doc.m_lines.DeleteAll();
  doc.m_points.DeleteAll();
  doc.m_notes.DeleteAll();
  CChain* c = doc.m_lines.NewChain();
  c->AddPoint(50, 10);
  c->AddPoint(60, 20);
  doc.m_image.xResolution = 100;
  doc.m_image.yResolution = 200;
  options.dxf = [](DxfOutOptions& o) { o.idAsZ = 0; };
  ASSERT_EQ(qzn::ExportDxf(doc, dir.file("page.dxf")), 1);
  const std::string text = qzntest::ReadFileText(dir.file("page.dxf"));
  // In DXF, groups 10 and 20 carry x and y. Vertex (50, 10): x = 50 / 100 = 0.5, and y = (99 - 10)
  // / 200 = 0.445.
  EXPECT_NE(text.find("10\r\n0.500000\r\n20\r\n0.445000\r\n"), std::string::npos) << text;
  EXPECT_NE(text.find("$EXTMIN\r\n10\r\n0.000000\r\n20\r\n0.000000\r\n"), std::string::npos);
  // The extent's far corner (199, 99) gives 199 / 100 = 1.99 and 99 / 200 = 0.495.
  EXPECT_NE(text.find("$EXTMAX\r\n10\r\n1.990000\r\n20\r\n0.495000\r\n"), std::string::npos);

  // Without a vertical resolution: pixel spacing.
  doc.m_image.yResolution = 0;
  ASSERT_EQ(qzn::ExportDxf(doc, dir.file("page.dxf")), 1);
  // With yResolution 0 the same vertex stays in pixels, flipped: 50 and 99 - 10 = 89.
  EXPECT_NE(qzntest::ReadFileText(dir.file("page.dxf")).find("10\r\n50.000000\r\n20\r\n89.000000\r\n"),
            std::string::npos);
}

// With neither a world file nor control points, the remembered choice must still yield a file
// rather than fail.
TEST_F(ExportTest, DxfRememberedGeoreferenceFallsBackToWhatExists) {
  // The last choice was the world file (mode 4); the workspace now has
  // neither it nor control points: pixels flipped, not raw pixels.
  doc.m_nSpareWord = 2;
  // Defaults derives its mode from m_nSpareWord, so the remembered choice is in effect before
  // anything exists to back it.
  EXPECT_EQ(DxfOutOptions::Defaults(doc).mode, DxfOutOptions::worldFile);
  ASSERT_EQ(qzn::ExportDxf(doc, dir.file("fallback.dxf")), 1);
  // Vertex (900, 700) comes out as 900 and 799 - 700 = 99: flipped pixels, not raw ones.
  EXPECT_NE(qzntest::ReadFileText(dir.file("fallback.dxf")).find("10\r\n900.000000\r\n20\r\n99.000000\r\n"),
            std::string::npos);
  // With control points only, the world-file choice uses them.
  exporttest::AddControlPoints(doc);
  ASSERT_EQ(qzn::ExportDxf(doc, dir.file("fallback.dxf")), 1);
  // The expected map values come from exporttest's control points, so they change if those points
  // change.
  EXPECT_NE(qzntest::ReadFileText(dir.file("fallback.dxf")).find("10\r\n500450.000000\r\n20\r\n3999650.000000\r\n"),
            std::string::npos);
}

// Every entity kind is switched off; the file structure must survive with nothing to write.
TEST_F(ExportTest, DxfWithNothingChosenHasItsSectionsAndAnEmptyEntitiesSection) {
  options.dxf = [](DxfOutOptions& o) { o.lines = o.points = o.text = 0; };
  ASSERT_EQ(qzn::ExportDxf(doc, dir.file("empty.dxf")), 1);
  const std::string text = qzntest::ReadFileText(dir.file("empty.dxf"));
  // The layer table is still written, with 3 in its group 70, even though no entity refers to a
  // layer.
  EXPECT_NE(text.find("0\r\nSECTION\r\n2\r\nTABLES\r\n0\r\nTABLE\r\n2\r\nLAYER\r\n70\r\n3\r\n"), std::string::npos);
  EXPECT_NE(text.find("0\r\nSECTION\r\n2\r\nBLOCKS\r\n0\r\nENDSEC\r\n"), std::string::npos);
  const std::string tail = "BLOCKS\r\n0\r\nENDSEC\r\n0\r\nSECTION\r\n2\r\nENTITIES\r\n0\r\nENDSEC\r\n0\r\nEOF\r\n";
  // Guards the substr below, which would throw if the file were shorter than the tail.
  ASSERT_GT(text.size(), tail.size());
  // The file must end with an empty ENTITIES section followed by EOF, every line ended by CRLF.
  EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
}

}  // namespace

namespace {

using namespace qzn;

// The resolution dialog of the DXF options shows the image's horizontal
// resolution and unit; what it applies (on OK) sets both resolutions and the
// unit by its name.
TEST_F(ExportTest, ResolutionRecordShowsAndAppliesTheImagesResolution) {
  // The two resolutions differ on purpose, so the dialog's value shows which one it reads.
  doc.m_image.xResolution = 300;
  doc.m_image.yResolution = 600;
  // Unit code 2 is the TIFF-style inch, shown as 英寸.
  doc.m_image.resolutionUnit = 2;
  const ImageResolutionOptions shown = ImageResolutionOptions::Defaults(doc);
  // Only the horizontal 300 is shown; the vertical 600 does not appear.
  EXPECT_EQ(shown.resolution, 300.0f);
  EXPECT_EQ(shown.unit, "英寸");
  const struct {
    const char* unit;
    int code;
  } cases[] = {{"英寸", 2}, {"厘米", 3}, {"米", 3}, {"像素", 1}, {"dpi", 1}};
  for (const auto& c : cases) {
    // Apply writes the one value to both resolutions whatever the unit, so the check after each
    // case holds for every name.
    ImageResolutionOptions{150.0f, c.unit}.Apply(doc);
    EXPECT_EQ(doc.m_image.resolutionUnit, c.code) << c.unit;
    EXPECT_EQ(doc.m_image.xResolution, 150.0f);
    EXPECT_EQ(doc.m_image.yResolution, 150.0f);
  }
}

}  // namespace
