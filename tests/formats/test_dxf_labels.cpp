// DXF labels as CAD programs draw them. Every note read from a TEXT is the
// box its letters fill where ezdxf's drawing add-on puts them (justified,
// turned, aligned, backward, upside down, in a mirrored plane), through a
// world file, a GeoTIFF's georeference and in pixels; the letters drawn
// into a picture fill that box, as high as the TEXT's height; written back,
// each TEXT keeps its justification, alignment point and flags, so that
// ezdxf draws it where it was; and justifications outside DXF's ranges are
// read as ezdxf and OGR read them.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <map>
#include <utility>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include "formats/dxfexport.h"
#include "formats/dxfreader.h"
#include "platform/canvas.h"
#include "raster/mosaic.h"
#include "tests/formats/import_test_util.h"
#include "tests/support/label_ink.h"

namespace {

using namespace qzn;
using importtest::ImportTest;

// What ezdxf makes of every TEXT of a file: its alignment, whether its text
// is ASCII (matplotlib's DejaVu Sans, which ezdxf measures with, has no
// Chinese characters), the point it is placed by (its insertion point when
// left-aligned; for an aligned or fitted one the point its letters start
// from, the insertion point, or, backward, the alignment point; else its
// alignment point) and the box its letters fill as the drawing add-on lays
// them out (the start of the baseline, its end, the top of the end, the top
// of the start), in the world.
const char* kEzdxfDrawnTexts = R"PY(
import sys, logging
logging.disable(logging.WARNING)
import matplotlib
matplotlib.use("Agg")
import matplotlib.pyplot as plt
import ezdxf
from ezdxf.addons.drawing.matplotlib import MatplotlibBackend
from ezdxf.addons.drawing.text import simplified_text_chunks
from ezdxf.math import Vec3
out = MatplotlibBackend(plt.figure().add_axes([0, 0, 1, 1]))
for t in ezdxf.readfile(sys.argv[1]).modelspace().query("TEXT"):
    a = t.get_placement()[0]
    spans = a.name in ("ALIGNED", "FIT")
    backward = t.dxf.text_generation_flag & 2
    p = t.ocs().to_wcs(t.dxf.insert if a.name == "LEFT" or (spans and not backward) else t.dxf.align_point)
    for line, m, cap in simplified_text_chunks(t, out):
        w = out.get_text_line_width(line, cap)
        box = m.transform_vertices([Vec3(0, 0), Vec3(w, 0), Vec3(w, cap), Vec3(0, cap)])
        print("TEXT", a.name, int(all(ord(c) < 128 for c in t.dxf.text)), "%.6f %.6f" % (p.x, p.y),
              " ".join("%.6f %.6f" % (v.x, v.y) for v in box))
)PY";

struct XY {
  double x, y;
};

struct DrawnText {
  std::string alignment;
  bool ascii = true;
  XY at{};
  std::array<XY, 4> box{};
};

std::vector<DrawnText> ParseDrawnTexts(const std::string& out) {
  std::vector<DrawnText> texts;
  std::istringstream in(out);
  for (std::string word; in >> word;) {
    if (word != "TEXT") continue;
    DrawnText t;
    int ascii = 0;
    in >> t.alignment >> ascii >> t.at.x >> t.at.y;
    for (XY& c : t.box) in >> c.x >> c.y;
    t.ascii = ascii != 0;
    texts.push_back(t);
  }
  return texts;
}

// The world file of a workspace, both ways: X = A x + B y + C, Y = D x + E y
// + F, and back.
struct WorldFile {
  double a, b, c, d, e, f;
  explicit WorldFile(const CTfw& t) : a(t.m_A), b(t.m_B), c(t.m_C), d(t.m_D), e(t.m_E), f(t.m_F) {}
  XY ToPixel(XY w) const {
    const double det = a * e - b * d, dx = w.x - c, dy = w.y - f;
    return XY{(e * dx - b * dy) / det, (a * dy - d * dx) / det};
  }
  MapTransform Map() const {
    const double x[4] = {a, b, c, 0}, y[4] = {d, e, f, 0};
    return MapTransform::Polynomial(x, y, 3);
  }
};

// The note's box in pixels (the start of its baseline, its end, the top of
// the end, the top of the start) and the point its justification names.
std::array<XY, 4> NoteBox(const CNote& n) {
  const CTextBox b = NoteTextBox(n.m_rect, n.m_nAngle);
  return {XY{b.x, b.y}, XY{b.x + b.ax, b.y + b.ay}, XY{b.x + b.ax + b.ux, b.y + b.ay + b.uy}, XY{b.x + b.ux, b.y + b.uy}};
}

XY NamedPoint(const CNote& n) {
  double along = 0.0, up = 0.0;
  NoteJustifiedPoint(n, along, up);
  const CTextBox b = NoteTextBox(n.m_rect, n.m_nAngle);
  return XY{b.x + along * b.ax + up * b.ux, b.y + along * b.ay + up * b.uy};
}

double Distance(XY p, XY q) { return std::hypot(p.x - q.x, p.y - q.y); }

// Every corner of one box lies near a corner of the other: the same
// rectangle, whichever corner each starts from.
void ExpectSameBox(const std::array<XY, 4>& ours, const std::array<XY, 4>& theirs, double tolerance) {
  for (const XY& c : theirs) {
    double nearest = 1e300;
    for (const XY& o : ours) nearest = std::min(nearest, Distance(o, c));
    EXPECT_LE(nearest, tolerance) << "corner " << c.x << "," << c.y << " of " << ours[0].x << "," << ours[0].y
                                  << " " << ours[1].x << "," << ours[1].y << " " << ours[2].x << "," << ours[2].y
                                  << " " << ours[3].x << "," << ours[3].y;
  }
}

class DxfLabels : public ImportTest {
 protected:
  // blank.png (400 x 300) with a world file whose y points up, a pixel a
  // unit, the image's top row at y 300.
  void OpenBlankYUp(CQznDoc& d) {
    ASSERT_EQ(d.OnOpenDocument(qzntest::SourcePath("tests/fixtures/dxf-text-rotation/blank.png")), 1);
    d.m_tfw.m_A = 1.0;
    d.m_tfw.m_E = -1.0;
    d.m_tfw.m_C = 0.0;
    d.m_tfw.m_F = 300.0;
    d.m_tfw.m_nTerms = 3;
  }
  // A GeoTIFF of utm.dxf's box written by GDAL: 1100 x 800 metre pixels
  // from (400900, 3399400).
  void OpenUtmGeoTiff(CQznDoc& d) {
    const std::string tif = dir.file("utm.tif");
    importtest::RunOracle(dir, R"PY(
import sys, numpy as np
from osgeo import gdal
gdal.UseExceptions()
ds = gdal.GetDriverByName("GTiff").Create(sys.argv[1], 1100, 800, 1, gdal.GDT_Byte)
ds.SetGeoTransform((400900.0, 1.0, 0.0, 3399400.0, 0.0, -1.0))
ds.GetRasterBand(1).WriteArray(np.full((800, 1100), 255, np.uint8))
ds = None
)PY",
                          {tif});
    ASSERT_EQ(d.OnOpenDocument(tif), 1);
    ASSERT_EQ(d.m_tfw.m_nTerms, 3);
  }
  void Open(CQznDoc& d, const std::string& file) {
    if (file.find("utm") != std::string::npos)
      OpenUtmGeoTiff(d);
    else
      OpenBlankYUp(d);
  }
};

const char* const kGeoreferencedFiles[] = {"dxf-text-justified/just.dxf", "dxf-text-justified/utm.dxf",
                                           "dxf-text-backward/backward.dxf",
                                           "dxf-aligned-backward/aligned_backward.dxf",
                                           "dxf-aligned-backward/aligned_planes.dxf"};

// just.dxf (left, middle centre, right, top left, a middle centre turned 90
// degrees whose insertion point lies elsewhere, aligned between two points,
// middle turned 30 degrees, bottom right), utm.dxf (TEXT 25 high in UTM
// metres at 0 to 270 degrees, left, centre, right, top, Chinese text) and
// backward.dxf (normal, backward, upside down, in a plane seen from below),
// aligned_backward.dxf (ezdxf's aligned and fitted TEXTs, forward and
// backward) and aligned_planes.dxf (aligned and fitted TEXTs of every
// generation flag, level and turned 30 degrees, in the world's plane and
// in one seen from below), read through their georeference: the point each note's justification
// names lies on the point ezdxf places the TEXT by, and the note's box is the
// box ezdxf's drawing fills with its letters, corner for corner (the same
// font measures both; Chinese characters ezdxf's font lacks are not
// compared).
TEST_F(DxfLabels, EachNoteIsTheBoxEzdxfDrawsItsLettersIn) {
  QZN_REQUIRE_PYTHON_MODULES("ezdxf", "matplotlib", "osgeo", "numpy");
  for (const char* file : kGeoreferencedFiles) {
    SCOPED_TRACE(file);
    const std::string dxf = qzntest::SourcePath(std::string("tests/fixtures/") + file);
    const std::vector<DrawnText> drawn = ParseDrawnTexts(importtest::RunOracle(dir, kEzdxfDrawnTexts, {dxf}));
    ASSERT_GE(drawn.size(), 4u);
    CQznDoc d;
    ASSERT_NO_FATAL_FAILURE(Open(d, file));
    ASSERT_EQ(d.ImportGeoVectors(dxf, "", GeorefKind::worldFile), 1) << ::testing::PrintToString(host.Texts());
    const WorldFile world(d.m_tfw);
    ASSERT_EQ(d.m_notes.GetCount(), static_cast<std::int64_t>(drawn.size()));
    POSITION pos = d.m_notes.GetHeadPosition();
    for (const DrawnText& t : drawn) {
      const CNote* n = d.m_notes.GetNext(pos);
      SCOPED_TRACE(n->m_strText + " " + t.alignment);
      const XY at = world.ToPixel(t.at), named = NamedPoint(*n);
      EXPECT_NEAR(named.x, at.x, 1.0);
      EXPECT_NEAR(named.y, at.y, 1.0);
      std::array<XY, 4> box;
      for (int k = 0; k < 4; ++k) box[k] = world.ToPixel(t.box[k]);
      const double height = Distance(box[0], box[3]), width = Distance(box[0], box[1]);
      // An aligned text is as high as its span over its text's length: the
      // two measures of the one typeface differ by a few thousandths.
      const double measured = t.alignment == "ALIGNED" ? 0.005 * height : 0.0;
      EXPECT_NEAR(n->m_rect.bottom - n->m_rect.top, height, 0.5 + 1e-6 + measured);
      if (t.ascii) ExpectSameBox(NoteBox(*n), box, 1.5 + 0.02 * width);
    }
  }
}

// The same files in pixels, the file's y the image's row: the point each
// note's justification names lies on the point ezdxf places its TEXT by.
TEST_F(DxfLabels, InPixelsEachNoteStandsOnItsPoint) {
  QZN_REQUIRE_PYTHON_MODULES("ezdxf", "matplotlib");
  for (const char* file : {"dxf-text-justified/just.dxf", "dxf-text-backward/backward.dxf",
                           "dxf-aligned-backward/aligned_planes.dxf"}) {
    SCOPED_TRACE(file);
    const std::string dxf = qzntest::SourcePath(std::string("tests/fixtures/") + file);
    const std::vector<DrawnText> drawn = ParseDrawnTexts(importtest::RunOracle(dir, kEzdxfDrawnTexts, {dxf}));
    CQznDoc d;
    ASSERT_EQ(d.OnOpenDocument(qzntest::SourcePath("tests/fixtures/dxf-text-rotation/blank.png")), 1);
    ASSERT_EQ(d.ImportVectors(dxf, 0), 1) << ::testing::PrintToString(host.Texts());
    ASSERT_EQ(d.m_notes.GetCount(), static_cast<std::int64_t>(drawn.size()));
    POSITION pos = d.m_notes.GetHeadPosition();
    for (const DrawnText& t : drawn) {
      const CNote* n = d.m_notes.GetNext(pos);
      SCOPED_TRACE(n->m_strText + " " + t.alignment);
      const XY named = NamedPoint(*n);
      EXPECT_NEAR(named.x, t.at.x, 1.0);
      EXPECT_NEAR(named.y, t.at.y, 1.0);
      const double height = Distance(t.box[0], t.box[3]);
      const double measured = t.alignment == "ALIGNED" ? 0.005 * height : 0.0;
      EXPECT_NEAR(n->m_rect.bottom - n->m_rect.top, height, 0.5 + 1e-6 + measured);
    }
  }
}

// utm.dxf over its GeoTIFF, drawn as 保存矢量为图像 draws the notes: each
// label alone, its ink measured from the start of ezdxf's baseline along
// ezdxf's direction fills ezdxf's box, its capitals as high as the TEXT's
// 25 metres (25 pixels), its letters as long as ezdxf's box (not 62 % as
// high, nor a box of outline). The Chinese text, which ezdxf's font cannot
// measure, fills its own note's box.
TEST_F(DxfLabels, LettersDrawnFillTheBoxAsHighAsTheTextHeight) {
  QZN_REQUIRE_PYTHON_MODULES("ezdxf", "matplotlib", "osgeo", "numpy");
  const std::string dxf = qzntest::SourcePath("tests/fixtures/dxf-text-justified/utm.dxf");
  const std::vector<DrawnText> drawn = ParseDrawnTexts(importtest::RunOracle(dir, kEzdxfDrawnTexts, {dxf}));
  CQznDoc d;
  ASSERT_NO_FATAL_FAILURE(OpenUtmGeoTiff(d));
  ASSERT_EQ(d.ImportGeoVectors(dxf, "", GeorefKind::worldFile), 1) << ::testing::PrintToString(host.Texts());
  const WorldFile world(d.m_tfw);
  ASSERT_EQ(d.m_notes.GetCount(), static_cast<std::int64_t>(drawn.size()));
  qzntest::EachLabelAlone(d.m_notes, [&](std::size_t i) {
    const DrawnText& t = drawn[i];
    SCOPED_TRACE(i);
    POSITION pos = d.m_notes.FindIndex(static_cast<std::int64_t>(i));
    const std::array<XY, 4> own = NoteBox(*d.m_notes.GetAt(pos));
    const XY start = t.ascii ? world.ToPixel(t.box[0]) : own[0], end = t.ascii ? world.ToPixel(t.box[1]) : own[1];
    const double width = Distance(start, end);
    const double angle = std::atan2(start.y - end.y, end.x - start.x) * 180.0 / std::numbers::pi;
    CRasterCanvas canvas(d.m_image.width, d.m_image.height);
    d.m_notes.DrawToBitmap(canvas, 1.0f, 1.0f, 0, 0);
    const qzntest::LabelInk ink =
        qzntest::InkOfLabels(canvas.Pixels().data(), canvas.Width(), canvas.Height(), {{start.x, start.y, angle}})[0];
    qzntest::ExpectStandsOnItsPoint(ink, 25.0, 0.9 * width);
    if (!t.ascii) return;
    // Every text here has a capital or a figure, as high as the capitals.
    EXPECT_NEAR(ink.upMax, 25.0, 1.5);
    EXPECT_NEAR(ink.alongMax, width, 0.04 * width + 1.5);
  });
}

// Justifications outside DXF's ranges (72 = 7, 6 or -1; 73 = 4 or -3) are
// read as ezdxf reads them: the text left-aligned at its insertion point
// (20, 30), not at its alignment point (60, 70). OGR keeps every TEXT at its
// insertion point and gives the file's 72 = 7 and 73 = 4 the anchor of a
// plain left-aligned text (its "p:1"). A vertical justification beside an
// aligned text counts for nothing; a text centred in the middle stands on
// its alignment point.
TEST_F(DxfLabels, JustificationsOutsideDxfsRangesAreReadAsEzdxfAndOgrReadThem) {
  QZN_REQUIRE_PYTHON_MODULES("ezdxf", "osgeo");
  const std::string fixture =
      qzntest::ReadFileText(qzntest::SourcePath("tests/fixtures/dxf-text-justified/justification-out-of-range.dxf"));
  ASSERT_NE(fixture.find("72\n7\n"), std::string::npos);
  ASSERT_NE(fixture.find("73\n0\n"), std::string::npos);
  const char* oracle = R"PY(
import sys, re, ezdxf
from osgeo import ogr, gdal
gdal.UseExceptions()
t = ezdxf.readfile(sys.argv[1]).modelspace().query("TEXT")[0]
a = t.get_placement()[0]
p = t.dxf.insert if a.name in ("LEFT", "ALIGNED", "FIT") else t.dxf.align_point
ds = ogr.Open(sys.argv[1])
for f in ds.GetLayer(0):
    g = f.GetGeometryRef()
    if g.GetGeometryName() == "POINT":
        anchor = re.search(r"p:(\d+)", f.GetStyleString()).group(1)
        print(a.name, "%.6f %.6f %.6f %.6f" % (p.x, p.y, g.GetX(), g.GetY()), anchor)
)PY";
  const struct {
    const char* h;
    const char* v;
    int alignH;      // the note's justification
    bool insertion;  // placed by its insertion point
    bool readme;     // OGR reads it as a plain left-aligned text
  } cases[] = {{"7", "0", 0, true, true},  {"0", "4", 0, true, true},  {"6", "3", 0, true, false},
               {"-1", "0", 0, true, false}, {"1", "4", 0, true, false}, {"2", "-3", 0, true, false},
               {"3", "2", 3, true, false},  {"1", "2", 1, false, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.h) + " " + c.v);
    std::string text = fixture;
    text.replace(text.find("72\n7\n"), 5, std::string("72\n") + c.h + "\n");
    text.replace(text.find("73\n0\n"), 5, std::string("73\n") + c.v + "\n");
    const std::string path = Write("out-of-range.dxf", text);
    std::istringstream out(importtest::RunOracle(dir, oracle, {path}));
    std::string alignment;
    double ex = 0, ey = 0, ox = 0, oy = 0;
    int anchor = 0;
    ASSERT_TRUE(out >> alignment >> ex >> ey >> ox >> oy >> anchor);
    const XY want = c.insertion ? XY{20, 30} : XY{60, 70};
    EXPECT_NEAR(ex, want.x, 1e-9);
    EXPECT_NEAR(ey, want.y, 1e-9);
    EXPECT_NEAR(ox, 20.0, 1e-9);
    EXPECT_NEAR(oy, 30.0, 1e-9);
    if (c.readme) {
      EXPECT_EQ(alignment, "LEFT");
      EXPECT_EQ(anchor, 1);
    }
    CQznDoc d;
    ASSERT_EQ(d.ImportVectors(path, 0), 1);
    ASSERT_EQ(d.m_notes.GetCount(), 1);
    const CNote* n = d.m_notes.GetHead();
    EXPECT_EQ(n->m_nAlignH, c.alignH);
    const XY named = NamedPoint(*n);
    EXPECT_NEAR(named.x, want.x, 0.75);
    EXPECT_NEAR(named.y, want.y, 0.75);
    if (c.alignH == 0) {
      double bx = 0.0, by = 0.0;
      NoteBaselineStart(n->m_rect, n->m_nAngle, bx, by);
      EXPECT_NEAR(bx, 20.0, 0.5);
      EXPECT_NEAR(by, 30.0, 0.5);
      EXPECT_EQ(n->m_nAlignV, 0);
    }
  }
}

// Read through their georeference and written back through it, every TEXT
// comes back with its alignment and flags: ezdxf places it by the same
// point within a pixel and draws its letters in the same box (a left-aligned
// TEXT placed by an estimated width, as these were once written, stood one
// to four heights away in a CAD program; a mirrored one on the other side of
// its point). A plane seen from below comes back as a backward TEXT in the
// world's plane, which CAD programs draw the same.
TEST_F(DxfLabels, WrittenBackEachTextIsDrawnWhereItWas) {
  QZN_REQUIRE_PYTHON_MODULES("ezdxf", "matplotlib", "osgeo", "numpy");
  for (const char* file : kGeoreferencedFiles) {
    SCOPED_TRACE(file);
    const std::string dxf = qzntest::SourcePath(std::string("tests/fixtures/") + file);
    const std::vector<DrawnText> before = ParseDrawnTexts(importtest::RunOracle(dir, kEzdxfDrawnTexts, {dxf}));
    CQznDoc d;
    ASSERT_NO_FATAL_FAILURE(Open(d, file));
    ASSERT_EQ(d.ImportGeoVectors(dxf, "", GeorefKind::worldFile), 1) << ::testing::PrintToString(host.Texts());
    const WorldFile world(d.m_tfw);
    DxfContent what;
    what.notes = true;
    const std::string back = dir.file("back.dxf");
    ASSERT_EQ(WriteDxfFile(back, d, world.Map(), what), WriteResult::ok);
    const std::vector<DrawnText> after = ParseDrawnTexts(importtest::RunOracle(dir, kEzdxfDrawnTexts, {back}));
    ASSERT_EQ(after.size(), before.size());
    // A pixel in the file's units.
    const double pixel = std::hypot(world.a, world.d);
    for (std::size_t i = 0; i < before.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(after[i].alignment, before[i].alignment);
      EXPECT_NEAR(after[i].at.x, before[i].at.x, pixel);
      EXPECT_NEAR(after[i].at.y, before[i].at.y, pixel);
      const double width = Distance(before[i].box[0], before[i].box[1]);
      for (int k = 0; k < 4; ++k) {
        SCOPED_TRACE(k);
        EXPECT_NEAR(after[i].box[k].x, before[i].box[k].x, 1.5 * pixel + 0.01 * width);
        EXPECT_NEAR(after[i].box[k].y, before[i].box[k].y, 1.5 * pixel + 0.01 * width);
      }
    }
  }
}

// Read, written back through the georeference and read again, every label
// is the same note: its box within a pixel, its angle, justification and
// mirrors as they were. An aligned or fitted label of a plane seen from
// below goes out as a backward TEXT of the world's plane; read back, it
// once stood a whole text length beyond its insertion point.
TEST_F(DxfLabels, WrittenBackAndReadAgainEachLabelIsTheSameNote) {
  QZN_REQUIRE_PYTHON_MODULES("osgeo", "numpy");
  for (const char* file : kGeoreferencedFiles) {
    SCOPED_TRACE(file);
    const std::string dxf = qzntest::SourcePath(std::string("tests/fixtures/") + file);
    CQznDoc first;
    ASSERT_NO_FATAL_FAILURE(Open(first, file));
    ASSERT_EQ(first.ImportGeoVectors(dxf, "", GeorefKind::worldFile), 1) << ::testing::PrintToString(host.Texts());
    DxfContent what;
    what.notes = true;
    const std::string back = dir.file("back.dxf");
    ASSERT_EQ(WriteDxfFile(back, first, WorldFile(first.m_tfw).Map(), what), WriteResult::ok);
    CQznDoc again;
    ASSERT_NO_FATAL_FAILURE(Open(again, file));
    ASSERT_EQ(again.ImportGeoVectors(back, "", GeorefKind::worldFile), 1) << ::testing::PrintToString(host.Texts());
    ASSERT_EQ(again.m_notes.GetCount(), first.m_notes.GetCount());
    for (POSITION a = first.m_notes.GetHeadPosition(), b = again.m_notes.GetHeadPosition(); a && b;) {
      const CNote* was = first.m_notes.GetNext(a);
      const CNote* is = again.m_notes.GetNext(b);
      SCOPED_TRACE(was->m_strText);
      EXPECT_EQ(is->m_strText, was->m_strText);
      EXPECT_EQ(is->m_nAngle, was->m_nAngle);
      EXPECT_EQ(is->m_nAlignH, was->m_nAlignH);
      EXPECT_EQ(is->m_nAlignV, was->m_nAlignV);
      EXPECT_EQ(is->m_nMirror, was->m_nMirror);
      EXPECT_NEAR(is->m_rect.left, was->m_rect.left, 1);
      EXPECT_NEAR(is->m_rect.top, was->m_rect.top, 1);
      EXPECT_NEAR(is->m_rect.right, was->m_rect.right, 1);
      EXPECT_NEAR(is->m_rect.bottom, was->m_rect.bottom, 1);
    }
  }
}

// 保存矢量为图像 of a drawing whose one FIT label squeezes 5,000 letters,
// 100,000 units high, into two units: letters that small are the label's
// box, a column of the notes' colour standing on the label's baseline up
// to the picture's top (Pillow reads the picture), beside the drawing's
// LINE; not 5,000 glyphs set at full size, which left no pixel of the
// notes' colour.
TEST_F(DxfLabels, AFitLabelOfThousandsOfTinyLettersIsItsBoxInThePicture) {
  QZN_REQUIRE_PYTHON_MODULES("PIL");
  const std::string dxf = qzntest::SourcePath("tests/fixtures/damaged/fit-label-5000-letters-slow-picture.dxf");
  host.answers.assign(4, IDYES);
  ASSERT_EQ(doc.ImportVectors(dxf, 0), 1) << ::testing::PrintToString(host.Texts());
  ASSERT_EQ(doc.m_notes.GetCount(), 1);
  const CNote& n = *doc.m_notes.GetHead();
  ASSERT_EQ(n.m_strText, std::string(5000, 'W'));
  const std::string bmp = dir.file("picture.bmp");
  ASSERT_EQ(RenderImageToDib(bmp, 0, &doc.m_image, doc.m_extent, &doc.m_lines, &doc.m_points, &doc.m_notes), 1);
  // Every pixel that is not white, as "x y rrggbb".
  const std::string out = importtest::RunOracle(dir, R"PY(
import sys
from PIL import Image
im = Image.open(sys.argv[1]).convert("RGB")
print(im.size[0], im.size[1])
for y in range(im.size[1]):
    for x in range(im.size[0]):
        p = im.getpixel((x, y))
        if p != (255, 255, 255):
            print(x, y, "%02x%02x%02x" % p)
)PY",
                                                {bmp});
  std::istringstream in(out);
  int w = 0, h = 0;
  ASSERT_TRUE(in >> w >> h);
  // The drawing is 500 units square, a pixel a unit; the note's box runs
  // from x 100 to 102 on its baseline at y 100, up beyond the picture.
  ASSERT_EQ(w, 500);
  ASSERT_EQ(h, 500);
  ASSERT_EQ(n.m_rect, (RECT{100, -99900, 102, 100}));
  const auto hex = [](COLORREF c) { return FormatC("%02x%02x%02x", GetRValue(c), GetGValue(c), GetBValue(c)); };
  std::map<std::pair<int, int>, std::string> want;
  for (int i = 0; i < 500; ++i) want[{i, i}] = hex(doc.m_lines.GetHead()->m_color);  // the LINE
  for (int y = 0; y <= 100; ++y) want[{100, y}] = want[{102, y}] = hex(doc.m_notes.m_textColor);
  want[{101, 100}] = hex(doc.m_notes.m_textColor);
  std::map<std::pair<int, int>, std::string> got;
  int x = 0, y = 0;
  for (std::string colour; in >> x >> y >> colour;) got[{x, y}] = colour;
  EXPECT_EQ(got.size(), want.size());
  int wrong = 0;
  for (const auto& [at, colour] : want) {
    if (got.count(at) != 0 && got[at] == colour) continue;
    EXPECT_LT(++wrong, 5) << at.first << "," << at.second << " " << (got.count(at) ? got[at] : "white") << " not "
                          << colour;
  }
}

}  // namespace
