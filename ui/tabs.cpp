#include "ui/tabs.h"

#include <algorithm>
#include <vector>

#include <wx/app.h>
#include <wx/docmdi.h>
#include <wx/weakref.h>

#ifdef __WXGTK__
#include <gtk/gtk.h>
#endif

#include "resources/commands.h"
#include "ui/docview.h"
#include "ui/frame3d.h"
#include "ui/imagewindow.h"
#include "ui/mainframe.h"

namespace qzn {

namespace {

bool IsTabOf(wxMDIParentFrame* frame, wxWindow* tab) {
  wxWindow* client = frame ? frame->GetClientWindow() : nullptr;
  if (!client || !tab) return false;
  for (wxWindow* w : client->GetChildren())
    if (w == tab) return true;
  return false;
}

// The workspace a tab shows; none for the 3D view's tab.
CWxDocument* DocumentOf(wxMDIChildFrame* tab) {
  auto* frame = dynamic_cast<wxDocMDIChildFrame*>(tab);
  return frame ? dynamic_cast<CWxDocument*>(frame->GetDocument()) : nullptr;
}

// Whether closing the tab asks a question: a workspace with unsaved work
// (the tab's `*`). The 3D view's tab never asks.
bool ClosingAsks(wxMDIChildFrame* tab) {
  CWxDocument* doc = DocumentOf(tab);
  return doc && doc->IsModified();
}

// Runs a question about closing a tab in sight of its workspace: a tab that
// is not the one shown comes to the front first when closing it asks, and
// once `ask` is done the tab shown before is shown again, whether the asked
// one went or stayed.
template <class Ask>
void AskInFront(wxMDIParentFrame* frame, wxMDIChildFrame* tab, Ask ask) {
  wxWeakRef<wxMDIChildFrame> shown(frame->GetActiveChild());
  if (tab != shown && ClosingAsks(tab)) tab->Activate();
  ask();
  if (shown && IsTabOf(frame, shown) && frame->GetActiveChild() != shown) shown->Activate();
}

// The tab's own 文件 > 关闭, whether or not the tab is the one shown.
void RunCloseCommand(wxMDIChildFrame* tab) {
  if (auto* view3d = dynamic_cast<C3DFrame*>(tab)) {
    view3d->Dispatch(cmd::kFileClose);
  } else if (CImageWindow* image = ImageWindowOf(tab)) {
    image->Commands().Run(cmd::kFileClose);
  }
}

// Closes the tab once the toolkit is done with the click that asked for it:
// the close destroys the widgets the click came through.
void CloseTabLater(wxMDIChildFrame* tab) {
  wxTheApp->CallAfter([tab = wxWeakRef<wxMDIChildFrame>(tab)] {
    if (tab) CloseTab(tab);
  });
}

}  // namespace

bool CloseTab(wxMDIChildFrame* tab) {
  wxMDIParentFrame* frame = MainFrame();
  if (!IsTabOf(frame, tab)) return false;
  wxWeakRef<wxMDIChildFrame> closing(tab);
  AskInFront(frame, tab, [tab] { RunCloseCommand(tab); });
  return !closing;
}

bool AskBeforeClosingAll(wxMDIParentFrame* frame) {
  wxWindow* client = frame ? frame->GetClientWindow() : nullptr;
  if (!client) return true;
  // The tabs' order is the order they were made in.
  std::vector<wxWeakRef<wxMDIChildFrame>> asking;
  for (wxWindow* w : client->GetChildren())
    if (auto* tab = dynamic_cast<wxMDIChildFrame*>(w); tab && ClosingAsks(tab)) asking.emplace_back(tab);
  // Nothing closes before every question is answered: 取消 at the last one
  // keeps the first as open as it was.
  std::vector<wxWeakRef<CWxDocument>> answered;
  bool cancelled = false;
  for (wxWeakRef<wxMDIChildFrame>& tab : asking) {
    CWxDocument* doc = tab ? DocumentOf(tab) : nullptr;
    if (!doc) continue;
    AskInFront(frame, tab, [doc, &cancelled] { cancelled = !doc->AskAhead(); });
    if (cancelled) break;
    answered.emplace_back(doc);
  }
  for (wxWeakRef<CWxDocument>& doc : answered)
    if (doc) doc->EndAskingAhead(!cancelled);
  return !cancelled;
}

#ifdef __WXGTK__

namespace {

const char kLabelKey[] = "qzn-tab-label";
const char kCloseBoxKey[] = "qzn-tab-close-box";

// A widget's allocation on the screen.
GdkRectangle OnScreen(GtkWidget* widget) {
  GdkRectangle r{0, 0, 0, 0};
  GdkWindow* window = widget ? gtk_widget_get_window(widget) : nullptr;
  if (!window || !gtk_widget_get_mapped(widget)) return r;
  gtk_widget_get_allocation(widget, &r);
  int x = 0, y = 0;
  gdk_window_get_origin(window, &x, &y);
  r.x += x;
  r.y += y;
  return r;
}

wxRect ToWx(const GdkRectangle& r) { return wxRect(r.x, r.y, r.width, r.height); }

void OnCloseBoxClicked(GtkButton*, gpointer tab) { CloseTabLater(static_cast<wxMDIChildFrame*>(tab)); }

// The tab under a point of the screen, or null: a point on a tab's label or
// in the tab's padding round it (half way to the next tab), within the tab
// strip's height.
wxMDIChildFrame* TabAt(wxWindow* tabs, int x, int y) {
  // The theme's padding of a tab round its label, in pixels.
  constexpr int kTabPadding = 12;
  struct Tab {
    wxMDIChildFrame* frame;
    GdkRectangle label;  // on the screen
  };
  std::vector<Tab> shown;
  auto* notebook = GTK_NOTEBOOK(tabs->GetHandle());
  for (wxWindow* w : tabs->GetChildren()) {
    auto* frame = dynamic_cast<wxMDIChildFrame*>(w);
    const GdkRectangle r = OnScreen(frame ? gtk_notebook_get_tab_label(notebook, frame->GetHandle()) : nullptr);
    if (r.width > 0) shown.push_back({frame, r});
  }
  std::sort(shown.begin(), shown.end(), [](const Tab& a, const Tab& b) { return a.label.x < b.label.x; });
  for (std::size_t i = 0; i < shown.size(); ++i) {
    const GdkRectangle& r = shown[i].label;
    const int left = i > 0 ? (shown[i - 1].label.x + shown[i - 1].label.width + r.x) / 2 : r.x - kTabPadding;
    const int right = i + 1 < shown.size() ? (r.x + r.width + shown[i + 1].label.x) / 2 : r.x + r.width + kTabPadding;
    if (x >= left && x < right && y >= r.y - kTabPadding && y < r.y + r.height + kTabPadding) return shown[i].frame;
  }
  return nullptr;
}

// Whether an event came from inside a page (a press in the image that no
// one took comes up to the notebook too).
bool FromAPage(GtkNotebook* notebook, GdkWindow* window) {
  gpointer data = nullptr;
  gdk_window_get_user_data(window, &data);
  auto* source = static_cast<GtkWidget*>(data);
  if (!source) return false;
  for (int i = 0, n = gtk_notebook_get_n_pages(notebook); i < n; ++i) {
    GtkWidget* page = gtk_notebook_get_nth_page(notebook, i);
    if (source == page || gtk_widget_is_ancestor(source, page)) return true;
  }
  return false;
}

gboolean OnTabsButtonPress(GtkWidget* notebook, GdkEventButton* e, gpointer tabs) {
  if (e->type != GDK_BUTTON_PRESS || e->button != GDK_BUTTON_MIDDLE) return FALSE;
  if (FromAPage(GTK_NOTEBOOK(notebook), e->window)) return FALSE;
  wxMDIChildFrame* tab = TabAt(static_cast<wxWindow*>(tabs), static_cast<int>(e->x_root), static_cast<int>(e->y_root));
  if (!tab) return FALSE;
  CloseTabLater(tab);
  return TRUE;
}

}  // namespace

void MakeTabLabel(wxMDIChildFrame* tab, const wxString& title) {
  GtkWidget* page = tab->GetHandle();
  auto* notebook = GTK_NOTEBOOK(tab->GetParent()->GetHandle());
  GtkWidget* box = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 4);
  // The label as the toolkit makes it: the title, left-aligned.
  GtkWidget* label = gtk_label_new(title.utf8_str());
  gtk_label_set_xalign(GTK_LABEL(label), 0.0f);
  gtk_box_pack_start(GTK_BOX(box), label, TRUE, TRUE, 0);
  // The close box as the desktop's tabs have it: the theme's close symbol
  // on a flat button that takes no focus.
  GtkWidget* close = gtk_icon_theme_has_icon(gtk_icon_theme_get_default(), "window-close-symbolic")
                         ? gtk_button_new_from_icon_name("window-close-symbolic", GTK_ICON_SIZE_MENU)
                         : gtk_button_new_with_label("\u00d7");
  gtk_button_set_relief(GTK_BUTTON(close), GTK_RELIEF_NONE);
  gtk_widget_set_focus_on_click(close, FALSE);
  gtk_style_context_add_class(gtk_widget_get_style_context(close), "flat");
  gtk_box_pack_start(GTK_BOX(box), close, FALSE, FALSE, 0);
  g_signal_connect(close, "clicked", G_CALLBACK(OnCloseBoxClicked), tab);
  gtk_widget_show_all(box);
  g_object_set_data(G_OBJECT(page), kLabelKey, label);
  g_object_set_data(G_OBJECT(page), kCloseBoxKey, close);
  gtk_notebook_set_tab_label(notebook, page, box);
}

void SetTabLabelText(wxMDIChildFrame* tab, const wxString& title) {
  if (auto* label = static_cast<GtkWidget*>(g_object_get_data(G_OBJECT(tab->GetHandle()), kLabelKey)))
    gtk_label_set_text(GTK_LABEL(label), title.utf8_str());
}

void CloseTabsOnMiddleClick(wxWindow* tabs) {
  g_signal_connect(tabs->GetHandle(), "button-press-event", G_CALLBACK(OnTabsButtonPress), tabs);
}

wxRect TabLabelOnScreen(wxMDIChildFrame* tab) {
  return ToWx(OnScreen(gtk_notebook_get_tab_label(GTK_NOTEBOOK(tab->GetParent()->GetHandle()), tab->GetHandle())));
}

wxRect TabCloseBoxOnScreen(wxMDIChildFrame* tab) {
  return ToWx(OnScreen(static_cast<GtkWidget*>(g_object_get_data(G_OBJECT(tab->GetHandle()), kCloseBoxKey))));
}

#else

void MakeTabLabel(wxMDIChildFrame*, const wxString&) {}
void SetTabLabelText(wxMDIChildFrame*, const wxString&) {}
void CloseTabsOnMiddleClick(wxWindow*) {}
wxRect TabLabelOnScreen(wxMDIChildFrame*) { return wxRect(); }
wxRect TabCloseBoxOnScreen(wxMDIChildFrame*) { return wxRect(); }

#endif

}  // namespace qzn
