// A list box whose items can be scrolled sideways when they are wider than
// the box (image paths, command names with their keys), and only as far as
// its widest item. Every item added or removed, through the box's own calls
// or the dialogs' item calls alike, passes through the width bookkeeping;
// GTK's list widens its column for a wider item by itself but never narrows
// it, so a removal has it measure its items again.
#pragma once

#include <string>
#include <vector>

#include <wx/listbox.h>

#include "ui/core/hscrolllist.h"

namespace qzn {

class CHScrollListBox : public wxListBox {
 public:
  CHScrollListBox(wxWindow* parent, int id, const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize);
  void SetTabStops(const std::vector<int>& dialogUnits);
  void Suspend(bool on) { m_extent.suspended = on; }
  void RecalcExtent();
  // The widest item's width in pixels, as the bookkeeping has it.
  int GetHorizontalExtent() const { return m_extent.Extent(); }

  void SetString(unsigned int n, const wxString& s) override;

 protected:
  int DoInsertItems(const wxArrayStringsAdapter& items, unsigned int pos, void** clientData,
                    wxClientDataType type) override;
  void DoDeleteOneItem(unsigned int n) override;
  void DoClear() override;

 private:
  // The list's column measured again from the items left.
  void Narrow();
  CHScrollExtent m_extent;
};

}  // namespace qzn
