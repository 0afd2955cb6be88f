// No window of the program lies over a modal dialog. Every modal dialog the
// image tab can open with its overview on screen is checked as it comes up,
// whatever opened it: every command of the main window's menus that the tab
// enables, in each editing mode (the toolkit's modal-dialog hook sees each
// dialog open: the program's own, the message boxes, the desktop's file,
// print and page set-up dialogs), and the dialogs behind another dialog's
// answer (the vector export's option dialogs behind its file dialog, the
// DXF options' resolution dialog). Each dialog must lie above the overview
// in the X server's own stacking order, and no window of the program may
// lie over any part of it (its 确定 and 取消 included). The dialogs are shown
// by the real host, as a user meets them; each is answered 取消 (or 否, or
// 确定 where that is all it has) once checked.
//
// Run on the suite's display, without a window manager, and once more on a
// display of the test's own that openbox manages.
#include <algorithm>
#include <deque>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/filedlg.h>
#include <wx/modalhook.h>
#include <wx/utils.h>

// Before the X11 headers, whose macros (Status, None) it would meet.
#include "tests/ui/own_display.h"

#include "app/qzndoc.h"
#include "formats/vectorexport.h"
#include "formats/vectorimport.h"
#include "resources/commands.h"
#include "resources/menus.h"
#include "tests/ui/gui_test_util.h"
#include "ui/core/exportdlgs.h"
#include "ui/dialogs.h"
#include "ui/imagewindow.h"
#include "ui/mainframe.h"
#include "ui/wxtext.h"

#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#undef Status  // Xlib's type, the name of Child's report

using namespace qzn;
using guitest::Pump;
using guitest::PumpUntil;

namespace {

// ---- the X server's view ------------------------------------------------------------

::Display* XDisplay() { return wxGetX11Display(); }

// The top-level windows of the screen from the bottom of the stack to its
// top (under a window manager: the frames it put the windows in).
std::vector<Window> Stacking() {
  Window root = 0, parent = 0, *children = nullptr;
  unsigned n = 0;
  std::vector<Window> out;
  if (XQueryTree(XDisplay(), DefaultRootWindow(XDisplay()), &root, &parent, &children, &n))
    out.assign(children, children + n);
  if (children) XFree(children);
  return out;
}

// The window of the screen's stack that holds an X window (itself without a
// window manager, the frame round it under one).
Window TopOf(Window w) {
  const Window screen = DefaultRootWindow(XDisplay());
  for (;;) {
    Window root = 0, parent = 0, *children = nullptr;
    unsigned n = 0;
    if (!XQueryTree(XDisplay(), w, &root, &parent, &children, &n)) return 0;
    if (children) XFree(children);
    if (parent == screen || parent == 0) return w;
    w = parent;
  }
}

Window XidOf(GtkWidget* w) {
  GdkWindow* g = w && gtk_widget_get_realized(w) ? gtk_widget_get_window(w) : nullptr;
  return g ? gdk_x11_window_get_xid(g) : 0;
}

// A window of the stack on the screen: where it lies, and whether it is seen.
struct Placed {
  wxRect rect;
  bool viewable = false;
};
Placed PlacedOf(Window top) {
  XWindowAttributes a{};
  if (!top || !XGetWindowAttributes(XDisplay(), top, &a)) return {};
  return {wxRect(a.x, a.y, a.width + 2 * a.border_width, a.height + 2 * a.border_width), a.map_state == IsViewable};
}

bool WindowManagerRunning() {
  const Atom check = XInternAtom(XDisplay(), "_NET_SUPPORTING_WM_CHECK", True);
  if (check == 0) return false;
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  const bool has = XGetWindowProperty(XDisplay(), DefaultRootWindow(XDisplay()), check, 0, 1, False, XA_WINDOW, &type,
                                      &format, &count, &after, &data) == Success &&
                   count == 1;
  if (data) XFree(data);
  return has;
}

long DesktopCount() {
  const Atom number = XInternAtom(XDisplay(), "_NET_NUMBER_OF_DESKTOPS", False);
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  long n = -1;
  if (XGetWindowProperty(XDisplay(), DefaultRootWindow(XDisplay()), number, 0, 1, False, XA_CARDINAL, &type, &format,
                         &count, &after, &data) == Success &&
      count == 1)
    n = *reinterpret_cast<long*>(data);
  if (data) XFree(data);
  return n;
}

// Returns once the window manager has dealt with every request the program
// made before: it answers a change of the number of desktops after them.
void WindowManagerCaughtUp() {
  const long wanted = DesktopCount() == 1 ? 2 : 1;
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = DefaultRootWindow(XDisplay());
  e.xclient.message_type = XInternAtom(XDisplay(), "_NET_NUMBER_OF_DESKTOPS", False);
  e.xclient.format = 32;
  e.xclient.data.l[0] = wanted;
  XSendEvent(XDisplay(), DefaultRootWindow(XDisplay()), False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
  XSync(XDisplay(), False);
  for (int i = 0; i < 2000 && DesktopCount() != wanted; ++i) wxMilliSleep(2);
}

// Lets everything the program and the window manager were asked to do
// happen: the program's requests reach the server, the window manager acts
// on them, and the program answers what it was told (a window activated
// raises its tab's windows), twice over.
void Settle() {
  for (int round = 0; round < 3; ++round) {
    XSync(XDisplay(), False);
    Pump(10);
    if (WindowManagerRunning()) WindowManagerCaughtUp();
  }
  Pump(10);
}

// ---- the modal dialogs as they come -------------------------------------------------

// The program's own windows that GTK knows (dialogs of the desktop's
// included), shown and on screen.
std::vector<GtkWindow*> ShownGtkWindows() {
  std::vector<GtkWindow*> out;
  GList* all = gtk_window_list_toplevels();
  for (GList* l = all; l; l = l->next) {
    auto* w = GTK_WINDOW(l->data);
    if (gtk_widget_get_visible(GTK_WIDGET(w)) && gtk_widget_get_mapped(GTK_WIDGET(w))) out.push_back(w);
  }
  g_list_free(all);
  return out;
}

std::string TitleOf(GtkWindow* w) {
  const char* t = gtk_window_get_title(w);
  return t ? t : "(untitled)";
}

// What the test does with a dialog once it is checked.
struct Answer {
  std::string path;  // a file dialog takes this file
  int click = 0;     // a dialog of the program has this button pressed first
};

// Watches every modal dialog the program opens: checks it once it is on
// screen and settled, then answers it.
class DialogWatch : public wxModalDialogHook {
 public:
  explicit DialogWatch(COverviewFrame* overview) : m_overview(overview) { Register(); }
  ~DialogWatch() override { Unregister(); }

  std::deque<Answer> answers;        // for the dialogs to come, in turn; then 取消
  std::vector<std::string> checked;  // the titles of the dialogs checked

 protected:
  int Enter(wxDialog* d) override {
    // A file dialog enters twice, as itself and as the toolkit's dialog.
    if (m_open.insert(d).second) Look(2000);
    return wxID_NONE;
  }
  void Exit(wxDialog* d) override {
    m_open.erase(d);
    // Gone from the screen: its place may be taken by the next dialog's.
    const auto shown = ShownGtkWindows();
    std::erase_if(m_handled, [&](GtkWindow* w) { return std::find(shown.begin(), shown.end(), w) == shown.end(); });
  }

 private:
  // The toolkit's window of a GTK window, if it has one (not the desktop's
  // print and page set-up dialogs). The file dialog is none of the
  // toolkit's top-level windows: the hook saw it open.
  wxTopLevelWindow* WxWindowOf(GtkWindow* w) {
    for (wxDialog* d : m_open)
      if (d->GetHandle() == GTK_WIDGET(w)) return d;
    for (wxWindow* t : wxTopLevelWindows)
      if (t->GetHandle() == GTK_WIDGET(w)) return dynamic_cast<wxTopLevelWindow*>(t);
    return nullptr;
  }

  // The modal dialog on screen not dealt with yet; null while there is none.
  GtkWindow* Waiting() {
    for (GtkWindow* w : ShownGtkWindows())
      if (gtk_window_get_modal(w) && !m_handled.count(w)) return w;
    return nullptr;
  }

  void Look(int tries) {
    wxTheApp->CallAfter([this, tries] {
      GtkWindow* w = Waiting();
      if (!w) {
        if (tries > 0) {
          wxMilliSleep(5);
          Look(tries - 1);
        } else {
          ADD_FAILURE() << "a modal dialog was opened but never came on screen";
        }
        return;
      }
      m_handled.insert(w);
      Settle();
      Check(w);
      Respond(w);
    });
  }

  void Check(GtkWindow* dialog) {
    const std::string title = TitleOf(dialog);
    checked.push_back(title);
    SCOPED_TRACE("the dialog \"" + title + "\"");
    ASSERT_TRUE(m_overview && m_overview->IsShown()) << "the overview is not shown";
    const Window top = TopOf(XidOf(GTK_WIDGET(dialog)));
    const Window overview = TopOf(XidOf(m_overview->GetHandle()));
    ASSERT_TRUE(top && overview);
    const std::vector<Window> stack = Stacking();
    const auto at = [&](Window w) { return std::find(stack.begin(), stack.end(), w) - stack.begin(); };
    EXPECT_GT(at(top), at(overview)) << "the overview lies above the dialog";
    // No window of the program over any part of the dialog.
    const Placed placed = PlacedOf(top);
    for (GtkWindow* other : ShownGtkWindows()) {
      const Window o = TopOf(XidOf(GTK_WIDGET(other)));
      if (!o || o == top || at(o) < at(top)) continue;
      const Placed p = PlacedOf(o);
      EXPECT_FALSE(p.viewable && p.rect.Intersects(placed.rect))
          << "\"" << TitleOf(other) << "\" lies over it (" << p.rect.x << "," << p.rect.y << " " << p.rect.width << "x"
          << p.rect.height << " over " << placed.rect.x << "," << placed.rect.y << " " << placed.rect.width << "x"
          << placed.rect.height << ")";
    }
    if (wxTopLevelWindow* t = WxWindowOf(dialog)) guitest::Screenshot(*t, "modal-" + std::to_string(checked.size()));
  }

  void Respond(GtkWindow* dialog) {
    Answer a;
    if (!answers.empty()) {
      a = answers.front();
      answers.pop_front();
    }
    wxTopLevelWindow* t = WxWindowOf(dialog);
    if (auto* files = dynamic_cast<wxFileDialog*>(t)) {
      if (!a.path.empty()) {
        files->SetPath(U8(a.path));
        gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT);
      } else {
        files->EndModal(wxID_CANCEL);
      }
      return;
    }
    if (auto* model = dynamic_cast<CModelDialog*>(t)) {
      if (a.click) guitest::Click(*model, a.click);
      model->PressCancel();
      return;
    }
    if (auto* d = dynamic_cast<wxDialog*>(t)) {
      for (int id : {wxID_CANCEL, wxID_NO, wxID_OK, wxID_CLOSE})
        if (d->FindWindow(id)) return d->EndModal(id);
      return d->EndModal(wxID_CANCEL);
    }
    // The desktop's own (print, page set-up).
    if (GTK_IS_DIALOG(dialog))
      gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_CANCEL);
    else
      gtk_window_close(dialog);
  }

  COverviewFrame* m_overview;
  std::set<GtkWindow*> m_handled;
  std::set<wxDialog*> m_open;
};

class ModalDialogs : public guitest::DesktopTest {
 protected:
  void SetUp() override {
    // The program installs the writers and readers at start.
    previousExports = SetVectorExports(&exports);
    previousImports = SetVectorImports(&imports);
    window = OpenFromDialog(WriteScan("map.tif", 400, 300, viewtest::Kind::kGrey));
    ASSERT_NE(window, nullptr);
    CQznDoc& d = *window->View().Document();
    CChain* c = d.m_lines.NewChain();
    for (const CFPoint& p : {CFPoint(10, 10), CFPoint(200, 40), CFPoint(380, 280)}) c->AddPoint(p.x, p.y);
    c->m_fID = 1.0f;
    c->CalcBounds();
    d.m_points.AddPoint(150, 50, 5.0f, 7, 0);
    d.m_notes.AddNote(RECT{100, 60, 160, 75}, "河流");
    for (const auto& p : {CFPoint(0, 0), CFPoint(399, 0), CFPoint(399, 299), CFPoint(0, 299), CFPoint(200, 150)})
      *d.m_controlPts.AddNew() = CControlPt(p.x, p.y, 500000.0 + 2.0 * p.x, 4000000.0 - 2.0 * p.y);
    window->View().Refresh();
    ASSERT_TRUE(PumpUntil([&] { return window->OverviewFrame() && window->OverviewFrame()->IsShownOnScreen(); }));
    Settle();
    // From here on the dialogs as a user meets them.
    host->scripted = false;
  }
  void TearDown() override {
    host->scripted = true;
    SetVectorExports(previousExports);
    SetVectorImports(previousImports);
    guitest::DesktopTest::TearDown();
  }

  // Runs a command; the windows it left open that are not modal (a
  // preview, the help) are closed again.
  void Run(int id) {
    std::set<wxWindow*> before(wxTopLevelWindows.begin(), wxTopLevelWindows.end());
    MainFrame()->Dispatch(id);
    Pump(5);
    for (wxWindow* w : std::vector<wxWindow*>(wxTopLevelWindows.begin(), wxTopLevelWindows.end()))
      if (!before.count(w) && w->IsShown()) w->Close(true);
    Pump(5);
  }
  bool Enabled(int id) {
    const CommandHandler* h = window->Commands().Find(id);
    if (!h) h = MainFrame()->Commands().Find(id);
    return h && (!h->enabled || h->enabled());
  }

  CImageWindow* window = nullptr;
  CFormatExports exports;
  CFormatImports imports;
  IVectorExports* previousExports = nullptr;
  IVectorImports* previousImports = nullptr;
};

}  // namespace

TEST_F(ModalDialogs, NoWindowOfTheProgramLiesOverAModalDialog) {
  DialogWatch watch(window->OverviewFrame());
  // First the dialogs reached through another dialog's answer, while the
  // workspace is as it was made: the vector export's options behind its
  // file dialog, and the DXF options' 分辨率.
  struct Behind {
    const char* what;
    std::vector<Answer> answers;
    std::size_t dialogs;  // the file dialog, the options, and what they open
  };
  const std::string out = dir->file("out");
  const std::vector<Behind> behind = {
      {"DXF", {{out + ".dxf"}}, 2},        {"DXF, 分辨率", {{out + "2.dxf"}, {"", CDxfOutDlg::kResolution}}, 3},
      {"shapefile", {{out + ".shp"}}, 2},  {"MapInfo", {{out + ".mif"}}, 2},
      {"ARC points", {{out + ".pnt"}}, 2}, {"XYZ", {{out + ".xyz"}}, 2},
      {"SDL", {{out + ".sdl"}}, 2},        {"IGES", {{out + ".igs"}}, 2},
  };
  for (const Behind& b : behind) {
    SCOPED_TRACE(b.what);
    watch.answers.assign(b.answers.begin(), b.answers.end());
    const std::size_t before = watch.checked.size();
    Run(cmd::kFileExportVector);
    EXPECT_EQ(watch.checked.size() - before, b.dialogs);
  }
  // The editing modes, each with the commands it enables.
  const std::vector<int> modes = {0,
                                  cmd::kEditLineTool,
                                  cmd::kEditPointTool,
                                  cmd::kEditControlPointTool,
                                  cmd::kEditTextBlockTool,
                                  cmd::kEditNoteTool,
                                  cmd::kEditImageTool};
  // Not run: a new workspace (another tab), the overview's own switch, the
  // help book (no dialog), and the modes themselves.
  std::set<int> skip = {cmd::kFileNew, cmd::kViewOverview, cmd::kHelpTopics};
  skip.insert(modes.begin() + 1, modes.end());
  std::map<int, std::size_t> dialogsOf;  // command: the dialogs it opened
  std::set<int> ran;
  for (int mode : modes) {
    SCOPED_TRACE("mode " + std::to_string(mode));
    if (mode) Run(mode);
    for (const res::MenuItem& item : res::MainMenu()) {
      if (!item.id || skip.count(item.id) || ran.count(item.id) || !Enabled(item.id)) continue;
      SCOPED_TRACE(res::CommandText(item.id));
      ran.insert(item.id);
      const std::size_t before = watch.checked.size();
      Run(item.id);
      dialogsOf[item.id] = watch.checked.size() - before;
      // Still in the tab, its overview shown.
      ASSERT_EQ(MainFrame()->ActiveImageWindow(), window);
      ASSERT_TRUE(window->OverviewFrame() && window->OverviewFrame()->IsShown());
    }
    if (mode) Run(mode);
  }
  // The commands known to ask something all did.
  for (int id : {cmd::kFileOpen, cmd::kFileExportVector, cmd::kFilePrint, cmd::kFilePrintSetup, cmd::kFileClose,
                 cmd::kAppExit, cmd::kAppAbout, cmd::kVectorAutoVectorize, cmd::kVectorBatch, cmd::kEditDefineLayers})
    EXPECT_GE(dialogsOf[id], 1u) << res::CommandText(id);
  std::printf("%zu commands run, %zu modal dialogs checked\n", ran.size(), watch.checked.size());
}

TEST(ModalDialogsUnderOpenbox, NoWindowOfTheProgramLiesOverAModalDialog) {
  using namespace displaytest;
  QZN_REQUIRE_ORACLE(HaveTools({"Xvfb", "openbox"}), "Xvfb and openbox");
  RerunUnderOpenbox("ModalDialogs.NoWindowOfTheProgramLiesOverAModalDialog");
}
