// The one pixel frame in the window: with the half-pixel fixture open (a
// one-pixel stroke in column 10), the status bar reads 10 over the middle of
// the stroke's ink and half a pixel less and more at its edges, and the line
// 自动矢量化 traces through the stroke is drawn on the middle of its ink, on
// the whole sheet and zoomed in. The stroke is found in the window's own
// picture, as the user sees it.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <filesystem>

#include "app/qzndoc.h"
#include "resources/commands.h"
#include "tests/ui/gui_test_util.h"
#include "ui/dialogs.h"
#include "ui/imagewindow.h"
#include "ui/mainframe.h"
#include "ui/wxtext.h"

using namespace qzn;

namespace {

using guitest::Pump;
using guitest::PumpUntil;

class PixelFrameWindow : public guitest::DesktopTest {
 protected:
  // The column-10 stroke in the window's picture: the dark pixels left of
  // image column 20 (the row-20 stroke begins at column 25).
  struct Ink {
    int left = INT_MAX, right = -1, top = INT_MAX, bottom = -1;
  };
  static Ink StrokeInk(const wxImage& picture, int cut) {
    Ink ink;
    for (int y = 0; y < picture.GetHeight(); ++y)
      for (int x = 0; x < std::min(cut, picture.GetWidth()); ++x)
        if (picture.GetRed(x, y) < 64 && picture.GetGreen(x, y) < 64 && picture.GetBlue(x, y) < 64) {
          ink.left = std::min(ink.left, x);
          ink.right = std::max(ink.right, x);
          ink.top = std::min(ink.top, y);
          ink.bottom = std::max(ink.bottom, y);
        }
    return ink;
  }
  // The x the status bar's coordinate pane shows ("(x,y)").
  static double PaneX() {
    const std::string text = FromWx(MainFrame()->GetStatusBar()->GetStatusText(1));
    double x = NAN, y = NAN;
    return std::sscanf(text.c_str(), "(%lf,%lf)", &x, &y) == 2 ? x : NAN;
  }
  static double PaneXAt(CImageWindow* w, int x, int y) {
    guitest::Mouse(w, wxEVT_MOTION, x, y, false, false, false);
    Pump(3);
    return PaneX();
  }
};

}  // namespace

TEST_F(PixelFrameWindow, TheStatusBarReadsTheStrokesColumnOnItsMiddleAndTheTracedLineIsDrawnThere) {
  const std::string scan = dir->file("halfpx.tif");
  std::filesystem::copy_file(qzntest::SourcePath("tests/fixtures/half-pixel/halfpx.tif"), scan,
                             std::filesystem::copy_options::overwrite_existing);
  CImageWindow* w = OpenFromDialog(scan);
  ASSERT_NE(w, nullptr);
  CQznView& view = w->View();
  // 自动矢量化 with its dialog's choices as they stand (centre lines).
  guitest::WhenShown<CModelDialog>([](CModelDialog& d) { guitest::Click(d, wxID_OK); });
  ASSERT_TRUE(MainFrame()->Dispatch(cmd::kVectorAutoVectorize));
  ASSERT_TRUE(PumpUntil([&] { return view.Document()->m_lines.GetCount() == 2; }));
  const COLORREF line = view.Document()->m_lines.GetHead()->m_color;
  ASSERT_FLOAT_EQ(view.Document()->m_lines.GetHead()->Points().front().x, 10.0f);

  const auto check = [&](const char* what) {
    SCOPED_TRACE(what);
    Pump(5);
    const double scale = view.scaleX;
    ASSERT_GT(scale, 2.0);
    const int cut = static_cast<int>((20 - view.visibleRect.left) * scale);
    // The stroke without the line over it: the lines hidden a moment.
    ASSERT_TRUE(MainFrame()->Dispatch(cmd::kOverlayLines));
    Pump(5);
    const Ink ink = StrokeInk(w->Snapshot(), cut);
    ASSERT_TRUE(MainFrame()->Dispatch(cmd::kOverlayLines));
    Pump(5);
    ASSERT_GE(ink.right, 0) << "the stroke is shown";
    const int row = (ink.top + ink.bottom) / 2;
    const double middle = (ink.left + ink.right) / 2.0;
    // Within a screen pixel, as far as the ink's edges in whole screen
    // pixels say where its middle is.
    const double slack = 1.0 / scale + 1e-4;
    EXPECT_NEAR(PaneXAt(w, static_cast<int>(std::floor(middle + 0.5)), row), 10.0, slack);
    EXPECT_NEAR(PaneXAt(w, ink.left, row), 9.5, slack);
    EXPECT_NEAR(PaneXAt(w, ink.right, row), 10.5, slack);
    // The traced line in the window's picture: on the ink, in its middle.
    const wxImage drawn = w->Snapshot();
    int from = INT_MAX, to = -1;
    for (int x = 0; x < std::min(cut, drawn.GetWidth()); ++x)
      if (RGB(drawn.GetRed(x, row), drawn.GetGreen(x, row), drawn.GetBlue(x, row)) == line)
        from = std::min(from, x), to = std::max(to, x);
    ASSERT_GE(to, 0) << "the traced line is shown";
    EXPECT_GE(from, ink.left);
    EXPECT_LE(to, ink.right);
    EXPECT_NEAR((from + to) / 2.0, middle, 1.0);
  };
  check("the whole sheet");
  // Zoomed in on the stroke with a rubber band and 放大.
  const POINT a = view.ImageToClientPixel(CFPoint(5, 10)), b = view.ImageToClientPixel(CFPoint(15, 20));
  guitest::Mouse(w, wxEVT_LEFT_DOWN, a.x, a.y);
  guitest::Mouse(w, wxEVT_MOTION, (a.x + b.x) / 2, (a.y + b.y) / 2);
  guitest::Mouse(w, wxEVT_MOTION, b.x, b.y);
  guitest::Mouse(w, wxEVT_LEFT_UP, b.x, b.y);
  ASSERT_TRUE(MainFrame()->Dispatch(cmd::kViewZoomIn));
  ASSERT_TRUE(PumpUntil([&] { return view.scaleX > 40.0; }));
  check("zoomed in");
}
