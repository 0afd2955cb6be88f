/*
 * Gives the layer dialogs their behaviour. The layer manager copies the document's layer table
 * into `working` when it opens, edits that copy through its buttons, and calls Apply so that
 * on/off, colour and line type show on the drawing at once. OK swaps the copy into the document
 * and marks the table modified only when a layer differs; Cancel repaints the drawing from the
 * document's untouched table. The line type and fill dialogs are opened modally from the manager
 * for the chosen rows. The layer operation copies or moves objects by table index, and the row
 * helpers place and paint each list row from the character width.
 */
#include "ui/core/layerdlgs.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "app/qzndoc.h"
#include "model/helpers.h"
#include "platform/host.h"
#include "platform/textfile.h"
#include "resources/messages_common.h"
#include "resources/messages_imagedlgs.h"
#include "ui/core/qznview.h"

namespace qzn {

// ---- line type and fill pattern ---------------------------------------------------

std::pair<float, float> CLineTypeDlg::UnitWidthRange() const {
  // One pixel, rounded down to two digits so that the bound typed is taken
  // (it still comes to a pixel); the widest line as GetWidth shows it, so
  // that the width of such a layer is taken unedited.
  const float pixel = CLayer::WidthInUnit(1.0f, scale, unit);
  // A step one decade below the pixel's leading digit keeps two significant digits: for a pixel of
  // 0.0423, log10 is about -1.37, floor gives -2, so the step is 0.001 and the bound is
  // floor(42.3) * 0.001 = 0.042.
  const double step = std::pow(10.0, std::floor(std::log10(pixel)) - 1.0);
  const float low = static_cast<float>(std::floor(pixel / step) * step);
  const float widest = CLayer::WidthInUnit(static_cast<float>(CLayer::kMaxWidth), scale, unit);
  float high = std::min(static_cast<float>(kMaxTyped), widest);
  // When even the smaller of 1000 and the widest line falls below one pixel, the widest line is
  // taken as the upper bound.
  if (high < low) high = widest;
  return {low, high};
}

void CLineTypeDlg::DoDataExchange(CDataExchange& dx) {
  DDX_Radio(dx, {kSolid, kDash, kDot, kDashDot, kDashDotDot}, penStyle);
  if (CLayer::WidthInPixels(unit)) {
    // The float width is rounded to whole pixels for the field, so 2.6 shows as 3.
    int pixels = static_cast<int>(std::lround(width));
    DDX_Text(dx, kWidth, pixels);
    DDV_MinMaxInt(dx, pixels, 1, kMaxTyped);
    // The width is written back only after a successful save, so a refused entry leaves the old
    // width.
    if (dx.save && !dx.failed) width = static_cast<float>(pixels);
  } else {
    DDX_Text(dx, kWidth, width);
    const auto [low, high] = UnitWidthRange();
    DDV_MinMaxFloat(dx, width, low, high);
  }
  DDX_Text(dx, kUnit, unit);
}

void CHatchFillDlg::DoDataExchange(CDataExchange& dx) {
  // The seven buttons from kFirst give patterns 0 to 6, in that order.
  DDX_Radio(dx, {kFirst, kFirst + 1, kFirst + 2, kFirst + 3, kFirst + 4, kFirst + 5, kFirst + 6}, pattern);
}

// ---- the layer manager --------------------------------------------------------------

CLayerManageDlg::CLayerManageDlg() { working.RemoveAll(); }

void CLayerManageDlg::DoDataExchange(CDataExchange& dx) {
  DDX_Text(dx, kName, name);
  DDV_MaxChars(dx, name, kNameChars);
}

void CLayerManageDlg::OnInitDialog(IDialogControls& c) {
  if (!doc) return;
  // Only the layer vector is copied; the document's table stays as it was until OK.
  working.m_layers = doc->m_layers.m_layers;
  Fill(c);
}

void CLayerManageDlg::Fill(IDialogControls& c) {
  c.ResetContent(kList);
  // The list is filled in table order, so a selected row is an index into `working.m_layers`.
  for (const CLayer& l : working.m_layers) c.AddString(kList, l.m_strName);
  c.Redraw(kList);
}

void CLayerManageDlg::Apply() {
  if (!doc) return;
  doc->ApplyLayerVisibility(working);
  m_applied = true;
  if (view) view->Refresh();
}

std::vector<int> CLayerManageDlg::Selection(IDialogControls& c, bool tell) const {
  std::vector<int> rows;
  for (int i : c.GetSelItems(kList))
    if (i >= 0 && i < static_cast<int>(working.m_layers.size())) rows.push_back(i);
  if (rows.empty() && tell) AfxMessageBox(res::text::kSelectLayerFirst, MB_OK);
  return rows;
}

void CLayerManageDlg::OnClicked(int id, IDialogControls& c) {
  if (id == kAdd) return AddLayer(c);
  if (id != kOnOff && id != kDelete && id != kCurrent && id != kColour && id != kLock && id != kLineType && id != kFill)
    return;
  // Colour, line type and fill tell the user when no row is chosen; the
  // other buttons do nothing then.
  const auto rows = Selection(c, id == kColour || id == kLineType || id == kFill);
  if (rows.empty()) return;
  switch (id) {
    case kOnOff:
      // Each chosen layer is toggled on its own, so a mixed selection swaps states rather than all
      // going one way.
      for (int i : rows) working.GetAt(i).SetVisible(!working.GetAt(i).IsVisible());
      Apply();
      break;
    case kDelete: DeleteLayers(rows); break;
    case kCurrent:
      // Several rows cannot all be current: the click is ignored and the list is not refilled.
      if (rows.size() != 1) return;
      working.SetCurrentLayer(working.GetAt(rows[0]).m_strName);
      break;
    case kColour: {
      COLORREF colour = 0;
      // When the colour chooser is cancelled, nothing changes.
      if (!c.ChooseColor(nullptr, colour)) return;
      for (int i : rows) working.GetAt(i).m_color = colour;
      Apply();
      break;
    }
    case kLock:
      // Locking is not shown on the drawing, so no Apply; only the state text in the list changes.
      for (int i : rows) working.GetAt(i).SetMarked(!working.GetAt(i).IsMarked());
      break;
    case kLineType: SetLineType(rows); break;
    default: SetFill(rows); break;
  }
  // Refilling redraws the names and state texts after each change; the early returns above skip
  // it.
  Fill(c);
}

void CLayerManageDlg::AddLayer(IDialogControls& c) {
  // Reading the name also checks its length; a refused name leaves the dialog as it is.
  if (!UpdateData(c, true)) return;
  if (name.empty()) {
    AfxMessageBox(res::text::kEnterLayerName, MB_OK | MB_ICONEXCLAMATION);
    return;
  }
  if (working.HasLayerName(name)) {
    AfxMessageBox(FormatC(res::text::kLayerExistsFormat, name.c_str()), MB_OK | MB_ICONEXCLAMATION);
    return;
  }
  CLayer* layer = nullptr;
  try {
    layer = working.AddLayer();
  } catch (const std::bad_alloc&) {
    AfxMessageBox(res::text::kOutOfMemory, MB_OK | MB_ICONSTOP);
    return;
  }
  layer->m_strName = name;
  const std::string added = name;
  // The field is emptied and shown empty through the data exchange with save set to false.
  name.clear();
  working.SetCurrentLayer(added);
  Fill(c);
  UpdateData(c, false);
}

void CLayerManageDlg::DeleteLayers(const std::vector<int>& rows) {
  if (!doc) return;
  // Nothing is deleted while any chosen layer still holds something, shown
  // or hidden.
  for (int i : rows) {
    // Every chosen layer is checked before any is deleted, so one layer that holds objects stops
    // the whole deletion.
    const int id = working.GetAt(i).m_nID;
    if (!doc->m_lines.IsLayerEmpty(id) || !doc->m_points.IsLayerEmpty(id) || !doc->m_notes.IsLayerEmpty(id)) {
      AfxMessageBox(res::text::kLayerNotEmpty, MB_OK | MB_ICONEXCLAMATION);
      return;
    }
  }
  for (int i : rows) {
    const int id = working.GetAt(i).m_nID;
    // The hidden objects count too: a layer with only hidden objects is not deleted either.
    if (!doc->m_hiddenLines.IsLayerEmpty(id) || !doc->m_hiddenPoints.IsLayerEmpty(id) ||
        !doc->m_hiddenNotes.IsLayerEmpty(id)) {
      AfxMessageBox(res::text::kLayerNotEmpty, MB_OK | MB_ICONEXCLAMATION);
      return;
    }
  }
  std::vector<std::string> names;
  // Names are collected first, so that each deletion finds its layer by name rather than by a row
  // that earlier deletions may have moved.
  for (int i : rows) names.push_back(working.GetAt(i).m_strName);
  // Layer "0" and the current layer stay.
  for (const std::string& n : names) working.DeleteLayerByName(n);
}

void CLayerManageDlg::SetLineType(const std::vector<int>& rows) {
  // Widths are shown in the unit the view shows coordinates in.
  std::string unit = res::text::kUnitPixel;
  float scale = 1.0f;
  // Only with page coordinates does the view use the document's unit, at its horizontal resolution
  // in pixels per unit; otherwise widths are in pixels at scale 1.
  if (view && view->cursorKind == kCoordPage && doc) {
    unit = doc->GetUnitName();
    scale = doc->m_image.xResolution;
  }
  // The dialog starts from the first chosen layer; its result is given to every chosen layer.
  const CLayer& first = working.GetAt(rows[0]);
  CLineTypeDlg dlg;
  dlg.penStyle = first.m_nPenStyle;
  dlg.width = first.GetWidth(scale, unit);
  dlg.unit = unit;
  dlg.scale = scale;
  if (DoModal(dlg) != IDOK) return;
  for (int i : rows) {
    CLayer& l = working.GetAt(i);
    l.m_nPenStyle = dlg.penStyle;
    l.SetWidth(scale, dlg.width, unit);
  }
  Apply();
}

void CLayerManageDlg::SetFill(const std::vector<int>& rows) {
  CHatchFillDlg dlg;
  // A fill pattern is not applied to the drawing here, only to the copy.
  dlg.pattern = working.GetAt(rows[0]).m_nFill;
  if (DoModal(dlg) != IDOK) return;
  for (int i : rows) working.GetAt(i).m_nFill = dlg.pattern;
}

namespace {

// Compares every field that the manager can change, so that OK knows whether the table really
// differs.
bool SameLayer(const CLayer& a, const CLayer& b) {
  return a.m_nID == b.m_nID && a.m_nFlags == b.m_nFlags && a.m_nWidth == b.m_nWidth && a.m_nFill == b.m_nFill &&
         a.m_nPenStyle == b.m_nPenStyle && a.m_color == b.m_color && a.m_strName == b.m_strName;
}

}  // namespace

bool CLayerManageDlg::OnOK(IDialogControls& c) {
  if (!UpdateData(c, true)) return false;
  if (!doc) return true;
  // Without a current layer, the first visible one becomes current; with none visible, OK is
  // refused and the dialog stays open.
  if (!working.GetCurrentLayer()) {
    const auto visible =
        std::find_if(working.m_layers.begin(), working.m_layers.end(), [](const CLayer& l) { return l.IsVisible(); });
    if (visible == working.m_layers.end()) {
      AfxMessageBox(res::text::kNoCurrentLayer, MB_OK | MB_ICONEXCLAMATION);
      return false;
    }
    working.SetCurrentLayer(visible->m_strName);
  }
  // The new table is made whole before the old one goes.
  std::vector<CLayer> fresh;
  // The copy may throw; the document's table is not touched until the swap below.
  try {
    fresh = working.m_layers;
  } catch (const std::bad_alloc&) {
    AfxMessageBox(res::text::kOutOfMemory, MB_OK | MB_ICONSTOP);
    return false;
  }
  // The four-iterator form also finds tables of different length unequal, so an added or deleted
  // layer counts as a change.
  const bool changed =
      !std::equal(fresh.begin(), fresh.end(), doc->m_layers.m_layers.begin(), doc->m_layers.m_layers.end(), SameLayer);
  // After the swap, `fresh` holds the old table, which is freed on return.
  doc->m_layers.m_layers.swap(fresh);
  if (changed) doc->m_layers.m_nModified = 1;
  UpdateLayerBar(doc);
  doc->ApplyLayerVisibility(doc->m_layers);
  if (view) view->Refresh();
  return true;
}

void CLayerManageDlg::OnCancel(IDialogControls&) {
  // The table is kept; what the buttons showed on the drawing goes back in
  // line with it.
  if (!m_applied || !doc) return;
  // The drawing is shown again from the document's table, undoing what Apply showed from the copy.
  doc->ApplyLayerVisibility(doc->m_layers);
  m_applied = false;
  if (view) view->Refresh();
}

// ---- layer operation ------------------------------------------------------------------

void CLayerOperationDlg::DoDataExchange(CDataExchange& dx) {
  DDX_Check(dx, kLines, lines);
  DDX_Check(dx, kPoints, points);
  DDX_Check(dx, kNotes, notes);
  DDX_Radio(dx, {kCopy, kMove}, operation);
}

void CLayerOperationDlg::OnInitDialog(IDialogControls& c) {
  if (!doc) return;
  // Both lists in table order, so a row is an index into the table.
  for (const CLayer& l : doc->m_layers.m_layers) {
    c.AddString(kTarget, l.m_strName);
    c.AddString(kSources, l.m_strName);
  }
}

bool CLayerOperationDlg::OnOK(IDialogControls& c) {
  if (!UpdateData(c, true)) return false;
  if (!doc) return true;
  const std::vector<int> sources = c.GetSelItems(kSources);
  const int target = c.GetCurSel(kTarget);
  const auto count = doc->m_layers.GetCount();
  // Without a chosen source or a valid target, the dialog stays open without a message.
  if (sources.empty() || target < 0 || target >= count) return false;
  const int targetId = doc->m_layers.GetAt(target).m_nID;
  const BOOL copy = operation == 0;
  for (int row : sources) {
    if (row < 0 || row >= count) continue;
    const CLayer& source = doc->m_layers.GetAt(row);
    // A source that is the target is skipped, so objects are never copied onto their own layer.
    if (source.m_nID == targetId) continue;
    if (lines) {
      // Shown and hidden lists are both changed, so hidden objects go with the rest; lines and
      // points also get the source layer's colour, notes do not.
      doc->m_lines.ChangeLayer(source.m_nID, targetId, source.m_color, copy);
      doc->m_hiddenLines.ChangeLayer(source.m_nID, targetId, source.m_color, copy);
    }
    if (points) {
      doc->m_points.ChangeLayer(source.m_nID, targetId, source.m_color, copy);
      doc->m_hiddenPoints.ChangeLayer(source.m_nID, targetId, source.m_color, copy);
    }
    if (notes) {
      doc->m_notes.ChangeLayer(source.m_nID, targetId, copy);
      doc->m_hiddenNotes.ChangeLayer(source.m_nID, targetId, copy);
    }
  }
  // The objects changed layer: the workspace has unsaved work.
  if (lines) doc->m_lines.m_nModified = 1;
  if (points) doc->m_points.m_nModified = 1;
  if (notes) doc->m_notes.m_nModified = 1;
  doc->ApplyLayerVisibility(doc->m_layers);
  return true;
}

// ---- layer colour ------------------------------------------------------------------------

void CLayerColorDlg::DoDataExchange(CDataExchange& dx) { DDX_Radio(dx, {kCurrentOnly, kOthers, kAll}, choice); }

// ---- rows of the layer list ----------------------------------------------------------------

LayerRowColumns LayerColumns(int left, int w) {
  // For left 0 and width 7: name at 2, swatch at 145, state at 222, line from 299, 42 pixels long.
  LayerRowColumns c;
  c.name = left + 2;
  c.swatch = left + 20 * w + 5;
  c.state = c.swatch + 11 * w;
  c.line = c.state + 11 * w;
  c.lineLength = 6 * w;
  return c;
}

std::string LayerStateText(const CLayer& layer) {
  // The current mark is added only to a visible layer.
  std::string s = layer.IsVisible() ? res::text::kLayerOn : res::text::kLayerOff;
  if (layer.IsVisible() && layer.IsCurrent()) s += res::text::kLayerCurrentMark;
  if (layer.IsMarked()) s += res::text::kLayerLockedMark;
  return s;
}

void DrawLayerRow(CCanvas& dc, const CLayer& layer, const RECT& item, int charWidth, bool selected, COLORREF highlight,
                  COLORREF highlightText) {
  // Pen and brush in the same colour fill the row with no visible border.
  const COLORREF back = selected ? highlight : RGB(255, 255, 255);
  dc.SelectPen(CPen{PS_SOLID, 1, back});
  dc.SelectBrush(CBrush{BS_SOLID, 0, back});
  dc.Rectangle(item.left, item.top, item.right, item.bottom);
  dc.SetBkMode(TRANSPARENT);
  dc.SetTextColor(selected ? highlightText : RGB(0, 0, 0));
  const LayerRowColumns col = LayerColumns(item.left, charWidth);
  dc.TextOut(col.name, item.top + 3, layer.m_strName);
  // The fill: a hatch of the layer's pattern in its colour, or solid.
  if (layer.m_nFill >= 0 && layer.m_nFill < 6)
    dc.SelectBrush(CBrush{BS_HATCHED, layer.m_nFill, layer.m_color});
  else
    dc.SelectBrush(CBrush{BS_SOLID, 0, layer.m_color});
  // The swatch is outlined in black, 25 pixels wide and 2 pixels in from the top and bottom of the
  // row.
  dc.SelectPen(CPen{PS_SOLID, 1, RGB(0, 0, 0)});
  dc.Rectangle(col.swatch, item.top + 2, col.swatch + 25, item.bottom - 2);
  dc.TextOut(col.state, item.top + 3, LayerStateText(layer));
  const int middle = (item.top + item.bottom) / 2;
  // The pen width is at least 1, so a layer of width 0 still shows its sample line.
  dc.SelectPen(CPen{layer.m_nPenStyle, std::max(layer.m_nWidth, 1), layer.m_color});
  dc.MoveTo(col.line, middle);
  dc.LineTo(col.line + col.lineLength, middle);
}

}  // namespace qzn
