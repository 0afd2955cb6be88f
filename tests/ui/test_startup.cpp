// The program started as a user starts it: its own entry point on a display
// of its own, again and again, with no window manager and under one. Without
// one, the display is started so that it ends as soon as its last client
// leaves (the strict form of the server reset that a display without other
// clients goes through), so anything that connects and disconnects before
// the toolkit's own connection ends the start at once. Under a window manager
// the open dialog shown at start must be the window on top, owned by the
// main window, and take the keys: Esc cancels it, Alt+F4 closes the program;
// it and every other modal dialog stay above the main window with the keys
// whatever brings the main window up (a click, Alt+Tab, an activation);
// the window comes up maximised and un-maximises to the size it started with;
// a scan opened from that dialog has its overview over the corner of the
// window's tabs wherever the window goes.
#include <poll.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "resources/messages_window.h"
#include "tests/support/testutil.h"
#include "tests/ui/own_display.h"

#include <X11/Xlib.h>
#undef Status  // Xlib's type, the name of Child's report

namespace {

using namespace displaytest;

const std::string kQzn = std::string(QZN_BINARY_DIR) + "/qzn";

// The folder of the test's own the program is started in.
std::string WorkFolder(const TempDir& dir) { return dir.file("work"); }

// The program started in a folder of the test's own, with settings and the
// desktop's list of recent files of its own. The open dialog of the start
// first reads the folder the program was started in, and a Return pressed
// while it still reads a large one goes by: started wherever the tests were
// run, the dialog's first moments depended on that folder.
Child StartQzn(const OwnDisplay& display, const TempDir& dir, const std::string& log) {
  std::filesystem::create_directories(WorkFolder(dir));
  return Child({kQzn},
               Environment({{"DISPLAY", display.Name()},
                            {"GDK_BACKEND", "x11"},
                            {"XDG_CONFIG_HOME", dir.path().string()},
                            {"XDG_DATA_HOME", dir.file("data")},
                            {"NO_AT_BRIDGE", "1"}}),
               log, WorkFolder(dir));
}

std::string Hex(unsigned long id) {
  char s[32];
  std::snprintf(s, sizeof s, "0x%lx", id);
  return s;
}

// A window's title as the program set it (_NET_WM_NAME, UTF-8 whatever
// the test's locale; xprop escapes only the quote and the backslash).
std::string WindowTitle(const OwnDisplay& d, unsigned long id) {
  std::string out;
  d.Run("LC_ALL=C.UTF-8 xprop -id " + std::to_string(id) + " _NET_WM_NAME", &out);
  const std::size_t open = out.find('"'), close = out.rfind('"');
  if (open == std::string::npos || close <= open) return std::string();
  std::string title;
  for (std::size_t i = open + 1; i < close; ++i) {
    if (out[i] == '\\' && i + 1 < close) ++i;
    title += out[i];
  }
  return title;
}

// The window owning a window (WM_TRANSIENT_FOR), 0 for none.
unsigned long OwnerOf(const OwnDisplay& d, unsigned long id) {
  const std::vector<unsigned long> owner = WindowIds(WindowProperty(d, id, "WM_TRANSIENT_FOR"));
  return owner.empty() ? 0 : owner[0];
}

bool IsDialog(const OwnDisplay& d, unsigned long id) {
  return WindowProperty(d, id, "_NET_WM_WINDOW_TYPE").find("_NET_WM_WINDOW_TYPE_DIALOG") != std::string::npos;
}

unsigned long ActiveWindow(const OwnDisplay& d) {
  const std::vector<unsigned long> a = WindowList(d, "_NET_ACTIVE_WINDOW");
  return a.empty() ? 0 : a[0];
}

// What the display shows, for a failure's message: every window the window
// manager lists, with its title, its owner and whether it is a dialog, and
// the window with the keys.
std::string WhatTheDisplayShows(const OwnDisplay& d) {
  std::string s = "\nthe windows listed:";
  for (unsigned long w : WindowList(d, "_NET_CLIENT_LIST")) {
    s += "\n  " + Hex(w) + " \"" + WindowTitle(d, w) + "\"";
    if (const unsigned long owner = OwnerOf(d, w)) s += (IsDialog(d, w) ? " dialog of " : " owned by ") + Hex(owner);
  }
  return s + "\nthe keys with " + Hex(ActiveWindow(d));
}

TEST(StartUp, TheWindowComesUpEveryTimeOnADisplayWithoutOtherClients) {
  QZN_REQUIRE_ORACLE(HaveTools({"Xvfb"}), "Xvfb");
  ASSERT_TRUE(std::filesystem::exists(kQzn));
  for (int run = 0; run < 10; ++run) {
    SCOPED_TRACE("run " + std::to_string(run));
    TempDir dir;
    OwnDisplay display(dir, true);
    ASSERT_FALSE(display.Name().empty()) << qzntest::ReadFileText(dir.file("xvfb.log"));
    const std::vector<std::uint8_t> before = display.Screen();
    ASSERT_FALSE(before.empty());
    Child qzn = StartQzn(display, dir, dir.file("qzn.log"));
    ASSERT_TRUE(qzn.Started());
    // Up once its window has painted the screen; a failed start ends the
    // process first.
    bool painted = false;
    const bool decided = WaitFor([&] {
      if (qzn.Ended()) return true;
      painted = display.Screen() != before;
      return painted;
    });
    ASSERT_TRUE(decided) << "neither a window nor an end";
    ASSERT_TRUE(painted) << "the start ended with " << qzn.Status() << ":\n"
                         << qzntest::ReadFileText(dir.file("qzn.log"));
  }
}

// The main window and its dialog as the window manager lists them (0 for
// none): the window no other owns, and a dialog. The program's tool
// windows (the overview) are owned by the main window too, but are none.
void ListedWindows(const OwnDisplay& d, unsigned long& frame, unsigned long& dialog) {
  frame = dialog = 0;
  for (unsigned long w : WindowList(d, "_NET_CLIENT_LIST")) {
    if (!OwnerOf(d, w))
      frame = w;
    else if (IsDialog(d, w))
      dialog = w;
  }
}

TEST(StartUp, UnderAWindowManagerTheOpenDialogIsOnTopAndTakesTheKeys) {
  QZN_REQUIRE_ORACLE(HaveTools({"Xvfb", "openbox", "xdotool", "xprop"}), "Xvfb, openbox, xdotool and xprop");
  ASSERT_TRUE(std::filesystem::exists(kQzn));
  ManagedDisplay managed;
  ASSERT_TRUE(managed.Up());
  const OwnDisplay& display = managed.display;
  const TempDir& dir = managed.dir;
  for (int run = 0; run < 10; ++run) {
    SCOPED_TRACE("run " + std::to_string(run));
    Child qzn = StartQzn(display, dir, dir.file("qzn.log"));
    ASSERT_TRUE(qzn.Started());
    // The main window and its dialog, as the window manager lists them.
    unsigned long frame = 0, dialog = 0;
    ASSERT_TRUE(WaitFor([&] {
      if (qzn.Ended()) return true;
      ListedWindows(display, frame, dialog);
      return frame && dialog;
    })) << "the main window and its open dialog did not come"
        << WhatTheDisplayShows(display);
    ASSERT_FALSE(qzn.Ended()) << qzn.Status() << ":\n" << qzntest::ReadFileText(dir.file("qzn.log"));
    EXPECT_EQ(WindowIds(WindowProperty(display, dialog, "WM_TRANSIENT_FOR")), std::vector<unsigned long>{frame})
        << "the open dialog is not owned by the main window";
    // Once the window manager has dealt with every request before this
    // one, the dialog must be above the main window and active.
    ASSERT_TRUE(WindowManagerCaughtUp(display));
    bool onTop = false;
    std::vector<unsigned long> stacking;
    unsigned long active = 0;
    WaitFor([&] {
      stacking = WindowList(display, "_NET_CLIENT_LIST_STACKING");
      active = ActiveWindow(display);
      const auto at = [&](unsigned long w) {
        return std::find(stacking.begin(), stacking.end(), w) - stacking.begin();
      };
      onTop = at(dialog) > at(frame) && active == dialog;
      return onTop;
    });
    ASSERT_TRUE(onTop) << "the open dialog is behind the main window or without the focus (active " << std::hex
                       << active << ", dialog " << dialog << ", frame " << frame << ")";
    // Esc cancels the dialog; Alt+F4 then closes the empty program.
    display.Run("xdotool key Escape");
    ASSERT_TRUE(WaitFor([&] {
      const std::vector<unsigned long> l = WindowList(display, "_NET_CLIENT_LIST");
      return std::find(l.begin(), l.end(), dialog) == l.end();
    })) << "Esc left the open dialog "
        << Hex(dialog) << WhatTheDisplayShows(display);
    display.Run("xdotool key alt+F4");
    ASSERT_TRUE(qzn.WaitEnd()) << "the program did not end";
    EXPECT_TRUE(qzn.ExitedWith(0)) << qzn.Status() << ":\n" << qzntest::ReadFileText(dir.file("qzn.log"));
  }
}

// The frame's size as the window manager has it: the client window's
// geometry and the frame's extents.
struct FrameGeometry {
  int x = 0, y = 0, width = 0, height = 0;
  int left = 0, right = 0, top = 0, bottom = 0;
};

FrameGeometry GeometryOf(const OwnDisplay& d, unsigned long id) {
  FrameGeometry g;
  std::string out;
  d.Run("xwininfo -id " + std::to_string(id), &out);
  const auto field = [&](const std::string& name, int& value) {
    const std::size_t at = out.find(name + ":");
    if (at != std::string::npos) value = std::atoi(out.c_str() + at + name.size() + 1);
  };
  field("Absolute upper-left X", g.x);
  field("Absolute upper-left Y", g.y);
  field("Width", g.width);
  field("Height", g.height);
  const std::string extents = WindowProperty(d, id, "_NET_FRAME_EXTENTS");
  std::sscanf(extents.c_str() + std::min(extents.find('='), extents.size()), "= %d, %d, %d, %d", &g.left, &g.right,
              &g.top, &g.bottom);
  return g;
}

TEST(StartUp, UnderAWindowManagerTheMaximisedWindowUnmaximisesToTheSizeItStartedWith) {
  QZN_REQUIRE_ORACLE(HaveTools({"Xvfb", "openbox", "xdotool", "xprop", "xwininfo"}),
                     "Xvfb, openbox, xdotool, xprop and xwininfo");
  ASSERT_TRUE(std::filesystem::exists(kQzn));
  ManagedDisplay managed;
  ASSERT_TRUE(managed.Up());
  const OwnDisplay& display = managed.display;
  const TempDir& dir = managed.dir;
  Child qzn = StartQzn(display, dir, dir.file("qzn.log"));
  ASSERT_TRUE(qzn.Started());
  const auto listed = [&](unsigned long& frame, unsigned long& dialog) { ListedWindows(display, frame, dialog); };
  unsigned long frame = 0, dialog = 0;
  ASSERT_TRUE(WaitFor([&] {
    listed(frame, dialog);
    return qzn.Ended() || (frame && dialog);
  })) << "the main window and its open dialog did not come"
      << WhatTheDisplayShows(display);
  ASSERT_FALSE(qzn.Ended()) << qzn.Status() << ":\n" << qzntest::ReadFileText(dir.file("qzn.log"));
  const auto maximised = [&] {
    const std::string state = WindowProperty(display, frame, "_NET_WM_STATE");
    return state.find("_NET_WM_STATE_MAXIMIZED_VERT") != std::string::npos &&
           state.find("_NET_WM_STATE_MAXIMIZED_HORZ") != std::string::npos;
  };
  ASSERT_TRUE(WaitFor(maximised)) << "the window did not come up maximised: "
                                  << WindowProperty(display, frame, "_NET_WM_STATE");
  // The open dialog of the start cancelled.
  display.Run("xdotool key Escape");
  ASSERT_TRUE(WaitFor([&] {
    listed(frame, dialog);
    return !dialog;
  })) << "Esc left the open dialog"
      << WhatTheDisplayShows(display);
  // The user un-maximises it: a double click on its title bar.
  const FrameGeometry max = GeometryOf(display, frame);
  ASSERT_GT(max.top, 0) << "no title bar";
  display.Run("xdotool mousemove " + std::to_string(max.x + max.width / 2) + " " + std::to_string(max.y - max.top / 2) +
              " click --repeat 2 --delay 80 1");
  ASSERT_TRUE(WaitFor([&] { return !maximised(); }))
      << "the window manager did not un-maximise it: " << WindowProperty(display, frame, "_NET_WM_STATE");
  // Every request of the program's after the un-maximising is dealt with
  // once it has shown and closed its open dialog (Ctrl+O, Esc) and the
  // window manager has answered a request of the test's after that.
  display.Run("xdotool key ctrl+o");
  ASSERT_TRUE(WaitFor([&] {
    listed(frame, dialog);
    return dialog != 0;
  })) << "Ctrl+O showed no open dialog"
      << WhatTheDisplayShows(display);
  display.Run("xdotool key Escape");
  ASSERT_TRUE(WaitFor([&] {
    listed(frame, dialog);
    return !dialog;
  })) << "Esc left the open dialog"
      << WhatTheDisplayShows(display);
  ASSERT_TRUE(WindowManagerCaughtUp(display));
  // The size it started with: the screen's work area less the frame.
  std::string area;
  display.Run("xprop -root _NET_WORKAREA", &area);
  int workX = 0, workY = 0, workW = 0, workH = 0;
  std::sscanf(area.c_str() + std::min(area.find('='), area.size()), "= %d, %d, %d, %d", &workX, &workY, &workW, &workH);
  ASSERT_GT(workW, 0) << area;
  const FrameGeometry normal = GeometryOf(display, frame);
  EXPECT_EQ(normal.width, workW - normal.left - normal.right);
  EXPECT_EQ(normal.height, workH - normal.top - normal.bottom);
  display.Run("xdotool key alt+F4");
  EXPECT_TRUE(qzn.WaitEnd()) << "the program did not end";
}

// Whether a point of the screen lies on the window manager's frame of a
// window (its title bar and borders included).
bool Inside(const FrameGeometry& g, int x, int y) {
  return x >= g.x - g.left && x < g.x + g.width + g.right && y >= g.y - g.top && y < g.y + g.height + g.bottom;
}

TEST(StartUp, UnderAWindowManagerAModalDialogStaysOverTheMainWindow) {
  QZN_REQUIRE_ORACLE(HaveTools({"Xvfb", "openbox", "xdotool", "xprop", "xwininfo"}),
                     "Xvfb, openbox, xdotool, xprop and xwininfo");
  ASSERT_TRUE(std::filesystem::exists(kQzn));
  ManagedDisplay managed("1600x1000x24");
  ASSERT_TRUE(managed.Up());
  const OwnDisplay& display = managed.display;
  const TempDir& dir = managed.dir;
  Child qzn = StartQzn(display, dir, dir.file("qzn.log"));
  ASSERT_TRUE(qzn.Started());
  const auto active = [&] { return ActiveWindow(display); };
  // The main window, and the dialogs over it in the order they came.
  unsigned long frame = 0;
  std::vector<unsigned long> dialogs;
  // The dialogs listed by the window manager, each new one in its place.
  const auto listDialogs = [&] {
    unsigned long main = 0;
    std::vector<unsigned long> now;
    for (unsigned long w : WindowList(display, "_NET_CLIENT_LIST")) {
      if (OwnerOf(display, w))
        now.push_back(w);
      else
        main = w;
    }
    frame = main;
    std::erase_if(dialogs, [&](unsigned long d) { return std::find(now.begin(), now.end(), d) == now.end(); });
    for (unsigned long d : now)
      if (std::find(dialogs.begin(), dialogs.end(), d) == dialogs.end()) dialogs.push_back(d);
  };
  // Every dialog above the main window and above the dialog it came over,
  // and the last one with the keys.
  const auto dialogsOnTop = [&] {
    const std::vector<unsigned long> stacking = WindowList(display, "_NET_CLIENT_LIST_STACKING");
    const auto at = [&](unsigned long w) { return std::find(stacking.begin(), stacking.end(), w) - stacking.begin(); };
    long below = at(frame);
    for (unsigned long d : dialogs) {
      if (at(d) <= below || at(d) >= static_cast<long>(stacking.size())) return false;
      below = at(d);
    }
    return !dialogs.empty() && active() == dialogs.back();
  };
  // The dialogs of the program with no scan open, each opened from the one
  // before it by its keys and closed with Esc: the open dialog of the start,
  // a dialog of the program's own, a message box, and a file dialog over a
  // dialog of the program's own (批量矢量化's 添加, its first button).
  struct Modal {
    const char* what;
    std::vector<std::vector<std::string>> keys;  // the keys that open each dialog
  };
  const std::vector<Modal> modals = {
      {"the open dialog of the start", {{}}},
      {"关于 QZN", {{"alt+h", "a"}}},
      {"the question of 退出", {{"alt+f", "x"}}},
      {"批量矢量化 and its file dialog", {{"alt+t", "Return"}, {"Return"}}},
  };
  // How the window manager brings a window under the dialogs over them: a
  // window of the program under them (the main window, a dialog under the
  // last one), clicked away from the dialogs above it, on its title bar or
  // inside; Alt+Tab; the window activated; the window raised without the
  // focus.
  const auto clickOn = [&](unsigned long target, bool titleBar) {
    const FrameGeometry t = GeometryOf(display, target);
    std::vector<FrameGeometry> above;
    const auto from = target == frame ? dialogs.begin() : std::find(dialogs.begin(), dialogs.end(), target) + 1;
    for (auto d = from; d != dialogs.end(); ++d) above.push_back(GeometryOf(display, *d));
    std::vector<std::pair<int, int>> points;
    for (int k = 1; k < 8; ++k) {
      if (titleBar)
        points.push_back({t.x + k * t.width / 8, t.y - t.top / 2});
      else
        points.insert(points.end(), {{t.x + 10, t.y + k * t.height / 8}, {t.x + t.width - 10, t.y + k * t.height / 8}});
    }
    for (const auto& [x, y] : points) {
      if (std::any_of(above.begin(), above.end(), [&](const FrameGeometry& g) { return Inside(g, x, y); })) continue;
      display.Run("xdotool mousemove " + std::to_string(x) + " " + std::to_string(y) + " click 1");
      return true;
    }
    return false;
  };
  struct Way {
    const char* what;
    std::function<bool(unsigned long)> act;  // false when it could not be done
  };
  const std::vector<Way> ways = {
      {"a click in it", [&](unsigned long w) { return clickOn(w, false); }},
      {"a click on its title bar", [&](unsigned long w) { return clickOn(w, true); }},
      {"Alt+Tab", [&](unsigned long) { return display.Run("xdotool key alt+Tab") == 0; }},
      {"activated", [&](unsigned long w) { return display.Run("xdotool windowactivate " + std::to_string(w)) == 0; }},
      {"raised", [&](unsigned long w) { return display.Run("xdotool windowraise " + std::to_string(w)) == 0; }},
  };
  for (const Modal& modal : modals) {
    SCOPED_TRACE(modal.what);
    for (const std::vector<std::string>& keys : modal.keys) {
      const std::size_t before = dialogs.size();
      for (const std::string& k : keys) display.Run("xdotool key " + k);
      ASSERT_TRUE(WaitFor([&] {
        listDialogs();
        return qzn.Ended() || (frame && dialogs.size() > before);
      })) << "the dialog did not come"
          << WhatTheDisplayShows(display);
      ASSERT_FALSE(qzn.Ended()) << qzn.Status() << ":\n" << qzntest::ReadFileText(dir.file("qzn.log"));
      ASSERT_TRUE(WindowManagerCaughtUp(display));
      ASSERT_TRUE(WaitFor(dialogsOnTop)) << "the dialog came behind another window or without the keys"
                                         << WhatTheDisplayShows(display);
    }
    std::vector<unsigned long> under = {frame};
    under.insert(under.end(), dialogs.begin(), dialogs.end() - 1);
    for (unsigned long target : under) {
      SCOPED_TRACE(target == frame ? "the main window" : "the dialog under the last one");
      for (const Way& way : ways) {
        SCOPED_TRACE(way.what);
        ASSERT_TRUE(way.act(target)) << "the dialogs cover the whole window";
        // What the window manager did, and then what the program did about it.
        ASSERT_TRUE(WindowManagerCaughtUp(display));
        ASSERT_TRUE(WaitFor(dialogsOnTop)) << "a dialog lies behind another window or without the keys (active "
                                           << std::hex << active() << ", main window " << frame << ")";
      }
    }
    // Esc closes them (取消, or 否 for the question), and the main window has
    // the keys again.
    while (!dialogs.empty()) {
      const std::size_t before = dialogs.size();
      display.Run("xdotool key Escape");
      ASSERT_TRUE(WaitFor([&] {
        listDialogs();
        return dialogs.size() < before;
      })) << "the dialog did not close"
          << WhatTheDisplayShows(display);
    }
    ASSERT_TRUE(WaitFor([&] { return active() == frame; }))
        << "the main window did not get the keys back" << WhatTheDisplayShows(display);
  }
  display.Run("xdotool key alt+F4");
  EXPECT_TRUE(qzn.WaitEnd()) << "the program did not end";
}

// The text on the display's clipboard (UTF-8), empty when no client holds
// one or its owner does not answer.
std::string ClipboardText(const OwnDisplay& d) {
  Display* x = XOpenDisplay(d.Name().c_str());
  if (!x) return std::string();
  const Window w = XCreateSimpleWindow(x, DefaultRootWindow(x), 0, 0, 1, 1, 0, 0, 0);
  const Atom utf8 = XInternAtom(x, "UTF8_STRING", False), into = XInternAtom(x, "QZN_TEST_CLIPBOARD", False);
  XConvertSelection(x, XInternAtom(x, "CLIPBOARD", False), utf8, into, w, CurrentTime);
  XFlush(x);
  std::string text;
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  for (bool answered = false; !answered && std::chrono::steady_clock::now() < until;) {
    if (!XPending(x)) {
      pollfd p{ConnectionNumber(x), POLLIN, 0};
      poll(&p, 1, 100);
      continue;
    }
    XEvent e;
    XNextEvent(x, &e);
    if (e.type != SelectionNotify) continue;
    answered = true;
    if (e.xselection.property == None) break;
    Atom type = None;
    int format = 0;
    unsigned long n = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(x, w, into, 0, 1 << 16, True, AnyPropertyType, &type, &format, &n, &after, &data) ==
            Success &&
        data && format == 8)
      text.assign(reinterpret_cast<const char*>(data), n);
    if (data) XFree(data);
  }
  XDestroyWindow(x, w);
  XCloseDisplay(x);
  return text;
}

TEST(StartUp, UnderAWindowManagerTheOverviewStaysOverTheTabsCornerWhereverTheWindowGoes) {
  QZN_REQUIRE_ORACLE(HaveTools({"Xvfb", "openbox", "xdotool", "xprop", "xwininfo"}),
                     "Xvfb, openbox, xdotool, xprop and xwininfo");
  ASSERT_TRUE(std::filesystem::exists(kQzn));
  ManagedDisplay managed("1600x1000x24");
  ASSERT_TRUE(managed.Up());
  const OwnDisplay& display = managed.display;
  const TempDir& dir = managed.dir;
  const std::string scan = WorkFolder(dir) + "/contours.tif";
  std::filesystem::create_directories(WorkFolder(dir));
  std::filesystem::copy_file(qzntest::SourcePath("samples/contours.tif"), scan);
  Child qzn = StartQzn(display, dir, dir.file("qzn.log"));
  ASSERT_TRUE(qzn.Started());
  const auto seen = [&] {
    return WhatTheDisplayShows(display) + "\nthe program said:\n" + qzntest::ReadFileText(dir.file("qzn.log"));
  };
  unsigned long frame = 0, dialog = 0;
  ASSERT_TRUE(WaitFor([&] {
    ListedWindows(display, frame, dialog);
    return qzn.Ended() || (frame && dialog);
  })) << "the main window and its open dialog did not come"
      << seen();
  ASSERT_FALSE(qzn.Ended()) << qzn.Status() << seen();
  // The scan typed into the open dialog of the start once it has the keys.
  ASSERT_TRUE(WindowManagerCaughtUp(display));
  ASSERT_TRUE(WaitFor([&] { return ActiveWindow(display) == dialog; }))
      << "the open dialog never had the keys" << seen();
  const unsigned long openDialog = dialog;
  // The path typed into the dialog's location field, then copied from it:
  // once the clipboard holds the whole path the dialog has taken every key
  // typed before, whatever else it was doing, and Return opens what was
  // typed.
  display.Run("xdotool key ctrl+l");
  display.Run("xdotool type --delay 5 '" + scan + "'");
  display.Run("xdotool key ctrl+a ctrl+c");
  std::string field;
  ASSERT_TRUE(WaitFor([&] {
    field = ClipboardText(display);
    return qzn.Ended() || field == scan;
  })) << "the location field never held the path typed, but \""
      << field << "\"" << seen();
  ASSERT_FALSE(qzn.Ended()) << qzn.Status() << seen();
  display.Run("xdotool key Return");
  // The dialog goes once it has opened the scan; then the overview: a
  // window of the main window's own, named after the scan.
  ASSERT_TRUE(WaitFor([&] {
    const std::vector<unsigned long> l = WindowList(display, "_NET_CLIENT_LIST");
    return qzn.Ended() || std::find(l.begin(), l.end(), openDialog) == l.end();
  })) << "the open dialog "
      << Hex(openDialog) << " stayed after Return" << seen();
  const std::string title = std::string(qzn::res::text::kOverviewTitle) + "contours.tif";
  unsigned long overview = 0;
  ASSERT_TRUE(WaitFor([&] {
    if (qzn.Ended()) return true;
    ListedWindows(display, frame, dialog);
    for (unsigned long w : WindowList(display, "_NET_CLIENT_LIST"))
      if (w != frame && OwnerOf(display, w) == frame && WindowTitle(display, w) == title) overview = w;
    return overview != 0;
  })) << "no overview \""
      << title << "\" of the main window " << Hex(frame) << " came" << seen();
  ASSERT_FALSE(qzn.Ended()) << qzn.Status() << seen();

  const auto maximised = [&] {
    const std::string state = WindowProperty(display, frame, "_NET_WM_STATE");
    return state.find("_NET_WM_STATE_MAXIMIZED_VERT") != std::string::npos &&
           state.find("_NET_WM_STATE_MAXIMIZED_HORZ") != std::string::npos;
  };
  const auto toggleMaximised = [&] {
    // A double click on the title bar, as the user does.
    const FrameGeometry g = GeometryOf(display, frame);
    display.Run("xdotool mousemove " + std::to_string(g.x + g.width / 2) + " " + std::to_string(g.y - g.top / 2) +
                " click --repeat 2 --delay 80 1");
  };
  // The overview's whole window (its frame included) inside the main
  // window's client area, in its bottom-right corner: beside the right edge,
  // and above the bottom edge by no more than the status bar.
  std::string where;
  const auto inCorner = [&] {
    const FrameGeometry f = GeometryOf(display, frame), o = GeometryOf(display, overview);
    const int left = o.x - o.left, top = o.y - o.top, right = o.x + o.width + o.right,
              bottom = o.y + o.height + o.bottom;
    where = "the overview " + std::to_string(left) + "," + std::to_string(top) + " - " + std::to_string(right) + "," +
            std::to_string(bottom) + " in the window " + std::to_string(f.x) + "," + std::to_string(f.y) + " - " +
            std::to_string(f.x + f.width) + "," + std::to_string(f.y + f.height);
    return o.width > 0 && left >= f.x && top >= f.y && right <= f.x + f.width && bottom <= f.y + f.height &&
           f.x + f.width - right <= 8 && f.y + f.height - bottom <= 64;
  };
  struct Step {
    const char* what;
    std::function<void()> act;
    std::function<bool()> done;  // the window manager has done it
  };
  FrameGeometry before;
  const auto moved = [&] {
    const FrameGeometry g = GeometryOf(display, frame);
    return g.x != before.x || g.y != before.y || g.width != before.width || g.height != before.height;
  };
  const std::vector<Step> steps = {
      {"opened in the maximised window", [] {}, maximised},
      {"un-maximised", toggleMaximised, [&] { return !maximised(); }},
      {"resized to 1100 x 700", [&] { display.Run("xdotool windowsize " + std::to_string(frame) + " 1100 700"); },
       [&] {
         const FrameGeometry g = GeometryOf(display, frame);
         return g.width == 1100 && g.height == 700;
       }},
      {"moved", [&] { display.Run("xdotool windowmove " + std::to_string(frame) + " 150 100"); }, moved},
      {"maximised again", toggleMaximised, maximised},
      {"un-maximised again", toggleMaximised, [&] { return !maximised(); }},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    before = GeometryOf(display, frame);
    step.act();
    ASSERT_TRUE(WaitFor(step.done)) << "the window manager did not do it" << WhatTheDisplayShows(display);
    ASSERT_TRUE(WindowManagerCaughtUp(display));
    EXPECT_TRUE(WaitFor(inCorner)) << where;
    // Owned by the main window, so the window manager keeps it above.
    const std::vector<unsigned long> stacking = WindowList(display, "_NET_CLIENT_LIST_STACKING");
    const auto at = [&](unsigned long w) { return std::find(stacking.begin(), stacking.end(), w) - stacking.begin(); };
    EXPECT_GT(at(overview), at(frame)) << "the overview is under the window";
  }
  display.Run("xdotool key alt+F4");
  EXPECT_TRUE(qzn.WaitEnd()) << "the program did not end";
}

}  // namespace
