// Quitting with unsaved work in some tabs: the main window's close box and
// 文件 > 退出 ask "保存修改后的数据吗?" about each changed workspace with its
// own tab in front, in the tabs' order; 取消 keeps the window and every tab
// still open and shows again the tab the user was in, with its overview; 否
// for each closes them all and the window with them. Without a window
// manager and under openbox.
#include <deque>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/dialog.h>
#include <wx/mdi.h>
#include <wx/weakref.h>

// Before the X11 headers, whose macros (Status, None) it would meet.
#include "tests/ui/own_display.h"

#include "app/qzndoc.h"
#include "platform/profile.h"
#include "resources/commands.h"
#include "resources/messages_app.h"
#include "resources/messages_window.h"
#include "tests/ui/gui_test_util.h"
#include "ui/app.h"
#include "ui/imagewindow.h"
#include "ui/mainframe.h"

#include <gtk/gtk.h>
#undef Status  // Xlib's type, the name of Child's report

using namespace qzn;
using guitest::Pump;
using guitest::PumpUntil;
using viewtest::Kind;

namespace {

// The tab the notebook shows, as the user sees it.
wxWindow* TabOnScreen() {
  wxWindow* client = MainFrame() ? MainFrame()->GetClientWindow() : nullptr;
  if (!client) return nullptr;
  auto* notebook = GTK_NOTEBOOK(client->GetHandle());
  GtkWidget* page = gtk_notebook_get_nth_page(notebook, gtk_notebook_get_current_page(notebook));
  for (wxWindow* tab : client->GetChildren())
    if (tab->GetHandle() == page) return tab;
  return nullptr;
}

// Whether the tab's overview is on the screen, as the X server has it.
bool OverviewOnScreen(wxWindow* tab) {
  CImageWindow* w = ImageWindowOf(tab);
  const unsigned long x = w && w->OverviewFrame() ? guitest::XWindowOf(w->OverviewFrame()) : 0;
  XWindowAttributes a{};
  return x && XGetWindowAttributes(wxGetX11Display(), x, &a) && a.map_state == IsViewable;
}

// The host of a desktop of the test's own: its questions are the real
// message boxes, answered from `replies` (IDYES, IDNO, IDCANCEL) once they
// are on screen, and it notes at each which tab the window shows and which
// the toolkit takes as active.
class AskingHost : public CWxHost {
 public:
  struct Asked {
    std::string text;
    wxWindow* shown;
    wxWindow* active;
  };
  std::vector<Asked> asked;
  std::deque<int> replies;
  int MessageBox(const std::string& text, unsigned style) override {
    asked.push_back({text, TabOnScreen(), MainFrame() ? MainFrame()->GetActiveChild() : nullptr});
    const int reply = replies.empty() ? IDCANCEL : replies.front();
    if (!replies.empty()) replies.pop_front();
    guitest::WhenShown<wxDialog>([reply](wxDialog& d) {
      guitest::Pump(5);
      d.EndModal(reply == IDYES ? wxID_YES : reply == IDNO ? wxID_NO : wxID_CANCEL);
    });
    return CWxHost::MessageBox(text, style);
  }
};

class Quitting : public ::testing::Test {
 protected:
  qzntest::TempDir dir;
  AskingHost host;
  std::unique_ptr<CProfileStore> profile;

  void SetUp() override {
    setenv("XDG_CONFIG_HOME", dir.path().c_str(), 1);
    host.scripted = true;
    SetHost(&host);
    profile = std::make_unique<CProfileStore>(CProfileStore::DefaultPath());
    SetProfile(profile.get());
    CDesktop* d = CreateDesktop();
    d->frame->SetSize(0, 0, 1280, 800);
    d->frame->Show();
    Pump(20);
  }
  void TearDown() override {
    if (Desktop()) DestroyDesktop();
    Pump(20);
    SetProfile(nullptr);
    SetHost(nullptr);
    unsetenv("XDG_CONFIG_HOME");
  }

  // A scan opened from the open dialog in a tab of its own; a line drawn in
  // it when it is to have unsaved work.
  wxMDIChildFrame* Open(const std::string& name, bool changed) {
    auto doc = viewtest::MakeDoc(200, 150, Kind::kGrey);
    const std::string path = dir.file(name);
    EXPECT_EQ(WriteTiffImage(path, doc->m_image, 0), 1);
    host.fileAnswers.push_back({path});
    EXPECT_TRUE(MainFrame()->Dispatch(cmd::kFileOpen));
    Pump();
    CImageWindow* w = MainFrame()->ActiveImageWindow();
    if (!w) return nullptr;
    if (changed) w->View().Document()->m_lines.NewChain()->AddPoint(10, 10);
    return dynamic_cast<wxMDIChildFrame*>(w->GetParent());
  }
  static std::size_t Workspaces() { return Desktop()->manager->GetDocumentsVector().size(); }
};

}  // namespace

TEST_F(Quitting, EachChangedTabIsAskedAboutInFrontAndCancelReturnsToTheTabWorkedIn) {
  wxMDIChildFrame* firstTab = Open("first.tif", true);
  wxMDIChildFrame* secondTab = Open("second.tif", true);
  wxWeakRef<wxMDIChildFrame> first(firstTab), second(secondTab), unchanged(Open("unchanged.tif", false));
  ASSERT_TRUE(first && second && unchanged);
  ASSERT_TRUE(PumpUntil([&] { return TabOnScreen() == unchanged.get(); }));
  ASSERT_TRUE(PumpUntil([&] { return OverviewOnScreen(unchanged); }));
  // From here on the questions are the message boxes a user meets.
  host.scripted = false;

  // 文件 > 退出, 是, then 取消 at the first workspace: nothing closes, and the
  // tab worked in is shown again.
  host.replies = {IDYES, IDCANCEL};
  ASSERT_TRUE(MainFrame()->Dispatch(cmd::kAppExit));
  Pump(10);
  ASSERT_EQ(host.asked.size(), 2u);
  EXPECT_EQ(host.asked[0].text, res::text::kAskExit);
  EXPECT_EQ(host.asked[1].text, res::text::kAskSaveData);
  EXPECT_EQ(host.asked[1].shown, first.get()) << "asked over another tab";
  EXPECT_EQ(host.asked[1].active, first.get());
  ASSERT_NE(MainFrame(), nullptr);
  EXPECT_EQ(Workspaces(), 3u);
  EXPECT_TRUE(PumpUntil([&] { return TabOnScreen() == unchanged.get(); })) << "the tab worked in is not shown";
  EXPECT_EQ(MainFrame()->GetActiveChild(), unchanged.get());
  EXPECT_TRUE(PumpUntil([&] { return OverviewOnScreen(unchanged); })) << "its overview is not shown";

  // The window's close box: 否 for the first, 取消 for the second; the
  // first has gone, the tab worked in is shown again.
  host.asked.clear();
  host.replies = {IDNO, IDCANCEL};
  MainFrame()->Close();
  Pump(10);
  ASSERT_EQ(host.asked.size(), 2u);
  EXPECT_EQ(host.asked[0].shown, firstTab);
  EXPECT_EQ(host.asked[1].shown, secondTab) << "asked over another tab";
  EXPECT_EQ(host.asked[1].active, second.get());
  ASSERT_NE(MainFrame(), nullptr);
  EXPECT_FALSE(first);
  EXPECT_EQ(Workspaces(), 2u);
  EXPECT_TRUE(PumpUntil([&] { return TabOnScreen() == unchanged.get(); })) << "the tab worked in is not shown";
  EXPECT_TRUE(PumpUntil([&] { return OverviewOnScreen(unchanged); })) << "its overview is not shown";
  EXPECT_FALSE(OverviewOnScreen(second));

  // The close box again, 否: everything closes, the window too.
  const wxWeakRef<CMainFrame> frame(MainFrame());
  host.asked.clear();
  host.replies = {IDNO};
  frame->Close();
  EXPECT_TRUE(PumpUntil([&] { return !frame; })) << "the window stayed";
  ASSERT_EQ(host.asked.size(), 1u);
  EXPECT_EQ(host.asked[0].text, res::text::kAskSaveData);
  EXPECT_EQ(host.asked[0].shown, secondTab);
}

TEST(QuittingUnderOpenbox, EachChangedTabIsAskedAboutInFrontAndCancelReturnsToTheTabWorkedIn) {
  using namespace displaytest;
  QZN_REQUIRE_ORACLE(HaveTools({"Xvfb", "openbox"}), "Xvfb and openbox");
  RerunUnderOpenbox("Quitting.*");
}
