// Quitting with unsaved work in some tabs: the main window's close box and
// 文件 > 退出 ask "保存修改后的数据吗?" about each changed workspace with its
// own tab in front, in the tabs' order, and close nothing before every
// question is answered. 取消 keeps the window and every tab (what was
// answered 否 still unsaved, what was answered 是 saved) and shows again the
// tab the user was in, with its overview; 否 for each closes them all, the
// 3D view's tab and the window with them. Without a window manager and
// under openbox.
#include <algorithm>
#include <deque>
#include <filesystem>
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
#include "ui/frame3d.h"
#include "ui/imagewindow.h"
#include "ui/mainframe.h"
#include "ui/tabs.h"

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
class AskingHost : public guitest::RealQuestionsHost {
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
    if (changed) Change(w->GetParent());
    return dynamic_cast<wxMDIChildFrame*>(w->GetParent());
  }
  static CQznDoc* DocOf(wxWindow* tab) {
    CImageWindow* w = ImageWindowOf(tab);
    return w ? w->View().Document() : nullptr;
  }
  // Unsaved work in a tab's workspace: a line drawn.
  static void Change(wxWindow* tab) { DocOf(tab)->m_lines.NewChain()->AddPoint(10, 10); }
  static std::size_t Workspaces() { return Desktop()->manager->GetDocumentsVector().size(); }
};

}  // namespace

TEST_F(Quitting, EachChangedTabIsAskedAboutInFrontAndNothingClosesBeforeEveryAnswer) {
  // In the tabs' order: two changed workspaces with the 3D view between
  // them, and the unchanged workspace the user works in.
  wxMDIChildFrame* const firstTab = Open("first.tif", true);
  host.fileAnswers.push_back({dir.file("hill.grd")});
  std::string grid = "ncols 4\nnrows 4\nxllcorner 0\nyllcorner 0\ncellsize 10\nNODATA_value -9999\n";
  for (int r = 0; r < 4; ++r) grid += "0 5 10 5\n";
  qzntest::WriteFileText(dir.file("hill.grd"), grid);
  ASSERT_TRUE(MainFrame()->Dispatch(cmd::kFileOpen3D));
  Pump();
  wxMDIChildFrame* const secondTab = Open("second.tif", true);
  wxWeakRef<wxMDIChildFrame> first(firstTab), second(secondTab), unchanged(Open("unchanged.tif", false));
  const wxWeakRef<wxMDIChildFrame> view3d(Current3DFrame());
  ASSERT_TRUE(first && second && unchanged && view3d);
  const wxWeakRef<CMainFrame> frame(MainFrame());
  // From here on the questions are the message boxes a user meets.
  host.scripted = false;

  // Each row quits once more, on the same window while it stays, with both
  // changed workspaces changed again first (a 否 given to a quitting that
  // was cancelled counts for nothing later).
  struct Row {
    const char* name;
    bool byMenu;               // 文件 > 退出 (answered 是 first), else the window's close box
    std::vector<int> answers;  // to "保存修改后的数据吗?", in the order asked
    bool allClose;             // else everything stays
  };
  const Row rows[] = {
      {"文件 > 退出, 取消 at the first", true, {IDCANCEL}, false},
      {"close box, 否 then 取消", false, {IDNO, IDCANCEL}, false},
      {"文件 > 退出, 是 then 取消", true, {IDYES, IDCANCEL}, false},
      {"close box, 否 for both", false, {IDNO, IDNO}, true},
  };
  const std::string project = dir.file("first.prj");
  const wxWindow* const askedOver[] = {firstTab, secondTab};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ASSERT_TRUE(frame);
    Change(first);
    Change(second);
    ASSERT_TRUE(PumpUntil([&] { return TabOnScreen() == unchanged.get(); }));
    ASSERT_TRUE(PumpUntil([&] { return OverviewOnScreen(unchanged); }));
    host.asked.clear();
    host.replies.assign(row.answers.begin(), row.answers.end());
    if (row.byMenu) host.replies.push_front(IDYES);
    const bool saves = std::find(row.answers.begin(), row.answers.end(), IDYES) != row.answers.end();
    if (saves) host.fileAnswers.push_back({project});
    if (row.byMenu)
      ASSERT_TRUE(MainFrame()->Dispatch(cmd::kAppExit));
    else
      frame->Close();
    if (row.allClose) {
      EXPECT_TRUE(PumpUntil([&] { return !frame; })) << "the window stayed";
    } else {
      Pump(10);
    }

    // The questions: each about its own workspace, over its own tab.
    const std::size_t skip = row.byMenu ? 1 : 0;
    ASSERT_EQ(host.asked.size(), skip + row.answers.size());
    if (row.byMenu) {
      EXPECT_EQ(host.asked[0].text, res::text::kAskExit);
    }
    for (std::size_t i = 0; i < row.answers.size(); ++i) {
      EXPECT_EQ(host.asked[skip + i].text, res::text::kAskSaveData) << i;
      EXPECT_EQ(host.asked[skip + i].shown, askedOver[i]) << "question " << i << " asked over another tab";
      EXPECT_EQ(host.asked[skip + i].active, askedOver[i]) << i;
    }
    if (row.allClose) {
      EXPECT_FALSE(first || second || unchanged || view3d) << "a tab outlived its window";
      continue;
    }

    // Nothing closed; what was answered 否 or not asked keeps its unsaved
    // work, what was answered 是 is in its project.
    ASSERT_TRUE(frame);
    EXPECT_EQ(Workspaces(), 3u);
    ASSERT_TRUE(first && second && unchanged) << "a workspace closed";
    EXPECT_TRUE(view3d) << "the 3D view closed";
    EXPECT_EQ(DocOf(first)->IsDataModified(), !saves) << "the first workspace";
    EXPECT_TRUE(DocOf(second)->IsDataModified()) << "the second workspace";
    if (saves) {
      std::error_code error;
      EXPECT_TRUE(std::filesystem::file_size(project, error) > 0 && !error)
          << "the first workspace's project was not written";
      EXPECT_EQ(DocOf(first)->m_paths[CQznDoc::kPathProject], project);
    }
    // The tab worked in is shown again, and its overview with it.
    EXPECT_TRUE(PumpUntil([&] { return TabOnScreen() == unchanged.get(); })) << "the tab worked in is not shown";
    EXPECT_EQ(MainFrame()->GetActiveChild(), unchanged.get());
    EXPECT_TRUE(PumpUntil([&] { return OverviewOnScreen(unchanged); })) << "its overview is not shown";
    EXPECT_FALSE(OverviewOnScreen(first));
    EXPECT_FALSE(OverviewOnScreen(second));

    // An answer to a quitting that stopped counts for nothing later: the
    // first tab's close box asks again (取消 keeps it).
    if (saves) continue;
    host.asked.clear();
    host.replies = {IDCANCEL};
    EXPECT_FALSE(CloseTab(first));
    ASSERT_EQ(host.asked.size(), 1u) << "closing the first tab asked nothing";
    EXPECT_EQ(host.asked[0].shown, firstTab);
    EXPECT_TRUE(first && DocOf(first)->IsDataModified());
    EXPECT_TRUE(PumpUntil([&] { return TabOnScreen() == unchanged.get(); })) << "the tab worked in is not shown";
  }
}

TEST(QuittingUnderOpenbox, EachChangedTabIsAskedAboutInFrontAndNothingClosesBeforeEveryAnswer) {
  using namespace displaytest;
  QZN_REQUIRE_ORACLE(HaveTools({"Xvfb", "openbox"}), "Xvfb and openbox");
  RerunUnderOpenbox("Quitting.*");
}
