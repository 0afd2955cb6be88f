// The help as a user opens it: F1 (a key the shortcut manager keeps)
// pressed on the display while the scan's image has the keys, a click on
// the basic bar's help-topics button and 帮助 > 帮助主题 each open the help
// window on the contents' first page (the main window's) with the
// catalogue's titles, and the window answers (its tabs can be chosen). The
// book as the viewer reads it: its contents list the catalogue's pages in
// order, every link between its pages leads to a page and place that is
// there, and its search finds Chinese and Latin words. A missing or damaged
// book is named in one message and nothing opens. A picture of the help
// window in build/artifacts.
#include <dlfcn.h>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <string>

#include <gtest/gtest.h>
#include <wx/filesys.h>
#include <wx/html/helpctrl.h>
#include <wx/html/helpdata.h>
#include <wx/html/helpfrm.h>
#include <wx/html/helpwnd.h>
#include <wx/notebook.h>
#include <wx/treectrl.h>
#include <wx/uiaction.h>

#include "platform/textfile.h"
#include "resources/commands.h"
#include "resources/helpbook.h"
#include "resources/messages_help.h"
#include "resources/toolbars.h"
#include "tests/support/testutil.h"
#include "tests/ui/gui_test_util.h"
#include "ui/app.h"
#include "ui/core/helpplaces.h"
#include "ui/help.h"
#include "ui/mainframe.h"
#include "ui/wxresources.h"
#include "ui/wxtext.h"
#include "widgets/core/shortcuts.h"

using namespace qzn;
using guitest::Pump;

namespace {

std::string BuiltBook() { return std::string(QZN_BINARY_DIR) + "/" + res::kHelpBookFile; }

bool PumpUntil(const std::function<bool()>& done, int rounds = 400) {
  for (int i = 0; i < rounds; ++i) {
    if (done()) return true;
    Pump(1);
  }
  return done();
}

std::string Read(wxFileSystem& files, const wxString& location) {
  std::unique_ptr<wxFSFile> f(files.OpenFile(location));
  if (!f || !f->GetStream()) return std::string();
  std::string text;
  char buffer[4096];
  while (f->GetStream()->Read(buffer, sizeof buffer).LastRead() > 0) text.append(buffer, f->GetStream()->LastRead());
  return text;
}

class Help : public guitest::DesktopTest {
 protected:
  void SetUp() override {
    QZN_REQUIRE_ORACLE(std::filesystem::is_regular_file(BuiltBook()), "the help book (cmark-gfm makes it)");
    MainFrame()->Help().SetBookPlaces({BuiltBook()});
  }
  void TearDown() override {
    CloseHelp();
    MainFrame()->Help().SetBookPlaces({});
    DesktopTest::TearDown();
  }

  static wxHtmlHelpFrame* HelpWindow() { return MainFrame()->Help().Window(); }

  static void CloseHelp() {
    if (wxHtmlHelpFrame* w = HelpWindow()) w->Close();
    PumpUntil([] { return HelpWindow() == nullptr; }, 100);
  }

  // The help window as each way must leave it: shown and answering, on
  // the window's page with the contents in front, titled from the catalogue.
  static void ExpectHelpOnTheWindowsPage(const std::string& how) {
    SCOPED_TRACE(how);
    ASSERT_TRUE(PumpUntil([] { return HelpWindow() && HelpWindow()->IsShown(); })) << "no help window";
    Pump(20);  // the window's enabling runs when it idles
    wxHtmlHelpFrame* frame = HelpWindow();
    wxHtmlHelpWindow* help = frame->GetHelpWindow();
    EXPECT_TRUE(frame->IsEnabled());
    const res::HelpPage& first = res::HelpPages().front();
    EXPECT_EQ(std::string(first.title), res::text::kHelpPageWindow);
    EXPECT_TRUE(help->GetHtmlWindow()->GetOpenedPage().EndsWith(std::string(first.doc) + ".html"))
        << FromWx(help->GetHtmlWindow()->GetOpenedPage());
    EXPECT_EQ(FromWx(frame->GetTitle()), FormatC(res::text::kHelpWindowTitle, first.title));
    auto* tabs = dynamic_cast<wxNotebook*>(help->FindWindow(wxID_HTML_NOTEBOOK));
    ASSERT_NE(tabs, nullptr);
    ASSERT_EQ(tabs->GetPageCount(), 3u);
    EXPECT_EQ(tabs->GetSelection(), 0);
    const char* names[] = {res::text::kHelpTabContents, res::text::kHelpTabIndex, res::text::kHelpTabSearch};
    for (std::size_t i = 0; i < 3; ++i) {
      EXPECT_EQ(FromWx(tabs->GetPageText(i)), names[i]);
      EXPECT_TRUE(tabs->GetPage(i)->IsEnabled()) << names[i];
    }
    wxTreeCtrl* tree = help->GetTreeCtrl();
    ASSERT_NE(tree, nullptr);
    ASSERT_TRUE(tree->GetSelection().IsOk());
    EXPECT_EQ(FromWx(tree->GetItemText(tree->GetSelection())), first.title);
  }
};

}  // namespace

TEST_F(Help, F1TheButtonAndTheMenuOpenTheHelpOnTheWindowsPage) {
  CImageWindow* image = OpenFromDialog(std::string(QZN_SOURCE_DIR) + "/samples/contours.tif");
  ASSERT_NE(image, nullptr);
  // F1 from the display's keyboard, the image holding the keys: the key
  // passes the image and reaches the main window's shortcuts.
  using PresentFn = void (*)(void*);
  if (auto present = reinterpret_cast<PresentFn>(dlsym(RTLD_DEFAULT, "gtk_window_present")))
    present(MainFrame()->GetHandle());
  ASSERT_TRUE(PumpUntil([&] { return MainFrame()->IsActive() && wxWindow::FindFocus() == image; }))
      << "the image never had the keys";
  // F1 is the menu's key, kept by the shortcut manager like the others.
  const CShortcutCommand* topics = Desktop()->shortcuts->GetCommand(cmd::kHelpTopics);
  ASSERT_NE(topics, nullptr);
  ASSERT_EQ(topics->m_keys.size(), 1u);
  EXPECT_EQ(topics->m_keys[0].GetString(), "F1");
  EXPECT_TRUE(topics->m_keys[0].m_bLocked);
  wxUIActionSimulator keyboard;
  ASSERT_TRUE(keyboard.Char(WXK_F1));
  ExpectHelpOnTheWindowsPage("F1");
  guitest::SaveDialogPicture(*HelpWindow(), "help-window");
  // A second F1 brings the same window back to the first page.
  HelpWindow()->GetHelpWindow()->Display(U8(std::string(res::HelpPages().back().doc) + ".html"));
  Pump(5);
  wxHtmlHelpFrame* shown = HelpWindow();
  ASSERT_TRUE(MainFrame()->Dispatch(cmd::kHelpTopics));
  ExpectHelpOnTheWindowsPage("F1 again");
  EXPECT_EQ(HelpWindow(), shown);
  CloseHelp();

  // The basic bar's button, just before the context help, clicked.
  const auto basic = res::ToolbarButtons(res::kToolBarBasic);
  ASSERT_GE(basic.size(), 2u);
  EXPECT_EQ(basic[basic.size() - 2], cmd::kHelpTopics);
  CToolBar* bar = MainFrame()->BasicBar();
  wxAuiToolBarItem* button = bar->FindTool(WxId(cmd::kHelpTopics));
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(FromWx(button->GetShortHelp()), "帮助主题");
  ASSERT_NE(button->GetSizerItem(), nullptr);
  wxUIActionSimulator mouse;
  ASSERT_TRUE(mouse.MouseMove(bar->ClientToScreen(button->GetSizerItem()->GetRect().GetPosition() + wxPoint(8, 8))));
  Pump(5);
  ASSERT_TRUE(mouse.MouseClick());
  ExpectHelpOnTheWindowsPage("the help-topics button");
  CloseHelp();

  // 帮助 > 帮助主题, which shows F1 as its key.
  wxMenuBar* menus = MainFrame()->GetMenuBar();
  wxMenu* menu = nullptr;
  const int item = WxId(cmd::kHelpTopics);
  wxMenuItem* entry = menus->FindItem(item, &menu);
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(FromWx(entry->GetItemLabel()), "帮助主题(&H)\tF1");
  std::string menuLabel;
  for (std::size_t i = 0; i < menus->GetMenuCount(); ++i)
    if (menus->GetMenu(i) == menu) menuLabel = FromWx(menus->GetMenuLabel(i));
  EXPECT_EQ(menuLabel, "帮助(&H)");
  wxUpdateUIEvent enabled(item);
  MainFrame()->ProcessWindowEvent(enabled);
  EXPECT_TRUE(enabled.GetEnabled());
  wxCommandEvent chosen(wxEVT_MENU, item);
  chosen.SetEventObject(MainFrame());
  MainFrame()->ProcessWindowEvent(chosen);
  ExpectHelpOnTheWindowsPage("帮助 > 帮助主题");

  // The window answers: the index and the search can be chosen.
  auto* tabs = dynamic_cast<wxNotebook*>(HelpWindow()->GetHelpWindow()->FindWindow(wxID_HTML_NOTEBOOK));
  tabs->SetSelection(2);
  Pump(5);
  EXPECT_EQ(tabs->GetSelection(), 2);
  EXPECT_TRUE(host->messages.empty());
}

TEST_F(Help, TheBooksContentsLinksAndSearchWork) {
  ASSERT_TRUE(MainFrame()->Dispatch(cmd::kHelpTopics));
  ASSERT_NE(HelpWindow(), nullptr);
  wxHtmlHelpData& data = *HelpWindow()->GetHelpWindow()->GetData();
  // The contents: the catalogue's pages in order at the top level.
  const wxHtmlHelpDataItems& contents = data.GetContentsArray();
  std::vector<std::string> titles, pages;
  for (std::size_t i = 0; i < contents.size(); ++i) {
    // Level 0 is the book itself; its pages come at level 1.
    if (contents[i].level == 1) {
      titles.push_back(FromWx(contents[i].name));
      pages.push_back(FromWx(contents[i].page));
    }
  }
  std::vector<std::string> wantTitles, wantPages;
  for (const res::HelpPage& p : res::HelpPages()) {
    wantTitles.push_back(p.title);
    wantPages.push_back(std::string(p.doc) + ".html");
  }
  EXPECT_EQ(titles, wantTitles);
  EXPECT_EQ(pages, wantPages);

  // Every link of every page, and every entry of the contents and the
  // index, leads to a page of the book, and to a place there when it names
  // one; the pages title themselves as the contents do.
  const wxHtmlBookRecord& book = data.GetBookRecArray()[0];
  wxFileSystem files;
  auto leads = [&](const std::string& from, const std::string& target, const std::string& place) {
    const std::string linked = Read(files, book.GetFullPath(U8(target)));
    EXPECT_FALSE(linked.empty()) << from << ": a link to " << target << ", which the book lacks";
    if (!place.empty()) {
      EXPECT_NE(linked.find("<a name=\"" + place + "\">"), std::string::npos) << from << ": " << target << "#" << place;
    }
  };
  const std::regex link("href=\"([^\"#]*)(#([^\"]*))?\""), title("<title>([^<]*)</title>");
  int links = 0;
  for (const res::HelpPage& p : res::HelpPages()) {
    const std::string file = std::string(p.doc) + ".html";
    const std::string html = Read(files, book.GetFullPath(U8(file)));
    ASSERT_FALSE(html.empty()) << file;
    std::smatch t;
    ASSERT_TRUE(std::regex_search(html, t, title)) << file;
    EXPECT_EQ(t[1].str(), p.title);
    for (std::sregex_iterator it(html.begin(), html.end(), link), end; it != end; ++it) {
      const std::string target = (*it)[1].str();
      if (target.rfind("http", 0) == 0) continue;
      ++links;
      leads(file, target.empty() ? file : target, (*it)[3].str());
    }
  }
  EXPECT_GT(links, 10) << "the pages' mentions of each other are links";
  for (const wxHtmlHelpDataItems* items : {&data.GetContentsArray(), &data.GetIndexArray()})
    for (std::size_t i = 0; i < items->size(); ++i) {
      if ((*items)[i].level == 0) continue;  // the book's own entry
      const std::string entry = FromWx((*items)[i].page);
      const std::size_t hash = entry.find('#');
      leads(FromWx((*items)[i].name), entry.substr(0, hash), hash == std::string::npos ? "" : entry.substr(hash + 1));
    }

  // The search reads the pages as UTF-8: a word of the menus and one of the
  // texts are found on the pages that hold them, named as the contents name
  // those pages.
  const struct {
    const char* word;
    const char* page;
    const char* title;
  } searches[] = {{"关闭", "gui.html", res::text::kHelpPageWindow},
                  {"Ctrl+Shift+F5", "shortcuts.html", res::text::kHelpPageShortcuts}};
  for (const auto& s : searches) {
    SCOPED_TRACE(s.word);
    wxHtmlSearchStatus search(&data, U8(s.word), false, false);
    std::map<std::string, std::string> found;  // page: name
    while (search.IsActive()) {
      if (search.Search() && search.GetCurItem()) found[FromWx(search.GetCurItem()->page)] = FromWx(search.GetName());
    }
    EXPECT_EQ(found[s.page], s.title);
  }
}

TEST_F(Help, AMissingOrDamagedBookIsNamedAndNothingOpens) {
  const std::string empty = dir->file("nothing-here");
  std::filesystem::create_directories(empty);
  const std::string garbage = dir->file("garbage.htb"), cut = dir->file("cut.htb");
  qzntest::WriteFileText(garbage, "this is no zip file at all\n");
  std::vector<std::uint8_t> whole = qzntest::ReadFileBytes(BuiltBook());
  whole.resize(whole.size() / 2);
  qzntest::WriteFileBytes(cut, whole);
  const std::vector<std::string> nowhere = HelpBookPlaces(empty);
  ASSERT_EQ(nowhere.size(), 2u);
  const std::string placesLines = nowhere[0] + "\n" + nowhere[1];  // one a line
  const struct {
    const char* what;
    std::vector<std::string> places;
    std::string message;
  } cases[] = {
      {"missing", nowhere, FormatC(res::text::kHelpBookMissing, placesLines.c_str())},
      {"not a zip file", {garbage}, FormatC(res::text::kHelpBookDamaged, garbage.c_str())},
      {"cut short", {cut}, FormatC(res::text::kHelpBookDamaged, cut.c_str())},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    host->messages.clear();
    MainFrame()->Help().SetBookPlaces(c.places);
    EXPECT_TRUE(MainFrame()->Dispatch(cmd::kHelpTopics));
    Pump(5);
    ASSERT_EQ(host->messages.size(), 1u);
    EXPECT_EQ(host->messages[0], c.message);
    EXPECT_EQ(HelpWindow(), nullptr);
  }
  // The book put back: the help opens.
  host->messages.clear();
  MainFrame()->Help().SetBookPlaces({BuiltBook()});
  ASSERT_TRUE(MainFrame()->Dispatch(cmd::kHelpTopics));
  ExpectHelpOnTheWindowsPage("the book back");
  EXPECT_TRUE(host->messages.empty());
}
