/*
 * Runs the close-polygon dialog against a view's document. Run copies the current layer's lines,
 * hands the copies to CPolygonBuilder and adopts the result onto a layer it creates, after
 * recording the lines' and layers' modification counters. Apply and OK call Run at most once per
 * dialog through the applied flag, and OK also marks the document's lines as having polygons
 * built. Cancel after a successful run deletes every line on the created layer, restores the
 * recorded counters and drops the layer, so the workspace returns to how it was before the run.
 * s_lastGap carries the gap from one dialog to the next.
 */
#include "ui/core/polygondlg.h"

#include <new>

#include "app/qzndoc.h"
#include "model/helpers.h"
#include "model/polygonbuilder.h"
#include "platform/host.h"
#include "resources/messages_linedialogs.h"
#include "resources/messages_model.h"
#include "ui/core/qznview.h"

namespace qzn {

// Starts at 1; each Run stores the gap it used here, and the constructor seeds the next dialog's
// gap from it.
unsigned CClosePolygonDlg::s_lastGap = 1;

CClosePolygonDlg::CClosePolygonDlg(CQznView* view) : gap(s_lastGap), m_view(view) {}

CQznDoc* CClosePolygonDlg::Document() const { return m_view ? m_view->Document() : nullptr; }

void CClosePolygonDlg::DoDataExchange(CDataExchange& dx) {
  DDX_Text(dx, kGap, gap);
  DDV_Range(dx, gap, kPolygonGapRange);
  DDX_Check(dx, kSplit, split);
  DDX_Check(dx, kNoOverlap, noOverlap);
  dx.controls.Enable(kApply, !applied);  // one apply per dialog
}

// Undoes the layer half of a run: it deletes the created layer, puts back the layers' modified
// counter saved in Run, and forgets the ID so a later Run makes a fresh layer. It does nothing
// when no layer was made.
void CClosePolygonDlg::DropPolygonLayer(CQznDoc& doc) {
  if (polygonLayer < 0) return;
  doc.m_layers.DeleteLayerByID(polygonLayer);
  doc.m_layers.m_nModified = m_nLayersModified;
  polygonLayer = -1;
  UpdateLayerBar(&doc);
}

bool CClosePolygonDlg::Run() {
  CQznDoc* doc = Document();
  if (!doc) return false;
  CChainList& lines = doc->m_lines;
  // Saved before anything changes so that OnCancel and DropPolygonLayer can restore these counters
  // exactly.
  m_nModified = lines.m_nModified;
  m_nPolygonsBuilt = lines.m_nPolygonsBuilt;
  m_nLayersModified = doc->m_layers.m_nModified;
  // A layer is created at most once while one exists; a failed Run drops it again, so a retry
  // makes a new one.
  if (polygonLayer < 0) {
    CLayer* layer = doc->m_layers.AddLayer();
    if (!layer) return false;
    FormatString(layer->m_strName, res::text::kPolygonLayerFormat, layer->m_nID);
    polygonLayer = layer->m_nID;
    doc->m_layers.m_nModified = 1;
    UpdateLayerBar(doc);
  }
  s_lastGap = gap;

  const int current = doc->m_layers.GetCurrentLayerID();
  const CLayer* currentLayer = doc->m_layers.FindLayerByID(current);
  // The result takes the current layer's pen style (0 when that layer is not found) and the new
  // layer's colour.
  const int penStyle = currentLayer ? currentLayer->m_nPenStyle : 0;
  const COLORREF color = doc->m_layers.GetLayerColor(polygonLayer);

  // The builder consumes its input, so it works on copies of the current
  // layer's lines: the workspace keeps its own lines whatever happens.
  CChainList work, result;
  bool built = false;
  {
    CWaitCapture wait;
    bool copied = true;
    try {
      for (const CChain* line : lines)
        if (line && line->m_nLayer == current) {
          // Adopted into work right after creation, before the point copy that may throw.
          auto* copy = new CChain(line);
          work.Adopt(copy);
          copy->m_points = line->m_points;
          copy->m_nPenStyle = line->m_nPenStyle;
        }
    } catch (const std::bad_alloc&) {
      copied = false;
    }
    if (copied) {
      CPolygonBuilder builder(&work, &result, static_cast<int>(gap), 0, current);
      // An empty work list counts as built, as when the current layer has no lines. Otherwise a
      // zero return from Build is a failure and any partial result is discarded.
      built = builder.Build(split ? 1 : 0) != 0 || work.IsEmpty();
      if (!work.IsEmpty() && !built) result.DeleteAll();
    }
    if (copied && built) {
      // With noOverlap set, result polygons of negative winding are removed before they are
      // adopted.
      if (noOverlap) result.DeleteNegativeWinding();
      result.SetAttributes(polygonLayer, color, penStyle, RECT{});
      lines.AdoptAll(result);
      doc->SetLinesModified(1);
    }
  }
  // Both a failed copy and a failed build reach here. The message speaks of memory either way, and
  // the layer made for this run is removed.
  if (!built) {
    AfxMessageBox(res::text::kPolygonsNoMemory, MB_OK);
    DropPolygonLayer(*doc);
    return false;
  }
  return true;
}

void CClosePolygonDlg::OnApply(IDialogControls& c) {
  // The fields are read as OK reads them: a word or a gap out of range is
  // told, and nothing is built.
  if (applied || !UpdateData(c, true)) return;
  if (!Run()) return;
  applied = true;
  c.Enable(kApply, false);
  if (m_view) m_view->Refresh();
}

void CClosePolygonDlg::OnClicked(int id, IDialogControls& c) {
  if (id == kApply) OnApply(c);
  if (id == kHelp) AfxMessageBox(res::text::kClosePolygonHelp, MB_OK | MB_ICONINFORMATION);
}

// OK builds only when Apply has not already done so. It returns true even when Run failed, in
// which case the layer has already been dropped.
bool CClosePolygonDlg::OnOK(IDialogControls& c) {
  if (!UpdateData(c, true)) return false;
  if (!applied) {
    applied = Run();
    if (m_view) m_view->Refresh();
  }
  // The built flag is set only on OK, so a Cancel after Apply only has to restore the saved value.
  if (applied)
    if (CQznDoc* doc = Document()) doc->m_lines.m_nPolygonsBuilt = 1;
  return true;
}

void CClosePolygonDlg::OnCancel(IDialogControls&) {
  CQznDoc* doc = Document();
  if (!applied || !doc) return;
  CChainList& lines = doc->m_lines;
  // The position is saved before GetNext advances it, so DeleteAt removes the line just read while
  // iteration continues from the next one.
  for (POSITION pos = lines.GetHeadPosition(); pos;) {
    const POSITION at = pos;
    const CChain* line = lines.GetNext(pos);
    if (line && line->m_nLayer == polygonLayer) lines.DeleteAt(at);
  }
  lines.m_nModified = m_nModified;
  lines.m_nPolygonsBuilt = m_nPolygonsBuilt;
  DropPolygonLayer(*doc);
  applied = false;
  if (m_view) m_view->Refresh();
}

void CLabelPolygonDlg::DoDataExchange(CDataExchange& dx) { DDX_Radio(dx, {kClosedOnly, kAllLines}, choice); }

}  // namespace qzn
