// The 3D dialogs against fake controls, and the image view's grid, DEM and
// drape commands through them.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/host.h"
#include "platform/numfmt.h"
#include "platform/textfile.h"
#include "resources/messages_view3d.h"
#include "terrain/demsettings.h"
#include "tests/terrain/terrain_test_util.h"
#include "tests/ui_core/fake_dialogs.h"
#include "ui/core/commands3d.h"
#include "ui/core/dialogs3d.h"
#include "ui/core/openglview.h"
#include "ui/core/qznview.h"
#include "ui/core/smalldialogs.h"

using namespace qzn;
using qzntest::FakeControls;

namespace {

struct NoWindow : I3DWindow {
  std::function<bool(CDialogModel&)> dialog = [](CDialogModel&) { return false; };
  int invalidations = 0;
  void Invalidate() override { ++invalidations; }
  void StartTimer(int, int) override {}
  void StopTimer(int) override {}
  bool ReadDepth(int, int, float&) override { return false; }
  bool RunDialog(CDialogModel& d) override { return dialog(d); }
};

}  // namespace

TEST(GridDialogs, SliderRangeStartAndCountsFromTheExtent) {
  CScriptedHost host;
  CHostScope scope(&host);
  struct Case {
    RECT extent;
    int high, initial, columns, rows;
  } cases[] = {
      {{0, 0, 8, 100}, 4, 2, 5, 51},  {{0, 0, 511, 511}, 255, 5, 103, 103},
      {{0, 0, 10, 30}, 5, 5, 3, 7},   {{0, 0, 3, 3}, 2, 2, 2, 2},  // under 4 pixels the range stays 2 to 2
      {{40, 90, 0, 0}, 20, 5, 9, 19},                              // given the wrong way round
  };
  for (const Case& k : cases) {
    CGridMeshSizeDlg d(k.extent, nullptr);
    FakeControls c;
    d.InitDialog(c);
    EXPECT_EQ(c.scrollRange[CGridMeshSizeDlg::kSlider], std::make_pair(2, k.high));
    EXPECT_EQ(c.scrollPos[CGridMeshSizeDlg::kSlider], k.initial);
    EXPECT_EQ(d.cellSize, k.initial);
    EXPECT_EQ(c.text[CGridMeshSizeDlg::kCellSize], std::to_string(k.initial));
    EXPECT_EQ(c.text[CGridMeshSizeDlg::kColumns], "列=" + std::to_string(k.columns));
    EXPECT_EQ(c.text[CGridMeshSizeDlg::kRows], "行=" + std::to_string(k.rows));
  }
  // Moving the slider: the cell size and the counts follow.
  CGridMeshSizeDlg d(RECT{0, 0, 511, 511}, nullptr);
  FakeControls c;
  d.InitDialog(c);
  c.SetScrollPos(CGridMeshSizeDlg::kSlider, 10);
  d.OnScroll(CGridMeshSizeDlg::kSlider, kScrollThumbTrack, 0, c);
  EXPECT_EQ(d.cellSize, 10);
  EXPECT_EQ(c.text[CGridMeshSizeDlg::kColumns], "列=52");
  EXPECT_EQ(c.text[CGridMeshSizeDlg::kCellSize], "10");
}

TEST(GridDialogs, OutputPathDefaultsBrowseAndAnyLength) {
  CScriptedHost host;
  CHostScope scope(&host);
  CQznDoc doc;
  CGridMeshSizeDlg unnamed(RECT{0, 0, 100, 100}, &doc);
  EXPECT_EQ(unnamed.outputPath, "新栅格.grd");
  CDemSettingsDlg unnamedDem(RECT{0, 0, 100, 100}, &doc);
  EXPECT_EQ(unnamedDem.outputPath, "NewDEM.dem");
  doc.SetPathName("/maps/sheet 12.tif");
  EXPECT_EQ(CGridMeshSizeDlg(RECT{0, 0, 100, 100}, &doc).outputPath, "/maps/sheet 12.grd");
  EXPECT_EQ(CDemSettingsDlg(RECT{0, 0, 100, 100}, &doc).outputPath, "/maps/sheet 12.dem");

  CGridMeshSizeDlg d(RECT{0, 0, 100, 100}, &doc);
  FakeControls c;
  d.InitDialog(c);
  EXPECT_EQ(c.text[CGridMeshSizeDlg::kOutput], "/maps/sheet 12.grd");
  // Browse cancelled: the message, the path stays.
  d.OnClicked(CGridMeshSizeDlg::kBrowse, c);
  ASSERT_EQ(host.messages.size(), 1u);
  EXPECT_EQ(host.messages[0].text, "文件打开错误!");
  EXPECT_EQ(c.text[CGridMeshSizeDlg::kOutput], "/maps/sheet 12.grd");
  ASSERT_EQ(host.fileDialogs.size(), 1u);
  EXPECT_EQ(host.fileDialogs[0].kind, FileDialogKind::save);
  EXPECT_EQ(host.fileDialogs[0].defaultExtension, "grd");
  EXPECT_EQ(host.fileDialogs[0].filter, "栅格文件 (*.grd)|*.grd|所有文件(*.*)|*.*||");
  host.fileAnswers.push_back({"/elsewhere/hill.grd"});
  d.OnClicked(CGridMeshSizeDlg::kBrowse, c);
  EXPECT_EQ(c.text[CGridMeshSizeDlg::kOutput], "/elsewhere/hill.grd");
  // A path longer than 256 characters is taken whole.
  const qzntest::TempDir dir;
  const std::string folder = dir.file(std::string(120, 'd') + "/" + std::string(120, 'e'));
  std::filesystem::create_directories(folder);
  const std::string deep = folder + "/高程.grd";
  ASSERT_GT(deep.size(), 256u);
  c.text[CGridMeshSizeDlg::kOutput] = deep;
  c.SetScrollPos(CGridMeshSizeDlg::kSlider, 7);
  ASSERT_TRUE(d.OnOK(c));
  EXPECT_EQ(d.outputPath, deep);
  EXPECT_EQ(d.cellSize, 7);
  EXPECT_FALSE(std::filesystem::exists(deep));  // nothing written before the build
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), {}), 0);
}

// OK with a path no file can be written at: "不能创建文件 …。", and the dialog
// stays open with every value as the user set it, the path field focused;
// corrected, OK goes on. An empty path says there is none.
TEST(GridDialogs, APathThatCannotBeWrittenKeepsTheDialogOpenWithItsValues) {
  CScriptedHost host;
  CHostScope scope(&host);
  const qzntest::TempDir dir;
  std::filesystem::create_directories(dir.file("a folder.dem"));
  const std::string bad[] = {dir.file("no such folder/hill.dem"), dir.file("a folder.dem")};
  for (const std::string& path : bad) {
    SCOPED_TRACE(path);
    host.messages.clear();
    CDemSettingsDlg d(RECT{0, 0, 200, 100}, nullptr);
    FakeControls c;
    d.InitDialog(c);
    c.text[CDemSettingsDlg::kName] = "山谷";
    c.text[CDemSettingsDlg::kGroundUnits] = "1";
    c.text[CDemSettingsDlg::kCorner1X] = "250.5";
    c.SetScrollPos(CDemSettingsDlg::kSlider, 9);
    c.text[CDemSettingsDlg::kOutput] = path;
    EXPECT_FALSE(d.OnOK(c));
    EXPECT_EQ(host.Texts(), std::vector<std::string>{"不能创建文件 " + path + "。"});
    EXPECT_EQ(c.focus, CDemSettingsDlg::kOutput);
    // The controls keep what the user set; OK again with a good path takes it all.
    EXPECT_EQ(c.text[CDemSettingsDlg::kName], "山谷");
    EXPECT_EQ(c.scrollPos[CDemSettingsDlg::kSlider], 9);
    c.text[CDemSettingsDlg::kOutput] = dir.file("hill.dem");
    ASSERT_TRUE(d.OnOK(c));
    EXPECT_EQ(d.outputPath, dir.file("hill.dem"));
    EXPECT_EQ(d.name, "山谷");
    EXPECT_EQ(d.groundUnits, 1);
    EXPECT_EQ(d.cornerX[1], 250.5);
    EXPECT_EQ(d.cellSize, 9);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);  // the folder alone
  }
  host.messages.clear();
  CGridMeshSizeDlg g(RECT{0, 0, 200, 100}, nullptr);
  FakeControls c;
  g.InitDialog(c);
  c.text[CGridMeshSizeDlg::kOutput] = dir.file("no such folder/hill.grd");
  EXPECT_FALSE(g.OnOK(c));
  c.text[CGridMeshSizeDlg::kOutput] = "";
  EXPECT_FALSE(g.OnOK(c));
  EXPECT_EQ(host.Texts(), (std::vector<std::string>{"不能创建文件 " + dir.file("no such folder/hill.grd") + "。",
                                                    "没有输出文件名。"}));
  EXPECT_EQ(c.focus, CGridMeshSizeDlg::kOutput);
}

TEST(GridDialogs, DemSettingsDefaultsAndWhatTheWriterGets) {
  CScriptedHost host;
  CHostScope scope(&host);
  CDemSettingsDlg d(RECT{10, 20, 110, 70}, nullptr);
  FakeControls c;
  d.InitDialog(c);
  EXPECT_EQ(c.text[CDemSettingsDlg::kName], "BOSTON-E");
  EXPECT_EQ(c.text[CDemSettingsDlg::kGroundUnits], "2");
  EXPECT_EQ(c.text[CDemSettingsDlg::kElevationUnits], "3");
  // The extent's corners in pixels flipped over it, as the grid's header:
  // north (corners 0 and 1) the top edge at y 70, south the bottom at 20.
  EXPECT_EQ(c.text[CDemSettingsDlg::kCorner0X], "10");
  EXPECT_EQ(c.text[CDemSettingsDlg::kCorner1X], "110");
  EXPECT_EQ(c.text[CDemSettingsDlg::kCorner0Y], "70");
  EXPECT_EQ(c.text[CDemSettingsDlg::kCorner2Y], "20");
  EXPECT_EQ(c.text[CDemSettingsDlg::kCorner3Y], "20");
  EXPECT_EQ(c.scrollRange[CDemSettingsDlg::kSlider], std::make_pair(2, 25));
  EXPECT_EQ(c.text[CDemSettingsDlg::kColumns], "列=21");
  EXPECT_EQ(c.text[CDemSettingsDlg::kRows], "行=11");
  c.text[CDemSettingsDlg::kName] = "山顶";
  c.text[CDemSettingsDlg::kGroundUnits] = "1";
  c.text[CDemSettingsDlg::kElevationUnits] = "2";
  c.text[CDemSettingsDlg::kCorner3X] = "111.5";
  c.SetScrollPos(CDemSettingsDlg::kSlider, 8);
  const qzntest::TempDir dir;
  c.text[CDemSettingsDlg::kOutput] = dir.file("NewDEM.dem");
  ASSERT_TRUE(d.OnOK(c));
  CDemSettings s;
  d.FillSettings(s);
  EXPECT_EQ(s.name, "山顶");
  EXPECT_EQ(s.groundUnits, 1);
  EXPECT_EQ(s.elevationUnits, 1);  // both from the ground code
  EXPECT_EQ(s.cornerX[3], 111.5f);
  EXPECT_EQ(s.cornerY[0], 70.0f);
  EXPECT_EQ(s.resolution, 8.0f);
  // A unit code that is no number keeps the dialog open; so does a ground
  // code that is not feet or metres, which the file's elevation unit field
  // could not hold.
  c.text[CDemSettingsDlg::kGroundUnits] = "米";
  EXPECT_FALSE(d.OnOK(c));
  EXPECT_EQ(c.focus, CDemSettingsDlg::kGroundUnits);
  for (const char* code : {"0", "3", "4", "-1", "999999"}) {
    host.messages.clear();
    c.focus = 0;
    c.text[CDemSettingsDlg::kGroundUnits] = code;
    EXPECT_FALSE(d.OnOK(c)) << code;
    EXPECT_EQ(host.Texts(), std::vector<std::string>{res::text::kDemGroundUnitsRange}) << code;
    EXPECT_EQ(c.focus, CDemSettingsDlg::kGroundUnits);
  }
  // The elevation field's code is not written: any whole number goes.
  c.text[CDemSettingsDlg::kGroundUnits] = "2";
  c.text[CDemSettingsDlg::kElevationUnits] = "3";
  ASSERT_TRUE(d.OnOK(c));
  d.FillSettings(s);
  EXPECT_EQ(s.groundUnits, 2);
  EXPECT_EQ(s.elevationUnits, 2);
}

TEST(Settings3DDialog, StartsFromTheViewAndActsOnIt) {
  CScriptedHost host;
  CHostScope scope(&host);
  COpenGLDoc doc;
  NoWindow w;
  COpenGLView v(&doc, &w);
  v.tiltAngle = 47.0;
  v.turnAngle = -5.0;  // turned left from 0
  v.zoom = 12.0;       // zoomed in past the slider's 10
  C3DSettingsDlg d(v);
  FakeControls c;
  d.InitDialog(c);
  EXPECT_EQ(c.scrollRange[C3DSettingsDlg::kTilt], std::make_pair(0, 90));
  EXPECT_EQ(c.scrollRange[C3DSettingsDlg::kTurn], std::make_pair(0, 360));
  EXPECT_EQ(c.scrollRange[C3DSettingsDlg::kZoom], std::make_pair(1, 12));
  EXPECT_EQ(c.scrollPos[C3DSettingsDlg::kTurn], 355);
  EXPECT_EQ(c.text[C3DSettingsDlg::kTiltLabel], "47 度");
  EXPECT_EQ(c.text[C3DSettingsDlg::kTurnLabel], "355 度");
  EXPECT_EQ(c.text[C3DSettingsDlg::kZoomLabel], "12");
  EXPECT_FALSE(c.IsEnabled(C3DSettingsDlg::kOverlay));  // nothing draped
  // OK untouched leaves the view's picture as it was.
  ASSERT_TRUE(d.OnOK(c));
  d.Apply();
  EXPECT_EQ(v.tiltAngle, 47.0);
  EXPECT_EQ(v.turnAngle, 355.0);
  EXPECT_EQ(v.zoom, 12.0);

  // Sliders move their labels; Apply hands them to the view.
  c.SetScrollPos(C3DSettingsDlg::kTilt, 90);
  d.OnScroll(C3DSettingsDlg::kTilt, kScrollThumbTrack, 0, c);
  EXPECT_EQ(c.text[C3DSettingsDlg::kTiltLabel], "90 度");
  const int before = w.invalidations;
  d.OnClicked(C3DSettingsDlg::kApply, c);
  EXPECT_EQ(v.tiltAngle, 90.0);
  EXPECT_GT(w.invalidations, before);
  // Animate starts the view's rotation, a second press stops it.
  d.OnClicked(C3DSettingsDlg::kAnimate, c);
  EXPECT_EQ(v.animating, 1);
  d.OnClicked(C3DSettingsDlg::kAnimate, c);
  EXPECT_EQ(v.animating, 0);
}

TEST(Settings3DDialog, OverlaySettingsReachTheView) {
  CScriptedHost host;
  CHostScope scope(&host);
  COpenGLDoc doc;
  NoWindow w;
  COpenGLView v(&doc, &w);
  CQznDoc image;
  v.SetDrape(&image, RECT{0, 0, 10, 10});
  C3DSettingsDlg d(v);
  FakeControls c;
  d.InitDialog(c);
  EXPECT_TRUE(c.IsEnabled(C3DSettingsDlg::kOverlay));
  // The overlay dialog opens with grey ramp, drape and blend; its answer
  // becomes the dialog's and the view's.
  w.dialog = [](CDialogModel& m) {
    EXPECT_EQ(m.DialogId(), COverlaySetDlg::kId);
    auto& o = static_cast<COverlaySetDlg&>(m);
    EXPECT_EQ(o.background, 0);
    EXPECT_TRUE(o.overlay);
    EXPECT_TRUE(o.blend);
    FakeControls oc;
    o.InitDialog(oc);
    oc.check[COverlaySetDlg::kGrey] = true;
    oc.check[COverlaySetDlg::kColour] = false;
    oc.check[COverlaySetDlg::kBlend] = false;
    return o.OnOK(oc);
  };
  d.OnClicked(C3DSettingsDlg::kOverlay, c);
  EXPECT_EQ(v.greyRamp, 1);
  EXPECT_EQ(v.showDrape, 1);
  EXPECT_EQ(v.colourOverlay, 0);
  EXPECT_EQ(d.greyRamp, 1);
  EXPECT_EQ(d.colourOverlay, 0);
}

TEST(Scale3DDialog, VerticalScaleBetweenOneThousandthAndOneThousand) {
  CScriptedHost host;
  CHostScope scope(&host);
  struct Case {
    const char* scale;
    const char* mesh;
    bool ok;
  } cases[] = {{"0.001", "5", true},   {"1000", "-3", true}, {"0.0009", "5", false},
               {"1000.5", "5", false}, {"abc", "5", false},  {"2", "x", false}};
  for (const Case& k : cases) {
    C3DScaleDlg d;
    FakeControls c;
    d.InitDialog(c);
    c.text[C3DScaleDlg::kVerticalScale] = k.scale;
    c.text[C3DScaleDlg::kMeshSize] = k.mesh;
    EXPECT_EQ(d.OnOK(c), k.ok) << k.scale << " " << k.mesh;
  }
  EXPECT_EQ(host.messages[0].text, "请输入一个数字在 0.001 和 1000 之间。");
}

TEST(DrapeAreaDialog, WholeImageOrTheAreaWithinTheWorkspace) {
  CScriptedHost host;
  CHostScope scope(&host);
  const RECT extent{0, 0, 511, 399};
  CDrapeAreaDlg d(RECT{300, 250, 600, 100}, extent);
  FakeControls c;
  d.InitDialog(c);
  EXPECT_TRUE(c.check[CDrapeAreaDlg::kArea]);
  EXPECT_EQ(c.text[CDrapeAreaDlg::kLeft], "300");
  EXPECT_EQ(c.text[CDrapeAreaDlg::kBottom], "100");
  ASSERT_TRUE(d.OnOK(c));
  EXPECT_EQ(d.Result(), (RECT{300, 100, 511, 250}));  // normalised, cut to the extent
  c.check[CDrapeAreaDlg::kArea] = false;
  c.check[CDrapeAreaDlg::kWhole] = true;
  ASSERT_TRUE(d.OnOK(c));
  EXPECT_EQ(d.Result(), extent);
  // An area beside the workspace is refused; the dialog stays open.
  c.check[CDrapeAreaDlg::kArea] = true;
  c.check[CDrapeAreaDlg::kWhole] = false;
  c.text[CDrapeAreaDlg::kLeft] = "600";
  c.text[CDrapeAreaDlg::kRight] = "700";
  EXPECT_FALSE(d.OnOK(c));
  EXPECT_EQ(host.messages.back().text, res::text::kDrapeAreaOutside);
}

namespace {

// A workspace of 100 x 80 pixels with two contour lines and a spot height.
void Contours(CQznDoc& doc) {
  terraintest::SetExtent(doc, 0, 0, 100, 80);
  terraintest::AddLine(doc, 100.0f, {{0, 10}, {100, 10}});
  terraintest::AddLine(doc, 140.0f, {{0, 70}, {100, 70}});
  terraintest::AddPoint(doc, 50, 40, 180.0f);
}

struct Commands {
  std::vector<int> dialogs;
  std::vector<std::string> opened;
  COpenGLView* view = nullptr;
  std::function<bool(CDialogModel&)> answer = [](CDialogModel&) { return true; };
  C3DCommandHost Host() {
    C3DCommandHost h;
    h.runDialog = [this](CDialogModel& m) {
      dialogs.push_back(m.DialogId());
      return answer(m);
    };
    h.open3DView = [this](const std::string& p) {
      opened.push_back(p);
      return 1;
    };
    h.find3DView = [this] { return view; };
    return h;
  }
};

}  // namespace

TEST(Commands3D, GridAndDemAreWrittenThenOpened) {
  qzntest::TempDir dir;
  CScriptedHost host;
  CHostScope scope(&host);
  CQznDoc doc;
  EXPECT_FALSE(HasShownLinesOrPoints(doc));
  Commands cmds;
  EXPECT_EQ(CreateGridFile(doc, cmds.Host()), 0);  // nothing to build from
  EXPECT_TRUE(cmds.dialogs.empty());
  Contours(doc);
  ASSERT_TRUE(HasShownLinesOrPoints(doc));

  cmds.answer = [&](CDialogModel& m) {
    auto& d = static_cast<CGridMeshSizeDlg&>(m);
    EXPECT_EQ(d.cellSize, 5);
    d.cellSize = 10;
    d.outputPath = dir.file("hill.grd");
    return true;
  };
  ASSERT_EQ(CreateGridFile(doc, cmds.Host()), 1);
  EXPECT_EQ(cmds.dialogs, std::vector<int>{CGridMeshSizeDlg::kId});
  EXPECT_EQ(cmds.opened, std::vector<std::string>{dir.file("hill.grd")});
  COpenGLDoc grid;
  ASSERT_EQ(grid.OnOpenDocument(dir.file("hill.grd")), 1);
  EXPECT_EQ(grid.m_nColumns, 11);
  EXPECT_EQ(grid.m_nRows, 9);
  EXPECT_EQ(grid.m_fCellSize, 10.0f);

  cmds.answer = [&](CDialogModel& m) {
    auto& d = static_cast<CDemSettingsDlg&>(m);
    d.name = "HILL";
    d.outputPath = dir.file("hill.dem");
    return true;
  };
  ASSERT_EQ(CreateDemFile(doc, cmds.Host()), 1);
  EXPECT_EQ(cmds.opened.back(), dir.file("hill.dem"));
  EXPECT_EQ(qzntest::ReadFileText(dir.file("hill.dem")).substr(0, 4), "HILL");

  // Cancel: no file, nothing opened; a build that fails says why.
  cmds.answer = [](CDialogModel&) { return false; };
  EXPECT_EQ(CreateGridFile(doc, cmds.Host()), 0);
  EXPECT_EQ(cmds.opened.size(), 2u);
  cmds.answer = [&](CDialogModel& m) {
    auto& d = static_cast<CGridMeshSizeDlg&>(m);
    d.cellSize = 500;  // larger than the workspace: under 2 x 2
    d.outputPath = dir.file("tiny.grd");
    return true;
  };
  host.messages.clear();
  EXPECT_EQ(CreateGridFile(doc, cmds.Host()), 0);
  ASSERT_EQ(host.messages.size(), 1u);
  EXPECT_EQ(host.messages[0].text, "生成高程栅格出错: 栅格不到 2 × 2 个单元, 请减小孔眼大小。");
  EXPECT_EQ(cmds.opened.size(), 2u);
}

// Shown lines of ID 0 (frame, grid crosses, roads, contour pieces not yet
// labelled) would count as height 0: before the dialog the commands say how
// many there are, and 否 stops them. Hidden lines do not count.
TEST(Commands3D, LinesWithoutAHeightAreCountedAndTheUserMayStop) {
  qzntest::TempDir dir;
  CScriptedHost host;
  CHostScope scope(&host);
  CQznDoc doc;
  Contours(doc);
  terraintest::AddLine(doc, 0.0f, {{0, 0}, {100, 0}, {100, 80}, {0, 80}, {0, 0}});  // the frame
  terraintest::AddLine(doc, 0.0f, {{40, 30}, {60, 30}});
  terraintest::AddLine(doc, 0.5f, {{40, 50}, {60, 50}});  // a height, though under 1
  CChain* hidden = doc.m_hiddenLines.NewChain();
  hidden->AddPoint(1, 1);
  hidden->AddPoint(2, 2);
  EXPECT_EQ(ShownLinesWithoutHeight(doc), 2);
  Commands cmds;
  cmds.answer = [&](CDialogModel& m) {
    static_cast<CGridSizeDialogBase&>(m).outputPath = dir.file(m.DialogId() == CGridMeshSizeDlg::kId ? "g.grd" : "g.dem");
    return true;
  };
  const std::string question = FormatC(res::text::kLinesWithoutHeightFormat, 2LL);
  // The question's default is 否: a build over them must be chosen.
  EXPECT_EQ(CreateGridFile(doc, cmds.Host()), 0);
  host.answers = {IDNO};
  EXPECT_EQ(CreateDemFile(doc, cmds.Host()), 0);
  ASSERT_EQ(host.messages.size(), 2u);
  for (const auto& m : host.messages) {
    EXPECT_EQ(m.text, question);
    EXPECT_EQ(m.style & 0xF, static_cast<unsigned>(MB_YESNO));
  }
  EXPECT_TRUE(cmds.dialogs.empty());
  EXPECT_FALSE(std::filesystem::exists(dir.file("g.grd")));
  host.answers = {IDYES, IDYES};
  EXPECT_EQ(CreateGridFile(doc, cmds.Host()), 1);
  EXPECT_EQ(CreateDemFile(doc, cmds.Host()), 1);
  EXPECT_EQ(cmds.opened.size(), 2u);
  // Without such lines nothing is asked.
  host.messages.clear();
  CQznDoc labelled;
  Contours(labelled);
  EXPECT_EQ(CreateGridFile(labelled, cmds.Host()), 1);
  EXPECT_TRUE(host.messages.empty());
}

// With a 3D window open (one at a time) the grid is written but not opened,
// and the message names the file written.
TEST(Commands3D, AGridBuiltWhileA3DWindowIsOpenIsWrittenAndSaysSo) {
  qzntest::TempDir dir;
  CScriptedHost host;
  CHostScope scope(&host);
  CQznDoc doc;
  Contours(doc);
  COpenGLDoc grid;
  NoWindow w;
  COpenGLView view(&grid, &w);
  Commands cmds;
  cmds.view = &view;
  for (const char* name : {"open.grd", "open.dem"}) {
    SCOPED_TRACE(name);
    cmds.answer = [&](CDialogModel& m) {
      static_cast<CGridSizeDialogBase&>(m).outputPath = dir.file(name);
      return true;
    };
    host.messages.clear();
    const bool dem = std::string(name).find(".dem") != std::string::npos;
    ASSERT_EQ(dem ? CreateDemFile(doc, cmds.Host()) : CreateGridFile(doc, cmds.Host()), 1);
    EXPECT_TRUE(std::filesystem::exists(dir.file(name)));
    EXPECT_TRUE(cmds.opened.empty());
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0].text, FormatC(res::text::kWrittenWhile3DViewOpenFormat, dir.file(name).c_str()));
    EXPECT_NE(host.messages[0].text.find(dir.file(name)), std::string::npos);
  }
}

TEST(Commands3D, DrapeTakesTheWholeExtentTheRubberBandOrTheDialogsArea) {
  CScriptedHost host;
  CHostScope scope(&host);
  auto doc = std::make_unique<CQznDoc>();
  doc->m_image.Init();
  doc->m_image.width = 512;
  doc->m_image.height = 400;
  doc->m_image.planes = 1;
  doc->m_image.bitsPerSample = 8;
  ASSERT_TRUE(doc->m_image.AllocPixels());
  doc->ResetExtent();
  const RECT extent{0, 0, 511, 399};
  Commands cmds;

  // No 3D window: only the message.
  EXPECT_EQ(DrapeImage(*doc, RECT{}, extent, cmds.Host()), 0);
  ASSERT_EQ(host.messages.size(), 1u);
  EXPECT_EQ(host.messages[0].text, "没有 3D 视图可用。");
  EXPECT_TRUE(cmds.dialogs.empty());

  COpenGLDoc grid;
  NoWindow w;
  COpenGLView view(&grid, &w);
  cmds.view = &view;
  EXPECT_TRUE(CanDrapeImage(*doc, cmds.Host()));
  // The whole workspace in view and no rubber band: no dialog.
  ASSERT_EQ(DrapeImage(*doc, RECT{}, extent, cmds.Host()), 1);
  EXPECT_TRUE(cmds.dialogs.empty());
  EXPECT_EQ(view.drapeDoc, doc.get());
  EXPECT_EQ(view.imageRect, extent);
  EXPECT_EQ(view.drapeAvailable, 1);

  // A rubber band is proposed in the dialog; Cancel keeps the drape.
  RECT proposed{};
  cmds.answer = [&](CDialogModel& m) {
    auto& d = static_cast<CDrapeAreaDlg&>(m);
    proposed = RECT{d.left, d.top, d.right, d.bottom};
    return false;
  };
  EXPECT_EQ(DrapeImage(*doc, RECT{10, 20, 110, 220}, extent, cmds.Host()), 0);
  EXPECT_EQ(proposed, (RECT{10, 20, 110, 220}));
  EXPECT_EQ(view.imageRect, extent);
  cmds.answer = [](CDialogModel&) { return true; };
  ASSERT_EQ(DrapeImage(*doc, RECT{}, RECT{100, 50, 300, 250}, cmds.Host()), 1);
  EXPECT_EQ(view.imageRect, (RECT{100, 50, 300, 250}));
  EXPECT_EQ(cmds.dialogs.size(), 2u);
}

namespace {

// A workspace of 400 x 300 pixels with a world file: 2.5 m pixels in UTM,
// turned by `turn` degrees.
void WorldFile(CQznDoc& doc, double turn = 0.0, double pixel = 2.5) {
  terraintest::SetExtent(doc, 0, 0, 399, 299);
  const double a = pixel * std::cos(turn * M_PI / 180), b = pixel * std::sin(turn * M_PI / 180);
  doc.m_tfw.m_A = a, doc.m_tfw.m_B = b, doc.m_tfw.m_C = 400000.0;
  doc.m_tfw.m_D = b, doc.m_tfw.m_E = -a, doc.m_tfw.m_F = 3398000.0;
  doc.m_tfw.m_nTerms = 3;
}

}  // namespace

// A georeferenced workspace's grid lies in map coordinates: the dialogs step
// the cell size in map units near one pixel's size and count the cells over
// the extent's map box; the DEM's corners are that box's map corners.
TEST(GridDialogs, MapUnitsAndMapCornersForAGeoreferencedWorkspace) {
  CScriptedHost host;
  CHostScope scope(&host);
  struct Case {
    const char* what;
    double turn, pixel;
    const char* initial;  // the cell size shown at the start
    double cell;
    int columns, rows;
    double west, north, east, south;
  } cases[] = {
      // 2.5 m pixels step by 2 m: 10 m to start; the box 997.5 x 747.5 m.
      {"north up", 0, 2.5, "10", 10.0, 100, 75, 400000.0, 3398000.0, 400997.5, 3397252.5},
      // Turned 30 degrees: the box of the turned extent.
      {"turned", 30, 2.5, "10", 10.0, 124, 115, 400000.0, 3398000.0 + 997.5 * 0.5,
       400000.0 + 997.5 * std::cos(M_PI / 6) + 747.5 * 0.5, 3398000.0 - 747.5 * std::cos(M_PI / 6)},
      // Degrees: a pixel of 0.00011 steps by 0.0001; five steps are 0.0005.
      {"degrees", 0, 0.00011, "0.0005", 0.0005, 88, 66, 400000.0, 3398000.0, 400000.0 + 399 * 0.00011,
       3398000.0 - 299 * 0.00011},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    CQznDoc doc;
    WorldFile(doc, k.turn, k.pixel);
    CGridMeshSizeDlg grid(doc.m_extent, &doc);
    FakeControls c;
    grid.InitDialog(c);
    EXPECT_EQ(c.text[CGridSizeDialogBase::kCellSizeUnits], "孔眼大小 (地图单位):");
    EXPECT_EQ(c.text[CGridMeshSizeDlg::kCellSize], k.initial);
    EXPECT_EQ(grid.CellSize(), k.cell);
    EXPECT_EQ(c.text[CGridMeshSizeDlg::kColumns], "列=" + std::to_string(k.columns));
    EXPECT_EQ(c.text[CGridMeshSizeDlg::kRows], "行=" + std::to_string(k.rows));

    CDemSettingsDlg dem(doc.m_extent, &doc);
    dem.InitDialog(c);
    CDemSettings s;
    dem.FillSettings(s);
    const double xs[4] = {k.west, k.east, k.west, k.east}, ys[4] = {k.north, k.north, k.south, k.south};
    for (int i = 0; i < 4; ++i) {
      EXPECT_NEAR(s.cornerX[i], xs[i], 1e-6) << i;
      EXPECT_NEAR(s.cornerY[i], ys[i], 1e-6) << i;
    }
    EXPECT_EQ(c.text[CDemSettingsDlg::kCorner0X], FormatShortestFixed(s.cornerX[0]));
    EXPECT_EQ(s.resolution, k.cell);
  }
  // Without a georeference: pixels, as before.
  CQznDoc plain;
  terraintest::SetExtent(plain, 0, 0, 399, 299);
  CGridMeshSizeDlg grid(plain.m_extent, &plain);
  FakeControls c;
  grid.InitDialog(c);
  EXPECT_EQ(c.text[CGridSizeDialogBase::kCellSizeUnits], "孔眼大小 (像素):");
  EXPECT_EQ(c.text[CGridMeshSizeDlg::kCellSize], "5");
  EXPECT_EQ(c.text[CGridMeshSizeDlg::kColumns], "列=80");
}

// The commands build in map units and write the map corners; a georeference
// that cannot be applied is said before any dialog.
TEST(Commands3D, AGeoreferencedWorkspaceGivesAGridAndDemInMapCoordinates) {
  qzntest::TempDir dir;
  CScriptedHost host;
  CHostScope scope(&host);
  CQznDoc doc;
  WorldFile(doc);
  terraintest::AddLine(doc, 100.0f, {{0, 10}, {399, 10}});
  terraintest::AddLine(doc, 140.0f, {{0, 280}, {399, 280}});
  Commands cmds;
  cmds.answer = [&](CDialogModel& m) {
    static_cast<CGridSizeDialogBase&>(m).outputPath = dir.file(m.DialogId() == CGridMeshSizeDlg::kId ? "g.grd" : "g.dem");
    return true;
  };
  ASSERT_EQ(CreateGridFile(doc, cmds.Host()), 1) << (host.messages.empty() ? "" : host.messages[0].text);
  const std::string grd = qzntest::ReadFileText(dir.file("g.grd"));
  EXPECT_NE(grd.find("ncols         100\r\nnrows         75\r\nxllcorner     399995.000\r\n"
                     "yllcorner     3397255.000\r\ncellsize      10.000\r\n"),
            std::string::npos)
      << grd.substr(0, 200);
  ASSERT_EQ(CreateDemFile(doc, cmds.Host()), 1);
  // The type A record's corners (0, 1, 3, 2 from byte 546): the grid's
  // first and last nodes in map coordinates.
  const std::string dem = qzntest::ReadFileText(dir.file("g.dem"));
  std::string corners;
  for (auto [x, y] : {std::pair{400000.0, 3398000.0}, std::pair{400990.0, 3398000.0},
                      std::pair{400990.0, 3397260.0}, std::pair{400000.0, 3397260.0}})
    corners += FormatC("%24.14E%24.14E", x, y);
  EXPECT_EQ(dem.substr(546, 192), corners);

  // Four control points on one line: no fit, no dialog.
  CQznDoc bad;
  WorldFile(bad);
  terraintest::AddLine(bad, 100.0f, {{0, 10}, {399, 10}});
  for (double x : {10.0, 20.0, 30.0, 40.0}) *bad.m_controlPts.AddNew() = CControlPt(x, x, 400000 + x, 3398000 + x);
  cmds.dialogs.clear();
  host.messages.clear();
  EXPECT_EQ(CreateGridFile(bad, cmds.Host()), 0);
  EXPECT_EQ(CreateDemFile(bad, cmds.Host()), 0);
  EXPECT_TRUE(cmds.dialogs.empty());
  ASSERT_EQ(host.messages.size(), 2u);
  EXPECT_EQ(host.messages[0].text, "生成高程栅格出错: 工作区的空间参照不能应用。");
}
