/*
 * CImageWindow is the window behind one image tab. It owns the CQznView, turns mouse, key, char,
 * scroll and menu events into the view's calls, and implements the view's window interface.
 * Painting goes through a cache: Recompose builds a whole-client bitmap of base pixels plus
 * overlays, RecomposeRects rebuilds only the rectangles queued by InvalidateRect, and PaintRect
 * blits the cache, inverting feedback shapes over a copy only where they meet. m_cacheImage
 * mirrors the bitmap's pixels so inversion never reads the bitmap back. The window also owns a
 * floating COverviewFrame and the modeless windows adopted for its tab, hiding and showing them
 * with the tab.
 */
#include "ui/imagewindow.h"

#include <algorithm>
#include <cstring>
#include <filesystem>

#include <wx/dcbuffer.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/image.h>
#include <wx/menu.h>
#include <wx/mdi.h>
#include <wx/toplevel.h>
#include <wx/utils.h>

#include "app/qzndoc.h"
#include "resources/commands.h"
#include "resources/messages_model.h"
#include "resources/messages_window.h"
#include "resources/strings.h"
#include "ui/capturecommands.h"
#include "ui/edittools.h"
#include "ui/mainframe.h"
#include "ui/menukeys.h"
#include "ui/stacking.h"
#include "ui/wxcanvas.h"
#include "ui/wxresources.h"
#include "ui/wxtext.h"

namespace qzn {

namespace text = res::text;

namespace {

// What shows round the display where the window is larger than the image
// at its aspect.
const wxColour kBackground(128, 128, 128);

// A function-local static, so the list exists on first use whatever order static initialisation
// takes.
std::vector<ViewCommandRegistrar>& Registrars() {
  static std::vector<ViewCommandRegistrar> r;
  return r;
}

// Only Shift, Control and the left button's state are reported to the view.
unsigned MouseFlags(const wxMouseEvent& e) {
  unsigned f = 0;
  if (e.ShiftDown()) f |= kMkShift;
  if (e.ControlDown()) f |= kMkControl;
  if (e.LeftIsDown()) f |= kMkLButton;
  return f;
}

}  // namespace

std::string DocumentTitle(const CQznDoc& doc) {
  const std::string& path = doc.GetPathName();
  // Only the file-name part is used: a path ending in "maps/site.tif" gives "site.tif".
  return path.empty() ? std::string(text::kUntitled) : std::filesystem::path(path).filename().string();
}

namespace {

// Passes drawing on and counts the calls that put pixels down.
class CountingCanvas : public CShiftedCanvas {
 public:
  // With offset 0,0 coordinates pass through unchanged; the class only adds the count, which
  // Recompose uses to learn whether any overlay touched the bitmap.
  explicit CountingCanvas(CCanvas& to) : CShiftedCanvas(to, 0, 0) {}
  int drawn = 0;
  void LineTo(int x, int y) override {
    ++drawn;
    CShiftedCanvas::LineTo(x, y);
  }
  void Polyline(const POINT* p, int n) override {
    ++drawn;
    CShiftedCanvas::Polyline(p, n);
  }
  void Polygon(const POINT* p, int n) override {
    ++drawn;
    CShiftedCanvas::Polygon(p, n);
  }
  void Rectangle(int l, int t, int r, int b) override {
    ++drawn;
    CShiftedCanvas::Rectangle(l, t, r, b);
  }
  void Ellipse(int l, int t, int r, int b) override {
    ++drawn;
    CShiftedCanvas::Ellipse(l, t, r, b);
  }
  void SetPixel(int x, int y, COLORREF c) override {
    ++drawn;
    CShiftedCanvas::SetPixel(x, y, c);
  }
  void TextOut(int x, int y, const std::string& t) override {
    ++drawn;
    CShiftedCanvas::TextOut(x, y, t);
  }
  void TextInBox(const CTextBox& box, const std::string& t) override {
    ++drawn;
    CShiftedCanvas::TextInBox(box, t);
  }
  using CCanvas::Polygon;
  using CCanvas::Polyline;
};

// RECT's right and bottom are exclusive: {10, 20, 30, 25} gives a 20 by 5 rectangle at (10, 20).
wxRect ToWx(const RECT& r) { return wxRect(r.left, r.top, r.right - r.left, r.bottom - r.top); }

// Where the overview goes: its frame's bottom-right corner two pixels inside
// the tabs' area (both in screen pixels), and never above or left of it.
wxPoint OverviewPosition(const wxRect& tabs, const wxSize& overview) {
  constexpr int kInside = 2;
  // Example: tabs at x 0 and 800 wide (GetRight 799), overview 150 wide: x = 799 + 1 - 2 - 150 =
  // 648, so its right edge is pixel 797. An overview wider than the tabs is clamped to tabs.x.
  return wxPoint(std::max(tabs.x, tabs.GetRight() + 1 - kInside - overview.x),
                 std::max(tabs.y, tabs.GetBottom() + 1 - kInside - overview.y));
}

}  // namespace

CImageWindow* ImageWindowOf(wxWindow* tab) {
  // Only the tab's direct children are searched; the first CImageWindow found is returned.
  if (!tab) return nullptr;
  for (wxWindow* w : tab->GetChildren())
    if (auto* image = dynamic_cast<CImageWindow*>(w)) return image;
  return nullptr;
}

// A view built before this call does not get the registrar; only tables filled later do.
void AddViewCommandRegistrar(ViewCommandRegistrar registrar) { Registrars().push_back(std::move(registrar)); }

void RegisterViewCommands(CCommandTable& t, CQznView& v) {
  t.Add(cmd::kViewZoomIn, [&v] { v.OnViewZoomIn(); });
  t.Add(cmd::kViewZoomOut, [&v] { v.OnViewZoomOut(); });
  t.Add(cmd::kViewFullView, [&v] { v.OnViewFullView(); });
  t.Add(cmd::kViewPreviousView, [&v] { v.OnViewPreviousView(); });
  t.Add(
      cmd::kEditUndo,
      [&v] {
        // Undo goes to the current tool; with no tool the command is disabled and does nothing.
        if (v.Tool()) v.Tool()->Undo();
      },
      [&v] { return v.Tool() && v.Tool()->CanUndo(); });
  // Registered commands are added after the built-in ones, in the order their registrars were
  // added.
  for (const ViewCommandRegistrar& r : Registrars()) r(t, v);
}

// ---- CImageWindow ------------------------------------------------------------

CImageWindow::CImageWindow(wxWindow* parent, CQznDoc* doc)
    : CKeysWindow<wxWindow>(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                            wxHSCROLL | wxVSCROLL | wxWANTS_CHARS | wxBORDER_NONE) {
  // The paint handler writes every pixel itself, so no background erase is wanted.
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  // The view is given this window, through which it calls back into the IViewWindow methods.
  m_view = std::make_unique<CQznView>(doc, this);
  RegisterCaptureCommands(m_commands, this);
  RegisterViewCommands(m_commands, *m_view);
  // The overview command toggles the frame, is enabled only once the frame exists
  // (SetOverviewShown makes it on a show), and is checked while it is shown.
  m_commands.Add(
      cmd::kViewOverview, [this] { ShowOverview(!(m_overviewFrame && m_overviewFrame->IsShown())); },
      [this] { return m_overviewFrame != nullptr; }, [this] { return m_overviewFrame && m_overviewFrame->IsShown(); });
  Bind(wxEVT_PAINT, &CImageWindow::OnPaint, this);
  Bind(wxEVT_SIZE, &CImageWindow::OnSize, this);
  for (auto type : {wxEVT_LEFT_DOWN, wxEVT_LEFT_UP, wxEVT_LEFT_DCLICK, wxEVT_MOTION, wxEVT_RIGHT_DOWN})
    Bind(type, &CImageWindow::OnMouse, this);
  Bind(wxEVT_MOUSE_CAPTURE_LOST, &CImageWindow::OnCaptureLost, this);
  Bind(wxEVT_KEY_DOWN, &CImageWindow::OnKeyDown, this);
  Bind(wxEVT_CHAR, &CImageWindow::OnChar, this);
  Bind(wxEVT_SCROLLWIN_TOP, &CImageWindow::OnScroll, this);
  Bind(wxEVT_SCROLLWIN_BOTTOM, &CImageWindow::OnScroll, this);
  Bind(wxEVT_SCROLLWIN_LINEUP, &CImageWindow::OnScroll, this);
  Bind(wxEVT_SCROLLWIN_LINEDOWN, &CImageWindow::OnScroll, this);
  Bind(wxEVT_SCROLLWIN_PAGEUP, &CImageWindow::OnScroll, this);
  Bind(wxEVT_SCROLLWIN_PAGEDOWN, &CImageWindow::OnScroll, this);
  Bind(wxEVT_SCROLLWIN_THUMBRELEASE, &CImageWindow::OnScroll, this);
  Bind(wxEVT_MENU, &CImageWindow::OnMenu, this);
}

CImageWindow::~CImageWindow() {
  // The mouse is let go before the window goes, so it is not destroyed while holding capture.
  if (HasCapture()) wxWindow::ReleaseMouse();
  // The overview's parent is the main frame when there is one, so it is not destroyed with this
  // window and must be destroyed here.
  if (m_overviewFrame) m_overviewFrame->Destroy();
  m_overviewFrame = nullptr;
  // The view goes last, after capture and the overview are let go.
  m_view.reset();
}

SIZE CImageWindow::GetClientSize() const {
  const wxSize s = wxWindow::GetClientSize();
  return SIZE{s.x, s.y};
}

void CImageWindow::InvalidateAll() {
  // The next paint rebuilds the whole cache; false skips erasing the background.
  m_dirty = true;
  Refresh(false);
}

void CImageWindow::InvalidateStrips(const std::vector<RECT>& strips) {
  // Only the screen is refreshed and the cache stays: these strips are repainted by inverting
  // feedback shapes over unchanged cached pixels.
  for (const RECT& r : strips) RefreshRect(ToWx(r), false);
}

void CImageWindow::SetScrollBars(int hRange, int hPos, int vRange, int vPos) {
  const CQznView& v = *m_view;
  // The unit is clamped to 1 so the division below cannot be by zero; a 640-pixel visible width
  // with unit 16 gives a thumb of 40.
  const int unit = std::max(v.scrollUnit, 1);
  m_hThumb = std::max(1, RectWidth(v.visibleRect) / unit);
  m_vThumb = std::max(1, RectHeight(v.visibleRect) / unit);
  // The thumb is the visible part: a bar showing the whole width is full.
  SetScrollbar(wxHORIZONTAL, hPos, m_hThumb, std::max(hRange, m_hThumb));
  SetScrollbar(wxVERTICAL, vPos, m_vThumb, std::max(vRange, m_vThumb));
}

void CImageWindow::CaptureMouse() {
  // wx keeps a stack of captures, so capturing only once keeps one ReleaseMouse enough.
  if (!HasCapture()) wxWindow::CaptureMouse();
}

void CImageWindow::ReleaseMouse() {
  if (HasCapture()) wxWindow::ReleaseMouse();
}

void CImageWindow::ShowContextMenu(const std::vector<ContextMenuItem>& items, POINT client) {
  // PopupMenu returns once the menu closes, so the menu can be freed on leaving.
  std::unique_ptr<wxMenu> menu(BuildPopupMenu(items));
  PopupMenu(menu.get(), client.x, client.y);
}

void CImageWindow::SetStatusText(const std::string& utf8) {
  if (CMainFrame* f = MainFrame()) f->SetMessageText(utf8);
}

void CImageWindow::OnMenu(wxCommandEvent& e) {
  // Context-menu choices are menu commands of the view.
  CMainFrame* f = MainFrame();
  // An id the main frame does not handle goes on up the event chain.
  if (!f || !f->Dispatch(CommandOfWxId(e.GetId()))) e.Skip();
}

void CImageWindow::ComposeBase(std::uint8_t* dst, std::int64_t stride, const wxRect& r) const {
  const RgbBitmap& disp = m_view->DisplayBitmap();
  const bool showImage = m_view->flags.image && !disp.empty();
  // The display area: the image, or white under the overlays when the
  // image is switched off or there is none.
  const int areaW = std::clamp<int>(showImage ? disp.width : m_view->clientSize.cx, 0, m_cacheW);
  const int areaH = std::clamp<int>(showImage ? disp.height : m_view->clientSize.cy, 0, m_cacheH);
  for (int y = r.y; y < r.y + r.height; ++y) {
    std::uint8_t* row = dst + std::int64_t{y - r.y} * stride;
    // Pixels of this row inside the area: r.x 100, width 50, areaW 120 gives 20 image pixels and
    // 30 grey ones.
    const int inside = y < areaH ? std::clamp(areaW - r.x, 0, r.width) : 0;
    if (inside > 0) {
      if (showImage)
        std::memcpy(row, disp.rgb.data() + (std::size_t(y) * disp.width + r.x) * 3, std::size_t(inside) * 3);
      else
        std::memset(row, 255, std::size_t(inside) * 3);
    }
    // One memset value serves all three channels because the background's red, green and blue are
    // equal.
    std::memset(row + std::size_t(inside) * 3, kBackground.Red(), std::size_t(r.width - inside) * 3);
  }
}

void CImageWindow::Recompose() {
  const wxSize size = wxWindow::GetClientSize();
  // At least 1 so a minimised window still gets a valid image and bitmap.
  m_cacheW = std::max(size.x, 1);
  m_cacheH = std::max(size.y, 1);
  // The whole cache is rebuilt, so queued rectangles have nothing left to do.
  m_dirtyRects.clear();
  // The image is not cleared: ComposeBase writes every pixel.
  wxImage img(m_cacheW, m_cacheH, false);
  ComposeBase(img.GetData(), std::int64_t{m_cacheW} * 3, wxRect(0, 0, m_cacheW, m_cacheH));
  m_cache = wxBitmap(img);
  bool drew = false;
  {
    // The scope ends the memory DC, deselecting the bitmap before it is read back below.
    wxMemoryDC dc(m_cache);
    CWxCanvas wx(dc);
    CountingCanvas canvas(wx);
    m_view->DrawOverlays(canvas, RECT{0, 0, m_cacheW, m_cacheH});
    drew = canvas.drawn > 0;
  }
  // The pixels the feedback layer inverts: read back only when overlays
  // were drawn over the image.
  m_cacheImage = drew ? m_cache.ConvertToImage() : img;
  m_dirty = false;
  // The overview is refreshed only after the cache is complete.
  m_view->RefreshOverview();
}

bool CImageWindow::FeedbackMeets(const wxRect& r) const {
  std::vector<RECT> strips;
  // The strips of every feedback shape; any that meets r means the slow, inverting path.
  for (const auto& [slot, shape] : m_view->Feedback().Shapes()) CFeedbackLayer::Strips(shape, strips);
  for (const RECT& s : strips)
    if (ToWx(s).Intersects(r)) return true;
  return false;
}

void CImageWindow::PaintRect(wxDC& dc, const wxRect& area) {
  // Parts of the update region outside the cache are not painted.
  const wxRect r = area.Intersect(wxRect(0, 0, m_cacheW, m_cacheH));
  if (r.IsEmpty()) return;
  // No feedback here: the cached bitmap is copied as it stands.
  if (!FeedbackMeets(r)) {
    wxMemoryDC src(m_cache);
    dc.Blit(r.x, r.y, r.width, r.height, &src, r.x, r.y);
    return;
  }
  // The cached pixels of the strip with the feedback shapes inverted over
  // them; the cache itself never changes.
  wxImage patch(r.width, r.height, false);
  std::uint8_t* p = patch.GetData();
  // Rows come from m_cacheImage, whose stride is m_cacheW * 3 bytes.
  for (int y = 0; y < r.height; ++y)
    std::memcpy(p + std::size_t(y) * r.width * 3, m_cacheImage.GetData() + (std::size_t(r.y + y) * m_cacheW + r.x) * 3,
                std::size_t(r.width) * 3);
  // The rectangle is in client coordinates (exclusive right and bottom), telling Invert where the
  // patch lies.
  m_view->Feedback().Invert(p, std::int64_t{r.width} * 3, RECT{r.x, r.y, r.GetRight() + 1, r.GetBottom() + 1});
  dc.DrawBitmap(wxBitmap(patch), r.x, r.y);
}

void CImageWindow::RecomposeRects() {
  std::vector<wxRect> rects;
  // The swap leaves the member empty, so rectangles queued while this runs wait for the next
  // paint.
  rects.swap(m_dirtyRects);
  const wxRect all(0, 0, m_cacheW, m_cacheH);
  for (wxRect r : rects) {
    // A rectangle queued before a resize may reach past the cache and is cut to it.
    r.Intersect(all);
    if (r.IsEmpty()) continue;
    wxImage base(r.width, r.height, false);
    ComposeBase(base.GetData(), std::int64_t{r.width} * 3, r);
    {
      wxMemoryDC dc(m_cache);
      dc.DrawBitmap(wxBitmap(base), r.x, r.y);
      // The clip keeps overlays drawn for this rectangle from touching the rest of the cache.
      dc.SetClippingRegion(r);
      CWxCanvas canvas(dc);
      m_view->DrawOverlays(canvas, RECT{r.x, r.y, r.GetRight() + 1, r.GetBottom() + 1});
    }
    // The cached pixels the feedback layer inverts follow the bitmap.
    const wxImage part = m_cache.GetSubBitmap(r).ConvertToImage();
    for (int y = 0; y < r.height; ++y)
      std::memcpy(m_cacheImage.GetData() + (std::size_t(r.y + y) * m_cacheW + r.x) * 3,
                  part.GetData() + std::size_t(y) * r.width * 3, std::size_t(r.width) * 3);
  }
}

void CImageWindow::InvalidateRect(const RECT& client) {
  const wxRect r(client.left, client.top, client.right - client.left, client.bottom - client.top);
  if (r.IsEmpty()) return;
  // While a full rebuild is pending, queuing is pointless: Recompose clears the list.
  if (!m_dirty) m_dirtyRects.push_back(r);
  RefreshRect(r, false);
}

bool CImageWindow::RunDialog(ToolDialog& dialog) { return RunToolDialog(this, dialog); }

std::unique_ptr<INoteDialog> CImageWindow::CreateNoteDialog() { return qzn::CreateNoteDialog(this); }

bool CImageWindow::IsEscapeDown() const { return wxGetKeyState(WXK_ESCAPE); }

void CImageWindow::OnPaint(wxPaintEvent&) {
  wxPaintDC dc(this);
  const wxSize size = wxWindow::GetClientSize();
  // A full rebuild when marked dirty or when the client size differs from the cache's.
  if (m_dirty || size.x != m_cacheW || size.y != m_cacheH) Recompose();
  // Rectangles queued since the last rebuild are redrawn into the cache before anything is painted
  // from it.
  if (!m_dirtyRects.empty()) RecomposeRects();
  // Only the update region is painted, rectangle by rectangle.
  for (wxRegionIterator it(GetUpdateRegion()); it; ++it) PaintRect(dc, it.GetRect());
}

wxImage CImageWindow::Snapshot() {
  if (m_dirty) Recompose();
  if (!m_dirtyRects.empty()) RecomposeRects();
  wxImage img(m_cacheW, m_cacheH, false);
  // The cache is brought up to date as a paint would; the feedback shapes are then inverted over a
  // full copy, leaving the cache unchanged.
  std::memcpy(img.GetData(), m_cacheImage.GetData(), std::size_t(m_cacheW) * m_cacheH * 3);
  m_view->Feedback().Invert(img.GetData(), std::int64_t{m_cacheW} * 3, RECT{0, 0, m_cacheW, m_cacheH});
  return img;
}

void CImageWindow::OnSize(wxSizeEvent& e) {
  const wxSize s = wxWindow::GetClientSize();
  // A tab cannot be sized to the image: the view fits what it shows to the
  // page (docs/gui.md).
  m_view->OnSize(s.x, s.y);
  m_dirty = true;
  Refresh(false);
  // Skipped so the base class's own size handling also runs.
  e.Skip();
}

void CImageWindow::TakeFocus() {
  // The top-level window is raised only when not active, as when the overview frame had the keys.
  if (auto* top = dynamic_cast<wxTopLevelWindow*>(wxGetTopLevelParent(this)); top && !top->IsActive()) top->Raise();
  SetFocus();
}

void CImageWindow::UpdateCursor() {
  const int id = m_view->CursorId();
  // The cursor is set only on a change; m_cursorId starts at -1, so the first call always sets it,
  // and id 0 gives the default cursor.
  if (id == m_cursorId) return;
  m_cursorId = id;
  SetCursor(id ? MakeCursor(id) : wxNullCursor);
}

void CImageWindow::OnMouse(wxMouseEvent& e) {
  const POINT p{e.GetX(), e.GetY()};
  const unsigned f = MouseFlags(e);
  const wxEventType t = e.GetEventType();
  if (t == wxEVT_LEFT_DOWN) {
    // A left click takes the focus so the keys then reach the view.
    SetFocus();
    m_view->OnLButtonDown(f, p);
  } else if (t == wxEVT_LEFT_UP) {
    m_view->OnLButtonUp(f, p);
  } else if (t == wxEVT_LEFT_DCLICK) {
    m_view->OnLButtonDblClk(f, p);
  } else if (t == wxEVT_MOTION) {
    m_view->OnMouseMove(f, p);
    // The coordinate text is formatted after the view has handled the move.
    m_pointer = FormatCoordinates(g_cursorX, g_cursorY);
    if (CMainFrame* frame = MainFrame()) frame->SetCoordinateText(m_pointer);
  } else if (t == wxEVT_RIGHT_DOWN) {
    m_view->OnRButtonDown(f, p);
  }
  // Runs after every mouse event, because the view's cursor may change with any of them.
  UpdateCursor();
}

void CImageWindow::OnCaptureLost(wxMouseCaptureLostEvent&) { m_view->OnCaptureLost(); }

void CImageWindow::OnKeyDown(wxKeyEvent& e) {
  ViewKey k = ViewKey::kOther;
  switch (e.GetKeyCode()) {
    case WXK_PAGEUP: k = ViewKey::kPageUp; break;
    case WXK_PAGEDOWN: k = ViewKey::kPageDown; break;
    case WXK_UP: k = ViewKey::kUp; break;
    case WXK_DOWN: k = ViewKey::kDown; break;
    case WXK_LEFT: k = ViewKey::kLeft; break;
    case WXK_RIGHT: k = ViewKey::kRight; break;
    case WXK_HOME: k = ViewKey::kHome; break;
    case WXK_END: k = ViewKey::kEnd; break;
    default: break;
  }
  if (k == ViewKey::kOther) {
    // Keys with no view meaning go on to the menus and accelerators.
    e.Skip();
    return;
  }
  m_view->OnKeyDown(k);
}

void CImageWindow::OnChar(wxKeyEvent& e) {
  // Only a character typed is the view's ('+', '-' and the tools' keys). A
  // key with Alt is a menu's letter, and a key that types nothing (F10, the
  // other function keys, a modifier alone) is no character at all: both go
  // on to the main window, whose menu bar opens its menus on them.
  const wxChar c = e.GetUnicodeKey();
  if (c == WXK_NONE || e.AltDown() || e.MetaDown()) {
    e.Skip();
    return;
  }
  m_view->OnChar(static_cast<unsigned>(c), 1, 0);
}

void CImageWindow::OnScroll(wxScrollWinEvent& e) {
  const bool vertical = e.GetOrientation() == wxVERTICAL;
  const wxEventType t = e.GetEventType();
  // kScrollEnd covers anything unlisted; thumb tracking is not bound, so a drag scrolls only when
  // the thumb is released.
  int code = kScrollEnd;
  if (t == wxEVT_SCROLLWIN_LINEUP)
    code = kScrollLineUp;
  else if (t == wxEVT_SCROLLWIN_LINEDOWN)
    code = kScrollLineDown;
  else if (t == wxEVT_SCROLLWIN_PAGEUP)
    code = kScrollPageUp;
  else if (t == wxEVT_SCROLLWIN_PAGEDOWN)
    code = kScrollPageDown;
  else if (t == wxEVT_SCROLLWIN_THUMBRELEASE)
    code = kScrollThumbPosition;
  else if (t == wxEVT_SCROLLWIN_TOP)
    code = kScrollTop;
  else if (t == wxEVT_SCROLLWIN_BOTTOM)
    code = kScrollBottom;
  m_view->OnScroll(vertical, code, e.GetPosition());
}

void CImageWindow::ShowOverview(bool show) {
  // The user's choice is kept so ShowTabWindows can restore it when the tab returns.
  m_overviewWanted = show;
  SetOverviewShown(show);
}

std::string CImageWindow::OverviewTitle() const {
  const CQznDoc* doc = m_view->Document();
  // An explicitly set title wins, then the workspace's own; with neither the title is the prefix
  // alone.
  const std::string title = !m_documentTitle.empty() ? m_documentTitle : doc ? DocumentTitle(*doc) : std::string();
  return res::text::kOverviewTitle + title;
}

void CImageWindow::SetDocumentTitle(const std::string& title) {
  m_documentTitle = title;
  // The frame's title is set only when it differs.
  if (m_overviewFrame && FromWx(m_overviewFrame->GetTitle()) != OverviewTitle())
    m_overviewFrame->SetTitle(U8(OverviewTitle()));
}

void CImageWindow::SetOverviewShown(bool shown) {
  COverview* ov = m_view->Overview();
  // With no overview in the view nothing is created or shown.
  if (!ov) return;
  if (shown && !m_overviewFrame) {
    CMainFrame* frame = MainFrame();
    // Parented to the main frame, so it floats over it; this window serves when there is no main
    // frame.
    m_overviewFrame = new COverviewFrame(frame ? static_cast<wxWindow*>(frame) : this, *this, U8(OverviewTitle()));
    PlaceOverview();
  }
  if (!m_overviewFrame) return;
  // The view's overview gets the flag before its picture is updated and shown.
  ov->visible = shown;
  if (shown && !m_overviewFrame->IsShown()) {
    // The image may have changed while the overview was hidden.
    m_view->UpdateOverview();
    m_overviewFrame->Show();
    m_overviewFrame->Refresh(false);
  } else if (!shown) {
    m_overviewFrame->Hide();
  }
  // Raised on every show, as the header explains nothing else keeps it above the main window.
  if (shown) RaiseFloatingWindow(m_overviewFrame);
}

void CImageWindow::PlaceOverview() {
  if (!m_overviewFrame) return;
  CMainFrame* frame = MainFrame();
  // The tabs' area is the main frame's client window, or this window's parent without a main
  // frame.
  const wxWindow* tabs = frame ? static_cast<wxWindow*>(frame->GetClientWindow()) : GetParent();
  if (!tabs) return;
  // The whole window, its title bar and borders included (the position of a
  // top-level window is that of its frame's top-left corner).
  const wxSize size = m_overviewFrame->GetSize();
  // OnFrameSize compares the size against this to tell when the window manager's frame has grown
  // it.
  m_overviewFrame->placedSize = size;
  m_overviewFrame->Move(OverviewPosition(tabs->GetScreenRect(), size));
}

void CImageWindow::ShowTabWindows(bool shown) {
  if (shown) {
    // Shows the overview only if the user left it on; on leaving it is hidden only if it exists,
    // so none is created then.
    SetOverviewShown(m_overviewWanted);
  } else if (m_overviewFrame) {
    SetOverviewShown(false);
  }
  for (TabWindow& t : m_tabWindows) {
    wxTopLevelWindow* w = t.window.get();
    if (!w || w->IsBeingDeleted()) continue;
    // Only windows visible when the tab is left are marked, so a window the user closed stays
    // closed on return.
    if (!shown && w->IsShown()) {
      t.hiddenWithTab = true;
      w->Hide();
    } else if (shown && t.hiddenWithTab) {
      t.hiddenWithTab = false;
      w->Show();
    }
  }
  // Entries whose window is gone or being deleted are dropped.
  std::erase_if(m_tabWindows, [](const TabWindow& t) { return !t.window.get() || t.window->IsBeingDeleted(); });
  if (shown) RaiseTabWindows();
}

void CImageWindow::RaiseTabWindows() {
  if (m_overviewFrame && m_overviewFrame->IsShown()) RaiseFloatingWindow(m_overviewFrame);
  for (TabWindow& t : m_tabWindows)
    if (wxTopLevelWindow* w = t.window.get(); w && !w->IsBeingDeleted() && w->IsShown()) RaiseFloatingWindow(w);
}

void CImageWindow::AdoptTabWindow(wxTopLevelWindow* window) {
  if (!window) return;
  KeepShownMarkTrue(window);
  m_tabWindows.push_back(TabWindow{window, false});
}

void CImageWindow::OverviewChanged() {
  // A hidden overview is not repainted; SetOverviewShown updates it when it is shown again.
  if (m_overviewFrame && m_overviewFrame->IsShown()) m_overviewFrame->Refresh(false);
}

// ---- COverviewFrame -----------------------------------------------------------

COverviewFrame::COverviewFrame(wxWindow* parent, CImageWindow& owner, const wxString& title)
    : wxFrame(parent, wxID_ANY, title, wxDefaultPosition, wxDefaultSize,
              wxCAPTION | wxFRAME_TOOL_WINDOW | wxFRAME_FLOAT_ON_PARENT | wxFRAME_NO_TASKBAR),
      m_owner(owner),
      m_view(owner.View()) {
  // Canvas and client are 128 by 128, and the view's overview is told the same size.
  m_canvas = new CKeysWindow<wxWindow>(this, wxID_ANY, wxDefaultPosition, wxSize(128, 128));
  m_canvas->SetBackgroundStyle(wxBG_STYLE_PAINT);
  SetClientSize(128, 128);
  if (COverview* ov = m_view.Overview()) ov->SetClientSize(128, 128);
  m_canvas->Bind(wxEVT_PAINT, &COverviewFrame::OnPaint, this);
  for (auto type : {wxEVT_LEFT_DOWN, wxEVT_LEFT_UP, wxEVT_MOTION}) m_canvas->Bind(type, &COverviewFrame::OnMouse, this);
  m_canvas->Bind(wxEVT_MOUSE_CAPTURE_LOST, &COverviewFrame::OnCaptureLost, this);
  // The main window's menus open from here too, and its image has the keys again.
  PassMenuKeysToMainWindow(this, [&owner] { owner.TakeFocus(); });
  Bind(wxEVT_CLOSE_WINDOW, &COverviewFrame::OnClose, this);
  Bind(wxEVT_SIZE, &COverviewFrame::OnFrameSize, this);
  // Shown and hidden again as tabs come and go, within one event too.
  KeepShownMarkTrue(this);
}

void COverviewFrame::OnClose(wxCloseEvent& e) {
  // The close box hides it, as View > 鸟瞰窗 does: the tab owns its overview
  // and shows it again from that menu.
  if (e.CanVeto()) {
    e.Veto();
    m_owner.ShowOverview(false);
    return;
  }
  // When a veto is impossible the frame really goes: the owner's pointer is cleared so its
  // destructor does not destroy it again.
  if (m_owner.m_overviewFrame == this) m_owner.m_overviewFrame = nullptr;
  Destroy();
}

void COverviewFrame::OnFrameSize(wxSizeEvent& e) {
  // The window manager's frame comes once the window is on screen: the
  // window grows by it and is placed again so that all of it lies in the
  // corner.
  if (GetSize() != placedSize) m_owner.PlaceOverview();
  e.Skip();
}

wxImage COverviewFrame::Picture() const {
  COverview* ov = m_view.Overview();
  // With no overview a 128 by 128 blank picture is drawn.
  const int w = ov ? ov->Width() : 128, h = ov ? ov->Height() : 128;
  wxImage img(w, h, false);
  const RgbBitmap* t = ov && !ov->Thumbnail().empty() ? &ov->Thumbnail() : nullptr;
  if (t) {
    // The thumbnail (width a multiple of 4) stretched over the client.
    wxImage thumb(t->width, t->height, false);
    std::memcpy(thumb.GetData(), t->rgb.data(), t->rgb.size());
    // Nearest-neighbour scaling keeps the thumbnail's pixels sharp.
    img = thumb.Scale(w, h, wxIMAGE_QUALITY_NEAREST);
  } else {
    // With no thumbnail the picture is filled with a light grey, byte value 250.
    std::memset(img.GetData(), 250, std::size_t(w) * h * 3);
  }
  {
    wxBitmap bmp(img);
    wxMemoryDC dc(bmp);
    if (ov) {
      const RECT r = ov->ViewRect();
      dc.SetPen(wxPen(ToWx(COverview::kOutline)));
      // The view rectangle's right and bottom are exclusive, so the outline runs on pixels right -
      // 1 and bottom - 1.
      dc.DrawLine(r.left, r.top, r.right - 1, r.top);
      dc.DrawLine(r.right - 1, r.top, r.right - 1, r.bottom - 1);
      dc.DrawLine(r.right - 1, r.bottom - 1, r.left, r.bottom - 1);
      dc.DrawLine(r.left, r.bottom - 1, r.left, r.top);
    }
    // The bitmap is deselected before it is converted back to pixels.
    dc.SelectObject(wxNullBitmap);
    img = bmp.ConvertToImage();
  }
  // Feedback is inverted last, over the thumbnail and the outline.
  if (ov) ov->Feedback().Invert(img.GetData(), std::int64_t{w} * 3, RECT{0, 0, w, h});
  return img;
}

void COverviewFrame::OnPaint(wxPaintEvent&) {
  wxPaintDC dc(m_canvas);
  dc.DrawBitmap(wxBitmap(Picture()), 0, 0);
}

void COverviewFrame::OnMouse(wxMouseEvent& e) {
  COverview* ov = m_view.Overview();
  if (!ov) return;
  const POINT p{e.GetX(), e.GetY()};
  if (e.GetEventType() == wxEVT_LEFT_DOWN) {
    ov->OnLButtonDown(p);
    // The mouse is captured only when the click began a drag.
    if (ov->Dragging() && !m_canvas->HasCapture()) m_canvas->CaptureMouse();
  } else if (e.GetEventType() == wxEVT_MOTION) {
    if (!ov->Dragging()) return;
    // The point is clamped to the picture: with width 128, x -5 becomes 0 and x 200 becomes 127.
    ov->OnMouseMove(POINT{std::clamp(p.x, 0, ov->Width() - 1), std::clamp(p.y, 0, ov->Height() - 1)});
  } else {
    // Any other bound event is the left button going up, which ends capture first.
    if (m_canvas->HasCapture()) m_canvas->ReleaseMouse();
    const bool moved = ov->Dragging();
    ov->OnLButtonUp(POINT{std::clamp(p.x, 0, ov->Width() - 1), std::clamp(p.y, 0, ov->Height() - 1)});
    // The keys belong to the image again, as after a click in it: F5, the
    // arrows and +/- work at once.
    if (moved) m_owner.TakeFocus();
  }
  // Repainted after each handled event, since a drag moves the outline.
  m_canvas->Refresh(false);
}

void COverviewFrame::OnCaptureLost(wxMouseCaptureLostEvent&) {
  if (COverview* ov = m_view.Overview()) ov->OnCaptureLost();
  m_canvas->Refresh(false);
}

}  // namespace qzn
