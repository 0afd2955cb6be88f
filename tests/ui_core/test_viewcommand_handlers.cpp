// The commands that open dialogs, run through the view's command table with
// scripted dialogs: what reaches the image, the georeference, the lines and
// the rubber band after OK, that Cancel changes nothing, and that the
// current tool lets go of the data first.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>

#include <gtest/gtest.h>

#include "app/vectorimports.h"
#include "formats/projectionlist.h"
#include "formats/vectorimport.h"
#include "raster/jpegpng.h"
#include "raster/tiffio.h"
#include "resources/commands.h"
#include "resources/toolcommands.h"
#include "resources/messages_exportdialogs.h"
#include "resources/messages_formats.h"
#include "resources/messages_viewcommands.h"
#include "tests/support/label_ink.h"
#include "tests/support/speckle_oracle.h"
#include "tests/support/testutil.h"
#include "tests/ui_core/fake_dialogs.h"
#include "ui/core/contrastdlgs.h"
#include "ui/core/editcommands.h"
#include "ui/core/exportdlgs.h"
#include "ui/core/iddlgs.h"
#include "ui/core/imagecmds.h"
#include "ui/core/imagedlgs.h"
#include "ui/core/smalldialogs.h"
#include "ui/core/vectorizedlgs.h"
#include "ui/core/viewdialogs.h"
#include "viewcommand_test_util.h"

using namespace qzn;
using namespace viewtest;
namespace text = res::text;
using qzntest::FakeControls;
using qzntest::ScriptedDialogs;

namespace {

struct CommandRun : ::testing::Test {
  CScriptedHost host;
  CHostScope scope{&host};
  ScriptedDialogs dialogs;
  FakeWindow window;
  std::unique_ptr<CQznDoc> doc = MakeDoc(64, 48, Kind::kGrey);
  std::unique_ptr<CQznView> view;

  void SetUp() override {
    view = std::make_unique<CQznView>(doc.get(), &window);
    view->OnInitialUpdate();
  }
  // The dialog's fields typed, then OK.
  void Answer(std::vector<std::pair<int, std::string>> fields) {
    dialogs.scripts.push_back([fields](CDialogModel& m, FakeControls& c) {
      for (const auto& [id, text] : fields) c.text[id] = text;
      return qzntest::PressOK(m, c);
    });
  }
};

TEST_F(CommandRun, TextFilesOpenInTheDesktopsEditorOrTheUserIsToldWhyNot) {
  // The attribute file (编辑 > 文件属性(SDL)...) and the MIF export's
  // projection list: opened, or a message when the desktop has no opener or
  // it opens nothing, and likewise in a run without a window. The message
  // for the list says where it lies.
  const std::string attributes = "/maps/roads.sda";
  doc->m_paths[CQznDoc::kPathAttributes] = attributes;
  qzntest::TempDir dir;
  struct Case {
    const char* what;
    std::function<void()> open;
    std::string failure;
  };
  const std::vector<Case> cases = {
      {"the attribute file", [&] { ASSERT_TRUE(RunViewCommand(*view, cmd::kEditAttributeFile)); },
       text::kAttributeFileNotOpened},
      {"the projection list",
       [&] {
         CMifParamDlg mif(MifParamOptions::Defaults(*doc));
         mif.programDir = dir.file("bin");
         mif.userDir = dir.file("settings");
         FakeControls c;
         mif.OnClicked(CMifParamDlg::kShowList, c);
       },
       std::string(text::kMifListNotOpened) + "\n" + text::kMifListPath + dir.file("settings") + "/" + kProjectionListFile},
  };
  for (const Case& k : cases) {
    for (int services : {0, 1, 2}) {  // none, an editor that opens, one that does not
      SCOPED_TRACE(std::string(k.what) + ", services " + std::to_string(services));
      FakeServices fake;
      fake.editorOpens = services == 1;
      std::optional<ServicesScope> scope;
      if (services) scope.emplace(&fake);
      host.messages.clear();
      k.open();
      if (services) {
        EXPECT_EQ(fake.edited.size(), 1u);
      }
      if (services == 1) {
        EXPECT_TRUE(host.messages.empty());
      } else {
        ASSERT_EQ(host.messages.size(), 1u);
        EXPECT_EQ(host.messages[0].text, k.failure);
        EXPECT_TRUE(host.messages[0].style & MB_ICONEXCLAMATION);
      }
    }
  }
}

// The readers, as the program installs them at start, for a scope.
struct Readers {
  CFormatImports imports;
  IVectorImports* previous = SetVectorImports(&imports);
  ~Readers() { SetVectorImports(previous); }
};

TEST_F(CommandRun, ImportingSeveralFilesReadsTheOthersWhereOneFails) {
  // 文件 > 输入矢量 with three files chosen, the middle one no shapefile at
  // all: its failure is told once, and the lines of the files before and
  // after it come in.
  Readers readers;
  qzntest::TempDir dir;
  const std::string before = dir.file("before.gen"), bad = dir.file("bad.shp"), after = dir.file("after.gen");
  qzntest::WriteFileText(before, "7\n5 5\n20 5\nEND\nEND\n");
  qzntest::WriteFileText(bad, "not a shapefile");
  qzntest::WriteFileText(after, "9\n5 30\n40 30\n40 40\nEND\nEND\n");
  host.fileAnswers = {{before, bad, after}};
  ASSERT_TRUE(RunViewCommand(*view, cmd::kFileImportVector));
  // The reader's own word on its table first, then the import's.
  const std::vector<std::string> said = host.Texts();
  EXPECT_EQ(std::count(said.begin(), said.end(), text::kShapeFileReadError), 1);
  ASSERT_FALSE(said.empty());
  EXPECT_EQ(said.back(), text::kShapeFileReadError);
  std::vector<std::pair<float, std::size_t>> lines;  // ID and vertices
  for (POSITION p = doc->m_lines.GetHeadPosition(); p;) {
    const CChain* c = doc->m_lines.GetNext(p);
    lines.emplace_back(c->m_fID, c->m_points.size());
  }
  EXPECT_EQ(lines, (std::vector<std::pair<float, std::size_t>>{{7.0f, 2}, {9.0f, 3}}));
  EXPECT_EQ(doc->m_paths[CQznDoc::kPathVector], after);
}

TEST_F(CommandRun, CropProposesTheRubberBandAndTakesTheAreaInOrder) {
  view->SetRubberBand(RECT{4, 5, 30, 25});
  RECT proposed{};
  dialogs.scripts.push_back([&](CDialogModel& m, FakeControls& c) {
    proposed = static_cast<CCropAreaDlg&>(m).area;
    // Typed the wrong way round: right of left, bottom above top.
    c.text[kRectLeftId] = "40";
    c.text[kRectRightId] = "10";
    c.text[kRectTopId] = "30";
    c.text[kRectBottomId] = "6";
    return qzntest::PressOK(m, c);
  });
  ASSERT_TRUE(RunViewCommand(*view, 32820));
  EXPECT_EQ(proposed.left, 4);
  EXPECT_EQ(proposed.bottom, 25);
  EXPECT_EQ(doc->m_image.width, 30);
  EXPECT_EQ(doc->m_image.height, 24);
  EXPECT_TRUE(IsRectEmpty(view->rubberBand));

  // Cancelled: nothing changes.
  view->SetRubberBand(RECT{1, 1, 5, 5});
  ASSERT_TRUE(RunViewCommand(*view, 32820));
  EXPECT_EQ(doc->m_image.width, 30);
  EXPECT_FALSE(IsRectEmpty(view->rubberBand));
}

TEST_F(CommandRun, ResizeKeepsControlPointsWithThePixels) {
  for (int i = 0; i < 4; ++i) {
    CControlPt* p = doc->m_controlPts.AddNew();
    p->m_imageX = 10 + 20 * (i % 2);
    p->m_imageY = 8 + 30 * (i / 2);
    p->m_mapX = 1000 + i;
    p->m_mapY = 2000 + i;
  }
  // A factor of 1 does nothing even after OK.
  Answer({{CResampleDlg::kFactor, "1"}});
  ASSERT_TRUE(RunViewCommand(*view, 32882));
  EXPECT_EQ(doc->m_image.width, 64);

  Answer({{CResampleDlg::kFactor, "2"}});
  ASSERT_TRUE(RunViewCommand(*view, 32882));
  EXPECT_EQ(doc->m_image.width, 32);
  EXPECT_EQ(doc->m_image.height, 24);
  std::vector<const CControlPt*> cps(doc->m_controlPts.begin(), doc->m_controlPts.end());
  ASSERT_EQ(cps.size(), 4u);
  EXPECT_DOUBLE_EQ(cps[1]->m_imageX, 15.0);
  EXPECT_DOUBLE_EQ(cps[3]->m_imageY, 19.0);
  EXPECT_EQ(doc->m_nImageModified, 1);

  // A point on a hidden layer would be left behind: the command is refused.
  doc->m_hiddenPoints.AddPoint(5, 5, 1, 1, 0);
  EXPECT_FALSE(RunViewCommand(*view, 32882));
}

TEST_F(CommandRun, RotateAndSegmentStopWhenTheirDialogsAreCancelled) {
  const std::vector<std::uint8_t> before(doc->m_image.pixels, doc->m_image.pixels + doc->m_image.GetImageBytes());
  ASSERT_TRUE(RunViewCommand(*view, cmd::kImageRotate));
  ASSERT_EQ(doc->m_image.GetImageBytes(), static_cast<std::int64_t>(before.size()));
  EXPECT_TRUE(std::equal(before.begin(), before.end(), doc->m_image.pixels));

  // Segmentation runs, then the threshold is asked; Cancel there traces nothing.
  ASSERT_TRUE(RunViewCommand(*view, 32951));
  EXPECT_EQ(dialogs.shown.back(), CThresholdDlg::kId);
  EXPECT_TRUE(doc->m_lines.IsEmpty());
}

}  // namespace

namespace {

// A tool that only counts how often it was told to let go of the data.
struct CountingTool : CEditTool {
  int* dropped;
  CountingTool(IToolHost& host, int* count) : CEditTool(host, 0), dropped(count) {}
  ToolType GetType() const override { return ToolType::kLineEdit; }
  void FinishAndDrop() override { ++*dropped; }
};

}  // namespace

TEST_F(CommandRun, CommandsThatChangeTheDataMakeTheCurrentToolLetGoFirst) {
  int dropped = 0;
  const ToolFactory previous = FindToolFactory(EditMode::kLineEdit);
  RegisterToolFactory(EditMode::kLineEdit,
                      [&dropped](IToolHost& host, CQznDoc*) { return std::make_unique<CountingTool>(host, &dropped); });
  AddLine(doc->m_lines, {{1, 1}, {20, 20}});
  view->SetEditMode(EditMode::kLineEdit);
  ASSERT_NE(view->Tool(), nullptr);
  // The B-spline dialog stays enabled while lines are edited; even its
  // Cancel replaces every line.
  ASSERT_TRUE(RunViewCommand(*view, 33060));
  EXPECT_EQ(dropped, 1);
  ASSERT_TRUE(RunViewCommand(*view, 32808));  // the negative
  EXPECT_EQ(dropped, 2);
  view->SetEditMode(EditMode::kDefault);
  RegisterToolFactory(EditMode::kLineEdit, previous);
}

TEST_F(CommandRun, DeleteByIdRangeKeepsTheLinesOutsideTheRange) {
  for (float id : {1.0f, 2.0f, 3.0f, 5.0f}) AddLine(doc->m_lines, {{1, 1}, {20, 20}}, id);
  Answer({{CDeleteIDRangeDlg::kFrom, "2"}, {CDeleteIDRangeDlg::kTo, "3"}});
  ASSERT_TRUE(RunViewCommand(*view, 32852));
  std::vector<float> left;
  for (const CChain* c : doc->m_lines) left.push_back(c->m_fID);
  EXPECT_EQ(left, (std::vector<float>{1.0f, 5.0f}));
  EXPECT_EQ(doc->m_lines.m_nModified, 1);
}

TEST(WorkspaceSize, DefaultTakesInEveryLineAndPointAndAnEmptyAreaIsRefused) {
  CScriptedHost host;
  CHostScope scope(&host);
  ScriptedDialogs dialogs;
  FakeWindow window;
  auto doc = std::make_unique<CQznDoc>();
  doc->OnNewDocument();
  doc->m_extent = RECT{0, 0, 100, 100};
  AddLine(doc->m_lines, {{-20, 10}, {50, 130}});
  doc->m_points.AddPoint(150, 40, 1, 1, 0);  // a single point: a rectangle without area
  CQznView view(doc.get(), &window);
  view.OnInitialUpdate();
  dialogs.scripts.push_back([](CDialogModel& m, FakeControls& c) {
    // Left and right the same: refused, the dialog stays open.
    c.text[kRectLeftId] = "5";
    c.text[kRectRightId] = "5";
    c.text[kRectTopId] = "0";
    c.text[kRectBottomId] = "9";
    EXPECT_FALSE(m.OnOK(c));
    m.OnClicked(CWorkspaceDlg::kDefault, c);
    return qzntest::PressOK(m, c);
  });
  ASSERT_TRUE(RunViewCommand(view, 33012));
  EXPECT_EQ(host.messages.size(), 1u);
  // Every vertex and the point inside (the lists' bounds end one past).
  EXPECT_EQ(doc->m_extent.left, -20);
  EXPECT_EQ(doc->m_extent.top, 0);
  EXPECT_EQ(doc->m_extent.right, 151);
  EXPECT_EQ(doc->m_extent.bottom, 131);
}

// The load command takes control points, tables and world files as the
// opening does: a file cut inside a point or with a number that is not
// finite, or points enough to be the georeference that no fit can be made
// from, is refused and said, and the workspace keeps what it had; fewer
// points are taken as points still being placed; decimal commas in a world
// file are decimal points; a table of three points is the affine
// registration they make, in place of the world file.
TEST_F(CommandRun, LoadingGeoreferenceFilesRefusesWhatCannotServe) {
  const std::string fixtures = qzntest::SourcePath("tests/fixtures/damaged/readers/georef/");
  const struct {
    std::string file;
    std::vector<std::string> said;
    std::int64_t points;
  } cases[] = {
      {fixtures + "cpt-collinear/scan.cpt",
       {"空间参照无效, 没有使用: " + fixtures + "cpt-collinear/scan.cpt (控制点不能确定变换)", "读取控制点文件出错。"},
       0},
      {fixtures + "tab-cut-in-last-point-skewed/scan.tab",
       {"空间参照无效, 没有使用: " + fixtures + "tab-cut-in-last-point-skewed/scan.tab (控制点的数值不完整)",
        "读取 TAB 文件出错。"},
       0},
      {fixtures + "cpt-4-points-one-nan/scan.cpt",
       {"空间参照无效, 没有使用: " + fixtures + "cpt-4-points-one-nan/scan.cpt (数值不是有限数)", "读取控制点文件出错。"},
       0},
      {fixtures + "cpt-3-points-used-pixel-coords/scan.cpt", {}, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    host.messages.clear();
    host.fileAnswers.push_back({c.file});
    ASSERT_TRUE(RunViewCommand(*view, cmd::kFileLoadControlPoints));
    EXPECT_EQ(host.Texts(), c.said);
    EXPECT_EQ(doc->m_controlPts.GetCount(), c.points);
    EXPECT_FALSE(doc->IsGeoreferenced());
  }
  host.messages.clear();
  host.answers.push_back(IDYES);  // the world file replaces the three points
  host.fileAnswers.push_back({fixtures + "worldfile-decimal-comma/scan.tfw"});
  ASSERT_TRUE(RunViewCommand(*view, cmd::kFileLoadControlPoints));
  EXPECT_EQ(host.Texts(), std::vector<std::string>{"这新的 TFW 数据将被控制点取代，继续吗?"});
  EXPECT_EQ(doc->m_controlPts.GetCount(), 0);
  EXPECT_EQ(doc->m_tfw.m_A, 1.5);
  EXPECT_EQ(doc->m_tfw.m_C, 1000.25);
  EXPECT_TRUE(doc->IsGeoreferenced());

  host.messages.clear();
  host.fileAnswers.push_back({qzntest::SourcePath("tests/fixtures/other-programs/tab-3-points/scan.tab")});
  ASSERT_TRUE(RunViewCommand(*view, cmd::kFileLoadControlPoints));
  EXPECT_TRUE(host.messages.empty());
  EXPECT_EQ(doc->m_controlPts.GetCount(), 0);
  EXPECT_EQ(doc->m_tfw.m_nTerms, 3);
  EXPECT_NEAR(doc->m_tfw.m_A, 2, 1e-12);
  EXPECT_NEAR(doc->m_tfw.m_E, -2, 1e-12);
  EXPECT_NEAR(doc->m_tfw.m_C, 1001, 1e-9);
  EXPECT_NEAR(doc->m_tfw.m_F, 4999, 1e-9);
  EXPECT_TRUE(doc->IsGeoreferenced());

  // World files named for other images than TIFFs are read as world files,
  // not as control-point files.
  for (const char* name : {"grey_scan.pgw", "grey_scan.jgw"}) {
    SCOPED_TRACE(name);
    host.messages.clear();
    doc->m_tfw.Reset();
    host.fileAnswers.push_back({qzntest::SourcePath("tests/fixtures/other-programs/worldfile-names/") + name});
    ASSERT_TRUE(RunViewCommand(*view, cmd::kFileLoadControlPoints));
    EXPECT_TRUE(host.messages.empty());
    EXPECT_EQ(doc->m_controlPts.GetCount(), 0);
    EXPECT_EQ(doc->m_tfw.m_nTerms, 3);
    EXPECT_EQ(doc->m_tfw.m_A, 2.0);
    EXPECT_EQ(doc->m_tfw.m_C, 500001.0);
    EXPECT_EQ(doc->m_tfw.m_F, 4200001.0);
  }
}

// The world file and the MapInfo table the georeference commands write, as
// GDAL reads them beside the image: a world file from the world-file record
// under ".TFW", and a table (not world-file text) under ".TAB", both at the
// same geotransform.
TEST_F(CommandRun, WorldFileAndTableReadByGdal) {
  QZN_REQUIRE_PROGRAM("gdalinfo");
  qzntest::TempDir dir;
  const std::string image = dir.file("scan.tif");
  ASSERT_EQ(WriteTiffImage(image, doc->m_image, 0), 1);
  doc->m_paths[CQznDoc::kPathImage] = image;
  doc->m_tfw.m_A = 2.0;
  doc->m_tfw.m_E = -2.0;
  doc->m_tfw.m_C = 1000.0;
  doc->m_tfw.m_F = 5000.0;
  doc->m_tfw.m_nTerms = 3;
  auto gdalinfo = [&] {
    std::string out;
    EXPECT_EQ(qzntest::RunCommand("gdalinfo '" + image + "'", &out), 0) << out;
    return out;
  };

  host.fileAnswers.push_back({dir.file("scan.tab")});
  ASSERT_TRUE(RunViewCommand(*view, cmd::kFileSaveWorldFile));
  EXPECT_NE(qzntest::ReadFileText(dir.file("scan.tab")).find("Definition Table"), std::string::npos);
  double ox = 0, oy = 0, px = 0, py = 0;
  auto read = [&](const std::string& out) {
    const std::size_t o = out.find("Origin = ("), p = out.find("Pixel Size = (");
    return o != std::string::npos && p != std::string::npos &&
           std::sscanf(out.c_str() + o, "Origin = (%lf,%lf)", &ox, &oy) == 2 &&
           std::sscanf(out.c_str() + p, "Pixel Size = (%lf,%lf)", &px, &py) == 2;
  };
  std::string out = gdalinfo();
  ASSERT_TRUE(read(out)) << out;
  // The table's image positions count from the image's corner, as GDAL's
  // origin does: the world file's first pixel centre (1000, 5000) lies half
  // a pixel inside.
  EXPECT_NEAR(px, 2.0, 1e-9);
  EXPECT_NEAR(py, -2.0, 1e-9);
  EXPECT_NEAR(ox, 999.0, 1e-6);
  EXPECT_NEAR(oy, 5001.0, 1e-6);
  std::filesystem::remove(dir.file("scan.tab"));

  host.fileAnswers.push_back({dir.file("scan.tfw")});
  ASSERT_TRUE(RunViewCommand(*view, cmd::kFileSaveWorldFile));
  out = gdalinfo();
  ASSERT_TRUE(read(out)) << out;
  // A world file names the centre of the first pixel; GDAL gives its corner.
  EXPECT_NEAR(ox, 999.0, 1e-9);
  EXPECT_NEAR(oy, 5001.0, 1e-9);
  EXPECT_NEAR(px, 2.0, 1e-12);
  EXPECT_NEAR(py, -2.0, 1e-12);
  EXPECT_TRUE(host.messages.empty());
}

// A world-file name typed with its own extension is written under that
// name: beside a PNG, GDAL reads ".pgw" and ".wld" (not a ".TFW", nor a
// ".pgw.TFW"). Only a name typed without an extension takes TFW.
TEST_F(CommandRun, ATypedWorldFileExtensionIsTheOneWritten) {
  QZN_REQUIRE_PROGRAM("gdalinfo");
  qzntest::TempDir dir;
  const std::string image = dir.file("sheet.png");
  ASSERT_EQ(WritePngFile(image, doc->m_image), 1);
  doc->m_paths[CQznDoc::kPathImage] = image;
  doc->m_tfw.m_A = 2.0, doc->m_tfw.m_E = -2.0, doc->m_tfw.m_C = 1000.0, doc->m_tfw.m_F = 5000.0;
  doc->m_tfw.m_nTerms = 3;
  struct Case {
    const char* typed;
    const char* written;
    bool gdalReads;
  } cases[] = {{"sheet.pgw", "sheet.pgw", true}, {"sheet.wld", "sheet.wld", true}, {"sheet", "sheet.TFW", false}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.typed);
    // The name the desktop's save dialog gives back for the typed one, with
    // the dialog's first type (TFW) chosen and no desktop type known.
    host.fileAnswers.push_back({});  // cancelled: only the request is seen
    host.fileDialogs.clear();
    ASSERT_TRUE(RunViewCommand(*view, cmd::kFileSaveWorldFile));
    ASSERT_EQ(host.fileDialogs.size(), 1u);
    const std::string path = SaveDialogPath(dir.file(k.typed), host.fileDialogs[0], 0, nullptr);
    EXPECT_EQ(path, dir.file(k.written));
    host.fileAnswers.push_back({path});
    ASSERT_TRUE(RunViewCommand(*view, cmd::kFileSaveWorldFile));
    ASSERT_TRUE(std::filesystem::exists(dir.file(k.written)));
    std::string out;
    EXPECT_EQ(qzntest::RunCommand("gdalinfo '" + image + "'", &out), 0) << out;
    if (k.gdalReads) {
      // A world file names the first pixel's centre; GDAL gives its corner.
      EXPECT_NE(out.find("Origin = (999.000000000000000,5001.000000000000000)"), std::string::npos) << out;
      EXPECT_NE(out.find(k.written), std::string::npos) << out;
    }
    std::filesystem::remove(dir.file(k.written));
  }
  EXPECT_TRUE(host.messages.empty());
}

namespace {

// A printed page on the software canvas: the picture stretched by nearest
// pixel, the clip kept to cut what is drawn afterwards.
struct CanvasPage : IPrintPage {
  CRasterCanvas canvas;
  RECT clip{};
  std::vector<RECT> clips;
  CanvasPage(int w, int h) : canvas(w, h, RGB(255, 255, 255)) {}
  CCanvas& Canvas() override { return canvas; }
  void StretchPicture(const RgbBitmap&, SIZE, const RECT& dest) override { clips.push_back(dest); }
  void ClipTo(const RECT& r) override {
    clip = r;
    if (!IsRectEmpty(r)) clips.push_back(r);
  }
};

}  // namespace

// The printed vectors lie where the view shows them, scaled to the page,
// also when the view is zoomed into the middle of the workspace; the frame
// and the clip follow the picture's size at the view's aspect, inside the
// page's margins and under the title's line.
TEST_F(CommandRun, PrintedLinesLieWhereTheViewShowsThem) {
  view->OnMouseMove(0, POINT{window.client.cx / 2, window.client.cy / 2});
  view->OnViewZoomIn();
  view->OnViewZoomIn();
  ASSERT_GT(view->visibleRect.left, 0);
  CChain* line = AddLine(doc->m_lines, {{30, 20}, {34, 20}});
  line->m_color = RGB(0, 0, 0);
  const int x0 = view->ImageToClientX(30), x1 = view->ImageToClientX(34), y = view->ImageToClientY(20);
  const SIZE client = view->clientSize;
  const int margin = 40;
  CanvasPage page(client.cx * 2 + 2 * margin, client.cy * 4 + 2 * margin);
  const RECT area{margin, margin, margin + client.cx * 2, margin + client.cy * 4};  // taller than the view's aspect
  PrintViewPage(*view, page, area, "title");
  const int titleLine = page.canvas.GetTextExtent("title").cy;
  ASSERT_GT(titleLine, 0);
  const int top = margin + titleLine + titleLine / 2;
  // The picture: the area's width, the view's aspect, under the title.
  ASSERT_FALSE(page.clips.empty());
  const RECT placed = page.clips.back();
  EXPECT_EQ(placed.left, margin);
  EXPECT_EQ(placed.top, top);
  EXPECT_EQ(placed.right, margin + client.cx * 2);
  EXPECT_EQ(placed.bottom, top + client.cy * 2);
  // Black at the line's middle, twice the view's coordinates from the
  // picture's corner (the page pixel under the view's pixel's centre, as the
  // picture is stretched); white beside its start.
  EXPECT_EQ(page.canvas.GetPixel(margin + x0 + x1 + 1, top + 2 * y + 1), RGB(0, 0, 0));
  ASSERT_GT(2 * x0 - 6, 0);
  EXPECT_EQ(page.canvas.GetPixel(margin + 2 * x0 - 6, top + 2 * y + 1), RGB(255, 255, 255));
  // The frame's corner; nothing in the margin.
  EXPECT_EQ(page.canvas.GetPixel(margin, top), RGB(0, 0, 0));
  EXPECT_EQ(page.canvas.GetPixel(margin - 1, top), RGB(255, 255, 255));
}

// rot.dxf on blank.png: "ABCDEFGH" 20 units high at 0, 180 and 90 degrees,
// each on a cross of two lines. The view, its capture (编辑 > 复制) and its
// printed page draw each label turned, its ink starting on its cross,
// running along its rotation and standing on its baseline, in the whole
// view and zoomed in twice.
TEST_F(CommandRun, ImportedLabelsAreDrawnTurnedOnTheirCrossesInViewCaptureAndPrint) {
  Readers readers;
  FakeServices services;
  ServicesScope installed(&services);
  window.client = SIZE{800, 600};
  doc = std::make_unique<CQznDoc>();
  ASSERT_EQ(doc->OnOpenDocument(qzntest::SourcePath("tests/fixtures/dxf-text-rotation/blank.png")), 1);
  view = std::make_unique<CQznView>(doc.get(), &window);
  view->OnInitialUpdate();
  ASSERT_EQ(doc->ImportVectors(qzntest::SourcePath("tests/fixtures/dxf-text-rotation/rot.dxf"), 0), 1)
      << ::testing::PrintToString(host.Texts());
  ASSERT_EQ(doc->m_lines.GetCount(), 6);
  ASSERT_EQ(doc->m_notes.GetCount(), 3);
  // The crosses' centres (each the middle of its first line) and the
  // labels' turns on the screen: the file's y is the image's row, so its
  // 90 degrees run down the screen.
  std::vector<CFPoint> crosses;
  for (POSITION p = doc->m_lines.GetHeadPosition(); p;) {
    const CChain* across = doc->m_lines.GetNext(p);
    doc->m_lines.GetNext(p);
    crosses.emplace_back((across->m_points[0].x + across->m_points[1].x) / 2, across->m_points[0].y);
  }
  const double turns[] = {0, 180, 270};
  for (const bool zoomed : {false, true}) {
    SCOPED_TRACE(zoomed ? "zoomed in" : "whole view");
    if (zoomed) {
      // Around the 180 and the 90 degree labels.
      view->SetRubberBand(RECT{150, 30, 350, 230});
      view->OnViewZoomIn();
    }
    // The labels' rectangles are 20 pixels high in the image.
    const double k = view->scaleY;
    ASSERT_NEAR(view->scaleX, k, 0.01 * k);
    ASSERT_GT(k, zoomed ? 2.5 : 1.5);
    std::vector<qzntest::LabelAt> at;
    for (std::size_t i = 0; i < crosses.size(); ++i)
      at.push_back({view->ImageToClientXF(crosses[i].x), view->ImageToClientYF(crosses[i].y), turns[i]});
    // Each label alone, where the picture shows its cross.
    std::size_t shownLabels = 0;
    qzntest::EachLabelAlone(doc->m_notes, [&](std::size_t i) {
      SCOPED_TRACE(turns[i]);
      auto expectLabel = [&](const std::uint8_t* rgb, int w, int h, double scale, double dx, double dy) {
        const qzntest::LabelAt placed{dx + at[i].x * scale, dy + at[i].y * scale, at[i].angle};
        qzntest::ExpectStandsOnItsPoint(qzntest::InkOfLabels(rgb, w, h, {placed})[0], 20.0 * k * scale,
                                        15.0 * k * scale);
      };
      const SIZE client = view->clientSize;
      if (at[i].x < 0 || at[i].y < 0 || at[i].x >= client.cx || at[i].y >= client.cy) return;
      ++shownLabels;
      RgbBitmap shown;
      ASSERT_TRUE(RenderViewPicture(*view, shown));
      {
        SCOPED_TRACE("view");
        expectLabel(shown.rgb.data(), shown.width, shown.height, 1.0, 0.0, 0.0);
      }
      services.clipboard = RgbBitmap{};
      ASSERT_TRUE(RunViewCommand(*view, cmd::kEditCopy));
      {
        SCOPED_TRACE("capture");
        ASSERT_EQ(services.clipboard.width, shown.width);
        expectLabel(services.clipboard.rgb.data(), services.clipboard.width, services.clipboard.height, 1.0, 0.0,
                    0.0);
      }
      const int margin = 30;
      CanvasPage page(client.cx * 2 + 2 * margin, client.cy * 2 + 2 * margin);
      PrintViewPage(*view, page, RECT{margin, margin, margin + client.cx * 2, margin + client.cy * 2}, "");
      {
        SCOPED_TRACE("printed");
        expectLabel(page.canvas.Pixels().data(), page.canvas.Width(), page.canvas.Height(), 2.0, margin, margin);
      }
    });
    EXPECT_EQ(shownLabels, zoomed ? 2u : 3u);
  }
}

// Layer files: saved and read back; a file that cannot be written is
// reported; a file that is neither a layer text file nor a stored layer
// table, and a layer text file that brings no layer, are refused and the
// layers stay.
TEST_F(CommandRun, LayerFilesSaveLoadAndRefuseWhatIsNotOne) {
  qzntest::TempDir dir;
  doc->m_layers.m_layers.front().m_color = RGB(200, 0, 0);
  const std::string lay = dir.file("layers.lay");
  host.fileAnswers.push_back({lay});
  ASSERT_TRUE(RunViewCommand(*view, cmd::kFileSaveLayers));
  ASSERT_TRUE(std::filesystem::exists(lay));

  host.fileAnswers.push_back({dir.file("missing/layers.lay")});
  ASSERT_TRUE(RunViewCommand(*view, cmd::kFileSaveLayers));
  ASSERT_EQ(host.Texts(), std::vector<std::string>{"文件打开错误!"});
  EXPECT_FALSE(std::filesystem::exists(dir.file("missing")));

  doc->m_layers.m_layers.front().m_color = RGB(0, 0, 200);
  host.fileAnswers.push_back({lay});
  ASSERT_TRUE(RunViewCommand(*view, cmd::kFileLoadLayers));
  ASSERT_EQ(doc->m_layers.m_layers.size(), 1u);
  EXPECT_EQ(doc->m_layers.m_layers.front().m_color, RGB(200, 0, 0));

  // Bytes of no layer file, and a stored table giving a width no layer can
  // have: one message each, the layers as they were.
  const std::string junk = dir.file("junk.lay");
  qzntest::WriteFileBytes(junk, {0x01, 0x02, 0x03, 0xFF, 0x00, 0x41});
  for (const std::string& path :
       {junk, qzntest::SourcePath("tests/fixtures/damaged/readers/lay/binary-layer-width-zero.lay")}) {
    SCOPED_TRACE(path);
    host.messages.clear();
    host.fileAnswers.push_back({path});
    ASSERT_TRUE(RunViewCommand(*view, cmd::kFileLoadLayers));
    EXPECT_EQ(host.Texts(), std::vector<std::string>{"文件打开错误!"});
    ASSERT_EQ(doc->m_layers.m_layers.size(), 1u);
    EXPECT_EQ(doc->m_layers.m_layers.front().m_color, RGB(200, 0, 0));
  }

  // Layer text files with fewer layer lines than their count give the
  // default layer and the layers they have without a word; lines that do
  // not read as layers are named in a message after the load.
  const struct {
    const char* path;
    std::vector<std::string> names;
    std::size_t messages;
  } texts[] = {{"tests/fixtures/layer-file-short/layers.lay", {"0", "等高线", "道路"}, 0},
               {"tests/fixtures/layer-file-short/layers-badline.lay", {"0", "等高线", "道路"}, 1},
               {"tests/fixtures/damaged/readers/lay/declared-count-not-met.lay", {"0", "roads"}, 0},
               {"tests/fixtures/damaged/readers/lay/layers-nan-and-negative.lay", {"0", "X3", "X4"}, 1}};
  for (const auto& t : texts) {
    SCOPED_TRACE(t.path);
    doc->m_layers.m_layers.resize(1);  // the command wants the default layer alone
    host.messages.clear();
    host.fileAnswers.push_back({qzntest::SourcePath(t.path)});
    ASSERT_TRUE(RunViewCommand(*view, cmd::kFileLoadLayers));
    EXPECT_EQ(host.messages.size(), t.messages);
    std::vector<std::string> names;
    for (const CLayer& l : doc->m_layers.m_layers) names.push_back(l.m_strName);
    EXPECT_EQ(names, t.names);
    EXPECT_EQ(doc->m_layers.m_nModified, 1);
  }

  // A layer text file that brings no layer: one message, the user's layer
  // as it was and not marked changed (not read as a stored table either).
  doc->m_layers.m_layers.resize(1);
  doc->m_layers.m_layers.front().m_color = RGB(0, 0, 200);
  doc->m_layers.m_layers.front().m_nWidth = 3;
  doc->m_layers.m_nModified = 0;
  for (const char* name : {"two-lines-without-units.lay", "two-lines-neither-reads.lay", "count-3-no-lines.lay",
                           "width-nan.lay", "width-1e39.lay"}) {
    SCOPED_TRACE(name);
    host.messages.clear();
    host.fileAnswers.push_back({qzntest::SourcePath(std::string("tests/fixtures/damaged/readers/lay/") + name)});
    ASSERT_TRUE(RunViewCommand(*view, cmd::kFileLoadLayers));
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0].text.rfind("图层文件中没有一行能读作图层, 现有的图层没有改变。\n", 0), 0u)
        << host.messages[0].text;
    ASSERT_EQ(doc->m_layers.m_layers.size(), 1u);
    EXPECT_EQ(doc->m_layers.m_layers.front().m_color, RGB(0, 0, 200));
    EXPECT_EQ(doc->m_layers.m_layers.front().m_nWidth, 3);
    EXPECT_EQ(doc->m_layers.m_nModified, 0);
  }
}

// Automatic line IDs from the range dialog; the contrast moved live and put
// back by Cancel.
TEST_F(CommandRun, AutomaticIdsAndACancelledContrast) {
  for (int i = 0; i < 3; ++i) AddLine(doc->m_lines, {{1.0f + i, 1}, {20, 20}});
  Answer({{CIDRangeDlg::kStart, "10"}, {CIDRangeDlg::kIncrement, "5"}});
  ASSERT_TRUE(RunViewCommand(*view, 32958));
  std::vector<float> ids;
  for (const CChain* c : doc->m_lines) ids.push_back(c->m_fID);
  EXPECT_EQ(ids, (std::vector<float>{10.0f, 15.0f, 20.0f}));

  const std::int32_t before = view->displayColor;
  dialogs.scripts.push_back([&](CDialogModel& m, FakeControls& c) {
    m.OnScroll(CContrastDlg::kLowBar, kScrollThumbPosition, 100, c);
    EXPECT_NE(view->displayColor, before);  // shown while the bar moves
    return qzntest::PressCancel(m, c);
  });
  ASSERT_TRUE(RunViewCommand(*view, 32770));
  EXPECT_EQ(view->displayColor, before);
}

// A 16-bit grey image: the commands whose pixel work takes 8-bit and 1-bit
// images say so before any dialog opens and leave the image as it was; the
// vectoriser refuses it as the command line does, pointing at the
// conversion; pixel editing and pasting are greyed; what does take 16 bits
// (flipping, rotating) runs; 16 位灰度 -> 8 位灰度 makes it the 8-bit grey
// image the display showed, which the vectoriser takes.
TEST(SixteenBitGrey, EightBitCommandsRefuseInWords) {
  CScriptedHost host;
  CHostScope scope{&host};
  ScriptedDialogs dialogs;
  FakeWindow window;
  std::unique_ptr<CQznDoc> doc = MakeDoc(64, 48, Kind::kGrey16);
  CQznView view(doc.get(), &window);
  view.OnInitialUpdate();
  ASSERT_TRUE(host.messages.empty()) << host.messages.front().text;
  const std::vector<BYTE> before(doc->m_image.pixels, doc->m_image.pixels + doc->m_image.GetImageBytes());
  const std::string refusal = "这个命令只能用于 8 位图像和 1 位单色图像, 不能用于 16 位灰度图像。";
  struct Case {
    const char* name;
    std::function<void()> run;
    std::string says;
  } cases[] = {
      {"resize", [&] { ASSERT_TRUE(RunViewCommand(view, cmd::kImageResize)); }, refusal},
      {"negate", [&] { ASSERT_TRUE(RunViewCommand(view, cmd::kImageNegate)); }, refusal},
      {"despeckle", [&] { ASSERT_TRUE(RunViewCommand(view, cmd::kImageDespeckle)); }, refusal},
      {"vectorise", [&] { OnVectorAutoVectorize(view); },
       "16 位灰度图像不能直接矢量化。请先用“图像 > 转换 > 16 位灰度 -> 8 位灰度”把它转换为 8 位灰度图像。"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    host.messages.clear();
    dialogs.shown.clear();
    c.run();
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0].text, c.says);
    EXPECT_TRUE(dialogs.shown.empty());
    EXPECT_TRUE(std::equal(before.begin(), before.end(), doc->m_image.pixels));
    EXPECT_EQ(doc->m_image.bitsPerSample, 16);
    EXPECT_TRUE(doc->m_lines.IsEmpty());
  }
  EXPECT_FALSE(GetEditCommandState(view, cmd::kEditImageTool).enabled);
  EXPECT_FALSE(GetEditCommandState(view, cmd::kMergeOpen).enabled);

  host.messages.clear();
  ASSERT_TRUE(RunViewCommand(view, cmd::kImageFlipHorizontal));
  EXPECT_TRUE(host.messages.empty()) << host.messages.front().text;
  std::uint16_t first, last;
  std::memcpy(&first, doc->m_image.GetRow(0), 2);
  std::memcpy(&last, before.data() + 2 * 63, 2);
  EXPECT_EQ(first, last);

  // A quarter turn to the right: the bottom-left sample comes to the top left.
  std::uint16_t bottomLeft;
  std::memcpy(&bottomLeft, doc->m_image.GetRow(47), 2);
  dialogs.scripts.push_back([](CDialogModel& m, FakeControls& c) {
    c.text[CRotateImageDlg::kAngle] = "90";
    c.check[CRotateImageDlg::kRight] = true;
    c.check[CRotateImageDlg::kLeft] = false;
    return qzntest::PressOK(m, c);
  });
  ASSERT_TRUE(RunViewCommand(view, cmd::kImageRotate));
  EXPECT_TRUE(host.messages.empty()) << host.messages.front().text;
  ASSERT_EQ(doc->m_image.bitsPerSample, 16);
  EXPECT_EQ(doc->m_image.width, 48);
  EXPECT_EQ(doc->m_image.height, 64);
  std::memcpy(&first, doc->m_image.GetRow(0), 2);
  EXPECT_EQ(first, bottomLeft);

  // The display's picture before and after the conversion is the same.
  ASSERT_TRUE(view.displayValid);
  const RgbBitmap shown = view.DisplayBitmap();
  ASSERT_TRUE(IsViewCommandEnabled(view, cmd::kImageGrey16ToGrey));
  ASSERT_TRUE(RunViewCommand(view, cmd::kImageGrey16ToGrey));
  EXPECT_TRUE(host.messages.empty()) << host.messages.front().text;
  ASSERT_TRUE(doc->IsGreyImage());
  EXPECT_FALSE(IsViewCommandEnabled(view, cmd::kImageGrey16ToGrey));
  ASSERT_TRUE(view.displayValid);
  EXPECT_EQ(view.DisplayBitmap().rgb, shown.rgb);
  dialogs.shown.clear();
  OnVectorAutoVectorize(view);
  EXPECT_TRUE(host.messages.empty()) << host.messages.front().text;
  EXPECT_EQ(dialogs.shown, std::vector<int>{CVectorizeDlg::kId});
}

// 图像 > 去斑 runs the despeckle the batch script runs, whatever the image:
// a 1-bit scan loses a lone pixel and keeps a line one pixel wide (bilevel
// smoothing would wipe it out); a palette image is refused in words; a grey
// scan, which the command once could only fail on, loses its specks as
// scipy's 3 x 3 median does and keeps its drawing.
TEST(DespeckleCommand, EachKindOfScanLosesItsSpecksAndKeepsItsLines) {
  CScriptedHost host;
  CHostScope scope{&host};
  ScriptedDialogs dialogs;
  FakeWindow window;
  auto run = [&](CQznDoc& doc) {
    CQznView view(&doc, &window);
    view.OnInitialUpdate();
    host.messages.clear();
    ASSERT_TRUE(RunViewCommand(view, cmd::kImageDespeckle));
  };

  std::unique_ptr<CQznDoc> bits = MakeDoc(24, 16, Kind::kBilevel);
  std::memset(bits->m_image.pixels, 0, static_cast<std::size_t>(bits->m_image.GetImageBytes()));
  for (int x = 2; x < 22; ++x) bits->m_image.SetBit(x, 4, 1);
  bits->m_image.SetBit(12, 10, 1);
  run(*bits);
  EXPECT_TRUE(host.messages.empty()) << host.messages.front().text;
  EXPECT_EQ(bits->m_image.GetBit(12, 10), 0);
  for (int x = 3; x < 21; ++x) EXPECT_EQ(bits->m_image.GetBit(x, 4), 1) << x;
  EXPECT_EQ(bits->m_nImageModified, 1);

  std::unique_ptr<CQznDoc> palette = MakeDoc(24, 16, Kind::kPalette);
  const std::vector<BYTE> before(palette->m_image.pixels, palette->m_image.pixels + palette->m_image.GetImageBytes());
  run(*palette);
  ASSERT_EQ(host.messages.size(), 1u);
  EXPECT_EQ(host.messages[0].text, "不支持的图像内存。");
  EXPECT_TRUE(std::equal(before.begin(), before.end(), palette->m_image.pixels));
  EXPECT_EQ(palette->m_nImageModified, 0);

  QZN_REQUIRE_SPECKLE_ORACLE();
  CQznDoc grey;
  ASSERT_EQ(grey.OnOpenDocument(qzntest::SpeckledGreyScan()), 1);
  run(grey);
  EXPECT_TRUE(host.messages.empty()) << host.messages.front().text;
  EXPECT_EQ(grey.m_nImageModified, 1);
  qzntest::ExpectDespeckledAsScipy(grey.m_image);
}

// The overview is the image in small: after each filter that takes specks
// and noise out, it shows the filtered image (a thumbnail made afresh is
// the one on screen), not the specks that are gone.
TEST(ImageFilters, TheOverviewShowsTheFilteredImage) {
  CScriptedHost host;
  CHostScope scope{&host};
  ScriptedDialogs dialogs;
  for (const int command : {cmd::kImageMeanFilter, cmd::kImageMedianFilter, cmd::kImageDespeckle}) {
    SCOPED_TRACE(command);
    // A white grey scan with dark specks, each a pixel alone.
    std::unique_ptr<CQznDoc> doc = MakeDoc(64, 48, Kind::kGrey);
    std::memset(doc->m_image.pixels, 255, static_cast<std::size_t>(doc->m_image.GetImageBytes()));
    for (int y = 3; y < 48; y += 6)
      for (int x = 3; x < 64; x += 6) doc->m_image.GetRow(y)[x] = 0;
    FakeWindow window;
    CQznView view(doc.get(), &window);
    view.OnInitialUpdate();
    ASSERT_TRUE(view.Overview());
    const std::vector<std::uint8_t> speckled = view.Overview()->Thumbnail().rgb;
    ASSERT_TRUE(RunViewCommand(view, command));
    EXPECT_TRUE(host.messages.empty()) << host.messages.front().text;
    const std::vector<std::uint8_t> shown = view.Overview()->Thumbnail().rgb;
    ASSERT_TRUE(view.RenderOverview());
    EXPECT_EQ(shown, view.Overview()->Thumbnail().rgb);
    EXPECT_NE(shown, speckled);
  }
}
