// The table control's focus cell and selection, and what the mouse and the
// keyboard do with them; the grid's side of in-place editing.
#include <algorithm>

#include "widgets/core/gridmodel.h"

#include "platform/utf8.h"

namespace qzn {

namespace {
// Offset of point a from point b, used to turn a client point into one relative to a cell's
// origin: a point at (130, 45) in a cell whose origin is (100, 40) becomes (30, 5).
POINT Minus(POINT a, POINT b) { return POINT{a.x - b.x, a.y - b.y}; }
}  // namespace

// ---- Focus and selection --------------------------------------------------

void CGridModel::RedrawFixedOfFocus(const CGridCellId& cell, bool cols) {
  // Header cells in the focus cell's row and column are drawn sunken.
  if (cols) {
    // Columns repaint every fixed row's cell in the focus column; rows repaint every fixed
    // column's cell in the focus row.
    for (int r = 0; r < m_nFixedRows; ++r) RedrawCell(r, cell.col);
  } else {
    for (int c = 0; c < m_nFixedCols; ++c) RedrawCell(cell.row, c);
  }
}

// Returns the previous focus. A row or column inside the fixed area is moved to the first
// non-fixed one, while -1 is kept and means no focus: with one fixed row, row 0 becomes row 1.
// Asking for the current cell returns at once without any repaint.
CGridCellId CGridModel::SetFocusCell(int row, int col) {
  const CGridCellId prev = m_idCurrentCell;
  if (row != -1 && row < m_nFixedRows) row = m_nFixedRows;
  if (col != -1 && col < m_nFixedCols) col = m_nFixedCols;
  if (row == prev.row && col == prev.col) return prev;

  // The old cell loses its focus bit; a header is repainted only on an axis that changes, so
  // moving within a row does not redraw the column headers of that row.
  if (IsValid(prev)) {
    SetItemState(prev.row, prev.col, GetItemState(prev.row, prev.col) & ~GVIS_FOCUSED);
    RedrawCell(prev.row, prev.col);
    if (m_bTrackFocusCell) {
      if (prev.col != col) RedrawFixedOfFocus(prev, true);
      if (prev.row != row) RedrawFixedOfFocus(prev, false);
    }
  }
  // The new id is stored even when it is not a valid cell, as with (-1, -1), and then no cell gets
  // the focus bit.
  m_idCurrentCell = CGridCellId(row, col);
  if (IsValid(m_idCurrentCell)) {
    SetItemState(row, col, GetItemState(row, col) | GVIS_FOCUSED);
    RedrawCell(row, col);
    if (m_bTrackFocusCell) {
      if (prev.col != col) RedrawFixedOfFocus(m_idCurrentCell, true);
      if (prev.row != row) RedrawFixedOfFocus(m_idCurrentCell, false);
    }
  }
  return prev;
}

// With selectCells true the selection is replaced: every selected cell is cleared, the cells kept
// in m_PrevSelectedCellMap are put back, then the rectangle is added. With selectCells false only
// the rectangle's cells lose their bit. Does nothing while selection is disabled.
void CGridModel::SetSelectedRange(int minRow, int minCol, int maxRow, int maxCol, bool forceRepaint, bool selectCells) {
  if (!m_bEnableSelection) return;
  const CGridCellRange visible = GetVisibleNonFixedCellRange();
  // A bound inside the fixed area moves to the first non-fixed index, so with two fixed rows
  // minRow 0 becomes 2; a bound of -1 is left as it is.
  if (minRow >= 0 && minRow < m_nFixedRows) minRow = m_nFixedRows;
  if (maxRow >= 0 && maxRow < m_nFixedRows) maxRow = m_nFixedRows;
  if (minCol >= 0 && minCol < m_nFixedCols) minCol = m_nFixedCols;
  if (maxCol >= 0 && maxCol < m_nFixedCols) maxCol = m_nFixedCols;
  const CGridCellRange range(minRow, minCol, maxRow, maxCol);
  // Any negative bound makes this false, so a call with -1 bounds only clears the selection and
  // applies no rectangle.
  const bool allBounds = minRow >= 0 && minCol >= 0 && maxRow >= 0 && maxCol >= 0;

  if (selectCells) {
    // Every selected cell loses its bit; those leaving the selection are
    // repainted when on screen. Cells that no longer exist just leave.
    m_SelectedCellMap.ForEach([&](const CGridCellId& cell) {
      if (!IsValid(cell)) return;
      CGridCellBase* c = GetCell(cell.row, cell.col);
      c->SetState(c->GetState() & ~GVIS_SELECTED);
      if (!range.InRange(cell) && visible.InRange(cell)) RedrawCell(cell.row, cell.col);
    });
    m_SelectedCellMap.Clear();
    // The cached range is reset to an empty range and marked valid.
    m_selRange = CGridCellRange();
    m_bSelRangeValid = true;
    if (allBounds) {
      // The cells kept from before a Ctrl press are restored on every call, so a Ctrl drag adds
      // its rectangle to the earlier selection instead of replacing it.
      m_PrevSelectedCellMap.ForEach([&](const CGridCellId& cell) {
        if (!IsValid(cell)) return;
        SetItemState(cell.row, cell.col, GetItemState(cell.row, cell.col) | GVIS_SELECTED);
        if (visible.InRange(cell)) RedrawCell(cell.row, cell.col);
      });
    }
  }

  // A rectangle reaching past the table or with max below min is not applied at all; by then the
  // old selection has already been cleared.
  if (allBounds && maxRow < m_nRows && maxCol < m_nCols && maxRow >= minRow && maxCol >= minCol) {
    for (int row = minRow; row <= maxRow; ++row) {
      for (int col = minCol; col <= maxCol; ++col) {
        const std::uint32_t state = GetItemState(row, col);
        bool changed = false;
        if (selectCells && !(state & GVIS_SELECTED)) {
          SetItemState(row, col, state | GVIS_SELECTED);
          changed = true;
        } else if (!selectCells && (state & GVIS_SELECTED)) {
          SetItemState(row, col, state & ~GVIS_SELECTED);
          changed = true;
        }
        // Only cells whose bit actually changed and that are on screen are repainted.
        if (changed && visible.InRange(row, col)) RedrawCell(row, col);
      }
    }
  }
  (void)forceRepaint;  // every repaint goes through the paint event
}

// The whole non-fixed area; with no non-fixed rows maxRow falls below minRow and the call only
// clears the selection.
void CGridModel::SelectAllCells() {
  SetSelectedRange(m_nFixedRows, m_nFixedCols, m_nRows - 1, m_nCols - 1, false, true);
}

// Columns from the selection anchor to the given cell, in either order, across every non-fixed
// row: anchor column 5 and cell column 2 select columns 2 to 5. A cell in a fixed column is
// ignored.
void CGridModel::SelectColumns(CGridCellId cell, bool forceRedraw, bool selectCells) {
  if (!IsValid(cell) || cell.col < m_nFixedCols) return;
  SetSelectedRange(m_nFixedRows, std::min(m_SelectionStartCell.col, cell.col), m_nRows - 1,
                   std::max(m_SelectionStartCell.col, cell.col), forceRedraw, selectCells);
}

// Rows from the anchor row to the cell's row, in either order, across every non-fixed column; a
// cell in a fixed row is ignored.
void CGridModel::SelectRows(CGridCellId cell, bool forceRedraw, bool selectCells) {
  if (!IsValid(cell) || cell.row < m_nFixedRows) return;
  SetSelectedRange(std::min(m_SelectionStartCell.row, cell.row), m_nFixedCols,
                   std::max(m_SelectionStartCell.row, cell.row), m_nCols - 1, forceRedraw, selectCells);
}

// The rectangle spanned by the anchor and the cell; a fixed cell is ignored.
void CGridModel::SelectCells(CGridCellId cell, bool forceRedraw, bool selectCells) {
  if (!IsValid(cell) || IsCellFixed(cell.row, cell.col)) return;
  SetSelectedRange(std::min(m_SelectionStartCell.row, cell.row), std::min(m_SelectionStartCell.col, cell.col),
                   std::max(m_SelectionStartCell.row, cell.row), std::max(m_SelectionStartCell.col, cell.col),
                   forceRedraw, selectCells);
}

// Extends the selection to the cell in the way the current mouse mode asks for; any other mode
// leaves it unchanged. The keyboard and the auto-scroll timer also go through here.
void CGridModel::OnSelecting(const CGridCellId& cell) {
  switch (m_MouseMode) {
    case MOUSE_SELECT_ALL: SelectAllCells(); break;
    case MOUSE_SELECT_COL: SelectColumns(cell, false, true); break;
    case MOUSE_SELECT_ROW: SelectRows(cell, false, true); break;
    case MOUSE_SELECT_CELLS: SelectCells(cell, false, true); break;
    default: break;
  }
}

// The kept cells are dropped first, so the clearing call puts none of them back; then the focus is
// removed.
void CGridModel::ResetSelectedRange() {
  m_PrevSelectedCellMap.Clear();
  SetSelectedRange(-1, -1, -1, -1, false, true);
  SetFocusCell(-1, -1);
}

// When the cache is invalid the bounding box of every selected cell is recomputed: cells (3, 2)
// and (5, 1) give rows 3 to 5 and columns 1 to 2. An empty selection returns (m_nRows, m_nCols,
// -1, -1), a range whose minimum lies above its maximum.
CGridCellRange CGridModel::GetSelectedCellRange() const {
  if (!m_bSelRangeValid) {
    CGridCellRange r;
    bool any = false;
    m_SelectedCellMap.ForEach([&](const CGridCellId& c) {
      if (!any) {
        r = CGridCellRange(c.row, c.col, c.row, c.col);
        any = true;
      } else {
        r.minRow = std::min(r.minRow, c.row), r.maxRow = std::max(r.maxRow, c.row);
        r.minCol = std::min(r.minCol, c.col), r.maxCol = std::max(r.maxCol, c.col);
      }
    });
    m_selRange = r;
    m_bSelRangeValid = true;
  }
  if (m_SelectedCellMap.Empty()) return CGridCellRange(m_nRows, m_nCols, -1, -1);
  return m_selRange;
}

void CGridModel::ValidateAndModifyCellContents(int row, int col, const std::string& text) {
  // Only editable cells change, and the parent can refuse before anything happens by a negative
  // answer to the begin notification.
  if (!IsCellEditable(row, col)) return;
  if (SendMessageToParent(row, col, LVN_BEGINLABELEDIT) < 0) return;
  CGridCellBase* cell = GetCell(row, col);
  if (!cell) return;  // the owner changed the table
  const std::string old = cell->GetText();
  // An unchanged text sends no end notification and marks nothing modified.
  if (text == old) return;
  // The text is put in the cell before validation, so the checks and the parent see it in place;
  // it is put back on refusal.
  cell->SetText(text);
  const bool valid = ValidateEdit(row, col, text) && SendMessageToParent(row, col, LVN_ENDLABELEDIT) >= 0;
  // Looked up again for the same reason after the end notification; if the cell is gone the old
  // text is not restored.
  if (!(cell = GetCell(row, col))) return;
  if (valid) {
    SetModified(true, row, col);
    RedrawCell(row, col);
  } else {
    cell->SetText(old);
  }
}

// ---- Mouse ----------------------------------------------------------------

bool CGridModel::MouseOverDivider(POINT point, bool cols) const {
  // Only in the header: the fixed rows for column dividers, the fixed
  // columns for row dividers.
  if (cols ? point.y >= GetFixedRowHeight() : point.x >= GetFixedColumnWidth()) return false;
  // The cell under the point, fixed cells included.
  const CGridCellId cell = GetCellFromPt(point, true);
  POINT start;
  if (!GetCellOrigin(cell.row, cell.col, start)) return false;
  // from is the distance past the cell's leading edge, to the distance before its trailing edge: a
  // column starting at x 100 and 80 wide, with the pointer at 178, gives to = 2.
  const int from = cols ? point.x - start.x : point.y - start.y;
  const int to = cols ? start.x + GetColumnWidth(cell.col) - point.x : start.y + GetRowHeight(cell.row) - point.y;
  // The leading edge of the first column or row has no divider before it, so it counts only for a
  // cell with a nonzero index.
  return (from <= kResizeCaptureRange && (cols ? cell.col : cell.row) != 0) || to <= kResizeCaptureRange;
}

// Points outside the client area are ignored and do not update m_LastMousePoint. With the left
// button down this drives the gesture begun in OnLButtonDown; otherwise it tracks hovering over
// dividers and cells.
void CGridModel::OnMouseMove(POINT point, unsigned flags, bool leftDown) {
  if (!PtInRect(ClientRect(), point)) return;

  if (leftDown && m_MouseMode != MOUSE_NOTHING) {
    if (IsValid(m_LeftClickDownCell)) {
      switch (m_MouseMode) {
        case MOUSE_SELECT_COL:
        case MOUSE_SELECT_ROW:
        case MOUSE_SELECT_CELLS: {
          const CGridCellId cell = GetCellFromPt(point, true);
          // A move within the cell that already has the focus selects nothing new.
          if (!IsValid(cell) || cell == m_idCurrentCell) break;
          OnSelecting(cell);
          // In cell mode a fixed cell does not take the focus; in row or column mode SetFocusCell
          // moves a header position to the first non-fixed row or column.
          if (m_MouseMode != MOUSE_SELECT_CELLS || !IsCellFixed(cell.row, cell.col)) SetFocusCell(cell);
          break;
        }
        // The drag line stays within the bounds OnLButtonDown set for this divider.
        case MOUSE_SIZING_COL: SetDragLine(1, std::clamp(point.x, m_nDragMin, m_nDragMax)); break;
        case MOUSE_SIZING_ROW: SetDragLine(0, std::clamp(point.y, m_nDragMin, m_nDragMax)); break;
        case MOUSE_PREPARE_EDIT:
        // Any move after a press that armed an edit cancels it: the release is then handled as a
        // plain click and opens no editor.
        case MOUSE_PREPARE_DRAG: m_MouseMode = MOUSE_PREPARE_DRAG; break;
        default: break;
      }
    }
  } else {
    if (m_bAllowColumnResize && MouseOverColumnResizeArea(point)) {
      // The cursor is set only when the mode changes, not on every move over the same divider.
      if (m_MouseMode != MOUSE_OVER_COL_DIVIDE) {
        ShowCursorShape(CGridCursor::kSizeWE);
        m_MouseMode = MOUSE_OVER_COL_DIVIDE;
      }
    } else if (m_bAllowRowResize && MouseOverRowResizeArea(point)) {
      if (m_MouseMode != MOUSE_OVER_ROW_DIVIDE) {
        ShowCursorShape(CGridCursor::kSizeNS);
        m_MouseMode = MOUSE_OVER_ROW_DIVIDE;
      }
    } else if (m_MouseMode != MOUSE_NOTHING) {
      ShowCursorShape(CGridCursor::kArrow);
      m_MouseMode = MOUSE_NOTHING;
    }
    // Cells get hover handling only when the pointer is over no divider.
    if (m_MouseMode == MOUSE_NOTHING) {
      const CGridCellId id = GetCellFromPt(point, true);
      if (CGridCellBase* cell = GetCell(id.row, id.col)) {
        cell->OnMouseOver();
        if (m_bTitleTips) {
          const std::string& tip = cell->GetTipText();
          RECT textRect, cellRect;
          // A tip is shown only for a non-empty tip text on a cell that is not being edited, and
          // only when the cell accepts the text rectangle it was given; the whole cell is passed
          // as the hover area.
          if (!tip.empty() && !cell->IsEditing() && GetCellRect(id.row, id.col, textRect) &&
              cell->GetTipTextRect(textRect) && GetCellRect(id.row, id.col, cellRect))
            ShowTitleTip(textRect, cellRect, tip, cell->GetFont(), m_crTTipTextClr, m_crTTipBackClr);
        }
      }
    }
  }
  m_LastMousePoint = point;
}

void CGridModel::OnLButtonDown(POINT point, unsigned flags) {
  // Every press records its point, its cell and the button state; a press on no cell stops here,
  // with no capture and no mode change.
  SetKeyboardFocus();
  m_LeftClickDownPoint = point;
  m_bLMouseButtonDown = true;
  m_LeftClickDownCell = GetCellFromPt(point, true);
  if (!IsValid(m_LeftClickDownCell)) return;

  // Shift keeps the existing anchor, or takes the focus cell when there is none, so the rectangle
  // grows from there; any other press makes the pressed cell the anchor.
  if (flags & MK_SHIFT) {
    if (!IsValid(m_SelectionStartCell)) m_SelectionStartCell = m_idCurrentCell;
  } else {
    m_SelectionStartCell = m_LeftClickDownCell;
  }
  // Any open edit on the focus cell is ended before focus or selection moves.
  EndEditing();

  const CGridCellId down = m_LeftClickDownCell;
  RECT cellRect{};
  POINT origin{};
  const bool hasRect = GetCellRect(down.row, down.col, cellRect);
  GetCellOrigin(down.row, down.col, origin);
  bool inText = false;
  if (CGridCellBase* cell = GetCell(down.row, down.col)) {
    // The cell is told of the press with the point relative to its own origin.
    cell->OnClickDown(Minus(point, origin));
    RECT textRect = cellRect;
    inText = hasRect && cell->GetTextRect(textRect) && PtInRect(textRect, point);
  }

  // A second press on the text of the focus cell, without Ctrl, only arms an edit: the editor
  // opens on release in OnLButtonUp unless the pointer moves first.
  if (down == m_idCurrentCell && !(flags & MK_CONTROL) && inText && IsCellEditable(down.row, down.col)) {
    m_MouseMode = MOUSE_PREPARE_EDIT;
    return;
  }
  // Ctrl on a selected cell removes it from the selection; since without Shift the anchor was just
  // set to this cell, only that one cell is removed.
  if (IsCellSelected(down.row, down.col) && (flags & MK_CONTROL)) {
    SetFocusCell(down);
    SelectCells(down, true, false);
    return;
  }
  // A press on a cell moves the focus there, also on a cell that is already
  // in the selection, so that what is typed next goes to the cell pressed.
  if (m_MouseMode != MOUSE_OVER_ROW_DIVIDE && m_MouseMode != MOUSE_OVER_COL_DIVIDE) {
    // Clearing the focus first means the next call never takes the unchanged-cell early return, so
    // the focus cell and its headers are always repainted. A table with no non-fixed cell is left
    // without focus.
    SetFocusCell(-1, -1);
    if (m_nRows > m_nFixedRows && m_nCols > m_nFixedCols)
      SetFocusCell(std::max(down.row, m_nFixedRows), std::max(down.col, m_nFixedCols));
  }

  // Moves and the release keep arriving while the button is held, even outside the window.
  GrabMouse();
  // The divider is looked for again here, since a press can come without a move that would have
  // set the hover mode.
  if (m_MouseMode == MOUSE_NOTHING) {
    if (m_bAllowColumnResize && MouseOverColumnResizeArea(point)) {
      m_MouseMode = MOUSE_OVER_COL_DIVIDE;
      ShowCursorShape(CGridCursor::kSizeWE);
    } else if (m_bAllowRowResize && MouseOverRowResizeArea(point)) {
      m_MouseMode = MOUSE_OVER_ROW_DIVIDE;
      ShowCursorShape(CGridCursor::kSizeNS);
    }
  }

  if (m_MouseMode == MOUSE_OVER_COL_DIVIDE || m_MouseMode == MOUSE_OVER_ROW_DIVIDE) {
    const bool cols = m_MouseMode == MOUSE_OVER_COL_DIVIDE;
    m_MouseMode = cols ? MOUSE_SIZING_COL : MOUSE_SIZING_ROW;
    // Columns along x, rows along y.
    int& index = cols ? m_LeftClickDownCell.col : m_LeftClickDownCell.row;
    const int count = cols ? m_nCols : m_nRows;
    const auto size = [&](int i) { return cols ? GetColumnWidth(i) : GetRowHeight(i); };
    const auto along = [&](POINT p) { return cols ? p.x : p.y; };
    RECT vis;
    GetVisibleNonFixedCellRange(&vis);
    // A last column (row) narrower than the capture range is taken at the
    // visible area's right (bottom) edge.
    const bool lastNarrow = size(count - 1) < kResizeCaptureRange &&
                            std::abs(along(point) - (cols ? vis.right : vis.bottom)) <= kResizeCaptureRange;
    // Its edges lie too close together to be told apart, so a press near the visible area's edge
    // always picks that last column or row.
    if (lastNarrow) index = count - 1;
    POINT start;
    if (!GetCellOrigin(m_LeftClickDownCell.row, m_LeftClickDownCell.col, start)) return;
    // Just past a left (top) edge the divider is the one of the column
    // (row) before.
    if (along(point) - along(start) <= kResizeCaptureRange && !lastNarrow && index > 0) {
      --index;
      if (!GetCellOrigin(m_LeftClickDownCell.row, m_LeftClickDownCell.col, start)) return;
    }
    // The drag stays within one client width (height) of the left (top)
    // edge: the pointer is clamped where the desktop cannot confine it.
    const int room = cols ? m_nClientWidth - GetFixedColumnWidth() : m_nClientHeight - GetFixedRowHeight();
    // The minimum is the column's own leading edge, so the width can never drop below zero: with
    // start 200, a client 600 wide and fixed columns 50 wide, the drag runs from 200 to 751.
    m_nDragMin = along(start);
    m_nDragMax = along(start) + 1 + std::max(0, room);
    SetDragLine(cols ? 1 : 0, std::clamp(along(point), m_nDragMin, m_nDragMax));
  } else if (m_MouseMode != MOUSE_PREPARE_DRAG) {
    SendMessageToParent(down.row, down.col, LVN_ITEMCHANGING);
    m_PrevSelectedCellMap.Clear();
    if (flags & MK_CONTROL)
      m_SelectedCellMap.ForEach([&](const CGridCellId& c) { m_PrevSelectedCellMap.Insert(c.row, c.col); });
    CGridCellId cell = down;
    // A header row press selects columns, a fixed column press selects rows, any other cell starts
    // a cell drag with the auto-scroll timer running, so that dragging past an edge keeps
    // scrolling through OnTimer.
    if (cell.row < m_nFixedRows) {
      OnFixedRowClick(cell);
    } else if (cell.col < m_nFixedCols) {
      OnFixedColumnClick(cell);
    } else {
      m_MouseMode = MOUSE_SELECT_CELLS;
      OnSelecting(cell);
      SetAutoScrollTimer(true);
      m_bTimerOn = true;
    }
  }
  m_LastMousePoint = point;
}

// The corner, fixed in both directions, selects all; any other header row cell selects columns.
// Without fixed-row selection the mode is left as it was and the press selects nothing.
void CGridModel::OnFixedRowClick(CGridCellId& cell) {
  if (!IsValid(cell)) return;
  if (m_bFixedRowSelection) {
    m_MouseMode = cell.col < m_nFixedCols ? MOUSE_SELECT_ALL : MOUSE_SELECT_COL;
    OnSelecting(cell);
  }
}

// The corner selects all; any other fixed column cell selects rows. Without fixed-column selection
// the press selects nothing.
void CGridModel::OnFixedColumnClick(CGridCellId& cell) {
  if (!IsValid(cell)) return;
  if (m_bFixedColumnSelection) {
    m_MouseMode = cell.row < m_nFixedRows ? MOUSE_SELECT_ALL : MOUSE_SELECT_ROW;
    OnSelecting(cell);
  }
}

void CGridModel::OnLButtonUp(POINT point, unsigned flags) {
  // The capture and the timer are released first, whichever gesture ends here.
  m_bLMouseButtonDown = false;
  if (HasMouseGrab()) FreeMouse();
  if (m_bTimerOn) {
    SetAutoScrollTimer(false);
    m_bTimerOn = false;
  }

  POINT rel{0, 0}, origin;
  // The release point relative to the focus cell's origin, or (0, 0) when that cell has no origin.
  if (GetCellOrigin(m_idCurrentCell.row, m_idCurrentCell.col, origin)) rel = Minus(point, origin);
  const CGridCellId down = m_LeftClickDownCell;

  if (m_MouseMode == MOUSE_PREPARE_EDIT) {
    m_MouseMode = MOUSE_NOTHING;
    // A press and release on the focus cell's text with no move between opens its editor.
    OnEditCell(m_idCurrentCell.row, m_idCurrentCell.col, rel, VK_LBUTTON);
  } else if (m_MouseMode == MOUSE_PREPARE_DRAG) {
    // A press on the focus cell followed by a move ends as a click that clears selection and
    // focus; after the reset the focus is (-1, -1), and the changed notification carries that.
    if (CGridCellBase* cell = GetCell(m_idCurrentCell.row, m_idCurrentCell.col)) cell->OnClick(rel);
    SendMessageToParent(down.row, down.col, NM_CLICK);
    SendMessageToParent(down.row, down.col, LVN_ITEMCHANGING);
    ResetSelectedRange();
    SendMessageToParent(m_idCurrentCell.row, m_idCurrentCell.col, LVN_ITEMCHANGED);
  } else if (m_MouseMode == MOUSE_SIZING_COL || m_MouseMode == MOUSE_SIZING_ROW) {
    const bool cols = m_MouseMode == MOUSE_SIZING_COL;
    // The drag line is removed; the size changes only when the pointer left the press point and
    // was not released at the client origin.
    SetDragLine(cols ? 1 : 0, -1);
    POINT start;
    if (!(point == m_LeftClickDownPoint) && (point.x != 0 || point.y != 0) &&
        GetCellOrigin(down.row, down.col, start)) {
      if (cols) {
        const int x = std::clamp(point.x, m_nDragMin, m_nDragMax);
        // The new width is the clamped release point minus the column's leading edge: start 200,
        // release at 260 gives 60.
        SetColumnWidth(down.col, std::max(0, x - start.x));
      } else {
        const int y = std::clamp(point.y, m_nDragMin, m_nDragMax);
        SetRowHeight(down.row, std::max(0, y - start.y));
      }
      ResetScrollBars();
      InvalidateAll();
    }
  } else {
    // A selection gesture ends by reporting the change, then the click to the cell and to the
    // parent.
    SendMessageToParent(m_idCurrentCell.row, m_idCurrentCell.col, LVN_ITEMCHANGED);
    if (CGridCellBase* cell = GetCell(m_idCurrentCell.row, m_idCurrentCell.col)) cell->OnClick(rel);
    SendMessageToParent(down.row, down.col, NM_CLICK);
  }
  // Every release returns to no mode with the arrow cursor; the parent gets a posted command only
  // when the press was on a cell.
  m_MouseMode = MOUSE_NOTHING;
  ShowCursorShape(CGridCursor::kArrow);
  if (IsValid(down)) PostCommandToParent();
}

void CGridModel::OnLButtonDblClk(POINT point, unsigned flags) {
  CGridCellId cell = GetCellFromPt(point, true);
  if (!IsValid(cell)) return;
  // The release before a double click ends the divider mode; the pointer
  // has not moved, so the divider is found again here.
  if (m_MouseMode == MOUSE_NOTHING) {
    if (m_bAllowColumnResize && MouseOverColumnResizeArea(point))
      m_MouseMode = MOUSE_OVER_COL_DIVIDE;
    else if (m_bAllowRowResize && MouseOverRowResizeArea(point))
      m_MouseMode = MOUSE_OVER_ROW_DIVIDE;
  }
  POINT start;
  if (m_MouseMode == MOUSE_OVER_COL_DIVIDE) {
    if (!GetCellOrigin(cell.row, cell.col, start)) return;
    // A double click just past a leading edge sizes the column before it; zero-width columns are
    // stepped over backwards, so with column 3 hidden a click at column 4's edge sizes column 2.
    // The first column's leading edge gives -1 and nothing happens.
    if (point.x - start.x <= kResizeCaptureRange) --cell.col;
    while (cell.col > 0 && GetColumnWidth(cell.col) == 0) --cell.col;
    if (cell.col < 0) return;
    AutoSizeColumn(cell.col, m_nAutoSizeColumnStyle, true);
    InvalidateAll();
  } else if (m_MouseMode == MOUSE_OVER_ROW_DIVIDE) {
    if (!GetCellOrigin(cell.row, cell.col, start)) return;
    // Rows follow the same rule as columns above.
    if (point.y - start.y <= kResizeCaptureRange) --cell.row;
    while (cell.row > 0 && GetRowHeight(cell.row) == 0) --cell.row;
    if (cell.row < 0) return;
    AutoSizeRow(cell.row, true);
    InvalidateAll();
  } else if (m_MouseMode == MOUSE_NOTHING) {
    POINT rel{0, 0};
    if (GetCellOrigin(cell.row, cell.col, start)) rel = Minus(point, start);
    CGridCellBase* c = GetCell(cell.row, cell.col);
    RECT textRect;
    // The editor opens only when the press was on a cell, the cell is not fixed and the point lies
    // on its text; the double click is reported to the cell and the parent in either case.
    if (IsValid(m_LeftClickDownCell) && !IsCellFixed(cell.row, cell.col) && c &&
        GetCellRect(cell.row, cell.col, textRect) && c->GetTextRect(textRect) && PtInRect(textRect, point))
      OnEditCell(cell.row, cell.col, rel, VK_LBUTTON);
    // Looked up again, since opening the editor notified the parent.
    if ((c = GetCell(cell.row, cell.col))) c->OnDblClick(rel);
    SendMessageToParent(cell.row, cell.col, NM_DBLCLK);
  }
}

// Any edit ends first. A release on no cell is reported with (-1, -1); otherwise the focus moves
// as for a left press, forced to repaint by clearing it first, and the selection stays as it was.
void CGridModel::OnRButtonUp(POINT point, unsigned flags) {
  const CGridCellId cell = GetCellFromPt(point, true);
  EndEditing();
  if (!IsValid(cell)) {
    SendMessageToParent(-1, -1, NM_RCLICK);
    return;
  }
  SetFocusCell(-1, -1);
  SetFocusCell(std::max(cell.row, m_nFixedRows), std::max(cell.col, m_nFixedCols));
  POINT origin, rel{0, 0};
  if (GetCellOrigin(cell.row, cell.col, origin)) rel = Minus(point, origin);
  if (CGridCellBase* c = GetCell(cell.row, cell.col)) c->OnRClick(rel);
  SendMessageToParent(cell.row, cell.col, NM_RCLICK);
}

// Runs on each timer tick during a cell drag. Each axis is checked on its own, so a pointer past a
// corner scrolls both ways.
void CGridModel::OnTimer(POINT pt) {
  const RECT client = ClientRect();
  const int fw = GetFixedColumnWidth(), fh = GetFixedRowHeight();
  const auto selectAt = [&](POINT p) { OnSelecting(GetCellFromPt(p, true)); };
  if (pt.y > client.bottom) {
    // OnKeyDown leaves the selection alone while a mouse mode is active, so it only moves the
    // focus a row and scrolls; the selection is then extended to the row at the edge.
    OnKeyDown(VK_DOWN, 0);
    selectAt(POINT{std::clamp(pt.x, client.left, client.right), client.bottom});
  } else if (pt.y < fh) {
    OnKeyDown(VK_UP, 0);
    // The top limit is the bottom of the fixed rows, so a pointer over the header also scrolls up;
    // one pixel below it is the first non-fixed row on screen.
    selectAt(POINT{std::clamp(pt.x, client.left, client.right), fh + 1});
  }
  if (pt.x > client.right) {
    OnKeyDown(VK_RIGHT, 0);
    selectAt(POINT{client.right, std::clamp(pt.y, client.top, client.bottom)});
  } else if (pt.x < fw) {
    OnKeyDown(VK_LEFT, 0);
    selectAt(POINT{fw + 1, std::clamp(pt.y, client.top, client.bottom)});
  }
}

void CGridModel::OnCaptureChanged() {
  if (m_bTimerOn) {
    SetAutoScrollTimer(false);
    m_bTimerOn = false;
  }
  // Losing the mouse to another window ends the gesture: a divider drag
  // leaves the size as it was.
  if (m_MouseMode == MOUSE_SIZING_COL) SetDragLine(1, -1);
  if (m_MouseMode == MOUSE_SIZING_ROW) SetDragLine(0, -1);
  // A capture lost with the button up leaves a hover mode as it was.
  if (m_bLMouseButtonDown) {
    m_bLMouseButtonDown = false;
    m_MouseMode = MOUSE_NOTHING;
  }
}

// The divider modes keep their sizing cursor. Over a cell, the cell sets the cursor itself and the
// arrow is returned without being shown; elsewhere the arrow is shown.
CGridCursor CGridModel::OnSetCursor(POINT point) {
  CGridCursor cursor = CGridCursor::kArrow;
  if (m_MouseMode == MOUSE_OVER_ROW_DIVIDE) {
    cursor = CGridCursor::kSizeNS;
  } else if (m_MouseMode == MOUSE_OVER_COL_DIVIDE) {
    cursor = CGridCursor::kSizeWE;
  } else {
    const CGridCellId id = GetCellFromPt(point, true);
    if (CGridCellBase* cell = GetCell(id.row, id.col)) {
      cell->OnSetCursor();
      return cursor;
    }
  }
  ShowCursorShape(cursor);
  return cursor;
}

// ---- Keyboard ---------------------------------------------------------------

bool CGridModel::OnKeyDown(int vk, unsigned flags) {
  // Returns true for a key handled here; false lets the caller pass the key on. With no focus cell
  // no key is handled, the Ctrl shortcuts included.
  if (!IsValid(m_idCurrentCell)) return false;
  const bool ctrl = flags & MK_CONTROL, shift = flags & MK_SHIFT;
  if (ctrl) {
    switch (vk) {
      case 'C':
      case VK_INSERT: OnEditCopy(); return true;
      case 'A': OnEditSelectAll(); return true;
      case 'V': OnEditPaste(); return true;
      case 'X': OnEditCut(); return true;
      default: break;
    }
  }
  // Shift+Insert pastes, yet returns false.
  if (shift && vk == VK_INSERT) {
    OnEditPaste();
    return false;
  }

  const CGridCellId focus = m_idCurrentCell;
  CGridCellId next = focus;
  bool rowWrap = false;
  const bool tab = vk == VK_TAB;
  // The first column from the given index on with a nonzero width, or m_nCols when every one is
  // hidden.
  const auto firstVisibleCol = [&](int from) {
    int c = from;
    while (c < m_nCols && GetColumnWidth(c) == 0) ++c;
    return c;
  };

  // Zero-width columns are skipped. Left stops at the first non-fixed column; Shift+Tab there
  // wraps to the last column of the row above, but not above the first non-fixed row.
  if (vk == VK_LEFT || (tab && shift)) {
    int c = next.col - 1;
    while (c >= m_nFixedCols && GetColumnWidth(c) == 0) --c;
    if (c >= m_nFixedCols) {
      next.col = c;
    } else if (tab && next.row > m_nFixedRows) {
      --next.row;
      next.col = m_nCols - 1;
      rowWrap = true;
    }
  } else if (vk == VK_RIGHT || tab) {
    int c = next.col + 1;
    while (c < m_nCols && GetColumnWidth(c) == 0) ++c;
    if (c < m_nCols) {
      next.col = c;
    } else if (tab && next.row < m_nRows - 1) {
      ++next.row;
      next.col = firstVisibleCol(m_nFixedCols);
      if (next.col >= m_nCols) next.col = m_nFixedCols;
      rowWrap = true;
    }
  } else if (vk == VK_UP) {
    int r = next.row - 1;
    while (r >= m_nFixedRows && GetRowHeight(r) == 0) --r;
    if (r >= m_nFixedRows) next.row = r;
  } else if (vk == VK_DOWN) {
    int r = next.row + 1;
    while (r < m_nRows && GetRowHeight(r) == 0) ++r;
    if (r < m_nRows) next.row = r;
  } else if (vk == VK_NEXT) {
    const CGridCellId before = GetTopleftNonFixedCell();
    OnVScroll(SB_PAGEDOWN);
    const CGridCellId after = GetTopleftNonFixedCell();
    next.row = before == after ? m_nRows - 1 : std::min(m_nRows - 1, next.row + (after.row - before.row));
  } else if (vk == VK_PRIOR) {
    const CGridCellId before = GetTopleftNonFixedCell();
    OnVScroll(SB_PAGEUP);
    const CGridCellId after = GetTopleftNonFixedCell();
    next.row = before == after ? m_nFixedRows : std::max(m_nFixedRows, next.row - (before.row - after.row));
  } else if (vk == VK_HOME) {
    if (ctrl) {
      OnVScroll(SB_TOP);
      next.row = m_nFixedRows;
      while (next.row < m_nRows - 1 && GetRowHeight(next.row) == 0) ++next.row;
    }
    OnHScroll(SB_LEFT);
    next.col = m_nFixedCols;
    while (next.col < m_nCols - 1 && GetColumnWidth(next.col) == 0) ++next.col;
  } else if (vk == VK_END) {
    if (ctrl) {
      OnVScroll(SB_BOTTOM);
      next.row = m_nRows - 1;
      while (next.row > m_nFixedRows && GetRowHeight(next.row) == 0) --next.row;
    }
    OnHScroll(SB_RIGHT);
    next.col = m_nCols - 1;
    while (next.col > m_nFixedCols && GetColumnWidth(next.col) == 0) --next.col;
  } else if (vk == VK_DELETE) {
    // Delete clears the focus cell through the same editable check, notifications and validation
    // as any edit.
    ValidateAndModifyCellContents(focus.row, focus.col, std::string());
    return true;
  } else if (vk == VK_F2) {
    // F2 opens the editor with no click point and VK_LBUTTON as the key, the same arguments
    // EditAgain uses.
    OnEditCell(focus.row, focus.col, POINT{-1, -1}, VK_LBUTTON);
    return true;
  } else {
    return false;
  }

  // A key that finds nowhere to move still counts as handled.
  if (next == focus) return true;
  // The keyboard changes the selection only outside a mouse gesture. The mode is set to cell
  // selection just for the OnSelecting call; Shift without Tab keeps the anchor, so the rectangle
  // grows, otherwise the new cell alone is selected. Kept Ctrl cells are dropped.
  if (m_MouseMode == MOUSE_NOTHING) {
    m_PrevSelectedCellMap.Clear();
    m_MouseMode = MOUSE_SELECT_CELLS;
    if (!shift || tab) m_SelectionStartCell = next;
    OnSelecting(next);
    m_MouseMode = MOUSE_NOTHING;
  }
  SetFocusCell(next);

  // An off-screen target is first scrolled one step in the direction of the move; a Tab that
  // wrapped rows scrolls a line and jumps the horizontal bar to the matching end.
  if (!IsCellVisible(next.row, next.col)) {
    if (tab && rowWrap) {
      if (shift) {
        OnVScroll(SB_LINEUP);
        SetScrollPos32(SB_HORZ, m_nHScrollMax);
      } else {
        OnVScroll(SB_LINEDOWN);
        SetScrollPos32(SB_HORZ, 0);
      }
    } else if (tab) {
      OnHScroll(shift ? SB_LINELEFT : SB_LINERIGHT);
    } else if (vk == VK_LEFT) {
      OnHScroll(SB_LINELEFT);
    } else if (vk == VK_RIGHT) {
      OnHScroll(SB_LINERIGHT);
    } else if (vk == VK_UP) {
      OnVScroll(SB_LINEUP);
    } else if (vk == VK_DOWN) {
      OnVScroll(SB_LINEDOWN);
    }
    EnsureVisible(next.row, next.col);
    InvalidateAll();
  }
  EnsureVisible(next.row, next.col);
  return true;
}

// Ignored with Ctrl, during a mouse gesture and for Esc; Tab is ignored when the table handles Tab
// as a key, unless it came through HandleKeyDown. Any other character opens the focus cell's
// editor with that character.
void CGridModel::OnChar(int ch, unsigned flags, bool imeChar) {
  if ((flags & MK_CONTROL) || m_MouseMode != MOUSE_NOTHING || ch == VK_ESCAPE) return;
  if (!imeChar && ch == VK_TAB && m_bHandleTabKey) return;
  if (!IsValid(m_idCurrentCell)) return;
  OnEditCell(m_idCurrentCell.row, m_idCurrentCell.col, POINT{-1, -1}, ch);
}

// ---- In-place edit ---------------------------------------------------------

void CGridModel::OnEditCell(int row, int col, POINT point, int ch) {
  // The cell is scrolled into view and must be on screen afterwards; the parent can still refuse
  // by a negative answer to the begin notification, and the cell itself opens its edit window.
  HideTitleTip();
  if (!IsValid(row, col) || !IsCellEditable(row, col)) return;
  EnsureVisible(row, col);
  RECT rect;
  if (!IsCellVisible(row, col) || !GetCellRect(row, col, rect)) return;
  if (SendMessageToParent(row, col, LVN_BEGINLABELEDIT) < 0) return;
  if (CGridCellBase* cell = GetCell(row, col)) cell->Edit(row, col, rect, point, kInPlaceEditId, ch);
}

void CGridModel::OnEndEditCell(int row, int col, const std::string& text) {
  // An unchanged text only tells the cell the edit is over. A changed one is set first, checked,
  // then offered to the parent; on refusal the old text is restored. Only a refusal by
  // ValidateEdit, not by the parent, is recorded in m_refusedEdit.
  CGridCellBase* cell = GetCell(row, col);
  if (!cell) return;
  const std::string old = cell->GetText();
  if (text != old) {
    cell->SetText(text);
    const bool checked = ValidateEdit(row, col, text);
    const bool valid = checked && SendMessageToParent(row, col, LVN_ENDLABELEDIT) >= 0;
    if (!(cell = GetCell(row, col))) return;
    if (valid) {
      SetModified(true, row, col);
      RedrawCell(row, col);
    } else {
      cell->SetText(old);
      if (!checked) m_refusedEdit = CRefusedEdit{row, col, text};
    }
  }
  cell->OnEndEdit();
}

void CGridModel::OnEndInPlaceEdit(int row, int col, const std::string& text, int exitKey, unsigned flags) {
  // Cleared first so that only a refusal from this edit is seen below.
  m_refusedEdit.reset();
  OnEndEditCell(row, col, text);
  if (m_refusedEdit) {
    // A refused text stays on its cell whatever ended the edit: the box
    // opens there again once this edit's box is gone and the event that
    // ended it (a click elsewhere, a key) is done.
    CRefusedEdit refused = std::move(*m_refusedEdit);
    m_refusedEdit.reset();
    PostTask([this, refused] { EditAgain(refused.row, refused.col, refused.text); });
    return;
  }
  // Tab and the paging, Home, End and arrow keys move the focus as if pressed in the table, then
  // open the editor on the new focus cell with that key.
  if (exitKey == VK_TAB || (exitKey >= VK_PRIOR && exitKey <= VK_DOWN)) {
    OnKeyDown(exitKey, flags);
    OnEditCell(m_idCurrentCell.row, m_idCurrentCell.col, POINT{-1, -1}, exitKey);
  }
}

// Only the focus cell's edit is ended; a row with no cell storage is skipped.
void CGridModel::EndEditing() {
  CRow* r = IsValid(m_idCurrentCell) ? &m_RowData[static_cast<std::size_t>(m_idCurrentCell.row)] : nullptr;
  if (r && !r->cells.empty()) r->cells[static_cast<std::size_t>(m_idCurrentCell.col)].EndEdit();
}

// The cell's own check runs first, then the table-wide check when one is set; with neither, every
// text passes.
bool CGridModel::ValidateEdit(int row, int col, const std::string& text) {
  CGridCellBase* cell = GetCell(row, col);
  if (cell && !cell->ValidateEdit(text)) return false;
  return !m_editCheck || m_editCheck(row, col, text);
}

// Does nothing when the cell is gone or no longer editable. When it is not the focus cell it is
// made the one-cell selection and the focus first.
void CGridModel::EditAgain(int row, int col, const std::string& text) {
  if (!IsValid(row, col) || !IsCellEditable(row, col)) return;
  if (!(m_idCurrentCell == CGridCellId(row, col))) {
    SetSelectedRange(row, col, row, col);
    SetFocusCell(row, col);
  }
  // Opened as by F2, so the arrows move in the text, with the old text for
  // Esc; then it shows what was typed.
  OnEditCell(row, col, POINT{-1, -1}, VK_LBUTTON);
  // The text is put back only when the editor actually opened, since the parent or visibility can
  // prevent it.
  CGridCellBase* cell = GetCell(row, col);
  IGridEditWindow* box = cell && cell->IsEditing() ? cell->GetEditWnd() : nullptr;
  if (box) SetEditBoxText(*box, text);
}

// Each code point of the UTF-8 text is sent to the box in turn as a typed character.
void CGridModel::SetEditBoxText(IGridEditWindow& box, const std::string& text) {
  for (std::size_t i = 0; i < text.size();) box.SendChar(static_cast<int>(NextCodePoint(text, i)));
}

}  // namespace qzn
