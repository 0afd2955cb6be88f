#include "ui/menukeys.h"

#include <utility>

#ifdef __WXGTK__
#include <gtk/gtk.h>
#endif

#include "ui/mainframe.h"

namespace qzn {

#ifdef __WXGTK__

namespace {

// Alt with a key (not Ctrl+Alt, which the desktop and the shortcuts keep),
// or F10 alone.
bool OpensAMenu(const GdkEventKey& e) {
  const unsigned modifiers = e.state & gtk_accelerator_get_default_mod_mask();
  if (e.keyval == GDK_KEY_F10) return modifiers == 0;
  return modifiers == GDK_MOD1_MASK;
}

gboolean OnEvent(GtkWidget*, GdkEvent* any, gpointer data) {
  if (any->type != GDK_KEY_PRESS) return FALSE;
  GdkEventKey* e = &any->key;
  CMainFrame* main = MainFrame();
  if (!main || !OpensAMenu(*e)) return FALSE;
  GtkWidget* target = main->GetHandle();
  GdkWindow* window = target ? gtk_widget_get_window(target) : nullptr;
  if (!window) return FALSE;
  (*static_cast<std::function<void()>*>(data))();
  // The same key, pressed in the main window: the window's own handling
  // finds the menu's letter, and the menu bar takes F10.
  GdkEvent* again = gdk_event_copy(reinterpret_cast<GdkEvent*>(e));
  g_object_unref(again->key.window);
  again->key.window = GDK_WINDOW(g_object_ref(window));
  gboolean handled = FALSE;
  g_signal_emit_by_name(target, "key-press-event", again, &handled);
  gdk_event_free(again);
  return TRUE;
}

void Forget(gpointer data, GClosure*) { delete static_cast<std::function<void()>*>(data); }

}  // namespace

void PassMenuKeysToMainWindow(wxTopLevelWindow* window, std::function<void()> giveKeys) {
  // Before the toolkit's own handling of the window's keys, which gives
  // every key to the focused window inside and ends it there.
  g_signal_connect_data(window->GetHandle(), "event", G_CALLBACK(OnEvent),
                        new std::function<void()>(std::move(giveKeys)), Forget, GConnectFlags(0));
}

#else

void PassMenuKeysToMainWindow(wxTopLevelWindow*, std::function<void()>) {}

#endif

}  // namespace qzn
