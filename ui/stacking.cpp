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

// The screen's stack of windows, as it is now.
class CScreenStack {
 public:
  explicit CScreenStack(::Display* display) : m_display(display) {
    ::Window root = 0, parent = 0, *children = nullptr;
    unsigned n = 0;
    if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &n))
      m_stack.assign(children, children + n);
    if (children) XFree(children);
  }
  static constexpr std::size_t kNotOnStack = static_cast<std::size_t>(-1);
  // Where the window lies on the stack, counted from the bottom (its frame
  // under a window manager); kNotOnStack, above all, while it has no place.
  std::size_t HeightOf(GdkWindow* g) const {
    const auto at = std::find(m_stack.begin(), m_stack.end(), StackedWindowOf(GDK_WINDOW_XID(g)));
    return at == m_stack.end() ? kNotOnStack : static_cast<std::size_t>(at - m_stack.begin());
  }

 private:
  // The window of the stack that holds an X window: the window itself
  // without a window manager, the frame it was put in under one.
  ::Window StackedWindowOf(::Window w) const {
    const ::Window screen = DefaultRootWindow(m_display);
    for (;;) {
      ::Window root = 0, parent = 0, *children = nullptr;
      unsigned n = 0;
      if (!XQueryTree(m_display, w, &root, &parent, &children, &n)) return 0;
      if (children) XFree(children);
      if (parent == screen || parent == 0) return w;
      w = parent;
    }
  }

  ::Display* m_display;
  std::vector<::Window> m_stack;
};

// The program's windows on the screen (the desktop's dialogs included) that
// are windows of their own, not the pop-ups of one (menus, lists, tips).
std::vector<GtkWindow*> ShownWindows() {
  std::vector<GtkWindow*> shown;
  GList* all = gtk_window_list_toplevels();
  for (GList* l = all; l; l = l->next) {
    GtkWindow* w = GTK_WINDOW(l->data);
    GdkWindow* g = gtk_widget_get_window(GTK_WIDGET(w));
    if (gtk_window_get_window_type(w) == GTK_WINDOW_TOPLEVEL && gtk_widget_get_mapped(GTK_WIDGET(w)) && g &&
        GDK_IS_X11_WINDOW(g))
      shown.push_back(w);
  }
  g_list_free(all);
  return shown;
}

GdkWindow* GdkWindowOf(GtkWindow* w) { return gtk_widget_get_window(GTK_WIDGET(w)); }

// The modal dialogs on screen, from the lowest on the screen's stack to the
// highest. Every modal dialog is a GTK window of the program set modal: the
// toolkit's own (a modal loop sets it) and the desktop's (the print and page
// set-up dialogs run their own loop on one).
std::vector<GdkWindow*> ModalDialogsBottomUp() {
  std::vector<GdkWindow*> modal;
  for (GtkWindow* w : ShownWindows())
    if (gtk_window_get_modal(w)) modal.push_back(GdkWindowOf(w));
  if (modal.size() < 2) return modal;
  // Nested dialogs: the stack says which lies where.
  const CScreenStack stack(GDK_WINDOW_XDISPLAY(modal.front()));
  std::stable_sort(modal.begin(), modal.end(),
                   [&](GdkWindow* a, GdkWindow* b) { return stack.HeightOf(a) < stack.HeightOf(b); });
  return modal;
}

// The modal dialog that takes the input: the one holding the toolkit's grab
// (the last one shown of nested dialogs); null while no modal dialog is
// shown.
GtkWindow* ModalDialogTakingInput() {
  GtkWidget* grab = gtk_window_group_get_current_grab(gtk_window_get_group(nullptr));
  GtkWidget* top = grab ? gtk_widget_get_toplevel(grab) : nullptr;
  if (!top || !GTK_IS_WINDOW(top) || !gtk_window_get_modal(GTK_WINDOW(top)) || !gtk_widget_get_mapped(top) ||
      !gtk_widget_get_window(top) || !GDK_IS_X11_WINDOW(gtk_widget_get_window(top)))
    return nullptr;
  return GTK_WINDOW(top);
}

// The modal dialogs over every other window of the program, in their order,
// and the one that takes the input on top of them; with the focus if asked.
void BringModalDialogsUp(GtkWindow* dialog, bool focus) {
  GdkWindow* top = GdkWindowOf(dialog);
  for (GdkWindow* g : ModalDialogsBottomUp())
    if (g != top) gdk_window_raise(g);
  if (focus)
    gtk_window_present(dialog);
  else
    gdk_window_raise(top);
}

// A window of the program took the focus. Under a modal dialog it takes no
// input; and a window manager raises the window the user clicks or
// activates, openbox even the main window over its own open dialog shown at
// start: the dialog was out of sight, or without the keys, and the program
// seemed frozen.
gboolean OnFocusIn(GSignalInvocationHint*, guint count, const GValue* values, gpointer) {
  auto* object = count > 0 ? static_cast<GObject*>(g_value_get_object(&values[0])) : nullptr;
  if (!object || !GTK_IS_WINDOW(object) || gtk_window_get_window_type(GTK_WINDOW(object)) != GTK_WINDOW_TOPLEVEL)
    return TRUE;
  if (GtkWindow* dialog = ModalDialogTakingInput(); dialog && dialog != GTK_WINDOW(object))
    BringModalDialogsUp(dialog, true);
  return TRUE;  // stays for the windows to come
}

// A window of the program that lies over the modal dialog taking the input
// (one raised without the focus) goes under it again.
gboolean CheckModalDialogOnTop(gpointer pending) {
  *static_cast<guint*>(pending) = 0;
  GtkWindow* dialog = ModalDialogTakingInput();
  if (!dialog) return G_SOURCE_REMOVE;
  const std::vector<GtkWindow*> shown = ShownWindows();
  const CScreenStack stack(GDK_WINDOW_XDISPLAY(GdkWindowOf(dialog)));
  const std::size_t height = stack.HeightOf(GdkWindowOf(dialog));
  const bool covered =
      height != CScreenStack::kNotOnStack && std::any_of(shown.begin(), shown.end(), [&](GtkWindow* w) {
        const std::size_t h = stack.HeightOf(GdkWindowOf(w));
        return h > height && h != CScreenStack::kNotOnStack;
      });
  if (covered) BringModalDialogsUp(dialog, false);
  return G_SOURCE_REMOVE;
}

// The window of the screen's stack a notice of the root window's children is
// about; 0 for every other event (the root window's own included).
::Window ChildOfRootNoticed(const XEvent& e) {
  const ::Window root = DefaultRootWindow(e.xany.display);
  if (e.xany.window != root) return 0;
  ::Window w = 0;
  switch (e.type) {
    case CreateNotify: w = e.xcreatewindow.window; break;
    case DestroyNotify: w = e.xdestroywindow.window; break;
    case UnmapNotify: w = e.xunmap.window; break;
    case MapNotify: w = e.xmap.window; break;
    case ReparentNotify: w = e.xreparent.window; break;
    case ConfigureNotify: w = e.xconfigure.window; break;
    case GravityNotify: w = e.xgravity.window; break;
    case CirculateNotify: w = e.xcirculate.window; break;
    default: return 0;
  }
  return w == root ? 0 : w;
}

// The notices of the root window's children: a window came on the screen's
// stack or moved on it, and once the events of the moment are through the
// modal dialog is looked at. The toolkit never asked for these notices and
// does not see them.
GdkFilterReturn OnScreenEvent(GdkXEvent* xevent, GdkEvent*, gpointer) {
  static guint pending = 0;
  const XEvent& e = *static_cast<const XEvent*>(xevent);
  if (!ChildOfRootNoticed(e)) return GDK_FILTER_CONTINUE;
  if ((e.type == ConfigureNotify || e.type == MapNotify || e.type == CirculateNotify) && !pending &&
      ModalDialogTakingInput())
    pending = g_idle_add(CheckModalDialogOnTop, &pending);
  return GDK_FILTER_REMOVE;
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
  if (const std::vector<GdkWindow*> modal = ModalDialogsBottomUp(); !modal.empty() && modal.front() != w)
    gdk_window_restack(w, modal.front(), FALSE);
  else
    gdk_window_raise(w);
}

void KeepModalDialogsOnTop() {
  static bool kept = false;
  GdkDisplay* display = gdk_display_get_default();
  if (kept || !display || !GDK_IS_X11_DISPLAY(display)) return;
  kept = true;
  if (const guint focusIn = g_signal_lookup("focus-in-event", GTK_TYPE_WIDGET))
    g_signal_add_emission_hook(focusIn, 0, OnFocusIn, nullptr, nullptr);
  // The windows of the screen's stack as they come and move, besides the
  // events the toolkit asked for.
  ::Display* x = GDK_DISPLAY_XDISPLAY(display);
  const ::Window root = DefaultRootWindow(x);
  XWindowAttributes a{};
  if (XGetWindowAttributes(x, root, &a)) XSelectInput(x, root, a.your_event_mask | SubstructureNotifyMask);
  gdk_window_add_filter(nullptr, OnScreenEvent, nullptr);
}

#else

void KeepModalDialogsOnTop() {}

void RaiseFloatingWindow(wxTopLevelWindow* window) {
  if (window) window->Raise();
}

void KeepShownMarkTrue(wxTopLevelWindow*) {}

#endif

}  // namespace qzn
