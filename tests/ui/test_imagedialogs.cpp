// The option dialogs of the vectorisation and image commands in the window:
// one table-driven smoke that makes every real dialog, fills it, reads it
// back and destroys it; the commands that run them with real dialogs; and
// closing an unsaved workspace, which asks once.
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <vector>

#include <gtest/gtest.h>
#include <wx/combobox.h>
#include <wx/docmdi.h>
#include <wx/scrolbar.h>
#include <wx/textctrl.h>

#include "app/qzndoc.h"
#include "raster/tiffio.h"
#include "resources/messages_app.h"
#include "tests/ui/gui_test_util.h"
#include "ui/core/contrastdlgs.h"
#include "ui/core/iddlgs.h"
#include "ui/core/imagedlgs.h"
#include "ui/core/mosaicdlgs.h"
#include "ui/core/palettedlg.h"
#include "ui/core/rawimagedlg.h"
#include "ui/imagecommands.h"
#include "ui/core/layerdlgs.h"
#include "ui/core/vectorizedlgs.h"
#include "ui/dialogs.h"
#include "ui/layerdialogs.h"
#include "ui/docview.h"
#include "ui/edittools.h"
#include "ui/wxtext.h"

using namespace qzn;
using guitest::As;
using guitest::Click;
using guitest::Pump;
using guitest::SmokeCase;
using viewtest::Kind;

namespace {

class ImageDialogs : public guitest::DesktopTest {
 protected:
  // Counts the recorded host messages whose text equals the argument, comparing contents and not
  // pointers; each match adds one. The tests use it to prove that a question was put exactly once
  // and not zero or two times.
  int Count(const char* text) const {
    int n = 0;
    for (const std::string& m : host->messages) n += m == text;
    return n;
  }
};

// A workspace for the dialogs that work on one: layers "0", "道路" (with a
// line) and "河流".
CQznDoc& SmokeDoc() {
  // The workspace is built on the first call and then kept for the rest of the run, so every smoke
  // case that needs a document shares this one. Rows of the layer lists therefore sit at index 0
  // for the first layer, 1 for 道路 and 2 for 河流.
  static std::unique_ptr<CQznDoc> doc;
  if (!doc) {
    doc = viewtest::MakeDoc(64, 64, Kind::kGrey);
    for (const char* name : {"道路", "河流"}) doc->m_layers.AddLayer()->m_strName = name;
    // The two added layers get a fill and a pen style that differ from the first layer's, so the
    // layer dialogs open on differing attributes.
    doc->m_layers.GetAt(1).m_nFill = 2;
    doc->m_layers.GetAt(2).m_nPenStyle = 1;
  }
  return *doc;
}

// A file in a folder of the smoke's own.
std::string Scratch(const std::string& name) {
  // A single static folder serves every call, so the fill step and the check step of the raw image
  // case get the same path for the same name.
  static qzntest::TempDir dir;
  return dir.file(name);
}

// A headless view on that workspace for the note dialog.
CQznView& SmokeView() {
  // The view keeps the addresses of the window and the workspace, so both must outlive it; static
  // storage keeps all three alive until the program ends.
  static viewtest::FakeWindow window;
  static std::unique_ptr<CQznView> view;
  if (!view) {
    view = std::make_unique<CQznView>(&SmokeDoc(), &window);
    // OnInitialUpdate runs once, when the view is created and before any note dialog uses it.
    view->OnInitialUpdate();
  }
  return *view;
}

// Each case holds a name, a factory for the dialog's model, a step that works the controls of the
// made window, and a check on the model once the window has been read back. Factories that call
// SmokeDoc or SmokeView build the shared workspace only when they run.
std::vector<SmokeCase> SmokeCases() {
  return {
      {"vectorize", [] { return std::make_unique<CVectorizeDlg>(); },
       [](IDialogControls& c) {
         // Checking the outlines button is expected to read back as method 1.
         c.SetCheck(CVectorizeDlg::kOutlines, true);
         c.SetText(CVectorizeDlg::kSource, "CAD 图形");
       },
       [](CDialogModel& m) {
         EXPECT_EQ(As<CVectorizeDlg>(m).method, 1);
         EXPECT_EQ(As<CVectorizeDlg>(m).source, "CAD 图形");
       }},
      {"threshold",
       [] {
         auto d = std::make_unique<CThresholdDlg>();
         // The bounds are preset on the model so the fill step can see them arrive in the
         // controls. It then changes only the low edit, and the check proves that low reads back
         // as 35 while high keeps its 140.
         d->low = 20;
         d->high = 140;
         return d;
       },
       [](IDialogControls& c) {
         EXPECT_EQ(c.GetScrollPos(CThresholdDlg::kHighBar), 140);
         c.SetText(CThresholdDlg::kLowEdit, "35");
       },
       [](CDialogModel& m) {
         EXPECT_EQ(As<CThresholdDlg>(m).low, 35u);
         EXPECT_EQ(As<CThresholdDlg>(m).high, 140u);
       }},
      {"autotrace", [] { return std::make_unique<CAutoTraceDlg>(); },
       [](IDialogControls& c) { c.SetText(CAutoTraceDlg::kSmoothing, "0.75"); },
       [](CDialogModel& m) { EXPECT_EQ(As<CAutoTraceDlg>(m).smoothing, 0.75); }},
      {"resample",
       [] {
         auto d = std::make_unique<CResampleDlg>();
         // The fill step pins the size text that these arguments produce, 1260, and then checks
         // the up button, which reads back as direction 1.
         d->Set(1001, 10, 1, 1);
         return d;
       },
       [](IDialogControls& c) {
         EXPECT_EQ(c.GetText(CResampleDlg::kSize), "1260");
         c.SetCheck(CResampleDlg::kUp, true);
       },
       [](CDialogModel& m) { EXPECT_EQ(As<CResampleDlg>(m).direction, 1); }},
      {"background", [] { return std::make_unique<CRemoveBackgroundDlg>(); },
       [](IDialogControls& c) { c.SetText(CRemoveBackgroundDlg::kSize, "33"); },
       [](CDialogModel& m) { EXPECT_EQ(As<CRemoveBackgroundDlg>(m).size, 33u); }},
      {"classify", [] { return std::make_unique<CColorClassifyDlg>(); },
       [](IDialogControls& c) { c.SetText(CColorClassifyDlg::kColours, "12"); },
       [](CDialogModel& m) { EXPECT_EQ(As<CColorClassifyDlg>(m).colours, 12u); }},
      {"imageinfo",
       [] {
         auto d = std::make_unique<CImageInfoDlg>();
         // The type text is display only and must show the preset string. Apply, resolution and
         // unit are typed and must come back as a bool, the float 300 and the unit text.
         d->typeText = "8 位灰度";
         d->columns = 640;
         return d;
       },
       [](IDialogControls& c) {
         EXPECT_EQ(c.GetText(CImageInfoDlg::kType), "8 位灰度");
         c.SetCheck(CImageInfoDlg::kApply, true);
         c.SetText(CImageInfoDlg::kResolution, "300");
         c.SetText(CImageInfoDlg::kUnit, "英寸");
       },
       [](CDialogModel& m) {
         EXPECT_TRUE(As<CImageInfoDlg>(m).apply);
         EXPECT_EQ(As<CImageInfoDlg>(m).resolution, 300.0f);
         EXPECT_EQ(As<CImageInfoDlg>(m).unit, "英寸");
       }},
      {"layers",
       [] {
         auto d = std::make_unique<CLayerManageDlg>();
         // The list has one row per layer of the shared workspace, three in all. SetSel with true
         // selects row 2 (河流), and GetSelItems then reports just that row.
         d->doc = &SmokeDoc();
         return d;
       },
       [](IDialogControls& c) {
         EXPECT_EQ(c.GetCount(CLayerManageDlg::kList), 3);
         c.SetSel(CLayerManageDlg::kList, 2, true);
         EXPECT_EQ(c.GetSelItems(CLayerManageDlg::kList), std::vector<int>{2});
         c.SetText(CLayerManageDlg::kName, "等高线");
       },
       [](CDialogModel& m) { EXPECT_EQ(As<CLayerManageDlg>(m).name, "等高线"); }},
      {"linetype",
       [] {
         auto d = std::make_unique<CLineTypeDlg>();
         // Width 2, unit 英寸 and a scale of 100 pixels per inch are preset. The typed width 1.5
         // reads back as 1.5, so the value is kept in the unit the dialog shows.
         d->width = 2;
         d->unit = "英寸";
         d->scale = 100;  // pixels per inch
         return d;
       },
       [](IDialogControls& c) {
         EXPECT_EQ(c.GetText(CLineTypeDlg::kUnit), "英寸");
         c.SetCheck(CLineTypeDlg::kDashDotDot, true);
         c.SetText(CLineTypeDlg::kWidth, "1.5");
       },
       [](CDialogModel& m) {
         // The dash-dot-dot button maps to pen style 4.
         EXPECT_EQ(As<CLineTypeDlg>(m).penStyle, 4);
         EXPECT_EQ(As<CLineTypeDlg>(m).width, 1.5f);
       }},
      {"hatch", [] { return std::make_unique<CHatchFillDlg>(); },
       [](IDialogControls& c) {
         EXPECT_FALSE(c.GetCheck(CHatchFillDlg::kFirst));  // none chosen at first
         // Button ids run on from kFirst, so kFirst + 5 picks pattern 5.
         c.SetCheck(CHatchFillDlg::kFirst + 5, true);
       },
       [](CDialogModel& m) { EXPECT_EQ(As<CHatchFillDlg>(m).pattern, 5); }},
      {"layerops",
       [] {
         auto d = std::make_unique<CLayerOperationDlg>();
         d->doc = &SmokeDoc();
         return d;
       },
       [](IDialogControls& c) {
         // The sources list holds the layer names in layer order, so row 1 is 道路.
         EXPECT_EQ(c.GetItemText(CLayerOperationDlg::kSources, 1), "道路");
         c.SetSel(CLayerOperationDlg::kSources, 1, true);
         // Target row 2 is chosen and the move button is checked, which reads back as operation 1.
         // Clearing the notes check turns notes off.
         c.SetCurSel(CLayerOperationDlg::kTarget, 2);
         c.SetCheck(CLayerOperationDlg::kMove, true);
         c.SetCheck(CLayerOperationDlg::kNotes, false);
       },
       [](CDialogModel& m) {
         EXPECT_EQ(As<CLayerOperationDlg>(m).operation, 1);
         EXPECT_FALSE(As<CLayerOperationDlg>(m).notes);
       }},
      {"idcolor",
       [] {
         // The empty colour list is static, so the list given to the constructor outlives the
         // dialog however the dialog holds it. The second argument is null.
         static CIDColorList none;
         return std::make_unique<CIDColorDlg>(none, nullptr);
       },
       [](IDialogControls& c) {
         // Even with an empty list the count field shows 1. Reading back turns the typed bounds
         // into the head range, with the colour the dialog gives that row, green here.
         EXPECT_EQ(c.GetText(CIDColorDlg::kCount), "1");
         c.SetText(CIDColorDlg::kLow, "-40");
         c.SetText(CIDColorDlg::kHigh, "40");
       },
       [](CDialogModel& m) {
         const CIDColor& r = *As<CIDColorDlg>(m).ranges.GetHead();
         EXPECT_EQ(r.m_nLow, -40);
         EXPECT_EQ(r.m_nHigh, 40);
         EXPECT_EQ(r.m_color, RGB(0, 255, 0));
       }},
      {"currentid", [] { return std::make_unique<CCurrentIDDlg>(); },
       [](IDialogControls& c) {
         // The text "7" becomes the float 7, and the auto-increment check becomes true.
         c.SetText(CCurrentIDDlg::kCurrent, "7");
         c.SetCheck(CCurrentIDDlg::kAutoIncrement, true);
       },
       [](CDialogModel& m) {
         EXPECT_EQ(As<CCurrentIDDlg>(m).currentId, 7.0f);
         EXPECT_TRUE(As<CCurrentIDDlg>(m).autoIncrement);
       }},
      {"idrange", [] { return std::make_unique<CIDRangeDlg>(); },
       [](IDialogControls& c) {
         // The start field opens at "1". Only the increment is changed, and it reads back as the
         // integer 10.
         EXPECT_EQ(c.GetText(CIDRangeDlg::kStart), "1");
         c.SetText(CIDRangeDlg::kIncrement, "10");
       },
       [](CDialogModel& m) { EXPECT_EQ(As<CIDRangeDlg>(m).increment, 10); }},
      {"convertid", [] { return std::make_unique<CConvertIDDlg>(); },
       [](IDialogControls& c) {
         // The lines check opens checked. The scale text "0.5" becomes the float 0.5.
         EXPECT_TRUE(c.GetCheck(CConvertIDDlg::kLines));
         c.SetText(CConvertIDDlg::kScale, "0.5");
       },
       [](CDialogModel& m) { EXPECT_EQ(As<CConvertIDDlg>(m).scale, 0.5f); }},
      {"contour",
       [] {
         auto d = std::make_unique<CContourValueDlg>();
         // A preset count text must show in its field. The typed start "250" reads back as a
         // float.
         d->countText = "12";
         return d;
       },
       [](IDialogControls& c) {
         EXPECT_EQ(c.GetText(CContourValueDlg::kCount), "12");
         c.SetText(CContourValueDlg::kStart, "250");
       },
       [](CDialogModel& m) { EXPECT_EQ(As<CContourValueDlg>(m).start, 250.0f); }},
      {"note", [] { return std::make_unique<CNoteDlg>(SmokeView()); },
       [](IDialogControls& c) { c.SetText(CNoteDlg::kText, "桥梁"); },
       [](CDialogModel& m) { EXPECT_EQ(As<CNoteDlg>(m).text, "桥梁"); }},
      {"rawimage", [] { return std::make_unique<CRawImageDlg>(); },
       [](IDialogControls& c) {
         // The columns field opens at "1024". Both file names point into the scratch folder.
         // Checking colour is expected to read back as photometric 2.
         EXPECT_EQ(c.GetText(CRawImageDlg::kColumns), "1024");
         c.SetText(CRawImageDlg::kHeaderName, Scratch("smoke.hdr"));
         c.SetText(CRawImageDlg::kDataName, Scratch("smoke.raw"));
         c.SetCheck(CRawImageDlg::kColour, true);
       },
       [](CDialogModel& m) {
         EXPECT_EQ(As<CRawImageDlg>(m).fields.photometric, 2);
         // Reading back writes the header file, so its existence shows that the dialog's read-back
         // produced it.
         EXPECT_TRUE(std::filesystem::exists(Scratch("smoke.hdr")));
       }},
      {"mosaic", [] { return std::make_unique<CMosaicDlg>(); },
       [](IDialogControls& c) {
         // Rows are added straight to the list here, with no file dialog. The model's image list
         // keeps them in list order.
         c.AddString(CMosaicDlg::kList, "/a/first.tif");
         c.AddString(CMosaicDlg::kList, "/a/second.tif");
         c.SetText(CMosaicDlg::kRows, "1");
         // With rows set to 1, checking overlay yields Mode 1.
         c.SetCheck(CMosaicDlg::kOverlay, true);
       },
       [](CDialogModel& m) {
         EXPECT_EQ(As<CMosaicDlg>(m).images, (std::vector<std::string>{"/a/first.tif", "/a/second.tif"}));
         EXPECT_EQ(As<CMosaicDlg>(m).Mode(), 1);
       }},
      {"composite", [] { return std::make_unique<CColorCompositeDlg>(); },
       [](IDialogControls& c) { c.SetText(CColorSourcesDlg::kGreen, "/a/g.tif"); },
       [](CDialogModel& m) { EXPECT_EQ(As<CColorCompositeDlg>(m).green, "/a/g.tif"); }},
      {"colorize", [] { return std::make_unique<CColorizeDlg>(); },
       [](IDialogControls& c) {
         // The red, green and blue ids come from CColorSourcesDlg, which both the composite and
         // the colorize models use.
         c.SetText(CColorSourcesDlg::kRed, "/a/r.tif");
         c.SetText(CColorSourcesDlg::kGreen, "/a/g.tif");
         c.SetText(CColorSourcesDlg::kBlue, "/a/b.tif");
       },
       [](CDialogModel& m) { EXPECT_EQ(As<CColorizeDlg>(m).blue, "/a/b.tif"); }},
      {"palette",
       [] {
         auto d = std::make_unique<CPaletteDlg>();
         // Entry i gets red i, green (i * 7) masked to a byte and blue 255 - i. For example, i =
         // 40 gives green 280 & 255 = 24 and blue 215.
         for (int i = 0; i < 256; ++i) d->entries[i] = PaletteEntry{BYTE(i), BYTE((i * 7) & 255), BYTE(255 - i), 1};
         d->rangeText = "图像灰度范围: 0 - 255";
         return d;
       },
       [](IDialogControls& c) { EXPECT_EQ(c.GetText(CPaletteDlg::kRangeText), "图像灰度范围: 0 - 255"); },
       [](CDialogModel& m) {
         // The window told the model where its cells lie.
         EXPECT_GT(As<CPaletteDlg>(m).frame.right, 100);
       }},
      {"contrast",
       [] {
         auto d = std::make_unique<CContrastDlg>();
         // Set gets a null first argument and the bounds 30 and 220. The fill step only reads the
         // two bars, and the check reads high back unchanged.
         d->Set(nullptr, 30, 220);
         return d;
       },
       [](IDialogControls& c) {
         EXPECT_EQ(c.GetScrollPos(CContrastDlg::kLowBar), 30);
         EXPECT_EQ(c.GetScrollPos(CContrastDlg::kHighBar), 220);
       },
       [](CDialogModel& m) { EXPECT_EQ(As<CContrastDlg>(m).high, 220); }},
      {"imagecolor",
       [] {
         // p{} zeroes every entry. Only entries 0 and 1 are set, and with the argument 1 the
         // foreground is expected to be entry 0's colour, RGB(0, 0, 128).
         ViewPalette p{};
         p[0] = PaletteEntry{0, 0, 128, 1};
         p[1] = PaletteEntry{255, 255, 200, 1};
         return std::make_unique<CImageColorDlg>(p, 1);
       },
       [](IDialogControls&) {}, [](CDialogModel& m) { EXPECT_EQ(As<CImageColorDlg>(m).foreground, RGB(0, 0, 128)); }},
      {"binaryvalue",
       [] {
         auto d = std::make_unique<CBinaryValueDlg>();
         // With zeroIsBlack set, the text shows the value 0 as black, and value reads back as 0.
         d->zeroIsBlack = 1;
         return d;
       },
       [](IDialogControls& c) { EXPECT_EQ(c.GetText(CBinaryValueDlg::kText), "0 (黑色)"); },
       [](CDialogModel& m) { EXPECT_EQ(As<CBinaryValueDlg>(m).value, 0); }},
      {"colorpixel", [] { return std::make_unique<CColorPixelValueDlg>(); },
       [](IDialogControls& c) { c.SetText(CColorPixelValueDlg::kBlue, "200"); },
       [](CDialogModel& m) { EXPECT_EQ(As<CColorPixelValueDlg>(m).blue, 200); }},
      {"pixelvalue", [] { return std::make_unique<CPixelValueDlg>(); },
       [](IDialogControls& c) { c.SetText(CPixelValueDlg::kValue, "17"); },
       [](CDialogModel& m) { EXPECT_EQ(As<CPixelValueDlg>(m).value, 17); }},
      {"layercolor", [] { return std::make_unique<CLayerColorDlg>(); },
       [](IDialogControls& c) { c.SetCheck(CLayerColorDlg::kAll, true); },
       [](CDialogModel& m) { EXPECT_EQ(As<CLayerColorDlg>(m).choice, 2); }},
  };
}

}  // namespace

// The recorded host messages go along with the cases, so anything a dialog reports while it is
// made, filled or read is visible to the smoke.
TEST_F(ImageDialogs, EveryDialogIsMadeFilledReadBackAndDestroyed) {
  guitest::RunDialogSmoke(SmokeCases(), host->messages);
}

TEST_F(ImageDialogs, ClosingAnUnsavedWorkspaceAsksOnce) {
  // One grey scan file serves every round. Each round opens it again, because the round before
  // closed it.
  const std::string scan = WriteScan("unsaved.tif", 64, 48, Kind::kGrey);
  // The lambda opens the scan and marks its image as changed. The question expected for that state
  // is kAskSaveImage.
  auto modified = [&] {
    CImageWindow* w = OpenFromDialog(scan);
    EXPECT_NE(w, nullptr);
    w->View().Document()->SetImageModified(1);
    return w;
  };
  // The tab's close, leaving the program (every workspace) and closing the
  // one workspace through the manager.
  const std::function<void()> closes[] = {
      [] { MainFrame()->GetActiveChild()->Close(); },
      [] { Desktop()->manager->CloseDocuments(false); },
      [] { Desktop()->manager->CloseDocument(Desktop()->manager->GetCurrentDocument()); },
  };
  // Each close path starts from a freshly changed workspace with the message log cleared.
  // Answering No must close it with exactly one question, leaving no image window and no open
  // document.
  for (const auto& close : closes) {
    modified();
    host->messages.clear();
    // The host answers queued questions in order, and here a single No is queued.
    host->answers = {IDNO};
    close();
    // Pump runs the pending events, so any close that goes through the event queue has finished
    // before the checks.
    Pump();
    EXPECT_EQ(Count(res::text::kAskSaveImage), 1);
    EXPECT_EQ(MainFrame()->ActiveImageWindow(), nullptr);
    EXPECT_TRUE(Desktop()->manager->GetDocumentsVector().empty());
  }
  // A cancelled question keeps the workspace and asks again next time.
  CImageWindow* w = OpenFromDialog(scan);
  // On failure, the last host message is shown, or nothing when the log is empty.
  ASSERT_NE(w, nullptr) << (host->messages.empty() ? "" : host->messages.back());
  // This time the lines are marked as changed, not the image, so the expected question is
  // kAskSaveData.
  w->View().Document()->m_lines.m_nModified = 1;
  host->messages.clear();
  // Cancel must keep the window open.
  host->answers = {IDCANCEL};
  MainFrame()->GetActiveChild()->Close();
  Pump();
  ASSERT_NE(MainFrame()->ActiveImageWindow(), nullptr);
  host->answers = {IDNO};
  MainFrame()->GetActiveChild()->Close();
  Pump();
  // The log is not cleared between the two closes, so 2 counts the cancelled question plus the one
  // answered No.
  EXPECT_EQ(Count(res::text::kAskSaveData), 2);
  EXPECT_EQ(MainFrame()->ActiveImageWindow(), nullptr);
  // A close that must go on (the session ends) asks once, and a refusal
  // does not keep the workspace.
  w = OpenFromDialog(scan);
  ASSERT_NE(w, nullptr);
  // With the lines changed again, a forced close of every document is tried.
  w->View().Document()->m_lines.m_nModified = 1;
  host->messages.clear();
  host->answers = {IDCANCEL};
  // The argument true makes the close go on. Even a Cancel answer still closes the workspace, and
  // the question is put only once.
  Desktop()->manager->CloseDocuments(true);
  Pump();
  EXPECT_EQ(Count(res::text::kAskSaveData), 1);
  EXPECT_TRUE(Desktop()->manager->GetDocumentsVector().empty());
}

// The user's road on a boundary drawing: 自动矢量化 with its defaults, then
// 矢量 > 创建多边形层 with the gap it proposes; every cell of the drawing
// (two cells side by side, a 2 x 2 grid, one-pixel lines) is one polygon.
TEST_F(ImageDialogs, AutoVectorizeThenPolygonLayerGivesOnePolygonPerCell) {
  // Each fixture drawing is paired with the number of cells it holds: 2 for the side-by-side box
  // and 4 for the 2 x 2 grid.
  for (const auto& [name, cells] : {std::pair{"box2", 2}, std::pair{"grid1", 4}}) {
    CImageWindow* w = OpenFromDialog(qzntest::SourcePath(std::string("tests/fixtures/network-junction/") + name + ".png"));
    ASSERT_NE(w, nullptr) << name;
    CQznDoc& ws = *w->View().Document();
    // The handler runs on the dialog the next command shows. It checks that this is the vectorize
    // dialog and accepts its defaults with OK.
    guitest::WhenShown<CModelDialog>([](CModelDialog& d) {
      EXPECT_EQ(d.Model().DialogId(), CVectorizeDlg::kId);
      Click(d, wxID_OK);
    });
    EXPECT_TRUE(MainFrame()->Dispatch(cmd::kVectorAutoVectorize));
    Pump();
    // The layer count is taken before the polygon command, so the new layer can be found as the
    // last one.
    const std::int64_t before = ws.m_layers.GetCount();
    guitest::WhenShown<CModelDialog>([](CModelDialog& d) { Click(d, wxID_OK); });
    EXPECT_TRUE(MainFrame()->Dispatch(cmd::kVectorClosePolygons));
    Pump();
    ASSERT_EQ(ws.m_layers.GetCount(), before + 1) << name;
    // The new polygon layer is the last layer. Its id is what the chains carry in m_nLayer.
    const int polygonLayer = ws.m_layers.GetAt(ws.m_layers.GetCount() - 1).m_nID;
    int polygons = 0;
    // Null entries in the chain list are skipped. Every chain on the new layer must be closed,
    // have an area above 2000 and count as one cell.
    for (const CChain* c : ws.m_lines)
      if (c && c->m_nLayer == polygonLayer) {
        EXPECT_TRUE(c->IsClosed(0)) << name;
        EXPECT_GT(c->GetArea(), 2000.0) << name;
        ++polygons;
      }
    EXPECT_EQ(polygons, cells) << name;
    // Clearing both changed flags lets the forced close below go through without a save question,
    // leaving no workspace for the next drawing.
    ws.m_lines.m_nModified = ws.m_layers.m_nModified = 0;
    Desktop()->manager->CloseDocuments(true);
    Pump();
  }
}

TEST_F(ImageDialogs, AutoVectorizeAndThresholdThroughTheirWindows) {
  // A light scan with two dark strokes.
  auto doc = viewtest::MakeDoc(160, 120, Kind::kGrey);
  // Every pixel is 220 except the two strokes, which are 30: rows 39 to 41 for x from 11 to 149,
  // and columns 79 to 81 for y from 51 to the bottom.
  CRasterImage& img = doc->m_image;
  for (int y = 0; y < img.height; ++y)
    for (int x = 0; x < img.width; ++x)
      img.SetByte(x, y, (std::abs(y - 40) <= 1 && x > 10 && x < 150) || (std::abs(x - 80) <= 1 && y > 50) ? 30 : 220);
  const std::string path = dir->file("strokes.tif");
  // The image goes to a TIFF file so that it is opened through the same dialog path a user would
  // take.
  ASSERT_EQ(WriteTiffImage(path, img, 0), 1);
  CImageWindow* w = OpenFromDialog(path);
  ASSERT_NE(w, nullptr);
  CQznDoc& ws = *w->View().Document();
  // The scan's bytes are copied before vectorizing, so they can be compared afterwards.
  const std::vector<BYTE> scan(ws.m_image.pixels, ws.m_image.pixels + ws.m_image.GetImageBytes());

  guitest::WhenShown<CModelDialog>([](CModelDialog& d) {
    EXPECT_EQ(d.Model().DialogId(), CVectorizeDlg::kId);
    Click(d, wxID_OK);
  });
  EXPECT_TRUE(MainFrame()->Dispatch(cmd::kVectorAutoVectorize));
  Pump();
  // Two strokes are expected to give at least two chains.
  EXPECT_GE(ws.m_lines.GetCount(), 2);
  // The workspace keeps its scan as it was.
  EXPECT_TRUE(std::equal(scan.begin(), scan.end(), ws.m_image.pixels));

  // The preview shows the band in red while the dialog is open; Cancel puts
  // the picture back.
  w->View().flags.lines = false;
  w->View().Refresh();
  const wxImage before = w->Snapshot();
  int redWhileOpen = 0;
  guitest::WhenShown<CModelDialog>([&](CModelDialog& d) {
    // Two pumps let the dialog's first preview reach the window before the snapshot is taken.
    Pump(2);
    const wxImage during = w->Snapshot();
    // A red pixel is one whose RGB bytes have red 255 and green 0. wxImage data holds three bytes
    // per pixel.
    for (int i = 0; i < during.GetWidth() * during.GetHeight(); ++i)
      redWhileOpen += during.GetData()[3 * i] == 255 && during.GetData()[3 * i + 1] == 0;
    // A scroll bar's line steps (the toolkit gives them the spin arrows'
    // event types) move the bar their own way: down is one to the right.
    auto* bar = dynamic_cast<wxScrollBar*>(d.FindWindow(CThresholdDlg::kHighBar));
    ASSERT_NE(bar, nullptr);
    const int start = bar->GetThumbPosition();
    // A line-down step must move the thumb one place right, and a line-up step must bring it back
    // to where it started.
    for (auto [type, want] : {std::pair{wxEVT_SCROLL_LINEDOWN, start + 1}, std::pair{wxEVT_SCROLL_LINEUP, start}}) {
      wxScrollEvent step(type, CThresholdDlg::kHighBar);
      step.SetEventObject(bar);
      bar->GetEventHandler()->ProcessEvent(step);
      EXPECT_EQ(bar->GetThumbPosition(), want);
    }
    // A value typed into 高 moves the bar and the red preview at once: 250
    // takes the light paper into the band too; a word that is no grey
    // value leaves both as they were.
    auto* high = dynamic_cast<wxTextCtrl*>(d.FindWindow(CThresholdDlg::kHighEdit));
    ASSERT_NE(high, nullptr);
    // Typing 250 must move the bar at once. With 250, the 220 paper also falls inside the band,
    // which is why the red count must exceed four times the count seen when the dialog opened.
    high->SetValue("250");
    Pump(2);
    EXPECT_EQ(bar->GetThumbPosition(), 250);
    const auto red = [&] {
      const wxImage now = w->Snapshot();
      int n = 0;
      for (int i = 0; i < now.GetWidth() * now.GetHeight(); ++i)
        n += now.GetData()[3 * i] == 255 && now.GetData()[3 * i + 1] == 0;
      return n;
    };
    const int redAt250 = red();
    EXPECT_GT(redAt250, 4 * redWhileOpen);
    // Text that does not parse as a grey value must leave both the bar and the preview at 250.
    high->SetValue("2x");
    Pump(2);
    EXPECT_EQ(bar->GetThumbPosition(), 250);
    EXPECT_EQ(red(), redAt250);
    // Cancel must restore the picture. The snapshot taken after the command must then match the
    // one taken before, byte for byte.
    Click(d, wxID_CANCEL);
  });
  EXPECT_TRUE(MainFrame()->Dispatch(cmd::kImageThreshold));
  Pump();
  EXPECT_GT(redWhileOpen, 0);
  const wxImage after = w->Snapshot();
  ASSERT_EQ(after.GetWidth(), before.GetWidth());
  EXPECT_EQ(std::memcmp(after.GetData(), before.GetData(), std::size_t(after.GetWidth()) * after.GetHeight() * 3), 0);
}

TEST_F(ImageDialogs, LayerListRowsToggleByClickAndEscCancels) {
  auto doc = viewtest::MakeDoc(32, 32, Kind::kGrey);
  for (const char* name : {"道路", "河流"}) doc->m_layers.AddLayer()->m_strName = name;
  CLayerManageDlg model;
  model.doc = doc.get();
  // The dialog window is made around the model from this scope and owned by the unique_ptr.
  std::unique_ptr<CModelDialog> d(MakeDialogWindow(MainFrame(), model));
  d->Show();
  Pump(3);
  auto* list = dynamic_cast<CLayerListBox*>(d->FindWindow(CLayerManageDlg::kList));
  ASSERT_NE(list, nullptr);
  // The click goes to the middle of a row. For example, with a row height of 20, row 2 is clicked
  // at y = 50.
  auto click = [&](int row) {
    wxMouseEvent e(wxEVT_LEFT_DOWN);
    e.SetEventObject(list);
    e.m_y = row * list->RowHeight() + list->RowHeight() / 2;
    list->GetEventHandler()->ProcessEvent(e);
  };
  // A click toggles its row without clearing the others: rows 1 and 2 add up to {1, 2}, and
  // clicking row 1 again leaves {2}.
  click(1);
  click(2);
  EXPECT_EQ(d->Controls().GetSelItems(CLayerManageDlg::kList), (std::vector<int>{1, 2}));
  click(1);
  EXPECT_EQ(d->Controls().GetSelItems(CLayerManageDlg::kList), std::vector<int>{2});
  // On/off shows on the document at once; Esc (there is no Cancel button)
  // cancels through the dialog and puts the drawing back.
  Click(*d, CLayerManageDlg::kOnOff);
  EXPECT_TRUE(model.Applied());
  // Esc is sent as a char-hook event to the dialog itself. It must end the dialog with
  // wxID_CANCEL, undo the applied change and leave layer 2 visible.
  wxKeyEvent esc(wxEVT_CHAR_HOOK);
  esc.m_keyCode = WXK_ESCAPE;
  esc.SetEventObject(d.get());
  d->GetEventHandler()->ProcessEvent(esc);
  EXPECT_EQ(d->GetReturnCode(), wxID_CANCEL);
  EXPECT_FALSE(model.Applied());
  EXPECT_TRUE(doc->m_layers.GetAt(2).IsVisible());
}

TEST_F(ImageDialogs, MosaicCompositeAndRawImageOpenInNewWindows) {
  const std::string a = WriteScan("tile-a.tif", 40, 30, Kind::kGrey);
  const std::string b = WriteScan("tile-b.tif", 40, 30, Kind::kGrey);
  // The lambda returns the workspace of the active image window, or null when there is none.
  auto active = [] {
    CImageWindow* w = MainFrame()->ActiveImageWindow();
    return w ? w->View().Document() : nullptr;
  };

  guitest::WhenShown<CModelDialog>([&](CModelDialog& d) {
    EXPECT_EQ(d.Model().DialogId(), CMosaicDlg::kId);
    // Both paths are queued as one answer to the file dialog that Add opens, so one pick adds two
    // images and the count shows 2.
    host->fileAnswers.push_back({a, b});
    Click(d, CMosaicDlg::kAdd);
    EXPECT_EQ(d.Controls().GetText(CMosaicDlg::kCount), "2");
    d.Controls().SetText(CMosaicDlg::kRows, "1");
    Click(d, wxID_OK);
  });
  EXPECT_TRUE(MainFrame()->Dispatch(cmd::kImageMosaic));
  Pump();
  ASSERT_NE(active(), nullptr);
  // With one row, the two 40 x 30 tiles sit side by side: 80 x 30.
  EXPECT_EQ(active()->m_image.width, 80);
  EXPECT_EQ(active()->m_image.height, 30);
  // The mosaic is marked as changed, and its tab title carries the trailing star.
  EXPECT_EQ(active()->m_nImageModified, 1);
  // The new image is not saved yet: its tab says so.
  EXPECT_EQ(FromWx(MainFrame()->GetActiveChild()->GetTitle()), "镶嵌*");
  CQznDoc* mosaic = active();

  guitest::WhenShown<CModelDialog>([&](CModelDialog& d) {
    EXPECT_EQ(d.Model().DialogId(), CColorCompositeDlg::kId);
    // Only red and blue are set. The result must be a new RGB workspace 40 wide, different from
    // the mosaic's.
    d.Controls().SetText(CColorSourcesDlg::kRed, a);
    d.Controls().SetText(CColorSourcesDlg::kBlue, b);
    Click(d, wxID_OK);
  });
  EXPECT_TRUE(MainFrame()->Dispatch(cmd::kImageComposite));
  Pump();
  ASSERT_NE(active(), nullptr);
  EXPECT_NE(active(), mosaic);
  EXPECT_TRUE(active()->m_image.IsRGB());
  EXPECT_EQ(active()->m_image.width, 40);
  EXPECT_EQ(FromWx(MainFrame()->GetActiveChild()->GetTitle()), "合成*");

  // A composite of files that cannot be read: the message, no new window.
  const std::size_t open = Desktop()->manager->GetDocumentsVector().size();
  guitest::WhenShown<CModelDialog>([&](CModelDialog& d) {
    // The blue source names a file that does not exist. The command must add no document and
    // report its error exactly once.
    d.Controls().SetText(CColorSourcesDlg::kBlue, dir->file("missing.tif"));
    Click(d, wxID_OK);
  });
  EXPECT_TRUE(MainFrame()->Dispatch(cmd::kImageComposite));
  Pump();
  EXPECT_EQ(Desktop()->manager->GetDocumentsVector().size(), open);
  EXPECT_EQ(Count("创建镶嵌图像错误。"), 1);

  // A raw image: the header written by the dialog opens its data.
  const std::string data = dir->file("bytes.raw");
  {
    std::ofstream out(data, std::ios::binary);
    // 24 bytes, 0, 10, ..., 230, fill a 6 x 4 image at one byte per pixel.
    for (int i = 0; i < 6 * 4; ++i) out.put(static_cast<char>(i * 10));
  }
  guitest::WhenShown<CModelDialog>([&](CModelDialog& d) {
    EXPECT_EQ(d.Model().DialogId(), CRawImageDlg::kId);
    // The dialog writes the header named here, and the command then opens the data it describes at
    // 6 x 4.
    d.Controls().SetText(CRawImageDlg::kHeaderName, dir->file("bytes.hdr"));
    d.Controls().SetText(CRawImageDlg::kDataName, data);
    d.Controls().SetText(CRawImageDlg::kColumns, "6");
    d.Controls().SetText(CRawImageDlg::kRows, "4");
    Click(d, wxID_OK);
  });
  EXPECT_TRUE(MainFrame()->Dispatch(cmd::kFileRawImage));
  Pump();
  ASSERT_NE(active(), nullptr);
  EXPECT_EQ(active()->m_image.width, 6);
  EXPECT_EQ(active()->m_image.height, 4);
}

// 图像 > 镶嵌 of two palette scans with tables of their own, each image
// added on its own, one row of two: the mosaic shows each scan in its own
// colours, as Pillow reads the mosaic and the scans. Then a 48 x 32 and a
// 24 x 16 grey scan: the small one takes the first's size, 96 x 32 in all.
TEST_F(ImageDialogs, MosaicOfPaletteScansAndOfScansOfTwoSizes) {
  // The test is skipped unless Python with numpy and PIL is available.
  QZN_REQUIRE_PYTHON_MODULES("numpy", "PIL");
  // Each file is added by its own click on Add, with its own queued file answer. The lambda
  // returns the active window's image, or null.
  auto mosaic = [&](const std::string& first, const std::string& second) -> CRasterImage* {
    guitest::WhenShown<CModelDialog>([&](CModelDialog& d) {
      for (const std::string& file : {first, second}) {
        host->fileAnswers.push_back({file});
        Click(d, CMosaicDlg::kAdd);
      }
      d.Controls().SetText(CMosaicDlg::kRows, "1");
      Click(d, wxID_OK);
    });
    EXPECT_TRUE(MainFrame()->Dispatch(cmd::kImageMosaic));
    Pump();
    CImageWindow* w = MainFrame()->ActiveImageWindow();
    return w ? &w->View().Document()->m_image : nullptr;
  };
  const std::string red = qzntest::SourcePath("tests/fixtures/mosaic-tiles/palette-tile-red.tif");
  const std::string blue = qzntest::SourcePath("tests/fixtures/mosaic-tiles/palette-tile-blue.tif");
  CRasterImage* image = mosaic(red, blue);
  ASSERT_NE(image, nullptr);
  const std::string saved = dir->file("palette-mosaic.tif");
  // The mosaic is saved so that Pillow reads exactly what the program built.
  ASSERT_EQ(WriteTiffImage(saved, *image, 0), 1);
  // The script converts all three images to RGB. It prints the mosaic's shape and whether columns
  // 0 to 39 equal the red tile and columns 40 to 79 equal the blue tile.
  qzntest::WriteFileText(dir->file("own-colours.py"), R"(import sys, numpy as np
from PIL import Image
m, a, b = (np.asarray(Image.open(p).convert('RGB')) for p in sys.argv[1:])
print(m.shape, (m[:, :40] == a).all(), (m[:, 40:] == b).all())
)");
  std::string same;
  // Paths are single-quoted for the shell, and 2>&1 puts Python's errors into the captured output
  // that is shown on failure.
  EXPECT_EQ(qzntest::RunCommand(qzntest::Python() + " '" + dir->file("own-colours.py") + "' '" + saved + "' '" + red +
                                    "' '" + blue + "' 2>&1",
                                &same),
            0)
      << same;
  // The shape (30, 80, 3) means 30 rows of 80 RGB pixels.
  EXPECT_EQ(same, "(30, 80, 3) True True\n");

  image = mosaic(qzntest::SourcePath("tests/fixtures/mosaic-tiles/grey-48x32.tif"),
                 qzntest::SourcePath("tests/fixtures/mosaic-tiles/grey-24x16.tif"));
  ASSERT_NE(image, nullptr);
  // The 24 x 16 scan is brought to 48 x 32, so the one row is 48 + 48 = 96 wide and 32 high.
  EXPECT_EQ(image->width, 96);
  EXPECT_EQ(image->height, 32);
}

TEST_F(ImageDialogs, PaletteGridSelectsTheCellsDraggedOver) {
  CPaletteDlg model;
  std::unique_ptr<CModelDialog> d(MakeDialogWindow(MainFrame(), model));
  d->Show();
  Pump(3);
  wxWindow* grid = d->FindWindow(CPaletteDlg::kGrid);
  ASSERT_NE(grid, nullptr);
  const wxSize size = grid->GetClientSize();
  auto send = [&](wxEventType type, int x, int y) { guitest::Mouse(grid, type, x, y); };
  // From inside the first cell to inside the second row's second cell.
  const int cw = size.x / 16, ch = size.y / 16;
  send(wxEVT_LEFT_DOWN, cw / 2, ch / 2);
  send(wxEVT_MOTION, cw + cw / 2, ch + ch / 2);
  // The drag runs from cell (0, 0) to cell (1, 1). Row-major numbering, row * 16 + column, gives
  // the rectangle {0, 1, 16, 17}, and releasing the button must end the mouse capture.
  send(wxEVT_LEFT_UP, cw + cw / 2, ch + ch / 2);
  EXPECT_FALSE(grid->HasCapture());
  EXPECT_EQ(model.SelectedEntries(), (std::vector<int>{0, 1, 16, 17}));
  // The window is destroyed before the model it points to, and the pump lets the pending events of
  // that destruction run.
  d.reset();
  Pump(2);
}

TEST_F(ImageDialogs, EditToolsValuesAndNotesGoThroughTheDialogs) {
  CurrentIdValues id;
  id.currentId = 5;
  guitest::WhenShown<CModelDialog>([](CModelDialog& d) {
    EXPECT_EQ(d.Model().DialogId(), CCurrentIDDlg::kId);
    EXPECT_EQ(d.Controls().GetText(CCurrentIDDlg::kCurrent), "5");
    d.Controls().SetText(CCurrentIDDlg::kCurrent, "42");
    d.Controls().SetCheck(CCurrentIDDlg::kAutoIncrement, true);
    Click(d, wxID_OK);
  });
  // RunToolDialog returns true on OK and copies the typed values back: "42" becomes 42 and
  // auto-increment becomes true.
  EXPECT_TRUE(RunToolDialog(MainFrame(), id));
  EXPECT_EQ(id.currentId, 42.0f);
  EXPECT_TRUE(id.autoIncrement);

  BinaryValueValues bit;
  bit.zeroIsBlack = 1;
  guitest::WhenShown<CModelDialog>([](CModelDialog& d) {
    // Invert flips the shown value from 0 (黑色) to 1 (白色).
    Click(d, CBinaryValueDlg::kInvert);
    EXPECT_EQ(d.Controls().GetText(CBinaryValueDlg::kText), "1 (白色)");
    Click(d, wxID_CANCEL);
  });
  // Cancel returns false, and the flipped value is not copied back, so value stays 0.
  EXPECT_FALSE(RunToolDialog(MainFrame(), bit));
  EXPECT_EQ(bit.value, 0);

  // The annotation tool's dialog stands beside the view with its text.
  CImageWindow* w = OpenFromDialog(WriteScan("notes.tif", 64, 48, Kind::kGrey));
  ASSERT_NE(w, nullptr);
  // The note dialog is modeless. The pumps let it show, after which it can be found among the
  // shown dialogs.
  std::unique_ptr<INoteDialog> notes = w->View().CreateNoteDialog();
  ASSERT_NE(notes, nullptr);
  Pump(3);
  auto* shown = guitest::ShownDialog<CModelDialog>();
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(shown->Model().DialogId(), CNoteDlg::kId);
  CNote* note = w->View().Document()->m_notes.AddNote(RECT{2, 2, 30, 12}, "河");
  // SetNote loads the note's text into the dialog. Apply writes the edited text back to the note
  // and leaves the dialog's own text empty.
  notes->SetNote(note);
  EXPECT_EQ(shown->Controls().GetText(CNoteDlg::kText), "河");
  shown->Controls().SetText(CNoteDlg::kText, "河流");
  Click(*shown, CNoteDlg::kApply);
  EXPECT_EQ(note->m_strText, "河流");
  EXPECT_EQ(notes->Text(), "");
  // Resetting the pointer closes the dialog. After the pumps, no model dialog is shown any more.
  notes.reset();
  Pump(2);
  EXPECT_EQ(guitest::ShownDialog<CModelDialog>(), nullptr);
}
