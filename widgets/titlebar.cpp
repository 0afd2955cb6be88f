#include "widgets/titlebar.h"

#include <algorithm>

#include <wx/dcscreen.h>
#include <wx/settings.h>

#ifdef __WXGTK__
#include <gtk/gtk.h>
#endif

namespace qzn {

namespace {

// The height of the window manager's title bar (with the border above it),
// as it has framed the program's windows on the screen; 0 without a window
// manager or before it framed one.
int WindowManagerTitleBar() {
  int most = 0;
#ifdef __WXGTK__
  for (wxWindow* w : wxTopLevelWindows) {
    GtkWidget* widget = w->IsShown() ? w->GetHandle() : nullptr;
    GdkWindow* window = widget ? gtk_widget_get_window(widget) : nullptr;
    if (!window || !gtk_widget_get_mapped(widget)) continue;
    GdkRectangle frame{};
    gdk_window_get_frame_extents(window, &frame);
    int x = 0, y = 0;
    gdk_window_get_origin(window, &x, &y);
    most = std::max(most, y - frame.y);
  }
#endif
  return most;
}

}  // namespace

int TitleBarWidth(const wxString& title) {
  // Title bars draw the title in bold, in a font of their own that is no
  // larger than the desktop's as a rule.
  wxFont bold = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
  bold.MakeBold();
  wxCoord width = 0, height = 0;
  wxScreenDC dc;
  dc.SetFont(bold);
  dc.GetTextExtent(title, &width, &height);
  // Beside the title stand the window's icon and the buttons (openbox:
  // iconify, maximise, close), each about as wide as the bar is high, with
  // the gaps and the title's own margins: five bar heights and a half under
  // openbox; seven leave room for a button more. The bar is measured on the
  // windows the window manager already framed, and is taken no lower than
  // a line of the title (no window framed yet, or no window manager).
  return width + 7 * std::max<int>(height, WindowManagerTitleBar());
}

void FitTitleBar(wxTopLevelWindow& window) {
  const int need = TitleBarWidth(window.GetTitle());
  wxSize least = window.GetMinSize();
  if (least.x < need) {
    least.x = need;
    window.SetMinSize(least);
  }
  const wxSize size = window.GetSize();
  if (size.x < need) window.SetSize(need, size.y);
}

}  // namespace qzn
