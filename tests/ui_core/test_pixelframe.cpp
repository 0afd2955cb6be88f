// One pixel frame for the image view and every georeferenced file: the
// centre of image pixel i lies at i, in what a click and the status bar
// read, in which pixel the display shows, and where a line is drawn, at any
// zoom. The half-pixel fixture (a one-pixel stroke in column 10, rows 5 to
// 34, and one in row 20, columns 25 to 54) is looked at as its user sees it:
// the strokes are found in the picture the view shows, never through the
// conversions under test. Control points clicked on the strokes' middles and
// the lines traced through them then land on the same map places in the
// world file, the MapInfo table, the GeoTIFF, the DXF and the shapefile, as
// GDAL and OGR read them.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "app/vectorexports.h"
#include "formats/vectorexport.h"
#include "georef/controlpt.h"
#include "platform/canvas.h"
#include "platform/textfile.h"
#include "raster/tiffio.h"
#include "resources/commands.h"
#include "tests/support/testutil.h"
#include "tests/ui_core/fake_dialogs.h"
#include "ui/core/controlptdlg.h"
#include "ui/core/editcommands.h"
#include "view_test_util.h"

using qzntest::TempDir;

namespace {

std::string Fixture() { return qzntest::SourcePath("tests/fixtures/half-pixel/halfpx.tif"); }

// The client box of the dark pixels of a picture whose x lies in
// [fromX, toX): one stroke of the fixture.
struct Box {
  int left = INT_MAX, top = INT_MAX, right = -1, bottom = -1;
  bool Empty() const { return right < 0; }
  double MiddleX() const { return (left + right) / 2.0; }
  double MiddleY() const { return (top + bottom) / 2.0; }
};

bool Dark(const std::vector<std::uint8_t>& rgb, int width, int x, int y) {
  const std::uint8_t* p = rgb.data() + (static_cast<std::size_t>(y) * width + x) * 3;
  return p[0] < 64 && p[1] < 64 && p[2] < 64;
}

Box InkBox(const RgbBitmap& picture, int fromX, int toX) {
  Box b;
  for (int y = 0; y < picture.height; ++y)
    for (int x = std::max(fromX, 0); x < std::min(toX, picture.width); ++x)
      if (Dark(picture.rgb, picture.width, x, y)) {
        b.left = std::min(b.left, x);
        b.right = std::max(b.right, x);
        b.top = std::min(b.top, y);
        b.bottom = std::max(b.bottom, y);
      }
  return b;
}

// A workspace of the fixture (opened from a copy), shown in a window of a
// given size; its lines traced by centre line.
struct Sheet {
  CScriptedHost host;
  CHostScope hostScope{&host};
  TempDir dir;
  std::string scan = dir.file("halfpx.tif");
  std::unique_ptr<CQznDoc> doc = std::make_unique<CQznDoc>();
  viewtest::FakeWindow window;
  std::unique_ptr<CQznView> view;

  explicit Sheet(SIZE client) {
    RegisterEditTools();
    std::filesystem::copy_file(Fixture(), scan);
    EXPECT_EQ(doc->OnOpenDocument(scan), 1);
    window.client = client;
    view = std::make_unique<CQznView>(doc.get(), &window);
    view->OnInitialUpdate();
  }
  ~Sheet() { view.reset(); }

  // The picture the window shows: the display with the overlays on it.
  RgbBitmap Picture() {
    const RgbBitmap& shown = view->DisplayBitmap();
    CRasterCanvas canvas(shown.width, shown.height);
    canvas.PutPicture(shown.rgb.data(), shown.width, shown.height);
    view->DrawOverlays(canvas, RECT{0, 0, shown.width, shown.height});
    RgbBitmap out;
    out.width = shown.width;
    out.height = shown.height;
    out.rgb = canvas.Pixels();
    return out;
  }
  // What the status bar shows with the pointer on a client pixel.
  CFPoint StatusAt(POINT client) {
    view->OnMouseMove(0, client);
    return CFPoint(static_cast<float>(g_cursorX), static_cast<float>(g_cursorY));
  }
};

int Nearest(double v) { return static_cast<int>(std::floor(v + 0.5)); }

}  // namespace

TEST(PixelFrame, AClickOnAStrokesMiddleReadsItsColumnAndTheTracedLineIsDrawnThereAtAnyZoom) {
  struct Zoom {
    const char* what;
    SIZE client;
    RECT band;  // zoomed to this rubber band, unless empty
  };
  const Zoom zooms[] = {
      {"whole sheet, 15.5 screen pixels a pixel", {917, 617}, {}},
      {"whole sheet, 5.1 screen pixels a pixel", {300, 200}, {}},
      {"zoomed in on the stroke, 80 screen pixels a pixel", {800, 600}, {5, 10, 15, 20}},
      {"whole sheet at 1.4 screen pixels a pixel", {83, 56}, {}},
  };
  for (const Zoom& z : zooms) {
    SCOPED_TRACE(z.what);
    Sheet s(z.client);
    if (!IsRectEmpty(z.band)) {
      s.view->SetRubberBand(z.band);
      s.view->OnViewZoomIn();
    }
    ASSERT_EQ(s.doc->Vectorize(RECT{0, 0, 0, 0}, 0, 0, 0, 0), 1);
    const double scale = s.view->scaleX;
    ASSERT_GT(scale, 1.0);
    // The column-10 stroke in the picture: left of column 20 (the other
    // stroke begins at column 25).
    const RgbBitmap shown = s.view->DisplayBitmap();
    const int cut = std::min(shown.width, static_cast<int>((20 - s.view->visibleRect.left) * scale));
    const Box ink = InkBox(shown, 0, cut);
    ASSERT_FALSE(ink.Empty());
    EXPECT_NEAR(ink.right - ink.left + 1, scale, 1.0) << "one image pixel wide";
    const int row = Nearest(ink.MiddleY());

    // Every client pixel of that row reads column 10 exactly where the
    // display shows the stroke's ink.
    for (int x = 0; x < cut; ++x)
      EXPECT_EQ(s.view->ClientToImage(POINT{x, row}).x == 10, Dark(shown.rgb, shown.width, x, row)) << "x " << x;
    // The status bar over the ink's middle reads the stroke's column, at its
    // edges half a pixel less and more: within a screen pixel, as far as
    // the ink's edges in whole screen pixels say where the middle is.
    const double slack = 1.0 / scale + 1e-4;
    EXPECT_NEAR(s.StatusAt(POINT{Nearest(ink.MiddleX()), row}).x, 10.0, slack);
    EXPECT_NEAR(s.StatusAt(POINT{ink.left, row}).x, 9.5, slack);
    EXPECT_NEAR(s.StatusAt(POINT{ink.right, row}).x, 10.5, slack);

    // The traced line lies on the middle of the ink.
    ASSERT_EQ(s.doc->m_lines.GetCount(), 2);
    const CChain* vertical = s.doc->m_lines.GetHead();
    ASSERT_FLOAT_EQ(vertical->Points().front().x, 10.0f);
    const RgbBitmap drawn = s.Picture();
    int from = INT_MAX, to = -1;
    for (int x = 0; x < cut; ++x) {
      const std::uint8_t* p = drawn.rgb.data() + (static_cast<std::size_t>(row) * drawn.width + x) * 3;
      if (RGB(p[0], p[1], p[2]) == vertical->m_color) from = std::min(from, x), to = std::max(to, x);
    }
    ASSERT_GE(to, 0) << "the line is drawn";
    EXPECT_GE(from, ink.left);
    EXPECT_LE(to, ink.right);
    EXPECT_NEAR((from + to) / 2.0, ink.MiddleX(), 1.0);
  }
}

TEST(PixelFrame, ControlPointsClickedOnTheStrokesAndTheLinesTracedThroughThemMeetInEveryGeoreferencedFile) {
  QZN_REQUIRE_PYTHON_MODULES("osgeo");
  Sheet s(SIZE{917, 617});
  const RgbBitmap shown = s.view->DisplayBitmap();
  const double scale = s.view->scaleX;
  ASSERT_GT(scale, 10.0);
  // The strokes as the picture shows them: the column-10 one left of column
  // 20, the row-20 one right of it.
  const int cut = static_cast<int>(20 * scale);
  const Box column = InkBox(shown, 0, cut), row = InkBox(shown, cut, shown.width);
  ASSERT_FALSE(column.Empty());
  ASSERT_FALSE(row.Empty());
  // The middle of pixel (10, r) and of pixel (c, 20), found along the
  // strokes by their length in the picture: 30 pixels each.
  const auto onColumn = [&](int r) {
    return POINT{Nearest(column.MiddleX()),
                 Nearest(column.top - 0.5 + (r - 5 + 0.5) * (column.bottom - column.top + 1) / 30.0)};
  };
  const auto onRow = [&](int c) {
    return POINT{Nearest(row.left - 0.5 + (c - 25 + 0.5) * (row.right - row.left + 1) / 30.0),
                 Nearest(row.MiddleY())};
  };
  // Each control point clicked there, its map coordinates typed: a sheet at
  // one map unit a pixel, the grid line E = 402010 drawn in column 10 and
  // N = 4999980 in row 20. Three points: on two lines alone a fourth would
  // leave the bilinear fit open, so the sheet is placed by the world file
  // fitted to them.
  struct Pick {
    POINT client;
    int col, row;
  };
  const Pick picks[] = {{onColumn(10), 10, 10}, {onColumn(30), 10, 30}, {onRow(40), 40, 20}};
  const auto mapX = [](double col) { return 402000.0 + col; };
  const auto mapY = [](double r) { return 5000000.0 - r; };
  ASSERT_TRUE(RunEditCommand(*s.view, cmd::kEditControlPointTool));
  qzntest::ScriptedDialogs dialogs;
  std::string expected;
  for (const Pick& p : picks) {
    dialogs.scripts.push_back([&](CDialogModel& m, qzntest::FakeControls& c) {
      c.SetText(CControlPtDlg::kMapX, FormatC("%.1f", mapX(p.col)));
      c.SetText(CControlPtDlg::kMapY, FormatC("%.1f", mapY(p.row)));
      return qzntest::PressOK(m, c);
    });
    s.view->OnLButtonDown(kMkLButton, p.client);
    s.view->OnLButtonUp(0, p.client);
    expected += FormatC("point %d %d %.1f %.1f\n", p.col, p.row, mapX(p.col), mapY(p.row));
  }
  ASSERT_EQ(s.doc->m_controlPts.GetCount(), 3);
  expected += FormatC("vline %.1f\nhline %.1f\n", mapX(10), mapY(20));
  qzntest::WriteFileText(s.dir.file("expected.txt"), expected);

  // The table and the world file from the control points; the sheet placed
  // by that world file (it takes the control points' place); the lines
  // traced and written in map coordinates, and the sheet as a GeoTIFF.
  for (const char* copy : {"world.tif", "table.tif"}) std::filesystem::copy_file(Fixture(), s.dir.file(copy));
  EXPECT_EQ(s.doc->m_controlPts.WriteTab(s.dir.file("table.tab"), "table.tif"), 1);
  ASSERT_EQ(s.doc->m_controlPts.WriteWorldFile(s.dir.file("world.tfw")), 1);
  s.host.answers.push_back(IDYES);
  ASSERT_EQ(s.doc->LoadWorldFile(s.dir.file("world.tfw")), 1);
  ASSERT_EQ(s.doc->GeorefInUse(), GeorefKind::worldFile);
  ASSERT_EQ(s.doc->Vectorize(RECT{0, 0, 0, 0}, 0, 0, 0, 0), 1);
  ASSERT_EQ(s.doc->m_lines.GetCount(), 2);
  qzn::CFormatExports exports;
  IVectorExports* previous = SetVectorExports(&exports);
  EXPECT_EQ(s.doc->ExportLinesGeo(s.dir.file("lines.dxf"), kExportDxf), 1);
  EXPECT_EQ(s.doc->ExportLinesGeo(s.dir.file("lines.shp"), kExportShape), 1);
  SetVectorExports(previous);
  s.doc->PutGeoreferenceIntoImage();
  EXPECT_EQ(WriteTiffImage(s.dir.file("geo.tif"), s.doc->m_image, 0), 1);

  std::string result;
  EXPECT_EQ(qzntest::RunCommand(qzntest::Python() + " '" + qzntest::SourcePath("tests/ui_core/pixelframe_oracle.py") +
                                    "' '" + s.dir.path().string() + "' 2>&1",
                                &result),
            0)
      << result;
  for (const char* file : {"world.tif", "table.tif", "geo.tif", "lines.dxf", "lines.shp"})
    EXPECT_NE(result.find(std::string("ok ") + file + "\n"), std::string::npos) << file;
}
