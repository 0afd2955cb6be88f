// The workspaces' tabs: each tab shows its title and a close box, and a
// click on the close box or a middle click on the tab closes it as 文件 >
// 关闭 chosen in that tab does.
//
// On GTK the tab's label is a widget of the notebook that the toolkit's MDI
// makes from the title and replaces with a new plain label whenever the
// title changes (the `*` of a modified workspace comes and goes at every
// idle): a close box put into it would be gone at the next change. A tab
// frame (CTabFrame) therefore keeps a label of its own, made once with the
// close box, and changes only its text.
#pragma once

#include <utility>

#include <wx/mdi.h>

namespace qzn {

// Closes a tab exactly as its 文件 > 关闭 does: the same questions about
// unsaved work, and 取消 keeps it. A tab that is not the one shown comes to
// the front first when closing it asks a question, so the question is
// asked in sight of its workspace; once it is answered the tab shown before
// is shown again, whether the other went or stayed. True when the tab went.
bool CloseTab(wxMDIChildFrame* tab);
// Quitting: asks about every tab whose closing asks about unsaved work, in
// the tabs' order, each with its tab in front as CloseTab asks, and closes
// none of them. True when every one was let go (saved, or 否): the close of
// the window that follows in this event closes them without asking again,
// with the tabs that ask nothing. False at 取消: every tab stays as it was
// (what was answered 否 still has its unsaved work), and the tab shown
// before is shown again.
bool AskBeforeClosingAll(wxMDIParentFrame* frame);

// Gives a tab its label with the close box (once, as it is made).
void MakeTabLabel(wxMDIChildFrame* tab, const wxString& title);
// Shows a new title in the tab's own label.
void SetTabLabelText(wxMDIChildFrame* tab, const wxString& title);
// Lets a middle click on a tab of the tabs' area close that tab.
void CloseTabsOnMiddleClick(wxWindow* tabs);
// Where a tab's label and its close box lie on the screen (empty while the
// tab strip is not shown).
wxRect TabLabelOnScreen(wxMDIChildFrame* tab);
wxRect TabCloseBoxOnScreen(wxMDIChildFrame* tab);

// A tab of the main window (Base: the toolkit's MDI child frame or a class
// made from it) whose label carries a close box.
template <class Base>
class CTabFrame : public Base {
 public:
  template <class... Args>
  explicit CTabFrame(Args&&... args) : Base(std::forward<Args>(args)...) {
    MakeTabLabel(this, this->m_title);
  }
#ifdef __WXGTK__
  void SetTitle(const wxString& title) override {
    if (title == this->m_title) return;
    this->m_title = title;
    SetTabLabelText(this, title);
  }
#endif
};

}  // namespace qzn
