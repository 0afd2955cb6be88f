/*
 * Dialog models for ID display colours, ID values and the text of a note. CIDColorDlg edits its
 * own list of colour ranges one range at a time. index picks the range, ShowRange loads that range
 * into the fields (and the controls, once they exist), and StoreRange validates the boxes and
 * writes them back. Next, Previous, Add, Save As and OK all store first, so the edits to the
 * current range are kept. CNoteDlg is a modeless box tied to a view: SetNote picks the note, and
 * Apply writes the text, refits the note, marks the notes modified and releases the note.
 */
#include "ui/core/iddlgs.h"

#include <climits>

#include "app/qzndoc.h"
#include "model/helpers.h"
#include "model/note.h"
#include "platform/host.h"
#include "resources/messages_imagedlgs.h"
#include "ui/core/toolhost.h"

namespace qzn {

// ---- ID display colours -------------------------------------------------------------

CIDColorDlg::CIDColorDlg(const CIDColorList& source, std::string* filePath) : m_path(filePath) {
  ranges.Copy(source);
  // At least one range is always there to show and store into.
  if (ranges.IsEmpty()) ranges.AddNew();
  // count is a cached copy of the list length and is set again after every add or load.
  count = static_cast<int>(ranges.GetCount());
  index = 0;
  // No controls exist yet, so only the fields are filled; OnInitDialog and the data exchange put
  // them on screen.
  ShowRange(nullptr);
}

CIDColor& CIDColorDlg::Current() {
  std::int64_t i = 0;
  for (CIDColor* r : ranges)
    if (i++ == index) return *r;
  // An index past the end of the list falls back to the first range.
  return *ranges.GetHead();
}

void CIDColorDlg::ShowRange(IDialogControls* c) {
  const CIDColor& r = Current();
  red = GetRValue(r.m_color);
  green = GetGValue(r.m_color);
  blue = GetBValue(r.m_color);
  low = r.m_nLow;
  high = r.m_nHigh;
  if (!c) return;
  c->SetText(kLow, std::to_string(low));
  c->SetText(kHigh, std::to_string(high));
  c->SetText(kIndex, std::to_string(index + 1));
  c->SetText(kCount, std::to_string(count));
  c->SetSwatch(kSwatch, RGB(red, green, blue));
}

bool CIDColorDlg::StoreRange(IDialogControls& c) {
  if (!UpdateData(c, true)) return false;
  CIDColor& r = Current();
  r.m_color = RGB(red, green, blue);
  r.m_nLow = low;
  r.m_nHigh = high;
  return true;
}

void CIDColorDlg::DoDataExchange(CDataExchange& dx) {
  DDX_Text(dx, kLow, low);
  // Limits run from -INT_MAX to INT_MAX, so INT_MIN is refused.
  DDV_MinMaxInt(dx, low, -INT_MAX, INT_MAX);
  DDX_Text(dx, kHigh, high);
  DDV_MinMaxInt(dx, high, -INT_MAX, INT_MAX);
  // Position and count are shown only and never read back; the position is 1-based, so index 0 of
  // 3 shows "1" and "3".
  dx.controls.SetText(kIndex, std::to_string(index + 1));
  dx.controls.SetText(kCount, std::to_string(count));
}

// The swatch is not part of the data exchange, so it is drawn here from the colour the constructor
// loaded.
void CIDColorDlg::OnInitDialog(IDialogControls& c) { c.SetSwatch(kSwatch, RGB(red, green, blue)); }

void CIDColorDlg::OnClicked(int id, IDialogControls& c) {
  switch (id) {
    case kDefine: {
      // The typed limits are read in first; if they fail validation, no colour picker opens.
      if (!UpdateData(c, true)) return;
      const COLORREF now = RGB(red, green, blue);
      COLORREF chosen = now;
      // The current colour is the picker's start; cancelling changes nothing.
      if (!c.ChooseColor(&now, chosen)) return;
      red = GetRValue(chosen);
      green = GetGValue(chosen);
      blue = GetBValue(chosen);
      c.SetSwatch(kSwatch, chosen);  // the range takes it at the next store
      return;
    }
    case kNext:
    case kPrevious: {
      // At index 0 of 3, Previous gives -1 and is ignored, while Next gives 1.
      const int to = index + (id == kNext ? 1 : -1);
      if (to < 0 || to >= count) return;
      // If the current range fails validation, the dialog stays on it and the move is dropped.
      if (!StoreRange(c)) return;
      index = to;
      ShowRange(&c);
      return;
    }
    case kAdd: {
      if (!StoreRange(c)) return;
      if (!ranges.AddNew()) {
        AfxMessageBox(res::text::kOutOfMemory, MB_OK | MB_ICONSTOP);
        return;
      }
      count = static_cast<int>(ranges.GetCount());
      // The new range becomes the last one and the current one.
      index = count - 1;
      ShowRange(&c);
      return;
    }
    case kOpen: return Open(c);
    case kSaveAs: return SaveAs(c);
    default: return;
  }
}

void CIDColorDlg::Open(IDialogControls& c) {
  FileDialogRequest request;
  request.kind = FileDialogKind::open;
  request.defaultExtension = "clr";
  request.fileName = "*.clr";
  request.flags = OFN_HIDEREADONLY;
  request.filter = res::text::kColorFileFilter;
  const std::string path = AskFilePath(request);
  if (path.empty()) return;
  // Read into a table of its own: a file that cannot be read leaves the
  // dialog's ranges as they were.
  CIDColorList loaded;
  if (!loaded.LoadText(path)) {
    AfxMessageBox(res::text::kColorFileOpenError, MB_OK | MB_ICONEXCLAMATION);
    return;
  }
  ranges.Copy(loaded);
  // A file with no ranges still leaves one range to show.
  if (ranges.IsEmpty()) ranges.AddNew();
  // The path is remembered as the default name for Save As.
  if (m_path) *m_path = path;
  count = static_cast<int>(ranges.GetCount());
  index = 0;
  ShowRange(&c);
}

void CIDColorDlg::SaveAs(IDialogControls& c) {
  if (!StoreRange(c)) return;
  FileDialogRequest request;
  request.kind = FileDialogKind::save;
  request.defaultExtension = "clr";
  // The name offered is the last path opened or saved, else ".clr".
  request.fileName = m_path && !m_path->empty() ? *m_path : std::string(".clr");
  request.flags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT;
  request.filter = res::text::kColorFileFilter;
  const std::string path = AskFilePath(request);
  if (path.empty()) return;
  if (!ranges.SaveText(path)) {
    AfxMessageBox(res::text::kColorFileSaveError, MB_OK | MB_ICONEXCLAMATION);
    return;
  }
  // The path is remembered only after a successful write.
  if (m_path) *m_path = path;
}

// OK returns false when the current range's boxes fail validation.
bool CIDColorDlg::OnOK(IDialogControls& c) { return StoreRange(c); }

// ---- ID values ------------------------------------------------------------------------

void CCurrentIDDlg::DoDataExchange(CDataExchange& dx) {
  DDX_Check(dx, kAutoIncrement, autoIncrement);
  DDX_Text(dx, kCurrent, currentId);
  DDX_Text(dx, kIncrement, increment);
}

void CIDRangeDlg::DoDataExchange(CDataExchange& dx) {
  DDX_Text(dx, kStart, startId);
  DDX_Text(dx, kIncrement, increment);
  DDX_Check(dx, kUnlabelledOnly, unlabelledOnly);
}

void CConvertIDDlg::DoDataExchange(CDataExchange& dx) {
  DDX_Check(dx, kLines, lines);
  DDX_Check(dx, kPoints, points);
  DDX_Text(dx, kOffset, offset);
  DDX_Text(dx, kScale, scale);
}

void CContourValueDlg::DoDataExchange(CDataExchange& dx) {
  DDX_Text(dx, kCount, countText);
  DDX_Text(dx, kIncrement, increment);
  DDX_Text(dx, kStart, start);
}

// ---- notes ----------------------------------------------------------------------------

CNoteDlg::CNoteDlg(IToolHost& view) : m_view(view) {
  // With no dialog runner, m_window stays empty and the text lives only in the field, which Text()
  // then returns.
  if (IDialogRunner* runner = GetDialogRunner()) m_window = runner->CreateModeless(*this);
}

CNoteDlg::~CNoteDlg() { m_window.reset(); }

void CNoteDlg::DoDataExchange(CDataExchange& dx) { DDX_Text(dx, kText, text); }

void CNoteDlg::SetNote(CNote* note) {
  m_note = note;
  if (!note) return;
  text = OneLineText(note->m_strText);
  if (m_window) {
    m_window->Controls().SetText(kText, text);
    m_window->Controls().SetFocus(kText);
  }
}

void CNoteDlg::ReleaseNote() {
  m_note = nullptr;
  text.clear();
  if (m_window) m_window->Controls().SetText(kText, text);
}

void CNoteDlg::ReleaseNote(const CNote* note) {
  // A null note, or a note other than the one being edited, leaves the dialog as it is.
  if (note && note == m_note) ReleaseNote();
}

std::string CNoteDlg::Text() const { return m_window ? m_window->Controls().GetText(kText) : text; }

void CNoteDlg::OnClicked(int id, IDialogControls& c) {
  if (id != kApply) return;
  if (!UpdateData(c, true)) return;
  Apply();
}

void CNoteDlg::Apply() {
  if (!m_note) {
    AfxMessageBox(res::text::kDrawOrPickTextBox, MB_OK | MB_ICONINFORMATION);
    return;
  }
  // A note is one line of text: a line break pasted into the box becomes
  // the blank the exports write for it, so the note is drawn, saved and
  // exported alike.
  m_note->m_strText = OneLineText(text);
  // The text fills its box: the box takes the length the text runs at its
  // height, so typed letters keep their shape.
  FitNoteToText(*m_note);
  // The notes are marked modified only when the view has a document.
  if (CQznDoc* doc = m_view.Document()) doc->m_notes.m_nModified = 1;
  if (m_window) m_window->FocusOwner();
  m_view.Refresh();
  // After Apply no note is held, so another Apply without SetNote shows the draw-or-pick message.
  ReleaseNote();
}

}  // namespace qzn
