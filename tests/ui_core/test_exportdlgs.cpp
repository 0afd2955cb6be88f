// The export option dialogs on fake controls: what each shows for a
// workspace (which georeference is chosen and which can be), what OK hands
// back to the export and what Cancel leaves, the resolution dialog behind
// the DXF dialog, the projection list of the MIF dialog, the attribute file
// of the SDL dialog, and exports cancelled in their dialog.
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "formats/projectionlist.h"
#include "tests/formats/export_test_util.h"
#include "tests/ui_core/fake_dialogs.h"
#include "tests/ui_core/viewcommand_test_util.h"
#include "ui/core/exportdlgs.h"

using namespace qzn;
using qzntest::FakeControls;
using qzntest::ScriptedDialogs;

namespace {

enum class Georef { none, controlPoints, worldFile, both, rememberedBilinear };

// Bundles a scripted host, made current by the scope, with a document filled with the sample data.
// Declaration order matters: the host exists before the scope takes its address, and the host is
// destroyed after both the scope and the document.
struct Workspace {
  CScriptedHost host;
  CHostScope scope{&host};
  CQznDoc doc;
  // Control points go in for controlPoints, both and rememberedBilinear, and a world file for
  // worldFile and both. So rememberedBilinear is the control-point workspace plus a remembered
  // choice in m_nSpareWord.
  explicit Workspace(Georef g = Georef::none) {
    exporttest::FillSample(doc);
    if (g == Georef::controlPoints || g == Georef::both || g == Georef::rememberedBilinear)
      exporttest::AddControlPoints(doc);
    if (g == Georef::worldFile || g == Georef::both) exporttest::AddWorldFile(doc);
    // The last georeference chosen in an earlier export: bilinear.
    if (g == Georef::rememberedBilinear) doc.m_nSpareWord = 0;
  }
};

// What a dialog shows of the georeference: the checked button (0 none) and
// the buttons that can be pressed.
struct GeorefShown {
  // Stays 0 when no button of the group is checked; if several were checked, the last one in the
  // dialog's radios order would be kept.
  int checked = 0;
  // Collected in the dialog's radios order, so the comparison with the expected list is
  // order-sensitive.
  std::vector<int> enabled;
};

// One dialog as the export opens it through the hook.
struct DialogCase {
  const char* name;
  // Listed in a fixed order that the enabled-buttons check in the first test relies on: the
  // position of an id in this list, not its value, says what it stands for.
  std::vector<int> radios;  // its georeference buttons
  // Runs the dialog once and returns the hook's answer; the option record it fills is thrown away.
  std::function<bool(CExportOptionDialogs&, CQznDoc&)> ask;
};

// Turns a hook member pointer into a callable for DialogCase. Each call builds
// Options::Defaults(doc) afresh, so every run starts from the workspace's defaults and only the
// true/false result leaves the lambda.
template <class Options>
std::function<bool(CExportOptionDialogs&, CQznDoc&)> Asking(bool (IExportOptionsHook::*ask)(CQznDoc&, Options&)) {
  return [ask](CExportOptionDialogs& hook, CQznDoc& doc) {
    Options o = Options::Defaults(doc);
    return (hook.*ask)(doc, o);
  };
}

// Built once on the first call as a function-local static and shared by every test after that.
// Seven dialogs: only the DXF group starts with 204 and 205, and the IGES group carries them at
// its end.
const std::vector<DialogCase>& Dialogs() {
  static const std::vector<int> five = {206, 214, 215, 216, 217}, four = {206, 214, 215, 216};
  static const std::vector<DialogCase> cases = {
      {"dxf", {204, 205, 206, 215, 216}, Asking(&IExportOptionsHook::AskDxf)},
      {"mif", five, Asking(&IExportOptionsHook::AskMif)},
      {"shp", five, Asking(&IExportOptionsHook::AskArcView)},
      {"xyz", four, Asking(&IExportOptionsHook::AskXyz)},
      {"sdl", four, Asking(&IExportOptionsHook::AskSdl)},
      {"gen", five, Asking(&IExportOptionsHook::AskArcPnt)},
      {"iges", {206, 214, 215, 216, 204, 205}, Asking(&IExportOptionsHook::AskIges)},
  };
  return cases;
}

// Each call builds its own workspace, so a choice an earlier run left in a document cannot reach
// the next run. The single script reads the group and cancels; the ask must therefore return false
// with exactly one dialog shown.
GeorefShown Shown(const DialogCase& d, Georef g) {
  Workspace w(g);
  ScriptedDialogs dialogs;
  GeorefShown shown;
  // Captures d and shown by reference; that is sound because the script runs inside d.ask below,
  // while both are still alive.
  dialogs.scripts.push_back([&](CDialogModel&, FakeControls& c) {
    for (int id : d.radios) {
      if (c.GetCheck(id)) shown.checked = id;
      if (c.IsEnabled(id)) shown.enabled.push_back(id);
    }
    return IDCANCEL;
  });
  CExportOptionDialogs hook;
  EXPECT_FALSE(d.ask(hook, w.doc)) << d.name;
  EXPECT_EQ(dialogs.shown.size(), 1u) << d.name;
  return shown;
}

}  // namespace

TEST(ExportDialogs, EachShowsTheGeoreferenceTheWorkspaceGivesAndEnablesOnlyWhatItHas) {
  // The checked button per workspace: none, control points, world file,
  // both, a remembered bilinear choice (with control points).
  const std::map<std::string, std::vector<int>> checked = {
      {"dxf", {204, 206, 216, 216, 206}},  // page space without a georeference; the world file wins
      {"mif", {0, 214, 216, 214, 214}},    // the control points win
      {"shp", {206, 214, 216, 216, 214}},  // the world file wins
      {"xyz", {0, 215, 216, 216, 215}},    // control points: triangulation
      {"sdl", {206, 214, 216, 216, 214}}, {"gen", {0, 214, 216, 216, 214}}, {"iges", {206, 206, 206, 206, 206}},
  };
  // The order matches the five columns of the checked table above, and k indexes both.
  const Georef kinds[] = {Georef::none, Georef::controlPoints, Georef::worldFile, Georef::both,
                          Georef::rememberedBilinear};
  for (const DialogCase& d : Dialogs()) {
    for (std::size_t k = 0; k < std::size(kinds); ++k) {
      SCOPED_TRACE(std::string(d.name) + " workspace " + std::to_string(k));
      const GeorefShown shown = Shown(d, kinds[k]);
      EXPECT_EQ(shown.checked, checked.at(d.name)[k]);
      // True for controlPoints, both and rememberedBilinear, the three workspaces whose
      // constructor adds control points.
      const bool points = kinds[k] != Georef::none && kinds[k] != Georef::worldFile;
      const bool tfw = kinds[k] == Georef::worldFile || kinds[k] == Georef::both;
      // The control points' two buttons and the world file's are the 2nd to
      // 4th of every group after the DXF dialog's two page modes.
      const std::size_t first = d.radios[0] == 204 && d.radios[1] == 205 ? 2 : 1;
      std::vector<int> expected;
      for (std::size_t i = 0; i < d.radios.size(); ++i) {
        const bool isPoints = i == first || i == first + 1, isTfw = i == first + 2;
        // IGES has 204 at index 4, which matches none of the control-point or world-file
        // positions, so this extra rule is what keeps it out of the expected list.
        const bool pageSpaceOfIges = std::string(d.name) == "iges" && d.radios[i] == 204;
        if ((isPoints && !points) || (isTfw && !tfw) || pageSpaceOfIges) continue;  // no resolution
        expected.push_back(d.radios[i]);
      }
      EXPECT_EQ(shown.enabled, expected);
    }
  }
}

TEST(ExportDialogs, OkHandsTheChoicesToTheExportAndCancelKeepsTheDefaults) {
  // The workspace has both control points and a world file. A single hook serves every case and
  // both runs of each.
  Workspace w(Georef::both);
  CQznDoc& doc = w.doc;
  CExportOptionDialogs hook;
  struct Case {
    const char* name;
    std::function<void(FakeControls&)> fill;
    std::function<bool(bool ok)> ask;  // runs the dialog; true when the values are as expected
  };
  // Each case answers through the dialog's controls, then checks the record.
  const std::vector<Case> cases = {
      {"dxf",
       [](FakeControls& c) {
         // Everything set here differs from the DXF defaults, which the Cancel branch below spells
         // out: id-as-Z 1, text 1, world-file mode. So OK and Cancel can only both pass if OK
         // copies the controls back and Cancel does not.
         c.SetCheck(CDxfOutDlg::kIdAsZ, false);
         c.SetCheck(CDxfOutDlg::kText, false);
         c.SetCheck(CDxfOutDlg::kWorldFile, false);
         c.SetCheck(CDxfOutDlg::kPixelSpacing, true);
       },
       [&](bool ok) {
         DxfOutOptions o = DxfOutOptions::Defaults(doc);
         EXPECT_EQ(hook.AskDxf(doc, o), ok);
         // Only the OK branch checks lines == 1, a value the script never touches, so OK must
         // leave untouched fields as they were.
         return ok ? o.idAsZ == 0 && o.text == 0 && o.lines == 1 && o.mode == DxfOutOptions::pixelSpacing
                   : o.idAsZ == 1 && o.text == 1 && o.mode == DxfOutOptions::worldFile;
       }},
      {"mif",
       [](FakeControls& c) {
         // The unit name typed here comes back in the clause as Units "km", and Nonearth replaces
         // the lat/long choice. Unchecking bilinear while checking flip must yield the flip mode
         // on OK.
         c.SetText(CMifParamDlg::kUnitName, "千米");
         c.SetCheck(CMifParamDlg::kLatLong, false);
         c.SetCheck(CMifParamDlg::kNonEarth, true);
         c.SetCheck(CMifParamDlg::kCreateMid, false);
         c.SetCheck(CMifParamDlg::kRegions, true);
         c.SetCheck(kRadioBilinear, false);
         c.SetCheck(kRadioFlip, true);
       },
       [&](bool ok) {
         MifParamOptions o = MifParamOptions::Defaults(doc);
         EXPECT_EQ(hook.AskMif(doc, o), ok);
         // On Cancel the clause stays empty and the mode bilinear, which is what
         // MifParamOptions::Defaults gives for this workspace.
         return ok ? o.Clause() == "CoordSys Nonearth\nUnits \"km\"" && o.createMid == 0 && o.regions == 1 &&
                         o.mode == static_cast<int>(GeorefChoice::flip) && o.lines == 1 && o.points == 1
                   : o.Clause().empty() && o.createMid == 1 && o.mode == static_cast<int>(GeorefChoice::bilinear);
       }},
      {"shp",
       [](FakeControls& c) {
         // With lines off and notes on, the record's single source field must switch from lines to
         // notes.
         c.SetCheck(CArcViewExportDlg::kLines, false);
         c.SetCheck(CArcViewExportDlg::kNotes, true);
         c.SetCheck(CArcViewExportDlg::kPolygons, true);
       },
       [&](bool ok) {
         ArcViewExportOptions o = ArcViewExportOptions::Defaults(doc);
         EXPECT_EQ(hook.AskArcView(doc, o), ok);
         return ok ? o.source == ArcViewExportOptions::notes && o.polygons == 1
                   : o.source == ArcViewExportOptions::lines && o.polygons == 0;
       }},
      {"xyz", [](FakeControls& c) { c.SetCheck(CXyzOptionsDlg::kLines, false); },
       [&](bool ok) {
         XyzOptions o = XyzOptions::Defaults(doc);
         EXPECT_EQ(hook.AskXyz(doc, o), ok);
         return o.lines == (ok ? 0 : 1) && o.points == 1;
       }},
      {"sdl",
       [](FakeControls& c) {
         // Switching from the world-file button to no georeference must reach the mode field;
         // Cancel keeps the world-file mode the defaults pick.
         c.SetCheck(CSdlOutputDlg::kText, false);
         c.SetCheck(kRadioWorldFile, false);
         c.SetCheck(kRadioNoGeoref, true);
       },
       [&](bool ok) {
         SdlOutputOptions o = SdlOutputOptions::Defaults(doc);
         EXPECT_EQ(hook.AskSdl(doc, o), ok);
         return ok ? o.text == 0 && o.mode == static_cast<int>(GeorefChoice::none)
                   : o.text == 1 && o.mode == static_cast<int>(GeorefChoice::worldFile);
       }},
      {"gen", [](FakeControls& c) { c.SetCheck(CArcPntExportDlg::kIntegerIds, false); },
       [&](bool ok) {
         ArcPntExportOptions o = ArcPntExportOptions::Defaults(doc);
         EXPECT_EQ(hook.AskArcPnt(doc, o), ok);
         return o.integerIds == (ok ? 0 : 1);
       }},
      {"iges",
       [](FakeControls& c) {
         // The IGES defaults have no georeference (see the Cancel branch); checking flip must set
         // the flip mode.
         c.SetCheck(kRadioNoGeoref, false);
         c.SetCheck(CIgesOutDlg::kFlip, true);
       },
       [&](bool ok) {
         IgesOutOptions o = IgesOutOptions::Defaults(doc);
         EXPECT_EQ(hook.AskIges(doc, o), ok);
         return o.mode == (ok ? IgesOutOptions::flip : IgesOutOptions::none);
       }},
  };
  // Each case runs OK first and then Cancel on the same document. The Cancel expectations still
  // hold after an OK run because every ask starts from freshly built defaults.
  for (const Case& k : cases)
    for (bool ok : {true, false}) {
      SCOPED_TRACE(std::string(k.name) + (ok ? " OK" : " Cancel"));
      // A new ScriptedDialogs each run, holding only this run's script.
      ScriptedDialogs dialogs;
      // Captures k and ok by reference; both outlive the call made in the next statement but one.
      dialogs.scripts.push_back([&](CDialogModel& m, FakeControls& c) {
        k.fill(c);
        return ok ? qzntest::PressOK(m, c) : qzntest::PressCancel(m, c);
      });
      EXPECT_TRUE(k.ask(ok));
      // Neither path may send a message to the host.
      EXPECT_TRUE(w.host.messages.empty());
    }
}

// Uses a workspace without georeference and one hook across all cases.
TEST(ExportDialogs, TheResolutionButtonSetsTheImagesResolutionOnlyWhenItsDialogSaysOk) {
  Workspace w;
  CExportOptionDialogs hook;
  struct Case {
    const char* typed;
    const char* unit;
    bool ok;
    float resolution;  // afterwards
    int resolutionUnit;
    bool refused;  // the entry is refused with a message
  };
  // Every case starts from 300 with unit 2, set again inside the loop, so the cases do not depend
  // on one another.
  const Case cases[] = {
      {"200", "厘米", true, 200.0f, 3, false},
      {"150", "像素", false, 300.0f, 2, false},  // cancelled: the image keeps its resolution
      {"-5", "英寸", true, 300.0f, 2, true},     // no negative resolution
      {"20", "毫米", true, 200.0f, 3, false},    // per millimetre: ten times per centimetre
      {"150", "陡坎", true, 300.0f, 2, true},    // no unit the program knows
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.typed);
    w.host.messages.clear();
    // Resets the image before each case; otherwise the 200 left by the first case would change
    // what the later cases see.
    w.doc.m_image.xResolution = w.doc.m_image.yResolution = 300.0f;
    w.doc.m_image.resolutionUnit = 2;
    ScriptedDialogs dialogs;
    std::vector<std::string> unitsOffered;
    std::string shownResolution;
    // The first script drives the DXF dialog: clicking the resolution button opens the nested
    // dialog, which the second script answers. Afterwards the DXF dialog is cancelled, so AskDxf
    // returns false while any resolution change stays in the document.
    dialogs.scripts.push_back([&](CDialogModel& m, FakeControls& c) {
      m.OnClicked(CDxfOutDlg::kResolution, c);
      return qzntest::PressCancel(m, c);
    });
    dialogs.scripts.push_back([&](CDialogModel& m, FakeControls& c) {
      // items holds the entries of the unit combo, recorded for the check below.
      unitsOffered = c.items[CImageResDlg::kUnit];
      shownResolution = c.GetText(CImageResDlg::kResolution) + " " + c.GetText(CImageResDlg::kUnit);
      c.SetText(CImageResDlg::kResolution, k.typed);
      c.SetText(CImageResDlg::kUnit, k.unit);
      if (!k.ok) return qzntest::PressCancel(m, c);
      // A return of 0 means OK was refused and the dialog is still open.
      const int r = qzntest::PressOK(m, c);
      EXPECT_EQ(r == 0, k.refused);
      // A negative number puts the focus on the resolution field; an unknown unit puts it on the
      // unit field.
      if (r == 0) EXPECT_EQ(c.focus, std::string(k.typed) == "-5" ? CImageResDlg::kResolution : CImageResDlg::kUnit);
      // After a refusal the dialog is cancelled, so a refused entry changes nothing.
      return r == 0 ? qzntest::PressCancel(m, c) : r;
    });
    DxfOutOptions o = DxfOutOptions::Defaults(w.doc);
    EXPECT_FALSE(hook.AskDxf(w.doc, o));
    EXPECT_EQ(dialogs.shown, (std::vector<int>{CDxfOutDlg::kId, CImageResDlg::kId}));
    // Unit 2 is shown as the first offered unit, the same text that appears first in unitsOffered.
    EXPECT_EQ(shownResolution, "300 英寸");
    EXPECT_EQ(unitsOffered, (std::vector<std::string>{"英寸", "厘米", "像素"}));
    // Traces: 200 in the second offered unit becomes 200 with unit 3, and 20 in millimetres
    // becomes 20 × 10 = 200, also unit 3. The cancelled and refused cases keep 300 with unit 2.
    EXPECT_EQ(w.doc.m_image.xResolution, k.resolution);
    EXPECT_EQ(w.doc.m_image.yResolution, k.resolution);
    EXPECT_EQ(w.doc.m_image.resolutionUnit, k.resolutionUnit);
    EXPECT_EQ(w.host.messages.size(), k.refused ? 1u : 0u);
  }
}

TEST(ExportDialogs, ShowListOpensTheProjectionListAndARecordCopiedFromItMakesTheClause) {
  Workspace w(Georef::controlPoints);
  qzntest::TempDir dir;
  viewtest::FakeServices services;
  viewtest::ServicesScope servicesScope(&services);
  ScriptedDialogs dialogs;
  dialogs.scripts.push_back([&](CDialogModel& m, FakeControls& c) {
    // A reference dynamic_cast throws std::bad_cast if the model shown is not the MIF dialog, so
    // the test cannot go on with the wrong dialog.
    auto& mif = dynamic_cast<CMifParamDlg&>(m);
    EXPECT_EQ(c.GetText(CMifParamDlg::kProjection), "\"墨卡托\", 10, 62, \"m\", 0");
    EXPECT_EQ(c.GetText(CMifParamDlg::kUnitName), "英寸");
    EXPECT_EQ(c.GetCount(CMifParamDlg::kUnitName), 8);
    // Points both directories into the temporary directory, so the list the button works with
    // lives there and the real directories are untouched.
    mif.programDir = dir.file("bin");
    mif.userDir = dir.file("settings");
    // As the check after the ask shows, the list file in the settings directory is handed exactly
    // once to the services' editor; reading it right afterwards shows the file is there.
    m.OnClicked(CMifParamDlg::kShowList, c);
    // The user copies the record of UTM zone 33 north from the list.
    const std::string list = qzntest::ReadFileText(dir.file("settings") + "/" + kProjectionListFile);
    const std::size_t at = list.find("\"UTM Zone 33, Northern");
    EXPECT_NE(at, std::string::npos);
    // Copies that single line of the list, up to its newline, into the projection field, in place
    // of the record shown when the dialog opened.
    c.SetText(CMifParamDlg::kProjection, list.substr(at, list.find('\n', at) - at));
    c.SetCheck(CMifParamDlg::kLatLong, false);
    // Earth makes the clause start with CoordSys Earth rather than the Nonearth form.
    c.SetCheck(CMifParamDlg::kEarth, true);
    return qzntest::PressOK(m, c);
  });
  CExportOptionDialogs hook;
  MifParamOptions o = MifParamOptions::Defaults(w.doc);
  ASSERT_TRUE(hook.AskMif(w.doc, o));
  EXPECT_EQ(services.edited, (std::vector<std::string>{dir.file("settings") + "/" + kProjectionListFile}));
  // The clause comes from the copied record, not from the default record the dialog showed at
  // first.
  EXPECT_EQ(o.Clause(), "CoordSys Earth Projection  8, 104, \"m\", 15, 0, 0.9996, 500000, 0");
  EXPECT_TRUE(w.host.messages.empty());
}

TEST(ExportDialogs, FindingTheAttributeFileShowsItEnablesMergingAndTheWorkspaceKeepsIt) {
  Workspace w;
  ScriptedDialogs dialogs;
  // Queues the path the host's file dialog answers with; the Find file click below consumes it.
  w.host.fileAnswers.push_back({"/data/names.sda"});
  dialogs.scripts.push_back([&](CDialogModel& m, FakeControls& c) {
    EXPECT_FALSE(c.IsEnabled(CSdlOutputDlg::kMerge));  // no attribute file yet
    // Before this click Merge is disabled; once the file is found, the path field shows it and
    // Merge can be checked.
    m.OnClicked(CSdlOutputDlg::kFindFile, c);
    EXPECT_TRUE(c.IsEnabled(CSdlOutputDlg::kMerge));
    EXPECT_EQ(c.GetText(CSdlOutputDlg::kPath), "/data/names.sda");
    c.SetCheck(CSdlOutputDlg::kMerge, true);
    return qzntest::PressOK(m, c);
  });
  CExportOptionDialogs hook;
  SdlOutputOptions o = SdlOutputOptions::Defaults(w.doc);
  ASSERT_TRUE(hook.AskSdl(w.doc, o));
  ASSERT_EQ(w.host.fileDialogs.size(), 1u);
  // The file dialog opens with a default extension of sda and a *.sda name.
  EXPECT_EQ(w.host.fileDialogs[0].defaultExtension, "sda");
  EXPECT_EQ(w.host.fileDialogs[0].fileName, "*.sda");
  EXPECT_EQ(o.attributePath, "/data/names.sda");
  EXPECT_EQ(o.merge, 1);
  // The document keeps the found path in its attribute slot, besides the option record.
  EXPECT_EQ(w.doc.m_paths[CQznDoc::kPathAttributes], "/data/names.sda");
}

TEST(ExportDialogs, AnExportCancelledInItsDialogWritesNothingAndABatchRunAsksNothing) {
  Workspace w(Georef::controlPoints);
  qzntest::TempDir dir;
  CFormatExports exports;
  // Installs the real format exports and the dialog hook as the current ones, keeping the previous
  // ones to put back at the end.
  IVectorExports* previousExports = SetVectorExports(&exports);
  CExportOptionDialogs hook;
  IExportOptionsHook* previousHook = SetExportOptionsHook(&hook);
  // A snapshot of the document, compared at the end, shows that the cancelled exports change
  // nothing in it.
  const std::string before = exporttest::Snapshot(w.doc);
  // Eight names, each mapped to its file type by VectorFileTypeOf; both .gen and .pnt are
  // included.
  for (const char* name : {"a.dxf", "a.mif", "a.shp", "a.xyz", "a.sdl", "a.gen", "a.pnt", "a.igs"}) {
    SCOPED_TRACE(name);
    // An earlier file of the name stays as it was; a new name stays free.
    const std::string old = dir.file(std::string("old-") + name), fresh = dir.file(name);
    qzntest::WriteFileText(old, "earlier");
    for (const std::string& path : {old, fresh}) {
      ScriptedDialogs dialogs;  // no script: every dialog is cancelled
      // SaveVectorFile returns 1 here although the export is cancelled, and exactly one dialog
      // appears for each path.
      EXPECT_EQ(w.doc.SaveVectorFile(path, VectorFileTypeOf(path)), 1);
      EXPECT_EQ(dialogs.shown.size(), 1u);
    }
    EXPECT_EQ(qzntest::ReadFileText(old), "earlier");
    EXPECT_FALSE(std::filesystem::exists(fresh));
  }
  // Eight entries: one old- file per name, and no fresh file was created.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 8);
  EXPECT_EQ(exporttest::Snapshot(w.doc), before);
  EXPECT_TRUE(w.host.messages.empty());
  {
    // A batch run (the host quiet) writes with the defaults, no dialog shown.
    CQuietScope quiet;
    ScriptedDialogs dialogs;
    // With the host quiet the export runs on the defaults, returns 1 and creates the file, and no
    // dialog is shown.
    EXPECT_EQ(w.doc.SaveVectorFile(dir.file("batch.dxf"), kVectorDxf), 1);
    EXPECT_TRUE(dialogs.shown.empty());
    EXPECT_TRUE(std::filesystem::exists(dir.file("batch.dxf")));
  }
  // Puts the previous hook and exports back, in the reverse order of installing them.
  SetExportOptionsHook(previousHook);
  SetVectorExports(previousExports);
}
