// The host: the process-wide current host, the command-line answers, the
// quiet setting, file dialogs and the scripted host the other tests drive
// questions and dialogs with.
#include <gtest/gtest.h>

#include "platform/host.h"

using namespace qzn;

namespace {

TEST(Host, DefaultAnswerIsTheDefaultButton) {
  struct Case {
    unsigned style;
    int answer;
  } cases[] = {
      {MB_OK, IDOK},
      {MB_OK | MB_ICONSTOP, IDOK},
      {MB_OK | MB_DEFBUTTON2, IDOK},  // one button: nothing else to default to
      {MB_OKCANCEL, IDOK},
      {MB_OKCANCEL | MB_DEFBUTTON2, IDCANCEL},
      {MB_YESNO | MB_ICONQUESTION, IDYES},  // 36, the system's questions
      {MB_YESNO | MB_DEFBUTTON2, IDNO},
      {MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2, IDNO},
      {MB_YESNO | MB_DEFBUTTON3, IDYES},
      {MB_YESNOCANCEL, IDYES},
      {MB_YESNOCANCEL | MB_DEFBUTTON2, IDNO},
      {MB_YESNOCANCEL | MB_DEFBUTTON3 | MB_ICONWARNING, IDCANCEL},
  };
  for (const Case& c : cases) EXPECT_EQ(DefaultAnswer(c.style), c.answer) << std::hex << c.style;
}

TEST(Host, CommandLineWritesOneLineAndAnswersByDefault) {
  CCommandLineHost cli;
  testing::internal::CaptureStderr();
  EXPECT_EQ(cli.MessageBox("错误: 文件不能打开。", MB_OK | MB_ICONSTOP), IDOK);
  EXPECT_EQ(cli.MessageBox("first line\r\nsecond\nthird\n", MB_YESNO | MB_DEFBUTTON2), IDNO);
  EXPECT_EQ(cli.MessageBox("替换现有的线吗?", MB_YESNO | MB_ICONQUESTION), IDYES);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "qzn: 错误: 文件不能打开。\n"
            "qzn: first line second third\n"
            "qzn: 替换现有的线吗?\n");
  EXPECT_FALSE(cli.HasProgressBar());

  // Nobody can choose a file: every dialog is cancelled.
  FileDialogRequest open;
  open.flags = OFN_FILEMUSTEXIST | OFN_ALLOWMULTISELECT;
  EXPECT_FALSE(cli.AskFiles(open).accepted);
  CHostScope scope(&cli);
  EXPECT_EQ(AskFilePath(open), "");
}

TEST(Host, CurrentHostIsNeverNull) {
  // Until something is installed the command-line host answers.
  IHost& initial = Host();
  EXPECT_NE(dynamic_cast<CCommandLineHost*>(&initial), nullptr);

  CScriptedHost a, b;
  IHost* prev = SetHost(&a);
  EXPECT_EQ(prev, &initial);
  EXPECT_EQ(&Host(), &a);
  {
    CHostScope scope(&b);
    EXPECT_EQ(&Host(), &b);
    b.answers.push_back(IDNO);
    EXPECT_EQ(AfxMessageBox("继续吗?", MB_YESNO | MB_ICONQUESTION), IDNO);
    EXPECT_EQ(AfxMessageBox("done"), IDOK);
  }
  EXPECT_EQ(&Host(), &a);
  ASSERT_EQ(b.messages.size(), 2u);
  EXPECT_EQ(b.messages[1].style, unsigned(MB_OK | MB_ICONEXCLAMATION));  // the usual default style
  EXPECT_TRUE(a.messages.empty());

  EXPECT_EQ(SetHost(nullptr), &a);  // null restores the command-line default
  EXPECT_EQ(&Host(), &initial);
  EXPECT_EQ(SetHost(nullptr), &initial);
}

TEST(Host, QuietIsOneSettingOfTheCurrentHostAndScopesRestoreIt) {
  CScriptedHost a;
  CHostScope scope(&a);
  EXPECT_FALSE(Host().IsQuiet());
  {
    CQuietScope quiet;
    EXPECT_TRUE(a.IsQuiet());
    {
      CQuietScope loud(false);
      EXPECT_FALSE(Host().IsQuiet());
    }
    EXPECT_TRUE(Host().IsQuiet());
    // The host still shows what it is given: the caller decides what a
    // quiet run leaves out.
    EXPECT_EQ(AfxMessageBox("shown"), IDOK);
  }
  EXPECT_FALSE(a.IsQuiet());
  EXPECT_EQ(a.Texts(), std::vector<std::string>{"shown"});
}

TEST(Host, ScriptedFileDialogsAnswerFromTheQueue) {
  CScriptedHost s;
  s.fileAnswers = {{"/a.tif", "/b.tif"}, {"/one.prj", "/two.prj"}, {}};
  FileDialogRequest multi;
  multi.flags = OFN_FILEMUSTEXIST | OFN_ALLOWMULTISELECT;
  FileDialogRequest single;
  single.kind = FileDialogKind::save;
  single.flags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT;

  FileDialogResult r = s.AskFiles(multi);
  EXPECT_TRUE(r.accepted);
  EXPECT_EQ(r.paths, (std::vector<std::string>{"/a.tif", "/b.tif"}));
  r = s.AskFiles(single);  // a single-selection dialog gives one path
  EXPECT_EQ(r.paths, std::vector<std::string>{"/one.prj"});
  EXPECT_FALSE(s.AskFiles(single).accepted);  // an empty answer cancels
  EXPECT_FALSE(s.AskFiles(single).accepted);  // so does an empty queue
  ASSERT_EQ(s.fileDialogs.size(), 4u);
  EXPECT_EQ(s.fileDialogs[1].kind, FileDialogKind::save);
  EXPECT_EQ(s.fileDialogs[1].flags, 6u);
}

TEST(Host, FileFiltersSplitIntoDescriptionAndPatterns) {
  struct Case {
    std::string filter;
    std::vector<std::pair<std::string, std::string>> pairs;
  } cases[] = {
      {"方案文件 (*.prj) |*.prj||", {{"方案文件 (*.prj) ", "*.prj"}}},
      {"图像文件|*.tif;*.bmp|所有文件 (*.*)|*.*||", {{"图像文件", "*.tif;*.bmp"}, {"所有文件 (*.*)", "*.*"}}},
      {"A|*.a|B|*.b", {{"A", "*.a"}, {"B", "*.b"}}},  // no closing bars
      {"A|*.a|dangling", {{"A", "*.a"}}},
      {"A|*.a||ignored|*.x||", {{"A", "*.a"}}},  // the list ends at the double bar
      {"", {}},
      {"||", {}},
  };
  for (const Case& c : cases) {
    std::vector<std::pair<std::string, std::string>> got;
    for (const FileFilter& f : SplitFileFilter(c.filter)) got.emplace_back(f.description, f.patterns);
    EXPECT_EQ(got, c.pairs) << c.filter;
  }
}

TEST(Host, ATypesExtensionsAreItsPatternsOwn) {
  const std::pair<std::string, std::vector<std::string>> cases[] = {
      {"*.gen", {"gen"}}, {"*.gen;*.arc", {"gen", "arc"}}, {" *.TFW ", {"TFW"}}, {"*.*", {}}, {"*", {}}, {"*.t?f", {}},
      {"", {}},
  };
  for (const auto& [patterns, extensions] : cases)
    EXPECT_EQ(TypeExtensions(FileFilter{"d", patterns}), extensions) << patterns;
}

// The save dialog's type decides a name's extension as on the desktop the
// program was designed for.
constexpr char kVectorTypes[] =
    "线文件 (*.gen) |*.gen|点文件 (*.pnt) |*.pnt|MapInfo 文件 (*.mif) |*.mif|DXF 文件 (*.dxf)|*.dxf|"
    "ArcView (*.shp) |*.shp|IGES 文件 (*.igs)|*.igs|SDL 文件 (*.sdl) |*.sdl|XYZ 文件 (*.xyz) |*.xyz||";
constexpr int kGen = 0, kMif = 2, kDxf = 3, kShp = 4;
constexpr char kLineTypes[] = "线文件 (*.gen,*.arc) |*.gen;*.arc|ArcView (*.shp)|*.shp||";
constexpr char kGridTypes[] = "栅格文件 (*.grd)|*.grd|所有文件(*.*)|*.*||";

TEST(Host, ChoosingATypeChangesTheShownNamesExtension) {
  struct Case {
    const char* name;
    const char* filter;
    int type;
    const char* shown;
  } cases[] = {
      {"contours.gen", kVectorTypes, kShp, "contours.shp"},
      {"contours.shp", kVectorTypes, kDxf, "contours.dxf"},
      {"contours.SHP", kVectorTypes, kMif, "contours.mif"},  // the dialog's types in any case
      {"contours", kVectorTypes, kShp, "contours.shp"},
      {"contours.", kVectorTypes, kShp, "contours.shp"},
      {"roads.txt", kVectorTypes, kShp, "roads.txt"},  // not the dialog's: the user's own
      {"a.b", kVectorTypes, kDxf, "a.b"},
      {"", kVectorTypes, kShp, ""},
      {"图幅.gen", kVectorTypes, kDxf, "图幅.dxf"},
      {"sheet.v1/roads", kVectorTypes, kShp, "sheet.v1/roads.shp"},  // a folder's dot is no extension
      {".roads", kVectorTypes, kShp, ".roads.shp"},
      {"roads.arc", kLineTypes, kGen, "roads.arc"},  // already one of the chosen type's
      {"roads.shp", kLineTypes, kGen, "roads.gen"},  // several: the first
      {"hill.grd", kGridTypes, 1, "hill.grd"},       // any file: as it is
      {"hill", kGridTypes, 1, "hill"},
      {"hill.grd", kVectorTypes, 9, "hill.grd"},  // no such type
  };
  for (const Case& c : cases)
    EXPECT_EQ(NameForChosenType(c.name, c.filter, c.type), c.shown) << c.name << " type " << c.type;
}

TEST(Host, AnAcceptedNameTakesTheChosenTypesExtensionUnlessItSaysItsOwn) {
  // The desktop knows a few types, as a desktop's own list of them does.
  const auto desktop = [](const std::string& ext) { return ext == "txt" || ext == "png" || ext == "asc"; };
  FileDialogRequest vectors;
  vectors.kind = FileDialogKind::save;
  vectors.defaultExtension = "gen";
  vectors.filter = kVectorTypes;
  FileDialogRequest grids = vectors;
  grids.defaultExtension = "grd";
  grids.filter = kGridTypes;
  FileDialogRequest bitmaps = vectors;
  bitmaps.defaultExtension = "*.bmp";  // as the picture commands give it
  bitmaps.filter = "Windows 位图文件 (*.bmp) |*.bmp||";
  FileDialogRequest worldFiles = vectors;  // 保存世界文件: a world file's extension is the image type's
  worldFiles.defaultExtension = "TFW";
  worldFiles.filter = "图像 World 文件 (*.TFW) |*.TFW|图像标签文件 (*.TAB) |*.TAB||";
  worldFiles.keepTypedExtension = true;
  struct Case {
    const char* path;
    const FileDialogRequest& request;
    int type;
    const char* saved;
  } cases[] = {
      {"/w/roads", vectors, kShp, "/w/roads.shp"},
      {"/w/roads", vectors, kMif, "/w/roads.mif"},
      {"/w/roads", vectors, kGen, "/w/roads.gen"},
      {"/w/roads.", vectors, kDxf, "/w/roads.dxf"},
      {"/w/roads.dxf", vectors, kShp, "/w/roads.dxf"},  // a type of the dialog decides
      {"/w/roads.MIF", vectors, kGen, "/w/roads.MIF"},
      {"/w/roads.txt", vectors, kShp, "/w/roads.txt"},  // known to the desktop: the user's choice
      {"/w/roads.txt", vectors, kGen, "/w/roads.txt"},
      {"/w/a.b", vectors, kShp, "/w/a.b.shp"},  // unknown: a dot in the name
      {"/w/J50.E003", vectors, kDxf, "/w/J50.E003.dxf"},
      {"/w/sheet.v1/roads", vectors, kShp, "/w/sheet.v1/roads.shp"},
      {"/w/roads", vectors, -1, "/w/roads.gen"},  // no type: the default extension
      {"/w/hill", grids, 0, "/w/hill.grd"},
      {"/w/hill", grids, 1, "/w/hill.grd"},      // any file: the default extension
      {"/w/hill.a.b", grids, 1, "/w/hill.a.b"},  // any file: any extension the user typed
      {"/w/hill.asc", grids, 0, "/w/hill.asc"},
      {"/w/hill.xyz", grids, 0, "/w/hill.xyz.grd"},
      {"/w/picture", bitmaps, 0, "/w/picture.bmp"},
      {"/w/picture.png", bitmaps, 0, "/w/picture.png"},
      {"/w/sheet.pgw", worldFiles, 0, "/w/sheet.pgw"},  // any typed extension stays
      {"/w/sheet.jgw", worldFiles, 1, "/w/sheet.jgw"},
      {"/w/sheet.wld", worldFiles, 0, "/w/sheet.wld"},
      {"/w/sheet", worldFiles, 0, "/w/sheet.TFW"},  // none typed: the chosen type's
      {"/w/sheet", worldFiles, 1, "/w/sheet.TAB"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(SaveDialogPath(c.path, c.request, c.type, desktop), c.saved) << c.path << " type " << c.type;
  // A name made once stays as it is when it is given again.
  for (const Case& c : cases) EXPECT_EQ(SaveDialogPath(c.saved, c.request, c.type, desktop), c.saved) << c.saved;
  // Without a desktop to ask, every extension outside the dialog's types is
  // taken as unknown.
  EXPECT_EQ(SaveDialogPath("/w/roads.txt", vectors, kShp, nullptr), "/w/roads.txt.shp");
}

TEST(Host, ScriptedHostAnswersQuestionsFromTheQueue) {
  CScriptedHost s;
  s.answers = {IDNO, IDCANCEL};
  // A plain message does not take a queued answer meant for a question.
  EXPECT_EQ(s.MessageBox("info", MB_OK | MB_ICONINFORMATION), IDOK);
  EXPECT_EQ(s.MessageBox("q1", MB_YESNO), IDNO);
  EXPECT_EQ(s.MessageBox("q2", MB_YESNOCANCEL), IDCANCEL);
  EXPECT_EQ(s.MessageBox("q3", MB_YESNO), IDYES);  // queue empty: the default button
  EXPECT_EQ(s.MessageBox("q4", MB_YESNO | MB_DEFBUTTON2), IDNO);
  ASSERT_EQ(s.messages.size(), 5u);
  const int expected[] = {IDOK, IDNO, IDCANCEL, IDYES, IDNO};
  for (std::size_t i = 0; i < 5; ++i) EXPECT_EQ(s.messages[i].answer, expected[i]) << i;
  EXPECT_EQ(s.messages[2].text, "q2");
  EXPECT_EQ(s.messages[2].style, unsigned(MB_YESNOCANCEL));
}

TEST(Host, ScriptedHostTracksWaitCaptureProgressAndLayerBar) {
  CScriptedHost s;
  CWnd* w1 = reinterpret_cast<CWnd*>(0x10);
  CWnd* w2 = reinterpret_cast<CWnd*>(0x20);
  s.BeginWait();
  s.BeginWait();
  s.EndWait();
  s.BeginWait();
  EXPECT_EQ(s.waitDepth, 2);
  EXPECT_EQ(s.maxWaitDepth, 2);
  s.EndWait();
  s.EndWait();
  EXPECT_EQ(s.waitDepth, 0);
  s.EndWait();  // unbalanced: visible to the test
  EXPECT_EQ(s.waitDepth, -1);

  s.CaptureMouse(w1);
  s.CaptureMouse(w2);
  s.CaptureMouse(w1);
  s.ReleaseMouse(w1);
  EXPECT_EQ(s.captures, (std::vector<CWnd*>{w1, w2}));
  s.ReleaseMouse(reinterpret_cast<CWnd*>(0x30));  // never captured: nothing changes
  EXPECT_EQ(s.captures.size(), 2u);
  s.ReleaseMouse(w2);
  s.ReleaseMouse(w1);
  EXPECT_TRUE(s.captures.empty());

  EXPECT_TRUE(s.HasProgressBar());
  s.ProgressBegin();
  s.ProgressRange(0, 100);
  s.ProgressPos(50);
  s.ProgressEnd();
  s.SetStatusText("就绪");
  EXPECT_EQ(s.progressBegun, 1);
  EXPECT_EQ(s.progressEnded, 1);
  EXPECT_EQ(s.progressHigh, 100);
  EXPECT_EQ(s.progressPositions, (std::vector<std::int64_t>{50}));
  EXPECT_EQ(s.statusText, "就绪");
  CQznDoc* doc = reinterpret_cast<CQznDoc*>(0x40);
  s.UpdateLayerBar(doc);
  EXPECT_EQ(s.layerBarUpdates, std::vector<CQznDoc*>{doc});
}

}  // namespace
