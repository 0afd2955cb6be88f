// DXF import: the entities and the layer table as the reader takes them,
// damaged files refused with the workspace unchanged, ezdxf's R12 and R2000
// drawings as OGR reads them, and round trips through the DXF writer.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <sstream>

#include "formats/dxfexport.h"
#include "formats/dxfreader.h"
#include "platform/canvas.h"
#include "tests/formats/import_test_util.h"
#include "tests/support/label_ink.h"

namespace {

using namespace qzn;
using importtest::ImportTest;
using importtest::LineDump;
using importtest::Snapshot;

// An ENTITIES section (groups written one a line, "code\nvalue\n"), with an
// optional TABLES section before it, ended by EOF.
std::string Dxf(const std::string& entities, const std::string& tables = "") {
  std::string s = "0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\nAC1009\n0\nENDSEC\n";
  if (!tables.empty()) s += "0\nSECTION\n2\nTABLES\n" + tables + "0\nENDSEC\n";
  return s + "0\nSECTION\n2\nENTITIES\n" + entities + "0\nENDSEC\n0\nEOF\n";
}

struct DxfRead {
  CImportLists work;
  CLayerList layers;
  ReadResult result = ReadResult::damaged;
  bool layersUsed = false;
};

void ReadDxf(const std::string& path, DxfRead& r, bool useLayers = true,
             const MapTransform& toPixels = MapTransform::Pixels()) {
  CDxfReader reader(path, r.work.lines, r.work.points, r.work.notes, r.layers, useLayers, toPixels);
  r.result = reader.Read();
  r.layersUsed = reader.LayersUsed();
}

class DxfReader : public ImportTest {};

TEST_F(DxfReader, EntitiesBecomeLinesPointsAndNotes) {
  const struct {
    const char* name;
    std::string entities;
    std::vector<std::string> lines;
  } cases[] = {
      // The polyline's own point is never a vertex; every VERTEX point is,
      // one at the origin too.
      {"header at the origin",
       "0\nPOLYLINE\n8\n0\n66\n1\n10\n0\n20\n0\n0\nVERTEX\n10\n0\n20\n0\n0\nVERTEX\n10\n10\n20\n0\n"
       "0\nVERTEX\n10\n10\n20\n10\n0\nSEQEND\n",
       {"0 0: 0,0 10,0 10,10"}},
      {"header elsewhere",
       "0\nPOLYLINE\n8\n0\n66\n1\n10\n5\n20\n5\n0\nVERTEX\n10\n1\n20\n1\n0\nVERTEX\n10\n2\n20\n2\n"
       "0\nVERTEX\n10\n3\n20\n1\n0\nSEQEND\n",
       {"0 0: 1,1 2,2 3,1"}},
      // The closed flag is the polyline's own; the vertices' flags do not
      // overwrite it.
      {"closed polyline",
       "0\nPOLYLINE\n8\n0\n70\n1\n0\nVERTEX\n10\n0\n20\n0\n70\n32\n0\nVERTEX\n10\n4\n20\n0\n70\n32\n"
       "0\nVERTEX\n10\n4\n20\n3\n70\n32\n0\nSEQEND\n",
       {"0 0: 0,0 4,0 4,3 0,0"}},
      // A 2D polyline's elevation is its ID; a 3D one's first vertex height.
      {"2D elevation and 3D heights",
       "0\nPOLYLINE\n8\n0\n10\n0\n20\n0\n30\n250\n0\nVERTEX\n10\n1\n20\n1\n0\nVERTEX\n10\n2\n20\n2\n0\nSEQEND\n"
       "0\nPOLYLINE\n8\n0\n70\n8\n10\n0\n20\n0\n30\n0\n0\nVERTEX\n10\n1\n20\n1\n30\n17.5\n0\nVERTEX\n10\n2\n20\n2\n30\n17.5\n"
       "0\nSEQEND\n",
       {"250 0: 1,1 2,2", "17.5 0: 1,1 2,2"}},
      {"line with elevation", "0\nLINE\n8\n0\n10\n1\n20\n2\n30\n125.0\n11\n3\n21\n4\n31\n125.0\n", {"125 0: 1,2 3,4"}},
      // A line is in world coordinates: its normal only gives its
      // thickness a direction.
      {"line with a normal", "0\nLINE\n8\n0\n10\n1\n20\n2\n11\n3\n21\n4\n210\n0\n220\n0\n230\n-1\n", {"0 0: 1,2 3,4"}},
      {"light-weight polyline",
       "0\nLWPOLYLINE\n8\n0\n90\n3\n70\n1\n38\n7\n10\n0\n20\n0\n10\n5\n20\n5\n10\n9\n20\n1\n",
       {"7 0: 0,0 5,5 9,1 0,0"}},
      // Circles and arcs of no radius, and arcs of equal angles, draw
      // nothing (in CAD programs and ezdxf).
      {"curves without length",
       "0\nCIRCLE\n8\n0\n10\n100\n20\n100\n40\n0\n0\nARC\n8\n0\n10\n100\n20\n50\n40\n0\n50\n0\n51\n90\n"
       "0\nARC\n8\n0\n10\n100\n20\n50\n40\n10\n50\n30\n51\n30\n",
       {}},
      {"nothing from these",
       "0\nINSERT\n8\n0\n2\nBLK\n10\n1\n20\n1\n0\n3DFACE\n8\n0\n10\n0\n20\n0\n11\n1\n21\n0\n12\n1\n22\n1\n13\n0\n23\n1\n"
       "0\nOBEJECT\n10\n1\n20\n1\n11\n2\n21\n2\n0\nLINE\n8\n0\n10\n1\n20\n1\n",
       {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    DxfRead r;
    ReadDxf(Write("a.dxf", Dxf(c.entities)), r);
    ASSERT_EQ(r.result, ReadResult::ok);
    EXPECT_EQ(LineDump(r.work.lines), c.lines);
  }
}

TEST_F(DxfReader, ArcEndsAreExact) {
  DxfRead r;
  ReadDxf(Write("a.dxf", Dxf("0\nARC\n8\n0\n10\n0\n20\n0\n40\n1000\n50\n30\n51\n120\n")), r);
  ASSERT_EQ(r.work.lines.GetCount(), 1);
  const CChain* c = r.work.lines.GetHead();
  ASSERT_GT(c->GetCount(), 2);
  const double kPi = std::acos(-1.0);
  EXPECT_FLOAT_EQ(c->m_points.front().x, static_cast<float>(1000 * std::cos(kPi / 6)));
  EXPECT_FLOAT_EQ(c->m_points.front().y, 500.0f);
  EXPECT_FLOAT_EQ(c->m_points.back().x, -500.0f);
  EXPECT_FLOAT_EQ(c->m_points.back().y, static_cast<float>(1000 * std::sin(2 * kPi / 3)));
}

// Height, width, angles and text belong to one entity: a TEXT height is not
// the next polyline's pen width, a polyline's own width is.
TEST_F(DxfReader, ValuesDoNotCarryOverToTheNextEntity) {
  DxfRead r;
  const std::string table = "0\nTABLE\n2\nLAYER\n70\n1\n0\nLAYER\n2\n0\n62\n7\n0\nENDTAB\n";
  ReadDxf(Write("a.dxf", Dxf("0\nTEXT\n8\n0\n10\n5\n20\n6\n40\n15\n1\nA\n"
                             "0\nPOLYLINE\n8\n0\n0\nVERTEX\n10\n0\n20\n0\n0\nVERTEX\n10\n1\n20\n1\n0\nSEQEND\n"
                             "0\nPOLYLINE\n8\n0\n40\n4\n0\nVERTEX\n10\n0\n20\n0\n0\nVERTEX\n10\n1\n20\n1\n0\nSEQEND\n"
                             "0\nTEXT\n8\n0\n10\n5\n20\n6\n",
                             table)),
          r);
  ASSERT_EQ(r.result, ReadResult::ok);
  ASSERT_EQ(r.work.lines.GetCount(), 2);
  EXPECT_EQ(r.work.lines.GetHead()->m_nWidth, 1);
  EXPECT_EQ(r.work.lines.GetTail()->m_nWidth, 4);
  ASSERT_EQ(r.work.notes.GetCount(), 2);
  EXPECT_EQ(r.work.notes.GetHead()->m_strText, "A");
  EXPECT_EQ(r.work.notes.GetTail()->m_strText, "");
}

TEST_F(DxfReader, PointsAndTexts) {
  DxfRead r;
  ReadDxf(Write("a.dxf", Dxf(Utf8ToGbk("0\nPOINT\n8\n0\n10\n3.25\n20\n4\n30\n9\n0\nPOINT\n8\n0\n10\n1\n20\n2\n"
                                       "0\nTEXT\n8\n0\n10\n10.4\n20\n20.6\n40\n2.5\n1\n高程 A\n"))),
          r);
  ASSERT_EQ(r.result, ReadResult::ok);
  ASSERT_EQ(r.work.points.GetCount(), 2);
  EXPECT_EQ(r.work.points.GetHead()->x, 3.25f);
  EXPECT_EQ(r.work.points.GetHead()->value, 9.0f);
  EXPECT_EQ(r.work.points.GetTail()->value, 0.0f);
  ASSERT_EQ(r.work.notes.GetCount(), 1);
  const CNote* n = r.work.notes.GetHead();
  EXPECT_EQ(n->m_strText, "高程 A");
  // Its baseline starts at the insertion point, within half a pixel; as
  // high as the text (2.5 rounds to 3), as long as the typeface runs it at
  // that height.
  double x = 0.0, y = 0.0;
  NoteBaselineStart(n->m_rect, n->m_nAngle, x, y);
  EXPECT_NEAR(x, 10.4, 0.5);
  EXPECT_NEAR(y, 20.6, 0.5);
  EXPECT_EQ(n->m_rect.bottom - n->m_rect.top, 3);
  EXPECT_EQ(n->m_rect.right - n->m_rect.left, std::lround(TextWidth("高程 A", 2.5)));
  EXPECT_EQ(n->m_nAngle, 0);
}

TEST_F(DxfReader, LayerTable) {
  const std::string line = "0\nLINE\n8\n%s\n10\n0\n20\n0\n11\n1\n21\n1\n";
  auto onLayer = [&](const char* name) { return FormatC(line.c_str(), name); };
  {
    SCOPED_TRACE("a table without layer 0: it is added, one layer is current");
    DxfRead r;
    const std::string table =
        "0\nTABLE\n2\nLAYER\n70\n2\n0\nLAYER\n2\nroads\n62\n1\n0\nLAYER\n2\nrivers\n62\n-5\n0\nENDTAB\n";
    ReadDxf(Write("a.dxf", Dxf(onLayer("RIVERS") + onLayer("lakes"), table)), r);
    ASSERT_EQ(r.result, ReadResult::ok);
    ASSERT_EQ(r.layers.GetCount(), 3);
    EXPECT_EQ(r.layers.GetAt(0).m_strName, "0");
    EXPECT_EQ(r.layers.GetAt(1).m_strName, "roads");
    EXPECT_EQ(r.layers.GetAt(1).m_color, RGB(255, 0, 0));
    // A layer that is off keeps its colour.
    EXPECT_EQ(r.layers.GetAt(2).m_color, RGB(0, 0, 255));
    int current = 0;
    for (const CLayer& l : r.layers.m_layers) current += l.IsCurrent() ? 1 : 0;
    EXPECT_EQ(current, 1);
    EXPECT_TRUE(r.layers.GetAt(1).IsCurrent());
    // By name without case; a name the table lacks goes to the first layer.
    EXPECT_EQ(LineDump(r.work.lines), (std::vector<std::string>{FormatC("0 %d: 0,0 1,1", r.layers.GetAt(2).m_nID),
                                                                FormatC("0 %d: 0,0 1,1", r.layers.GetAt(0).m_nID)}));
  }
  {
    SCOPED_TRACE("newer files: handle and subclass before the count");
    DxfRead r;
    const std::string table =
        "0\nTABLE\n2\nLAYER\n5\n2\n330\n0\n100\nAcDbSymbolTable\n70\n1\n0\nLAYER\n5\n10\n330\n2\n100\n"
        "AcDbSymbolTableRecord\n100\nAcDbLayerTableRecord\n2\nroads\n70\n0\n62\n3\n6\nCONTINUOUS\n0\nENDTAB\n";
    ReadDxf(Write("a.dxf", Dxf(onLayer("roads"), table)), r);
    ASSERT_EQ(r.result, ReadResult::ok);
    EXPECT_TRUE(r.layersUsed);
    ASSERT_EQ(r.layers.GetCount(), 2);
    EXPECT_EQ(r.layers.GetAt(1).m_strName, "roads");
    EXPECT_EQ(r.work.lines.GetHead()->m_nLayer, r.layers.GetAt(1).m_nID);
  }
  for (const char* count : {"0", "-1"}) {
    SCOPED_TRACE(std::string("a LAYER table with count ") + count + " turns layer handling off");
    DxfRead r;
    r.layers.AddLayer()->m_strName = "mine";
    const std::string table = std::string("0\nTABLE\n2\nLAYER\n70\n") + count + "\n0\nLAYER\n2\nmine\n0\nENDTAB\n";
    ReadDxf(Write("a.dxf", Dxf(onLayer("mine"), table)), r);
    ASSERT_EQ(r.result, ReadResult::ok);
    EXPECT_FALSE(r.layersUsed);
    EXPECT_EQ(r.layers.GetCount(), 2);
    EXPECT_EQ(r.work.lines.GetHead()->m_nLayer, 0);
  }
  {
    SCOPED_TRACE("no TABLES section: the layers stay, elements go to them by name");
    DxfRead r;
    CLayer* mine = r.layers.AddLayer();
    mine->m_strName = "mine";
    const int id = mine->m_nID;
    ReadDxf(Write("a.dxf", Dxf(onLayer("MINE"))), r);
    ASSERT_EQ(r.result, ReadResult::ok);
    EXPECT_EQ(r.layers.GetCount(), 2);
    EXPECT_EQ(r.work.lines.GetHead()->m_nLayer, id);
  }
}

// Damaged files fail with one message and change nothing: not the lists,
// the layers, the extent nor the paths.
TEST_F(DxfReader, DamagedFilesChangeNothing) {
  importtest::FillExisting(doc);
  const std::string good = Dxf("0\nLINE\n8\n0\n10\n1\n20\n2\n11\n3\n21\n4\n0\nLINE\n8\n0\n10\n5\n20\n6\n11\n7\n21\n8\n",
                               "0\nTABLE\n2\nLAYER\n70\n1\n0\nLAYER\n2\nother\n0\nENDTAB\n");
  const struct {
    const char* name;
    std::string text;
  } cases[] = {
      {"a group code that is no number",
       [&] {
         std::string s = good;
         s.replace(s.find("11\n3"), 2, "1l");
         return s;
       }()},
      {"ends before EOF", good.substr(0, good.find("0\nENDSEC\n0\nEOF"))},
      {"ends inside an entity", good.substr(0, good.find("11\n7"))},
      {"a code without its value", good.substr(0, good.size() - 4)},
      {"a coordinate that is no number", Dxf("0\nLINE\n8\n0\n10\nnan\n20\n2\n11\n3\n21\n4\n")},
      {"a coordinate beyond the int range", Dxf("0\nLINE\n8\n0\n10\n1e300\n20\n2\n11\n3\n21\n4\n")},
      {"a plane without a normal", Dxf("0\nCIRCLE\n8\n0\n10\n1\n20\n2\n40\n3\n210\n0\n220\n0\n230\n0\n")},
      {"a normal that is no number", Dxf("0\nLWPOLYLINE\n8\n0\n10\n1\n20\n2\n10\n3\n20\n4\n230\nnan\n")},
      {"a table cut short", good.substr(0, good.find("0\nENDTAB"))},
      {"an empty file", ""},
  };
  const std::string before = Snapshot(doc);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    host.messages.clear();
    EXPECT_EQ(doc.ImportVectors(Write("bad.dxf", c.text), 0), 0);
    EXPECT_EQ(Snapshot(doc), before);
    EXPECT_EQ(host.Texts(), std::vector<std::string>{"无效的文件格式。"});
  }
  host.messages.clear();
  EXPECT_EQ(doc.ImportVectors(dir.file("missing.dxf"), 0), 0);
  EXPECT_EQ(host.Texts(), std::vector<std::string>{"不能打开这个文件。"});
  EXPECT_EQ(Snapshot(doc), before);
}

// The workspace after a DXF: its layers from the table, lines and points in
// their layer's colour (white ones replaced), the layer control refreshed.
TEST_F(DxfReader, ImportTakesTheLayers) {
  importtest::FillExisting(doc);
  const std::string table = "0\nTABLE\n2\nLAYER\n70\n2\n0\nLAYER\n2\n0\n62\n7\n0\nLAYER\n2\nroads\n62\n1\n0\nENDTAB\n";
  const std::string path = Write("plan.dxf", Dxf("0\nLINE\n8\nroads\n10\n1\n20\n2\n11\n300\n21\n400\n"
                                                 "0\nPOINT\n8\n0\n10\n3\n20\n4\n",
                                                 table));
  ASSERT_EQ(doc.ImportVectors(path, 0), 1);
  ASSERT_EQ(doc.m_layers.GetCount(), 2);
  EXPECT_EQ(doc.m_layers.GetAt(1).m_strName, "roads");
  EXPECT_EQ(doc.m_layers.GetAt(0).m_color, CLayerList::PaletteColor(doc.m_layers.GetAt(0).m_nID));
  const CChain* imported = doc.m_lines.GetTail();
  EXPECT_EQ(imported->m_nLayer, doc.m_layers.GetAt(1).m_nID);
  EXPECT_EQ(imported->m_color, RGB(255, 0, 0));
  EXPECT_EQ(doc.m_points.GetTail()->color, doc.m_layers.GetAt(0).m_color);
  EXPECT_EQ(doc.m_lines.GetCount(), 2);
  EXPECT_EQ(doc.m_paths[CQznDoc::kPathVector], path);
  EXPECT_EQ(host.layerBarUpdates.size(), 1u);
}

// A header declaring the version and the code page (none when empty).
std::string Header(const std::string& version, const std::string& codePage) {
  std::string s = "0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\n" + version + "\n";
  if (!codePage.empty()) s += "9\n$DWGCODEPAGE\n3\n" + codePage + "\n";
  return s + "0\nENDSEC\n";
}

// Names and texts in the encoding the file declares: UTF-8 from version 2007
// (AC1021) on, else the code page of $DWGCODEPAGE, code page 936 when none
// is declared or known, with the escapes of characters outside it.
TEST_F(DxfReader, NamesAndTextsInTheDeclaredEncoding) {
  const std::string gbk = Utf8ToGbk("道路");
  const struct {
    const char* name;
    std::string header;
    std::string stored;
    std::string expected;
  } cases[] = {
      {"no header", "", gbk, "道路"},
      {"R12 without a code page", Header("AC1009", ""), gbk, "道路"},
      {"R2000 in code page 936", Header("AC1015", "ANSI_936"), gbk, "道路"},
      {"an unknown code page", Header("AC1015", "ANSI_99999"), gbk, "道路"},
      {"code page 1252", Header("AC1015", "ANSI_1252"), "Stra\337e", "Straße"},
      {"code page 1251", Header("AC1012", "ansi_1251"), "\xC4\xEE\xF0\xEE\xE3\xE0", "Дорога"},
      {"code page 932", Header("AC1015", "ANSI_932"), "\x93\xB9\x98\x48", "道路"},
      {"UTF-8 from 2007 on, whatever the code page", Header("AC1021", "ANSI_1252"), "Straße 道路", "Straße 道路"},
      {"UTF-8 of 2018", Header("AC1032", ""), "道路", "道路"},
      {"code page 936 under a UTF-8 version", Header("AC1027", "ANSI_1252"), gbk, "道路"},
      {"escapes", Header("AC1015", "ANSI_1252"), "\\U+9053\\U+8def", "道路"},
      {"escapes in a file of code page 936", Header("AC1015", "ANSI_936"), gbk + " \\U+00E9", "道路 é"},
      {"escapes in UTF-8", Header("AC1027", ""), "\\U+9053\\U+8DEF A", "道路 A"},
      {"double-byte escapes", Header("AC1015", "ANSI_1252"), "\\M+5B5C0\\M+5C2B7 \\M+193B9", "道路 道"},
      {"beyond 0xFFFF, as a pair and as ezdxf writes it", Header("AC1015", "ANSI_1252"),
       "\\U+D83D\\U+DE00 \\U+0001f600", "\xF0\x9F\x98\x80 \xF0\x9F\x98\x80"},
      {"no escapes", Header("AC1015", "ANSI_1252"), "C:\\Users\\U+12G4\\U+D800 \\U+DC00\\M+6B5C0\\M+5007A\\U+0000\\U+",
       "C:\\Users\\U+12G4\\U+D800 \\U+DC00\\M+6B5C0\\M+5007A\\U+0000\\U+"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string body = "0\nSECTION\n2\nTABLES\n0\nTABLE\n2\nLAYER\n70\n1\n0\nLAYER\n2\n" + c.stored +
                             "\n0\nENDTAB\n0\nENDSEC\n0\nSECTION\n2\nENTITIES\n0\nLINE\n8\n" + c.stored +
                             "\n10\n0\n20\n0\n11\n1\n21\n1\n0\nTEXT\n8\n" + c.stored + "\n10\n0\n20\n0\n1\n" +
                             c.stored + "\n0\nENDSEC\n0\nEOF\n";
    DxfRead r;
    ReadDxf(Write("a.dxf", c.header + body), r);
    ASSERT_EQ(r.result, ReadResult::ok);
    ASSERT_EQ(r.layers.GetCount(), 2);
    EXPECT_EQ(r.layers.GetAt(1).m_strName, c.expected);
    ASSERT_EQ(r.work.lines.GetCount(), 1);
    EXPECT_EQ(r.work.lines.GetHead()->m_nLayer, r.layers.GetAt(1).m_nID);
    ASSERT_EQ(r.work.notes.GetCount(), 1);
    EXPECT_EQ(r.work.notes.GetHead()->m_strText, c.expected);
    EXPECT_EQ(r.work.notes.GetHead()->m_nID, r.layers.GetAt(1).m_nID);
  }
}

// The same line and text on the layer 道路 as current CAD programs write
// them (R2013, UTF-8), as an R2000 file with escapes, and in code page 936.
TEST_F(DxfReader, EveryEncodingOfTheSameDrawing) {
  for (const char* name : {"utf8-r2013.dxf", "unicode-escapes-r2000.dxf", "cp936-r2000.dxf"}) {
    SCOPED_TRACE(name);
    CQznDoc fresh;
    host.answers.push_back(IDNO);  // keep the file's units
    ASSERT_EQ(fresh.ImportVectors(qzntest::SourcePath(std::string("tests/fixtures/dxf-encodings/") + name), 0), 1);
    const CLayer* road = fresh.m_layers.FindLayerByName("道路");
    ASSERT_TRUE(road && road->m_strName == "道路");
    ASSERT_EQ(fresh.m_lines.GetCount(), 1);
    EXPECT_EQ(fresh.m_lines.GetHead()->m_nLayer, road->m_nID);
    ASSERT_EQ(fresh.m_notes.GetCount(), 1);
    EXPECT_EQ(fresh.m_notes.GetHead()->m_strText, "高程");
    EXPECT_EQ(fresh.m_notes.GetHead()->m_nID, road->m_nID);
  }
}

// Numbers compared within a tolerance, everything else exactly: the lines
// of `got` and `expected` split at blanks, commas and colons. Lines starting
// with "N " are notes "N x y angle": the start of their baseline lies
// within half a pixel of the insertion point (a rectangle's corners are
// whole pixels), their angle is whole degrees (within half a degree of the
// exact one, either way round the circle).
void ExpectSameNumbers(const std::string& got, const std::string& expected, double tolerance) {
  auto split = [](const std::string& text, char at) {
    std::vector<std::string> parts;
    std::string part;
    for (const char c : text + at) {
      if (c == at || (at == ' ' && (c == ',' || c == ':'))) {
        if (!part.empty()) parts.push_back(part);
        part.clear();
      } else {
        part += c;
      }
    }
    return parts;
  };
  const std::vector<std::string> a = split(got, '\n'), b = split(expected, '\n');
  ASSERT_EQ(a.size(), b.size()) << "got\n" << got << "expected\n" << expected;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const std::vector<std::string> x = split(a[i], ' '), y = split(b[i], ' ');
    const bool note = a[i].rfind("N ", 0) == 0;
    bool same = x.size() == y.size();
    for (std::size_t k = 0; same && k < x.size(); ++k) {
      double u = 0.0, v = 0.0;
      if (!ParseDouble(x[k], u) || !ParseDouble(y[k], v)) {
        same = x[k] == y[k];
      } else if (note && k == 3) {
        same = std::fabs(std::remainder(u - v, 360.0)) <= 0.5 + 1e-6;
      } else if (note) {
        same = std::fabs(u - v) <= std::max(tolerance, 0.5 + 1e-6);
      } else {
        same = std::fabs(u - v) <= tolerance;
      }
    }
    EXPECT_TRUE(same) << "got      " << a[i] << "\nexpected " << b[i];
  }
}

// An ezdxf drawing, R12 and R2000 (handles, subclass markers), in code page
// 936, read by OGR and ezdxf: the expected import, one element a line.
const char* kEzdxfDrawing = R"PY(
import sys, math, ezdxf
import numpy as np
from osgeo import ogr, gdal
gdal.UseExceptions()
version, path = sys.argv[1], sys.argv[2]
doc = ezdxf.new(version)
doc.encoding = "gbk"
doc.layers.add("道路", color=1)
doc.layers.add("等高线", color=3)
msp = doc.modelspace()
msp.add_line((1.5, 2.25, 125), (300.125, 40, 125), dxfattribs={"layer": "道路"})
msp.add_polyline2d([(0, 0), (100, 0), (100, 100.5)], close=True, dxfattribs={"layer": "等高线", "elevation": (0, 0, 100)})
msp.add_polyline3d([(1, 1, 5.5), (2.75, 2, 5.5), (3, 1, 5.5)])
if version != "R12":
    msp.add_lwpolyline([(0, 0), (50, 50), (90, 10)], close=True, dxfattribs={"elevation": 7, "layer": "等高线"})
msp.add_point((3, 4, 9.25), dxfattribs={"layer": "道路"})
msp.add_text("高程 A", dxfattribs={"insert": (5.6, 6.4), "height": 2.5, "layer": "道路"})
msp.add_circle((100, 100), 10)
msp.add_arc((0, 0), 10, 30, 120)
doc.saveas(path)

def f(v): return "%.9g" % float(np.float32(v))
def pts(points): return " ".join(f(p[0]) + "," + f(p[1]) for p in points)
rd = ezdxf.readfile(path)
assert rd.encoding == "gbk"
print("layers " + ",".join(l.dxf.name for l in rd.layers))
ds = ogr.Open(path)
lyr = ds.GetLayer(0)
for feat in lyr:
    e = rd.entitydb[feat.GetField("EntityHandle")]
    t = e.dxftype()
    g = feat.GetGeometryRef()
    layer = e.dxf.layer
    if t in ("LINE", "POLYLINE", "LWPOLYLINE"):
        xy = [g.GetPoint(i) for i in range(g.GetPointCount())]
        if t == "LINE": z = e.dxf.start[2]
        elif t == "LWPOLYLINE": z = e.dxf.elevation
        elif e.is_3d_polyline: z = e.vertices[0].dxf.location[2]
        else: z = e.dxf.elevation[2]
        print("L %s %s: %s" % (f(z), layer, pts(xy)))
    elif t in ("CIRCLE", "ARC"):
        # Along the curve as ezdxf flattens it to half a unit (a pixel here).
        flat = list(e.flattening(0.5))
        if t == "ARC":
            # OGR's arc has the same ends (it runs from the end angle back)
            ogr_ends = sorted([g.GetPoint(0)[:2], g.GetPoint(g.GetPointCount() - 1)[:2]])
            ends = sorted([tuple(flat[0])[:2], tuple(flat[-1])[:2]])
            assert all(abs(p - q) < 1e-6 for e, o in zip(ends, ogr_ends) for p, q in zip(e, o))
        print("L 0 %s: %s" % (layer, pts(flat)))
    elif t == "POINT":
        p = g.GetPoint(0)
        print("P %s %s %s %s" % (f(p[0]), f(p[1]), f(p[2]), layer))
    elif t == "TEXT":
        p = g.GetPoint(0)
        print("N %d %d %s %s" % (int(p[0] + 0.5), int(p[1] + 0.5), feat.GetField("Text"), layer))
)PY";

std::string ImportDump(const CQznDoc& doc) {
  std::string s = "layers ";
  for (std::int64_t i = 0; i < doc.m_layers.GetCount(); ++i) s += (i ? "," : "") + doc.m_layers.GetAt(i).m_strName;
  s += "\n";
  std::string name;
  for (const CChain* c : doc.m_lines) {
    doc.m_layers.GetLayerName(name, c->m_nLayer);
    s += FormatC("L %.9g %s:", static_cast<double>(c->m_fID), name.c_str()) + importtest::VertexText(*c) + "\n";
  }
  for (const CPointRec* r : doc.m_points) {
    doc.m_layers.GetLayerName(name, r->layer);
    s += FormatC("P %.9g %.9g %.9g %s\n", r->x, r->y, r->value, name.c_str());
  }
  // A level note's baseline starts at the rounded insertion point.
  for (const CNote* n : doc.m_notes) {
    doc.m_layers.GetLayerName(name, n->m_nID);
    double x = 0.0, y = 0.0;
    NoteBaselineStart(n->m_rect, n->m_nAngle, x, y);
    s += FormatC("N %d %d %s %s\n", RoundPixel(x), RoundPixel(y), n->m_strText.c_str(), name.c_str());
  }
  return s;
}

TEST_F(DxfReader, EzdxfDrawingsAsOgrReadsThem) {
  QZN_REQUIRE_PYTHON_MODULES("ezdxf", "osgeo", "numpy");
  for (const char* version : {"R12", "R2000"}) {
    SCOPED_TRACE(version);
    CQznDoc fresh;
    const std::string path = dir.file(std::string("drawing-") + version + ".dxf");
    std::string expected = importtest::RunOracle(dir, kEzdxfDrawing, {version, path});
    // The workspace lists points and notes after the lines.
    std::vector<std::string> rows;
    for (std::size_t at = 0; at < expected.size();) {
      const std::size_t end = expected.find('\n', at);
      rows.push_back(expected.substr(at, end - at + 1));
      at = end + 1;
    }
    std::stable_sort(rows.begin() + 1, rows.end(), [](const std::string& a, const std::string& b) {
      auto rank = [](char c) { return c == 'L' ? 0 : c == 'P' ? 1 : 2; };
      return rank(a[0]) < rank(b[0]);
    });
    expected.clear();
    for (const std::string& r : rows) expected += r;
    host.answers.push_back(IDNO);  // keep the file's units
    ASSERT_EQ(fresh.ImportVectors(path, 0), 1) << ::testing::PrintToString(host.Texts());
    ExpectSameNumbers(ImportDump(fresh), expected, 1e-4);
  }
}

// Drawings written by ezdxf in several versions and code pages with names
// and texts of several scripts: ezdxf writes R2013 in UTF-8 and older
// versions in the code page asked for, with "\U+" escapes for what that
// code page lacks. ezdxf reads them back (it leaves the escapes, decoded
// here) and prints the layers and the texts the import must give.
const char* kEzdxfEncodings = R"PY(
import sys, re, ezdxf
version, encoding, path = sys.argv[1:4]
names = ["道路", "Straße", "Дорога", "高程 Ä"]
doc = ezdxf.new(version)
doc.encoding = encoding
msp = doc.modelspace()
for i, name in enumerate(names):
    doc.layers.add(name)
    msp.add_text(names[-1 - i] + " " + str(i), dxfattribs={"insert": (i, i), "height": 2.5, "layer": name})
doc.saveas(path)
rd = ezdxf.readfile(path)
assert rd.dxfversion == ezdxf.const.acad_release_to_dxf_version[version]
def unescape(s): return re.sub(r"\\U\+([0-9A-Fa-f]{4})", lambda m: chr(int(m.group(1), 16)), s)
print("layers " + ",".join(unescape(l.dxf.name) for l in rd.layers))
for e in rd.modelspace():
    print("N %s %s" % (unescape(e.dxf.text), unescape(e.dxf.layer)))
)PY";

TEST_F(DxfReader, EzdxfDrawingsOfEveryEncoding) {
  QZN_REQUIRE_PYTHON_MODULES("ezdxf");
  for (const auto& [version, encoding] : std::vector<std::pair<std::string, std::string>>{{"R2013", "utf8"},
                                                                                          {"R2000", "cp1252"},
                                                                                          {"R2000", "cp1251"},
                                                                                          {"R2000", "cp932"},
                                                                                          {"R2000", "gbk"},
                                                                                          {"R12", "cp1252"}}) {
    SCOPED_TRACE(version + " " + encoding);
    const std::string path = dir.file(version + "-" + encoding + ".dxf");
    const std::string expected = importtest::RunOracle(dir, kEzdxfEncodings, {version, encoding, path});
    DxfRead r;
    ReadDxf(path, r);
    ASSERT_EQ(r.result, ReadResult::ok);
    std::string got = "layers ";
    for (std::int64_t i = 0; i < r.layers.GetCount(); ++i) got += (i ? "," : "") + r.layers.GetAt(i).m_strName;
    got += "\n";
    std::string layer;
    for (const CNote* n : r.work.notes) {
      r.layers.GetLayerName(layer, n->m_nID);
      got += "N " + n->m_strText + " " + layer + "\n";
    }
    EXPECT_EQ(got, expected);
  }
}

// Lines as "L ID: x,y ...", then notes as "N x y angle": the TEXT each
// note stands for, its insertion point (the start of its baseline in its
// own reading direction) and that direction, as the note writes it in
// pixels; a note made from a backward or mirrored label reads the other way
// along its box.
std::string ShapeDump(const CImportLists& work) {
  std::string s;
  for (const CChain* c : work.lines)
    s += FormatC("L %.9g:", static_cast<double>(c->m_fID)) + importtest::VertexText(*c) + "\n";
  for (const CNote* n : work.notes) {
    DxfTextPlacement text;
    EXPECT_TRUE(NoteTextPlacement(*n, MapTransform::Pixels(), text));
    const int reading = (n->m_nMirror & 6) == 2 ? n->m_nAngle + 180 : n->m_nAngle;
    s += FormatC("N %.9g %.9g %d\n", text.x, text.y, reading % 360);
  }
  return s;
}

// 2D entities in their object coordinate systems, mirrored ((0, 0, -1),
// also not of unit length), tilted, near the world's z axis on either side
// of the arbitrary-axis rule's 1/64, upright, and in the world's plane,
// written by ezdxf and placed by ezdxf's OCS: the import in pixels must give
// the world x and y of every vertex, the world height of the first as the
// ID, circles and arcs along their curves as ezdxf flattens them to half a
// unit (a pixel here), from the start to the end, texts at their insertion point with
// their baseline's direction as the angle (counter-clockwise in pixels,
// whose y points down). OGR, which reads the same file, must agree where it
// reads the entity (it leaves out a 2D polyline's elevation).
const char* kEzdxfObjectCoordinates = R"PY(
import sys, math, ezdxf
import numpy as np
from ezdxf.math import Vec3
from osgeo import ogr, gdal
gdal.UseExceptions()
path = sys.argv[1]
doc = ezdxf.new("R2000")
msp = doc.modelspace()
normals = [(0, 0, -1), (0, 0, -2.5), (0.3, 0.4, 0.866), (1, 2, 3), (0.01, 0.005, -1), (0.02, 0, 1), (-1, 0, 0), (0, 0, 1)]
for i, n in enumerate(normals):
    msp.add_lwpolyline([(10, 5), (30, 5.5), (30.25, 25)], close=i % 2 == 1, dxfattribs={"extrusion": n, "elevation": 100 + i})
    msp.add_polyline2d([(10, 20), (30, 20.5), (12, 40)], dxfattribs={"extrusion": n, "elevation": (0, 0, 50 - i)})
    msp.add_circle((50, 10, 7), 5, dxfattribs={"extrusion": n})
    msp.add_arc((50, 40, -3), 5, 20 + i, 110 + 30 * i, dxfattribs={"extrusion": n})
    msp.add_text("T%d" % i, dxfattribs={"extrusion": n, "insert": (70.3, 30.6, 2), "rotation": 25 + 40 * i, "height": 2.5})
msp.add_line((1, 2, 3), (4, 5, 6), dxfattribs={"extrusion": (0, 0, -1)})
doc.saveas(path)

def f(v): return "%.9g" % float(np.float32(v))
def near(p, q): return all(abs(a - b) < 1e-6 for a, b in zip(p, q))
def line(points): return "L %s: %s" % (f(points[0].z), " ".join(f(p.x) + "," + f(p.y) for p in points))
ds = ogr.Open(path)
ogr_geometry = {feat.GetField("EntityHandle"): feat.GetGeometryRef().Clone() for feat in ds.GetLayer(0)}
lines, notes = [], []
for e in ezdxf.readfile(path).modelspace():
    t, ocs = e.dxftype(), e.ocs()
    g = ogr_geometry[e.dxf.handle]
    ogr_points = [Vec3(g.GetPoint(k)) for k in range(g.GetPointCount())]
    if t == "LWPOLYLINE":
        w = list(e.vertices_in_wcs())
        if e.closed: w.append(w[0])
        assert len(w) == len(ogr_points) and all(near(p, q) for p, q in zip(w, ogr_points)), (w, ogr_points)
        lines.append(line(w))
    elif t == "POLYLINE":
        z = e.dxf.elevation.z
        lines.append(line([ocs.to_wcs(Vec3(v.dxf.location.x, v.dxf.location.y, z)) for v in e.vertices]))
    elif t in ("CIRCLE", "ARC"):
        centre, flat = ocs.to_wcs(e.dxf.center), list(e.flattening(0.5))
        assert all(abs((p - centre).magnitude - e.dxf.radius) < 1e-6 for p in ogr_points)
        if t == "ARC":
            ends = [e.start_point, e.end_point]
            assert near(ends[0], ogr_points[-1]) and near(ends[1], ogr_points[0])  # OGR runs from the end back
            assert near(ends[0], flat[0]) and near(ends[1], flat[-1])
        lines.append("L %s: %s" % (f(centre.z), " ".join(f(p.x) + "," + f(p.y) for p in flat)))
    elif t == "TEXT":
        p = ocs.to_wcs(e.dxf.insert)
        assert near(p, ogr_points[0])
        d = ocs.to_wcs(Vec3.from_deg_angle(e.dxf.rotation))
        notes.append("N %s %s %.9g" % (f(p.x), f(p.y), -math.degrees(math.atan2(d.y, d.x)) % 360))
    elif t == "LINE":
        lines.append(line([e.dxf.start, e.dxf.end]))
print("\n".join(lines + notes))
)PY";

TEST_F(DxfReader, ObjectCoordinatesAsEzdxfPlacesThem) {
  QZN_REQUIRE_PYTHON_MODULES("ezdxf", "osgeo", "numpy");
  const std::string path = dir.file("ocs.dxf");
  const std::string expected = importtest::RunOracle(dir, kEzdxfObjectCoordinates, {path});
  DxfRead r;
  ReadDxf(path, r);
  ASSERT_EQ(r.result, ReadResult::ok);
  ExpectSameNumbers(ShapeDump(r.work), expected, 1e-4);
}

// A TEXT of a tilted plane without its own group 30 lies on its plane's
// origin, after another TEXT with an elevation as alone: ezdxf's OCS and
// OGR's point both put B at (0, 20, 30).
TEST_F(DxfReader, EveryTextStartsFromItsOwnElevation) {
  QZN_REQUIRE_PYTHON_MODULES("ezdxf", "osgeo");
  const char* oracle = R"PY(
import sys, ezdxf
from osgeo import ogr, gdal
gdal.UseExceptions()
texts = [t for t in ezdxf.readfile(sys.argv[1]).modelspace().query("TEXT")]
ds = ogr.Open(sys.argv[1])
points = [f.GetGeometryRef().Clone() for f in ds.GetLayer(0)]
for t, g in zip(texts, points):
    p = t.ocs().to_wcs(t.dxf.insert)
    assert abs(p.x - g.GetX()) < 1e-9 and abs(p.y - g.GetY()) < 1e-9 and abs(p.z - g.GetZ()) < 1e-9, (p, g.ExportToWkt())
    print("%s %.6f %.6f %.6f" % (t.dxf.text, p.x, p.y, p.z))
)PY";
  for (const char* name : {"text-ocs-takes-previous-text-elevation.dxf", "text-ocs-alone.dxf"}) {
    SCOPED_TRACE(name);
    const std::string path = qzntest::SourcePath(std::string("tests/fixtures/dxf-text-elevation/") + name);
    const std::string out = importtest::RunOracle(dir, oracle, {path});
    DxfRead r;
    ReadDxf(path, r);
    ASSERT_EQ(r.result, ReadResult::ok);
    std::istringstream lines(out);
    std::string text;
    double x = 0.0, y = 0.0, z = 0.0;
    POSITION pos = r.work.notes.GetHeadPosition();
    int count = 0;
    while (lines >> text >> x >> y >> z) {
      ASSERT_NE(pos, nullptr) << out;
      const CNote* n = r.work.notes.GetNext(pos);
      EXPECT_EQ(n->m_strText, text);
      double bx = 0.0, by = 0.0;
      NoteBaselineStart(n->m_rect, n->m_nAngle, bx, by);
      EXPECT_NEAR(bx, x, 0.75) << text;
      EXPECT_NEAR(by, y, 0.75) << text;
      ++count;
    }
    EXPECT_EQ(count, r.work.notes.GetCount()) << out;
    EXPECT_GE(count, 1);
  }
}

// How far the point q lies from the chords of a line (a list of points).
const char* kPyFromChords = R"PY(
import math
def off(q, line):
    def from_chord(a, b):
        dx, dy = b[0] - a[0], b[1] - a[1]
        t = max(0.0, min(1.0, ((q[0] - a[0]) * dx + (q[1] - a[1]) * dy) / (dx * dx + dy * dy))) if dx or dy else 0.0
        return math.hypot(q[0] - a[0] - t * dx, q[1] - a[1] - t * dy)
    return min(from_chord(a, b) for a, b in zip(line, line[1:]))
)PY";

// The points (x, y) of a polyline's vertices (x, y, bulge), each bulged
// segment along its arc as ezdxf flattens an arc to the sagitta given.
const char* kPyAlongBulges = R"PY(
import math
from ezdxf.math import ConstructionArc, bulge_to_arc
def along_bulges(vertices, closed, sagitta):
    points = []
    for i, (x, y, b) in enumerate(vertices):
        points.append((x, y))
        if b and (i + 1 < len(vertices) or closed):
            x1, y1, _ = vertices[(i + 1) % len(vertices)]
            c, a0, a1, r = bulge_to_arc((x, y), (x1, y1), b)
            arc = list(ConstructionArc(c, r, math.degrees(a0), math.degrees(a1)).flattening(sagitta))
            if b < 0: arc.reverse()  # ezdxf's arcs turn counter-clockwise
            points += [(p.x, p.y) for p in arc[1:-1]]
    if closed: points.append(points[0])
    return points
)PY";

// ocs_mirrored.dxf: LWPOLYLINE, POLYLINE, CIRCLE, ARC and TEXT with the
// normal (0, 0, -1), as CAD programs write mirrored entities, and a LINE
// (in world coordinates whatever its normal). OGR's reading, with the
// import's own circle and arc put beside it when they lie along OGR's: every
// vertex on OGR's circle, every point of OGR's within half a pixel of the
// import's chords, the circle closed, the arc from OGR's start to its end
// (OGR gives its points from the end back). OGR gives no text angle: the text's baseline comes
// from ezdxf's OCS over the file's groups (ezdxf does not load this file,
// whose LWPOLYLINE lacks its subclass marker).
const char* kOgrMirrored = R"PY(
import sys, math
import numpy as np
from ezdxf.lldxf.tagger import ascii_tags_loader
from ezdxf.math import OCS, Vec3
from osgeo import ogr, gdal
gdal.UseExceptions()
def f(v): return "%.9g" % float(np.float32(v))
def near(p, q): return abs(p[0] - q[0]) < 1e-4 and abs(p[1] - q[1]) < 1e-4
groups, texts = {}, []
for tag in list(ascii_tags_loader(open(sys.argv[1]))) + [(0, "EOF")]:
    if tag[0] == 0:
        if groups.get(0) == "TEXT": texts.append(groups)
        groups = {}
    groups.setdefault(tag[0], tag[1])
def text_angle(g):
    d = OCS((float(g.get(210, 0)), float(g.get(220, 0)), float(g.get(230, 1)))).to_wcs(Vec3.from_deg_angle(float(g.get(50, 0))))
    return -math.degrees(math.atan2(d.y, d.x)) % 360
ours = [l for l in open(sys.argv[2]).read().split("\n") if l.startswith("L ")]
lines, notes = [], []
ds = ogr.Open(sys.argv[1])
for feat in ds.GetLayer(0):
    g = feat.GetGeometryRef()
    p = [g.GetPoint(k)[:2] for k in range(g.GetPointCount())]
    mine = ours[len(lines)] if len(lines) < len(ours) else ""
    corners = [tuple(map(float, v.split(","))) for v in mine.split(": ")[1].split()] if ": " in mine else []
    kind = feat.GetField("SubClasses") or ""
    if g.GetGeometryName() == "POINT":
        notes.append("N %s %s %.9g" % (f(p[0][0]), f(p[0][1]), text_angle(texts[len(notes)])))
    elif len(p) > 2:  # a circle (closed) or an arc
        circle = p[0] == p[-1]
        (ax, ay), (bx, by), (cx, cy) = p[0], p[len(p) // 3], p[2 * len(p) // 3]
        d = 2 * (ax * (by - cy) + bx * (cy - ay) + cx * (ay - by))
        centre = (((ax * ax + ay * ay) * (by - cy) + (bx * bx + by * by) * (cy - ay) + (cx * cx + cy * cy) * (ay - by)) / d,
                  ((ax * ax + ay * ay) * (cx - bx) + (bx * bx + by * by) * (ax - cx) + (cx * cx + cy * cy) * (bx - ax)) / d)
        r = math.dist(centre, p[0])
        ends = near(corners[0], corners[-1]) if circle else near(corners[0], p[-1]) and near(corners[-1], p[0])
        on = len(corners) > 2 and ends and all(abs(math.dist(centre, q) - r) < 1e-3 for q in corners) and \
            all(off(q, corners) <= 0.5 + 1e-6 for q in p)
        lines.append(mine if on else "curve at %s r %s, not %s" % (centre, r, mine))
    else:
        lines.append("L 0: " + " ".join(f(x) + "," + f(y) for x, y in p))
print("\n".join(lines + notes))
)PY";

TEST_F(DxfReader, MirroredEntitiesAsOgrReadsThem) {
  QZN_REQUIRE_PYTHON_MODULES("osgeo", "numpy");
  const std::string path = qzntest::SourcePath("tests/fixtures/dxf-ocs/ocs_mirrored.dxf");
  DxfRead r;
  ReadDxf(path, r);
  ASSERT_EQ(r.result, ReadResult::ok);
  const std::string got = ShapeDump(r.work);
  const std::string dump = Write("ours.txt", got);
  ExpectSameNumbers(got, importtest::RunOracle(dir, std::string(kPyFromChords) + kOgrMirrored, {path, dump}), 1e-4);
}

// Circles, arcs (one across angle 0) and the bulges of polylines
// (light-weight and 2D, either way round, on the segment that closes a
// closed one, in a mirrored plane) as ezdxf flattens them: chords no point
// of the curve lies more than half a pixel from, measured in the image.
// Read in pixels a unit is a pixel; read through a world file of 2 m a
// pixel, the same drawing in metres has curves half as large in the image,
// and ezdxf flattens it to a metre. Every point of OGR's tessellation of the
// same entity lies within half a pixel of these chords.
const char* kEzdxfCurves = R"PY(
import sys, ezdxf
from ezdxf.math import Vec3
from osgeo import ogr, gdal
gdal.UseExceptions()
path, make, m = sys.argv[1], sys.argv[2] == "1", float(sys.argv[3])
ox, oy = (500000.0, 4000000.0) if m else (0.0, 0.0)
if make:
    doc = ezdxf.new("R2000")
    msp = doc.modelspace()
    def at(x, y): return (ox + x, oy + y)
    msp.add_circle(at(100, 100), 10)
    msp.add_arc(at(200, 100), 20, 30, 150)
    msp.add_arc(at(250, 60), 15, 300, 45)
    msp.add_lwpolyline([at(300, 100) + (1,), at(340, 100) + (-0.5,), at(360, 130) + (0,)], format="xyb")
    msp.add_lwpolyline([at(400, 100) + (0,), at(440, 100) + (0,), at(440, 140) + (0.6,)], format="xyb", close=True)
    msp.add_polyline2d([at(100, 200) + (0, 0, 0.8), at(150, 220) + (0, 0, -1.2), at(180, 180) + (0, 0, 0)], format="xyseb")
    # Mirrored: the plane's x runs against the world's.
    mirror = {"extrusion": (0, 0, -1)}
    msp.add_lwpolyline([(-(ox + 210), oy + 200, 0.4), (-(ox + 260), oy + 210, 0)], format="xyb",
                       dxfattribs=dict(mirror, elevation=3))
    msp.add_arc((-(ox + 320), oy + 200), 12, 10, 200, dxfattribs=mirror)
    doc.saveas(path)

def pixel(p): return ((p[0] - ox) / m, (oy - p[1]) / m) if m else (p[0], p[1])
sagitta = 0.5 * (m or 1)
ds = ogr.Open(path)
ogr_geometry = {f.GetField("EntityHandle"): f.GetGeometryRef().Clone() for f in ds.GetLayer(0)}
for e in ezdxf.readfile(path).modelspace():
    t, ocs = e.dxftype(), e.ocs()
    if t in ("CIRCLE", "ARC"):
        points = list(e.flattening(sagitta))
    else:
        if t == "LWPOLYLINE":
            vertices, z, closed = [(x, y, b) for x, y, b in e.get_points("xyb")], e.dxf.elevation, e.closed
        else:
            vertices = [(v.dxf.location.x, v.dxf.location.y, v.dxf.bulge) for v in e.vertices]
            z, closed = e.dxf.elevation.z, e.is_closed
        points = [ocs.to_wcs(Vec3(x, y, z)) for x, y in along_bulges(vertices, closed, sagitta)]
    ours = [pixel(p) for p in points]
    g = ogr_geometry[e.dxf.handle]
    for k in range(g.GetPointCount()):
        q = pixel(g.GetPoint(k))
        assert off(q, ours) <= 0.5 + 1e-6, (t, q)
    print("L:" + "".join(" %.6f,%.6f" % p for p in ours))
)PY";

TEST_F(DxfReader, CirclesArcsAndBulgesFollowTheirCurvesToHalfAPixel) {
  QZN_REQUIRE_PYTHON_MODULES("ezdxf", "osgeo");
  auto dump = [](const CChainList& lines) {
    std::string s;
    for (const CChain* c : lines) s += "L:" + importtest::VertexText(*c) + "\n";
    return s;
  };
  // The world file's inverse: x = (X - 500000) / 2, y = (4000000 - Y) / 2.
  const double toX[4] = {0.5, 0.0, -250000.0, 0.0}, toY[4] = {0.0, -0.5, 2000000.0, 0.0};
  const struct {
    const char* name;
    std::string path;
    bool make;
    const char* metresAPixel;  // 0: read in pixels
  } cases[] = {
      {"circle_arc.dxf", qzntest::SourcePath("tests/fixtures/dxf-circle-arc/circle_arc.dxf"), false, "0"},
      {"in pixels", dir.file("pixels.dxf"), true, "0"},
      {"through a world file", dir.file("metres.dxf"), true, "2"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string expected = importtest::RunOracle(dir, std::string(kPyFromChords) + kPyAlongBulges + kEzdxfCurves,
                                                       {c.path, c.make ? "1" : "0", c.metresAPixel});
    DxfRead r;
    ReadDxf(c.path, r, true,
            std::string(c.metresAPixel) == "0" ? MapTransform::Pixels()
                                                : MapTransform::Polynomial(toX, toY, kAffinePolynomial));
    ASSERT_EQ(r.result, ReadResult::ok);
    ExpectSameNumbers(dump(r.work.lines), expected, 1e-4);
  }
}

// How far (x, y) lies from the chords of a line.
double FromChords(double x, double y, const std::vector<CFPoint>& line) {
  double nearest = line.empty() ? 1e300 : std::hypot(x - line[0].x, y - line[0].y);
  for (std::size_t i = 0; i + 1 < line.size(); ++i) {
    const double ax = line[i].x, ay = line[i].y, dx = line[i + 1].x - ax, dy = line[i + 1].y - ay;
    const double length2 = dx * dx + dy * dy;
    const double t = length2 > 0.0 ? std::clamp(((x - ax) * dx + (y - ay) * dy) / length2, 0.0, 1.0) : 0.0;
    nearest = std::min(nearest, std::hypot(x - ax - t * dx, y - ay - t * dy));
  }
  return nearest;
}

// A conversion that bends (a bilinear fit with its xy term) stretches a
// circle unevenly: the chords still keep every point of the curve, as the
// conversion draws it, within half a pixel.
TEST_F(DxfReader, ACircleThroughABendingConversionStaysWithinHalfAPixel) {
  const double toX[4] = {1.0, 0.0, 0.004, 0.0}, toY[4] = {0.0, 1.0, 0.0, 0.0};
  const MapTransform bend = MapTransform::Polynomial(toX, toY, kBilinearPolynomial);
  DxfRead r;
  ReadDxf(Write("a.dxf", Dxf("0\nCIRCLE\n8\n0\n10\n100\n20\n100\n40\n60\n")), r, true, bend);
  ASSERT_EQ(r.result, ReadResult::ok);
  ASSERT_EQ(r.work.lines.GetCount(), 1);
  const std::vector<CFPoint>& got = r.work.lines.GetHead()->m_points;
  ASSERT_GE(got.size(), 5u);
  EXPECT_EQ(got.front(), got.back());
  double worst = 0.0;
  for (int k = 0; k < 36000; ++k) {
    const double a = k * std::acos(-1.0) / 18000.0;
    double x = 0.0, y = 0.0;
    ASSERT_TRUE(bend.Map(100.0 + 60.0 * std::cos(a), 100.0 + 60.0 * std::sin(a), x, y));
    worst = std::max(worst, FromChords(x, y, got));
  }
  EXPECT_LE(worst, 0.5 + 1e-4);
}

// A radius no drawing means (a damaged file, or units far too small for
// the sheet) makes at most 1024 chords a turn, not the hundred thousand
// half a pixel would take; a bulge too slight to bend anything stays a
// straight segment, though its radius overflows.
TEST_F(DxfReader, HugeRadiiAreHeldToAThousandChordsATurn) {
  DxfRead r;
  ReadDxf(Write("a.dxf", Dxf("0\nCIRCLE\n8\n0\n10\n0\n20\n0\n40\n1e9\n"
                             "0\nARC\n8\n0\n10\n0\n20\n0\n40\n1e9\n50\n0\n51\n90\n"
                             "0\nLWPOLYLINE\n8\n0\n90\n2\n10\n0\n20\n0\n42\n1e-300\n10\n40\n20\n0\n")),
          r);
  ASSERT_EQ(r.result, ReadResult::ok);
  std::vector<std::size_t> counts;
  for (const CChain* c : r.work.lines) counts.push_back(c->m_points.size());
  EXPECT_EQ(counts, (std::vector<std::size_t>{1025, 257, 2}));
  const CChain* circle = r.work.lines.GetHead();
  for (const CFPoint& p : circle->m_points) EXPECT_NEAR(std::hypot(p.x, p.y), 1e9, 1e9 * 1e-7);
}

// A building plan in metres, 30 by 20, with columns of 0.2 m, an arc, a
// polyline bulging either way and a line from one of its vertices, a point
// and a text: ezdxf writes it and prints every line along its true curve
// (its arcs flattened to `fine` file units, far below a pixel), a line each
// as "TYPE: x,y ...".
const char* kEzdxfPlan = R"PY(
import sys, ezdxf
path, fine = sys.argv[1], float(sys.argv[2])
doc = ezdxf.new("R2000")
msp = doc.modelspace()
msp.add_lwpolyline([(0, 0), (30, 0), (30, 20), (0, 20)], close=True)
for x, y in ((5, 5), (15, 5), (25, 5), (5, 15), (25, 15)):
    msp.add_circle((x, y), 0.2)
msp.add_arc((15, 12), 3, 20, 160)
msp.add_lwpolyline([(8, 8, 0.6), (12, 8, 0), (12, 13, -1), (10, 14, 0)], format="xyb")
msp.add_line((12, 8), (20, 8))
msp.add_point((28, 2))
msp.add_text("柱", dxfattribs={"insert": (2, 2), "height": 0.5})
doc.saveas(path)
for e in ezdxf.readfile(path).modelspace():
    t = e.dxftype()
    if t in ("CIRCLE", "ARC"):
        points = [(p.x, p.y) for p in e.flattening(fine)]
    elif t == "LINE":
        points = [(e.dxf.start.x, e.dxf.start.y), (e.dxf.end.x, e.dxf.end.y)]
    elif t == "LWPOLYLINE":
        vertices = list(e.get_points("xyb"))
        points = along_bulges(vertices, e.closed, fine)
        if any(b for _, _, b in vertices): t = "BULGED"
    else:
        continue
    print(t + ":" + "".join(" %.17g,%.17g" % p for p in points))
)PY";

// The lines of the oracle's output: the entity's type and its points.
std::vector<std::pair<std::string, std::vector<std::pair<double, double>>>> ParseCurves(const std::string& text) {
  std::vector<std::pair<std::string, std::vector<std::pair<double, double>>>> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    const std::size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    lines.emplace_back(line.substr(0, colon), std::vector<std::pair<double, double>>{});
    std::istringstream points(line.substr(colon + 1));
    for (std::string xy; points >> xy;) {
      const std::size_t comma = xy.find(',');
      double x = 0.0, y = 0.0;
      EXPECT_TRUE(comma != std::string::npos && ParseDouble(xy.substr(0, comma), x) &&
                  ParseDouble(xy.substr(comma + 1), y))
          << xy;
      lines.back().second.emplace_back(x, y);
    }
  }
  return lines;
}

// Data far too small for the display, scaled on Yes: the curves are
// chorded as if the drawing had been read at the new scale (read at a unit a
// pixel, a column of 0.2 m had 4 chords and became a square 20 pixels
// across). Every point of ezdxf's curves lies within half a pixel of the
// chords, every vertex on the curve, both taken into the new pixels through
// the world file the scaling set up. Nothing else differs from the data
// read and kept (No) and then scaled as the scaling scales it: the lines'
// ends and the vertices of the polylines (the line from a vertex of the
// bulged polyline still starts on it), points, notes, layers, the lines
// already in the workspace and the hidden ones, the world file, the extent
// and the flags.
TEST_F(DxfReader, ScaledForTheDisplayCurvesAreChordedAtTheNewScale) {
  QZN_REQUIRE_PYTHON_MODULES("ezdxf");
  const std::string path = dir.file("plan.dxf");
  const auto expected =
      ParseCurves(importtest::RunOracle(dir, std::string(kPyAlongBulges) + kEzdxfPlan, {path, "1e-6"}));
  ASSERT_EQ(expected.size(), 9u);
  auto prepare = [](CQznDoc& d) {
    importtest::FillExisting(d);  // a line reaching (30, 40): the drawing is scaled by 4028 / 40
    CChain* hidden = d.m_hiddenLines.NewChain();
    hidden->AddPoint(3.0f, 4.0f), hidden->AddPoint(7.0f, 9.0f);
    hidden->CalcBounds();
  };
  CQznDoc kept, scaled;
  prepare(kept), prepare(scaled);
  const std::string question = "你的数据可能超出了适当的显示范围，你要改变它吗?";
  host.answers.assign(1, IDNO);
  ASSERT_EQ(kept.ImportVectors(path, 0), 1);
  EXPECT_EQ(host.Texts(), std::vector<std::string>{question});
  host.messages.clear();
  host.answers.assign(1, IDYES);
  ASSERT_EQ(scaled.ImportVectors(path, 0), 1);
  EXPECT_EQ(host.Texts(), std::vector<std::string>{question});

  // The scaling as it was worked out: the workspace's lines and points
  // span 0..30 across and 0..40 down.
  const double s = 4028.0 / 40.0;
  ASSERT_EQ(scaled.m_tfw.m_nTerms, 3);
  EXPECT_DOUBLE_EQ(scaled.m_tfw.m_A, 1 / s);
  EXPECT_DOUBLE_EQ(scaled.m_tfw.m_E, 1 / s);
  EXPECT_EQ(scaled.m_tfw.m_C, 0.0);
  EXPECT_EQ(scaled.m_tfw.m_F, 0.0);
  EXPECT_EQ(std::make_tuple(scaled.m_extent.left, scaled.m_extent.top, scaled.m_extent.right, scaled.m_extent.bottom),
            std::make_tuple(0, 0, static_cast<int>(30 * s) + 2, 4030));

  ASSERT_EQ(scaled.m_lines.GetCount(), 1 + static_cast<std::int64_t>(expected.size()));
  POSITION pos = scaled.m_lines.GetHeadPosition();
  scaled.m_lines.GetNext(pos);  // the line that was there
  std::vector<const CChain*> read;
  while (pos) read.push_back(scaled.m_lines.GetNext(pos));
  for (std::size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(expected[i].first + " " + std::to_string(i));
    const std::vector<CFPoint>& got = read[i]->m_points;
    std::vector<CFPoint> curve;
    for (const auto& [x, y] : expected[i].second)
      curve.emplace_back((x - scaled.m_tfw.m_C) / scaled.m_tfw.m_A, (y - scaled.m_tfw.m_F) / scaled.m_tfw.m_E);
    double worst = 0.0, offCurve = 0.0;
    for (const CFPoint& q : curve) worst = std::max(worst, FromChords(q.x, q.y, got));
    for (const CFPoint& v : got) offCurve = std::max(offCurve, FromChords(v.x, v.y, curve));
    EXPECT_LE(worst, 0.5 + 1e-3);
    EXPECT_LE(offCurve, 1e-3);
    if (expected[i].first == "CIRCLE") {
      EXPECT_GE(got.size(), 12u);  // not the square read at a unit a pixel
    }
  }

  // What the scaling makes of the data read and kept, with the chords of
  // the curves taken from the scaled read where its ends are the same.
  const CFRect data = kept.m_lines.GetExtent();
  kept.m_lines.ScaleAll(data.left, data.top, s, s);
  kept.m_hiddenLines.ScaleAll(data.left, data.top, s, s);
  kept.m_points.ScaleAll(data.left, data.top, s, s);
  kept.m_notes.ScaleAll(data.left, data.top, s, s);
  pos = kept.m_lines.GetHeadPosition();
  kept.m_lines.GetNext(pos);
  for (std::size_t i = 0; i < expected.size(); ++i) {
    CChain* c = kept.m_lines.GetNext(pos);
    const std::string& type = expected[i].first;
    if (type == "LINE" || type == "LWPOLYLINE") continue;
    EXPECT_EQ(c->m_points.front(), read[i]->m_points.front()) << type;
    EXPECT_EQ(c->m_points.back(), read[i]->m_points.back()) << type;
    c->m_points = read[i]->m_points;
    c->CalcBounds();
  }
  const auto& bulged = read[7]->m_points;
  ASSERT_EQ(expected[8].first, "LINE");
  EXPECT_NE(std::find(bulged.begin(), bulged.end(), read[8]->m_points.front()), bulged.end());
  kept.m_extent = scaled.m_extent;
  kept.m_tfw = scaled.m_tfw;
  kept.m_lines.m_nModified = kept.m_points.m_nModified = kept.m_notes.m_nModified = 1;
  EXPECT_EQ(Snapshot(scaled), Snapshot(kept));
  EXPECT_EQ(LineDump(scaled.m_hiddenLines), LineDump(kept.m_hiddenLines));
  EXPECT_EQ(scaled.m_nTfwModified, 1);
}

// A circle of radius 10 alone, read at a unit a pixel (10 chords), scaled
// by 201 on Yes: its chords are those of a circle of 2014 pixels, every
// vertex on the circle; the extent, worked out from the vertices as read,
// grows to hold the points the new chords reach beyond it. No keeps the
// import as a read in pixels gives it.
TEST_F(DxfReader, ScaledForTheDisplayACircleStaysRound) {
  const std::string path = Write("circle.dxf", Dxf("0\nCIRCLE\n8\n0\n10\n0\n20\n0\n40\n10\n"));
  DxfRead plain;
  ReadDxf(path, plain);
  ASSERT_EQ(plain.result, ReadResult::ok);

  CQznDoc kept;
  host.answers.assign(1, IDNO);
  ASSERT_EQ(kept.ImportVectors(path, 0), 1);
  EXPECT_EQ(LineDump(kept.m_lines), LineDump(plain.work.lines));
  EXPECT_EQ(kept.m_tfw.m_nTerms, 0);
  EXPECT_EQ(std::make_tuple(kept.m_extent.left, kept.m_extent.top, kept.m_extent.right, kept.m_extent.bottom),
            std::make_tuple(-10, -10, 10, 10));

  CQznDoc d;
  host.answers.assign(1, IDYES);
  ASSERT_EQ(d.ImportVectors(path, 0), 1);
  ASSERT_EQ(d.m_lines.GetCount(), 1);
  ASSERT_EQ(d.m_tfw.m_nTerms, 3);
  const std::vector<CFPoint>& got = d.m_lines.GetHead()->m_points;
  ASSERT_GE(got.size(), 5u);
  EXPECT_EQ(got.front(), got.back());
  // The circle in the new pixels, through the world file.
  const double cx = -d.m_tfw.m_C / d.m_tfw.m_A, cy = -d.m_tfw.m_F / d.m_tfw.m_E, radius = 10.0 / d.m_tfw.m_A;
  EXPECT_NEAR(radius, 10.0 * 4028.0 / 20.0, 1e-6);
  double worst = 0.0;
  for (int k = 0; k < 36000; ++k) {
    const double a = k * std::acos(-1.0) / 18000.0;
    worst = std::max(worst, FromChords(cx + radius * std::cos(a), cy + radius * std::sin(a), got));
  }
  EXPECT_LE(worst, 0.5 + 1e-3);
  float top = 0.0f;
  for (const CFPoint& v : got) {
    EXPECT_NEAR(std::hypot(v.x - cx, v.y - cy), radius, 1e-3);
    EXPECT_TRUE(v.x >= d.m_extent.left && v.x <= d.m_extent.right && v.y >= d.m_extent.top && v.y <= d.m_extent.bottom)
        << v.x << "," << v.y;
    top = std::min(top, v.y);
  }
  EXPECT_EQ(d.m_extent.top, static_cast<int>(std::floor(top)));
  EXPECT_LT(d.m_extent.top, 0);
}

// CAD's control codes in TEXT strings: what ezdxf's plain_text reads of
// each TEXT of the file, OGR agreeing but for its diameter sign (⌀ for Ø)
// and "%%%", which it leaves as written where CAD programs show one
// percent sign. Layer names keep their percent signs.
const char* kEzdxfPlainTexts = R"PY(
import sys, ezdxf
from ezdxf.tools.text import plain_text
from osgeo import ogr, gdal
gdal.UseExceptions()
ds = ogr.Open(sys.argv[1])
ogr_texts = [f.GetField("Text") for f in ds.GetLayer(0) if f.GetField("Text") is not None]
for t, o in zip(ezdxf.readfile(sys.argv[1]).modelspace().query("TEXT"), ogr_texts):
    text = plain_text(t.dxf.text)
    if "%%%" not in t.dxf.text and not t.dxf.text.endswith("%%"):
        assert o.replace("\u2300", "\u00d8") == text, (o, text)
    print(text)
)PY";

TEST_F(DxfReader, ControlCodesReadAsCadShowsThem) {
  QZN_REQUIRE_PYTHON_MODULES("ezdxf", "osgeo");
  using importtest::NoteTexts;
  // percent_codes.dxf: N45%%d30'E, %%c20, %%p0.05, %%uKITCHEN%%u, %%oTOP,
  // 100%%%, %%127.
  const std::string fixture = qzntest::SourcePath("tests/fixtures/dxf-percent-codes/percent_codes.dxf");
  DxfRead r;
  ReadDxf(fixture, r);
  ASSERT_EQ(r.result, ReadResult::ok);
  std::vector<std::string> want;
  std::istringstream oracle(importtest::RunOracle(dir, kEzdxfPlainTexts, {fixture}));
  for (std::string line; std::getline(oracle, line);) want.push_back(line);
  EXPECT_EQ(NoteTexts(r.work.notes), want);
  EXPECT_EQ(want, (std::vector<std::string>{"N45°30'E", "Ø20", "±0.05", "KITCHEN", "TOP", "100%", "%%127"}));

  // The letters in either case; the switches of strike-through too; codes
  // that are none, and the three-digit character codes, as written (also
  // by ezdxf and OGR). Where ezdxf strays from CAD programs ("%%%" before
  // more text, "%%" at the end) CAD's reading counts.
  const struct {
    const char* stored;
    const char* shown;
    bool asEzdxf;
  } cases[] = {
      {"%%D %%C %%P", "° Ø ±", true},
      {"%%Uunder%%U %%Kstrike%%k %%Oover%%o", "under strike over", true},
      {"%%x %%123 %%256 50% %d", "%%x %%123 %%256 50% %d", true},
      {"%%%d", "%d", false},
      {"%%%%%d", "%°", false},
      {"a%%", "a%%", false},
  };
  const std::string layerTable = "0\nTABLE\n2\nLAYER\n70\n1\n0\nLAYER\n2\n%%d\n0\nENDTAB\n";
  std::string entities;
  for (const auto& c : cases) entities += std::string("0\nTEXT\n8\n%%d\n10\n0\n20\n0\n40\n2\n1\n") + c.stored + "\n";
  const std::string path = Write("codes.dxf", Dxf(entities, layerTable));
  DxfRead codes;
  ReadDxf(path, codes);
  ASSERT_EQ(codes.result, ReadResult::ok);
  std::istringstream ezdxf(importtest::RunOracle(dir, kEzdxfPlainTexts, {path}));
  const std::vector<std::string> got = NoteTexts(codes.work.notes);
  ASSERT_EQ(got.size(), std::size(cases));
  for (std::size_t i = 0; i < got.size(); ++i) {
    SCOPED_TRACE(cases[i].stored);
    std::string plain;
    std::getline(ezdxf, plain);
    EXPECT_EQ(got[i], cases[i].shown);
    if (cases[i].asEzdxf) {
      EXPECT_EQ(got[i], plain);
    }
  }
  EXPECT_TRUE(codes.layers.HasLayerName("%%d"));
}

// A note's ° ± Ø go out as CAD's codes, so CAD programs, ezdxf and OGR
// read the text the note holds, whatever code page the file is in; a
// percent sign that would run into a code goes out as "%%%", which CAD
// programs and this reader read back (ezdxf and OGR do not know it).
TEST_F(DxfReader, NotesWithSignsWrittenBackReadTheSame) {
  QZN_REQUIRE_PYTHON_MODULES("ezdxf", "osgeo");
  const struct {
    const char* text;
    const char* stored;
    bool readElsewhere;  // by ezdxf and OGR too
  } notes[] = {
      {"N45°30'E", "N45%%d30'E", true}, {"Ø20", "%%c20", true},     {"高程 ±0.05 m", "高程 %%p0.05 m", true},
      {"100% 5%d", "100% 5%d", true},   {"5%°", "5%%%%%d", false}, {"%%d", "%%%%d", false},
  };
  doc.m_extent = RECT{0, 0, 999, 799};
  int top = 10;
  for (const auto& n : notes) {
    doc.m_notes.AddNote(RECT{10, top, 200, top + 20}, n.text);
    top += 40;
  }
  DxfContent what;
  what.notes = true;
  const std::string path = dir.file("signs.dxf");
  ASSERT_EQ(WriteDxfFile(path, doc, MapTransform::FlippedOver(doc.m_extent), what), WriteResult::ok);
  const std::string oracle = R"PY(
import sys, ezdxf
from ezdxf.tools.text import plain_text
from osgeo import ogr, gdal
gdal.UseExceptions()
ds = ogr.Open(sys.argv[1])
ogr_texts = [f.GetField("Text") for f in ds.GetLayer(0)]
for t, o in zip(ezdxf.readfile(sys.argv[1]).modelspace().query("TEXT"), ogr_texts):
    print("%s|%s|%s" % (t.dxf.text, plain_text(t.dxf.text), o.replace("\u2300", "\u00d8")))
)PY";
  std::istringstream read(importtest::RunOracle(dir, oracle, {path}));
  DxfRead back;
  ReadDxf(path, back);
  ASSERT_EQ(back.result, ReadResult::ok);
  ASSERT_EQ(back.work.notes.GetCount(), static_cast<std::int64_t>(std::size(notes)));
  POSITION pos = back.work.notes.GetHeadPosition();
  for (const auto& n : notes) {
    SCOPED_TRACE(n.text);
    std::string line;
    ASSERT_TRUE(std::getline(read, line));
    EXPECT_EQ(back.work.notes.GetNext(pos)->m_strText, n.text);
    const std::string stored = line.substr(0, line.find('|'));
    EXPECT_EQ(stored, n.stored);
    if (n.readElsewhere) {
      EXPECT_EQ(line, stored + "|" + n.text + "|" + n.text);
    }
  }
}

// Notes of random texts out of carets, the letters after which a caret is
// a control code ("^J" a line feed, "^2" for ezdxf a 'p'), blanks (at
// either end too), a tab, a backslash, a degree sign, a Chinese character
// and letters code page 936 lacks (ñ, an emoji), and the notes of
// caret-notes.txt, written to DXF and read by OGR, ezdxf and our reader:
// each reads every text as the note holds it. A caret goes out as "^ " and
// a tab as "^I", as DXF's caret notation has them. OGR leaves the "\U+"
// escapes of the letters the code page lacks as written and ezdxf's
// recovering reader gives an emoji as its two UTF-16 units: both are
// joined here. ezdxf's plain_text drops a one-line text's trailing carets
// whatever they are written as (its own rule for TEXT), so its reading is
// compared without them.
TEST_F(DxfReader, NotesWithCaretsAndBlanksReadBackWhole) {
  QZN_REQUIRE_PYTHON_MODULES("ezdxf", "osgeo");
  std::vector<std::string> texts;
  {
    std::istringstream in(qzntest::ReadFileText(qzntest::SourcePath("tests/fixtures/dxf-texts/caret-notes.txt")));
    for (std::string line; std::getline(in, line);)
      if (!line.empty()) texts.push_back(line);
  }
  ASSERT_EQ(texts, (std::vector<std::string>{"area m^2", "10^6 t", "x^Jy", "^ caret first"}));
  texts.insert(texts.end(), {"  two blanks before, two after  ", "^", "end^", "^^ ", "\t^I"});
  for (const std::string& t : importtest::RandomTexts(
           77, 300, {"^", "^", " ", "J", "2", "@", "_", "高", "\\", "n", "a", "°", "\t", "ñ", "😀"}, 10))
    texts.push_back(t);
  doc.m_extent = RECT{0, 0, 999, 799};
  for (std::size_t i = 0; i < texts.size(); ++i) {
    const int top = static_cast<int>(i % 30) * 25;
    doc.m_notes.AddNote(RECT{10, top, 200, top + 20}, texts[i]);
  }
  DxfContent what;
  what.notes = true;
  const std::string path = dir.file("carets.dxf");
  ASSERT_EQ(WriteDxfFile(path, doc, MapTransform::FlippedOver(doc.m_extent), what), WriteResult::ok);
  const std::string stored = GbkToUtf8(qzntest::ReadFileText(path));
  EXPECT_NE(stored.find("\r\narea m^ 2\r\n"), std::string::npos);
  EXPECT_NE(stored.find("\r\nx^ Jy\r\n"), std::string::npos);
  EXPECT_NE(stored.find("\r\n^I^ I\r\n"), std::string::npos);

  std::string expected;
  for (const std::string& t : texts) expected += t + "\n";
  const std::string want = dir.file("want.txt");
  qzntest::WriteFileText(want, expected);
  const std::string oracle = R"PY(
import re, sys
from ezdxf import recover
from ezdxf.tools.text import plain_text
from osgeo import ogr, gdal
gdal.UseExceptions()
def whole(s): return s.encode("utf-16", "surrogatepass").decode("utf-16")
def unescaped(s): return whole(re.sub(r"\\U\+([0-9A-F]{4})", lambda m: chr(int(m.group(1), 16)), s))
want = open(sys.argv[2], encoding="utf-8").read().split("\n")[:-1]
ds = ogr.Open(sys.argv[1])
ogr_texts = [unescaped(f.GetField("Text")) for f in ds.GetLayer(0)]
doc = recover.readfile(sys.argv[1])[0]
ezdxf_texts = [whole(plain_text(t.dxf.text)) for t in doc.modelspace().query("TEXT")]
assert len(ogr_texts) == len(want) and len(ezdxf_texts) == len(want), (len(ogr_texts), len(ezdxf_texts), len(want))
for w, o, e in zip(want, ogr_texts, ezdxf_texts):
    if o != w: print("OGR %r for %r" % (o, w))
    if e != w.rstrip("^"): print("ezdxf %r for %r" % (e, w))
print("read")
)PY";
  EXPECT_EQ(importtest::RunOracle(dir, oracle, {path, want}), "read\n");
  DxfRead back;
  ReadDxf(path, back);
  ASSERT_EQ(back.result, ReadResult::ok);
  EXPECT_EQ(importtest::NoteTexts(back.work.notes), texts);
}

// A TEXT's string as stored, with its blanks at either end, as OGR and
// ezdxf read it (text-value-blanks-at-ends-dropped.dxf, the second one
// ending in blanks only once its codes are read); DXF's caret notation
// read as OGR reads it (what this writer once made of notes with carets,
// caret-in-notes-written-raw-read-as-control-codes.dxf), but for a caret
// before anything the notation does not name, which stays as written
// (ezdxf and OGR each read something else), and "^@", a NUL.
TEST_F(DxfReader, TextsKeepTheirBlanksAndReadTheirCarets) {
  QZN_REQUIRE_PYTHON_MODULES("ezdxf", "osgeo");
  using importtest::NoteTexts;
  const std::string blanks = qzntest::SourcePath("tests/fixtures/dxf-texts/text-value-blanks-at-ends-dropped.dxf");
  DxfRead r;
  ReadDxf(blanks, r);
  ASSERT_EQ(r.result, ReadResult::ok);
  std::vector<std::string> want;
  std::istringstream oracle(importtest::RunOracle(dir, kEzdxfPlainTexts, {blanks}));
  for (std::string line; std::getline(oracle, line);) want.push_back(line);
  EXPECT_EQ(want, (std::vector<std::string>{"  two blanks before, two after  ", "ends in  codes   "}));
  EXPECT_EQ(NoteTexts(r.work.notes), want);

  const std::string raw =
      qzntest::SourcePath("tests/fixtures/dxf-texts/caret-in-notes-written-raw-read-as-control-codes.dxf");
  DxfRead old;
  ReadDxf(raw, old);
  ASSERT_EQ(old.result, ReadResult::ok);
  EXPECT_EQ(NoteTexts(old.work.notes), (std::vector<std::string>{"area m^2", "10^6 t", "x\ny", "^caret first"}));
  EXPECT_TRUE(old.layers.HasLayerName("area m^2"));  // names know no carets (nor ezdxf and OGR)

  const struct {
    const char* stored;
    const char* shown;
    bool asOgr;
  } cases[] = {
      {"^ ^^^A^I^_^ ", "^\x1e\x01\t\x1f^", true},
      {"tab^Iand^Mreturn", "tab\tand\rreturn", true},
      {"m^2 ^a ^? end^", "m^2 ^a ^? end^", false},
      {"nul^@", "nul^@", false},
  };
  std::string entities;
  for (const auto& c : cases) entities += std::string("0\nTEXT\n8\n0\n10\n0\n20\n0\n40\n2\n1\n") + c.stored + "\n";
  const std::string path = Write("carets.dxf", Dxf(entities));
  DxfRead codes;
  ReadDxf(path, codes);
  ASSERT_EQ(codes.result, ReadResult::ok);
  const std::string ogr = R"PY(
import sys
from osgeo import ogr
ds = ogr.Open(sys.argv[1])
for f in ds.GetLayer(0):
    print(f.GetField("Text").encode("unicode_escape").decode("ascii"))
)PY";
  std::istringstream read(importtest::RunOracle(dir, ogr, {path}));
  const std::vector<std::string> got = NoteTexts(codes.work.notes);
  ASSERT_EQ(got.size(), std::size(cases));
  for (std::size_t i = 0; i < got.size(); ++i) {
    SCOPED_TRACE(cases[i].stored);
    std::string line;
    std::getline(read, line);
    EXPECT_EQ(got[i], cases[i].shown);
    std::string escaped;
    for (const char c : got[i]) {
      if (c == '\t')
        escaped += "\\t";
      else if (c == '\r')
        escaped += "\\r";
      else if (static_cast<unsigned char>(c) < 0x20)
        escaped += FormatC("\\x%02x", c);
      else
        escaped += c;
    }
    if (cases[i].asOgr) {
      EXPECT_EQ(escaped, line);
    }
  }
}

// Layer names and texts of code pages 1255 and 1258 whole, as ezdxf reads
// them (OGR drops their last letters too).
TEST_F(DxfReader, CodePagesWithCombiningMarksAsEzdxfReadsThem) {
  QZN_REQUIRE_PYTHON_MODULES("ezdxf");
  const char* script = R"PY(
import sys, ezdxf
doc = ezdxf.readfile(sys.argv[1])
print("layers " + ",".join(l.dxf.name for l in doc.layers if l.dxf.name != "Defpoints"))
for e in doc.modelspace():
    print("%s %s %s" % (e.dxftype(), e.dxf.layer, e.dxf.text if e.dxftype() == "TEXT" else ""))
)PY";
  for (const char* name : {"dxf-ansi1255-last-letter-dropped.dxf", "dxf-ansi1258-last-letter-dropped.dxf"}) {
    SCOPED_TRACE(name);
    const std::string path = qzntest::SourcePath(std::string("tests/fixtures/code-pages/") + name);
    DxfRead r;
    ReadDxf(path, r);
    ASSERT_EQ(r.result, ReadResult::ok);
    std::string got = "layers ", layer;
    for (std::int64_t i = 0; i < r.layers.GetCount(); ++i) got += (i ? "," : "") + r.layers.GetAt(i).m_strName;
    got += "\n";
    for (const CNote* n : r.work.notes) {
      r.layers.GetLayerName(layer, n->m_nID);
      got += "TEXT " + layer + " " + n->m_strText + "\n";
    }
    for (const CChain* c : r.work.lines) {
      r.layers.GetLayerName(layer, c->m_nLayer);
      got += "LINE " + layer + " \n";
    }
    EXPECT_EQ(got, importtest::RunOracle(dir, script, {path}));
  }
}

// Reads a DXF file with OGR and prints what the import must give: a line
// for each linestring, a point for each point, floats as the workspace keeps
// them.
const char* kOgrDxf = R"PY(
import sys
import numpy as np
from osgeo import ogr, gdal
gdal.UseExceptions()
def f(v): return "%.9g" % float(np.float32(v))
ds = ogr.Open(sys.argv[1])
lines, points = [], []
for feat in ds.GetLayer(0):
    g = feat.GetGeometryRef()
    if g.GetGeometryName() == "POINT":
        points.append("P %s %s %s" % (f(g.GetX()), f(g.GetY()), f(g.GetZ())))
    else:
        lines.append("0: " + " ".join(f(g.GetX(i)) + "," + f(g.GetY(i)) for i in range(g.GetPointCount())))
print("\n".join(lines + points))
)PY";

// Rivers and schools written by ogr2ogr as DXF (its regions would be
// hatches, which are not read).
TEST_F(DxfReader, OgrConversionsOfRealData) {
  QZN_REQUIRE_GEO_EXAMPLES();
  for (const char* source : {"rivers.geojson", "schools.shp"}) {
    SCOPED_TRACE(source);
    const std::string dxf = importtest::ConvertExample(dir, source, "DXF", "dxf");
    ASSERT_FALSE(dxf.empty());
    CQznDoc fresh;
    host.answers.push_back(IDNO);
    ASSERT_EQ(fresh.ImportVectors(dxf, 0), 1) << ::testing::PrintToString(host.Texts());
    EXPECT_EQ(importtest::LinesAndPoints(fresh.m_lines, fresh.m_points), importtest::RunOracle(dir, kOgrDxf, {dxf}));
    EXPECT_GT(fresh.m_lines.GetCount() + fresh.m_points.GetCount(), 2);
  }
}

// Lines, points and notes written by the DXF writer in map units (through a
// world file, IDs and values as elevation) come back through the same world
// file at the file's precision, with their layers; a note as the text it
// is.
TEST_F(DxfReader, RoundTripThroughTheWriter) {
  doc.m_extent = RECT{0, 0, 999, 799};
  CLayer* roads = doc.m_layers.AddLayer();
  roads->m_strName = "道路";
  roads->m_color = RGB(255, 0, 0);
  CChain* a = doc.m_lines.NewChain();
  a->m_fID = 12.5f;
  a->m_nLayer = roads->m_nID;
  for (const CFPoint& p : {CFPoint(10.5f, 20.25f), CFPoint(200.0f, 300.0f), CFPoint(400.125f, 50.0f)})
    a->AddPoint(p.x, p.y);
  a->CalcBounds();
  CChain* b = doc.m_lines.NewChain();
  b->m_fID = -7.0f;
  b->AddPoint(0.0f, 0.0f);
  b->AddPoint(950.5f, 780.75f);
  b->CalcBounds();
  doc.m_points.AddPoint(50.5f, 60.25f, 123.5f, 7, RGB(255, 0, 0))->layer = roads->m_nID;
  CNote* note = doc.m_notes.AddNote(RECT{100, 200, 180, 220}, "高程");
  note->m_nID = static_cast<std::int16_t>(roads->m_nID);
  note->m_nAngle = 30;
  doc.m_tfw.m_A = 0.5;
  doc.m_tfw.m_E = -0.5;
  doc.m_tfw.m_C = 500000.0;
  doc.m_tfw.m_F = 4000000.0;
  doc.m_tfw.m_nTerms = 3;
  double x[4], y[4];
  ASSERT_TRUE(doc.m_tfw.GetTransform(x, y, 0));
  DxfContent what;
  what.lines = what.points = what.notes = true;
  what.linesIdAsZ = what.pointsValueAsZ = true;
  const std::string path = dir.file("round.dxf");
  ASSERT_EQ(WriteDxfFile(path, doc, MapTransform::Polynomial(x, y, 3), what), WriteResult::ok);

  CQznDoc back;
  back.m_tfw = doc.m_tfw;
  ASSERT_EQ(back.ImportGeoVectors(path, "", GeorefKind::bilinear), 1) << ::testing::PrintToString(host.Texts());
  EXPECT_EQ(back.m_importTransform, GeorefKind::worldFile);
  ASSERT_EQ(back.m_lines.GetCount(), 2);
  auto same = [](const CChain* want, const CChain* got) {
    ASSERT_EQ(got->GetCount(), want->GetCount());
    EXPECT_EQ(got->m_fID, want->m_fID);
    // "%f" in map units: a millionth of a unit, two millionths of a pixel.
    for (std::int64_t i = 0; i < want->GetCount(); ++i) {
      EXPECT_NEAR(got->m_points[i].x, want->m_points[i].x, 1e-4);
      EXPECT_NEAR(got->m_points[i].y, want->m_points[i].y, 1e-4);
    }
  };
  same(a, back.m_lines.GetHead());
  same(b, back.m_lines.GetTail());
  std::string layer;
  back.m_layers.GetLayerName(layer, back.m_lines.GetHead()->m_nLayer);
  EXPECT_EQ(layer, "道路");
  EXPECT_EQ(back.m_lines.GetHead()->m_color, RGB(255, 0, 0));
  ASSERT_EQ(back.m_points.GetCount(), 1);
  EXPECT_NEAR(back.m_points.GetHead()->x, 50.5f, 1e-4);
  EXPECT_EQ(back.m_points.GetHead()->value, 123.5f);
  // The note's text comes back where it stood: its baseline's start, its
  // turn and its height (a TEXT keeps no width).
  ASSERT_EQ(back.m_notes.GetCount(), 1);
  const CNote* got = back.m_notes.GetHead();
  EXPECT_EQ(got->m_strText, "高程");
  double wantX = 0.0, wantY = 0.0, gotX = 0.0, gotY = 0.0;
  NoteBaselineStart(note->m_rect, note->m_nAngle, wantX, wantY);
  NoteBaselineStart(got->m_rect, got->m_nAngle, gotX, gotY);
  EXPECT_NEAR(gotX, wantX, 0.75);
  EXPECT_NEAR(gotY, wantY, 0.75);
  EXPECT_EQ(got->m_rect.bottom - got->m_rect.top, 20);
  EXPECT_EQ(got->m_nAngle, 30);
  // Everything went through the world file: the lines came from map units.
  EXPECT_EQ(back.m_lines.m_nImportMark, 1);
}

// rot.dxf, made by ezdxf: "ABCDEFGH" 20 high at (60, 80) at 0 degrees,
// (300, 80) at 180 and (200, 200) at 90, each on a cross of two LINEs. What
// ezdxf reads of each TEXT: its insertion point in the world, rotation and
// height; then the crosses' centres.
const char* kEzdxfLabels = R"PY(
import sys, ezdxf
msp = ezdxf.readfile(sys.argv[1]).modelspace()
for t in msp.query("TEXT"):
    p = t.ocs().to_wcs(t.dxf.insert)
    print("TEXT %.6f %.6f %.6f %.6f" % (p.x, p.y, t.dxf.rotation, t.dxf.height))
)PY";

struct Label {
  double x, y, rotation, height;
};

std::vector<Label> ParseLabels(const std::string& out) {
  std::vector<Label> labels;
  std::istringstream in(out);
  std::string word;
  Label l{};
  while (in >> word >> l.x >> l.y >> l.rotation >> l.height)
    if (word == "TEXT") labels.push_back(l);
  return labels;
}

// The centre of each cross of two lines: where the two meet.
std::vector<CFPoint> Crosses(const CChainList& lines) {
  std::vector<CFPoint> out;
  for (POSITION pos = lines.GetHeadPosition(); pos;) {
    const CChain* a = lines.GetNext(pos);
    if (!pos) break;
    const CChain* b = lines.GetNext(pos);
    out.emplace_back((a->m_points[0].x + a->m_points[1].x) / 2, (b->m_points[0].y + b->m_points[1].y) / 2);
  }
  return out;
}

// The notes of a workspace rendered as "save vectors as an image" renders
// them, at the image's own size.
std::vector<std::uint8_t> RenderNotes(const CQznDoc& doc) {
  CRasterCanvas canvas(doc.m_image.width, doc.m_image.height);
  doc.m_notes.DrawToBitmap(canvas, 1.0f, 1.0f, 0, 0);
  return canvas.Pixels();
}

// blank.png with rot.dxf imported: in pixels, or through a world file whose
// y points up (a pixel a unit, the image's top row at y 300). The export's
// map for that import: pixel spacing, or the world file.
void ImportLabels(CQznDoc& doc, const std::string& dxf, bool worldFile, const CScriptedHost& host) {
  ASSERT_EQ(doc.OnOpenDocument(qzntest::SourcePath("tests/fixtures/dxf-text-rotation/blank.png")), 1);
  ASSERT_EQ(doc.m_image.width, 400);
  if (!worldFile) {
    ASSERT_EQ(doc.ImportVectors(dxf, 0), 1) << ::testing::PrintToString(host.Texts());
    return;
  }
  doc.m_tfw.m_A = 1.0;
  doc.m_tfw.m_E = -1.0;
  doc.m_tfw.m_C = 0.0;
  doc.m_tfw.m_F = 300.0;
  doc.m_tfw.m_nTerms = 3;
  ASSERT_EQ(doc.ImportGeoVectors(dxf, "", GeorefKind::worldFile), 1) << ::testing::PrintToString(host.Texts());
}

// rot.dxf on blank.png, imported in pixels (the file's y is the image's
// row, so its 90 degree label runs down the screen, along the drawing it
// belongs to) and through a world file whose y points up (its 90 degree
// label runs up): each label's baseline starts on its cross, within a pixel
// of ezdxf's insertion point, turned as the conversion turns its rotation,
// 20 pixels high; drawn, its ink starts at the cross, runs along the
// rotation and stands on its baseline.
TEST_F(DxfReader, RotatedLabelsStandOnTheirInsertionPoints) {
  QZN_REQUIRE_PYTHON_MODULES("ezdxf");
  const std::string dxf = qzntest::SourcePath("tests/fixtures/dxf-text-rotation/rot.dxf");
  const std::vector<Label> labels = ParseLabels(importtest::RunOracle(dir, kEzdxfLabels, {dxf}));
  ASSERT_EQ(labels.size(), 3u);
  for (const bool worldFile : {false, true}) {
    SCOPED_TRACE(worldFile ? "through a world file, y up" : "in pixels");
    CQznDoc fresh;
    ASSERT_NO_FATAL_FAILURE(ImportLabels(fresh, dxf, worldFile, host));
    const std::vector<CFPoint> crosses = Crosses(fresh.m_lines);
    ASSERT_EQ(crosses.size(), labels.size());
    ASSERT_EQ(fresh.m_notes.GetCount(), static_cast<std::int64_t>(labels.size()));
    std::vector<qzntest::LabelAt> at;
    POSITION pos = fresh.m_notes.GetHeadPosition();
    for (std::size_t i = 0; i < labels.size(); ++i) {
      SCOPED_TRACE(labels[i].rotation);
      const CNote* n = fresh.m_notes.GetNext(pos);
      EXPECT_EQ(n->m_strText, "ABCDEFGH");
      double bx = 0.0, by = 0.0;
      NoteBaselineStart(n->m_rect, n->m_nAngle, bx, by);
      EXPECT_NEAR(bx, crosses[i].x, 0.75);
      EXPECT_NEAR(by, crosses[i].y, 0.75);
      if (!worldFile) {
        EXPECT_NEAR(bx, labels[i].x, 0.75);
        EXPECT_NEAR(by, labels[i].y, 0.75);
      }
      // Counter-clockwise on the screen, whose y points down.
      const double turned = worldFile ? labels[i].rotation : 360.0 - labels[i].rotation;
      EXPECT_EQ(n->m_nAngle, static_cast<int>(std::lround(turned)) % 360);
      EXPECT_EQ(n->m_rect.bottom - n->m_rect.top, static_cast<int>(labels[i].height));
      at.push_back({crosses[i].x, crosses[i].y, turned});
    }
    qzntest::EachLabelAlone(fresh.m_notes, [&](std::size_t i) {
      SCOPED_TRACE(labels[i].rotation);
      const std::vector<std::uint8_t> picture = RenderNotes(fresh);
      qzntest::ExpectStandsOnItsPoint(qzntest::InkOfLabels(picture.data(), 400, 300, {at[i]})[0], 20.0, 60.0);
    });
  }
}

// The labels written back as DXF, with a note placed and turned in the
// window beside them: in pixel spacing (the picture as the screen shows it,
// y up inside the extent) each TEXT starts on its exported cross and runs as
// the screen shows it; through the world file they imported with, ezdxf
// reads the file's own insertion points within a pixel, rotations within a
// hundredth of a degree and heights. Either way every TEXT, ezdxf's reading
// taken back into pixels, lies where the drawing puts its text's ink: a CAD
// program shows each label where the screen does.
TEST_F(DxfReader, LabelsWrittenBackKeepTheirInsertionPointAndRotation) {
  QZN_REQUIRE_PYTHON_MODULES("ezdxf");
  const std::string dxf = qzntest::SourcePath("tests/fixtures/dxf-text-rotation/rot.dxf");
  const std::vector<Label> labels = ParseLabels(importtest::RunOracle(dir, kEzdxfLabels, {dxf}));
  ASSERT_EQ(labels.size(), 3u);
  const char* exported = R"PY(
import sys, ezdxf
msp = ezdxf.readfile(sys.argv[1]).modelspace()
for t in msp.query("TEXT"):
    print("TEXT %.6f %.6f %.6f %.6f" % (t.dxf.insert.x, t.dxf.insert.y, t.dxf.rotation, t.dxf.height))
for l in msp.query("POLYLINE"):
    v = [tuple(p.dxf.location) for p in l.vertices]
    print("LINE %.6f %.6f" % ((v[0][0] + v[1][0]) / 2, (v[0][1] + v[1][1]) / 2))
)PY";
  DxfContent what;
  what.lines = what.notes = true;
  for (const bool worldFile : {false, true}) {
    SCOPED_TRACE(worldFile ? "through the world file" : "in pixel spacing");
    CQznDoc fresh;
    ASSERT_NO_FATAL_FAILURE(ImportLabels(fresh, dxf, worldFile, host));
    // The export's map, X = a0 x + a1 y + a2 and Y alike.
    double x[4] = {1, 0, 0, 0}, y[4] = {0, -1, static_cast<double>(fresh.m_extent.top + fresh.m_extent.bottom), 0};
    MapTransform map = MapTransform::FlippedOver(fresh.m_extent);
    if (worldFile) {
      ASSERT_TRUE(fresh.m_tfw.GetTransform(x, y, 0));
      map = MapTransform::Polynomial(x, y, 3);
    }
    CNote* placed = fresh.m_notes.AddNote(RECT{310, 150, 380, 170}, "高程");
    placed->m_nAngle = 30;
    const std::string path = dir.file(worldFile ? "back-map.dxf" : "back-pixels.dxf");
    ASSERT_EQ(WriteDxfFile(path, fresh, map, what), WriteResult::ok);
    const std::string out = importtest::RunOracle(dir, exported, {path});
    const std::vector<Label> back = ParseLabels(out);
    ASSERT_EQ(back.size(), labels.size() + 1) << out;
    std::vector<CFPoint> crosses;
    std::istringstream in(out);
    for (std::string word; in >> word;) {
      double cx = 0.0, cy = 0.0, skip = 0.0;
      if (word == "LINE" && in >> cx >> cy) crosses.emplace_back(static_cast<float>(cx), static_cast<float>(cy));
      if (word == "TEXT") in >> skip >> skip >> skip >> skip;
    }
    ASSERT_EQ(crosses.size(), 2 * labels.size()) << out;
    for (std::size_t i = 0; i < labels.size(); ++i) {
      SCOPED_TRACE(labels[i].rotation);
      // The cross's centre in the export's coordinates: the middle of its
      // horizontal line across, of its upright line along.
      EXPECT_NEAR(back[i].x, crosses[2 * i].x, 1.0);
      EXPECT_NEAR(back[i].y, crosses[2 * i + 1].y, 1.0);
      // The pixel spacing shows the screen's picture: the pixel import's
      // y-down turn stays as the screen shows it.
      const double rotation = worldFile ? labels[i].rotation : std::fmod(360.0 - labels[i].rotation, 360.0);
      EXPECT_NEAR(std::remainder(back[i].rotation - rotation, 360.0), 0.0, 0.01);
      EXPECT_NEAR(back[i].height, labels[i].height, 0.01);
      if (worldFile) {
        EXPECT_NEAR(back[i].x, labels[i].x, 1.0);
        EXPECT_NEAR(back[i].y, labels[i].y, 1.0);
      }
    }
    // Every TEXT taken back into pixels through the inverse of the map (its
    // y turned over: the angle counts the other way round), against the
    // drawn notes.
    const double det = x[0] * y[1] - x[1] * y[0];
    ASSERT_NE(det, 0.0);
    std::vector<qzntest::LabelAt> at;
    for (const Label& t : back) {
      const double dx = t.x - x[2], dy = t.y - y[2];
      at.push_back({(y[1] * dx - x[1] * dy) / det, (x[0] * dy - y[0] * dx) / det, t.rotation});
    }
    qzntest::EachLabelAlone(fresh.m_notes, [&](std::size_t i) {
      SCOPED_TRACE(i);
      const std::vector<std::uint8_t> picture = RenderNotes(fresh);
      const qzntest::LabelInk ink = qzntest::InkOfLabels(picture.data(), 400, 300, {at[i]})[0];
      qzntest::ExpectStandsOnItsPoint(ink, back[i].height, i < labels.size() ? 60.0 : 20.0);
    });
  }
}

}  // namespace
