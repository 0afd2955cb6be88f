// The ESRI ASCII grid and USGS DEM files: what the builder writes (byte
// layout, GDAL reading it), what the readers accept and refuse, and GDAL's
// own files read here.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/host.h"
#include "platform/textfile.h"
#include "resources/messages_terrain.h"
#include "terrain/dembuilder.h"
#include "terrain/opengldoc.h"
#include "tests/terrain/terrain_test_util.h"

using qzn::CDemBuilder;
using qzn::CElevationGrid;
using terraintest::AddLine;
using terraintest::AddPoint;
using terraintest::SetExtent;

namespace {

// What GDAL reads from a raster file.
struct GdalRaster {
  std::string driver;
  int columns = 0, rows = 0;
  bool hasNoData = false;
  double noData = 0;
  std::vector<std::vector<double>> values;  // north (top) row first
};

GdalRaster GdalRead(const std::string& path) {
  std::string out;
  GdalRaster r;
  EXPECT_EQ(terraintest::RunScript("gdal_tool.py", "dump '" + path + "'", &out), 0) << out;
  std::istringstream in(out);
  std::string key, nodata, line;
  in >> key >> r.driver >> key >> r.columns >> r.rows >> key >> nodata;
  r.hasNoData = nodata != "none";
  if (r.hasNoData) r.noData = std::stod(nodata);
  std::getline(in, line);
  while (std::getline(in, line)) {
    std::istringstream row(line);
    r.values.emplace_back();
    double v;
    while (row >> v) r.values.back().push_back(v);
  }
  return r;
}

// A file written by gdal_translate in the format from a GeoTIFF that
// gdal_tool.py makes ("COLUMNS ROWS SEED KIND").
::testing::AssertionResult GdalTranslated(const std::string& path, const char* format, const std::string& make) {
  const std::string tif = path + ".tif";
  std::string out;
  if (terraintest::RunScript("gdal_tool.py", "make " + tif + " " + make, &out) != 0)
    return ::testing::AssertionFailure() << out;
  if (qzntest::RunCommand(std::string("gdal_translate -q -of ") + format + " " + tif + " " + path + " 2>&1", &out) != 0)
    return ::testing::AssertionFailure() << out;
  return ::testing::AssertionSuccess();
}

// What gdalinfo says of a raster: its size, the geotransform's origin and
// pixel size.
struct GdalInfo {
  int columns = 0, rows = 0;
  double originX = 0, originY = 0, pixelX = 0, pixelY = 0;
};

GdalInfo GdalInfoOf(const std::string& path) {
  GdalInfo g;
  std::string out;
  EXPECT_EQ(qzntest::RunCommand("gdalinfo '" + path + "' 2>&1", &out), 0) << out;
  if (out.find("Size is") == std::string::npos) return g;
  std::sscanf(out.c_str() + out.find("Size is"), "Size is %d, %d", &g.columns, &g.rows);
  if (out.find("Origin = (") == std::string::npos) return g;
  std::sscanf(out.c_str() + out.find("Origin = ("), "Origin = (%lf,%lf)", &g.originX, &g.originY);
  std::sscanf(out.c_str() + out.find("Pixel Size = ("), "Pixel Size = (%lf,%lf)", &g.pixelX, &g.pixelY);
  return g;
}

// A workspace with a sample of the given height on every cell of a grid of
// cell size 10. They are stored from the last cell back, so each cell's
// own sample is the first one left and above it within one cell size, and
// the cell takes exactly its height.
void SampleEveryCell(CQznDoc& doc, int columns, int rows, const std::function<float(int, int)>& height) {
  SetExtent(doc, 0, 0, (columns - 1) * 10, (rows - 1) * 10);
  for (int r = rows - 1; r >= 0; --r)
    for (int c = columns - 1; c >= 0; --c) AddPoint(doc, c * 10.0f, r * 10.0f, height(c, r));
}

std::string Slice(const std::vector<std::uint8_t>& bytes, std::size_t from, std::size_t n) {
  return std::string(bytes.begin() + static_cast<std::ptrdiff_t>(from),
                     bytes.begin() + static_cast<std::ptrdiff_t>(from + n));
}

}  // namespace

// ---------------------------------------------------------------------------
// ESRI ASCII grid

TEST(AsciiGridWrite, HeaderAndRowsAsWritten) {
  qzntest::TempDir dir;
  CQznDoc doc;
  SampleEveryCell(doc, 3, 2,
                  [](int c, int r) { return std::vector<float>{1.5f, 2, -3.25f, 1e4f, 0.0004f, -7}[r * 3 + c]; });
  CDemBuilder b(&doc.m_lines, &doc, 10, dir.file("t.grd"));
  ASSERT_EQ(b.WriteGrid(), 1);
  EXPECT_EQ(qzntest::ReadFileText(dir.file("t.grd")),
            "ncols         3\r\nnrows         2\r\nxllcorner     -5.000\r\nyllcorner     -5.000\r\n"
            "cellsize      10.000\r\nNODATA_value  -9999\r\n"
            "1.500 2.000 -3.250 \r\n10000.000 0.000 -7.000 \r\n");
}

TEST(AsciiGridWrite, GdalReadsSizeValuesAndNoData) {
  QZN_REQUIRE_PYTHON_MODULES("numpy", "osgeo.gdal");
  qzntest::TempDir dir;
  CQznDoc doc;
  // Heights only in the strip one cell beyond the right edge: the left
  // column is as far from them as the extent is wide, too far for a height.
  SetExtent(doc, 0, 0, 300, 200);
  AddLine(doc, 120.5f, {{300, 10}, {306, 190}});
  AddLine(doc, 80.25f, {{303, 50}, {301, 150}});
  AddPoint(doc, 305, 100, 140.75f);
  CDemBuilder b(&doc.m_lines, &doc, 7, dir.file("g.grd"));
  ASSERT_EQ(b.WriteGrid(), 1);
  const GdalRaster g = GdalRead(dir.file("g.grd"));
  EXPECT_EQ(g.driver, "AAIGrid");
  ASSERT_EQ(g.columns, b.GetColumns());
  ASSERT_EQ(g.rows, b.GetRows());
  ASSERT_TRUE(g.hasNoData);
  EXPECT_EQ(g.noData, -9999.0);
  int missing = 0;
  for (int r = 0; r < g.rows; ++r)
    for (int c = 0; c < g.columns; ++c) {
      const float v = b.GetCell(c, r);
      if (std::isnan(v)) {
        ++missing;
        EXPECT_EQ(g.values[r][c], -9999.0) << c << "," << r;
      } else {
        EXPECT_NEAR(g.values[r][c], v, 1e-3) << c << "," << r;
      }
    }
  EXPECT_EQ(missing, b.GetRows());
}

TEST(AsciiGridRead, HeaderByKeywordValuesByAnyWhiteSpace) {
  struct Case {
    const char* what;
    const char* text;
    float lowerLeftX;
    std::vector<float> heights;
    std::vector<std::uint8_t> missing;
  };
  const Case cases[] = {
      {"as written",
       "ncols         2\r\nnrows         2\r\nxllcorner     5.000\r\nyllcorner     6.000\r\n"
       "cellsize      2.000\r\nNODATA_value  -9999\r\n1.000 -9999.000 \r\n3.500 4.000 \r\n",
       5,
       {1, -9999, 3.5f, 4},
       {0, 1, 0, 0}},
      {"any order and case, no NODATA, values across lines",
       "CELLSIZE 2\nYllCorner 6\nNROWS 2\nxllcorner 5\n  ncols\t2\n1 -9999\t\t3.5\n\n   4",
       5,
       {1, -9999, 3.5f, 4},
       {0, 0, 0, 0}},
      {"cell centre",
       "ncols 2\nnrows 2\nxllcenter 5\nyllcenter 6\ncellsize 2\nnodata_value -1\n-1 2 3 -1.00001\n",
       4,
       {-1, 2, 3, -1},
       {1, 0, 0, 1}},
  };
  for (const Case& k : cases) {
    qzntest::TempDir dir;
    qzntest::WriteFileText(dir.file("a.grd"), k.text);
    CElevationGrid g;
    qzn::CGridReadStatus error;
    ASSERT_TRUE(qzn::ReadAsciiGridFile(dir.file("a.grd"), g, error)) << k.what << ": " << error.error;
    EXPECT_EQ(g.columns, 2) << k.what;
    EXPECT_EQ(g.rows, 2) << k.what;
    EXPECT_EQ(g.cellSize, 2.0f) << k.what;
    EXPECT_EQ(g.lowerLeftX, k.lowerLeftX) << k.what;
    EXPECT_EQ(g.heights, k.heights) << k.what;
    EXPECT_EQ(g.missing, k.missing) << k.what;
  }
}

TEST(AsciiGridRead, DamagedFilesFailWithoutAllocatingWhatTheHeaderClaims) {
  const char* head = "ncols 3\nnrows 2\nxllcorner 0\nyllcorner 0\ncellsize 1\nNODATA_value -9999\n";
  struct Case {
    const char* what;
    std::string text;
  };
  const Case cases[] = {
      {"fewer values than ncols x nrows", std::string(head) + "1 2 3\n4 5\n"},
      {"a value that is no number", std::string(head) + "1 2 3\n4 five 6\n"},
      {"nan", std::string(head) + "1 2 3\n4 nan 6\n"},
      {"a value beyond float", std::string(head) + "1 2 3\n4 1e300 6\n"},
      {"no cell size", "ncols 1\nnrows 1\nxllcorner 0\nyllcorner 0\n5\n"},
      {"a keyword twice", "ncols 1\nncols 1\nnrows 1\nxllcorner 0\nyllcorner 0\ncellsize 1\n5\n"},
      {"an unknown keyword", "ncols 1\nnrows 1\nxllcorner 0\nyllcorner 0\ncellsize 1\nzone 50\n5\n"},
      {"no rows", "ncols 1\nnrows 0\nxllcorner 0\nyllcorner 0\ncellsize 1\n"},
      {"a cell size of 0", "ncols 1\nnrows 1\nxllcorner 0\nyllcorner 0\ncellsize 0\n5\n"},
      {"2^31 x 2^31 cells in a small file",
       "ncols 2147483647\nnrows 2147483647\nxllcorner 0\nyllcorner 0\ncellsize 1\n1 2 3 4\n"},
      {"empty", ""},
  };
  for (const Case& k : cases) {
    qzntest::TempDir dir;
    qzntest::WriteFileText(dir.file("a.grd"), k.text);
    CElevationGrid g;
    g.columns = 77;
    qzn::CGridReadStatus error;
    EXPECT_FALSE(qzn::ReadAsciiGridFile(dir.file("a.grd"), g, error)) << k.what;
    EXPECT_FALSE(error.error.empty()) << k.what;
    EXPECT_EQ(g.columns, 77) << k.what;  // untouched
  }
  CElevationGrid g;
  qzn::CGridReadStatus error;
  EXPECT_FALSE(qzn::ReadAsciiGridFile("/nonexistent/a.grd", g, error));
  EXPECT_FALSE(qzn::ReadAsciiGridFile("", g, error));
}

TEST(AsciiGridRead, GridsWrittenByGdalReadWithGdalsValues) {
  QZN_REQUIRE_PROGRAM("gdal_translate");
  QZN_REQUIRE_PYTHON_MODULES("numpy", "osgeo.gdal");
  qzntest::TempDir dir;
  ASSERT_TRUE(GdalTranslated(dir.file("g.grd"), "AAIGrid", "23 17 5 float"));
  const GdalRaster ref = GdalRead(dir.file("g.grd"));
  CElevationGrid g;
  qzn::CGridReadStatus error;
  ASSERT_TRUE(qzn::ReadAsciiGridFile(dir.file("g.grd"), g, error)) << error.error;
  ASSERT_EQ(g.columns, ref.columns);
  ASSERT_EQ(g.rows, ref.rows);
  EXPECT_EQ(g.cellSize, 5.0f);
  EXPECT_EQ(g.lowerLeftX, 1000.0f);
  EXPECT_EQ(g.lowerLeftY, 2000.0f - 17 * 5);
  int holes = 0;
  for (int r = 0; r < g.rows; ++r)
    for (int c = 0; c < g.columns; ++c) {
      const std::size_t k = static_cast<std::size_t>(r * g.columns + c);
      const bool hole = ref.values[r][c] == ref.noData;
      holes += hole;
      EXPECT_EQ(g.missing[k] != 0, hole) << c << "," << r;
      if (!hole) {
        EXPECT_EQ(g.heights[k], static_cast<float>(ref.values[r][c])) << c << "," << r;
      }
    }
  EXPECT_GT(holes, 0);
}

// ---------------------------------------------------------------------------
// USGS DEM, written

TEST(UsgsDemWrite, TypeARecordFields) {
  qzntest::TempDir dir;
  CQznDoc doc;
  SampleEveryCell(doc, 4, 3, [](int c, int r) { return static_cast<float>(c * 10 - r); });
  qzn::CDemSettings s;
  for (int i = 0; i < 4; ++i) s.cornerX[i] = 100.0f + i, s.cornerY[i] = 200.0f + i;
  s.resolution = 10.0f;
  CDemBuilder b(&doc.m_lines, &doc, 10, dir.file("t.dem"), &s);
  ASSERT_EQ(b.WriteDem(), 1);
  const auto bytes = qzntest::ReadFileBytes(dir.file("t.dem"));
  ASSERT_EQ(bytes.size(), 1024u * 5);  // type A, then one record per column
  EXPECT_EQ(std::count(bytes.begin(), bytes.end(), '\n'), 0);
  EXPECT_EQ(Slice(bytes, 0, 144), "BOSTON-E" + std::string(136, ' '));
  EXPECT_EQ(Slice(bytes, 144, 24), "     3     1     0     0");
  EXPECT_EQ(Slice(bytes, 528, 18), "     2     2     4");  // the settings' units: metres
  // Corners 0, 1, 3, 2 of the settings.
  EXPECT_EQ(Slice(bytes, 546, 48), "    1.00000000000000E+02    2.00000000000000E+02");
  EXPECT_EQ(Slice(bytes, 642, 48), "    1.03000000000000E+02    2.03000000000000E+02");
  EXPECT_EQ(Slice(bytes, 738, 48), "   -2.00000000000000E+00    3.00000000000000E+01");  // min, max
  // x and y resolution, and a z resolution of 1 that readers multiply by.
  EXPECT_EQ(Slice(bytes, 816, 36), " 1.00000E+01 1.00000E+01 1.00000E+00");
  EXPECT_EQ(Slice(bytes, 852, 12), "     1     4");
  EXPECT_EQ(Slice(bytes, 864, 12), "    10    10");
  EXPECT_EQ(Slice(bytes, 884, 31), "I2 0 1 1   1   0 1 1 1 10.0E+00");
  EXPECT_EQ(Slice(bytes, 915, 109), std::string(109, ' '));
  // Column 0 from the bottom row up: 0 - 2, 0 - 1, 0.
  EXPECT_EQ(Slice(bytes, 1024, 24), "     1     1     3     1");
  EXPECT_EQ(Slice(bytes, 1024 + 144, 18), "    -2    -1     0");
  EXPECT_EQ(Slice(bytes, 1024 + 162, 1024 - 162), std::string(1024 - 162, ' '));
}

// The ground and elevation unit codes are the settings' (the DEM settings
// dialog's ground code in both, metres without the dialog): record A's
// bytes 529-540, and GDAL calls the heights feet under 1 and metres under 2.
// The codes move no node: GDAL reads the same grid at the same place, and
// our reader the same grid, whichever code the file holds.
TEST(UsgsDemWrite, TheUnitCodesAreTheSettingsAndMoveNoNode) {
  QZN_REQUIRE_PROGRAM("gdalinfo");
  QZN_REQUIRE_PYTHON_MODULES("numpy", "osgeo.gdal");
  CScriptedHost quiet;
  CHostScope scope(&quiet);
  CQznDoc doc;
  SampleEveryCell(doc, 5, 4, [](int c, int r) { return static_cast<float>(100 + c * 7 - r * 3); });
  struct Case {
    int code;  // -1: no settings record
    const char* field;
    const char* unitType;
  } cases[] = {{-1, "     2     2", "m"},
               {2, "     2     2", "m"},
               {1, "     1     1", "ft"},
               // Codes the dialog refuses (the elevation field has no
               // radians or arc-seconds), placed alike all the same.
               {0, "     0     0", "m"},
               {3, "     3     3", "m"}};
  std::string firstInfo;
  GdalRaster firstRead;
  CElevationGrid firstGrid;
  for (const Case& k : cases) {
    SCOPED_TRACE(k.code);
    qzntest::TempDir dir;
    const std::string path = dir.file("units.dem");
    qzn::CDemSettings s;
    DefaultDemCorners(qzn::PixelGridPlane(doc.m_extent), s);
    s.resolution = 10;
    s.groundUnits = s.elevationUnits = k.code;
    CDemBuilder b(&doc.m_lines, &doc, 10, path, k.code >= 0 ? &s : nullptr);
    ASSERT_EQ(b.WriteDem(), 1) << b.GetErrorText();
    EXPECT_EQ(Slice(qzntest::ReadFileBytes(path), 528, 12), k.field);
    std::string info;
    EXPECT_EQ(qzntest::RunCommand("gdalinfo '" + path + "' 2>&1", &info), 0) << info;
    EXPECT_NE(info.find(std::string("Unit Type: ") + k.unitType + "\n"), std::string::npos) << info;
    // Where GDAL puts the grid: the lines from its size to its corners.
    const std::string place = info.substr(info.find("Size is"), info.find("Band 1") - info.find("Size is"));
    const GdalRaster read = GdalRead(path);
    CElevationGrid grid;
    qzn::CGridReadStatus status;
    ASSERT_TRUE(qzn::ReadUsgsDemFile(path, grid, status));
    if (firstInfo.empty()) {
      firstInfo = place, firstRead = read, firstGrid = grid;
      continue;
    }
    EXPECT_EQ(place, firstInfo);
    EXPECT_EQ(read.values, firstRead.values);
    EXPECT_EQ(grid.heights, firstGrid.heights);
    EXPECT_EQ(grid.columns, firstGrid.columns);
    EXPECT_EQ(grid.rows, firstGrid.rows);
    EXPECT_EQ(grid.originX, firstGrid.originX);
    EXPECT_EQ(grid.originY, firstGrid.originY);
    EXPECT_EQ(grid.spacing, firstGrid.spacing);
  }
}

TEST(UsgsDemWrite, ProfileRecordsByElevationCount) {
  struct Case {
    int rows;
    std::size_t recordsPerProfile;
  };
  for (Case k : {Case{146, 1}, Case{147, 2}, Case{316, 2}, Case{317, 3}}) {
    qzntest::TempDir dir;
    CQznDoc doc;
    SetExtent(doc, 0, 0, 1, k.rows - 1);
    AddPoint(doc, 0, static_cast<float>(k.rows / 2), 12.9f);
    CDemBuilder b(&doc.m_lines, &doc, 1, dir.file("t.dem"));
    ASSERT_EQ(b.WriteDem(), 1);
    const auto bytes = qzntest::ReadFileBytes(dir.file("t.dem"));
    ASSERT_EQ(bytes.size(), 1024 * (1 + 2 * k.recordsPerProfile)) << k.rows;
    const std::string profile = Slice(bytes, 1024, 1024 * k.recordsPerProfile);
    std::size_t heights = 0;
    for (std::size_t rec = 0; rec < k.recordsPerProfile; ++rec) {
      const std::size_t start = rec == 0 ? 144 : 0, slots = rec == 0 ? 146 : 170;
      for (std::size_t i = 0; i < slots; ++i) {
        const std::string field = profile.substr(rec * 1024 + start + i * 6, 6);
        if (heights < static_cast<std::size_t>(k.rows)) {
          EXPECT_EQ(field, "    13") << k.rows << " record " << rec << " slot " << i;
          ++heights;
        } else {
          EXPECT_EQ(field, "      ") << k.rows << " record " << rec << " slot " << i;
        }
      }
      EXPECT_EQ(profile.substr(rec * 1024 + 1020, 4), "    ");
    }
  }
}

TEST(UsgsDemWrite, ValuesTooWideFailAndLeaveTheFileAsItWas) {
  for (float bad : {999999.5f, -99999.5f, 3.0e9f}) {  // rounded, beyond the field
    qzntest::TempDir dir;
    qzntest::WriteFileText(dir.file("t.dem"), "old");
    CQznDoc doc;
    SampleEveryCell(doc, 2, 2, [&](int c, int r) { return c == 1 && r == 1 ? bad : 5.0f; });
    CDemBuilder b(&doc.m_lines, &doc, 10, dir.file("t.dem"));
    EXPECT_EQ(b.WriteDem(), 0) << bad;
    EXPECT_NE(b.GetErrorText().find("DEM"), std::string::npos) << b.GetErrorText();
    EXPECT_EQ(qzntest::ReadFileText(dir.file("t.dem")), "old");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);  // no temporary left
  }
  qzntest::TempDir dir;
  CQznDoc doc;
  SampleEveryCell(doc, 2, 2, [](int c, int r) { return c ? 999999.4f : -99999.4f; });
  CDemBuilder b(&doc.m_lines, &doc, 10, dir.file("t.dem"));
  ASSERT_EQ(b.WriteDem(), 1);
  EXPECT_EQ(Slice(qzntest::ReadFileBytes(dir.file("t.dem")), 1024 + 144, 12), "-99999-99999");
}

TEST(UsgsDemWrite, LongNamesAreCutOnACharacterBoundary) {
  struct Case {
    std::string name;
    std::string field;  // in the file's code page
  };
  const std::string ascii143(143, 'a');
  const Case cases[] = {
      {ascii143 + "中", ascii143 + " "},                                        // 145 bytes: the character goes
      {std::string(142, 'b') + "中", std::string(142, 'b') + Utf8ToGbk("中")},  // exactly 144
      {"高程 DEM", Utf8ToGbk("高程 DEM") + std::string(144 - 8, ' ')},
  };
  for (const Case& k : cases) {
    qzntest::TempDir dir;
    CQznDoc doc;
    SampleEveryCell(doc, 2, 2, [](int, int) { return 1.0f; });
    qzn::CDemSettings s;
    s.name = k.name;
    CDemBuilder b(&doc.m_lines, &doc, 10, dir.file("t.dem"), &s);
    ASSERT_EQ(b.WriteDem(), 1);
    const auto bytes = qzntest::ReadFileBytes(dir.file("t.dem"));
    EXPECT_EQ(Slice(bytes, 0, 144),
              k.field.substr(0, 144) + std::string(144 - std::min<std::size_t>(144, k.field.size()), ' '));
    EXPECT_EQ(Slice(bytes, 144, 6), "     3");
  }
}

// A name with a letter record A's code page lacks (Ø, as 设置 takes it)
// goes out with '?' for it, which GDAL reads as any name, and the user is
// told which letters the name loses, as for the other files that cannot
// carry a letter. A name the code page holds says nothing, nor does a
// letter cut off with the end of a name too long for the field.
TEST(UsgsDemWrite, LettersTheNameLosesAreNamed) {
  QZN_REQUIRE_PYTHON_MODULES("numpy", "osgeo.gdal");
  const std::string a143(143, 'a');
  const struct {
    std::string name;
    std::string field;  // in the file's code page, before the blanks
    std::string lost;   // the message's line; empty for none
  } cases[] = {
      {"等高线一 Ø20", Utf8ToGbk("等高线一 ?20"), "“等高线一 Ø20”: Ø"},
      {"Ølen 😀 ñ", "?len ? ?", "“Ølen 😀 ñ”: Ø 😀 ñ"},
      {a143 + "Ø", a143 + "?", "“" + a143 + "Ø”: Ø"},
      {a143 + "中Ø", a143, ""},
      {"高程 DEM", Utf8ToGbk("高程 DEM"), ""},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    qzntest::TempDir dir;
    CScriptedHost ui;
    CHostScope scope(&ui);
    CQznDoc doc;
    SampleEveryCell(doc, 3, 3, [](int c, int r) { return static_cast<float>(10 * c + r); });
    qzn::CDemSettings s;
    s.name = k.name;
    CDemBuilder b(&doc.m_lines, &doc, 10, dir.file("t.dem"), &s);
    ASSERT_EQ(b.WriteDem(), 1);
    EXPECT_EQ(Slice(qzntest::ReadFileBytes(dir.file("t.dem")), 0, 144),
              k.field + std::string(144 - k.field.size(), ' '));
    if (k.lost.empty())
      EXPECT_TRUE(ui.Texts().empty()) << ::testing::PrintToString(ui.Texts());
    else
      EXPECT_EQ(ui.Texts(), std::vector<std::string>{std::string(res::text::kDemLosesCharacters) + "\n" + k.lost});
    if (&k == &cases[0]) EXPECT_EQ(GdalRead(dir.file("t.dem")).driver, "USGSDEM");
  }
}

TEST(UsgsDemWrite, GdalReadsTheIntegerElevationsAndVoids) {
  QZN_REQUIRE_PYTHON_MODULES("numpy", "osgeo.gdal");
  qzntest::TempDir dir;
  CQznDoc doc;
  SetExtent(doc, 0, 0, 120, 90);  // heights beyond the right edge, as above
  AddLine(doc, 1250.75f, {{120, 5}, {125, 60}, {121, 90}});
  AddLine(doc, -35.5f, {{123, 88}, {122, 40}});
  AddPoint(doc, 124, 70, 1400.2f);
  // A cell size that divides neither side: the last column and row lie
  // inside the extent, and the corners written are theirs.
  CDemBuilder b(&doc.m_lines, &doc, 7, dir.file("t.dem"));
  ASSERT_EQ(b.WriteDem(), 1);
  ASSERT_EQ(b.GetColumns(), 18);
  ASSERT_EQ(b.GetRows(), 13);
  const GdalRaster g = GdalRead(dir.file("t.dem"));
  EXPECT_EQ(g.driver, "USGSDEM");
  // Profiles are the grid's columns from the south: GDAL's rows, counted
  // from the bottom, are the grid's rows from the bottom.
  ASSERT_EQ(g.columns, b.GetColumns());
  ASSERT_EQ(static_cast<int>(g.values.size()), b.GetRows());
  int voids = 0;
  for (int r = 0; r < b.GetRows(); ++r)
    for (int c = 0; c < b.GetColumns(); ++c) {
      const double gdal = g.values[g.values.size() - 1 - static_cast<std::size_t>(b.GetRows() - 1 - r)][c];
      const float v = b.GetCell(c, r);
      if (std::isnan(v)) {
        ++voids;
        EXPECT_EQ(gdal, -32767.0) << c << "," << r;
      } else {
        EXPECT_EQ(gdal, std::round(static_cast<double>(v))) << c << "," << r;
      }
    }
  EXPECT_EQ(voids, b.GetRows());
}

// The DEM of a workspace reads in GDAL where its grid lies: every node's
// height at the node, rounded to the nearest unit, for a scan of 2 m pixels
// under a world file (also turned by 30 degrees) and for a workspace
// without a georeference. The file's planimetric reference system is 0,
// whose corners and profile starts GDAL takes for arc-seconds: it puts the
// grid at the coordinates over 3600, as degrees.
TEST(UsgsDemWrite, GdalReadsEveryNodeWhereItsGridPutsIt) {
  QZN_REQUIRE_PROGRAM("gdalinfo");
  QZN_REQUIRE_PROGRAM("gdallocationinfo");
  const double turn = 30 * M_PI / 180;
  const struct {
    const char* what;
    double a, b, d, e;  // the world file's terms; a = 0: no georeference
    double cell;
  } cases[] = {
      {"world file, 2 m pixels", 2, 0, 0, -2, 10},
      {"world file turned 30 degrees", 2 * std::cos(turn), 2 * std::sin(turn), 2 * std::sin(turn), -2 * std::cos(turn), 10},
      {"no georeference", 0, 0, 0, 0, 5},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    qzntest::TempDir dir;
    CScriptedHost quiet;
    CHostScope scope(&quiet);
    CQznDoc doc;
    SetExtent(doc, 0, 0, 199, 149);
    if (k.a != 0) {
      doc.m_tfw.m_A = k.a, doc.m_tfw.m_B = k.b, doc.m_tfw.m_C = 500001.0;
      doc.m_tfw.m_D = k.d, doc.m_tfw.m_E = k.e, doc.m_tfw.m_F = 4000299.0;
      doc.m_tfw.m_nTerms = 3;
    }
    // Three nested squares, and a spot height just under a whole number
    // that truncation took a metre off.
    AddLine(doc, 10, {{20, 20}, {180, 20}, {180, 130}, {20, 130}, {20, 20}});
    AddLine(doc, 20, {{50, 40}, {150, 40}, {150, 110}, {50, 110}, {50, 40}});
    AddLine(doc, 30, {{90, 65}, {110, 65}, {110, 85}, {90, 85}, {90, 65}});
    AddPoint(doc, 100, 75, 1699.9999f);
    CDemBuilder b(&doc.m_lines, &doc, k.cell, dir.file("g.dem"));
    ASSERT_EQ(b.WriteDem(), 1) << b.GetErrorText();
    const qzn::CGridPlane& plane = b.GetPlane();

    const GdalInfo info = GdalInfoOf(dir.file("g.dem"));
    ASSERT_EQ(info.columns, b.GetColumns());
    ASSERT_EQ(info.rows, b.GetRows());
    EXPECT_NEAR(info.originX * 3600, plane.west - k.cell / 2, 1e-6);
    EXPECT_NEAR(info.originY * 3600, plane.north + k.cell / 2, 1e-6);
    EXPECT_NEAR(info.pixelX * 3600, k.cell, 1e-9);
    EXPECT_NEAR(info.pixelY * 3600, -k.cell, 1e-9);

    std::vector<std::pair<double, double>> at;
    for (int r = 0; r < b.GetRows(); ++r)
      for (int c = 0; c < b.GetColumns(); ++c)
        at.emplace_back((plane.west + c * k.cell) / 3600, (plane.north - r * k.cell) / 3600);
    const std::vector<double> read = terraintest::GdalValuesAt(dir.file("g.dem"), at, dir);
    int heights = 0, apart = 0, spot = 0;
    for (int r = 0; r < b.GetRows(); ++r)
      for (int c = 0; c < b.GetColumns(); ++c) {
        const double gdal = read[static_cast<std::size_t>(r * b.GetColumns() + c)];
        const float v = b.GetCell(c, r);
        if (std::isnan(v)) {
          apart += gdal != -32767.0;
          continue;
        }
        ++heights;
        apart += !(std::fabs(gdal - v) <= 0.5);
        if (v == 1699.9999f) spot += gdal == 1700.0;
      }
    EXPECT_GT(heights, b.GetColumns() * b.GetRows() / 2);
    EXPECT_EQ(apart, 0) << "of " << b.GetColumns() * b.GetRows() << " nodes";
    if (k.b == 0) {
      EXPECT_EQ(spot, 1);  // the point lies on a node
    }
  }
}

// ---------------------------------------------------------------------------
// USGS DEM, read

namespace {

std::string Right(const std::string& s, std::size_t width) {
  return s.size() >= width ? s : std::string(width - s.size(), ' ') + s;
}

// A DEM laid out by hand: type A, then the profiles in 1024-byte records.
struct DemSpec {
  std::string name = "HAND MADE";
  std::string resolutionX = "1.00000E+01";
  std::string resolutionY = "1.0";
  std::string resolutionZ = "1.0";
  std::string corners[8] = {"0.0", "0.0", "0.0", "0.0", "0.0", "0.0", "0.0", "0.0"};
  std::vector<std::vector<int>> profiles;
  long long declaredProfiles = -1;  // the count in the header, when not the real one
  int perColumn = 1;                // n of each profile
  std::vector<std::pair<std::string, std::string>> starts;  // first points; none: (0.0, 0.0)
  std::vector<std::string> datums;                          // local datums; none: 0.0
};

std::string MakeDem(const DemSpec& d) {
  std::string a = d.name + std::string(144 - d.name.size(), ' ');
  a += "     3     1     0     0";
  for (int i = 0; i < 15; ++i) a += Right("0.0", 24);
  a += "     2     2     4";
  for (const std::string& c : d.corners) a += Right(c, 24);
  a += Right("-1.0", 24) + Right("1.0", 24) + Right("0.0", 24) + "     0";
  a += Right(d.resolutionX, 12) + Right(d.resolutionY, 12) + Right(d.resolutionZ, 12) + "     1";
  a += Right(std::to_string(d.declaredProfiles >= 0 ? d.declaredProfiles : static_cast<long long>(d.profiles.size())),
             6);
  a += std::string(51, ' ');
  a.resize(1024, ' ');
  for (std::size_t f = 0; f < d.profiles.size(); ++f) {
    const auto& e = d.profiles[f];
    std::string p = "     1" + Right(std::to_string(f + 1), 6) +
                    Right(std::to_string(e.size() / static_cast<std::size_t>(d.perColumn)), 6) +
                    Right(std::to_string(d.perColumn), 6);
    p += f < d.starts.size() ? Right(d.starts[f].first, 24) + Right(d.starts[f].second, 24) : Right("0.0", 24) + Right("0.0", 24);
    p += Right(f < d.datums.size() ? d.datums[f] : "0.0", 24) + Right("0.0", 24) + Right("0.0", 24);
    std::size_t inRecord = 0, capacity = 146;
    for (int v : e) {
      p += Right(std::to_string(v), 6);
      if (++inRecord == capacity) p += "    ", inRecord = 0, capacity = 170;
    }
    if (inRecord) p += std::string((capacity - inRecord) * 6 + 4, ' ');
    a += p;
  }
  return a;
}

bool ReadDem(const std::string& bytes, CElevationGrid& g, qzn::CGridReadStatus& status) {
  qzntest::TempDir dir;
  qzntest::WriteFileText(dir.file("a.dem"), bytes);
  status = {};
  return qzn::ReadUsgsDemFile(dir.file("a.dem"), g, status);
}

}  // namespace

TEST(UsgsDemRead, ProfilesBecomeColumnsFromTheSouthAndTheHeaderIsShown) {
  DemSpec d;
  d.profiles = {{1, 2, 3}, {4, -32767, 6}};
  d.corners[6] = "   1.234500000000000D+03";  // Fortran exponents, as GDAL writes them
  d.corners[7] = "5.5E+01";
  d.resolutionX = "3.000000D+01";
  CElevationGrid g;
  qzn::CGridReadStatus error;
  ASSERT_TRUE(ReadDem(MakeDem(d), g, error)) << error.error;
  // Two profiles west to east, each from the south: rows from the north.
  EXPECT_EQ(g.rows, 3);
  EXPECT_EQ(g.columns, 2);
  EXPECT_EQ(g.cellSize, 30.0f);
  EXPECT_EQ(g.lowerLeftX, 1234.5f);
  EXPECT_EQ(g.lowerLeftY, 55.0f);
  EXPECT_EQ(g.heights, (std::vector<float>{3, 6, 2, 0, 1, 4}));
  EXPECT_EQ(g.missing, (std::vector<std::uint8_t>{0, 0, 0, 1, 0, 0}));  // the void
  EXPECT_EQ(
      error.info,
      "方庭命名区: HAND MADE\n单位代码 (地面平面坐标): 2\n单位代码 (仰角坐标): 2\n地面坐标的 4 交角 DEM: (平面度) \n"
      "  0.0000  0.0000\n  0.0000  0.0000\n  0.0000  0.0000\n  55.0000  1234.5000\n"
      "最小仰角: -1.000000\n最大仰角: 1.000000\n");
}

// Profiles with first points: each starts on the row its point lies on
// (rows of the y resolution under the corners' north edge, rounded as GDAL
// rounds: half a row up, then toward zero), elevations beyond the corners'
// north and south edges are dropped and cells no profile reaches are
// missing. GDAL reads the file alike.
TEST(UsgsDemRead, ProfilesArePlacedByTheirFirstPoints) {
  DemSpec d;
  d.resolutionY = "1.00000E+01";
  // South-west, north-west, north-east, south-east: 5 rows of 10.
  const char* corners[8] = {"100.0", "1000.0", "100.0", "1040.0", "120.0", "1040.0", "120.0", "1000.0"};
  std::copy(corners, corners + 8, d.corners);
  d.profiles = {{1, 2, 3, 4}, {5, 6, 7}, {8, -32767, 9}};
  // Row 2; row -1 (-1.7 + 0.5 toward zero), its first elevation south of
  // the grid; row 0 (0.49 + 0.5).
  d.starts = {{"100.0", "1020.0"}, {"110.0", "983.0"}, {"120.0", "1004.9"}};
  qzntest::TempDir dir;
  qzntest::WriteFileText(dir.file("p.dem"), MakeDem(d));
  CElevationGrid g;
  qzn::CGridReadStatus status;
  ASSERT_TRUE(qzn::ReadUsgsDemFile(dir.file("p.dem"), g, status)) << status.error;
  ASSERT_EQ(g.columns, 3);
  ASSERT_EQ(g.rows, 5);
  EXPECT_EQ(g.originX, 100.0);
  EXPECT_EQ(g.originY, 1000.0);
  constexpr float M = -1;  // missing
  const std::vector<float> want = {3, M, M,  // north: 4 of the first profile beyond the edge
                                   2, M, M,  //
                                   1, M, 9,  //
                                   M, 7, M,  // the void
                                   M, 6, 8};
  for (std::size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(g.missing[i] != 0, want[i] == M) << i;
    if (want[i] != M) {
      EXPECT_EQ(g.heights[i], want[i]) << i;
    }
  }
  QZN_REQUIRE_PYTHON_MODULES("numpy", "osgeo.gdal");
  const GdalRaster ref = GdalRead(dir.file("p.dem"));
  ASSERT_EQ(ref.columns, 3);
  ASSERT_EQ(ref.values.size(), 5u);
  for (std::size_t i = 0; i < want.size(); ++i)
    EXPECT_EQ(ref.values[i / 3][i % 3], want[i] == M ? -32767.0 : want[i]) << i;
}

TEST(UsgsDemRead, LargeDemsKeepEveryFifthProfileAndElevation) {
  // 600 elevations a profile give 120 cells a column; 601 give 121, the
  // last one in its own row rather than the next column's first cell.
  struct Case {
    int elevations, profiles, rows, columns;
  };
  for (Case k : {Case{600, 6, 120, 2}, Case{601, 6, 121, 2}, Case{3, 501, 1, 101}}) {
    DemSpec d;
    for (int f = 0; f < k.profiles; ++f) {
      d.profiles.emplace_back();
      for (int i = 0; i < k.elevations; ++i) d.profiles.back().push_back(f * 1000 + i);
    }
    CElevationGrid g;
    qzn::CGridReadStatus error;
    ASSERT_TRUE(ReadDem(MakeDem(d), g, error)) << error.error;
    ASSERT_EQ(g.rows, k.rows) << k.elevations;
    ASSERT_EQ(g.columns, k.columns) << k.elevations;
    EXPECT_EQ(g.cellSize, 50.0f);  // five times the resolution
    for (int r = 0; r < g.rows; ++r)
      for (int c = 0; c < g.columns; ++c)
        EXPECT_EQ(g.heights[static_cast<std::size_t>(r * g.columns + c)],
                  static_cast<float>(c * 5000 + (g.rows - 1 - r) * 5))
            << k.elevations << ": " << r << "," << c;
  }
}

TEST(UsgsDemRead, CellSizeFromTheCornersWhenTheResolutionIsZero) {
  struct Case {
    int profiles;
    float cellSize;
  };
  for (Case k : {Case{3, 25.0f}, Case{1, 1.0f}}) {  // one profile: no spacing to divide
    DemSpec d;
    d.resolutionX = "0.0";
    d.corners[0] = "100.0";
    d.corners[6] = "150.0";
    d.profiles.assign(static_cast<std::size_t>(k.profiles), {1, 2});
    CElevationGrid g;
    qzn::CGridReadStatus error;
    ASSERT_TRUE(ReadDem(MakeDem(d), g, error)) << error.error;
    EXPECT_EQ(g.cellSize, k.cellSize) << k.profiles;
  }
}

TEST(UsgsDemRead, DamagedFilesFail) {
  DemSpec good;
  good.profiles = {std::vector<int>(200, 5), std::vector<int>(200, 6)};
  const std::string full = MakeDem(good);
  // The last elevation of the second profile ends at 1024 + 2048 + 144 + 200 * 6 + 4.
  const std::size_t lastEnd = 1024 + 2048 + 144 + 200 * 6 + 4;
  CElevationGrid g;
  qzn::CGridReadStatus error;
  ASSERT_TRUE(ReadDem(full, g, error)) << error.error;
  ASSERT_TRUE(ReadDem(full.substr(0, lastEnd), g, error)) << "cut in the padding: " << error.error;

  DemSpec many = good;
  many.declaredProfiles = 99999;
  DemSpec long1 = good;
  long1.profiles[1] = std::vector<int>(200, 7);
  std::string longHeader = MakeDem(long1);
  longHeader.replace(1024 + 2048 + 12, 6, "999999");  // m of the second profile
  std::string garbage = full;
  garbage.replace(1024 + 144 + 6 * 10, 6, "  x5  ");
  // Placed profiles under corners a trillion rows apart, or without a y
  // resolution to count rows by.
  DemSpec far = good;
  far.starts = {{"0.0", "5.0"}, {"10.0", "5.0"}};
  far.corners[3] = far.corners[5] = "1.0E+12";
  DemSpec noRows = good;
  noRows.starts = far.starts;
  noRows.resolutionY = "0.0";
  DemSpec hugeRows = noRows;
  hugeRows.resolutionY = "1.0E+39";
  // Placed profiles whose z resolution or datum is no number or negative,
  // or whose heights it takes beyond the float range.
  DemSpec placed = good;
  placed.starts = {{"0.0", "0.0"}, {"10.0", "0.0"}};
  placed.corners[3] = placed.corners[5] = "199.0";
  ASSERT_TRUE(ReadDem(MakeDem(placed), g, error)) << error.error;
  auto withZ = [&](const char* z, std::vector<std::string> datums = {}) {
    DemSpec d = placed;
    d.resolutionZ = z;
    d.datums = std::move(datums);
    return MakeDem(d);
  };
  const std::pair<const char*, std::string> cases[] = {
      {"cut inside the last profile", full.substr(0, lastEnd - 5)},
      {"cut inside the first profile", full.substr(0, 1024 + 500)},
      {"cut inside the type A record", full.substr(0, 700)},
      {"more profiles than the file holds", MakeDem(many)},
      {"a profile longer than the file", longHeader},
      {"an elevation that is no number", garbage},
      {"no profiles", MakeDem(DemSpec{})},
      {"corners a trillion rows apart", MakeDem(far)},
      {"first points without a y resolution", MakeDem(noRows)},
      {"a y resolution beyond the float range", MakeDem(hugeRows)},
      {"a negative z resolution", withZ("-1.0E-01")},
      {"a z resolution that is no number", withZ("1.0 m")},
      {"a z resolution beyond the double range", withZ("1.0D+999")},
      {"a datum that is no number", withZ("1.0", {"", "x"})},
      {"heights beyond the float range by the z resolution", withZ("1.0E+38")},
      {"heights beyond the float range by a datum", withZ("1.0", {"0.0", "-1.0D+300"})},
      {"empty", ""},
  };
  for (const auto& [what, bytes] : cases) {
    g = CElevationGrid{};
    g.columns = 77;
    error = {};
    EXPECT_FALSE(ReadDem(bytes, g, error)) << what;
    EXPECT_FALSE(error.error.empty()) << what;
    EXPECT_EQ(g.columns, 77) << what;
  }

  // A profile whose first point lies far beyond the grid reaches no cell;
  // the others read.
  for (const char* y : {"1.0D+300", "-1.0E+300", "2.5E+15"}) {
    DemSpec lost = good;
    lost.corners[3] = lost.corners[5] = "199.0";
    lost.starts = {{"0.0", y}, {"10.0", "0.0"}};
    ASSERT_TRUE(ReadDem(MakeDem(lost), g, error)) << y << ": " << error.error;
    ASSERT_EQ(g.rows, 200) << y;
    for (int r = 0; r < g.rows; ++r) {
      EXPECT_TRUE(g.missing[static_cast<std::size_t>(r * 2)]) << y << " " << r;
      EXPECT_EQ(g.heights[static_cast<std::size_t>(r * 2 + 1)], 6.0f) << y << " " << r;
    }
  }
}

TEST(UsgsDemRead, RoundTripAndGdalsDemsReadWithGdalsValues) {
  // Our own file: the grid the builder wrote comes back cell for cell.
  {
    qzntest::TempDir dir;
    CQznDoc doc;
    SampleEveryCell(doc, 4, 3, [](int c, int r) { return c * 100.0f - r * 7.5f; });
    CDemBuilder b(&doc.m_lines, &doc, 10, dir.file("t.dem"));
    ASSERT_EQ(b.WriteDem(), 1);
    CElevationGrid g;
    qzn::CGridReadStatus error;
    ASSERT_TRUE(qzn::ReadUsgsDemFile(dir.file("t.dem"), g, error)) << error.error;
    ASSERT_EQ(g.rows, 3);
    ASSERT_EQ(g.columns, 4);
    EXPECT_EQ(g.cellSize, 10.0f);
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 4; ++c)
        EXPECT_EQ(g.heights[static_cast<std::size_t>(r * 4 + c)], std::round(b.GetCell(c, r))) << c << "," << r;
  }
  QZN_REQUIRE_PROGRAM("gdal_translate");
  QZN_REQUIRE_PYTHON_MODULES("numpy", "osgeo.gdal");
  qzntest::TempDir dir;
  ASSERT_TRUE(GdalTranslated(dir.file("g.dem"), "USGSDEM", "9 7 3 dem"));
  const GdalRaster ref = GdalRead(dir.file("g.dem"));
  CElevationGrid g;
  qzn::CGridReadStatus error;
  ASSERT_TRUE(qzn::ReadUsgsDemFile(dir.file("g.dem"), g, error)) << error.error;
  ASSERT_EQ(g.columns, ref.columns);  // a profile per GDAL column
  ASSERT_LE(g.rows, static_cast<int>(ref.values.size()));
  EXPECT_EQ(g.cellSize, 30.0f);
  int voids = 0;
  // GDAL's rows counted from the bottom are ours counted from the bottom.
  for (int f = 0; f < g.columns; ++f)
    for (int i = 0; i < g.rows; ++i) {
      const double v = ref.values[ref.values.size() - 1 - static_cast<std::size_t>(i)][static_cast<std::size_t>(f)];
      const std::size_t k = static_cast<std::size_t>((g.rows - 1 - i) * g.columns + f);
      if (v == -32767.0) {
        ++voids;
        EXPECT_TRUE(g.missing[k]) << f << "," << i;
      } else {
        EXPECT_FALSE(g.missing[k]) << f << "," << i;
        EXPECT_EQ(g.heights[k], static_cast<float>(v)) << f << "," << i;
      }
    }
  EXPECT_GT(voids, 0);
}

namespace {

// A DEM grid read here against what gdallocationinfo reads at each of its
// nodes: the nodes holding a height, and those where the two differ (a
// missing node is GDAL's void -32767, a height GDAL's float exactly, which
// gdallocationinfo prints to 15 digits).
struct DemAgainstGdal {
  int heights = 0, apart = 0;
  std::vector<double> gdal;  // GDAL's value at each node, north row first
};

DemAgainstGdal CompareWithGdal(const std::string& path, const CElevationGrid& g) {
  qzntest::TempDir dir;
  std::vector<std::pair<double, double>> at;
  for (int r = 0; r < g.rows; ++r)
    for (int c = 0; c < g.columns; ++c)
      at.emplace_back(g.originX + c * g.spacing, g.originY + (g.rows - 1 - r) * g.rowSpacing);
  DemAgainstGdal out;
  out.gdal = terraintest::GdalValuesAt(path, at, dir);
  for (std::size_t i = 0; i < at.size(); ++i) {
    if (g.missing[i]) {
      out.apart += out.gdal[i] != -32767.0;
    } else {
      ++out.heights;
      out.apart += static_cast<float>(out.gdal[i]) != g.heights[i];
    }
  }
  return out;
}

}  // namespace

// A quadrangle DEM of GDAL's tests whose profiles start on rows of their
// own (8, 132 and 256 elevations ending on one row in the north): each
// profile is placed by its first point, as GDAL places it. The grid is
// GDAL's, every height lies where gdallocationinfo finds it, and the cells
// no profile reaches are the ones GDAL finds void.
TEST(UsgsDemRead, ProfilesStartWhereTheirFirstPointsSayAsGdalReadsThem) {
  QZN_REQUIRE_PROGRAM("gdalinfo");
  QZN_REQUIRE_PROGRAM("gdallocationinfo");
  const std::string path = qzntest::SourcePath("tests/fixtures/usgs-dem/usgsdem_with_extra_values_at_end_of_profile.dem");
  CElevationGrid g;
  qzn::CGridReadStatus status;
  ASSERT_TRUE(qzn::ReadUsgsDemFile(path, g, status)) << status.error;
  const GdalInfo info = GdalInfoOf(path);
  EXPECT_EQ(g.columns, info.columns);
  EXPECT_EQ(g.rows, info.rows);
  EXPECT_EQ(g.spacing, 30.0);

  const DemAgainstGdal cmp = CompareWithGdal(path, g);
  EXPECT_EQ(cmp.heights, 8 + 132 + 256);
  EXPECT_EQ(cmp.apart, 0) << "of " << g.heights.size() << " cells";
}

// A DEM whose rows lie closer than its profiles, as GDAL writes a grid of
// 30 x 10 m cells (the 1-degree DEMs of high latitudes have cells of 6 by 3
// arc-seconds): every height lies where gdallocationinfo finds it, its
// row's own northing, and the 3D view's pick names that point, though the
// view draws the cells square.
TEST(UsgsDemRead, RowsCloserThanTheProfilesLieWhereGdalPutsThem) {
  QZN_REQUIRE_PROGRAM("gdal_translate");
  QZN_REQUIRE_PROGRAM("gdallocationinfo");
  qzntest::TempDir dir;
  std::string asc = "ncols 5\nnrows 7\nxllcorner 500000\nyllcorner 4099930\ndx 30\ndy 10\nNODATA_value -32767\n";
  for (int r = 0; r < 7; ++r) {
    for (int c = 0; c < 5; ++c) asc += std::to_string(r == 3 && c == 2 ? -32767 : 100 * r + 7 * c - 50) + " ";
    asc += "\n";
  }
  qzntest::WriteFileText(dir.file("h.asc"), asc);
  const std::string path = dir.file("rows.dem");
  std::string out;
  ASSERT_EQ(qzntest::RunCommand("gdal_translate -q -of USGSDEM -a_srs EPSG:32610 '" + dir.file("h.asc") + "' '" +
                                    path + "' 2>&1",
                                &out),
            0)
      << out;
  const GdalInfo info = GdalInfoOf(path);
  ASSERT_EQ(info.pixelY, -10.0);
  CElevationGrid g;
  qzn::CGridReadStatus status;
  ASSERT_TRUE(qzn::ReadUsgsDemFile(path, g, status)) << status.error;
  ASSERT_EQ(g.columns, info.columns);
  ASSERT_EQ(g.rows, info.rows);
  EXPECT_EQ(g.spacing, 30.0);
  EXPECT_EQ(g.rowSpacing, 10.0);
  const DemAgainstGdal cmp = CompareWithGdal(path, g);
  EXPECT_EQ(cmp.heights, 34);
  EXPECT_EQ(cmp.apart, 0) << "of " << g.heights.size() << " cells";

  CScriptedHost ui;
  CHostScope scope(&ui);
  COpenGLDoc doc;
  ASSERT_EQ(doc.OnOpenDocument(path), 1) << doc.GetErrorText();
  const float cell = doc.m_fCellSize;
  int apart = 0;
  for (int r = 0; r < g.rows; ++r)
    for (int c = 0; c < g.columns; ++c) {
      double x = 0, y = 0;
      doc.ModelToFile((c - g.columns / 2) * cell, (r - g.rows / 2) * cell, cell, x, y);
      // The node's centre in GDAL's geotransform.
      apart += std::fabs(x - (info.originX + (c + 0.5) * info.pixelX)) > 1e-6 ||
               std::fabs(y - (info.originY + (r + 0.5) * info.pixelY)) > 1e-6;
    }
  EXPECT_EQ(apart, 0) << "of " << g.heights.size() << " nodes";
}

// A DEM written by GDAL with a z resolution of 0.1 (elevations stored in
// tenths), each profile then given a local datum of its own (one left
// blank, as 0): every height is the stored value x 0.1 + the datum, where
// gdallocationinfo reads it, and the void stays void under its datum. The
// 3D document shows those heights: its range is theirs and the pick gives
// GDAL's height at every node.
TEST(UsgsDemRead, HeightsAreTheStoredValueTimesTheZResolutionPlusTheDatum) {
  QZN_REQUIRE_PROGRAM("gdal_translate");
  QZN_REQUIRE_PROGRAM("gdallocationinfo");
  qzntest::TempDir dir;
  // The integers GDAL stores, 4 profiles of 3 elevations.
  qzntest::WriteFileText(dir.file("h.asc"),
                         "ncols 4\nnrows 3\nxllcorner 500000\nyllcorner 4100000\ncellsize 30\nNODATA_value -32767\n"
                         "1234 5678 -321 10005\n777 -32767 101 25\n0 5 9996 333\n");
  const std::string path = dir.file("z.dem");
  std::string out;
  ASSERT_EQ(qzntest::RunCommand("gdal_translate -q -of USGSDEM -a_srs EPSG:32610 -co ZRESOLUTION=0.1 '" +
                                    dir.file("h.asc") + "' '" + path + "' 2>&1",
                                &out),
            0)
      << out;
  std::string bytes = qzntest::ReadFileText(path);
  ASSERT_EQ(bytes.size(), 5u * 1024u);
  ASSERT_EQ(bytes.substr(840, 12), "1.000000D-01");  // the z resolution
  // Each profile fills one record; its datum is the third real of its header.
  const char* datums[] = {"1.255000000000000D+02", "-3.0E+01", "", "1.0E+03"};
  for (std::size_t p = 0; p < 4; ++p) bytes.replace(1024 * (p + 1) + 72, 24, Right(datums[p], 24));
  qzntest::WriteFileText(path, bytes);

  CElevationGrid g;
  qzn::CGridReadStatus status;
  ASSERT_TRUE(qzn::ReadUsgsDemFile(path, g, status)) << status.error;
  ASSERT_EQ(g.columns, 4);
  ASSERT_EQ(g.rows, 4);  // GDAL widens the corners by a row to the north, all void
  const DemAgainstGdal cmp = CompareWithGdal(path, g);
  EXPECT_EQ(cmp.heights, 11);
  EXPECT_EQ(cmp.apart, 0) << "of " << g.heights.size() << " cells";
  // What the file means, whatever GDAL reads: the north-west, north-east
  // and the blank datum's south nodes, and the void.
  EXPECT_EQ(g.heights[4], static_cast<float>(1234 * 0.1 + 125.5));
  EXPECT_EQ(g.heights[7], static_cast<float>(10005 * 0.1 + 1000.0));
  EXPECT_EQ(g.heights[14], static_cast<float>(9996 * 0.1));
  EXPECT_TRUE(g.missing[9]);

  CScriptedHost ui;
  CHostScope scope(&ui);
  COpenGLDoc doc;
  ASSERT_EQ(doc.OnOpenDocument(path), 1) << doc.GetErrorText();
  EXPECT_EQ(doc.m_fHeightRange, static_cast<float>(10005 * 0.1 + 1000.0) - static_cast<float>(-321 * 0.1));
  const float cell = doc.m_fCellSize;
  for (int r = 0; r < g.rows; ++r)
    for (int c = 0; c < g.columns; ++c) {
      const std::size_t i = static_cast<std::size_t>(r * g.columns + c);
      if (!g.missing[i]) {
        EXPECT_NEAR(doc.FileHeightAt((c - g.columns / 2) * cell, (r - g.rows / 2) * cell, cell), cmp.gdal[i], 1e-3)
            << c << "," << r;
      }
    }
}

// The z resolution and the datums of hand-made DEMs: a blank or zero z
// resolution gives no scale (the elevations as stored); DEMs whose profiles
// all start at (0, 0), this program's of before, wrote the cell size there
// and read their elevations as stored, as they always did (a datum, 0 in
// all of them, still counts). Voids stay void under a datum.
TEST(UsgsDemRead, ZResolutionAndDatumsOfHandMadeDems) {
  constexpr float M = -1;  // missing
  struct Case {
    const char* what;
    bool placed;
    const char* resolutionZ;
    std::vector<std::string> datums;
    std::vector<float> want;  // north row first
  };
  const Case cases[] = {
      {"tenths and datums", true, "1.000000D-01", {"1.0D+02", "-5.5"}, {102.5f, -1.5f, M, -5.2f, 101, -6.2f}},
      {"a blank z resolution", true, "", {"1.0D+02", "-5.5"}, {125, 34.5f, M, -2.5f, 110, -12.5f}},
      {"a zero z resolution", true, "0.0", {"", ""}, {25, 40, M, 3, 10, -7}},
      {"before: the cell size as z resolution", false, "1.00000E+01", {}, {25, 40, M, 3, 10, -7}},
      {"before, with a datum", false, "1.00000E+01", {"7.0", ""}, {32, 40, M, 3, 17, -7}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    DemSpec d;
    d.resolutionZ = k.resolutionZ;
    d.datums = k.datums;
    d.profiles = {{10, -32767, 25}, {-7, 3, 40}};
    if (k.placed) {
      d.corners[3] = d.corners[5] = "2.0";  // three rows, at y 0, 1 and 2
      d.starts = {{"0.0", "0.0"}, {"10.0", "0.0"}};
    }
    CElevationGrid g;
    qzn::CGridReadStatus status;
    ASSERT_TRUE(ReadDem(MakeDem(d), g, status)) << status.error;
    ASSERT_EQ(g.rows, 3);
    ASSERT_EQ(g.columns, 2);
    for (std::size_t i = 0; i < k.want.size(); ++i) {
      EXPECT_EQ(g.missing[i] != 0, k.want[i] == M) << i;
      if (k.want[i] != M) {
        EXPECT_FLOAT_EQ(g.heights[i], k.want[i]) << i;
      }
    }
  }
}

// ---------------------------------------------------------------------------
// ESRI ASCII grids as GDAL, QGIS and ArcGIS write them (".asc")

namespace {

// GDAL's reading of an ESRI grid: its size, the geotransform's origin and
// pixel size, and every value, north row first (NaN for NODATA).
struct GdalGrid : GdalInfo {
  std::vector<double> values;
};

GdalGrid GdalReadGrid(const std::string& path, const qzntest::TempDir& dir) {
  GdalGrid g;
  static_cast<GdalInfo&>(g) = GdalInfoOf(path);
  {
    std::ofstream cells(dir.file("cells.txt"));
    for (int r = 0; r < g.rows; ++r)
      for (int c = 0; c < g.columns; ++c) cells << c << ' ' << r << '\n';
  }
  std::string read;
  EXPECT_EQ(
      qzntest::RunCommand("gdallocationinfo -valonly '" + path + "' < '" + dir.file("cells.txt") + "' 2>&1", &read), 0);
  std::istringstream in(read);
  std::string line;
  while (std::getline(in, line)) {
    char* end = nullptr;
    const double v = std::strtod(line.c_str(), &end);
    EXPECT_NE(end, line.c_str()) << line;
    g.values.push_back(v);
  }
  return g;
}

}  // namespace

// GDAL's own AAIGrid file (no NODATA line), and the forms of the header and
// values that GDAL reads alike: keywords in any case, the lower-left cell's
// middle instead of its corner, values split by several blanks and over
// lines, a NODATA line. The reader gives GDAL's size, origin and values.
TEST(AsciiGridRead, AscGridsReadAsGdalReadsThem) {
  QZN_REQUIRE_PROGRAM("gdalinfo");
  QZN_REQUIRE_PROGRAM("gdallocationinfo");
  const std::string original = qzntest::ReadFileText(qzntest::SourcePath("tests/fixtures/esri-grid-asc/hill.asc"));
  const std::size_t valuesAt = original.find("\n 1") + 1;
  const std::string header = original.substr(0, valuesAt), values = original.substr(valuesAt);
  auto replace = [](std::string s, const std::string& from, const std::string& to) {
    for (std::size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
      s.replace(at, from.size(), to);
    return s;
  };
  // Values 3 blanks apart, 7 to a line, the rows' ends lost.
  std::string spread;
  {
    std::istringstream in(values);
    std::string v;
    for (int i = 0; in >> v; ++i) spread += v + (i % 7 == 6 ? "\r\n" : "   ");
  }
  const struct {
    const char* what;
    std::string text;
  } cases[] = {
      {"as GDAL wrote it", original},
      {"keywords in capitals, CR LF", replace(replace(replace(replace(replace(header, "ncols", "NCOLS"), "nrows", "NROWS"),
                                                                      "xllcorner", "XLLCORNER"),
                                                              "yllcorner", "YLLCorner"),
                                                      "\n", "\r\n") +
                                              values},
      {"cell middles", replace(replace(header, "xllcorner    500000.", "xllcenter    500005."),
                               "yllcorner    4000000.", "yllcenter    4000005.") +
                           values},
      {"values spread", header + spread},
      {"a NODATA line", header + "NODATA_value  100.009\n" + values},
      {"dx and dy for cellsize", replace(header, "cellsize     10.000000000000", "DX 10.000000000000\ndy 10") + values},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    qzntest::TempDir dir;
    const std::string path = dir.file("hill.asc");
    qzntest::WriteFileText(path, k.text);
    const GdalGrid ref = GdalReadGrid(path, dir);
    ASSERT_EQ(ref.columns, 80);
    ASSERT_EQ(ref.values.size(), 80u * 60u);
    CElevationGrid g;
    qzn::CGridReadStatus status;
    ASSERT_TRUE(qzn::ReadAsciiGridFile(path, g, status)) << status.error;
    ASSERT_EQ(g.columns, ref.columns);
    ASSERT_EQ(g.rows, ref.rows);
    EXPECT_EQ(g.spacing, ref.pixelX);
    EXPECT_EQ(-g.spacing, ref.pixelY);
    // The south-west cell's middle.
    EXPECT_DOUBLE_EQ(g.originX, ref.originX + ref.pixelX / 2);
    EXPECT_DOUBLE_EQ(g.originY, ref.originY + ref.pixelY * (ref.rows - 0.5));
    int missing = 0;
    for (std::size_t i = 0; i < ref.values.size(); ++i) {
      // gdallocationinfo prints a NODATA cell's value as stored.
      const bool hole = k.what == std::string("a NODATA line") && static_cast<float>(ref.values[i]) == 100.009f;
      EXPECT_EQ(g.missing[i] != 0, hole) << i;
      missing += hole;
      if (!hole) {
        EXPECT_EQ(g.heights[i], static_cast<float>(ref.values[i])) << i;
      }
    }
    if (k.what == std::string("a NODATA line")) {
      EXPECT_GT(missing, 0);
    }
  }
}
