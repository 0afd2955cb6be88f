// The image view's window: shows the view's cached picture (display bitmap
// plus overlays), repaints only the damaged strips when feedback shapes
// move (inverting the cached pixels under them in software), turns mouse,
// key and scroll events into the view's calls, and owns the overview.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <wx/bitmap.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/weakref.h>
#include <wx/window.h>

#include "ui/capture.h"
#include "ui/commands.h"
#include "ui/core/qznview.h"
#include "widgets/keyswindow.h"

namespace qzn {

class CQznDoc;

class COverviewFrame;

// The title of a workspace: its file's name, kUntitled before it has one.
std::string DocumentTitle(const CQznDoc& doc);

class CImageWindow;
// The image of a workspace's tab; null for another tab (the 3D view's).
CImageWindow* ImageWindowOf(wxWindow* tab);

class CImageWindow : public CKeysWindow<wxWindow>, public IViewWindow, public ICaptureSource {
 public:
  CImageWindow(wxWindow* parent, CQznDoc* doc);
  ~CImageWindow() override;

  CQznView& View() { return *m_view; }
  CCommandTable& Commands() { return m_commands; }
  COverviewFrame* OverviewFrame() const { return m_overviewFrame; }
  // Shows or hides the overview as View > 鸟瞰窗 does (made at its first
  // showing); the tab keeps that choice while other tabs are shown.
  void ShowOverview(bool show);
  // The workspace's title as its tab shows it (its file's name, or the name
  // of a new workspace): the overview's title follows it.
  void SetDocumentTitle(const std::string& title);
  // The tab is shown (true) or another one is: the tab's own floating
  // windows, its overview (unless the user hid it) and the modeless dialogs
  // of its tools, are on screen only while it is shown.
  void ShowTabWindows(bool shown);
  // Puts the overview over the bottom-right corner of the tabs' area, its
  // frame two pixels inside.
  void PlaceOverview();
  // Raises the tab's floating windows over the main window (without a
  // window manager nothing keeps an owned window above its owner, and the
  // toolkit raises the main window whenever it gives it the keys).
  void RaiseTabWindows();
  // A modeless dialog of this tab's tools or commands, which then shows only
  // while the tab is shown.
  void AdoptTabWindow(wxTopLevelWindow* window);
  // The keyboard comes to the image: its main window is made active when
  // another top-level window (the overview) has it.
  void TakeFocus();
  // The coordinate pane's text of the pointer's last position over this
  // image; empty before the pointer first came over it.
  const std::string& PointerText() const { return m_pointer; }

  // The window's picture as it would be painted now (cached picture with
  // the feedback shapes inverted over it), for tests and window capture.
  wxImage Snapshot();
  // Capture renders the snapshot: the view's own pixels wherever the
  // window lies and whatever covers it.
  wxImage RenderClientImage() override { return Snapshot(); }
  // Recomposes the cached picture now (normally done by the next paint).
  void Recompose();
  std::int64_t CacheBytes() const { return std::int64_t{m_cacheW} * m_cacheH * 3 * 2; }  // picture and its pixels

  // ---- IViewWindow ----
  SIZE GetClientSize() const override;
  void InvalidateAll() override;
  void InvalidateStrips(const std::vector<RECT>& strips) override;
  void SetScrollBars(int hRange, int hPos, int vRange, int vPos) override;
  void CaptureMouse() override;
  void ReleaseMouse() override;
  void ShowContextMenu(const std::vector<ContextMenuItem>& items, POINT client) override;
  void SetStatusText(const std::string& utf8) override;
  void OverviewChanged() override;
  void InvalidateRect(const RECT& client) override;
  bool RunDialog(ToolDialog& dialog) override;
  std::unique_ptr<INoteDialog> CreateNoteDialog() override;
  bool IsEscapeDown() const override;

  // Paints a client rectangle onto a device context (the paint handler's
  // work, public for the benchmarks).
  void PaintRect(wxDC& dc, const wxRect& r);

 private:
  void OnPaint(wxPaintEvent& e);
  void OnSize(wxSizeEvent& e);
  void OnMouse(wxMouseEvent& e);
  void OnCaptureLost(wxMouseCaptureLostEvent& e);
  void OnKeyDown(wxKeyEvent& e);
  void OnChar(wxKeyEvent& e);
  void OnScroll(wxScrollWinEvent& e);
  void OnMenu(wxCommandEvent& e);
  void UpdateCursor();
  bool FeedbackMeets(const wxRect& r) const;
  // The picture without overlays (image, white, grey round it) of a client
  // rectangle into rgb (3 bytes a pixel, `stride` bytes a row).
  void ComposeBase(std::uint8_t* rgb, std::int64_t stride, const wxRect& r) const;
  // Draws the picture of the rectangles again (image and overlays) into
  // the cache; the rest of the cache stays.
  void RecomposeRects();

  std::unique_ptr<CQznView> m_view;
  CCommandTable m_commands;
  wxBitmap m_cache;
  wxImage m_cacheImage;  // the cached picture's pixels, for inverting
  int m_cacheW = 0, m_cacheH = 0;
  bool m_dirty = true;
  std::vector<wxRect> m_dirtyRects;  // parts to recompose while the rest stays
  int m_cursorId = -1;
  std::string m_pointer;
  int m_hThumb = 1, m_vThumb = 1;
  COverviewFrame* m_overviewFrame = nullptr;
  bool m_overviewWanted = true;  // View > 鸟瞰窗 is on for this tab
  std::string m_documentTitle;   // empty: DocumentTitle of the workspace
  std::string OverviewTitle() const;
  struct TabWindow {
    wxWeakRef<wxTopLevelWindow> window;
    bool hiddenWithTab = false;  // shown when the tab was left
  };
  std::vector<TabWindow> m_tabWindows;
  void SetOverviewShown(bool shown);
  friend class COverviewFrame;
};

// The overview's own small window, floating over the bottom-right corner of
// the main window's tabs.
class COverviewFrame : public wxFrame {
 public:
  COverviewFrame(wxWindow* parent, CImageWindow& owner, const wxString& title);
  wxImage Picture() const;
  // Its size, the window manager's frame included, when it was last placed:
  // the frame's size is known only once the window is on screen.
  wxSize placedSize;

 private:
  void OnPaint(wxPaintEvent& e);
  void OnMouse(wxMouseEvent& e);
  void OnCaptureLost(wxMouseCaptureLostEvent& e);
  void OnClose(wxCloseEvent& e);
  void OnFrameSize(wxSizeEvent& e);
  CImageWindow& m_owner;
  CQznView& m_view;
  wxWindow* m_canvas;
};

}  // namespace qzn
