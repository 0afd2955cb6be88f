/*
 * Builds the windows of the two batch dialogs, batch vectorisation and its script editor, from
 * sizers and controls whose ids are the constants of the model types CBatchVectorizeDlg and
 * CBatchScriptDlg. Each maker creates a CModelDialog on the given model, adds a resize border,
 * lays out a vertical body and passes it with a row of buttons to FinishDialog.
 * RegisterBatchDialogs hands both makers to RegisterDialogWindow.
 */
#include "ui/batchdialogs.h"

#include <wx/button.h>
#include <wx/combobox.h>
#include <wx/listbox.h>
#include <wx/sizer.h>

#include "resources/messages_app.h"
#include "resources/messages_batchdialogs.h"
#include "resources/messages_tabledialogs.h"
#include "resources/messages_window.h"
#include "ui/hscrolllistbox.h"
#include "ui/wxtext.h"

namespace qzn {

namespace text = res::text;

namespace {

// The label, a narrow resource text, goes through U8 like every other text here; the button is a
// child of the parent window.
wxButton* Button(wxWindow* parent, int id, const char* label) { return new wxButton(parent, id, U8(label)); }

}  // namespace

// The body's first row has proportion 1, so any height the dialog gains when resized goes to the
// image list; the option, log and status rows keep their natural height.
CModelDialog* MakeBatchVectorizeDialog(wxWindow* parent, CBatchVectorizeDlg& model) {
  using D = CBatchVectorizeDlg;
  auto* d = new CModelDialog(parent, model, U8(text::kBatchTitle));
  // The border is added to the style the dialog already has, not put in its place.
  d->SetWindowStyleFlag(d->GetWindowStyleFlag() | wxRESIZE_BORDER);
  auto* body = new wxBoxSizer(wxVERTICAL);

  // The images, with a horizontal scroll bar for long paths.
  auto* listRow = new wxBoxSizer(wxHORIZONTAL);
  // The list is 420 by 160 pixels and takes any width the row gains, ahead of the Add and Delete
  // column.
  auto* list = new CHScrollListBox(d, D::kImages, wxDefaultPosition, wxSize(420, 160));
  listRow->Add(list, 1, wxEXPAND | wxRIGHT, 8);
  auto* listButtons = new wxBoxSizer(wxVERTICAL);
  listButtons->Add(Button(d, D::kAdd, text::kAdd), 0, wxEXPAND | wxBOTTOM, 4);
  listButtons->Add(Button(d, D::kDelete, text::kDelete), 0, wxEXPAND);
  listRow->Add(listButtons);
  body->Add(listRow, 1, wxEXPAND | wxBOTTOM, 8);

  // The kind of lines and the source on the left, the output on the right.
  auto* options = new wxBoxSizer(wxHORIZONTAL);
  auto* kind = new wxBoxSizer(wxVERTICAL);
  kind->Add(MakeRadio(d, D::kCentreLine, text::kCentreLine, true), 0, wxALL, 4);
  kind->Add(MakeRadio(d, D::kOutline, text::kOutline), 0, wxALL, 4);
  wxArrayString sourceItems;
  // The combo starts on item 0, the map source, since the map text is added before the CAD one.
  for (const char* s : {text::kSourceMap, text::kSourceCad}) sourceItems.Add(U8(s));
  kind->Add(new wxComboBox(d, D::kSource, sourceItems[0], wxDefaultPosition, wxSize(130, -1), sourceItems), 0, wxALL,
            4);
  options->Add(kind, 0, wxRIGHT, 24);
  // Two columns, 4 pixels between rows and 16 between columns: the five outputs fill rows in
  // order, so k = 0..4 give rows (0, 1), (2, 3), (4).
  auto* outputs = new wxFlexGridSizer(2, 4, 16);
  // The outputs take the consecutive ids kOutputFirst to kOutputFirst + 4 and the first five texts
  // of kBatchOutputTexts; only the first is passed true.
  for (int k = 0; k < 5; ++k) outputs->Add(MakeRadio(d, D::kOutputFirst + k, text::kBatchOutputTexts[k], k == 0));
  options->Add(outputs, 0, wxTOP, 4);
  body->Add(options, 0, wxEXPAND | wxBOTTOM, 8);

  auto* logRow = new wxBoxSizer(wxHORIZONTAL);
  logRow->Add(Button(d, D::kLogBrowse, text::kLogFileButton), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 8);
  // With proportion 1 the path field takes all the row's width the browse button leaves.
  logRow->Add(MakeEdit(d, D::kLogPath, 300), 1, wxALIGN_CENTER_VERTICAL);
  body->Add(logRow, 0, wxEXPAND | wxBOTTOM, 8);
  // The status label starts with the idle text and carries the id kStatus.
  body->Add(MakeLabel(d, text::kBatchStatusIdle, D::kStatus), 0, wxEXPAND);

  // The OK button is labelled Start; the script and help buttons carry the model's own ids.
  return FinishDialog(d, body,
                      MakeButtonRow(d, {{wxID_OK, text::kStart},
                                        {wxID_CANCEL, text::kButtonCancel},
                                        {D::kEditScript, text::kEditScript},
                                        {D::kHelp, text::kBatchHelpButton}}));
}

// The script editor: the command list beside the script lines, an edit field and a syntax line
// below, then six edit buttons over OK and Cancel.
CModelDialog* MakeBatchScriptDialog(wxWindow* parent, CBatchScriptDlg& model) {
  using D = CBatchScriptDlg;
  auto* d = new CModelDialog(parent, model, U8(text::kScriptTitle));
  d->SetWindowStyleFlag(d->GetWindowStyleFlag() | wxRESIZE_BORDER);
  auto* body = new wxBoxSizer(wxVERTICAL);
  // Column 1 and row 1 grow, so a resized dialog gives its extra width to the script list and its
  // extra height to both lists; row 0 holds the two labels.
  auto* lists = new wxFlexGridSizer(2, 4, 8);
  lists->AddGrowableCol(1);
  lists->AddGrowableRow(1);
  lists->Add(MakeLabel(d, text::kCommands));
  lists->Add(MakeLabel(d, text::kScriptLines));
  lists->Add(new wxListBox(d, D::kCommands, wxDefaultPosition, wxSize(200, 220)), 0, wxEXPAND);
  lists->Add(new CHScrollListBox(d, D::kScript, wxDefaultPosition, wxSize(300, 220)), 1, wxEXPAND);
  body->Add(lists, 1, wxEXPAND | wxBOTTOM, 8);
  body->Add(MakeEdit(d, D::kEdit, 508), 0, wxEXPAND | wxBOTTOM, 4);
  // The syntax label starts empty; its minimum width of 508 matches the edit field above, so it
  // keeps its width while empty.
  auto* syntax = MakeLabel(d, "", D::kSyntax);
  syntax->SetMinSize(wxSize(508, -1));
  body->Add(syntax, 0, wxEXPAND | wxBOTTOM, 8);
  auto* edits = new wxBoxSizer(wxHORIZONTAL);
  for (const DialogButton& b : {DialogButton{D::kAdd, text::kAdd}, DialogButton{D::kInsert, text::kInsert},
                                DialogButton{D::kRemove, text::kRemove}, DialogButton{D::kOpen, text::kOpen},
                                DialogButton{D::kSaveAs, text::kSaveAs}, DialogButton{D::kApply, text::kApplyToImage}})
    edits->Add(Button(d, b.id, b.text), 0, wxRIGHT, 4);
  body->Add(edits);
  return FinishDialog(d, body, MakeButtonRow(d, {{wxID_OK, text::kButtonOk}, {wxID_CANCEL, text::kButtonCancel}}));
}

// Both makers are registered each time this runs.
void RegisterBatchDialogs() {
  RegisterDialogWindow(&MakeBatchVectorizeDialog);
  RegisterDialogWindow(&MakeBatchScriptDialog);
}

}  // namespace qzn
