// The program's help: the help book (resources/helpbook.h) in the toolkit's
// HTML help viewer, a window of its own over the main window with the
// book's contents, its index and a search of its pages beside the page
// shown. 帮助 > 帮助主题, F1 and the basic bar's help-topics button open it
// on the contents' first page, the main window's.
#pragma once

#include <memory>
#include <string>
#include <vector>

class wxWindow;
class wxHtmlHelpFrame;

namespace qzn {

class CHelpController;

class CHelp {
 public:
  explicit CHelp(wxWindow* parent);
  ~CHelp();
  CHelp(const CHelp&) = delete;
  CHelp& operator=(const CHelp&) = delete;

  // Shows the help window on the contents' first page with the contents in
  // front. A book that is not there, or that cannot be read, is named in a
  // message instead, and the result is false.
  bool ShowTopics();
  // The help window while it is open, else null.
  wxHtmlHelpFrame* Window() const;
  // Where the book is looked for, in order; empty (the default): beside the
  // program and in its installed data folder (ui/core/helpplaces.h).
  void SetBookPlaces(std::vector<std::string> places);

 private:
  bool Load(const std::string& path);

  wxWindow* m_parent;
  std::vector<std::string> m_places;
  std::unique_ptr<CHelpController> m_controller;  // holding the book read
  std::string m_book;                             // the path it was read from
};

}  // namespace qzn
