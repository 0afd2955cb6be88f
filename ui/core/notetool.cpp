/*
 * A mouse tool for notes on the image, where the sub-mode picked from its menu decides what a left
 * click does: draw a rectangle to add a note, delete a note, hand it to the note dialog, put it on
 * the current layer, or drag it to move or rotate it. A press either starts a rubber band (add) or
 * picks the nearest note and saves its state at the press (move, rotate). Each mouse move then
 * rebuilds the note from that saved state, and the release finishes the drag. m_current and the
 * press fields only mean something between press and release, and EndDrag clears them. Each edit
 * sets m_notes.m_nModified, and the dialog lets go of a note before the note is removed.
 */
#include "ui/core/notetool.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "model/chain.h"
#include "model/helpers.h"
#include "model/layer.h"
#include "platform/host.h"
#include "resources/commands.h"
#include "resources/images.h"
#include "resources/messages_tools.h"
#include "resources/toolcommands.h"
#include "ui/core/toolhelpers.h"

namespace qzn {

namespace {

using namespace res::text;

// The feedback slot for the rotated outline of the note being dragged. The add rubber band uses
// kSlotToolBand instead, so both can be cleared on their own.
constexpr int kSlotFrame = kSlotToolFirstFree;

// Orders the corners so that a band dragged up or to the left still has a positive width and
// height.
RECT Normalised(RECT r) {
  NormalizeRect(r);
  return r;
}

// Nearest whole number, held in the int range.
int HeldInt(double v) {
  // NaN is the only value unequal to itself and gives 0. Other values are rounded half away from
  // zero (2.5 to 3, -2.5 to -3) and held to ±4e9, so the cast to 64 bits is defined, before being
  // held to the int range.
  if (!(v == v)) return 0;
  return SaturateInt32(static_cast<std::int64_t>(std::clamp(std::round(v), -4e9, 4e9)));
}

}  // namespace

// m_notes refers to the document's own note list. The host may give no dialog, and every use of
// m_dialog checks it first.
CAnnotationTool::CAnnotationTool(IToolHost& h, CQznDoc* doc)
    : CEditTool(h, res::kCursorAdd), m_doc(doc), m_notes(doc->m_notes), m_dialog(h.CreateNoteDialog()) {
  RebuildMenu(res::kMenuNoteTool);
}

// Ends any drag, which clears the outline slot, and then the band slot too, since the tool can go
// away in the middle of an add drag.
CAnnotationTool::~CAnnotationTool() {
  EndDrag();
  host.Feedback().Clear(kSlotToolBand);
}

void CAnnotationTool::SetSubMode(int subMode, int cursor, const char* status) {
  m_subMode = subMode;
  cursorId = cursor;
  // A null status keeps the status text that is already shown.
  if (status) host.SetStatusText(status);
}

void CAnnotationTool::ShowFrame(const CNote& note) {
  // The corners are in image pixels; each one is mapped to client coordinates so that the outline
  // follows the note at any zoom or scroll.
  const std::array<POINT, 5> corners = RotatedRectCorners(note.m_rect, note.m_nAngle);
  std::vector<POINT> pts;
  pts.reserve(5);
  const CViewTransform& t = host.Transform();
  for (const POINT& c : corners) pts.push_back(POINT{t.ImageToClientX(c.x), t.ImageToClientY(c.y)});
  host.Feedback().Set(kSlotFrame, FeedbackShape::Polyline(std::move(pts)));
  host.RefreshFeedback();
}

// Can be called when no drag is active. It does not touch the add band slot.
void CAnnotationTool::EndDrag() {
  if (m_drag.active) m_drag.End();
  host.Feedback().Clear(kSlotFrame);
  m_current = nullptr;
}

void CAnnotationTool::OnLButtonDown(POINT p, unsigned) {
  // In add mode a press only starts the band; the note is made on release.
  if (m_subMode == kAdd) {
    m_drag.Begin(p.x, p.y, true, nullptr, &host);
    m_drag.ClipToClient();
    return;
  }
  const POINT ip = ClientToImagePixel(host, p);
  POSITION pos = nullptr;
  // FindNearest also fills pos, which RemoveAt needs in delete mode.
  CNote* note = m_notes.FindNearest(ip, pos);
  if (!note) {
    // The hint depends on the mode: move and rotate ask for a click inside a box, the others for a
    // click at a centre.
    host.MessageBox(m_subMode == kMove || m_subMode == kRotate ? kNoteClickInBox : kNoteClickCentre,
                    MB_OK | MB_ICONINFORMATION);
    return;
  }
  switch (m_subMode) {
    case kDelete:
      // The dialog lets go of the note first: it must never edit a note
      // that is gone.
      if (m_dialog) m_dialog->ReleaseNote(note);
      m_notes.RemoveAt(pos);
      m_notes.m_nModified = 1;
      host.Refresh();
      break;
    case kModify:
      if (m_dialog) m_dialog->SetNote(note);
      break;
    case kSetLayer:
      // The note takes the ID of the document's current layer.
      note->m_nID = static_cast<std::int16_t>(m_doc->m_layers.GetCurrentLayerID());
      m_notes.m_nModified = 1;
      break;
    case kMove:
    case kRotate:
      // Move and rotate keep the press state, and each move works from it, so rounding does not
      // pile up over many small moves.
      m_current = note;
      m_pressRect = note->m_rect;
      m_pressAngle = note->m_nAngle;
      m_turned = 0.0;
      m_pressImage = m_lastImage = ClientToImageF(host, p);
      m_drag.Begin(p.x, p.y, true, nullptr, &host);
      m_drag.ClipToClient();
      ShowFrame(*note);
      break;
    default: break;
  }
}

void CAnnotationTool::OnMouseMove(POINT p, unsigned) {
  if (!m_drag.active) return;
  m_drag.Move(p.x, p.y);
  if (m_subMode == kAdd) {
    host.Feedback().Set(kSlotToolBand,
                        FeedbackShape::Frame(Normalised(RECT{m_drag.start.x, m_drag.start.y, p.x, p.y})));
    host.RefreshFeedback();
  } else if (m_current) {
    const CFPoint ip = ClientToImageF(host, p);
    if (m_subMode == kMove) {
      // The whole drag since the press, rounded once: slow drags move the
      // note as far as fast ones.
      const int dx = HeldInt(static_cast<double>(ip.x) - m_pressImage.x);
      const int dy = HeldInt(static_cast<double>(ip.y) - m_pressImage.y);
      RECT r = m_pressRect;
      OffsetRect(r, dx, dy);
      m_current->m_rect = r;
    } else {
      // The note turns about its own centre. Rotating changes only m_nAngle and leaves the
      // rectangle alone, so this centre stays the same for the whole drag.
      const POINT c = m_current->Centre();
      const CFPoint centre(static_cast<float>(c.x), static_cast<float>(c.y));
      // The step's turn taken the short way round, summed unwrapped, and
      // the whole turn rounded once to whole degrees.
      double step = GetLineAngle(centre, m_lastImage) - GetLineAngle(centre, ip);
      while (step > std::numbers::pi) step -= 2.0 * std::numbers::pi;
      while (step < -std::numbers::pi) step += 2.0 * std::numbers::pi;
      // Example of the wrap: last angle 179° and now -179° give a raw step of 358°, which becomes
      // -2°, so crossing the seam does not spin the note a full turn.
      m_turned += step;
      const double angle = m_pressAngle + m_turned * 180.0 / std::numbers::pi;
      // Held to the int16 range before the cast, so a long spin cannot wrap the stored angle.
      m_current->m_nAngle = static_cast<std::int16_t>(std::clamp(HeldInt(angle), -32768, 32767));
    }
    // The next step is measured from here; m_pressImage stays at the press.
    m_lastImage = ip;
    m_notes.m_nModified = 1;
    ShowFrame(*m_current);
  }
  m_drag.Commit();
}

void CAnnotationTool::OnLButtonUp(POINT p, unsigned) {
  if (!m_drag.active) return;
  if (m_subMode == kAdd) {
    // The band runs from the press to the release point, in client pixels. It is mapped to image
    // pixels and then ordered.
    const RECT client{m_drag.start.x, m_drag.start.y, p.x, p.y};
    m_drag.End();
    host.Feedback().Clear(kSlotToolBand);
    host.RefreshFeedback();
    const RECT image = Normalised(host.Transform().ClientToImage(client));
    // A click with no drag gives a rectangle with no width or height, which is refused with a
    // hint.
    if (IsRectEmpty(image)) {
      host.MessageBox(kNoteDrawRectangle, MB_OK | MB_ICONINFORMATION);
      return;
    }
    // Without a dialog there is no text for the note, so nothing is added.
    if (!m_dialog) return;
    CNote* note = m_notes.AddNote(image, m_dialog->Text());
    if (!note) return;
    FitNoteToText(*note);
    note->m_nID = static_cast<std::int16_t>(m_doc->m_layers.GetCurrentLayerID());
    m_notes.m_nModified = 1;
    // The new note goes straight into the dialog for editing.
    m_dialog->SetNote(note);
    host.Refresh();
    return;
  }
  // Other modes: the release ends the move or rotate drag and drops the outline. Clicks in the
  // other modes never start a drag, so they stop at the active check.
  EndDrag();
  host.RefreshFeedback();
  host.Refresh();
}

// Losing the capture counts as a release at the last drag point, so a moved note stays where it
// was last drawn.
void CAnnotationTool::OnCaptureLost() { OnLButtonUp(m_drag.current, 0); }

void CAnnotationTool::FinishAndDrop() {
  // A pending add drag is finished as a release, so it may still add a note. EndDrag then clears
  // whatever the release left.
  if (m_drag.active) OnLButtonUp(m_drag.current, 0);
  EndDrag();
  // The dialog may hold a note that the command is about to change.
  if (m_dialog) m_dialog->SetNote(nullptr);
  host.RefreshFeedback();
}

bool CAnnotationTool::IsChecked(int id) const {
  switch (id) {
    case cmd::kNoteAdd: return m_subMode == kAdd;
    case cmd::kNoteDelete: return m_subMode == kDelete;
    case cmd::kNoteModify: return m_subMode == kModify;
    // Set layer shows as checked only while there are at least two layers, which is also when
    // IsItemEnabled allows it.
    case cmd::kNoteSetLayer: return m_subMode == kSetLayer && m_doc->m_layers.GetCount() >= 2;
    case cmd::kNoteMove: return m_subMode == kMove;
    case cmd::kNoteRotate: return m_subMode == kRotate;
    default: return false;
  }
}

bool CAnnotationTool::IsItemEnabled(int id) const {
  if (id == cmd::kNoteSetLayer) return m_doc->m_layers.GetCount() >= 2;
  return true;
}

void CAnnotationTool::UpdateMenu() { RebuildMenu(res::kMenuNoteTool); }

bool CAnnotationTool::OnCommand(int id) {
  using namespace cmd;
  switch (id) {
    case kNoteAdd: SetSubMode(kAdd, res::kCursorAdd, kNoteAddStatus); return true;
    case kNoteDelete: {
      SetSubMode(kDelete, res::kCursorDelete, kNoteDeleteStatus);
      // Picking delete while a rubber band is showing offers to delete the notes in it. The dialog
      // first lets go of each note whose rectangle meets the band.
      const RECT band = host.GetRubberBand();
      if (!IsRectEmpty(band) && host.MessageBox(kNoteAskDeleteInRect, MB_YESNO | MB_ICONQUESTION) == IDYES) {
        if (m_dialog)
          for (const CNote* n : m_notes) {
            RECT common;
            if (IntersectRect(common, n->m_rect, band)) m_dialog->ReleaseNote(n);
          }
        m_notes.DeleteInRect(band);
        host.Refresh();
      }
      return true;
    }
    case kNoteModify: SetSubMode(kModify, res::kCursorAdd, kNoteModifyStatus); return true;
    case kNoteSetLayer: SetSubMode(kSetLayer, res::kCursorPick, kNoteSetLayerStatus); return true;
    case kNoteMove: SetSubMode(kMove, res::kCursorMove, kNoteMoveStatus); return true;
    case kNoteRotate: SetSubMode(kRotate, res::kCursorMove, kNoteRotateStatus); return true;
    default: return false;
  }
}

}  // namespace qzn
