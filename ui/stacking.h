// The main window's floating windows (a tab's overview, its tools' modeless
// dialogs) on the screen: raised over the main window without taking the
// keys, while a modal dialog stays above them all, whichever command opened
// it (the program's own dialogs and message boxes, the desktop's file, print
// and page set-up dialogs), also when the window manager raised another
// window of the program over it; and taken as shown exactly while they are.
#pragma once

#include <wx/toplevel.h>

namespace qzn {

// Raises a floating window over the main window without giving it the keys
// (the toolkit's own Raise presents the window, which takes the focus), but
// never over a modal dialog: while one is on screen the window goes just
// under the lowest of them.
void RaiseFloatingWindow(wxTopLevelWindow* window);

// From now on, whenever a window of the program takes the focus while a
// modal dialog takes the input, the modal dialogs come back over it and the
// one that takes the input (the last of nested ones) takes the focus: a
// window manager raises the window clicked or activated, the main window
// too over its own modal dialog, and the program then seemed frozen with
// its dialog out of sight. Called once; later calls do nothing.
void KeepModalDialogsOnTop();

// Keeps the toolkit's mark of a floating window as shown true to the window.
// The toolkit marks a window shown whenever the notice that it reached the
// screen arrives, also when the window was hidden again in the meantime (a
// tab shown and left within one event, as quitting does while it brings
// each changed tab forward and back): the window then stayed hidden while
// taken as shown, so showing it again did nothing.
void KeepShownMarkTrue(wxTopLevelWindow* window);

}  // namespace qzn
