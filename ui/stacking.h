// Where the program's windows lie on the screen's stack. The main window's
// floating windows (a tab's overview, its tools' modeless dialogs) are raised
// over the main window without taking the keys; a modal dialog stays above
// them all, whichever command opened it: the program's own dialogs and
// message boxes, and the desktop's file, print and page set-up dialogs.
#pragma once

#include <wx/toplevel.h>

namespace qzn {

// Raises a floating window over the main window without giving it the keys
// (the toolkit's own Raise presents the window, which takes the focus), but
// never over a modal dialog: while one is on screen the window goes just
// under the lowest of them.
void RaiseFloatingWindow(wxTopLevelWindow* window);

}  // namespace qzn
