/*
 * Builds the windows of five model-driven dialogs: grid mesh size, DEM settings, 3D settings, 3D
 * scale and drape area. Each builder creates a CModelDialog around its model and lays out controls
 * whose window ids are the model's own constants. Each builder then stacks DialogButtons at the
 * bottom, sets the top sizer and only after that calls Finish. Register3DDialogs hands every
 * builder to RegisterDialogWindow, and RunDialogModal gets a window for a model from
 * MakeDialogWindow and shows it modally.
 */
#include "ui/dialogs3d.h"

#include <memory>

#include <wx/button.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/slider.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "platform/textfile.h"
#include "resources/messages_view3d.h"
#include "ui/wxtext.h"

namespace qzn {

namespace text = res::text;

namespace {

// Every slider starts at position 0 within 0 to 100, and only its width changes (220 unless
// given). The height of -1 leaves the height to the toolkit.
wxSlider* Slider(wxWindow* parent, int id, int width = 220) {
  return new wxSlider(parent, id, 0, 0, 100, wxDefaultPosition, wxSize(width, -1), wxSL_HORIZONTAL);
}

// A label whose text the model sets, wide enough for what it will show.
wxStaticText* Value(wxWindow* parent, int id, const char* widest) {
  // The label first shows the widest sample and fixes that measured size as its minimum.
  // wxST_NO_AUTORESIZE then keeps it at that size whatever shorter text the model sets later, so
  // the row does not reflow.
  auto* t = new wxStaticText(parent, id, U8(widest), wxDefaultPosition, wxDefaultSize, wxST_NO_AUTORESIZE);
  t->SetMinSize(t->GetBestSize());
  return t;
}

// Cell size slider with its value, the columns and rows, the output file
// with Browse: the part both grid dialogs share.
void AddGridRows(CModelDialog* d, wxSizer* top, int slider, int columns, int rows, int output, int browse) {
  auto* size = new wxBoxSizer(wxHORIZONTAL);
  // Pixels or map units: the model says which.
  size->Add(Value(d, CGridSizeDialogBase::kCellSizeUnits, text::kLabelCellSizeMap), 0, wxALIGN_CENTER_VERTICAL | wxALL,
            4);
  // Proportion 1 with wxEXPAND gives the slider all spare width in the row, while both value
  // labels keep their minimum sizes.
  size->Add(Slider(d, slider), 1, wxEXPAND | wxALL, 4);
  size->Add(Value(d, CGridMeshSizeDlg::kCellSize, "0.000005"), 0, wxALIGN_CENTER_VERTICAL | wxALL, 4);
  top->Add(size, 0, wxEXPAND | wxLEFT | wxRIGHT, 6);
  // The columns and rows labels sit side by side without wxEXPAND, so they keep the widths
  // reserved from their widest samples.
  auto* counts = new wxBoxSizer(wxHORIZONTAL);
  counts->Add(Value(d, columns, text::kColumnsWidest), 0, wxALL, 4);
  counts->Add(Value(d, rows, text::kRowsWidest), 0, wxALL, 4);
  top->Add(counts, 0, wxLEFT | wxRIGHT, 6);
  auto* file = new wxBoxSizer(wxHORIZONTAL);
  file->Add(MakeLabel(d, text::kLabelOutput), 0, wxALIGN_CENTER_VERTICAL | wxALL, 4);
  file->Add(MakeEdit(d, output, 320), 1, wxEXPAND | wxALL, 4);
  file->Add(new wxButton(d, browse, U8(text::kLabelBrowse)), 0, wxALL, 4);
  top->Add(file, 0, wxEXPAND | wxLEFT | wxRIGHT, 6);
}

}  // namespace

CModelDialog* MakeGridMeshSizeDialog(wxWindow* parent, CGridMeshSizeDlg& model) {
  auto* d = new CModelDialog(parent, model, U8(text::kGridMeshTitle));
  auto* top = new wxBoxSizer(wxVERTICAL);
  // The mesh dialog is only these shared rows plus the buttons; the ids come from its model, so
  // the model finds its controls by them.
  AddGridRows(d, top, CGridMeshSizeDlg::kSlider, CGridMeshSizeDlg::kColumns, CGridMeshSizeDlg::kRows,
              CGridMeshSizeDlg::kOutput, CGridMeshSizeDlg::kBrowse);
  top->Add(DialogButtons(d), 0, wxEXPAND | wxALL, 4);
  d->SetSizer(top);
  d->Finish();
  return d;
}

CModelDialog* MakeDemSettingsDialog(wxWindow* parent, CDemSettingsDlg& model) {
  using D = CDemSettingsDlg;
  auto* d = new CModelDialog(parent, model, U8(text::kDemSettingsTitle));
  auto* top = new wxBoxSizer(wxVERTICAL);
  // With two columns, items must be added in label/edit pairs; one extra or missing item shifts
  // every later row into the wrong column.
  auto* fields = new wxFlexGridSizer(2, wxSize(4, 4));
  fields->Add(MakeLabel(d, text::kLabelQuadrangle), 0, wxALIGN_CENTER_VERTICAL);
  fields->Add(MakeEdit(d, D::kName, 240));
  fields->Add(MakeLabel(d, text::kLabelGroundUnits), 0, wxALIGN_CENTER_VERTICAL);
  fields->Add(MakeEdit(d, D::kGroundUnits, 60));
  fields->Add(MakeLabel(d, text::kLabelElevationUnits), 0, wxALIGN_CENTER_VERTICAL);
  fields->Add(MakeEdit(d, D::kElevationUnits, 60));
  top->Add(fields, 0, wxALL, 10);
  auto* corners = new wxStaticBoxSizer(wxVERTICAL, d, U8(text::kLabelCorners));
  // There are four columns per corner: label, X edit, Y edit and a spacer. For i = 2 the row is
  // the label formatted with 2, then kCorner2X and kCorner2Y.
  auto* grid = new wxFlexGridSizer(4, wxSize(4, 4));
  // The corner controls are created as children of the static box rather than of the dialog, as
  // wxStaticBoxSizer expects.
  wxWindow* box = corners->GetStaticBox();
  const int ids[4][2] = {{D::kCorner0X, D::kCorner0Y},
                         {D::kCorner1X, D::kCorner1Y},
                         {D::kCorner2X, D::kCorner2Y},
                         {D::kCorner3X, D::kCorner3Y}};
  for (int i = 0; i < 4; ++i) {
    grid->Add(MakeLabel(box, FormatC(text::kLabelCornerFormat, i).c_str()), 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(MakeEdit(box, ids[i][0], 100));
    grid->Add(MakeEdit(box, ids[i][1], 100));
    grid->AddSpacer(1);
  }
  corners->Add(grid, 0, wxALL, 4);
  top->Add(corners, 0, wxEXPAND | wxLEFT | wxRIGHT, 10);
  // The shared slider, counts and output rows follow the corner box, using this model's own ids.
  AddGridRows(d, top, D::kSlider, D::kColumns, D::kRows, D::kOutput, D::kBrowse);
  top->Add(DialogButtons(d), 0, wxEXPAND | wxALL, 4);
  d->SetSizer(top);
  d->Finish();
  return d;
}

CModelDialog* Make3DSettingsDialog(wxWindow* parent, C3DSettingsDlg& model) {
  using D = C3DSettingsDlg;
  auto* d = new CModelDialog(parent, model, U8(text::k3DSettingsTitle));
  auto* top = new wxBoxSizer(wxVERTICAL);
  // Column 1 holds the sliders and is the only growable one, so widening the dialog stretches the
  // sliders while labels and values stay fixed. This works because the sizer is added with
  // wxEXPAND.
  auto* rows = new wxFlexGridSizer(3, wxSize(6, 6));
  rows->AddGrowableCol(1);
  // Each entry gives a slider's caption, its id, the id of its value label and that label's widest
  // sample. Tilt and turn share the degrees sample.
  const struct {
    const char* label;
    int slider, value;
    const char* widest;
  } sliders[] = {{text::kLabelTilt, D::kTilt, D::kTiltLabel, text::kDegreesWidest},
                 {text::kLabelTurn, D::kTurn, D::kTurnLabel, text::kDegreesWidest},
                 {text::kLabelZoom, D::kZoom, D::kZoomLabel, "0000"}};
  for (const auto& s : sliders) {
    rows->Add(MakeLabel(d, s.label), 0, wxALIGN_CENTER_VERTICAL);
    rows->Add(Slider(d, s.slider, 260), 1, wxEXPAND);
    rows->Add(Value(d, s.value, s.widest), 0, wxALIGN_CENTER_VERTICAL);
  }
  top->Add(rows, 0, wxEXPAND | wxALL, 10);
  auto* actions = new wxBoxSizer(wxHORIZONTAL);
  actions->Add(new wxButton(d, D::kApply, U8(text::kLabelApply)), 0, wxALL, 4);
  actions->Add(new wxButton(d, D::kAnimate, U8(text::kLabelAnimate)), 0, wxALL, 4);
  actions->Add(new wxButton(d, D::kOverlay, U8(text::kLabelOverlaySettings)), 0, wxALL, 4);
  top->Add(actions, 0, wxLEFT | wxRIGHT, 6);
  top->Add(DialogButtons(d), 0, wxEXPAND | wxALL, 4);
  d->SetSizer(top);
  d->Finish();
  return d;
}

CModelDialog* Make3DScaleDialog(wxWindow* parent, C3DScaleDlg& model) {
  auto* d = new CModelDialog(parent, model, U8(text::k3DScaleTitle));
  auto* top = new wxBoxSizer(wxVERTICAL);
  auto* fields = new wxFlexGridSizer(2, wxSize(6, 6));
  fields->Add(MakeLabel(d, text::kLabelVerticalScale), 0, wxALIGN_CENTER_VERTICAL);
  fields->Add(MakeEdit(d, C3DScaleDlg::kVerticalScale, 100));
  fields->Add(MakeLabel(d, text::kLabelMeshSize), 0, wxALIGN_CENTER_VERTICAL);
  fields->Add(MakeEdit(d, C3DScaleDlg::kMeshSize, 100));
  top->Add(fields, 0, wxALL, 10);
  top->Add(DialogButtons(d), 0, wxEXPAND | wxALL, 4);
  d->SetSizer(top);
  d->Finish();
  return d;
}

CModelDialog* MakeDrapeAreaDialog(wxWindow* parent, CDrapeAreaDlg& model) {
  using D = CDrapeAreaDlg;
  auto* d = new CModelDialog(parent, model, U8(text::kDrapeAreaTitle));
  auto* top = new wxBoxSizer(wxVERTICAL);
  // wxRB_GROUP starts a new group, and the next radio button joins it, so only one of whole and
  // area can be selected.
  top->Add(new wxRadioButton(d, D::kWhole, U8(text::kLabelDrapeAll), wxDefaultPosition, wxDefaultSize, wxRB_GROUP), 0,
           wxLEFT | wxRIGHT | wxTOP, 10);
  top->Add(new wxRadioButton(d, D::kArea, U8(text::kLabelDrapeArea)), 0, wxLEFT | wxRIGHT | wxTOP, 10);
  auto* fields = new wxFlexGridSizer(4, wxSize(6, 6));
  fields->Add(MakeLabel(d, text::kLabelLeft), 0, wxALIGN_CENTER_VERTICAL);
  fields->Add(MakeEdit(d, D::kLeft));
  fields->Add(MakeLabel(d, text::kLabelRight), 0, wxALIGN_CENTER_VERTICAL);
  fields->Add(MakeEdit(d, D::kRight));
  fields->Add(MakeLabel(d, text::kLabelTop), 0, wxALIGN_CENTER_VERTICAL);
  fields->Add(MakeEdit(d, D::kTop));
  fields->Add(MakeLabel(d, text::kLabelBottom), 0, wxALIGN_CENTER_VERTICAL);
  fields->Add(MakeEdit(d, D::kBottom));
  // The left border of 28, against 10 for the buttons, indents the four edges under the radio
  // buttons they belong to.
  top->Add(fields, 0, wxLEFT | wxRIGHT | wxTOP, 28);
  top->Add(DialogButtons(d), 0, wxEXPAND | wxALL, 4);
  d->SetSizer(top);
  d->Finish();
  return d;
}

// Each builder takes its own model type and is handed over by address.
void Register3DDialogs() {
  RegisterDialogWindow(&MakeGridMeshSizeDialog);
  RegisterDialogWindow(&MakeDemSettingsDialog);
  RegisterDialogWindow(&Make3DSettingsDialog);
  RegisterDialogWindow(&Make3DScaleDialog);
  RegisterDialogWindow(&MakeDrapeAreaDialog);
}

bool RunDialogModal(wxWindow* parent, CDialogModel& model) {
  // Gone before the caller's model is: nothing of it may outlive the call.
  std::unique_ptr<CModelDialog> d(MakeDialogWindow(parent, model));
  // A null window returns false without showing anything. Otherwise the result is true only for
  // wxID_OK, and the unique_ptr deletes the dialog on either path.
  return d && d->ShowModal() == wxID_OK;
}

}  // namespace qzn
