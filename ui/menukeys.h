// The keys that open the main window's menus (Alt with a menu's letter, F10)
// work whatever window of the program has the keyboard.
#pragma once

#include <functional>

#include <wx/toplevel.h>

namespace qzn {

// A top-level window of the program without a menu bar of its own (the
// overview) passes those keys on to the main window, as if they had been
// pressed there, once giveKeys has handed the keyboard back to the main
// window; every other key stays its own.
void PassMenuKeysToMainWindow(wxTopLevelWindow* window, std::function<void()> giveKeys);

}  // namespace qzn
