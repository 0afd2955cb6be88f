/*
 * Holds what every sub-mode of the line tool shares: coordinate and width helpers, feedback
 * shapes, ending the line being drawn, and the dispatch of mouse events, keys, Undo and commands.
 * Mouse events go through Info(m_subMode) to the sub-mode's press, hover, drag and release member
 * pointers. A press that acts at the release sets m_pressed, so the release or a lost capture
 * knows to finish it. Before another sub-mode takes over, EndAction and Finish settle m_current,
 * which is the line being drawn. Snap and tracing changes made through commands are written back
 * to m_doc->m_lineTool.
 */
#include "ui/core/linetool.h"

#include <algorithm>
#include <cmath>

#include "model/helpers.h"
#include "model/layer.h"
#include "platform/host.h"
#include "resources/commands.h"
#include "resources/images.h"
#include "resources/messages_app.h"
#include "resources/messages_tools.h"
#include "resources/toolcommands.h"
#include "ui/core/linetool_internal.h"
#include "ui/core/snapdlg.h"
#include "ui/core/toolsettings.h"

namespace qzn {

namespace {

using namespace res::text;

using namespace linetool;

// The closing tolerance of a polygon built from picked lines.
constexpr int kPolygonTolerance = 50;

}  // namespace

// ---- construction ------------------------------------------------------------

CLineEditTool::CLineEditTool(IToolHost& h, CQznDoc* doc)
    : CUndoTool(h, res::kCursorAdd, kUndoDepth), m_doc(doc), m_lines(doc->m_lines) {
  // The marked layers are read once here and then kept; PickLine skips lines on these layers.
  m_doc->m_layers.GetMarkedLayerIDs(m_excludedLayers);
  const CLineToolSettings& s = m_doc->m_lineTool;
  m_snap = s.snap != 0;
  m_snapToEnds = s.snapToEndPoints != 0;
  // The snap distance is floored at 2, so a stored 0 or 1 becomes 2; the snap-distance dialog
  // keeps the same floor.
  m_snapDistance = std::max(s.snapDistance, 2);
  // Tracing stays off when the image does not suit it, even if the document's setting asks for it;
  // the stored setting is not changed.
  m_autoTrace = s.autoTrace != 0 && ImageSuitsTracing(*m_doc);
  RebuildMenu(res::kMenuLineTool);
}

// Order: the selection goes first, then the drawn line is finished unclosed (a one-vertex line is
// dropped there), then any drag ends.
CLineEditTool::~CLineEditTool() {
  ClearSelection();
  Finish(false);
  EndDrag();
  // Lines that ended up with one vertex or none are no lines.
  m_lines.DeleteSmallInRect(0, 1, RECT{}, TRUE);
  m_lines.m_nModified = 1;
  host.Feedback().Clear(kSlotRubber);
  host.Feedback().Clear(kSlotInverted);
}

// Checked in order: no pixels gives false; 1 bit per sample gives true; a grey image needs a
// threshold; anything else only if it is a palette image.
bool CLineEditTool::ImageSuitsTracing(const CQznDoc& doc) {
  const CRasterImage& img = doc.m_image;
  if (!img.HasPixels()) return false;
  if (img.bitsPerSample == 1) return true;
  if (doc.IsGreyImage()) return doc.HasThreshold();
  return doc.IsPaletteImage();
}

// ---- helpers ------------------------------------------------------------------

CFPoint CLineEditTool::ToImage(POINT c) const {
  return host.Transform().ClientToImageF(CFPoint(static_cast<float>(c.x), static_cast<float>(c.y)));
}

POINT CLineEditTool::ToClient(const CFPoint& p) const { return host.Transform().ImageToClientPixel(p); }

// A null line counts as width 1. In page coordinates the pen width is scaled by the X scale,
// rounded and floored at 1: width 3 at scale 0.25 gives lround(0.75) = 1, and at scale 0.1 gives
// 0, raised to 1.
int CLineEditTool::ScaledWidth(const CChain* line) const {
  const int w = line ? line->GetPenWidth() : 1;
  if (host.CursorKind() != kCoordPage) return std::max(w, 1);
  return std::max(1, static_cast<int>(std::lround(w * host.Transform().GetScaleX())));
}

void CLineEditTool::RepaintBounds(const RECT& bounds, const CChain* line) {
  // Only an all-zero rect means nothing to repaint; an empty but placed rect, such as a one-point
  // line's bounds, is still inflated and refreshed.
  if (IsRectEmpty(bounds) && bounds.left == 0 && bounds.right == 0 && bounds.top == 0 && bounds.bottom == 0) return;
  RECT r = bounds;
  // The margin is four scaled widths per side: width 2 inflates the bounds by 8 on each side.
  const int margin = 4 * ScaledWidth(line);
  InflateRect(r, margin, margin);
  host.RefreshImageRect(r);
}

void CLineEditTool::RepaintLine(const CChain* line) {
  if (line) RepaintBounds(line->m_rcBounds, line);
}

CChain* CLineEditTool::PickLine(const CFPoint& p) const {
  return m_lines.FindChainNearExcludingLayers(p, m_excludedLayers);
}

// The colour is taken from the layer list even when FindLayerByID finds no layer; pen style and
// width are copied only when it does, with the width floored at 1.
void CLineEditTool::ApplyCurrentLayer(CChain* line) const {
  const CLayerList& layers = m_doc->m_layers;
  const int id = layers.GetCurrentLayerID();
  line->m_nLayer = id;
  line->m_color = layers.GetLayerColor(id);
  if (const CLayer* l = layers.FindLayerByID(id)) {
    line->m_nPenStyle = l->m_nPenStyle;
    line->m_nWidth = std::max(l->m_nWidth, 1);
  }
}

// The line joins m_lines before its undo record is made; if NewRecord gives null, the line stays
// without an added-step.
CChain* CLineEditTool::NewLayerLine(const char* noMemory) {
  CChain* line = m_lines.NewChain();
  if (!line) {
    host.MessageBox(noMemory, MB_OK | MB_ICONSTOP);
    return nullptr;
  }
  ApplyCurrentLayer(line);
  if (CLineUndoRecord* r = m_undo.NewRecord()) r->SaveAddedChain(line);
  return line;
}

// The vertices are converted to client pixels and drawn at the scaled width, so the inverted copy
// lies over the drawn line.
FeedbackShape CLineEditTool::InvertedShape(const CChain* line) const {
  std::vector<POINT> pts;
  pts.reserve(static_cast<std::size_t>(line->GetCount()));
  for (const CFPoint& v : line->Points()) pts.push_back(ToClient(v));
  return FeedbackShape::Polyline(std::move(pts), ScaledWidth(line));
}

void CLineEditTool::ShowInverted(const CChain* line) {
  host.Feedback().Set(kSlotInverted, InvertedShape(line));
  host.RefreshFeedback();
}

void CLineEditTool::HideInverted() {
  host.Feedback().Clear(kSlotInverted);
  host.RefreshFeedback();
}

void CLineEditTool::ShowRubberSegment(POINT client) {
  host.Feedback().Set(kSlotRubber, FeedbackShape::Line(ToClient(m_anchor), client, ScaledWidth(m_current)));
  host.RefreshFeedback();
}

void CLineEditTool::ClearRubber() {
  host.Feedback().Clear(kSlotRubber);
  host.RefreshFeedback();
}

void CLineEditTool::ShowLines(const std::vector<CChain*>& lines) {
  // Clears slots from kSlotSelection upwards until the first empty one, so a longer earlier set is
  // fully removed; this works because the loop below fills the slots without gaps.
  for (int slot = kSlotSelection; host.Feedback().Has(slot); ++slot) host.Feedback().Clear(slot);
  int slot = kSlotSelection;
  for (const CChain* line : lines) host.Feedback().Set(slot++, InvertedShape(line));
  host.RefreshFeedback();
}

void CLineEditTool::ShowSelection() { ShowLines(m_polygon); }

void CLineEditTool::ClearSelection() {
  m_polygon.clear();
  ShowSelection();
}

// With end snapping, the nearer end (front or back) of the line found by FindNearestEndAnyLayer is
// the target; otherwise it is the nearest vertex of another nearby line. Either way it counts only
// within m_snapDistance: with distance 20, a target whose Distance is 14 snaps and one at 25 does
// not.
bool CLineEditTool::SnapCandidate(const CChain* line, const CFPoint& v, CFPoint& to) const {
  if (m_snapToEnds) {
    const CChain* other = m_lines.FindNearestEndAnyLayer(v, line);
    if (!other || other->GetCount() == 0) return false;
    const CFPoint a = other->Points().front(), b = other->Points().back();
    to = Distance(a, v) <= Distance(b, v) ? a : b;
  } else {
    CChain* other = const_cast<CChainList&>(m_lines).FindChainNearOther(v, line, 0);
    if (!other) return false;
    int d = 0;
    const std::int64_t i = other->FindNearestVertex(v, d);
    // A negative index means the line gave no vertex.
    if (i < 0) return false;
    to = other->GetPoint(i);
  }
  return Distance(to, v) <= m_snapDistance;
}

// A null status leaves the status text as it was.
void CLineEditTool::SetSubMode(int subMode, int cursor, const char* status) {
  m_subMode = subMode;
  cursorId = cursor;
  if (status) host.SetStatusText(status);
}

void CLineEditTool::EndAction(bool close) {
  // A press still under way (a shortcut chose the command while the button
  // is down) ends first, as a lost capture would end it: otherwise the line
  // it picked would stay the current line and the next sub-mode would take
  // it for its own (a new line would grow onto it).
  OnCaptureLost();
  Finish(close);
  // Releases the cursor clip that drawing a line may hold.
  host.ClipCursorToClient(false);
}

void CLineEditTool::Choose(int subMode, bool withStatus) {
  const SubModeInfo& s = Info(subMode);
  SetSubMode(subMode, s.cursor, withStatus ? s.status : nullptr);
}

std::string CLineEditTool::LineInfo(const CChain* line) const {
  char layer[256];
  // The layer name goes into a 256-byte buffer; only closed lines also report an area.
  m_doc->GetLayerName(line->m_nLayer, layer, sizeof layer);
  std::string text;
  if (line->IsClosed(0))
    FormatString(text, kLineInfoClosedFormat, layer, line->m_fID, line->GetArea(), line->GetLength());
  else
    FormatString(text, kLineInfoFormat, layer, line->m_fID, line->GetLength());
  return text;
}

// Turning tracing off always succeeds. Turning it on checks the image only when checkImage is set,
// and the result is false only when it is refused. The document's setting is not written here;
// callers decide that.
bool CLineEditTool::ToggleAutoTrace(bool checkImage) {
  if (m_autoTrace) {
    m_autoTrace = false;
    return true;
  }
  if (checkImage && !ImageSuitsTracing(*m_doc)) {
    SayWhyNoTracing();
    return false;
  }
  m_autoTrace = true;
  return true;
}

void CLineEditTool::SayWhyNoTracing() {
  // A grey image with pixels only lacks a threshold. Otherwise the document's eight-bit refusal
  // text is shown if it has one, and a general refusal if not.
  if (m_doc->IsGreyImage() && m_doc->m_image.HasPixels())
    host.MessageBox(kTraceNeedsThreshold, MB_OK | MB_ICONINFORMATION);
  else if (const char* why = m_doc->EightBitOnlyRefusal())
    host.MessageBox(why, MB_OK | MB_ICONSTOP);
  else
    host.MessageBox(kTraceUnsupportedImage, MB_OK | MB_ICONSTOP);
}

// Lines the undo removed must not stay as m_current or in the polygon selection. The selection
// feedback is redrawn only if it lost a line.
void CLineEditTool::DropDeleted(const std::vector<const CChain*>& deleted) {
  bool selectionChanged = false;
  for (const CChain* d : deleted) {
    if (d == m_current) m_current = nullptr;
    const auto it = std::find(m_polygon.begin(), m_polygon.end(), d);
    if (it != m_polygon.end()) {
      m_polygon.erase(it);
      selectionChanged = true;
    }
  }
  if (selectionChanged) ShowSelection();
}

void CLineEditTool::EndDrag() {
  if (m_drag.active) m_drag.End();
  // Cleared even without an active drag, so no release is dispatched afterwards.
  m_pressed = false;
}

// ---- Finish -------------------------------------------------------------------

void CLineEditTool::DropNonLine(CChain* line) {
  // Not a line: it goes, and so does every undo step that refers to it, so
  // that Undo never has a step without a visible effect.
  const RECT old = line->m_rcBounds;
  // Bounds and width are taken before DeleteChain, because the line is not read after it.
  const int width = ScaledWidth(line);
  // Its undo steps are forgotten before the chain goes, while the pointer still matches them.
  m_undo.Forget(line);
  m_lines.DeleteChain(line);
  RECT r = old;
  InflateRect(r, 4 * width, 4 * width);
  host.RefreshImageRect(r);
}

void CLineEditTool::Finish(bool close) {
  // The polygon selection is dropped in any sub-mode but kPolygon; the rest acts only on a line
  // being drawn in kNewLine.
  if (m_subMode != kPolygon && !m_polygon.empty()) ClearSelection();
  if (m_subMode != kNewLine || !m_current) return;
  ClearRubber();
  CChain* line = m_current;
  // m_current and the tracker are let go first, so nothing below leaves them set, including the
  // early return for a non-line.
  m_current = nullptr;
  m_tracker.reset();
  // The old bounds are kept so the repaint covers the line both before and after closing or
  // snapping moves it.
  const RECT old = line->m_rcBounds;
  if (line->GetCount() < 2) {
    DropNonLine(line);
    return;
  }
  if (close) {
    line->Close();
  } else if (m_snap) {
    CFPoint to;
    // Only the last vertex snaps, and only when the line is not being closed.
    if (SnapCandidate(line, line->Points().back(), to)) line->ReplaceNode(to, line->GetCount() - 1);
  }
  line->CalcBounds();
  RepaintBounds(Union(old, line->m_rcBounds), line);
}

// ---- drawing ------------------------------------------------------------------

void CLineEditTool::Draw(CCanvas& dc) {
  // Only the line being drawn is drawn here; the other lines are drawn with the view.
  if (m_subMode == kNewLine && m_current) {
    const CDisplayFlags& f = host.Flags();
    m_current->Draw(dc, host.Transform(), host.DrawOptions(), f.endPoints, 1, f.lineIds, m_doc->m_nDecimalIDs);
  }
}

// ---- mouse --------------------------------------------------------------------

void CLineEditTool::BeginDrag(POINT client) {
  m_drag.Begin(client.x, client.y, true, nullptr, &host);
  m_pressed = true;
}

void CLineEditTool::OnLButtonDown(POINT p, unsigned) {
  const SubModeInfo& s = Info(m_subMode);
  // The press goes to the current sub-mode's table entry; a null entry ignores it.
  if (s.press) (this->*s.press)(p, ToImage(p));
}

void CLineEditTool::OnMouseMove(POINT p, unsigned) {
  const SubModeInfo& s = Info(m_subMode);
  // A hover reaction replaces the drag entirely: a sub-mode with one never gets its drag callback.
  if (s.hover) {
    (this->*s.hover)(p);
    return;
  }
  if (!m_drag.active) return;
  // The tracker moves first, the sub-mode drags with it, and the move is committed afterwards.
  m_drag.Move(p.x, p.y);
  if (s.drag) (this->*s.drag)(p);
  m_drag.Commit();
}

void CLineEditTool::OnLButtonUp(POINT p, unsigned) {
  // A release without a press that acts there is ignored. The flag is cleared before dispatch, so
  // a lost capture during the release cannot send it twice.
  if (!m_pressed) return;
  m_pressed = false;
  const CFPoint ip = ToImage(p);
  if (m_drag.active) {
    m_drag.Move(p.x, p.y);
    m_drag.End();
  }
  const SubModeInfo& s = Info(m_subMode);
  if (s.release) (this->*s.release)(ip);
}

void CLineEditTool::OnCaptureLost() {
  // A lost capture is handled as a release at the drag's last known point.
  if (m_pressed) OnLButtonUp(m_drag.current, 0);
}

// ---- keys ---------------------------------------------------------------------

bool CLineEditTool::BuildPolygon() {
  // Returns false only for an empty selection, and true even when memory or the join failed. The
  // picked chains are lent to a temporary list for JoinIntoOne and detached again, so they stay
  // owned by m_lines. A failed join deletes the new chain.
  if (m_polygon.empty()) return false;
  CChain* polygon = m_lines.NewChain();
  if (polygon) {
    CChainList selected;  // borrowed for the join, forgotten afterwards
    for (CChain* c : m_polygon) selected.Adopt(c);
    const BOOL ok = selected.JoinIntoOne(kPolygonTolerance, polygon);
    selected.DetachAll();
    if (ok) {
      ApplyCurrentLayer(polygon);
      m_lines.m_nModified = 1;
    } else {
      m_lines.DeleteChain(polygon);
    }
  }
  ClearSelection();
  host.Refresh();
  return true;
}

void CLineEditTool::OnChar(unsigned ch, unsigned, unsigned) {
  if (m_subMode == kPolygon) {
    // Backspace (8) or Escape (27) unpicks the last line; any other key builds the polygon.
    if (ch == 8 || ch == 27) {
      if (!m_polygon.empty()) m_polygon.pop_back();
      ShowSelection();
    } else {
      BuildPolygon();
    }
    host.Refresh();
    return;
  }
  // Beyond the polygon selection, only kNewLine handles keys.
  if (m_subMode != kNewLine) return;
  switch (ch) {
    case 'C':
    case 'c':
      Finish(true);
      host.ClipCursorToClient(false);
      break;
    case 'S':
    case 's': {
      CChain* line = m_current;
      if (!line || line->GetCount() == 0) {
        Finish(false);
        break;
      }
      CChain* other = m_lines.FindChainNearOther(line->Points().back(), line, 1);
      if (!other) {
        Finish(false);
        host.ClipCursorToClient(false);
        break;
      }
      ClearRubber();
      // The absorbing line is recorded first, so Undo gives back its
      // vertices; the drawn line and every step that refers to it go.
      m_undo.Forget(line);
      if (CLineUndoRecord* r = m_undo.NewRecord()) r->SaveChain(other);
      // The drawn line's vertices are joined into the other line, and only then is the drawn line
      // deleted; m_current is cleared before the delete.
      other->JoinNearEnds(line);
      other->CalcBounds();
      m_current = nullptr;
      m_tracker.reset();
      m_lines.DeleteChain(line);
      host.ClipCursorToClient(false);
      RepaintLine(other);
      break;
    }
    case 'T':
    case 't':
      // As the menu's switch would, image checks included; not stored in
      // the document.
      ToggleAutoTrace(true);
      // Returns before the Refresh below, since toggling tracing changes nothing on screen.
      return;
    case 8:  // Backspace
      // While more than one vertex remains, the last one is removed and the rubber segment
      // restarts from the new end; a single vertex instead finishes the line, which drops it.
      if (m_current && m_current->GetCount() > 1) {
        const RECT old = m_current->m_rcBounds;
        m_current->DeleteVertex(m_current->GetCount() - 1);
        m_current->CalcBounds();
        m_anchor = m_current->Points().back();
        ClearRubber();
        RepaintBounds(old, m_current);
      } else {
        Finish(false);
      }
      break;
    // Any other key ends the line unclosed.
    default:
      Finish(false);
      host.ClipCursorToClient(false);
      break;
  }
  host.Refresh();
}

// ---- undo ---------------------------------------------------------------------

void CLineEditTool::Undo() {
  // While a line of two or more vertices is being drawn, Undo only takes off its last vertex, like
  // Backspace, and leaves the undo list alone.
  if (m_subMode == kNewLine && m_current && m_current->GetCount() > 1) {
    const RECT old = m_current->m_rcBounds;
    m_current->DeleteVertex(m_current->GetCount() - 1);
    m_current->CalcBounds();
    m_anchor = m_current->Points().back();
    ClearRubber();
    RepaintBounds(old, m_current);
    return;
  }
  // A current line of fewer than two vertices is let go before the undo list runs.
  if (m_current && m_current->GetCount() < 2) {
    m_current = nullptr;
    m_tracker.reset();
    ClearRubber();
  }
  std::vector<const CChain*> deleted;
  // deleted collects the lines this undo removed, so their pointers can be dropped.
  if (!m_undo.Undo(m_lines, &deleted)) return;
  DropDeleted(deleted);
  // If the drawn line survived the undo, the rubber segment restarts from its last vertex.
  if (m_subMode == kNewLine && m_current && m_current->GetCount() > 0) m_anchor = m_current->Points().back();
  host.Refresh();
}

// Everything is dropped, including the undo history, so Undo has nothing left after this; m_node
// -1 is the no-node value.
void CLineEditTool::FinishAndDrop() {
  Finish(false);
  EndDrag();
  host.Feedback().Clear(kSlotRubber);
  host.Feedback().Clear(kSlotInverted);
  ClearSelection();
  m_current = nullptr;
  m_tracker.reset();
  m_node = -1;
  m_undo.Clear();
  host.ClipCursorToClient(false);
  host.RefreshFeedback();
}

// ---- commands -----------------------------------------------------------------

bool CLineEditTool::IsChecked(int id) const {
  switch (id) {
    // The two snap items exclude each other: at most one is checked, and neither is when snapping
    // is off.
    case cmd::kLineSnapNodes: return m_snap && !m_snapToEnds;
    case cmd::kLineSnapEnds: return m_snap && m_snapToEnds;
    case cmd::kLineAutoTrace: return m_autoTrace;
    // A sub-mode's command is checked while that sub-mode is current.
    default: return Info(m_subMode).command == id;
  }
}

bool CLineEditTool::IsItemEnabled(int id) const {
  // Moving a line to another layer needs at least two layers.
  if (id == cmd::kLineSetLayer) return m_doc->m_layers.GetCount() >= 2;
  if (id == cmd::kEditUndo) return CanUndo();
  return true;
}

void CLineEditTool::UpdateMenu() { RebuildMenu(res::kMenuLineTool); }

// With no rubber band every line is taken; with one, only the lines inside it. The taken lines go
// into a single undo record, and the band is cleared afterwards.
void CLineEditTool::DeleteAllLines() {
  const RECT band = host.GetRubberBand();
  if (IsRectEmpty(band)) {
    if (host.MessageBox(kLineAskDeleteAll, MB_YESNO | MB_ICONQUESTION) != IDYES) return;
    CWaitCapture wait;
    CChainList taken;
    taken.AdoptAll(m_lines);
    m_lines.m_nModified = 1;
    if (CLineUndoRecord* r = m_undo.NewRecord()) r->SaveChainList(taken);
  } else {
    if (host.MessageBox(kLineAskDeleteAllInRect, MB_YESNO | MB_ICONQUESTION) != IDYES) return;
    CObList moved;
    m_lines.MoveInsideRect(band, &moved, TRUE);
    m_lines.m_nModified = 1;
    CChainList taken;
    while (!moved.IsEmpty()) taken.Adopt(static_cast<CChain*>(moved.RemoveHead()));
    if (CLineUndoRecord* r = m_undo.NewRecord()) r->SaveChainList(taken);
    host.SetRubberBand(RECT{});
  }
  host.Refresh();
}

bool CLineEditTool::OnCommand(int id) {
  using namespace cmd;
  const RECT band = host.GetRubberBand();
  // Sub-mode commands are matched first by scanning the table. A custom choose reaction gets the
  // band; otherwise the current action ends, closing the drawn line if the entry asks, and the
  // sub-mode is switched.
  for (int sub = kNewLine; sub <= kFreehand; ++sub) {
    const SubModeInfo& s = Info(sub);
    if (s.command != id) continue;
    if (s.choose) {
      (this->*s.choose)(band);
    } else {
      EndAction(s.closesLine);
      Choose(sub);
    }
    return true;
  }
  switch (id) {
    case kLineSetId: {
      EndAction(false);
      host.SetStatusText(kSetCurrentIdStatus);
      CurrentIdValues v;
      v.currentId = m_lines.m_fCurrentID;
      v.autoIncrement = m_lines.m_nAutoIncrement != 0;
      v.increment = m_lines.m_fIDIncrement;
      // The ID settings change only when the dialog is accepted, and only then is kAssignId
      // chosen; on cancel the action has still ended.
      if (host.RunDialog(v)) {
        m_lines.m_fCurrentID = v.currentId;
        m_lines.m_nAutoIncrement = v.autoIncrement ? 1 : 0;
        m_lines.m_fIDIncrement = v.increment;
        Choose(kAssignId);
      }
      return true;
    }
    case kLineAutoTrace:
      host.SetStatusText(kLineAutoTraceStatus);
      ToggleAutoTrace(true);
      // Written even when enabling was refused, which stores 0.
      m_doc->m_lineTool.autoTrace = m_autoTrace ? 1 : 0;
      return true;
    case kLineSnapNodes:
      // Already snapping to nodes turns snapping off; otherwise it turns on, to nodes. From end
      // snapping, this gives node snapping.
      m_snap = !(m_snap && !m_snapToEnds);
      m_snapToEnds = false;
      m_doc->m_lineTool.snap = m_snap ? 1 : 0;
      m_doc->m_lineTool.snapToEndPoints = 0;
      return true;
    case kLineSnapEnds:
      // Already snapping to ends turns snapping off, keeping the ends flag; otherwise it turns on,
      // to ends.
      if (m_snap && m_snapToEnds) {
        m_snap = false;
      } else {
        m_snap = true;
        m_snapToEnds = true;
      }
      m_doc->m_lineTool.snap = m_snap ? 1 : 0;
      m_doc->m_lineTool.snapToEndPoints = m_snapToEnds ? 1 : 0;
      return true;
    case kLineSnapDistance: {
      CSnapDistanceDlg dlg;
      dlg.distance = static_cast<unsigned>(std::max(m_snapDistance, 1));
      if (DoModal(dlg) == IDOK) {
        // Clamped to 2..1000: 1 becomes 2 and 5000 becomes 1000. The unsigned min runs before the
        // cast, so a value above INT_MAX becomes 1000 rather than a negative int.
        m_snapDistance = std::max(static_cast<int>(std::min(dlg.distance, 1000u)), 2);
        m_doc->m_lineTool.snapDistance = m_snapDistance;
      }
      return true;
    }
    case kLineDeleteAll:
      Finish(false);
      host.SetStatusText(kLineDeleteAllStatus);
      DeleteAllLines();
      return true;
    case kEditUndo:
    case kLineRestore: Undo(); return true;
    case kEditDone: EndAction(false); return false;  // the view ends the mode as well
    default: return false;
  }
}

}  // namespace qzn
