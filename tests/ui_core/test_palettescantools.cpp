// The edit tools on a 1-bit scan kept as a two-colour palette whose colour 0
// is white, as GDAL writes 1-bit scans, against the same scan kept as a
// zero-is-white TIFF (both written by GDAL): the line tool follows the same
// stroke from click to click and along a segment, and the image tool's
// fill paints what its dialog calls black as ink.
#include <gtest/gtest.h>

#include "resources/messages_imagedlgs.h"
#include "tests/support/testutil.h"
#include "tool_test_util.h"
#include "ui/core/contrastdlgs.h"
#include "ui/core/imagetool.h"
#include "ui/core/linetool.h"

using namespace qzn;

namespace {

struct PaletteScanTools : tooltest::ToolTest {
  qzntest::TempDir dir;
  std::string scans[2];  // the palette scan, its zero-is-white twin

  // The tool workspace's strokes, ink 1 on paper 0, written by GDAL.
  void SetUp() override {
    ToolTest::SetUp();
    const CRasterImage& grey = doc->m_image;
    std::vector<std::uint8_t> ink;
    for (int y = 0; y < grey.height; ++y)
      for (int x = 0; x < grey.width; ++x) ink.push_back(grey.GetRow(y, 0)[x] < 128 ? 1 : 0);
    qzntest::WriteFileBytes(dir.file("ink.raw"), ink);
    scans[0] = dir.file("palette.tif");
    scans[1] = dir.file("twin.tif");
    const std::string py =
        "import sys, numpy as np\n"
        "from osgeo import gdal\n"
        "w, h = int(sys.argv[4]), int(sys.argv[5])\n"
        "mem = gdal.GetDriverByName('MEM').Create('', w, h, 1, gdal.GDT_Byte)\n"
        "mem.GetRasterBand(1).WriteArray(np.fromfile(sys.argv[1], np.uint8).reshape(h, w))\n"
        "gdal.GetDriverByName('GTiff').CreateCopy(sys.argv[3], mem, options=['NBITS=1', 'PHOTOMETRIC=MINISWHITE'])\n"
        "ct = gdal.ColorTable()\n"
        "ct.SetColorEntry(0, (255, 255, 255, 255))\n"
        "ct.SetColorEntry(1, (0, 0, 0, 255))\n"
        "mem.GetRasterBand(1).SetColorTable(ct)\n"
        "gdal.GetDriverByName('GTiff').CreateCopy(sys.argv[2], mem, options=['NBITS=1'])\n";
    qzntest::WriteFileText(dir.file("write.py"), py);
    if (!qzntest::HavePythonModules({"osgeo.gdal", "numpy"})) return;
    ASSERT_EQ(qzntest::RunCommand(qzntest::Python() + " '" + dir.file("write.py") + "' '" + dir.file("ink.raw") +
                                  "' '" + scans[0] + "' '" + scans[1] + "' " + std::to_string(grey.width) + " " +
                                  std::to_string(grey.height)),
              0);
  }

  // The scan as the workspace, shown at scale 1, with the layers of the
  // tool workspace.
  void Open(const std::string& scan) {
    view.reset();
    doc = std::make_unique<CQznDoc>();
    ASSERT_EQ(doc->OnOpenDocument(scan), 1);
    doc->m_layers.AddLayer();
    view = std::make_unique<CQznView>(doc.get(), &window);
    view->OnInitialUpdate();
    ASSERT_DOUBLE_EQ(view->scaleX, 1.0);
  }

  std::vector<CFPoint> Points(const CChain* line) const {
    return line ? tooltest::Vertices(line) : std::vector<CFPoint>{};
  }
};

}  // namespace

TEST_F(PaletteScanTools, LineTrackingFollowsTheStrokeAsOnTheTwin) {
  QZN_REQUIRE_PYTHON_MODULES("osgeo.gdal", "numpy");
  std::vector<CFPoint> clicked[2], crossed[2];
  for (int i : {0, 1}) {
    SCOPED_TRACE(scans[i]);
    Open(scans[i]);
    doc->m_lineTool.autoTrace = 1;
    ASSERT_TRUE(Command(cmd::kEditLineTool));
    auto* tool = Tool<CLineEditTool>();
    ASSERT_NE(tool, nullptr);
    Click(60, 200);
    Click(100, 200);  // the trace runs on from here to the stroke's end
    clicked[i] = Points(tool->CurrentLine());
    Key(' ');
    ASSERT_TRUE(Command(cmd::kLineMultiTrace));
    const std::int64_t before = doc->m_lines.GetCount();
    Drag({310, 160}, {350, 160});  // across the vertical stroke
    ASSERT_EQ(doc->m_lines.GetCount(), before + 1);
    crossed[i] = Points(doc->m_lines.GetTail());
  }
  ASSERT_GE(clicked[1].size(), 2u);
  EXPECT_GT(clicked[1].back().x, 235.0f);  // near the stroke's end at 250
  EXPECT_NEAR(clicked[1].back().y, 200.0f, 2.0f);
  EXPECT_TRUE(clicked[0] == clicked[1]);
  ASSERT_GE(crossed[1].size(), 2u);
  EXPECT_TRUE(crossed[0] == crossed[1]);
}

TEST_F(PaletteScanTools, TheFillPaintsBlackAsOnTheTwin) {
  QZN_REQUIRE_PYTHON_MODULES("osgeo.gdal", "numpy");
  // The user picks the value the value dialog calls black.
  window.dialogs = [](ToolDialog& d) {
    auto* v = dynamic_cast<BinaryValueValues*>(&d);
    if (!v) return false;
    CBinaryValueDlg shown;
    shown.zeroIsBlack = v->zeroIsBlack;
    for (BYTE value : {0, 1}) {
      shown.value = value;
      const std::string text = shown.ValueText();
      if (text == res::text::kBinaryZeroBlack || text == res::text::kBinaryOneBlack) v->value = value;
    }
    return true;
  };
  RgbBitmap shown[2];
  for (int i : {0, 1}) {
    SCOPED_TRACE(scans[i]);
    Open(scans[i]);
    ASSERT_TRUE(Command(cmd::kEditImageTool));
    ASSERT_TRUE(Command(cmd::kImageFill));
    Click(10, 10);  // the paper round the strokes
    for (POINT p : {POINT{10, 10}, POINT{390, 290}, POINT{45, 200}})
      EXPECT_EQ(doc->m_image.IsForeground(p.x, p.y, 0), 1) << p.x << "," << p.y;
    ASSERT_TRUE(view->RefreshDisplay());
    shown[i] = view->DisplayBitmap();
  }
  EXPECT_TRUE(shown[0].rgb == shown[1].rgb);
}
