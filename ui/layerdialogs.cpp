/*
 * Builds the layer dialogs' windows on top of their models, and each dialog's controls use the
 * model's enum values as their window ids. CLayerListBox paints one row per layer of the list it
 * refers to. Each click flips the selection of one row and is reported as an ordinary list box
 * event. CLayerListHeader places its captions with the same LayerColumns call that sizes the
 * manager's list. Each Make function creates a CModelDialog with its model and title, lays out the
 * controls in sizers and finishes the dialog. RegisterLayerDialogs passes all five makers to
 * RegisterDialogWindow.
 */
#include "ui/layerdialogs.h"

#include <algorithm>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/dcclient.h>
#include <wx/listbox.h>
#include <wx/settings.h>

#include "resources/messages_exportdialogs.h"
#include "resources/messages_georefdialogs.h"
#include "resources/messages_imagedlgs.h"
#include "resources/messages_linedialogs.h"
#include "resources/messages_tabledialogs.h"
#include "resources/messages_window.h"
#include "ui/wxcanvas.h"
#include "ui/wxtext.h"

namespace qzn {

namespace text = res::text;

// ---- the layer list ------------------------------------------------------------

CLayerListBox::CLayerListBox(wxWindow* parent, int id, const CLayerList& layers)
    : wxVListBox(parent, id, wxDefaultPosition, wxDefaultSize, wxLB_MULTIPLE | wxBORDER_SUNKEN), m_layers(layers) {
  SetBackgroundColour(*wxWHITE);
  // Both the press and the double click go to OnClick, and neither is skipped, so the list's own
  // selection handling never runs. A quick second click arrives as a double click, not a press, so
  // without this binding it would not flip the row back.
  Bind(wxEVT_LEFT_DOWN, &CLayerListBox::OnClick, this);
  Bind(wxEVT_LEFT_DCLICK, &CLayerListBox::OnClick, this);
}

int CLayerListBox::RowHeight() const {
  // The rows are 17 pixels high, or higher where the font needs it.
  return std::max(CLayerManageDlg::kRowHeight, GetCharHeight() + 4);
}

// Every row has the same height, whatever its index.
wxCoord CLayerListBox::OnMeasureItem(std::size_t) const { return RowHeight(); }

// Left empty, so the list paints no selection background of its own; OnDrawItem passes the
// selection state and the highlight colours to DrawLayerRow instead.
void CLayerListBox::OnDrawBackground(wxDC&, const wxRect&, std::size_t) const {}

void CLayerListBox::OnDrawItem(wxDC& dc, const wxRect& rect, std::size_t n) const {
  // A row past the end of the layer list draws nothing.
  if (n >= m_layers.m_layers.size()) return;
  dc.SetFont(GetFont());
  CWxCanvas canvas(dc);
  const wxColour hi = wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHT);
  const wxColour hiText = wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHTTEXT);
  // wxRect's GetRight and GetBottom are inclusive, so adding 1 gives an exclusive edge. For
  // example, x 0 and width 100 give GetRight 99 and a right edge of 100. The system colours are
  // converted to RGB values for the canvas.
  DrawLayerRow(canvas, m_layers.m_layers[n], RECT{rect.x, rect.y, rect.GetRight() + 1, rect.GetBottom() + 1},
               dc.GetCharWidth(), IsSelected(n), RGB(hi.Red(), hi.Green(), hi.Blue()),
               RGB(hiText.Red(), hiText.Green(), hiText.Blue()));
}

void CLayerListBox::OnClick(wxMouseEvent& e) {
  SetFocus();
  // A click below the last row gives wxNOT_FOUND and changes nothing.
  const int row = VirtualHitTest(e.GetY());
  if (row == wxNOT_FOUND) return;
  // Only this row's selection flips; the other rows keep theirs.
  Toggle(static_cast<std::size_t>(row));
  RefreshRow(static_cast<std::size_t>(row));
  // This is the only notice of the change, since the default handling is bypassed. It carries the
  // row number, and as a command event it travels up to the dialog.
  wxCommandEvent changed(wxEVT_LISTBOX, GetId());
  changed.SetEventObject(this);
  changed.SetInt(row);
  ProcessWindowEvent(changed);
}

// ---- the layer manager --------------------------------------------------------------

CLayerListHeader::CLayerListHeader(wxWindow* parent) : CKeysWindow<wxWindow>(parent, wxID_ANY) {
  // This is the rows' own minimum height (character height plus 4), so a caption fits as a row's
  // text does.
  SetMinSize(wxSize(-1, GetCharHeight() + 4));
  Bind(wxEVT_PAINT, [this](wxPaintEvent&) {
    wxPaintDC dc(this);
    Draw(dc);
  });
}

void CLayerListHeader::Draw(wxDC& dc) const {
  dc.SetFont(GetFont());
  dc.SetTextForeground(GetForegroundColour());
  // The first argument, 2, matches the call that sets the list's width, so the captions stand over
  // the row columns; all captions are drawn at y 0.
  const LayerRowColumns c = LayerColumns(2, dc.GetCharWidth());
  dc.DrawText(U8(text::kLayerName), c.name, 0);
  dc.DrawText(U8(text::kLayerFill), c.swatch, 0);
  dc.DrawText(U8(text::kLayerMarks), c.state, 0);
  dc.DrawText(U8(text::kKindLines), c.line, 0);
}

namespace {

wxButton* Button(wxWindow* d, int id, const char* text) { return new wxButton(d, id, U8(text)); }

}  // namespace

CModelDialog* MakeLayerManageDialog(wxWindow* parent, CLayerManageDlg& model) {
  auto* d = new CModelDialog(parent, model, U8(text::kLayerManageTitle));
  auto* top = new wxBoxSizer(wxHORIZONTAL);
  auto* left = new wxBoxSizer(wxVERTICAL);
  left->Add(new CLayerListHeader(d), 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 6);
  // The list keeps a reference to model.working, so the model must outlive the dialog.
  auto* list = new CLayerListBox(d, CLayerManageDlg::kList, model.working);
  // Room for the four columns and about ten rows.
  const int w = list->GetCharWidth();
  // The width is the line column's offset plus six characters and 24 pixels; the height is ten
  // rows plus 4. For example, with rows 17 pixels high the height is 174.
  list->SetMinSize(wxSize(LayerColumns(2, w).line + 6 * w + 24, list->RowHeight() * 10 + 4));
  left->Add(list, 1, wxEXPAND | wxALL, 6);
  auto* nameRow = new wxBoxSizer(wxHORIZONTAL);
  nameRow->Add(MakeLabel(d, text::kLayerName), 0, wxALIGN_CENTER_VERTICAL | wxALL, 4);
  nameRow->Add(MakeEdit(d, CLayerManageDlg::kName, 160), 1, wxALIGN_CENTER_VERTICAL | wxALL, 4);
  nameRow->Add(Button(d, CLayerManageDlg::kAdd, text::kAddLayer), 0, wxALIGN_CENTER_VERTICAL | wxALL, 4);
  left->Add(nameRow, 0, wxEXPAND | wxLEFT | wxRIGHT, 2);
  top->Add(left, 1, wxEXPAND);
  auto* buttons = new wxBoxSizer(wxVERTICAL);
  auto* ok = new wxButton(d, wxID_OK, U8(text::kButtonOk));
  // As the default button, OK responds to Enter.
  ok->SetDefault();
  buttons->Add(ok, 0, wxEXPAND | wxALL, 4);
  buttons->AddSpacer(8);
  // The buttons stack top to bottom in this order. The casts give every pair the same type, which
  // the braced list needs.
  for (auto [id, text] : {std::pair{int(CLayerManageDlg::kOnOff), text::kLayerOnOff},
                          std::pair{int(CLayerManageDlg::kCurrent), text::kLayerCurrent},
                          std::pair{int(CLayerManageDlg::kLock), text::kLayerLock},
                          std::pair{int(CLayerManageDlg::kColour), text::kColour},
                          std::pair{int(CLayerManageDlg::kLineType), text::kLayerLineType},
                          std::pair{int(CLayerManageDlg::kFill), text::kLayerHatchFill},
                          std::pair{int(CLayerManageDlg::kDelete), text::kDelete}})
    buttons->Add(Button(d, id, text), 0, wxEXPAND | wxALL, 4);
  top->Add(buttons, 0, wxALL, 6);
  d->SetSizer(top);
  d->Finish();
  return d;
}

CModelDialog* MakeLineTypeDialog(wxWindow* parent, CLineTypeDlg& model) {
  auto* d = new CModelDialog(parent, model, U8(text::kLineTypeTitle));
  auto* top = new wxBoxSizer(wxVERTICAL);
  auto* styles = MakeGroup(d, text::kLineStyle);
  const char* names[] = {text::kLineSolid, text::kLineDash, text::kKindPoints, text::kLineDashDot,
                         text::kLineDashDotDot};
  // Radio i gets id kSolid + i and label names[i], so the two orders must match; the first radio
  // starts checked.
  for (int i = 0; i < 5; ++i)
    styles->Add(MakeRadio(styles->GetStaticBox(), CLineTypeDlg::kSolid + i, names[i], i == 0), 0, wxALL, 3);
  auto* row = new wxBoxSizer(wxHORIZONTAL);
  row->Add(styles, 0, wxALL, 6);
  auto* width = MakeGroup(d, text::kLineWidth);
  width->Add(MakeEdit(width->GetStaticBox(), CLineTypeDlg::kWidth, 90), 0, wxALL, 4);
  auto* unit = new wxBoxSizer(wxHORIZONTAL);
  unit->Add(MakeLabel(width->GetStaticBox(), text::kUnits), 0, wxALL, 4);
  // Created empty and 60 pixels wide.
  unit->Add(
      new wxStaticText(width->GetStaticBox(), CLineTypeDlg::kUnit, wxEmptyString, wxDefaultPosition, wxSize(60, -1)), 0,
      wxALL, 4);
  width->Add(unit);
  row->Add(width, 0, wxALL, 6);
  top->Add(row);
  return FinishDialog(d, top);
}

CModelDialog* MakeHatchFillDialog(wxWindow* parent, CHatchFillDlg& model) {
  auto* d = new CModelDialog(parent, model, U8(text::kHatchFillTitle));
  auto* top = new wxBoxSizer(wxVERTICAL);
  // Two columns with gaps of 12 by 4 pixels. The radios fill it row by row, so seven patterns take
  // four rows, and the last row has one cell.
  auto* grid = new wxFlexGridSizer(2, wxSize(12, 4));
  MakeNoChoice(d);
  const char* names[] = {text::kHatchHorizontal, text::kHatchVertical,      text::kHatchForward, text::kHatchBackward,
                         text::kHatchCross,      text::kHatchDiagonalCross, text::kHatchSolid};
  // names has seven entries, so kCount may not exceed seven. None of these radios is checked at
  // creation.
  for (int i = 0; i < CHatchFillDlg::kCount; ++i) grid->Add(MakeRadio(d, CHatchFillDlg::kFirst + i, names[i]));
  top->Add(grid, 0, wxALL, 10);
  return FinishDialog(d, top);
}

CModelDialog* MakeLayerOperationDialog(wxWindow* parent, CLayerOperationDlg& model) {
  auto* d = new CModelDialog(parent, model, U8(text::kLayerOperationTitle));
  auto* top = new wxBoxSizer(wxVERTICAL);
  auto* hint = MakeLabel(d, text::kLayerOperationHint);
  // The hint wraps at 360 pixels, so it does not widen the dialog.
  hint->Wrap(360);
  top->Add(hint, 0, wxALL, 8);
  auto* lists = new wxBoxSizer(wxHORIZONTAL);
  auto* from = new wxBoxSizer(wxVERTICAL);
  from->Add(MakeLabel(d, text::kFromLayers), 0, wxBOTTOM, 2);
  // The sources allow several selections and the target only one; both start empty at 150 by 160
  // pixels.
  from->Add(
      new wxListBox(d, CLayerOperationDlg::kSources, wxDefaultPosition, wxSize(150, 160), 0, nullptr, wxLB_MULTIPLE), 1,
      wxEXPAND);
  lists->Add(from, 1, wxEXPAND | wxALL, 4);
  lists->Add(MakeLabel(d, ">>"), 0, wxALIGN_CENTER_VERTICAL | wxALL, 4);
  auto* to = new wxBoxSizer(wxVERTICAL);
  to->Add(MakeLabel(d, text::kToLayer), 0, wxBOTTOM, 2);
  to->Add(new wxListBox(d, CLayerOperationDlg::kTarget, wxDefaultPosition, wxSize(150, 160), 0, nullptr, wxLB_SINGLE),
          1, wxEXPAND);
  lists->Add(to, 1, wxEXPAND | wxALL, 4);
  top->Add(lists, 1, wxEXPAND | wxLEFT | wxRIGHT, 6);
  auto* options = new wxBoxSizer(wxHORIZONTAL);
  auto* op = MakeGroup(d, text::kOperation);
  // Copy starts checked, and Move shares its group.
  op->Add(MakeRadio(op->GetStaticBox(), CLayerOperationDlg::kCopy, text::kCopyLayers, true), 0, wxALL, 3);
  op->Add(MakeRadio(op->GetStaticBox(), CLayerOperationDlg::kMove, text::kMoveLayers), 0, wxALL, 3);
  options->Add(op, 1, wxEXPAND | wxALL, 4);
  auto* items = MakeGroup(d, text::kDataItems);
  // The three item kinds start unchecked.
  items->Add(new wxCheckBox(items->GetStaticBox(), CLayerOperationDlg::kLines, U8(text::kKindLines)), 0, wxALL, 3);
  items->Add(new wxCheckBox(items->GetStaticBox(), CLayerOperationDlg::kPoints, U8(text::kKindPoints)), 0, wxALL, 3);
  items->Add(new wxCheckBox(items->GetStaticBox(), CLayerOperationDlg::kNotes, U8(text::kExpText)), 0, wxALL, 3);
  options->Add(items, 1, wxEXPAND | wxALL, 4);
  top->Add(options, 0, wxEXPAND | wxLEFT | wxRIGHT, 6);
  return FinishDialog(d, top);
}

CModelDialog* MakeLayerColorDialog(wxWindow* parent, CLayerColorDlg& model) {
  auto* d = new CModelDialog(parent, model, U8(text::kLayerColorTitle));
  auto* top = new wxBoxSizer(wxVERTICAL);
  auto* group = MakeGroup(d, text::kChooseLayers);
  // The current layer alone is the choice at first.
  group->Add(MakeRadio(group->GetStaticBox(), CLayerColorDlg::kCurrentOnly, text::kCurrentLayerOnly, true), 0, wxALL,
             3);
  group->Add(MakeRadio(group->GetStaticBox(), CLayerColorDlg::kOthers, text::kAllButCurrentLayer), 0, wxALL, 3);
  group->Add(MakeRadio(group->GetStaticBox(), CLayerColorDlg::kAll, text::kAllLayers), 0, wxALL, 3);
  top->Add(group, 0, wxEXPAND | wxALL, 8);
  return FinishDialog(d, top);
}

// Each maker is passed by address, one per dialog model type.
void RegisterLayerDialogs() {
  RegisterDialogWindow(&MakeLayerManageDialog);
  RegisterDialogWindow(&MakeLineTypeDialog);
  RegisterDialogWindow(&MakeHatchFillDialog);
  RegisterDialogWindow(&MakeLayerOperationDialog);
  RegisterDialogWindow(&MakeLayerColorDialog);
}

}  // namespace qzn
