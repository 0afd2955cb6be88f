/*
 * Drives the colour-feature table: the constructor copies the workspace's colour classes, Fill
 * writes them into the grid, and ReadBack or TakeTypedValues bring edited cells back. Row 0 is the
 * header; column 0 shows a feature's index on a background of its mean colour, and columns 1 to 6
 * its values. Add, Delete and Open first take over typed values, change the features and fill the
 * grid again; Save and OK read the whole grid back. OK and Vectorize replace the document's colour
 * classes with the features, and OpenColorFeatureTable keeps model and window together in one
 * shared holder owned by the view.
 */
#include "ui/core/colorfeaturedlg.h"

#include <algorithm>
#include <cmath>

#include "app/qzndoc.h"
#include "platform/host.h"
#include "platform/textfile.h"
#include "raster/imaging.h"
#include "ui/core/imagecmds.h"
#include "resources/messages_tabledialogs.h"
#include "resources/messages_window.h"
#include "ui/core/qznview.h"
#include "ui/core/rectops.h"
#include "widgets/core/gridmodel.h"

namespace qzn {

namespace {

// The low 8 bits of a value truncated to an integer; 0 for a value no
// integer holds.
int LowByte(float v) {
  // Casting a float outside int's range is undefined, so NaN, infinities and magnitudes of 2^31 or
  // more give 0; 300.7 truncates to 300, whose low byte is 44.
  if (!std::isfinite(v) || std::fabs(v) >= 2147483648.0f) return 0;
  return static_cast<int>(v) & 0xFF;
}

// An empty or non-numeric cell reads as 0.
float CellNumber(const CGridModel& grid, int row, int col) {
  double v = 0.0;
  return ParseDouble(grid.GetItemText(row, col), v) ? static_cast<float>(v) : 0.0f;
}

// The columns 1 to 6: R1, G1, B1, R2, G2, B2.
float* ColumnValue(CColorFeature& f, int col) {
  // The order follows the header: columns 1 to 6 give R1, G1, B1, R2, G2, B2. col must lie in
  // 1..6, as in every caller's loop; column 0, the ID, has no value here.
  float* order[] = {&f.meanRed, &f.meanGreen, &f.meanBlue, &f.sdRed, &f.sdGreen, &f.sdBlue};
  return order[col - 1];
}

}  // namespace

// Without a view or a document the features start empty.
CColorFeatureDlg::CColorFeatureDlg(CQznView* view) : m_view(view) {
  if (const CQznDoc* doc = Document())
    for (const CColorFeature& f : doc->m_colorClasses.Items()) features.Add(f);
}

CQznDoc* CColorFeatureDlg::Document() const { return m_view ? m_view->Document() : nullptr; }

// The edit check goes in before the rows; rows are the features plus the header, at least
// kMinRows, so two features give five rows: header, two features, two blank rows.
void CColorFeatureDlg::OnInitDialog(IDialogControls&) {
  if (!m_grid) return;
  m_grid->EnableTitleTips(false);
  m_grid->SetEditable(true);
  m_grid->SetEditCheck([this](int row, int col, const std::string& text) { return TakesTypedText(row, col, text); });
  m_grid->SetRowCount(std::max<int>(static_cast<int>(features.GetSize()) + 1, kMinRows));
  m_grid->SetColumnCount(kColumns);
  m_grid->SetFixedRowCount(1);
  m_grid->SetFixedColumnCount(1);
  for (int col = 0; col < kColumns; ++col) m_grid->SetItemText(0, col, res::text::kColorFeatureHeadings[col]);
  Fill();
}

void CColorFeatureDlg::Fill() {
  if (!m_grid) return;
  const int n = static_cast<int>(features.GetSize());
  // The grid grows to hold every feature but is not shrunk here: three features in a ten-row grid
  // leave rows 4 to 9 blank.
  if (n + 1 >= m_grid->GetRowCount()) m_grid->SetRowCount(n + 1);
  for (int row = 1; row < m_grid->GetRowCount(); ++row) {
    if (row > n) {
      // Rows below the features stay empty, so none of them reads back.
      for (int col = 0; col < kColumns; ++col) m_grid->SetItemText(row, col, std::string());
      m_grid->SetItemBkColour(row, 0, CLR_DEFAULT);
      continue;
    }
    // A copy, because ColumnValue takes a non-const feature.
    CColorFeature f = features.GetAt(row - 1);
    // The ID cell shows the zero-based index, so row 1 shows 0; a non-empty ID cell is what marks
    // a row as holding a feature.
    m_grid->SetItemText(row, 0, FormatC("%d", row - 1));
    // Means above 255 wrap through LowByte, so a mean red of 300 tints with red 44.
    m_grid->SetItemBkColour(row, 0, RGB(LowByte(f.meanRed), LowByte(f.meanGreen), LowByte(f.meanBlue)));
    for (int col = 1; col < kColumns; ++col)
      m_grid->SetItemText(row, col, FormatC("%.2f", static_cast<double>(*ColumnValue(f, col))));
  }
}

// The features are rebuilt from the grid, stopping at the first row with an empty ID cell; the ID
// text itself is not read, and a value cell without a number gives 0.
void CColorFeatureDlg::ReadBack() {
  if (!m_grid) return;
  features.RemoveAll();
  for (int row = 1; row < m_grid->GetRowCount() && !m_grid->GetItemText(row, 0).empty(); ++row) {
    CColorFeature f;
    for (int col = 1; col < kColumns; ++col) *ColumnValue(f, col) = CellNumber(*m_grid, row, col);
    features.Add(f);
  }
}

// The header row and the ID column take any text. A blank is taken only in a row without a
// feature, so a feature's value can never be emptied.
bool CColorFeatureDlg::TakesTypedText(int row, int col, const std::string& text) const {
  if (row < 1 || col < 1 || col >= kColumns) return true;
  float value = 0.0f;
  if (ParseNumber(text, value)) return true;
  if (Trim(text).empty() && (!m_grid || m_grid->GetItemText(row, 0).empty())) return true;
  AfxMessageBox(res::text::kDxNotNumber, MB_OK | MB_ICONEXCLAMATION);
  return false;
}

// Unlike ReadBack, this updates the existing features in place and only in rows that show one;
// text typed into the blank rows below is not taken.
void CColorFeatureDlg::TakeTypedValues() {
  if (!m_grid) return;
  for (int row = 1; row <= static_cast<int>(features.GetSize()) && row < m_grid->GetRowCount(); ++row)
    for (int col = 1; col < kColumns; ++col)
      *ColumnValue(features.ElementAt(row - 1), col) = CellNumber(*m_grid, row, col);
}

void CColorFeatureDlg::OnAdd() {
  CQznDoc* doc = Document();
  if (!doc) return;
  const RECT band = m_view->GetRubberBand();
  if (IsRectEmpty(band)) {
    AfxMessageBox(res::text::kDrawRectangleInArea, MB_OK | MB_ICONINFORMATION);
    return;
  }
  const CRasterImage& image = doc->m_image;
  if (!image.IsRGB()) {
    AfxMessageBox(res::text::kOnlyRgbImages, MB_OK | MB_ICONSTOP);
    return;
  }
  CColorFeature f;
  // The band's left, top, width and height go to the measurement unchanged; when it fails the
  // table is left as it was, without a message.
  if (!ImageGetRGBFeature24(image.pixels, image.width, image.height, band.left, band.top, RectWidth(band),
                            RectHeight(band), f.Data()))
    return;
  // Typed values are taken before Fill rewrites every cell.
  TakeTypedValues();
  features.Add(f);
  modified = true;
  Fill();
  if (m_grid) m_grid->Refresh();
}

void CColorFeatureDlg::OnDelete() {
  if (!m_grid) return;
  const CGridCellRange range = m_grid->GetSelectedCellRange();
  if (range.minRow < 0 || range.maxRow < 0) return;
  TakeTypedValues();
  // Only rows that show a feature: the header and the empty rows below hold
  // none.
  const int first = std::max(range.minRow, 1);
  // The selection is clamped to feature rows: rows 0 to 7 with four features give first 1 and last
  // 4, so all four go.
  const int last = std::min(range.maxRow, static_cast<int>(features.GetSize()));
  for (int k = first; k <= last; ++k) {
    // Always the same index, since each removal shifts the later features up: first 2 and last 3
    // remove the features at indexes 1 and 2. The grid row goes too, so rows stay aligned with
    // features.
    features.RemoveAt(first - 1);
    m_grid->DeleteRow(first);
    modified = true;
  }
  Fill();
  m_grid->Refresh();
}

// The file's features are appended to those already in the table; when reading fails the table
// keeps its features and is refilled unchanged.
void CColorFeatureDlg::OnOpen() {
  FileDialogRequest request;
  request.kind = FileDialogKind::open;
  request.defaultExtension = "clf";
  request.flags = OFN_FILEMUSTEXIST;
  request.filter = res::text::kColorFeatureFilter;
  const std::string path = AskFilePath(request);
  if (path.empty()) return;
  TakeTypedValues();
  CColorFeatureArray read;
  if (read.ReadFile(path)) {
    for (const CColorFeature& f : read.Items()) features.Add(f);
  } else {
    AfxMessageBox(res::text::kColorFeatureReadError, MB_OK | MB_ICONSTOP);
  }
  Fill();
  if (m_grid) m_grid->Refresh();
}

bool CColorFeatureDlg::OnSave() {
  FileDialogRequest request;
  request.kind = FileDialogKind::save;
  request.defaultExtension = "clf";
  request.fileName = "default.clf";
  request.flags = OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY;
  request.filter = res::text::kColorFeatureFilter;
  const std::string path = AskFilePath(request);
  if (path.empty()) return false;
  // Reading the grid back first means the file holds exactly what the table shows, typed values
  // included; modified is cleared only after the write succeeds.
  ReadBack();
  if (!features.WriteFile(path)) {
    AfxMessageBox(res::text::kColorFeatureSaveError, MB_OK | MB_ICONSTOP);
    return false;
  }
  modified = false;
  return true;
}

// The workspace's colour classes are replaced as a whole, and its settings are marked modified.
void CColorFeatureDlg::HandToDocument() {
  CQznDoc* doc = Document();
  if (!doc) return;
  doc->m_colorClasses.RemoveAll();
  for (const CColorFeature& f : features.Items()) doc->m_colorClasses.Add(f);
  doc->SetSettingsModified();
}

void CColorFeatureDlg::OnVectorize() {
  if (!Document()) return;
  ReadBack();
  HandToDocument();
  // Without autoVectorize this only hands the features to the workspace.
  if (autoVectorize) autoVectorize();
}

void CColorFeatureDlg::OnClicked(int id, IDialogControls&) {
  switch (id) {
    case kAdd: OnAdd(); break;
    case kDelete: OnDelete(); break;
    case kOpen: OnOpen(); break;
    case kSave: OnSave(); break;
    case kVectorize: OnVectorize(); break;
    default: break;
  }
}

bool CColorFeatureDlg::OnOK(IDialogControls&) {
  if (!Document()) return false;
  if (modified) OnSave();  // the user may decline to save; the features go to the workspace all the same
  // Read back again, since OnSave reads back only when the user picks a file; the workspace gets
  // what the table shows either way.
  ReadBack();
  HandToDocument();
  return true;
}

void OpenColorFeatureTable(CQznView& view) {
  struct Table {
    explicit Table(CQznView* v) : model(v) {}
    CColorFeatureDlg model;
    std::unique_ptr<IModelessDialog> window;  // goes before the model it shows
  };
  // The old close is moved out first, so closeCompanion is already empty while it runs.
  if (std::function<void()> close = std::move(view.closeCompanion)) close();
  view.closeCompanion = nullptr;
  IDialogRunner* runner = GetDialogRunner();
  if (!runner) return;
  // The holder lives as long as the lambda stored in closeCompanion; running that lambda resets
  // only the window. When no window is made, the holder is freed when this function returns.
  auto table = std::make_shared<Table>(&view);
  // The view is captured by reference, so the table must be closed before the view goes.
  table->model.autoVectorize = [&view] { OnVectorAutoVectorize(view); };
  table->window = runner->CreateModeless(table->model);
  if (table->window) view.closeCompanion = [table] { table->window.reset(); };
}

}  // namespace qzn
