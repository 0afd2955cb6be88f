// The tabs and the keys as the display delivers a user's input (xdotool):
// Alt with a menu's letter and F10 open the menus whatever window has the
// keys, and Esc gives them back; the image's own keys and the user's
// shortcuts still work; a tab's close box and a middle click on a tab close
// it as its 文件 > 关闭 does, asking about unsaved work.
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/eventfilter.h>
#include <wx/mdi.h>
#include <wx/menu.h>

#include "app/qzndoc.h"
#include "resources/commands.h"
#include "resources/messages_app.h"
#include "resources/toolcommands.h"
#include "tests/ui/gui_test_util.h"
#include "ui/app.h"
#include "ui/core/rectops.h"
#include "ui/frame3d.h"
#include "ui/glcanvas3d.h"
#include "ui/imagewindow.h"
#include "ui/mainframe.h"
#include "ui/tabs.h"
#include "ui/wxtext.h"
#include "widgets/core/shortcuts.h"

using namespace qzn;
using guitest::Pump;
using guitest::PumpUntil;
using guitest::Xdotool;
using viewtest::Kind;

namespace {

// The menus of a menu bar the toolkit opens, as they open and close.
class MenuWatch : public wxEventFilter {
 public:
  MenuWatch() { wxEvtHandler::AddFilter(this); }
  ~MenuWatch() override { wxEvtHandler::RemoveFilter(this); }
  int FilterEvent(wxEvent& e) override {
    if (e.GetEventType() == wxEVT_MENU_OPEN || e.GetEventType() == wxEVT_MENU_CLOSE) {
      auto& m = static_cast<wxMenuEvent&>(e);
      if (m.GetMenu() && m.GetMenu()->GetMenuBar()) open = e.GetEventType() == wxEVT_MENU_OPEN ? m.GetMenu() : nullptr;
    }
    return Event_Skip;
  }
  // The open menu's title in its menu bar ("文件(&F)"), or empty.
  std::string OpenTitle() const {
    wxMenuBar* bar = open ? open->GetMenuBar() : nullptr;
    if (!bar) return {};
    for (std::size_t i = 0; i < bar->GetMenuCount(); ++i)
      if (bar->GetMenu(i) == open) return FromWx(bar->GetMenuLabel(i));
    return {};
  }
  wxMenu* open = nullptr;
};

class TabsAndKeys : public guitest::DesktopTest {
 protected:
  static bool Run(int id) { return MainFrame()->Dispatch(id); }

  // Whether the top-level window of w has the display's keyboard and w
  // the keys inside it.
  static bool HasKeys(wxWindow* w) {
    auto* top = dynamic_cast<wxTopLevelWindow*>(wxGetTopLevelParent(w));
    return top && top->IsActive() && wxWindow::FindFocus() == w;
  }
  // Gives the keys to w as the desktop does to a window brought up.
  static void GiveKeys(wxWindow* w) {
    if (auto* top = dynamic_cast<wxTopLevelWindow*>(wxGetTopLevelParent(w))) top->Raise();
    w->SetFocus();
    ASSERT_TRUE(PumpUntil([w] { return HasKeys(w); })) << "the window never had the keys";
  }
  // A widget's place once the toolkit has laid it out on the screen.
  static bool LaidOut(const wxRect& r) { return r.width > 1 && r.x >= 0 && r.y >= 0; }
  static wxPoint Centre(const wxRect& r) { return wxPoint(r.x + r.width / 2, r.y + r.height / 2); }
  static void ClickAt(wxPoint at, int button) {
    ASSERT_TRUE(
        Xdotool("mousemove " + std::to_string(at.x) + " " + std::to_string(at.y) + " click " + std::to_string(button)));
  }
  static wxMDIChildFrame* TabOf(CImageWindow* w) { return dynamic_cast<wxMDIChildFrame*>(w->GetParent()); }
  static std::size_t Workspaces() { return Desktop()->manager->GetDocumentsVector().size(); }
};

TEST_F(TabsAndKeys, AltLettersAndF10OpenTheMenusWhateverWindowHasTheKeys) {
  QZN_REQUIRE_PROGRAM("xdotool");
  CImageWindow* image = OpenFromDialog(WriteScan("keys.tif", 1601, 1201, Kind::kGrey));
  ASSERT_NE(image, nullptr);
  ASSERT_TRUE(PumpUntil([&] { return HasKeys(image); })) << "the image has not the keys after opening";
  MenuWatch menus;
  struct Case {
    const char* where;
    std::function<wxWindow*()> giveKeys;                    // the window that has the keys
    std::vector<std::pair<const char*, const char*>> keys;  // key, the title of the menu it opens
    wxWindow* keysAfter;                                    // the window that has the keys once the menu is closed
  };
  const auto mainMenus = std::vector<std::pair<const char*, const char*>>{
      {"alt+f", "文件(&F)"}, {"F10", "文件(&F)"}, {"alt+v", "查看(&V)"}, {"alt+e", "编辑(&E)"}};
  const std::vector<Case> cases = {
      {"the image after opening", [&] { return image; }, mainMenus, image},
      {"the image after a click in it",
       [&] {
         ClickAt(Centre(image->GetScreenRect()), 1);
         EXPECT_TRUE(PumpUntil([&] { return HasKeys(image); }));
         return image;
       },
       mainMenus, image},
      {"the overview",
       [&] {
         wxWindow* picture = image->OverviewFrame()->GetChildren().front();
         GiveKeys(picture);
         return picture;
       },
       mainMenus, image},
  };
  auto tryCase = [&](const Case& c) {
    SCOPED_TRACE(c.where);
    for (const auto& [key, title] : c.keys) {
      SCOPED_TRACE(key);
      wxWindow* had = c.giveKeys();
      ASSERT_TRUE(PumpUntil([&] { return HasKeys(had); }));
      ASSERT_TRUE(Xdotool(std::string("key ") + key));
      EXPECT_TRUE(PumpUntil([&] { return menus.open != nullptr; })) << "no menu opened";
      EXPECT_EQ(menus.OpenTitle(), title);
      if (!menus.open) continue;
      ASSERT_TRUE(Xdotool("key Escape"));
      ASSERT_TRUE(PumpUntil([&] { return menus.open == nullptr; })) << "Esc left the menu open";
      EXPECT_TRUE(PumpUntil([&] { return HasKeys(c.keysAfter); }))
          << "the keys did not come back: "
          << (wxWindow::FindFocus() ? wxWindow::FindFocus()->GetClassInfo()->GetClassName() : L"none") << " "
          << MainFrame()->IsActive();
    }
  };
  for (const Case& c : cases) tryCase(c);
  // Once the menu is closed the image's keys work at once: F2 zooms.
  const RECT before = image->View().visibleRect;
  ASSERT_TRUE(Xdotool("key F2"));
  EXPECT_TRUE(PumpUntil([&] { return RectWidth(image->View().visibleRect) < RectWidth(before); })) << "F2 did nothing";

  // The 3D view's tab has a menu bar of its own.
  Open3DTab();
  ASSERT_NE(Current3DFrame(), nullptr);
  wxWindow* canvas = Current3DFrame()->Canvas();
  tryCase({"the 3D view",
           [&] {
             GiveKeys(canvas);
             return canvas;
           },
           {{"alt+f", "文件(&F)"}, {"F10", "文件(&F)"}, {"alt+v", "视图(&V)"}},
           canvas});
  Current3DFrame()->Close(true);
  EXPECT_TRUE(host->messages.empty());
}

TEST_F(TabsAndKeys, TheImagesOwnKeysTheToolsKeysAndTheUsersShortcutsStillWork) {
  QZN_REQUIRE_PROGRAM("xdotool");
  CImageWindow* image = OpenFromDialog(WriteScan("nav.tif", 4801, 2401, Kind::kGrey));
  ASSERT_NE(image, nullptr);
  CQznView& v = image->View();
  // A key of the user's own: Alt+Z for 全图 (a letter no menu uses).
  CShortcutManager& keys = *Desktop()->shortcuts;
  const CShortcutCommand* fullView = keys.GetCommand(cmd::kViewFullView);
  ASSERT_NE(fullView, nullptr);
  keys.AddAccel(0x11, cmd::kViewFullView, 'Z', fullView->m_strText, false);
  ASSERT_TRUE(keys.CreateAcceleratorTable());

  using Check = std::function<bool(const RECT& before, const RECT& now)>;
  const auto narrower = [](const RECT& b, const RECT& n) { return RectWidth(n) < RectWidth(b); };
  const auto wider = [](const RECT& b, const RECT& n) { return RectWidth(n) > RectWidth(b); };
  const auto lower = [](const RECT& b, const RECT& n) { return n.top > b.top && RectHeight(n) == RectHeight(b); };
  const auto higher = [](const RECT& b, const RECT& n) { return n.top < b.top && RectHeight(n) == RectHeight(b); };
  const auto right = [](const RECT& b, const RECT& n) { return n.left > b.left && RectWidth(n) == RectWidth(b); };
  const auto left = [](const RECT& b, const RECT& n) { return n.left < b.left && RectWidth(n) == RectWidth(b); };
  const struct {
    const char* key;
    Check done;
  } cases[] = {
      {"F2", narrower},
      {"F3", wider},
      {"plus", narrower},
      {"minus", wider},
      {"Down", lower},
      {"Up", higher},
      {"Next", lower},
      {"Prior", higher},
      {"End", lower},
      {"Home", higher},
      {"Right", right},
      {"Left", left},
      {"alt+z", [](const RECT&, const RECT& n) { return n.right == 4800 && n.bottom == 2400 && n.left == 0; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    // In the middle of the scan, zoomed in twice: every way is open.
    ASSERT_TRUE(Run(cmd::kViewFullView));
    v.cursorImageX = 2400;
    v.cursorImageY = 1200;
    ASSERT_TRUE(Run(cmd::kViewZoomIn));
    ASSERT_TRUE(Run(cmd::kViewZoomIn));
    Pump(5);
    ASSERT_TRUE(PumpUntil([&] { return HasKeys(image); }));
    const RECT before = v.visibleRect;
    ASSERT_TRUE(Xdotool(std::string("key ") + c.key));
    EXPECT_TRUE(PumpUntil([&] { return c.done(before, v.visibleRect); }))
        << v.visibleRect.left << "," << v.visibleRect.top << " - " << v.visibleRect.right << ","
        << v.visibleRect.bottom;
  }
  // A tool's key: Esc ends the angle tool.
  ASSERT_TRUE(Run(cmd::kAngleCheck));
  ASSERT_EQ(v.editMode, EditMode::kAngle);
  ASSERT_TRUE(Xdotool("key Escape"));
  EXPECT_TRUE(PumpUntil([&] { return v.editMode == EditMode::kDefault; })) << "Esc did not end the tool";
  EXPECT_TRUE(host->messages.empty());
}

TEST_F(TabsAndKeys, ACloseBoxOrAMiddleClickClosesItsTabAsItsFileMenuDoes) {
  QZN_REQUIRE_PROGRAM("xdotool");
  enum How { kCloseBox, kMiddleClick };
  struct Case {
    const char* what;
    How how;
    bool behind;    // the tab closed is not the one shown
    bool modified;  // a line drawn in it, not saved
    int answer;     // to "保存修改后的数据吗?"; 0: not asked
    bool closes;
  };
  const Case cases[] = {
      {"the close box of the tab shown", kCloseBox, false, false, 0, true},
      {"the close box of a tab behind", kCloseBox, true, false, 0, true},
      {"the close box of a modified tab behind, 取消", kCloseBox, true, true, IDCANCEL, false},
      {"the close box of a modified tab behind, 否", kCloseBox, true, true, IDNO, true},
      {"the close box of a modified tab, 是", kCloseBox, false, true, IDYES, true},
      {"a middle click on a tab behind", kMiddleClick, true, false, 0, true},
      {"a middle click on a modified tab, 取消", kMiddleClick, false, true, IDCANCEL, false},
      {"a middle click on a modified tab behind, 否", kMiddleClick, true, true, IDNO, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CImageWindow* first = OpenFromDialog(WriteScan("first.tif", 300, 200, Kind::kGrey));
    CImageWindow* second = OpenFromDialog(WriteScan("second.tif", 300, 200, Kind::kGrey));
    ASSERT_TRUE(first && second);
    ASSERT_TRUE(PumpUntil([&] { return MainFrame()->ActiveImageWindow() == second; }));
    CImageWindow* target = c.behind ? first : second;
    CImageWindow* other = c.behind ? second : first;
    const std::string project = dir->file("saved.prj");
    std::filesystem::remove(project);
    if (c.modified) target->View().Document()->m_lines.NewChain()->AddPoint(10, 10);
    if (c.answer) host->answers.push_back(c.answer);
    if (c.answer == IDYES) host->fileAnswers.push_back({project});
    wxMDIChildFrame* tab = TabOf(target);
    ASSERT_TRUE(PumpUntil([&] { return LaidOut(TabCloseBoxOnScreen(tab)); }));
    const wxRect label = TabLabelOnScreen(tab), box = TabCloseBoxOnScreen(tab);
    ASSERT_TRUE(label.Contains(box));
    // A middle click on the tab's title, left of its close box.
    ClickAt(c.how == kCloseBox ? Centre(box) : wxPoint(label.x + 6, label.y + label.height / 2),
            c.how == kCloseBox ? 1 : 2);
    ASSERT_TRUE(PumpUntil([&] {
      return Workspaces() == (c.closes ? 1u : 2u) && (!c.answer || !host->messages.empty());
    })) << Workspaces()
        << " workspaces";
    Pump(5);
    EXPECT_EQ(Workspaces(), c.closes ? 1u : 2u);
    if (c.answer) {
      ASSERT_EQ(host->messages.size(), 1u);
      EXPECT_EQ(host->messages[0], res::text::kAskSaveData);
    } else {
      EXPECT_TRUE(host->messages.empty()) << host->messages.front();
    }
    // Nothing unsaved lost: 是 wrote the project.
    EXPECT_EQ(std::filesystem::exists(project), c.answer == IDYES);
    // The tab worked in is in front again, after 取消 too.
    EXPECT_TRUE(PumpUntil([&] { return MainFrame()->ActiveImageWindow() == (c.closes ? other : second); }));
    if (c.closes) {
      EXPECT_TRUE(PumpUntil([&] { return HasKeys(other); })) << "the tab left has not the keys";
    }
    Desktop()->manager->CloseDocuments(true);
    Pump(5);
    host->messages.clear();
    host->answers.clear();
    host->fileAnswers.clear();
  }

  // The 3D view's tab, by its close box and by a middle click.
  for (How how : {kCloseBox, kMiddleClick}) {
    SCOPED_TRACE(how == kCloseBox ? "the 3D view's close box" : "a middle click on the 3D view's tab");
    Open3DTab();
    ASSERT_NE(Current3DFrame(), nullptr);
    ASSERT_TRUE(PumpUntil([] { return LaidOut(TabCloseBoxOnScreen(Current3DFrame())); }));
    const wxRect label = TabLabelOnScreen(Current3DFrame()), box = TabCloseBoxOnScreen(Current3DFrame());
    ClickAt(how == kCloseBox ? Centre(box) : wxPoint(label.x + 6, label.y + label.height / 2),
            how == kCloseBox ? 1 : 2);
    EXPECT_TRUE(PumpUntil([] { return Current3DFrame() == nullptr; })) << "the 3D view is still open";
    EXPECT_TRUE(PumpUntil([] { return MainFrame()->GetActiveChild() == nullptr; }));
    EXPECT_TRUE(host->messages.empty()) << host->messages.front();
  }

  // A middle click beside the tabs, or in the image just under them, closes nothing.
  CImageWindow* w = OpenFromDialog(WriteScan("stays.tif", 300, 200, Kind::kGrey));
  ASSERT_NE(w, nullptr);
  ASSERT_TRUE(PumpUntil([&] { return LaidOut(TabCloseBoxOnScreen(TabOf(w))); }));
  const wxRect label = TabLabelOnScreen(TabOf(w));
  const wxPoint image = w->GetScreenPosition();
  for (wxPoint at : {wxPoint(label.GetRight() + 60, label.y + label.height / 2), wxPoint(label.x + 6, image.y + 2),
                     Centre(w->GetScreenRect())}) {
    ClickAt(at, 2);
    Pump(20);
    EXPECT_EQ(Workspaces(), 1u) << at.x << "," << at.y;
  }
  // The last tab closed by its box, then the next file opens in a new tab
  // whose image has the keys.
  ClickAt(Centre(TabCloseBoxOnScreen(TabOf(w))), 1);
  ASSERT_TRUE(PumpUntil([] { return Workspaces() == 0; }));
  testing::internal::CaptureStderr();
  CImageWindow* next = OpenFromDialog(WriteScan("next.tif", 320, 240, Kind::kGrey));
  ASSERT_NE(next, nullptr);
  EXPECT_TRUE(PumpUntil([&] { return HasKeys(next); }));
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_EQ(said.find("CRITICAL"), std::string::npos) << said;
  EXPECT_TRUE(host->messages.empty()) << host->messages.front();
}

TEST_F(TabsAndKeys, ATabsTitleKeepsItsCloseBoxWhenTheStarComesAndGoes) {
  CImageWindow* w = OpenFromDialog(WriteScan("star.tif", 300, 200, Kind::kGrey));
  ASSERT_NE(w, nullptr);
  wxMDIChildFrame* tab = TabOf(w);
  const auto star = [tab] { return tab->GetTitle().EndsWith("*"); };
  const wxRect before = TabCloseBoxOnScreen(tab);
  ASSERT_FALSE(before.IsEmpty());
  CQznDoc& doc = *w->View().Document();
  doc.m_lines.NewChain()->AddPoint(5, 5);
  ASSERT_TRUE(PumpUntil(star));
  EXPECT_FALSE(TabCloseBoxOnScreen(tab).IsEmpty());
  doc.m_lines.m_nModified = 0;
  ASSERT_TRUE(PumpUntil([&] { return !star(); }));
  EXPECT_TRUE(PumpUntil([&] { return TabCloseBoxOnScreen(tab) == before; }));
  EXPECT_EQ(FromWx(tab->GetTitle()), "star.tif");
}

}  // namespace
