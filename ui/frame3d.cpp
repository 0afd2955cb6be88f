/*
 * Hosts the single 3D terrain window as a tab of the main window, along with the commands that
 * open it or feed it. The constructor takes ownership of a loaded COpenGLDoc and builds the
 * window's menu and a C3DCanvas over that document. It also fills a command table whose handlers
 * mostly forward to the canvas's COpenGLView. OnMenu and OnUpdateUI route menu ids through that
 * table and let the main window have ids the table lacks. A file-level pointer records the open
 * frame: Open3DView refuses a second window while it is set, and Find3DView and
 * Forget3DDrapeSource reach the view through it.
 */
#include "ui/frame3d.h"

#include <memory>

#include <wx/bitmap.h>
#include <wx/clipbrd.h>
#include <wx/dataobj.h>
#include <wx/image.h>
#include <wx/menu.h>
#include <wx/sizer.h>

#include "app/qzndoc.h"
#include "model/helpers.h"
#include "platform/host.h"
#include "raster/imagefile.h"
#include "resources/commands.h"
#include "resources/menus.h"
#include "resources/messages_view3d.h"
#include "resources/messages_window.h"
#include "terrain/opengldoc.h"
#include "ui/app.h"
#include "ui/capture.h"
#include "ui/capturecommands.h"
#include "ui/core/commands3d.h"
#include "ui/core/openglview.h"
#include "ui/core/qznview.h"
#include "ui/dialogs3d.h"
#include "ui/glcanvas3d.h"
#include "ui/mainframe.h"
#include "ui/wxresources.h"
#include "ui/wxtext.h"

namespace qzn {

namespace {

// The open 3D window, set by the constructor and cleared by the destructor; null means none is
// open, which is what lets Open3DView accept a new file.
C3DFrame* g_frame3d = nullptr;

}  // namespace

// ---- the window -------------------------------------------------------------------------

C3DFrame::C3DFrame(wxMDIParentFrame* parent, std::unique_ptr<COpenGLDoc> doc)
    : CTabFrame<wxMDIChildFrame>(parent, wxID_ANY, U8(res::text::k3DViewTitle)), m_doc(std::move(doc)) {
  g_frame3d = this;
  SetMenuBar(BuildMenuBar(res::View3DMenu()));
  SetAcceleratorTable(MenuAccelerators(res::View3DMenu()));
  m_canvas = new C3DCanvas(this, m_doc.get());
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  sizer->Add(m_canvas, 1, wxEXPAND);
  SetSizer(sizer);

  // These lambdas hold a reference to the view owned by the canvas, so they may run only while the
  // canvas exists; the destructor destroys the canvas before the command table goes.
  COpenGLView& v = m_canvas->View();
  CCommandTable& t = m_commands;
  t.Add(cmd::k3DSettings, [&v] { v.On3DSettings(); });
  t.Add(cmd::k3DScale, [&v] { v.OnScale(); });
  t.Add(cmd::k3DAnimate, [&v] { v.OnAnimate(); });
  t.Add(cmd::k3DLookDown, [&v] { v.OnViewDown(); });
  t.Add(cmd::k3DLookUp, [&v] { v.OnViewUp(); });
  t.Add(cmd::k3DTurnLeft, [&v] { v.OnViewLeft(); });
  t.Add(cmd::k3DTurnRight, [&v] { v.OnViewRight(); });
  t.Add(cmd::kViewZoomIn, [&v] { v.OnViewZoomIn(); });
  t.Add(cmd::kViewZoomOut, [&v] { v.OnViewZoomOut(); });
  t.Add(cmd::kEditCopy, [this] { OnEditCopy(); });
  t.Add(cmd::kEditCut, [this] { OnEditCopy(); });
  t.Add(cmd::k3DSaveWindow, [this] { OnSaveWindow(); });
  t.Add(cmd::kFilePrintWindow, [this] { PrintWindowCommand(m_canvas); });
  // Print screen carries a second lambda, the enabling test that OnUpdateUI reports to the menu; a
  // handler added without one is shown enabled.
  t.Add(
      cmd::kFilePrintScreen, [] { PrintScreenCommand(); }, [] { return ScreenCanBeRead(); });
  t.Add(cmd::k3DExportModel, [&v] { v.OnExportModel(); });
  t.Add(cmd::kFileClose, [this] { Close(); });

  // Only ids from kWxFirstCommand to kWxLastCommand reach OnMenu and OnUpdateUI; that range holds
  // the main window's commands too, which is why both handlers pass on ids they do not know.
  Bind(wxEVT_MENU, &C3DFrame::OnMenu, this, kWxFirstCommand, kWxLastCommand);
  Bind(wxEVT_UPDATE_UI, &C3DFrame::OnUpdateUI, this, kWxFirstCommand, kWxLastCommand);
  Bind(wxEVT_ACTIVATE, &C3DFrame::OnActivate, this);
  // The tab itself takes the focus when a menu of its own closes; the keys
  // belong to the canvas, as an image's belong to the image.
  Bind(wxEVT_SET_FOCUS, [this](wxFocusEvent& e) {
    if (m_canvas)
      m_canvas->SetFocus();
    else
      e.Skip();
  });
}

C3DFrame::~C3DFrame() {
  // The pointer is cleared only if it still names this frame.
  if (g_frame3d == this) g_frame3d = nullptr;
  // The canvas reads the document: it goes first.
  DestroyChildren();
}

void C3DFrame::OnMenu(wxCommandEvent& e) {
  // The table is keyed by command ids, so the wx menu id is mapped back first.
  const int id = CommandOfWxId(e.GetId());
  if (!m_commands.Find(id)) return e.Skip();  // the main window's (its accelerators still work here)
  m_commands.Run(id);
}

void C3DFrame::OnUpdateUI(wxUpdateUIEvent& e) {
  const CommandHandler* h = m_commands.Find(CommandOfWxId(e.GetId()));
  if (!h) {
    // Items of the 3D menu without a handler here are disabled; the main
    // window enables its own.
    for (const res::MenuItem& item : res::View3DMenu())
      if (item.id && WxId(item.id) == e.GetId()) return e.Enable(false);
    return e.Skip();
  }
  // A handler without an enabling test is enabled; one with a test is enabled only while the test
  // returns true.
  e.Enable(!h->enabled || h->enabled());
}

void C3DFrame::OnActivate(wxActivateEvent& e) {
  // The image views' overviews belong to their tabs; the coordinate pane
  // shows the point last picked here.
  if (e.GetActive())
    if (CMainFrame* f = MainFrame()) f->OnTabShown(nullptr, m_canvas->PickedText());
  // Only activation updates the main window, but the event is skipped either way so wx's own
  // activation handling still runs.
  e.Skip();
}

bool C3DFrame::CapturePicture(C3DPicture& picture) {
  if (m_canvas->Capture(picture)) return true;
  // The user is told here, so callers only return on false.
  AfxMessageBox(res::text::kCaptureFailed, MB_OK | MB_ICONEXCLAMATION);
  return false;
}

void C3DFrame::OnEditCopy() {
  CWaitCapture wait;
  C3DPicture picture;
  if (!CapturePicture(picture)) return;
  // The image wraps the picture's bytes as static data and does not free them; the Copy below
  // gives the bitmap its own pixels before picture goes out of scope.
  wxImage image(picture.width, picture.height, picture.rgb.data(), true);
  // If the clipboard cannot be opened, the copy is dropped without a message, unlike a failed
  // capture.
  if (!wxTheClipboard->Open()) return;
  wxTheClipboard->Clear();
  wxTheClipboard->SetData(new wxBitmapDataObject(wxBitmap(image.Copy())));
  wxTheClipboard->Close();
}

void C3DFrame::OnSaveWindow() {
  C3DPicture picture;
  if (!CapturePicture(picture)) return;
  // FreeDib releases the DIB however the function returns, including when the file dialog yields
  // no path.
  std::unique_ptr<CDib, void (*)(HDIB)> dib(MakeRgbDib(picture.width, picture.height, picture.rgb.data()), FreeDib);
  if (!dib) {
    AfxMessageBox(res::text::kCaptureFailed, MB_OK | MB_ICONEXCLAMATION);
    return;
  }
  FileDialogRequest r;
  r.kind = FileDialogKind::save;
  r.defaultExtension = res::text::kSaveWindowExtension;
  r.flags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT;
  r.filter = res::text::kSaveWindowFilter;
  const std::string path = AskFilePath(r);
  if (path.empty()) return;
  SaveDibAsBmp(dib.get(), path);  // says itself what went wrong
}

// ---- opening ------------------------------------------------------------------------------

int Open3DView(const std::string& path) {
  if (path.empty()) return 0;
  // Checked before the document is loaded, so a refused second file is never read.
  if (g_frame3d) {
    AfxMessageBox(res::text::kOneViewer3D, MB_OK | MB_ICONEXCLAMATION);
    return 0;
  }
  CMainFrame* parent = MainFrame();
  if (!parent) return 0;
  auto doc = std::make_unique<COpenGLDoc>();
  {
    CWaitCapture wait;
    // The inner scope ends the wait capture once loading finishes, before the window is built; on
    // failure the document is freed on return.
    if (!doc->OnOpenDocument(path)) return 0;  // the document has said why
  }
  // The frame takes the document and registers itself in g_frame3d.
  auto* frame = new C3DFrame(parent, std::move(doc));
  frame->Show();
  parent->ShowNewTab(frame);
  frame->Layout();
  // The canvas takes the focus last so keys go to it from the start.
  frame->Canvas()->SetFocus();
  return 1;
}

C3DFrame* Current3DFrame() { return g_frame3d; }

COpenGLView* Find3DView() { return g_frame3d ? &g_frame3d->Canvas()->View() : nullptr; }

void Forget3DDrapeSource(const CQznDoc* doc) {
  if (COpenGLView* v = Find3DView()) v->ForgetDrapeSource(doc);
}

// ---- commands -------------------------------------------------------------------------------

namespace {

// Builds a fresh host for each command run; its callbacks send dialogs to the main window and
// route the 3D open and find calls back to this file.
C3DCommandHost CommandHost() {
  C3DCommandHost h;
  h.runDialog = [](CDialogModel& m) { return RunDialogModal(MainFrame(), m); };
  h.open3DView = [](const std::string& path) { return Open3DView(path); };
  h.find3DView = [] { return Find3DView(); };
  return h;
}

void Open3DFile() {
  FileDialogRequest r;
  r.kind = FileDialogKind::open;
  r.flags = OFN_FILEMUSTEXIST | OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT;
  r.filter = res::text::kOpen3DFilter;
  const std::string path = AskFilePath(r);
  // Open3DView reports its own failures, so its result is not needed here.
  if (!path.empty()) Open3DView(path);
}

}  // namespace

void Register3DCommands(CDesktop& d) {
  // Added on every call, into the table of that desktop's frame.
  d.frame->Commands().Add(cmd::kFileOpen3D, [] { Open3DFile(); });
  // The static flag lets the view-command registrar below be added only on the first call, however
  // many desktops register.
  static bool viewCommands = false;
  if (viewCommands) return;
  viewCommands = true;
  // The registrar runs for each image view and captures that view by reference; every handler and
  // test checks Document() again, since a view may have none.
  AddViewCommandRegistrar([](CCommandTable& t, CQznView& v) {
    t.Add(
        cmd::kFile3DGrid,
        [&v] {
          if (v.Document()) CreateGridFile(*v.Document(), CommandHost());
        },
        [&v] { return v.Document() && HasShownLinesOrPoints(*v.Document()); });
    t.Add(
        cmd::kFile3DDem,
        [&v] {
          if (v.Document()) CreateDemFile(*v.Document(), CommandHost());
        },
        [&v] { return v.Document() && HasShownLinesOrPoints(*v.Document()); });
    // Enabled while a 3D window is open; the command itself says so when
    // the window closed since.
    t.Add(
        cmd::kFile3DOverlay,
        [&v] {
          // The drape uses the view's rubber band and visible rectangle as they stand when the
          // command runs.
          if (v.Document()) DrapeImage(*v.Document(), v.rubberBand, v.visibleRect, CommandHost());
        },
        [&v] { return v.Document() && CanDrapeImage(*v.Document(), CommandHost()); });
  });
}

}  // namespace qzn
