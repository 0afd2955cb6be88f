// Shapefile export: the byte layout, the table rows, and the files as pyshp,
// dbfread (code page 936) and OGR read them.
#include <gtest/gtest.h>

#include <filesystem>

#include "formats/shapefile.h"
#include "platform/textfile.h"
#include "resources/messages_formats.h"
#include "tests/formats/export_test_util.h"

namespace {

using namespace qzn;

using exporttest::ExportTest;
using qzn::CShapeFile;
using qzn::MapTransform;
using qzn::WriteResult;

// Reads four bytes at the offset as one big-endian signed 32-bit value, the byte order of the
// shapefile header's file code and file length; the bytes 00 00 27 0A give 9994.
std::int32_t BigEndian(const std::vector<std::uint8_t>& b, std::size_t at) {
  return static_cast<std::int32_t>((std::uint32_t{b[at]} << 24) | (std::uint32_t{b[at + 1]} << 16) |
                                   (std::uint32_t{b[at + 2]} << 8) | b[at + 3]);
}

// The records of the table, from the header's lengths.
std::vector<std::string> TableRows(const std::string& path) {
  // Takes the header length from bytes 8 and 9 and the record length from bytes 10 and 11, both
  // little-endian; each row keeps its leading deletion-flag byte.
  const auto b = qzntest::ReadFileBytes(path);
  const std::size_t header = b[8] | (b[9] << 8), length = b[10] | (b[11] << 8);
  std::vector<std::string> rows;
  // Only whole records are taken, so a shorter tail after the last record is never made a row.
  for (std::size_t at = header; at + length <= b.size(); at += length)
    rows.emplace_back(reinterpret_cast<const char*>(&b[at]), length);
  return rows;
}

TEST_F(ExportTest, PointShapefileHasTheSizesAndRowsReadersExpect) {
  QZN_REQUIRE_ORACLE(qzntest::HavePythonModules({"shapefile", "dbfread", "numpy"}), "pyshp, dbfread and numpy");
  exporttest::AddWorldFile(doc);
  doc.m_points.AddPoint(1.0f, 2.0f, -0.7f, 7, 0);
  // The snapshot taken before the export is compared after it, so the export must leave the
  // workspace as it found it.
  const std::string before = exporttest::Snapshot(doc);
  // The callback answers the export options: it expects mode 3 here and sets source 1, which picks
  // the point records.
  options.arcView = [](qzn::ArcViewExportOptions& o) {
    EXPECT_EQ(o.mode, 3);
    o.source = 1;
  };
  ASSERT_EQ(qzn::SaveVectorFile(doc, dir.file("spots.shp"), qzn::kVectorShape), 1);
  EXPECT_EQ(exporttest::Snapshot(doc), before);

  const auto shp = qzntest::ReadFileBytes(dir.file("spots.shp"));
  const auto shx = qzntest::ReadFileBytes(dir.file("spots.shx"));
  // Each point record is 28 bytes: an 8-byte record header, a 4-byte shape type and two 8-byte
  // coordinates; three points follow the 100-byte header.
  ASSERT_EQ(shp.size(), 100u + 28u * 3);
  // The file length counts 16-bit words: 100 bytes give 50 and each 28-byte record 14, so 50 + 14
  // * 3 = 92.
  EXPECT_EQ(BigEndian(shp, 24), 50 + 14 * 3);
  ASSERT_EQ(shx.size(), 100u + 8u * 3);
  // Each index entry is 8 bytes, or 4 words, after the same 100-byte header.
  EXPECT_EQ(BigEndian(shx, 24), 50 + 4 * 3);
  // Decimal IDs: "%15.3f" and a blank.
  const auto rows = TableRows(dir.file("spots.dbf"));
  ASSERT_EQ(rows.size(), 3u);
  // The row is the blank flag byte, then 123.5 as "%15.3f" (8 blanks and "123.500") and a trailing
  // blank: 9 blanks in all.
  EXPECT_EQ(rows[0], std::string(9, ' ') + "123.500 ");
  // -0.7 as "%15.3f" is 9 blanks and "-0.700"; with the flag byte the row opens with 10 blanks.
  EXPECT_EQ(rows[2], std::string(10, ' ') + "-0.700 ");

  const std::string out = exporttest::RunOracle(dir, std::string(exporttest::kPythonMap) + R"PY(
import sys, shapefile, dbfread
r = shapefile.Reader(sys.argv[1])
assert r.shapeType == 1
want = [to_map(50.5, 60.25), to_map(700, 700), to_map(1, 2)]
for s, (wx, wy) in zip(r.shapes(), want):
    (x, y), = s.points
    assert close(x, wx, 15) and close(y, wy, 15), (x, y, wx, wy)
lo = to_map(0, 799); hi = to_map(999, 0)
assert all(abs(a - b) < 1e-6 for a, b in zip(r.bbox, [lo[0], lo[1], hi[0], hi[1]])), r.bbox
print([rec["ID"] for rec in dbfread.DBF(sys.argv[2], encoding="cp936")])
)PY",
                                                {dir.file("spots.shp"), dir.file("spots.dbf")});
  // The middle ID, -3.0, belongs to a point the fixture already holds; the first and last are
  // 123.5 and the -0.7 added above.
  EXPECT_EQ(out, "[123.5, -3.0, -0.7]\n");
}

TEST_F(ExportTest, PolygonShapefileHasClockwiseRingsAndNullShapesReadByOgr) {
  QZN_REQUIRE_ORACLE(qzntest::HavePythonModules({"shapefile", "osgeo"}), "pyshp and GDAL's Python module");
  exporttest::AddControlPoints(doc);
  // With decimal IDs off the table holds integer IDs, which the row below shows left-aligned.
  doc.m_nDecimalIDs = 0;
  options.arcView = [](qzn::ArcViewExportOptions& o) {
    EXPECT_EQ(o.mode, 1);
    // Polygons are asked for, so every line is written as a ring or, when it cannot make one, as a
    // null shape.
    o.polygons = 1;
  };
  ASSERT_EQ(qzn::SaveVectorFile(doc, dir.file("ROADS.SHP"), qzn::kVectorShape), 1);
  ASSERT_TRUE(std::filesystem::exists(dir.file("ROADS.SHX")));
  ASSERT_TRUE(std::filesystem::exists(dir.file("ROADS.DBF")));
  const auto rows = TableRows(dir.file("ROADS.DBF"));
  ASSERT_EQ(rows.size(), 3u);
  // The flag byte is blank, then "12" padded with blanks to the field's width.
  EXPECT_EQ(rows[0], " 12" + std::string(14, ' '));  // integer IDs, left-aligned

  const std::string out = exporttest::RunOracle(dir, std::string(exporttest::kPythonMap) + R"PY(
import sys, shapefile
from osgeo import ogr
r = shapefile.Reader(sys.argv[1])
for s in r.shapes():
    if s.shapeType == 0:
        print("null")
        continue
    pts = s.points
    area = shapefile.signed_area(pts)
    print(s.shapeType, len(pts), pts[0] == pts[-1], "clockwise" if area < 0 else "counter-clockwise")
open_line = [to_map(x, y) for x, y in [(10.5, 20.25), (200, 300), (400.125, 50)]]
got = r.shape(0).points
assert all(close(g[0], w[0], 15) and close(g[1], w[1], 15) for g, w in zip(sorted(got[:3]), sorted(open_line)))
ds = ogr.Open(sys.argv[1])
lyr = ds.GetLayer(0)
print("ogr", lyr.GetFeatureCount(), [f.GetField("ID") for f in lyr])
)PY",
                                                {dir.file("ROADS.SHP")});
  // The open line is closed (4 vertices); the square keeps its 5; the
  // two-vertex line cannot make a ring and keeps its row as a null shape.
  EXPECT_EQ(out, "5 4 True clockwise\n5 5 True clockwise\nnull\nogr 3 [12, 100, -7]\n");
}

// The notes' text field is as wide as the longest note, at least the
// format's 50 bytes and at most the 254 bytes a character field of dBASE
// III holds: notes of 26 Chinese characters (52 bytes, once cut at 50)
// stay whole, as pyshp, dbfread and OGR read them. A longer note is cut at
// 254 bytes before a character that would not fit whole, and the user is
// told which notes lost which part.
TEST_F(ExportTest, NoteFieldGrowsToTheLongestNoteAndSaysWhichItCuts) {
  QZN_REQUIRE_PYTHON_MODULES("dbfread", "shapefile", "osgeo.ogr");
  const char* oracle = R"PY(
import sys, dbfread, shapefile
from osgeo import ogr
r = shapefile.Reader(sys.argv[1], encoding="cp936")
print([f[2] for f in r.fields if f[0] == "ATTR"][0])
pyshp = [rec["ATTR"] for rec in r.records()]
dbf = [rec["ATTR"] for rec in dbfread.DBF(sys.argv[1][:-3] + "dbf", encoding="cp936")]
ds = ogr.Open(sys.argv[1])
gdal = [f.GetField("ATTR") for f in ds.GetLayer(0)]
assert pyshp == dbf == gdal, (pyshp, dbf, gdal)
for t in pyshp: print(t)
)PY";
  // Builds n copies of one Chinese character; the byte counts noted below take it as two bytes in
  // code page 936.
  auto han = [](int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += "高";
    return s;
  };
  // Source 2 picks the notes, whose texts go in the ATTR field.
  options.arcView = [](qzn::ArcViewExportOptions& o) { o.source = 2; };
  doc.m_notes.AddNote(RECT{0, 0, 10, 10}, han(26));          // 52 bytes
  doc.m_notes.AddNote(RECT{10, 10, 21, 21}, "a" + han(26));  // 53 bytes
  ASSERT_EQ(qzn::SaveVectorFile(doc, dir.file("notes.shp"), qzn::kVectorShape), 1);
  // No note exceeds 254 bytes, so nothing is cut and nothing is said.
  EXPECT_TRUE(host.Texts().empty()) << ::testing::PrintToString(host.Texts());
  EXPECT_EQ(exporttest::RunOracle(dir, oracle, {dir.file("notes.shp")}),
            "53\n高程 \"A\"\n" + han(26) + "\na" + han(26) + "\n");

  // The earlier notes stay in the workspace, so this export writes all five and the field grows to
  // its limit of 254.
  doc.m_notes.AddNote(RECT{0, 0, 10, 10}, han(127));                 // 254 bytes
  doc.m_notes.AddNote(RECT{0, 0, 10, 10}, "a" + han(127));           // 255
  doc.m_notes.AddNote(RECT{0, 0, 10, 10}, han(127) + "b" + han(2));  // 259
  ASSERT_EQ(qzn::SaveVectorFile(doc, dir.file("long.shp"), qzn::kVectorShape), 1);
  EXPECT_EQ(
      exporttest::RunOracle(dir, oracle, {dir.file("long.shp")}),
      "254\n高程 \"A\"\n" + han(26) + "\na" + han(26) + "\n" + han(127) + "\na" + han(126) + "\n" + han(127) + "\n");
  // "a" and 127 characters is 255 bytes: after 1 + 126 * 2 = 253 bytes the next character would
  // end at 255, so it is dropped. The third note fills 254 bytes with 127 characters, so "b高高" is
  // lost.
  EXPECT_EQ(host.Texts(), std::vector<std::string>{FormatC(res::text::kShapeNotesCutFormat, 254) + "\n“a" + han(127) +
                                                   "”: 高\n“" + han(127) + "b高高”: b高高"});
}

// The note texts are held in code page 936, and the files say so: a ".cpg"
// of "936" beside the table and the table's language byte (0x7A). OGR, told
// nothing, reads the texts right from either.
TEST_F(ExportTest, NoteShapefileNamesItsCodePageSoOgrReadsTheTexts) {
  QZN_REQUIRE_PYTHON_MODULES("osgeo.ogr");
  doc.m_notes.AddNote(RECT{10, 10, 21, 21}, "道路 A1");
  options.arcView = [](qzn::ArcViewExportOptions& o) { o.source = 2; };
  ASSERT_EQ(qzn::SaveVectorFile(doc, dir.file("notes.shp"), qzn::kVectorShape), 1);
  EXPECT_EQ(qzntest::ReadFileText(dir.file("notes.cpg")), "936");
  EXPECT_EQ(qzntest::ReadFileBytes(dir.file("notes.dbf"))[29], 0x7A);
  const char* ogr = R"PY(
import sys
from osgeo import ogr
ds = ogr.Open(sys.argv[1])
print("|".join(f.GetField("ATTR").rstrip() for f in ds.GetLayer(0)))
)PY";
  const std::string want = "高程 \"A\"|道路 A1\n";
  EXPECT_EQ(exporttest::RunOracle(dir, ogr, {dir.file("notes.shp")}), want) << "with the .cpg";
  // Without the ".cpg" OGR has only the table's language byte to find the code page.
  std::filesystem::remove(dir.file("notes.cpg"));
  EXPECT_EQ(exporttest::RunOracle(dir, ogr, {dir.file("notes.shp")}), want) << "by the language byte";
}

TEST_F(ExportTest, EmptyLineSourceMakesAnEmptyShapefile) {
  doc.m_lines.DeleteAll();
  // With no lines the writer still produces all three files, each holding only its header.
  ASSERT_EQ(CShapeFile(doc.m_lines, doc.m_extent, MapTransform::Pixels(), false).Write(dir.file("e.shp"), false),
            WriteResult::ok);
  const auto shp = qzntest::ReadFileBytes(dir.file("e.shp"));
  ASSERT_EQ(shp.size(), 100u);
  EXPECT_EQ(BigEndian(shp, 0), 9994);
  // The length of 50 words is the 100-byte header alone.
  EXPECT_EQ(BigEndian(shp, 24), 50);
  EXPECT_EQ(qzntest::ReadFileBytes(dir.file("e.shx")).size(), 100u);
  EXPECT_TRUE(TableRows(dir.file("e.dbf")).empty());
}

TEST_F(ExportTest, ShapefileIdsThatDoNotFitTheirFieldWriteNothing) {
  qzntest::WriteFileText(dir.file("big.shp"), "old");
  doc.m_lines.GetHead()->m_fID = 1e15f;  // 19 characters with three decimals
  // The ID cannot be written in its field, so the writer reports it to the user and returns
  // reported rather than ok.
  EXPECT_EQ(CShapeFile(doc.m_lines, doc.m_extent, MapTransform::Pixels(), false).Write(dir.file("big.shp"), true),
            WriteResult::reported);
  doc.m_lines.GetHead()->m_fID = -3e9f;  // no int
  EXPECT_EQ(CShapeFile(doc.m_lines, doc.m_extent, MapTransform::Pixels(), false).Write(dir.file("big.shp"), false),
            WriteResult::reported);
  EXPECT_EQ(host.messages.size(), 2u);
  // A refused write leaves the earlier file as it was, makes no index or table, and leaves no file
  // with "tmp" in its name in the folder.
  EXPECT_EQ(qzntest::ReadFileText(dir.file("big.shp")), "old");
  EXPECT_FALSE(std::filesystem::exists(dir.file("big.shx")));
  EXPECT_FALSE(std::filesystem::exists(dir.file("big.dbf")));
  for (const auto& e : std::filesystem::directory_iterator(dir.path()))
    EXPECT_EQ(e.path().filename().string().find("tmp"), std::string::npos) << e.path();
}

TEST_F(ExportTest, ShapefileOfSourcesWithNothingToWriteAsksNothingMore) {
  doc.m_points.DeleteAll();
  options.arcView = [](qzn::ArcViewExportOptions& o) { o.source = 1; };
  // With source 1 and no points the call still returns 1, but only tells the user there is nothing
  // to save and creates no file.
  EXPECT_EQ(qzn::SaveVectorFile(doc, dir.file("none.shp"), qzn::kVectorShape), 1);
  EXPECT_EQ(host.Texts(), std::vector<std::string>{"没有点被数字化处理。不能保存。"});
  EXPECT_FALSE(std::filesystem::exists(dir.file("none.shp")));
}

}  // namespace
