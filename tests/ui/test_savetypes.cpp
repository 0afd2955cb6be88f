// The file type chosen in a save dialog decides the file written, in the
// desktop's real file dialog driven as a user drives it: the type chosen in
// its list changes the extension of the name shown, a name typed without an
// extension takes the chosen type's, a typed extension of another of the
// dialog's types (or one the desktop knows) still decides, an unknown one
// ("a.b") gets the type's added, and the question about replacing a file is
// asked about the file that will be written. 文件 > 输出矢量 to each format
// (the files read by OGR and ezdxf) and 文件 > 图像另存为 (read by Pillow).
// Without a window manager and under openbox.
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/filedlg.h>
#include <wx/modalhook.h>

// Before the X11 headers, whose macros (Status, None) it would meet.
#include "tests/ui/own_display.h"

#include "app/qzndoc.h"
#include "formats/vectorexport.h"
#include "resources/commands.h"
#include "tests/ui/gui_test_util.h"
#include "ui/core/exportdlgs.h"
#include "ui/core/qznview.h"
#include "ui/dialogs.h"
#include "ui/frame3d.h"
#include "ui/imagewindow.h"
#include "ui/mainframe.h"
#include "ui/wxresources.h"

#include <gtk/gtk.h>
#undef Status  // Xlib's type, the name of Child's report

using namespace qzn;
using guitest::Pump;

namespace fs = std::filesystem;

namespace {

// ---- the desktop's file dialog, as the user meets it --------------------------------

void Descendants(GtkWidget* w, std::vector<GtkWidget*>& out) {
  out.push_back(w);
  if (GTK_IS_CONTAINER(w))
    gtk_container_forall(
        GTK_CONTAINER(w),
        [](GtkWidget* c, gpointer list) { Descendants(c, *static_cast<std::vector<GtkWidget*>*>(list)); }, &out);
}

// The first widget of the dialog on screen that passes the test.
GtkWidget* OnScreen(GtkWidget* dialog, const std::function<bool(GtkWidget*)>& is) {
  std::vector<GtkWidget*> all;
  Descendants(dialog, all);
  for (GtkWidget* w : all)
    if (gtk_widget_get_mapped(w) && is(w)) return w;
  return nullptr;
}

// What a user does in a save dialog: type into its name field, choose in its
// list of file types, read the name field, press 保存.
class SaveDialog {
 public:
  explicit SaveDialog(GtkWidget* dialog) : m_dialog(dialog) {}
  GtkEntry* NameField() const {
    return GTK_ENTRY(OnScreen(m_dialog, [](GtkWidget* w) {
      return GTK_IS_ENTRY(w) && !GTK_IS_SEARCH_ENTRY(w) && gtk_editable_get_editable(GTK_EDITABLE(w));
    }));
  }
  void Type(const std::string& name) const {
    GtkEntry* e = NameField();
    ASSERT_NE(e, nullptr) << "no name field";
    gtk_entry_set_text(e, name.c_str());
  }
  std::string Shown() const {
    GtkEntry* e = NameField();
    return e ? gtk_entry_get_text(e) : "(no name field)";
  }
  void Choose(int type) const {
    GtkWidget* list = OnScreen(m_dialog, [](GtkWidget* w) { return GTK_IS_COMBO_BOX(w); });
    ASSERT_NE(list, nullptr) << "no list of file types";
    gtk_combo_box_set_active(GTK_COMBO_BOX(list), type);
  }
  void Save() const {
    GtkWidget* save = gtk_dialog_get_widget_for_response(GTK_DIALOG(m_dialog), GTK_RESPONSE_ACCEPT);
    ASSERT_NE(save, nullptr) << "no 保存 button";
    gtk_button_clicked(GTK_BUTTON(save));
  }
  void Cancel() const { gtk_dialog_response(GTK_DIALOG(m_dialog), GTK_RESPONSE_CANCEL); }

 private:
  GtkWidget* m_dialog;
};

// The desktop's own question on screen over the file dialog (the one about
// replacing a file), or null.
GtkWidget* DesktopQuestion() {
  GtkWidget* found = nullptr;
  GList* all = gtk_window_list_toplevels();
  for (GList* l = all; l; l = l->next)
    if (GTK_IS_MESSAGE_DIALOG(l->data) && gtk_widget_get_mapped(GTK_WIDGET(l->data))) found = GTK_WIDGET(l->data);
  g_list_free(all);
  return found;
}

// Acts in each modal dialog as it comes: the next file dialog, once on
// screen, gets `act`; a question of the desktop's that comes over it (about
// replacing a file) is noted and answered 取消, and the file dialog then
// cancelled; the export's option dialogs are answered 确定 and noted.
class DialogUser : public wxModalDialogHook {
 public:
  DialogUser() { Register(); }
  ~DialogUser() override { Unregister(); }

  std::function<void(const SaveDialog&)> act;
  std::vector<int> options;            // the option dialogs answered, by id
  std::vector<std::string> questions;  // the desktop's questions, their texts
  int fileDialogs = 0;

  // Runs `then` once the condition holds, looking again every few
  // milliseconds from whichever event loop runs then (a dialog's own, or
  // the desktop's question's), with the toolkit's events let through in
  // between.
  static void Once(const char* what, std::function<bool()> ready, std::function<void()> then) {
    struct Wait {
      const char* what;
      std::function<bool()> ready;
      std::function<void()> then;
      int tries = 10000;
    };
    g_timeout_add(
        5,
        [](gpointer p) -> gboolean {
          auto* w = static_cast<Wait*>(p);
          if (!w->ready() && --w->tries > 0) return G_SOURCE_CONTINUE;
          if (w->tries > 0)
            w->then();
          else
            ADD_FAILURE() << w->what << " never came";
          delete w;
          return G_SOURCE_REMOVE;
        },
        new Wait{what, std::move(ready), std::move(then)});
  }

 protected:
  int Enter(wxDialog* d) override {
    // A file dialog enters twice, as itself and as the toolkit's dialog.
    if (!m_open.insert(d).second) return wxID_NONE;
    if (auto* files = dynamic_cast<wxFileDialog*>(d)) {
      ++fileDialogs;
      m_file = files->GetHandle();
      Once(
          "the file dialog on screen", [this] { return m_file && gtk_widget_get_mapped(m_file); },
          [this] {
            if (act) act(SaveDialog(m_file));
            Follow();
          });
    } else if (auto* model = dynamic_cast<CModelDialog*>(d)) {
      wxTheApp->CallAfter([this, model] {
        options.push_back(model->Model().DialogId());
        guitest::Click(*model, wxID_OK);
      });
    }
    return wxID_NONE;
  }
  void Exit(wxDialog* d) override {
    m_open.erase(d);
    if (d->GetHandle() == m_file) m_file = nullptr;
  }

 private:
  // Until the file dialog is gone: a question over it is answered 取消 and
  // the file dialog cancelled.
  void Follow() {
    // The desktop's dialog sometimes lets a press of 保存 that comes while
    // it is still busy with the folder go unanswered; a user then presses
    // it again, and so does the test, every two seconds.
    auto looks = std::make_shared<int>(0);
    Once(
        "the file dialog's end",
        [this, looks] {
          const bool done = DesktopQuestion() != nullptr || !m_file;
          if (!done && ++*looks % 400 == 0) SaveDialog(m_file).Save();
          return done;
        },
        [this] {
          GtkWidget* q = DesktopQuestion();
          if (!q) return;
          gchar* text = nullptr;
          g_object_get(q, "text", &text, nullptr);
          questions.push_back(text ? text : "");
          g_free(text);
          gtk_dialog_response(GTK_DIALOG(q), GTK_RESPONSE_CANCEL);
          Once(
              "the question's end", [] { return DesktopQuestion() == nullptr; },
              [this] {
                if (m_file) SaveDialog(m_file).Cancel();
              });
        });
  }

  std::set<wxDialog*> m_open;
  GtkWidget* m_file = nullptr;  // the file dialog on screen
};

std::set<std::string> FilesIn(const fs::path& folder) {
  std::set<std::string> out;
  for (const auto& e : fs::directory_iterator(folder)) out.insert(e.path().filename().string());
  return out;
}

// What the outside readers say about a file.
std::string Ogr(const std::string& path) {
  std::string out;
  qzntest::RunCommand("ogrinfo -ro -so -al '" + path + "' 2>&1", &out);
  return out;
}
std::string Python(const std::string& code, const std::string& path) {
  std::string out;
  qzntest::RunCommand(qzntest::Python() + " -c \"" + code + "\" '" + path + "' 2>&1", &out);
  return out;
}
std::string EzdxfLines(const std::string& path) {
  return Python("import sys, ezdxf; print(len(ezdxf.readfile(sys.argv[1]).modelspace().query('POLYLINE LWPOLYLINE')))",
                path);
}
std::string PillowFormat(const std::string& path) {
  return Python("import sys; from PIL import Image; im = Image.open(sys.argv[1]); print(im.format, *im.size)", path);
}

class SaveTypes : public guitest::DesktopTest {
 protected:
  void SetUp() override {
    previous = SetVectorExports(&exports);
    folder = dir->file("maps");
    fs::create_directories(folder);
    window = OpenFromDialog(WriteScan("maps/contours.tif", 200, 150, viewtest::Kind::kGrey));
    ASSERT_NE(window, nullptr);
    CQznDoc& d = Doc();
    for (const auto& line :
         {std::vector<CFPoint>{{10, 10}, {60, 40}, {120, 20}}, std::vector<CFPoint>{{30, 80}, {30, 130}, {90, 130}}}) {
      CChain* c = d.m_lines.NewChain();
      for (const CFPoint& p : line) c->AddPoint(p.x, p.y);
      c->m_fID = static_cast<float>(d.m_lines.GetCount());
      c->CalcBounds();
    }
    // From here on the dialogs as a user meets them.
    host->scripted = false;
  }
  void TearDown() override {
    host->scripted = true;
    SetVectorExports(previous);
    guitest::DesktopTest::TearDown();
  }
  CQznDoc& Doc() { return *window->View().Document(); }

  // Runs the command with the user acting in its file dialog; returns the
  // files it added to the folder.
  std::set<std::string> Run(int command, std::function<void(const SaveDialog&)> act) {
    return Run([command] { EXPECT_TRUE(MainFrame()->Dispatch(command)); }, std::move(act));
  }
  std::set<std::string> Run(const std::function<void()>& command, std::function<void(const SaveDialog&)> act) {
    const std::set<std::string> before = FilesIn(folder);
    user.act = std::move(act);
    user.options.clear();
    user.questions.clear();
    user.fileDialogs = 0;
    command();
    Pump();
    EXPECT_EQ(user.fileDialogs, 1);
    EXPECT_TRUE(host->messages.empty()) << host->messages.front();
    std::set<std::string> added;
    for (const std::string& f : FilesIn(folder))
      if (!before.count(f)) added.insert(f);
    return added;
  }

  CFormatExports exports;
  IVectorExports* previous = nullptr;
  CImageWindow* window = nullptr;
  std::string folder;
  DialogUser user;
};

constexpr int kGen = 0, kMif = 2, kDxf = 3, kShp = 4;  // the order of 输出矢量's list

// The stem of a file name: all before its last dot.
std::string Stem(const std::string& name) { return name.substr(0, name.rfind('.')); }

}  // namespace

TEST_F(SaveTypes, ExportVectorWritesTheTypeChosenInTheDialog) {
  QZN_REQUIRE_PROGRAM("ogrinfo");
  QZN_REQUIRE_PYTHON_MODULES("ezdxf");
  enum class Order { kProposed, kTypeThenName, kNameThenType };
  struct Case {
    const char* what;
    Order order;
    const char* typed;  // the name typed, when one is
    int type;
    const char* shown;  // the name field once the type is chosen (null: not looked at)
    const char* file;   // the file written
    int options;        // the option dialog of its format
  } cases[] = {
      {"proposed, ArcView", Order::kProposed, nullptr, kShp, "contours.shp", "contours.shp", CArcViewExportDlg::kId},
      {"proposed, MapInfo", Order::kProposed, nullptr, kMif, "contours.mif", "contours.mif", CMifParamDlg::kId},
      {"proposed, DXF", Order::kProposed, nullptr, kDxf, "contours.dxf", "contours.dxf", CDxfOutDlg::kId},
      {"proposed, generate", Order::kProposed, nullptr, kGen, "contours.gen", "contours.gen", CArcPntExportDlg::kId},
      {"typed, then ArcView", Order::kNameThenType, "roads", kShp, "roads.shp", "roads.shp", CArcViewExportDlg::kId},
      {"ArcView, then typed", Order::kTypeThenName, "rivers", kShp, nullptr, "rivers.shp", CArcViewExportDlg::kId},
      {"MapInfo, then typed", Order::kTypeThenName, "tracks", kMif, nullptr, "tracks.mif", CMifParamDlg::kId},
      {"typed, then DXF", Order::kNameThenType, "paths", kDxf, "paths.dxf", "paths.dxf", CDxfOutDlg::kId},
      {"generate, then typed", Order::kTypeThenName, "plain", kGen, nullptr, "plain.gen", CArcPntExportDlg::kId},
      // A typed extension of another of the dialog's types decides.
      {"ArcView, then other.dxf", Order::kTypeThenName, "other.dxf", kShp, nullptr, "other.dxf", CDxfOutDlg::kId},
      {"other2.mif, then DXF", Order::kNameThenType, "other2.mif", kDxf, "other2.dxf", "other2.dxf", CDxfOutDlg::kId},
      // One the desktop knows stays: ARC generate text in a .txt.
      {"ArcView, then notes.txt", Order::kTypeThenName, "notes.txt", kShp, nullptr, "notes.txt", CArcPntExportDlg::kId},
      // An unknown one is part of the name.
      {"ArcView, then a.b", Order::kTypeThenName, "a.b", kShp, nullptr, "a.b.shp", CArcViewExportDlg::kId},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each export proposes the scan's name.
    Doc().m_paths[CQznDoc::kPathVector].clear();
    std::string proposed, shown;
    const std::set<std::string> added = Run(cmd::kFileExportVector, [&](const SaveDialog& d) {
      proposed = d.Shown();
      if (c.order == Order::kNameThenType) d.Type(c.typed);
      d.Choose(c.type);
      shown = d.Shown();
      if (c.order == Order::kTypeThenName) d.Type(c.typed);
      d.Save();
    });
    EXPECT_EQ(user.questions, std::vector<std::string>{});
    EXPECT_EQ(proposed, "contours.gen");
    if (c.shown) {
      EXPECT_EQ(shown, c.shown);
    }
    EXPECT_EQ(user.options, std::vector<int>{c.options});
    // The file, with its own side files and nothing else.
    EXPECT_TRUE(added.count(c.file)) << "not written";
    for (const std::string& f : added) EXPECT_EQ(Stem(f), Stem(c.file)) << f;
    const std::string path = folder + "/" + c.file;
    const std::string ext = fs::path(c.file).extension().string();
    if (ext == ".shp") {
      const std::string ogr = Ogr(path);
      EXPECT_NE(ogr.find("using driver `ESRI Shapefile' successful"), std::string::npos) << ogr;
      EXPECT_NE(ogr.find("Feature Count: 2"), std::string::npos) << ogr;
    } else if (ext == ".mif") {
      const std::string ogr = Ogr(path);
      EXPECT_NE(ogr.find("using driver `MapInfo File' successful"), std::string::npos) << ogr;
    } else if (ext == ".dxf") {
      EXPECT_EQ(EzdxfLines(path), "2\n");
    } else {
      // ARC generate: an ID line, "x,y" vertices, END after each line and at the end.
      const std::string text = qzntest::ReadFileText(path);
      EXPECT_EQ(text.rfind("1", 0), 0u) << text;
      EXPECT_NE(text.find(","), std::string::npos) << text;
      EXPECT_NE(text.find("END\r\nEND"), std::string::npos) << text;
    }
  }
}

TEST_F(SaveTypes, TheQuestionAboutReplacingAFileIsAboutTheFileWritten) {
  const std::string old = folder + "/old.shp";
  qzntest::WriteFileText(old, "earlier");
  // The desktop asks in its own box; the user keeps the file and leaves.
  const std::set<std::string> added = Run(cmd::kFileExportVector, [](const SaveDialog& d) {
    d.Choose(kShp);
    d.Type("old");
    d.Save();
  });
  ASSERT_EQ(user.questions.size(), 1u) << "nothing asked";
  EXPECT_NE(user.questions[0].find("old.shp"), std::string::npos) << "asked: \"" << user.questions[0] << "\"";
  EXPECT_TRUE(added.empty()) << *added.begin();
  EXPECT_EQ(qzntest::ReadFileText(old), "earlier");
}

TEST_F(SaveTypes, SaveImageAsWritesTheTypeChosenInTheDialog) {
  QZN_REQUIRE_PYTHON_MODULES("PIL");
  struct Case {
    const char* what;
    const char* typed;
    int type;
    const char* shown;
    const char* file;
    const char* format;
  } cases[] = {
      {"proposed, PNG", nullptr, 1, "contours.png", "contours.png", "PNG 200 150\n"},
      {"JPEG, then typed", "photo", 2, nullptr, "photo.jpg", "JPEG 200 150\n"},
      {"PNG, then copy.tif", "copy.tif", 1, nullptr, "copy.tif", "TIFF 200 150\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string shown;
    const std::set<std::string> added = Run(cmd::kFileSaveImageAs, [&](const SaveDialog& d) {
      d.Choose(c.type);
      shown = d.Shown();
      if (c.typed) d.Type(c.typed);
      d.Save();
    });
    EXPECT_EQ(user.questions, std::vector<std::string>{});
    if (c.shown) {
      EXPECT_EQ(shown, c.shown);
    }
    EXPECT_EQ(added, std::set<std::string>{c.file});
    EXPECT_EQ(PillowFormat(folder + "/" + c.file), c.format);
    // The workspace goes by its new image.
    EXPECT_EQ(fs::path(Doc().m_paths[CQznDoc::kPathImage]).filename().string(), c.file);
  }
}

// 文件 > 保存世界文件: a typed extension is the one written, whatever it is
// (a PNG's .pgw, which GDAL reads beside it); a name without one takes the
// type chosen.
TEST_F(SaveTypes, SaveWorldFileWritesTheExtensionTyped) {
  QZN_REQUIRE_PROGRAM("gdal_translate");
  Doc().m_tfw.m_A = 2.0, Doc().m_tfw.m_E = -2.0, Doc().m_tfw.m_C = 1000.0, Doc().m_tfw.m_F = 5000.0;
  Doc().m_tfw.m_nTerms = 3;
  struct Case {
    const char* typed;
    int type;
    const char* file;
  } cases[] = {{"sheet.pgw", 0, "sheet.pgw"}, {"sheet.wld", 1, "sheet.wld"}, {"plain", 0, "plain.TFW"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    const std::set<std::string> added = Run(cmd::kFileSaveWorldFile, [&](const SaveDialog& d) {
      d.Choose(c.type);
      d.Type(c.typed);
      d.Save();
    });
    EXPECT_EQ(added, std::set<std::string>{c.file});
  }
  // GDAL reads the .pgw beside the scan made a PNG of that name (a new
  // file: replacing one, GDAL would delete its world file with it).
  std::string out;
  ASSERT_EQ(qzntest::RunCommand("gdal_translate -q -of PNG '" + folder + "/contours.tif' '" + folder +
                                    "/sheet.png' 2>&1 && gdalinfo '" + folder + "/sheet.png' 2>&1",
                                &out),
            0)
      << out;
  EXPECT_NE(out.find("sheet.pgw"), std::string::npos) << out;
  EXPECT_NE(out.find("Origin = (999.000000000000000,5001.000000000000000)"), std::string::npos) << out;
}

TEST_F(SaveTypes, ThreeDModelExportWritesTheTypeChosenInTheDialog) {
  QZN_REQUIRE_PROGRAM("admesh");
  host->scripted = true;
  Open3DTab();
  host->scripted = false;
  C3DFrame* f = Current3DFrame();
  ASSERT_NE(f, nullptr);
  const auto exportModel = [f] {
    wxCommandEvent e(wxEVT_MENU, WxId(cmd::k3DExportModel));
    e.SetEventObject(f);
    f->GetEventHandler()->ProcessEvent(e);
  };
  // The dialog proposes no name: the user types where the model goes.
  const std::set<std::string> stl = Run(exportModel, [&](const SaveDialog& d) {
    d.Choose(2);  // STL 文件 (*.stl)
    d.Type(folder + "/hill");
    d.Save();
  });
  EXPECT_EQ(stl, std::set<std::string>{"hill.stl"});
  std::string out;
  EXPECT_EQ(qzntest::RunCommand("admesh '" + folder + "/hill.stl' 2>&1", &out), 0) << out;
  EXPECT_NE(out.find("Number of facets"), std::string::npos) << out;
  // A typed extension of another of its types decides: XYZ text.
  const std::set<std::string> xyz = Run(exportModel, [&](const SaveDialog& d) {
    d.Choose(2);
    d.Type(folder + "/hill.xyz");
    d.Save();
  });
  EXPECT_EQ(xyz, std::set<std::string>{"hill.xyz"});
  double x = 0, y = 0, z = 0;
  EXPECT_EQ(std::sscanf(qzntest::ReadFileText(folder + "/hill.xyz").c_str(), "%lf %lf %lf", &x, &y, &z), 3);
  f->Close(true);
  Pump();
}

TEST(SaveTypesUnderOpenbox, TheTypeChosenDecides) {
  using namespace displaytest;
  QZN_REQUIRE_ORACLE(HaveTools({"Xvfb", "openbox"}), "Xvfb and openbox");
  RerunUnderOpenbox("SaveTypes.*");
}
