/*
 * A wxWidgets front end for dialogs whose logic lives in CDialogModel objects. CWxDialogControls
 * reaches each control through its ID with FindWindow and chooses the action by the control's
 * dynamic type, so a model drives text fields, choices, check and radio buttons, lists, scroll
 * bars, sliders and colour swatches through one interface. CModelDialog binds the toolkit's events
 * and forwards each one to the model together with those controls. OK, Cancel, Esc and closing all
 * go through PressOK or PressCancel. Builder functions are registered per dialog ID.
 * CWxDialogRunner looks up the builder for a model and runs the dialog either modally, on top of
 * the dialog opened last, or modelessly, tied to the active image tab.
 */
#include "ui/dialogs.h"

#include <map>
#include <vector>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/colordlg.h>
#include <wx/combobox.h>
#include <wx/dcclient.h>
#include <wx/listbox.h>
#include <wx/scrolbar.h>
#include <wx/slider.h>
#include <wx/vlbox.h>

#include "platform/host.h"
#include "resources/messages_georefdialogs.h"
#include "resources/messages_imagedlgs.h"
#include "resources/messages_linedialogs.h"
#include "resources/messages_scan.h"
#include "resources/messages_view3d.h"
#include "resources/messages_window.h"
#include "ui/core/qznview.h"
#include "ui/imagewindow.h"
#include "ui/mainframe.h"
#include "ui/wxtext.h"
#include "widgets/titlebar.h"

namespace qzn {

namespace text = res::text;

// The window name of the hidden radio button that MakeNoChoice creates; SetCheck finds that button
// among its siblings by this name.
const char kNoChoice[] = "qzn-no-choice";

namespace {
// The page step of the dialogs' scroll bars.
constexpr int kScrollPage = 20;
}  // namespace

// ---- controls -------------------------------------------------------------------

std::string CWxDialogControls::GetText(int id) const {
  wxWindow* w = m_dialog.FindWindow(id);
  // Text entries give their value, choices their selected string, and any other window its label;
  // an unknown ID gives an empty string.
  if (auto* t = dynamic_cast<wxTextEntry*>(w)) return FromWx(t->GetValue());
  if (auto* c = dynamic_cast<wxChoice*>(w)) return FromWx(c->GetStringSelection());
  if (w) return FromWx(w->GetLabel());
  return {};
}

void CWxDialogControls::SetText(int id, const std::string& utf8) {
  wxWindow* w = m_dialog.FindWindow(id);
  // ChangeValue sends no wxEVT_TEXT, so a model filling its fields does not trigger its own
  // OnChange.
  if (auto* t = dynamic_cast<wxTextEntry*>(w))
    t->ChangeValue(U8(utf8));
  else if (auto* c = dynamic_cast<wxChoice*>(w))
    c->SetStringSelection(U8(utf8));
  else if (w)
    w->SetLabel(U8(utf8));
}

bool CWxDialogControls::GetCheck(int id) const {
  // Only check boxes and radio buttons have a state; any other control reads as false.
  if (auto* c = dynamic_cast<wxCheckBox*>(m_dialog.FindWindow(id))) return c->GetValue();
  if (auto* r = dynamic_cast<wxRadioButton*>(m_dialog.FindWindow(id))) return r->GetValue();
  return false;
}

void CWxDialogControls::SetCheck(int id, bool checked) {
  if (auto* c = dynamic_cast<wxCheckBox*>(m_dialog.FindWindow(id))) c->SetValue(checked);
  if (auto* r = dynamic_cast<wxRadioButton*>(m_dialog.FindWindow(id))) {
    // Choosing a radio button unchoses the rest of its group. Clearing a button that is not chosen
    // does nothing.
    if (checked) {
      r->SetValue(true);
    } else if (r->GetValue()) {
      // GTK always shows one button of a group chosen: "none chosen" is the
      // group's hidden first button, so a value nobody picked is never
      // read back as the first choice.
      for (wxWindow* w : r->GetParent()->GetChildren())
        if (auto* none = dynamic_cast<wxRadioButton*>(w); none && none->GetName() == kNoChoice) none->SetValue(true);
    }
  }
}

void CWxDialogControls::Enable(int id, bool enabled) {
  if (wxWindow* w = m_dialog.FindWindow(id)) w->Enable(enabled);
}

bool CWxDialogControls::IsEnabled(int id) const {
  wxWindow* w = m_dialog.FindWindow(id);
  return w && w->IsEnabled();
}

void CWxDialogControls::SetFocus(int id) {
  if (wxWindow* w = m_dialog.FindWindow(id)) w->SetFocus();
}

// Lists: wxListBox, wxChoice and wxComboBox are item containers; an
// owner-drawn wxVListBox only counts its rows (the dialog paints them from
// its own data).

void CWxDialogControls::ResetContent(int id) {
  wxWindow* w = m_dialog.FindWindow(id);
  // A virtual list stores no items, so clearing it only sets its row count to zero and repaints
  // it.
  if (auto* v = dynamic_cast<wxVListBox*>(w)) {
    v->SetItemCount(0);
    v->Refresh();
  } else if (auto* c = dynamic_cast<wxItemContainer*>(w)) {
    c->Clear();
  }
}

int CWxDialogControls::AddString(int id, const std::string& utf8) {
  wxWindow* w = m_dialog.FindWindow(id);
  if (auto* v = dynamic_cast<wxVListBox*>(w)) {
    // The text is ignored for a virtual list. The new row's index is the old count: with 3 rows
    // the count becomes 4 and the call returns 3.
    v->SetItemCount(v->GetItemCount() + 1);
    v->Refresh();
    return static_cast<int>(v->GetItemCount()) - 1;
  }
  // Append returns the new item's index; a control that holds no items gives -1.
  if (auto* c = dynamic_cast<wxItemContainer*>(w)) return c->Append(U8(utf8));
  return -1;
}

int CWxDialogControls::InsertString(int id, int index, const std::string& utf8) {
  const int count = GetCount(id);
  // A negative index or one past the end appends: with a count of 3, index 3 goes to AddString.
  if (index < 0 || index >= count) return AddString(id, utf8);
  wxWindow* w = m_dialog.FindWindow(id);
  if (auto* v = dynamic_cast<wxVListBox*>(w)) {
    // For a virtual list only the count grows; the dialog's own data must already hold the row at
    // that index.
    v->SetItemCount(v->GetItemCount() + 1);
    v->Refresh();
    return index;
  }
  if (auto* c = dynamic_cast<wxItemContainer*>(w)) return c->Insert(U8(utf8), static_cast<unsigned>(index));
  return -1;
}

void CWxDialogControls::DeleteString(int id, int index) {
  // Out-of-range indexes are ignored. A virtual list just loses one row from the count, and the
  // dialog's data decides what each row shows.
  if (index < 0 || index >= GetCount(id)) return;
  wxWindow* w = m_dialog.FindWindow(id);
  if (auto* v = dynamic_cast<wxVListBox*>(w)) {
    v->SetItemCount(v->GetItemCount() - 1);
    v->Refresh();
  } else if (auto* c = dynamic_cast<wxItemContainer*>(w)) {
    c->Delete(static_cast<unsigned>(index));
  }
}

int CWxDialogControls::GetCount(int id) const {
  wxWindow* w = m_dialog.FindWindow(id);
  // A control that is neither a virtual list nor an item container counts 0.
  if (auto* v = dynamic_cast<wxVListBox*>(w)) return static_cast<int>(v->GetItemCount());
  if (auto* c = dynamic_cast<wxItemContainer*>(w)) return static_cast<int>(c->GetCount());
  return 0;
}

std::string CWxDialogControls::GetItemText(int id, int index) const {
  if (index < 0 || index >= GetCount(id)) return {};
  // A virtual list is not an item container, so its rows always read as empty text.
  if (auto* c = dynamic_cast<wxItemContainer*>(m_dialog.FindWindow(id)))
    return FromWx(c->GetString(static_cast<unsigned>(index)));
  return {};
}

int CWxDialogControls::GetCurSel(int id) const {
  wxWindow* w = m_dialog.FindWindow(id);
  if (auto* v = dynamic_cast<wxVListBox*>(w)) {
    // For a single-selection virtual list GetSelection returns wxNOT_FOUND (-1) when no row is
    // chosen; a multiple-selection one returns its first selected row.
    if (!v->HasMultipleSelection()) return v->GetSelection();
    unsigned long cookie = 0;
    return v->GetFirstSelected(cookie);
  }
  if (auto* l = dynamic_cast<wxListBox*>(w); l && l->HasMultipleSelection()) {
    wxArrayInt sel;
    // Returns the first entry GetSelections reports, or -1 when nothing is selected.
    return l->GetSelections(sel) > 0 ? sel[0] : -1;
  }
  if (auto* c = dynamic_cast<wxItemContainer*>(w)) return c->GetSelection();
  return -1;
}

void CWxDialogControls::SetCurSel(int id, int index) {
  wxWindow* w = m_dialog.FindWindow(id);
  if (auto* v = dynamic_cast<wxVListBox*>(w)) {
    // Clearing first makes the index the only selected row, and an out-of-range index leaves no
    // row selected.
    if (v->HasMultipleSelection()) v->DeselectAll();
    if (index >= 0 && index < static_cast<int>(v->GetItemCount())) v->SetSelection(index);
  } else if (auto* l = dynamic_cast<wxListBox*>(w); l && l->HasMultipleSelection()) {
    l->DeselectAll();
    if (index >= 0 && index < static_cast<int>(l->GetCount())) l->SetSelection(index);
  } else if (auto* c = dynamic_cast<wxItemContainer*>(w)) {
    // An index out of range, for example -1 or the count, clears the selection with wxNOT_FOUND.
    c->SetSelection(index >= 0 && index < static_cast<int>(c->GetCount()) ? index : wxNOT_FOUND);
  }
}

std::vector<int> CWxDialogControls::GetSelItems(int id) const {
  std::vector<int> out;
  wxWindow* w = m_dialog.FindWindow(id);
  if (auto* v = dynamic_cast<wxVListBox*>(w)) {
    if (!v->HasMultipleSelection()) {
      // A single-selection virtual list gives at most one index.
      if (v->GetSelection() != wxNOT_FOUND) out.push_back(v->GetSelection());
      return out;
    }
    unsigned long cookie = 0;
    // The cookie walks the selected rows until wxNOT_FOUND.
    for (int i = v->GetFirstSelected(cookie); i != wxNOT_FOUND; i = v->GetNextSelected(cookie)) out.push_back(i);
  } else if (auto* l = dynamic_cast<wxListBox*>(w)) {
    wxArrayInt sel;
    l->GetSelections(sel);
    for (int i : sel) out.push_back(i);
    // Sorted ascending, so callers always get the indexes in row order.
    std::sort(out.begin(), out.end());
  } else if (auto* c = dynamic_cast<wxItemContainer*>(w); c && c->GetSelection() != wxNOT_FOUND) {
    out.push_back(c->GetSelection());
  }
  return out;
}

void CWxDialogControls::SetSel(int id, int index, bool selected) {
  if (index < 0 || index >= GetCount(id)) return;
  wxWindow* w = m_dialog.FindWindow(id);
  if (auto* v = dynamic_cast<wxVListBox*>(w)) {
    // A multiple-selection list toggles the one row. A single-selection list only reacts to
    // selecting, so a deselect request is ignored there.
    if (v->HasMultipleSelection())
      v->Select(static_cast<std::size_t>(index), selected);
    else if (selected)
      v->SetSelection(index);
  } else if (auto* l = dynamic_cast<wxListBox*>(w)) {
    if (selected)
      l->SetSelection(index);
    else
      l->Deselect(index);
  }
}

// Scroll bars run from 0; the dialogs' ranges all start there. Sliders keep
// their own range. Spin arrows only step: the dialog keeps the value itself.

void CWxDialogControls::SetScrollRange(int id, int low, int high) {
  wxWindow* w = m_dialog.FindWindow(id);
  if (auto* b = dynamic_cast<wxScrollBar*>(w)) {
    // The range keeps its size but not its offset: low 5 and high 14 give 10 positions, 0 to 9.
    // The count is at least 1, the thumb is one unit wide, the page is kScrollPage, and the old
    // position is clamped into the new range.
    const int range = std::max(high - low + 1, 1);
    b->SetScrollbar(std::clamp(b->GetThumbPosition(), 0, range - 1), 1, range, kScrollPage, true);
  } else if (auto* s = dynamic_cast<wxSlider*>(w)) {
    // A slider keeps the real bounds; a high below low is raised to low, giving a one-value range.
    s->SetRange(low, std::max(low, high));
  }
}

void CWxDialogControls::SetScrollPos(int id, int position) {
  wxWindow* w = m_dialog.FindWindow(id);
  // Positions pass unchanged, so a scroll bar expects them on its 0-based scale.
  if (auto* b = dynamic_cast<wxScrollBar*>(w))
    b->SetThumbPosition(position);
  else if (auto* s = dynamic_cast<wxSlider*>(w))
    s->SetValue(position);
}

int CWxDialogControls::GetScrollPos(int id) const {
  wxWindow* w = m_dialog.FindWindow(id);
  if (auto* b = dynamic_cast<wxScrollBar*>(w)) return b->GetThumbPosition();
  if (auto* s = dynamic_cast<wxSlider*>(w)) return s->GetValue();
  // A control that is neither scroll bar nor slider reads 0.
  return 0;
}

void CWxDialogControls::SetSwatch(int id, COLORREF colour) {
  // Only a CColourSwatch reacts; any other ID is ignored.
  if (auto* s = dynamic_cast<CColourSwatch*>(m_dialog.FindWindow(id))) s->SetColour(colour);
}

void CWxDialogControls::Redraw(int id) {
  // Passing false repaints the control without erasing its background first.
  if (wxWindow* w = m_dialog.FindWindow(id)) w->Refresh(false);
}

bool CWxDialogControls::ChooseColor(const COLORREF* initial, COLORREF& chosen) {
  wxColourData data;
  // The dialog opens in its full form. With a null initial colour it starts from its own default.
  data.SetChooseFull(true);
  if (initial) data.SetColour(wxColour(GetRValue(*initial), GetGValue(*initial), GetBValue(*initial)));
  wxColourDialog dialog(&m_dialog, &data);
  // On cancel, chosen is left untouched and the call returns false.
  if (dialog.ShowModal() != wxID_OK) return false;
  const wxColour c = dialog.GetColourData().GetColour();
  chosen = RGB(c.Red(), c.Green(), c.Blue());
  return true;
}

// ---- the colour swatch ----------------------------------------------------------

CColourSwatch::CColourSwatch(wxWindow* parent, int id, const wxSize& size)
    : wxWindow(parent, id, wxDefaultPosition, size, wxBORDER_SIMPLE) {
  // The paint handler covers the whole client area, so the toolkit is told not to erase the
  // background itself.
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  Bind(wxEVT_PAINT, [this](wxPaintEvent&) {
    wxPaintDC dc(this);
    const wxColour c(GetRValue(m_colour), GetGValue(m_colour), GetBValue(m_colour));
    dc.SetBrush(wxBrush(c));
    // The pen and brush share the colour, so the rectangle's edge does not differ from its fill.
    dc.SetPen(wxPen(c));
    dc.DrawRectangle(GetClientRect());
  });
}

void CColourSwatch::SetColour(COLORREF c) {
  m_colour = c;
  // The new colour is stored before the repaint, so the paint handler draws it.
  Refresh(false);
}

// ---- the dialog -----------------------------------------------------------------

CModelDialog::CModelDialog(wxWindow* parent, CDialogModel& model, const wxString& title)
    : wxDialog(parent, wxID_ANY, title), m_model(model), m_controls(*this) {
  // Buttons go to OnButton, which treats OK and Cancel specially; check and radio clicks share
  // OnClick.
  Bind(wxEVT_BUTTON, &CModelDialog::OnButton, this);
  Bind(wxEVT_CHECKBOX, &CModelDialog::OnClick, this);
  Bind(wxEVT_RADIOBUTTON, &CModelDialog::OnClick, this);
  Bind(wxEVT_LISTBOX, &CModelDialog::OnSelect, this);
  Bind(wxEVT_CHOICE, &CModelDialog::OnSelect, this);
  Bind(wxEVT_COMBOBOX, &CModelDialog::OnSelect, this);
  Bind(wxEVT_TEXT, &CModelDialog::OnText, this);
  // Every scroll event kind lands in OnScrollBar, which turns it into a model scroll code.
  for (auto type :
       {wxEVT_SCROLL_TOP, wxEVT_SCROLL_BOTTOM, wxEVT_SCROLL_LINEUP, wxEVT_SCROLL_LINEDOWN, wxEVT_SCROLL_PAGEUP,
        wxEVT_SCROLL_PAGEDOWN, wxEVT_SCROLL_THUMBTRACK, wxEVT_SCROLL_THUMBRELEASE, wxEVT_SCROLL_CHANGED})
    Bind(type, &CModelDialog::OnScrollBar, this);
  Bind(wxEVT_SPIN_UP, &CModelDialog::OnSpin, this);
  Bind(wxEVT_SPIN_DOWN, &CModelDialog::OnSpin, this);
  Bind(wxEVT_CHAR_HOOK, &CModelDialog::OnCharHook, this);
  // Closing from the title bar cancels through the model like the Cancel button.
  Bind(wxEVT_CLOSE_WINDOW, &CModelDialog::OnClose, this);
}

void CModelDialog::Finish() {
  // This reads the sizer, so it must come after SetSizer; the FinishDialog helpers keep that
  // order. Sizes are fixed before InitDialog fills the controls.
  GetSizer()->SetSizeHints(this);
  FitTitleBar(*this);
  m_model.InitDialog(m_controls);
  // The dialog is centred on its parent unless the model asks for the corner; an empty corner
  // rectangle leaves the default position.
  if (!m_model.PlaceAtCorner()) {
    CentreOnParent();
    return;
  }
  const wxRect r = GetDialogCornerRect(this);
  if (!r.IsEmpty()) SetPosition(r.GetPosition());
}

int CModelDialog::ShowModal() {
  // A model marked cannotRun is never shown, and the caller sees a cancel.
  if (m_model.cannotRun) {
    SetReturnCode(wxID_CANCEL);
    return wxID_CANCEL;
  }
  return wxDialog::ShowModal();
}

void CModelDialog::End(int code) {
  // A modeless dialog is hidden with its return code set rather than destroyed; CWxModeless
  // destroys it later.
  if (IsModal())
    EndModal(code);
  else {
    SetReturnCode(code);
    Hide();
  }
}

bool CModelDialog::PressOK() {
  // When OnOK refuses, the dialog stays open and returns false.
  if (!m_model.OnOK(m_controls)) return false;  // the message was shown; stay open
  End(wxID_OK);
  return true;
}

void CModelDialog::PressCancel() {
  // The model cannot veto a cancel: OnCancel runs and the dialog always ends with wxID_CANCEL.
  m_model.OnCancel(m_controls);
  End(wxID_CANCEL);
}

void CModelDialog::OnButton(wxCommandEvent& e) {
  if (e.GetId() == wxID_OK)
    PressOK();
  else if (e.GetId() == wxID_CANCEL)
    PressCancel();
  else
    m_model.OnClicked(e.GetId(), m_controls);
}

void CModelDialog::OnClick(wxCommandEvent& e) {
  m_model.OnClicked(e.GetId(), m_controls);
  // Skip passes the event on to further handlers after the model has seen it.
  e.Skip();
}

void CModelDialog::OnSelect(wxCommandEvent& e) {
  m_model.OnSelChange(e.GetId(), m_controls);
  e.Skip();
}

void CModelDialog::OnText(wxCommandEvent& e) {
  // Only the user's edits come here: the controls are filled with
  // ChangeValue, which sends no event.
  m_model.OnChange(e.GetId(), m_controls);
  e.Skip();
}

void CModelDialog::OnScrollBar(wxScrollEvent& e) {
  const wxEventType t = e.GetEventType();
  // Any kind not listed below, including wxEVT_SCROLL_CHANGED, is reported as kScrollEnd.
  int code = kScrollEnd;
  if (t == wxEVT_SCROLL_LINEUP)
    code = kScrollLineUp;
  else if (t == wxEVT_SCROLL_LINEDOWN)
    code = kScrollLineDown;
  else if (t == wxEVT_SCROLL_PAGEUP)
    code = kScrollPageUp;
  else if (t == wxEVT_SCROLL_PAGEDOWN)
    code = kScrollPageDown;
  else if (t == wxEVT_SCROLL_THUMBRELEASE)
    code = kScrollThumbPosition;
  else if (t == wxEVT_SCROLL_THUMBTRACK)
    code = kScrollThumbTrack;
  else if (t == wxEVT_SCROLL_TOP)
    code = kScrollTop;
  else if (t == wxEVT_SCROLL_BOTTOM)
    code = kScrollBottom;
  // The event's position goes to the model unchanged.
  m_model.OnScroll(e.GetId(), code, e.GetPosition(), m_controls);
}

void CModelDialog::OnSpin(wxCommandEvent& e) {
  // The toolkit's spin event types are its scroll bars' line steps, so a
  // scroll bar's or slider's arrow arrives here as well (as a scroll event,
  // handled by the last handler bound): it goes to the scroll bar's handler,
  // not reversed as an arrow of a spin button.
  auto* spin = dynamic_cast<wxSpinButton*>(e.GetEventObject());
  auto* spinEvent = dynamic_cast<wxSpinEvent*>(&e);
  if (!spin || !spinEvent) {
    if (auto* scroll = dynamic_cast<wxScrollEvent*>(&e))
      OnScrollBar(*scroll);
    else
      e.Skip();
    return;
  }
  // The up arrow steps up (line right), the down arrow down (line left).
  m_model.OnScroll(e.GetId(), e.GetEventType() == wxEVT_SPIN_UP ? kScrollLineDown : kScrollLineUp, 0, m_controls);
  // The arrows keep no value of their own: back to the middle, so they
  // never reach an end and stop.
  spin->SetValue(0);
  // The veto keeps the reset value of 0 from being changed by the arrow.
  spinEvent->Veto();
}

void CModelDialog::OnCharHook(wxKeyEvent& e) {
  // Esc cancels through the model even in a dialog without a Cancel button
  // (the toolkit would press OK there).
  if (e.GetKeyCode() == WXK_ESCAPE) {
    // Esc is consumed here and never reaches the toolkit's default handling.
    PressCancel();
    return;
  }
  e.Skip();
}

// The close event is neither skipped nor vetoed; PressCancel ends or hides the dialog.
void CModelDialog::OnClose(wxCloseEvent&) { PressCancel(); }

// ---- windows by id ---------------------------------------------------------------

namespace {

std::map<int, DialogWindowFactory>& Factories() {
  // A function-local static is built on first use, so registering dialogs never meets an
  // unconstructed map.
  static std::map<int, DialogWindowFactory> f;
  return f;
}

// A modeless dialog belongs to the tab whose tool or command opened it: it
// is on screen only while that tab is shown.
class CWxModeless : public IModelessDialog {
 public:
  CWxModeless(CModelDialog* d, CImageWindow* owner) : m_dialog(d), m_owner(owner) {
    // The owning tab adopts the dialog, so its visibility follows that tab.
    if (owner) owner->AdoptTabWindow(d);
  }
  ~CWxModeless() override {
    // Destroy hands deletion to the toolkit, so the window goes with its handle.
    if (m_dialog) m_dialog->Destroy();
  }
  IDialogControls& Controls() override { return m_dialog->Controls(); }
  void FocusOwner() override {
    // The weak reference is null once the tab's window is gone, and then focus is left where it
    // is.
    if (CImageWindow* w = m_owner.get()) w->SetFocus();
  }

 private:
  CModelDialog* m_dialog;
  wxWeakRef<CImageWindow> m_owner;
};

}  // namespace

// Registering an ID again replaces the earlier builder.
void RegisterDialogWindow(int dialogId, DialogWindowFactory factory) { Factories()[dialogId] = std::move(factory); }

CModelDialog* MakeDialogWindow(wxWindow* parent, CDialogModel& model) {
  auto it = Factories().find(model.DialogId());
  // The model's DialogId selects the builder; an unregistered ID gives null.
  return it == Factories().end() ? nullptr : it->second(parent, model);
}

int CWxDialogRunner::DoModal(CDialogModel& model) {
  // A dialog opened from another one (line type from the layer manager)
  // belongs to that one, so it shows above it.
  static std::vector<wxWindow*> open;
  // The unique_ptr deletes the dialog once ShowModal has returned.
  std::unique_ptr<CModelDialog> d(MakeDialogWindow(open.empty() ? MainFrame() : open.back(), model));
  if (!d) return IDCANCEL;
  open.push_back(d.get());
  // Every result other than wxID_OK is reported as IDCANCEL.
  const int result = d->ShowModal() == wxID_OK ? IDOK : IDCANCEL;
  open.pop_back();
  return result;
}

std::unique_ptr<IModelessDialog> CWxDialogRunner::CreateModeless(CDialogModel& model) {
  // Modeless dialogs are always parented on the main frame and shown at once.
  CModelDialog* d = MakeDialogWindow(MainFrame(), model);
  if (!d) return nullptr;
  d->Show();
  // The owner is the image tab active at creation, or null when there is no main frame.
  return std::make_unique<CWxModeless>(d, MainFrame() ? MainFrame()->ActiveImageWindow() : nullptr);
}

// ---- layout helpers ---------------------------------------------------------------

wxSizer* DialogButtons(wxWindow* d, const char* okText, bool withCancel) {
  auto* s = new wxBoxSizer(wxHORIZONTAL);
  // The stretch spacer pushes the buttons to the right edge.
  s->AddStretchSpacer();
  auto* ok = new wxButton(d, wxID_OK, U8(okText));
  // OK is the default button, so Enter presses it.
  ok->SetDefault();
  s->Add(ok, 0, wxALL, 4);
  if (withCancel) s->Add(new wxButton(d, wxID_CANCEL, U8(text::kButtonCancel)), 0, wxALL, 4);
  return s;
}

wxSizer* MakeButtonRow(wxWindow* d, std::initializer_list<DialogButton> buttons) {
  auto* s = new wxBoxSizer(wxHORIZONTAL);
  s->AddStretchSpacer();
  bool first = true;
  for (const DialogButton& b : buttons) {
    auto* button = new wxButton(d, b.id, U8(b.text));
    // The first button in the list becomes the default one. Callers pass wxID_OK or wxID_CANCEL to
    // get OnButton's special handling.
    if (first) button->SetDefault();
    first = false;
    s->Add(button, 0, wxALL, 4);
  }
  return s;
}

CModelDialog* FinishDialog(CModelDialog* d, wxSizer* body, const char* okText, bool withCancel) {
  // The button row is appended to the body before it becomes the sizer, because Finish reads that
  // sizer.
  body->Add(DialogButtons(d, okText, withCancel), 0, wxEXPAND | wxALL, 4);
  d->SetSizer(body);
  d->Finish();
  return d;
}

CModelDialog* FinishDialog(CModelDialog* d, wxSizer* body, wxSizer* buttons) {
  auto* top = new wxBoxSizer(wxVERTICAL);
  // The body takes any extra height; the button row keeps its natural size.
  top->Add(body, 1, wxEXPAND | wxALL, 8);
  top->Add(buttons, 0, wxEXPAND | wxALL, 4);
  d->SetSizer(top);
  d->Finish();
  return d;
}

wxTextCtrl* MakeEdit(wxWindow* parent, int id, int width, long style) {
  // A height of -1 keeps the toolkit's default.
  return new wxTextCtrl(parent, id, wxEmptyString, wxDefaultPosition, wxSize(width, -1), style);
}

wxStaticText* MakeLabel(wxWindow* parent, const char* text, int id) { return new wxStaticText(parent, id, U8(text)); }

wxSizer* LabelledRow(wxWindow* parent, const char* label, wxWindow* control) {
  auto* row = new wxBoxSizer(wxHORIZONTAL);
  row->Add(MakeLabel(parent, label), 0, wxALIGN_CENTER_VERTICAL | wxALL, 4);
  row->Add(control, 0, wxALIGN_CENTER_VERTICAL | wxALL, 4);
  return row;
}

wxStaticBoxSizer* MakeGroup(wxWindow* parent, const char* caption, int orient) {
  return new wxStaticBoxSizer(orient, parent, U8(caption));
}

wxRadioButton* MakeRadio(wxWindow* parent, int id, const char* text, bool first) {
  // wxRB_GROUP on the first button starts a new group; the buttons after it join that group.
  return new wxRadioButton(parent, id, U8(text), wxDefaultPosition, wxDefaultSize, first ? wxRB_GROUP : 0);
}

wxRadioButton* MakeNoChoice(wxWindow* parent) {
  // The button is hidden, starts its own group and carries the kNoChoice name, so the radio
  // buttons created after it under the same parent join its group.
  auto* none = new wxRadioButton(parent, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, wxRB_GROUP,
                                 wxDefaultValidator, kNoChoice);
  none->Hide();
  return none;
}

CModelDialog* MakeRotateImageDialog(wxWindow* parent, CRotateImageDlg& model) {
  auto* d = new CModelDialog(parent, model, U8(text::kRotateImageTitle));
  auto* top = new wxBoxSizer(wxVERTICAL);
  // wxRB_GROUP starts the left/right group, and the right button joins it.
  top->Add(
      new wxRadioButton(d, CRotateImageDlg::kLeft, U8(text::kRotateLeft), wxDefaultPosition, wxDefaultSize, wxRB_GROUP),
      0, wxALL, 6);
  top->Add(new wxRadioButton(d, CRotateImageDlg::kRight, U8(text::kRotateRight)), 0, wxLEFT | wxRIGHT | wxBOTTOM, 6);
  auto* row = new wxBoxSizer(wxHORIZONTAL);
  row->Add(new wxStaticText(d, wxID_ANY, U8(text::kRotationAngle)), 0, wxALIGN_CENTER_VERTICAL | wxALL, 4);
  row->Add(MakeEdit(d, CRotateImageDlg::kAngle), 0, wxALL, 4);
  row->Add(new wxStaticText(d, wxID_ANY, U8(text::kDegreesRange)), 0, wxALIGN_CENTER_VERTICAL | wxALL, 4);
  top->Add(row, 0, wxALL, 2);
  top->Add(DialogButtons(d), 0, wxEXPAND | wxALL, 4);
  d->SetSizer(top);
  d->Finish();
  return d;
}

CModelDialog* MakeDeleteIdRangeDialog(wxWindow* parent, CDeleteIDRangeDlg& model) {
  auto* d = new CModelDialog(parent, model, U8(text::kDeleteIdRangeTitle));
  auto* top = new wxBoxSizer(wxVERTICAL);
  auto* group = new wxStaticBoxSizer(wxHORIZONTAL, d, U8(text::kIdRange));
  // Controls inside a static box sizer are parented on its static box.
  group->Add(new wxStaticText(group->GetStaticBox(), wxID_ANY, U8(text::kFrom)), 0, wxALIGN_CENTER_VERTICAL | wxALL, 4);
  group->Add(MakeEdit(group->GetStaticBox(), CDeleteIDRangeDlg::kFrom), 0, wxALL, 4);
  group->Add(new wxStaticText(group->GetStaticBox(), wxID_ANY, U8(text::kTo)), 0, wxALIGN_CENTER_VERTICAL | wxALL, 4);
  group->Add(MakeEdit(group->GetStaticBox(), CDeleteIDRangeDlg::kTo), 0, wxALL, 4);
  top->Add(group, 0, wxALL, 6);
  top->Add(DialogButtons(d), 0, wxEXPAND | wxALL, 4);
  d->SetSizer(top);
  d->Finish();
  return d;
}

CModelDialog* MakeOverlaySetDialog(wxWindow* parent, COverlaySetDlg& model) {
  auto* d = new CModelDialog(parent, model, U8(text::kOverlaySettingsTitle));
  auto* top = new wxBoxSizer(wxVERTICAL);
  top->Add(new wxCheckBox(d, COverlaySetDlg::kOverlay, U8(text::kOverlayOnOff)), 0, wxALL, 6);
  top->Add(new wxCheckBox(d, COverlaySetDlg::kBlend, U8(text::kBlendOnOff)), 0, wxLEFT | wxRIGHT | wxBOTTOM, 6);
  auto* group = new wxStaticBoxSizer(wxHORIZONTAL, d, U8(text::kBackgroundColour));
  // Created before Colour and Grey in the same box, so they join its group and the model can show
  // neither as chosen; it is never added to the sizer.
  MakeNoChoice(group->GetStaticBox());
  group->Add(new wxRadioButton(group->GetStaticBox(), COverlaySetDlg::kColour, U8(text::kScanModeColour)), 0, wxALL, 4);
  group->Add(new wxRadioButton(group->GetStaticBox(), COverlaySetDlg::kGrey, U8(text::kScanModeGrey)), 0, wxALL, 4);
  top->Add(group, 0, wxEXPAND | wxALL, 6);
  top->Add(DialogButtons(d), 0, wxEXPAND | wxALL, 4);
  d->SetSizer(top);
  d->Finish();
  return d;
}

void RegisterDialogWindows() {
  // Until these registrations run, MakeDialogWindow returns null for these dialogs and DoModal
  // reports IDCANCEL.
  RegisterDialogWindow(&MakeRotateImageDialog);
  RegisterDialogWindow(&MakeDeleteIdRangeDialog);
  RegisterDialogWindow(&MakeOverlaySetDialog);
}

}  // namespace qzn
