// The help as a user opens it: F1 (a key the shortcut manager keeps)
// pressed on the display while the scan's image has the keys, a click on
// the basic bar's help-topics button and 帮助 > 帮助主题 each open the help
// window on the contents' first page (the main window's, in Chinese), and
// the window answers (its tabs can be chosen). The book as the viewer reads
// it: its contents list the pages of book.txt in order with their titles,
// every link between its pages and every entry of its contents and its
// index leads to a page and place that is there, no name of the index leads
// to a choice of places, and its search finds what a user types: the words
// of every menu command, on a page that names the command in a heading;
// every index word, on the page the index leads it to; the users' own
// words of the trade, by search and by index; several words, or Chinese
// and Latin run together, on a page that holds each of them. A
// missing or damaged book is named in one message and nothing opens.
// Pictures of the help window in build/artifacts.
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
#include <wx/html/htmlcell.h>
#include <wx/html/htmlwin.h>
#include <wx/listbox.h>
#include <wx/notebook.h>
#include <wx/textctrl.h>
#include <wx/treectrl.h>
#include <wx/uiaction.h>

#include "platform/textfile.h"
#include "resources/commands.h"
#include "resources/helpbook.h"
#include "resources/menus.h"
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

struct BookPage {
  std::string html;   // "window.html"
  std::string title;  // from its source's first line
};

// The book's pages as its sources list them.
std::vector<BookPage> BookPages() {
  const std::string sources = std::string(QZN_SOURCE_DIR) + "/resources/help/";
  std::vector<BookPage> pages;
  for (const std::string& name : res::ReadHelpBookList(qzntest::ReadFileText(sources + res::kHelpBookList)))
    pages.push_back({name.substr(0, name.size() - 3) + ".html",
                     res::ReadHelpPageOutline(qzntest::ReadFileText(sources + name)).title});
  return pages;
}

// The pages the help window's search tab finds for what is typed into it
// (its button pressed), each with the name its list gives it.
std::map<std::string, std::string> Search(wxHtmlHelpWindow& help, const std::string& typed) {
  auto* text = dynamic_cast<wxTextCtrl*>(help.FindWindow(wxID_HTML_SEARCHTEXT));
  auto* button = dynamic_cast<wxButton*>(help.FindWindow(wxID_HTML_SEARCHBUTTON));
  auto* list = dynamic_cast<wxListBox*>(help.FindWindow(wxID_HTML_SEARCHLIST));
  std::map<std::string, std::string> found;  // page: name
  EXPECT_TRUE(text && button && list) << "the search tab's controls";
  if (!text || !button || !list) return found;
  text->SetValue(U8(typed));
  wxCommandEvent pressed(wxEVT_BUTTON, wxID_HTML_SEARCHBUTTON);
  pressed.SetEventObject(button);
  button->GetEventHandler()->ProcessEvent(pressed);
  for (unsigned i = 0; i < list->GetCount(); ++i) {
    const auto* page = static_cast<const wxHtmlHelpDataItem*>(list->GetClientData(i));
    EXPECT_NE(page, nullptr) << typed << ": entry " << i;
    if (page) found[FromWx(page->page)] = FromWx(list->GetString(i));
  }
  return found;
}

// The "##" and "###" headings of a page's HTML as the window shows them.
std::vector<std::string> Headings(const std::string& html) {
  static const std::regex heading("<h[23]>([\\s\\S]*?)</h[23]>"), tag("<[^>]*>");
  std::vector<std::string> out;
  for (std::sregex_iterator it(html.begin(), html.end(), heading), end; it != end; ++it) {
    std::string text = std::regex_replace((*it)[1].str(), tag, "");
    for (const auto& [entity, c] : {std::pair{"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&amp;", "&"}})
      for (std::size_t at = text.find(entity); at != std::string::npos; at = text.find(entity, at + 1))
        text.replace(at, std::string(entity).size(), c);
    out.push_back(text);
  }
  return out;
}

// What a user would type of a command's heading: the label without its
// letter in brackets and its "...".
std::string TypedLabel(std::string heading) {
  if (heading.size() > 3 && heading.compare(heading.size() - 3, 3, "...") == 0) heading.resize(heading.size() - 3);
  if (heading.size() >= 3 && heading.back() == ')' && heading[heading.size() - 3] == '(') heading.resize(heading.size() - 3);
  return heading;
}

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
    const BookPage first = BookPages().front();
    EXPECT_EQ(first.title, "主窗口");
    EXPECT_TRUE(help->GetHtmlWindow()->GetOpenedPage().EndsWith(first.html))
        << FromWx(help->GetHtmlWindow()->GetOpenedPage());
    EXPECT_EQ(FromWx(frame->GetTitle()), FormatC(res::text::kHelpWindowTitle, first.title.c_str()));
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
  HelpWindow()->GetHelpWindow()->Display(U8(BookPages().back().html));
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

TEST_F(Help, TheBooksContentsIndexLinksAndSearchWork) {
  ASSERT_TRUE(MainFrame()->Dispatch(cmd::kHelpTopics));
  ASSERT_NE(HelpWindow(), nullptr);
  wxHtmlHelpData& data = *HelpWindow()->GetHelpWindow()->GetData();
  // The contents: the pages of book.txt in order at the top level.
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
  for (const BookPage& p : BookPages()) {
    wantTitles.push_back(p.title);
    wantPages.push_back(p.html);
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
  for (const BookPage& p : BookPages()) {
    const std::string html = Read(files, book.GetFullPath(U8(p.html)));
    ASSERT_FALSE(html.empty()) << p.html;
    std::smatch t;
    ASSERT_TRUE(std::regex_search(html, t, title)) << p.html;
    EXPECT_EQ(t[1].str(), p.title);
    for (std::sregex_iterator it(html.begin(), html.end(), link), end; it != end; ++it) {
      const std::string target = (*it)[1].str();
      if (target.rfind("http", 0) == 0) continue;
      ++links;
      leads(p.html, target.empty() ? p.html : target, (*it)[3].str());
    }
  }
  EXPECT_GT(links, 10) << "the pages lead to each other";
  for (const wxHtmlHelpDataItems* items : {&data.GetContentsArray(), &data.GetIndexArray()})
    for (std::size_t i = 0; i < items->size(); ++i) {
      if ((*items)[i].level == 0) continue;  // the book's own entry
      const std::string entry = FromWx((*items)[i].page);
      const std::size_t hash = entry.find('#');
      leads(FromWx((*items)[i].name), entry.substr(0, hash), hash == std::string::npos ? "" : entry.substr(hash + 1));
    }
  // The viewer makes one entry of index items of one name and asks the user
  // to choose among their places: every name is one place's.
  std::map<std::string, std::string> index;  // name: place
  for (std::size_t i = 0; i < data.GetIndexArray().size(); ++i) {
    const wxHtmlHelpDataItem& item = data.GetIndexArray()[i];
    const auto [was, added] = index.emplace(FromWx(item.name), FromWx(item.page));
    EXPECT_TRUE(added) << was->first << ": " << was->second << " and " << FromWx(item.page);
  }
  // The index holds the pages' titles and the words of the trade, each
  // leading to the page that explains it; a dialog's title leads to the
  // dialog's description.
  const struct {
    const char* name;
    const char* page;
  } terms[] = {
      {"主窗口", "window.html"},      {"矢量化", "vectorize.html"},     {"阈值", "threshold.html"},
      {"控制点", "georeference.html"}, {"世界文件", "georeference.html"}, {"坐标系", "georeference.html"},
      {"投影", "georeference.html"},   {"DXF", "export.html"},           {"MIF", "export.html"},
      {"Shapefile", "export.html"},    {"等高线", "terrain-3d.html"},    {"高程", "terrain-3d.html"},
      {"DEM", "terrain-3d.html"},      {"3D", "terrain-3d.html"},        {"图层", "edit-lines.html"},
      {"ID", "edit-lines.html"},       {"DXF 输出选项", "dialogs-export.html"},
  };
  for (const auto& t : terms) {
    ASSERT_TRUE(index.count(t.name)) << t.name;
    EXPECT_EQ(index[t.name].substr(0, index[t.name].find('#')), t.page) << t.name;
  }

  // Every page wraps its Chinese text to the window's width (the viewer
  // breaks lines only at spaces, so a paragraph stood on one line), and
  // shows its text once: the copy the search reads is not shown.
  wxHtmlWindow* html = HelpWindow()->GetHelpWindow()->GetHtmlWindow();
  for (const BookPage& p : BookPages()) {
    SCOPED_TRACE(p.html);
    ASSERT_TRUE(html->LoadPage(book.GetFullPath(U8(p.html))));
    Pump(2);
    EXPECT_LE(html->GetInternalRepresentation()->GetWidth(), html->GetClientSize().x);
    const std::string shown = FromWx(html->ToText());
    const std::string title = p.title;
    std::size_t count = 0;
    for (std::size_t at = shown.find(title); at != std::string::npos; at = shown.find(title, at + 1)) ++count;
    const std::string source = qzntest::ReadFileText(std::string(QZN_SOURCE_DIR) + "/resources/help/" +
                                                     p.html.substr(0, p.html.size() - 5) + ".md");
    std::size_t inSource = 0;
    for (std::size_t at = source.find(title); at != std::string::npos; at = source.find(title, at + 1)) ++inSource;
    EXPECT_LE(count, inSource) << "the page's text is shown twice";
  }

  // The search finds what a user types, Chinese or Latin, on the page that
  // explains it, named as the contents name that page.
  const struct {
    const char* word;
    const char* page;
  } searches[] = {
      {"自动矢量化", "vectorize.html"},   {"载入控制点", "georeference.html"}, {"输出矢量", "export.html"},
      {"设置图像阈值", "threshold.html"}, {"鸟瞰窗", "window.html"},          {"Ctrl+O", "open.html"},
      {"qzn -i", "command-line.html"},
  };
  std::map<std::string, std::string> titleOf;
  for (const BookPage& p : BookPages()) titleOf[p.html] = p.title;
  for (const auto& s : searches) {
    SCOPED_TRACE(s.word);
    ASSERT_TRUE(titleOf.count(s.page));
    EXPECT_EQ(Search(*HelpWindow()->GetHelpWindow(), s.word)[s.page], titleOf[s.page]);
  }
}

// Every command of the main window's menus and of the 3D window's is found
// by the search for its words, on a page that names it in a heading.
TEST_F(Help, TheSearchFindsEveryMenuCommandOnAPageThatNamesIt) {
  ASSERT_TRUE(MainFrame()->Dispatch(cmd::kHelpTopics));
  ASSERT_NE(HelpWindow(), nullptr);
  wxHtmlHelpData& data = *HelpWindow()->GetHelpWindow()->GetData();
  const wxHtmlBookRecord& book = data.GetBookRecArray()[0];
  wxFileSystem files;
  std::map<std::string, std::vector<std::string>> headings;  // page: its headings
  for (const BookPage& p : BookPages()) headings[p.html] = Headings(Read(files, book.GetFullPath(U8(p.html))));
  std::set<std::string> labels;
  for (const auto& menu : {res::MainMenu(), res::View3DMenu()})
    for (const res::MenuItem& item : menu)
      if (item.id != 0) labels.insert(res::PlainText(res::SplitMenuPath(item.path).back()));
  ASSERT_GT(labels.size(), 200u);
  std::vector<std::string> missing;
  for (const std::string& label : labels) {
    bool named = false;
    for (const auto& [page, name] : Search(*HelpWindow()->GetHelpWindow(), label))
      for (const std::string& h : headings[page]) named = named || TypedLabel(h) == label;
    if (!named) missing.push_back(label);
  }
  std::string list;
  for (const std::string& label : missing) list += (list.empty() ? "" : "、") + label;
  EXPECT_TRUE(missing.empty()) << missing.size() << " commands no page names in a heading: " << list;
}

// The words a Chinese GIS user types first lead to the page that explains
// them, by the search tab and by the index: the words of the trade the
// pages say otherwise (导出 for 输出, 去噪 for 去斑, 等高线赋值 for
// 等高线标注), and in the search several words, or Chinese and Latin run
// together, found on a page that holds every one.
TEST_F(Help, TheUsersWordsLeadToTheirPageBySearchAndIndex) {
  ASSERT_TRUE(MainFrame()->Dispatch(cmd::kHelpTopics));
  ASSERT_NE(HelpWindow(), nullptr);
  wxHtmlHelpWindow& help = *HelpWindow()->GetHelpWindow();
  std::map<std::string, std::string> index;  // name: page
  for (std::size_t i = 0; i < help.GetData()->GetIndexArray().size(); ++i) {
    const wxHtmlHelpDataItem& item = help.GetData()->GetIndexArray()[i];
    const std::string page = FromWx(item.page);
    index[FromWx(item.name)] = page.substr(0, page.find('#'));
  }
  const struct {
    const char* words;
    const char* page;
    bool inIndex;
  } cases[] = {
      {"导出", "export.html", true},
      {"输出", "export.html", true},
      {"导入", "import.html", true},
      {"输入", "import.html", true},
      {"去噪", "image-cleanup.html", true},
      {"噪点", "image-cleanup.html", true},
      {"杂点", "image-cleanup.html", true},
      {"斑点", "image-cleanup.html", true},
      {"噪声", "image-cleanup.html", true},
      {"等高线赋值", "terrain-3d.html", true},
      {"高程赋值", "terrain-3d.html", true},
      {"生成DEM", "terrain-3d.html", true},
      {"数字高程模型", "terrain-3d.html", true},
      {"三维显示", "terrain-3d.html", true},
      {"坐标转换", "georeference.html", true},
      {"地理配准", "georeference.html", true},
      {"导出 shp", "export.html", false},
      {"导入DXF", "import.html", false},
      {"四个控制点", "georeference.html", false},
      {"生成 DEM", "terrain-3d.html", false},
      {"dxf 导出", "export.html", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.words);
    EXPECT_TRUE(Search(help, c.words).count(c.page)) << "the search does not find it there";
    if (!c.inIndex) continue;
    ASSERT_TRUE(index.count(c.words)) << "not in the index";
    EXPECT_EQ(index[c.words], c.page);
  }
  // Found and shown: the search lists the pages and opens the first.
  const auto found = Search(help, "导入DXF");
  ASSERT_FALSE(found.empty());
  EXPECT_TRUE(help.GetHtmlWindow()->GetOpenedPage().Contains(".html"));
  // Words no page holds together find nothing.
  EXPECT_TRUE(Search(help, "导出 qzxv").empty());
}

// Every word of the index is found by the search on the page the index
// leads it to, though the page may say it another way.
TEST_F(Help, EveryIndexWordIsFoundBySearchOnItsPage) {
  ASSERT_TRUE(MainFrame()->Dispatch(cmd::kHelpTopics));
  ASSERT_NE(HelpWindow(), nullptr);
  wxHtmlHelpWindow& help = *HelpWindow()->GetHelpWindow();
  const std::string sources = std::string(QZN_SOURCE_DIR) + "/resources/help/";
  std::size_t words = 0;
  std::vector<std::string> missing;
  for (const std::string& name : res::ReadHelpBookList(qzntest::ReadFileText(sources + res::kHelpBookList))) {
    const res::HelpPageOutline outline = res::ReadHelpPageOutline(qzntest::ReadFileText(sources + name));
    const std::string page = name.substr(0, name.size() - 3) + ".html";
    std::vector<std::string> terms = outline.terms;
    for (const res::HelpHeading& h : outline.headings) terms.insert(terms.end(), h.terms.begin(), h.terms.end());
    for (const std::string& term : terms) {
      ++words;
      if (!Search(help, term).count(page)) missing.push_back(term + " (" + page + ")");
    }
  }
  EXPECT_GT(words, 200u);
  std::string list;
  for (const std::string& m : missing) list += (list.empty() ? "" : "、") + m;
  EXPECT_TRUE(missing.empty()) << missing.size() << " index words the search does not find on their page: " << list;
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
