#include "ui/help.h"

#include <algorithm>
#include <map>
#include <memory>
#include <set>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/display.h>
#include <wx/filename.h>
#include <wx/filesys.h>
#include <wx/fs_zip.h>
#include <wx/html/helpctrl.h>
#include <wx/html/helpfrm.h>
#include <wx/html/helpwnd.h>
#include <wx/html/m_templ.h>
#include <wx/listbox.h>
#include <wx/log.h>
#include <wx/notebook.h>
#include <wx/splitter.h>
#include <wx/stdpaths.h>
#include <wx/textctrl.h>
#include <wx/treectrl.h>
#include <wx/utils.h>

#include "platform/host.h"
#include "platform/textfile.h"
#include "resources/messages_help.h"
#include "ui/core/helpplaces.h"
#include "ui/core/helpsearch.h"
#include "ui/wxtext.h"

namespace qzn {

namespace {

// The viewer's parts: its toolbar (back, forward, up and down the contents,
// print, fonts), the contents, the index and the search. No bookmarks: the
// program keeps no settings of the toolkit's to hold them. The book's pages
// stand at the top of the contents, without a level for the one book.
constexpr int kStyle = wxHF_TOOLBAR | wxHF_FLAT_TOOLBAR | wxHF_CONTENTS | wxHF_INDEX | wxHF_SEARCH | wxHF_PRINT |
                       wxHF_MERGE_BOOKS | wxHF_FRAME;
// The window's size and the width of the contents beside the page, at the
// usual scale, so that the three tabs and a page's tables fit.
constexpr int kWindowWidth = 1000, kWindowHeight = 720, kContentsWidth = 300;

std::string ProgramDirectory() { return FromWx(wxPathOnly(wxStandardPaths::Get().GetExecutablePath())); }

// The book is a zip file that the viewer reads through the toolkit's file
// systems.
void AddZipFileSystem() {
  static bool added = false;
  if (added) return;
  wxFileSystem::AddHandler(new wxZipFSHandler);
  added = true;
}

// A book the viewer can show: it has contents, and its first page and every
// page the contents name are there.
bool Readable(const wxHtmlHelpData& data) {
  const wxHtmlBookRecArray& books = data.GetBookRecArray();
  const wxHtmlHelpDataItems& contents = data.GetContentsArray();
  if (books.empty() || contents.empty() || books[0].GetStart().empty()) return false;
  std::set<wxString> pages = {books[0].GetFullPath(books[0].GetStart())};
  // A page's sections are its entries with an anchor; the book's path ends
  // in "#zip:", so the anchor is cut from the page, not from the full path.
  for (std::size_t i = 0; i < contents.size(); ++i)
    if (contents[i].book) pages.insert(contents[i].book->GetFullPath(contents[i].page.BeforeFirst('#')));
  wxFileSystem files;
  for (const wxString& page : pages) {
    std::unique_ptr<wxFSFile> file(files.OpenFile(page));
    if (!file) return false;
  }
  return true;
}

// The search tab's controls, which the viewer keeps to itself.
struct SearchTab : wxHtmlHelpWindow {
  static wxTextCtrl* Text(wxHtmlHelpWindow& w) { return w.*(&SearchTab::m_SearchText); }
  static wxButton* Button(wxHtmlHelpWindow& w) { return w.*(&SearchTab::m_SearchButton); }
  static wxListBox* List(wxHtmlHelpWindow& w) { return w.*(&SearchTab::m_SearchList); }
  static wxChoice* Books(wxHtmlHelpWindow& w) { return w.*(&SearchTab::m_SearchChoice); }
  static wxCheckBox* CaseSensitive(wxHtmlHelpWindow& w) { return w.*(&SearchTab::m_SearchCaseSensitive); }
  static wxCheckBox* WholeWords(wxHtmlHelpWindow& w) { return w.*(&SearchTab::m_SearchWholeWords); }
};

// The search text of each page of the book (HelpPageSearchText), read from
// the book the first time a search needs it and kept while the window
// lives: the viewer's own engine read, decoded and stripped every page
// again for every entry of the contents, a fifth of a second for each word.
class PageTexts {
 public:
  const std::string& Of(const wxString& page) {
    auto it = m_texts.find(page);
    if (it != m_texts.end()) return it->second;
    std::string html;
    wxFileSystem files;
    if (std::unique_ptr<wxFSFile> file(files.OpenFile(page)); file && file->GetStream()) {
      wxInputStream& in = *file->GetStream();
      char buffer[16384];
      while (in.Read(buffer, sizeof buffer).LastRead() > 0) html.append(buffer, in.LastRead());
    }
    return m_texts.emplace(page, HelpPageSearchText(html)).first->second;
  }

 private:
  std::map<wxString, std::string> m_texts;
};

// The search tab's search: the pages that hold every word of what was
// typed (ui/core/helpsearch.h), each listed once under its contents name,
// in the contents' order, the first one shown. The viewer's own search
// finds only the text typed as one run, so "导出 shp" and "导入DXF" found
// nothing.
void SearchEveryWord(wxHtmlHelpWindow& help, PageTexts& texts) {
  wxTextCtrl* text = SearchTab::Text(help);
  wxListBox* list = SearchTab::List(help);
  wxButton* button = SearchTab::Button(help);
  if (!text || !list || !button || !help.GetData()) return;
  const wxString typed = text->GetLineText(0);
  const std::vector<std::string> words = HelpSearchWords(FromWx(typed));
  if (words.empty()) return;
  list->Clear();
  wxBusyCursor busy;
  wxChoice* books = SearchTab::Books(help);
  const wxString book = books && books->GetSelection() > 0 ? books->GetStringSelection() : wxString();
  const bool caseSensitive = SearchTab::CaseSensitive(help) && SearchTab::CaseSensitive(help)->GetValue();
  const bool wholeWords = SearchTab::WholeWords(help) && SearchTab::WholeWords(help)->GetValue();
  std::vector<const wxHtmlHelpDataItem*> found;
  std::set<wxString> seen;
  const wxHtmlHelpDataItems& contents = help.GetData()->GetContentsArray();
  for (std::size_t i = 0; i < contents.size(); ++i) {
    const wxHtmlHelpDataItem& item = contents[i];
    if (item.page.empty() || !item.book || (!book.empty() && item.book->GetTitle() != book)) continue;
    // A page's sections are entries of their own; the page is listed once,
    // under its first entry (its title).
    const wxString page = item.book->GetFullPath(item.page.BeforeFirst('#'));
    if (!seen.insert(page).second) continue;
    const std::string& pageText = texts.Of(page);
    if (std::all_of(words.begin(), words.end(), [&](const std::string& word) {
          return HelpPageHolds(pageText, word, caseSensitive, wholeWords);
        }))
      found.push_back(&item);
  }
  // The viewer's choice of a listed page reads the page's contents entry.
  for (const wxHtmlHelpDataItem* page : found) list->Append(page->name, const_cast<wxHtmlHelpDataItem*>(page));
  text->SetSelection(0, static_cast<long>(typed.length()));
  text->SetFocus();
  if (!found.empty()) help.Display(found.front()->GetFullPath());
}

}  // namespace

// Two tags of the book's pages (main/make_help.cpp). The viewer breaks a
// line only at a space, and Chinese has none: <wbr> between two characters
// is a place where a line may break, an empty word the layout may start a
// new line at. <searchtext> holds the page's text once more for the
// viewer's search, which takes every tag for a space and so would not find
// a Chinese word with breaks in it; it is not shown.
TAG_HANDLER_BEGIN(QZN_WBR, "WBR")
TAG_HANDLER_CONSTR(QZN_WBR) {}
TAG_HANDLER_PROC(tag) {
  m_WParser->GetContainer()->InsertCell(new wxHtmlWordCell(wxString(), *m_WParser->GetDC()));
  return false;
}
TAG_HANDLER_END(QZN_WBR)

TAG_HANDLER_BEGIN(QZN_SEARCHTEXT, "SEARCHTEXT")
TAG_HANDLER_CONSTR(QZN_SEARCHTEXT) {}
TAG_HANDLER_PROC(tag) { return true; }
TAG_HANDLER_END(QZN_SEARCHTEXT)

TAGS_MODULE_BEGIN(QznHelpTags)
TAGS_MODULE_ADD(QZN_WBR)
TAGS_MODULE_ADD(QZN_SEARCHTEXT)
TAGS_MODULE_END(QznHelpTags)

// The toolkit's controller, whose window takes the catalogue's tab names
// (the toolkit names them itself, in its own translation or in English) and
// a size that shows them.
class CHelpController : public wxHtmlHelpController {
 public:
  explicit CHelpController(wxWindow* parent) : wxHtmlHelpController(kStyle, parent) {
    SetTitleFormat(U8(res::text::kHelpWindowTitle));
  }

 protected:
  wxHtmlHelpFrame* CreateHelpFrame(wxHtmlHelpData* data) override {
    wxHtmlHelpFrame* frame = wxHtmlHelpController::CreateHelpFrame(data);
    // The window's events stay its own: its ids lie among the main window's
    // command numbers, whose enabling disabled the whole help window.
    frame->SetExtraStyle(frame->GetExtraStyle() | wxWS_EX_BLOCK_EVENTS);
    wxHtmlHelpWindow* help = frame->GetHelpWindow();
    // The search tab's button and Enter in its text run the search for
    // every word; the viewer's own handlers come after these and are not
    // reached.
    const auto search = [help, texts = std::make_shared<PageTexts>()](wxCommandEvent&) {
      SearchEveryWord(*help, *texts);
    };
    help->Bind(wxEVT_BUTTON, search, wxID_HTML_SEARCHBUTTON);
    help->Bind(wxEVT_TEXT_ENTER, search, wxID_HTML_SEARCHTEXT);
    if (auto* tabs = dynamic_cast<wxNotebook*>(help->FindWindow(wxID_HTML_NOTEBOOK))) {
      // The tabs in the order the style makes them.
      const char* names[] = {res::text::kHelpTabContents, res::text::kHelpTabIndex, res::text::kHelpTabSearch};
      for (std::size_t i = 0; i < tabs->GetPageCount() && i < std::size(names); ++i) tabs->SetPageText(i, U8(names[i]));
    }
    wxWindow* parent = frame->GetParent();
    const int display = wxDisplay::GetFromWindow(parent ? parent : frame);
    const wxRect area = wxDisplay(display == wxNOT_FOUND ? 0u : static_cast<unsigned>(display)).GetClientArea();
    const wxSize want = frame->FromDIP(wxSize(kWindowWidth, kWindowHeight));
    frame->SetSize(std::min(want.x, area.width), std::min(want.y, area.height));
    frame->CentreOnParent();
    help->GetSplitterWindow()->SetSashPosition(frame->FromDIP(kContentsWidth));
    return frame;
  }
};

CHelp::CHelp(wxWindow* parent) : m_parent(parent) {}

CHelp::~CHelp() = default;

void CHelp::SetBookPlaces(std::vector<std::string> places) { m_places = std::move(places); }

wxHtmlHelpFrame* CHelp::Window() const { return m_controller ? m_controller->GetFrame() : nullptr; }

bool CHelp::Load(const std::string& path) {
  AddZipFileSystem();
  m_controller.reset();
  m_book.clear();
  auto controller = std::make_unique<CHelpController>(m_parent);
  {
    // The toolkit would tell of a damaged book in English, and more than
    // once; the message of the caller says it.
    wxLogNull quiet;
    if (!controller->AddBook(wxFileName(U8(path))) || !Readable(*controller->GetHelpData())) return false;
  }
  // The toolkit enters the book itself in the contents, ahead of its pages,
  // with the book's title (kHelpBookTitle) and its first page. That page
  // was then the book's to the search (which named a hit on it by the
  // book's title) and to the contents (which marked the hidden book, not
  // the page's own entry). The book's entry keeps its title and leads
  // nowhere, so the page is its own entry's.
  wxHtmlHelpDataItems& contents = const_cast<wxHtmlHelpDataItems&>(controller->GetHelpData()->GetContentsArray());
  contents[0].page.clear();
  m_controller = std::move(controller);
  m_book = path;
  return true;
}

bool CHelp::ShowTopics() {
  const std::vector<std::string> places = m_places.empty() ? HelpBookPlaces(ProgramDirectory()) : m_places;
  const std::string book = FindHelpBook(places);
  if (book.empty()) {
    std::string list;
    for (const std::string& p : places) list += (list.empty() ? "" : "\n") + p;
    AfxMessageBox(FormatC(res::text::kHelpBookMissing, list.c_str()));
    return false;
  }
  if ((!m_controller || book != m_book) && !Load(book)) {
    AfxMessageBox(FormatC(res::text::kHelpBookDamaged, book.c_str()));
    return false;
  }
  m_controller->DisplayContents();
  wxHtmlHelpFrame* frame = Window();
  if (!frame) return false;
  // The contents show the sections of the page opened.
  if (wxTreeCtrl* tree = frame->GetHelpWindow()->GetTreeCtrl()) {
    wxTreeItemIdValue cookie;
    const wxTreeItemId first = tree->GetFirstChild(tree->GetRootItem(), cookie);
    if (first.IsOk()) tree->Expand(first);
  }
  frame->Raise();
  return true;
}

}  // namespace qzn
