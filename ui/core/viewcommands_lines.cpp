// The line commands of the Edit and Vector menus: deleting, numbering and
// counting lines, decimal IDs, crossing marks, splitting a layer at its
// crossings, text blocks, OCR and the notes' numbers.
#include "model/helpers.h"
#include "platform/textfile.h"
#include "model/polygonbuilder.h"
#include "resources/commands.h"
#include "resources/messages_viewcommands.h"
#include "ui/core/viewcommands_common.h"

namespace qzn::vc {

namespace {

namespace text = res::text;
// The flags for a Yes/No confirmation with a question icon; the commands below that use it go on
// only when the answer is IDYES.
constexpr unsigned kQuestion = MB_YESNO | MB_ICONQUESTION;

// Commands that change lines or the data taken from them are disabled while the line edit mode is
// active.
bool NotEditingLines(const CQznView& v) { return !InMode(v, EditMode::kLineEdit); }
bool LinesNotEditing(const CQznView& v) { return HasLines(v) && NotEditingLines(v); }
bool CrossMarksNotEditing(const CQznView& v) { return HasCrossMarks(v) && NotEditingLines(v); }
// Every one of the four conditions must hold before the recognition command is enabled.
bool CanRecognizeText(const CQznView& v) { return HasImage(v) && HasBlocks(v) && HasChars(v) && NotEditingLines(v); }
bool CanSplitTextLines(const CQznView& v) { return LinesNotEditing(v) && HasBlocks(v); }
bool CanApplyNotesToLines(const CQznView& v) { return LinesNotEditing(v) && HasNotes(v); }
bool CanApplyNotesToPoints(const CQznView& v) { return HasNotes(v) && HasPoints(v); }
// Used in the third slot of the decimal-ID command's row, the only row in the table where that
// slot is set; it is true while the document's flag is non-zero.
bool DecimalIds(const CQznView& v) { return HasDoc(v) && v.Document()->m_nDecimalIDs != 0; }

void DeleteAllLines(CQznView& v) {
  // Any answer other than OK, including Cancel or closing the box, leaves the lines untouched.
  if (AfxMessageBox(text::kAskDeleteAllLines, MB_OKCANCEL | MB_ICONQUESTION) != IDOK) return;
  SettleTools(v);
  CChainList& lines = Doc(v).m_lines;
  lines.DeleteAll();
  // The empty list is flagged as changed so that the deletion counts as unsaved work.
  lines.m_nModified = 1;  // the deletion is unsaved work
  v.Refresh();
}

void LineStatistics(CQznView& v) {
  int mean = 0;
  // GetStatistics returns the number of lines and writes the mean into the reference, so both
  // figures come from one call.
  const int count = Doc(v).m_lines.GetStatistics(mean);
  AfxMessageBox(FormatC(text::kLineCountFormat, static_cast<long>(count)) + FormatC(text::kMeanNodesFormat, mean),
                MB_OK | MB_ICONINFORMATION);
}

void ToggleDecimalIds(CQznView& v) {
  CQznDoc& d = Doc(v);
  // The flag flips between 0 and 1, and any non-zero value becomes 0.
  d.m_nDecimalIDs = d.m_nDecimalIDs ? 0 : 1;
  // The view repaints only when line or point IDs are drawn, because the flag changes nothing else
  // on screen.
  if (v.flags.lineIds || v.flags.pointIds) v.Refresh();
}

void DetectCrossMarks(CQznView& v) {
  const RECT band = v.rubberBand;
  // Detection needs a rubber band drawn around one crossing; with none, the user is told to draw
  // one and nothing runs.
  if (IsRectEmpty(band)) {
    AfxMessageBox(text::kDrawRectAroundCrossing, MB_OK);
    return;
  }
  CQznDoc& d = Doc(v);
  {
    CWaitCapture wait;
    // Only the band's width and height are passed, not its position.
    d.DetectCrossMarks(RectWidth(band), RectHeight(band));
  }
  // The cross-mark display is switched on only when marks were found; otherwise it keeps its
  // previous setting.
  if (!d.m_crossMarks.IsEmpty()) v.flags.crossMarks = true;
  v.Refresh();
}

void ShrinkCrossMarks(CQznView& v) {
  const RECT band = v.rubberBand;
  // An empty band asks about all crossings; the band is passed to ShrinkCrossMarks either way.
  const char* question = IsRectEmpty(band) ? text::kAskShrinkAllCrossings : text::kAskShrinkCrossingsInArea;
  if (AfxMessageBox(question, kQuestion) != IDYES) return;
  SettleTools(v);
  int ok = 0;
  {
    CWaitCapture wait;
    ok = Doc(v).ShrinkCrossMarks(band);
  }
  // The view repaints only when the document reports success.
  if (ok) v.Refresh();
}

void RemoveCrossMarks(CQznView& v) {
  if (AfxMessageBox(text::kAskRemoveCrossMarks, kQuestion) != IDYES) return;
  CBoxList& marks = Doc(v).m_crossMarks;
  marks.RemoveAll();
  marks.m_nModified = 1;
  // The display flag is cleared together with the list, so no empty overlay stays switched on.
  v.flags.crossMarks = false;
  v.Refresh();
}

// The lines of the current layer cut where they cross each other, on the
// layer with its colour, style and width.
void SplitLayerAtCrossings(CQznView& v) {
  CQznDoc& d = Doc(v);
  const CLayer* layer = d.m_layers.GetCurrentLayer();
  // With no current layer the split works on ID 0 with the colour of layer 0, pen style 0 and
  // width 1.
  const int id = layer ? layer->m_nID : 0;
  const COLORREF colour = layer ? layer->m_color : d.m_layers.GetLayerColor(0);
  const int style = layer ? layer->m_nPenStyle : 0;
  const int width = layer ? layer->m_nWidth : 1;
  SettleTools(v);
  CWaitCapture wait;
  CObList moved;
  // The layer's chains leave the document's line list here, and both loops below put the results
  // back.
  d.m_lines.MoveLayerTo(id, &moved);
  CChainList input, output;
  // Each moved chain is adopted one by one into the builder's input list.
  for (POSITION pos = moved.GetHeadPosition(); pos;) input.Adopt(static_cast<CChain*>(moved.GetNext(pos)));
  CPolygonBuilder builder(&input, &output, 10, 1, id);
  builder.SplitAtIntersections();
  output.RecalcBounds();
  // Every new chain gets the layer's ID, colour and style here; width is not among these, so it is
  // set in the loop below.
  output.SetAttributes(id, colour, style, RECT{});
  for (CChain* c : output) c->m_nWidth = width;
  d.m_lines.AdoptAll(output);
  d.m_lines.AdoptAll(input);  // whatever the builder left behind stays a line
  // The list is marked changed even when the builder split nothing.
  d.m_lines.m_nModified = 1;
  v.Refresh();
}

void DetectTextBlocks(CQznView& v) {
  const RECT band = v.rubberBand;
  if (IsRectEmpty(band)) {
    AfxMessageBox(text::kDrawRectAroundCharacter, MB_OK | MB_ICONINFORMATION);
    return;
  }
  int ok = 0;
  {
    CWaitCapture wait;
    ok = Doc(v).DetectTextBlocks(RectWidth(band), RectHeight(band));
  }
  if (!ok) return;
  // The band is cleared only after a successful detection; on failure it stays, so the user can
  // adjust it and try again.
  v.SetRubberBand(RECT{});
  v.flags.textBlocks = true;
  v.Refresh();
}

void RecognizeText(CQznView& v) {
  int ok = 0;
  {
    CWaitCapture wait;
    ok = Doc(v).RecognizeText();
  }
  // On failure nothing is switched on and the view is not repainted.
  if (!ok) return;
  v.flags.annotations = true;
  v.Refresh();
}

void SplitTextLines(CQznView& v) {
  if (AfxMessageBox(text::kAskSplitTextLines, kQuestion) != IDYES) return;
  SettleTools(v);
  CQznDoc& d = Doc(v);
  if (!d.SplitTextLines()) return;
  // On success the layer bar is updated as well as the view.
  UpdateLayerBar(&d);
  v.Refresh();
}

void ApplyNotesToLines(CQznView& v) {
  CQznDoc& d = Doc(v);
  SettleTools(v);
  CWaitCapture wait;
  d.m_lines.ApplyNotesAsIDs(&d.m_notes);
  // The line list is marked changed whether or not any ID was taken from the notes.
  d.m_lines.m_nModified = 1;
  v.Refresh();
}

void ApplyNotesToPoints(CQznView& v) {
  CQznDoc& d = Doc(v);
  SettleTools(v);
  // Unlike the line command above, this one sets no modified flag on the point list.
  d.m_points.ValuesFromNotes(d.m_notes);
  v.Refresh();
}

// Each row holds a command ID, its enable test, an optional check test (null in every row but one)
// and its handler.
constexpr ViewCommand kCommands[] = {
    {cmd::kEditDeleteLines, LinesNotEditing, nullptr, DeleteAllLines},
    {cmd::kVectorLineStatistics, HasLines, nullptr, LineStatistics},
    {cmd::kVectorDecimalIds, HasDoc, DecimalIds, ToggleDecimalIds},
    {cmd::kVectorDetectCrossMarks, HasLines, nullptr, DetectCrossMarks},
    {cmd::kVectorShrinkCrossMarks, CrossMarksNotEditing, nullptr, ShrinkCrossMarks},
    {cmd::kVectorRemoveCrossMarks, CrossMarksNotEditing, nullptr, RemoveCrossMarks},
    {cmd::kVectorSplitLayerAtCrossings, LinesNotEditing, nullptr, SplitLayerAtCrossings},
    {cmd::kVectorDetectTextBlocks, LinesNotEditing, nullptr, DetectTextBlocks},
    {cmd::kVectorRecognizeText, CanRecognizeText, nullptr, EightBitOnly<RecognizeText>},
    {cmd::kVectorSplitTextLines, CanSplitTextLines, nullptr, SplitTextLines},
    {cmd::kVectorNotesToLines, CanApplyNotesToLines, nullptr, ApplyNotesToLines},
    {cmd::kVectorNotesToPoints, CanApplyNotesToPoints, nullptr, ApplyNotesToPoints},
};

}  // namespace

// The table has static storage, so the returned span stays valid for the whole run.
std::span<const ViewCommand> LineCommands() { return kCommands; }

}  // namespace qzn::vc
