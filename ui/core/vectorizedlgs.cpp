/*
 * Data exchange for the vectorise, threshold and auto-trace dialogs. The vectorise dialog offers
 * its threshold and region-of-interest boxes only when the document has them. The threshold dialog
 * keeps its low and high grey values, its two edits and its two scroll bars in step. Each accepted
 * change is previewed on the view through PreviewThreshold with the band on. The auto-trace dialog
 * only checks its smoothing value.
 */
#include "ui/core/vectorizedlgs.h"

#include <algorithm>

#include "app/qzndoc.h"
#include "platform/textfile.h"
#include "ui/core/contrastdlgs.h"
#include "ui/core/qznview.h"

namespace qzn {

// ---- vectorise ----------------------------------------------------------------

CVectorizeDlg::CVectorizeDlg(CQznDoc* doc) : m_doc(doc) {
  // The two boxes start checked exactly when the document allows them, so a fresh dialog uses a
  // threshold or ROI whenever one exists.
  useThreshold = CanUseThreshold();
  useRoi = CanUseRoi();
}

bool CVectorizeDlg::CanUseThreshold() const {
  return m_doc && m_doc->IsGreyImage() && m_doc->HasThreshold();
}

bool CVectorizeDlg::CanUseRoi() const { return m_doc && !m_doc->m_roi.IsEmpty(); }

// substr(0, 3) returns a shorter text whole, so "ca" becomes "CA", which is not "CAD"; "cad
// drawing" matches.
bool CVectorizeDlg::IsCadSource(const std::string& text) { return Upper(text.substr(0, 3)) == "CAD"; }

void CVectorizeDlg::DoDataExchange(CDataExchange& dx) {
  DDX_Radio(dx, {kCentreLines, kOutlines}, method);
  DDX_Text(dx, kSource, source);
  DDX_Check(dx, kUseThreshold, useThreshold);
  DDX_Check(dx, kUseRoi, useRoi);
  // A disabled box keeps its value.
  dx.controls.Enable(kUseThreshold, CanUseThreshold());
  dx.controls.Enable(kUseRoi, CanUseRoi());
}

// ---- threshold ----------------------------------------------------------------

void CThresholdDlg::DoDataExchange(CDataExchange& dx) {
  DDX_Text(dx, kHighEdit, high);
  // High is read and checked before low, because low's allowed range depends on it.
  DDV_Range(dx, high, kGreyValueRange);
  // The low value is held to 0..high like the bars hold it: a typed low
  // above the high value never reaches the document.
  DDX_Text(dx, kLowEdit, low);
  // Low's ceiling is high capped at 255. For example, high 180 allows low 0..180.
  DDV_MinMaxUInt(dx, low, 0, std::min(high, 255u));
  for (int bar : {kLowBar, kHighBar}) {
    dx.controls.SetScrollRange(bar, 0, 255);
    // A value above 255 shows at the bar's end instead of leaving the bar's range.
    dx.controls.SetScrollPos(bar, static_cast<int>(std::min(bar == kLowBar ? low : high, 255u)));
  }
}

void CThresholdDlg::OnScroll(int id, int code, int position, IDialogControls& c) {
  if (id != kHighBar && id != kLowBar) return;
  unsigned& value = id == kHighBar ? high : low;
  int v = static_cast<int>(value);
  // Dragging updates only when the thumb is let go.
  if (!StepGreyBar(code, position, v)) return;
  // The high bar may not go below low and the low bar not above high. For example, with low 100,
  // dragging high to 60 leaves it at 100.
  const int lo = static_cast<int>(std::min(low, 255u)), hi = static_cast<int>(std::min(high, 255u));
  v = id == kHighBar ? std::clamp(v, lo, 255) : std::clamp(v, 0, hi);
  value = static_cast<unsigned>(v);
  c.SetScrollPos(id, v);
  // The edit is set to the clamped value, so it shows what the preview uses.
  c.SetText(id == kHighBar ? kHighEdit : kLowEdit, std::to_string(v));
  if (view) view->PreviewThreshold(static_cast<int>(low), static_cast<int>(high), true);
}

void CThresholdDlg::OnChange(int id, IDialogControls& c) {
  if (id != kHighEdit && id != kLowEdit) return;
  long long typed = 0;
  // Text that does not parse, or lies outside 0..255, leaves the values and the bar as they are.
  // The order against the other value is held by DoDataExchange when the dialog is read back.
  if (!ParseInteger(c.GetText(id), typed) || typed < 0 || typed > 255) return;  // not a grey value (yet)
  (id == kHighEdit ? high : low) = static_cast<unsigned>(typed);
  c.SetScrollPos(id == kHighEdit ? kHighBar : kLowBar, static_cast<int>(typed));
  if (view) view->PreviewThreshold(static_cast<int>(low), static_cast<int>(high), true);
}

// ---- auto-trace -----------------------------------------------------------------

void CAutoTraceDlg::DoDataExchange(CDataExchange& dx) {
  DDX_Text(dx, kSmoothing, smoothing);
  // Smoothing is accepted from 0 to 1000 inclusive.
  DDV_MinMaxDouble(dx, smoothing, 0.0, 1000.0);
}

}  // namespace qzn
