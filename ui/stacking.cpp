#include "ui/stacking.h"

#include <algorithm>
#include <vector>

#ifdef __WXGTK__
#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#endif

namespace qzn {

#ifdef __WXGTK__

namespace {

// The window of the screen's stack that holds an X window: the window itself
// without a window manager, the frame it was put in under one.
::Window StackedWindowOf(::Display* display, ::Window w) {
  const ::Window screen = DefaultRootWindow(display);
  for (;;) {
    ::Window root = 0, parent = 0, *children = nullptr;
    unsigned n = 0;
    if (!XQueryTree(display, w, &root, &parent, &children, &n)) return 0;
    if (children) XFree(children);
    if (parent == screen || parent == 0) return w;
    w = parent;
  }
}

// The modal dialog on screen that lies lowest on the screen's stack, or null
// when none is shown. Every modal dialog is a GTK window of the program set
// modal: the toolkit's own (a modal loop sets it) and the desktop's (the print
// and page set-up dialogs run their own loop on one).
GdkWindow* LowestModalDialog() {
  std::vector<GdkWindow*> modal;
  GList* all = gtk_window_list_toplevels();
  for (GList* l = all; l; l = l->next) {
    GtkWidget* w = GTK_WIDGET(l->data);
    if (gtk_window_get_modal(GTK_WINDOW(w)) && gtk_widget_get_mapped(w))
      if (GdkWindow* g = gtk_widget_get_window(w); g && GDK_IS_X11_WINDOW(g)) modal.push_back(g);
  }
  g_list_free(all);
  if (modal.size() < 2) return modal.empty() ? nullptr : modal.front();
  // Nested dialogs: the stack says which is lowest.
  ::Display* display = GDK_WINDOW_XDISPLAY(modal.front());
  ::Window root = 0, parent = 0, *children = nullptr;
  unsigned n = 0;
  if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &n)) return modal.front();
  const std::vector<::Window> stack(children, children + n);
  if (children) XFree(children);
  const auto height = [&](GdkWindow* g) {
    return std::find(stack.begin(), stack.end(), StackedWindowOf(display, GDK_WINDOW_XID(g))) - stack.begin();
  };
  return *std::min_element(modal.begin(), modal.end(),
                           [&](GdkWindow* a, GdkWindow* b) { return height(a) < height(b); });
}

gboolean OnMapped(GtkWidget* widget, GdkEvent*, gpointer window) {
  // After the toolkit's own handler, which has marked the window shown.
  auto* w = static_cast<wxTopLevelWindow*>(window);
  if (!gtk_widget_get_visible(widget) && w->IsShown()) w->wxWindowBase::Show(false);
  return FALSE;
}

}  // namespace

void KeepShownMarkTrue(wxTopLevelWindow* window) {
  if (GtkWidget* widget = window ? window->GetHandle() : nullptr)
    g_signal_connect_after(widget, "map-event", G_CALLBACK(OnMapped), window);
}

void RaiseFloatingWindow(wxTopLevelWindow* window) {
  GtkWidget* widget = window ? window->GetHandle() : nullptr;
  GdkWindow* w = widget ? gtk_widget_get_window(widget) : nullptr;
  if (!w) return;
  // The main window, raised as it takes the keys, would cover the floating
  // window; a window raised to the top would cover a modal dialog (the main
  // window becomes active again as a file dialog closes, while the dialog
  // that follows it comes up). Just under the dialog, the floating window is
  // over the main window and under the dialog. A window manager is asked the
  // same way and keeps the dialog's place.
  if (GdkWindow* modal = LowestModalDialog(); modal && modal != w)
    gdk_window_restack(w, modal, FALSE);
  else
    gdk_window_raise(w);
}

#else

void RaiseFloatingWindow(wxTopLevelWindow* window) {
  if (window) window->Raise();
}

void KeepShownMarkTrue(wxTopLevelWindow*) {}

#endif

}  // namespace qzn
