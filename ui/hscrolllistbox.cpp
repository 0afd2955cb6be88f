/*
 * Keeps the list box and its width bookkeeping (CHScrollExtent) in step: each insert, delete,
 * clear and string change of the wx list box is passed on to m_extent, which measures items with
 * TextWidth in this box's font. After a delete, a clear or a changed string, Narrow has GTK size
 * the tree view's columns again. Suspend turns off both that re-measuring and the recalculation in
 * SetTabStops.
 */
#include "ui/hscrolllistbox.h"

#include <gtk/gtk.h>
#include <wx/dcclient.h>

#include "ui/wxtext.h"

namespace qzn {

namespace {

// Tabs expanded to the next stop (the last stop repeats its step).
int TextWidth(wxWindow* w, const std::string& text, const std::vector<int>& stops) {
  // A tab moves x to the next stop. With stops {40, 80}, "a\tb\tc" with 7-pixel letters gives 7,
  // then 40, 47, then 80, 87. A third tab would have no stop left, so it goes to ((87/80)+1)*80 =
  // 160, the next multiple of the last stop.
  wxClientDC dc(w);
  dc.SetFont(w->GetFont());
  int x = 0;
  std::size_t tab = 0, start = 0;
  for (;;) {
    const std::size_t at = text.find('\t', start);
    x += dc.GetTextExtent(U8(text.substr(start, at == std::string::npos ? std::string::npos : at - start))).x;
    if (at == std::string::npos) break;
    // The step is the last stop, or 8 when there are no stops or the last one is not positive.
    const int step = stops.empty() ? 8 : stops.back() > 0 ? stops.back() : 8;
    int next = tab < stops.size() ? stops[tab] : ((x / step) + 1) * step;
    // A stop at or left of the text already drawn is skipped for the next multiple of the step, so
    // x never moves back.
    if (next <= x) next = ((x / step) + 1) * step;
    x = next;
    ++tab;
    start = at + 1;
  }
  return x;
}

}  // namespace

CHScrollListBox::CHScrollListBox(wxWindow* parent, int id, const wxPoint& pos, const wxSize& size)
    : wxListBox(parent, id, pos, size, 0, nullptr, wxLB_SINGLE | wxLB_HSCROLL),
      m_extent([this](const std::string& t, const std::vector<int>& stops) { return TextWidth(this, t, stops); }) {}

int CHScrollListBox::DoInsertItems(const wxArrayStringsAdapter& items, unsigned int pos, void** clientData,
                                   wxClientDataType type) {
  const int last = wxListBox::DoInsertItems(items, pos, clientData, type);
  for (unsigned i = 0; i < items.GetCount(); ++i) m_extent.Inserted(pos + i, FromWx(items[i]));
  return last;
}

void CHScrollListBox::DoDeleteOneItem(unsigned int n) {
  wxListBox::DoDeleteOneItem(n);
  m_extent.Deleted(n);
  Narrow();
}

void CHScrollListBox::DoClear() {
  wxListBox::DoClear();
  // A cleared box restarts the bookkeeping with no items.
  m_extent.Recalc({});
  Narrow();
}

void CHScrollListBox::SetString(unsigned int n, const wxString& s) {
  wxListBox::SetString(n, s);
  // The replaced string may have been the widest, so every item is measured again, not just item
  // n.
  RecalcExtent();
  Narrow();
}

void CHScrollListBox::Narrow() {
  if (!m_extent.suspended && m_treeview) gtk_tree_view_columns_autosize(m_treeview);
}

void CHScrollListBox::SetTabStops(const std::vector<int>& dialogUnits) {
  wxClientDC dc(this);
  dc.SetFont(GetFont());
  // The stops go to the bookkeeping with this font's pixel width of the 52 Latin letters, measured
  // on the box itself.
  m_extent.SetTabStops(dialogUnits, dc.GetTextExtent("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz").x);
  if (!m_extent.suspended) RecalcExtent();
}

void CHScrollListBox::RecalcExtent() {
  std::vector<std::string> items;
  for (unsigned i = 0; i < GetCount(); ++i) items.push_back(FromWx(GetString(i)));
  m_extent.Recalc(items);
}

}  // namespace qzn
