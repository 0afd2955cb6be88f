// Annotations: free text placed on the map, each a rectangle in image pixels,
// a single-line text, a layer ID and an angle in degrees (counter-clockwise
// on the map). The document keeps one list for shown and one for hidden
// layers; the list carries the text colour, an optional font and the name of
// the last annotation file.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "model/logfont.h"
#include "model/maptransform.h"
#include "model/ownedlist.h"
#include "model/ptrlist.h"
#include "platform/archive.h"
#include "platform/typeface.h"
#include "platform/wintypes.h"

namespace qzn {

class CBoxList;
class CCanvas;
class CCharList;
class CLayerList;
class CQznDoc;
class CTextFileWriter;
class CViewTransform;

class CNote : public CObject {
  QZN_DECLARE_SERIAL(CNote)

 public:
  RECT m_rect{};
  std::string m_strText;
  std::int16_t m_nID = 0;
  std::int16_t m_nAngle = 0;
  // How the CAD label the note came from was placed, to write it back the
  // same way: DXF's horizontal justification (group 72: 0 left, 1 centre,
  // 2 right, 3 aligned, 4 middle, 5 fit), vertical justification (73: 0
  // baseline, 1 bottom, 2 middle, 3 top) and the mirrors its box was made
  // from (71: 2 backward, 4 upside down; both: turned half round). All 0
  // for a note placed otherwise. The project stores them after the lists
  // (docs/project-file.md); the stored note record has no room for them.
  std::uint8_t m_nAlignH = 0;
  std::uint8_t m_nAlignV = 0;
  std::uint8_t m_nMirror = 0;

  CNote() = default;
  CNote(const RECT& rc, const std::string& text) : m_rect(rc), m_strText(text) {}
  ~CNote() override = default;

  // The rectangle's centre in integer halves.
  POINT Centre() const { return POINT{(m_rect.left + m_rect.right) / 2, (m_rect.top + m_rect.bottom) / 2}; }

  // 16 raw rectangle bytes, the text, one 32-bit word: ID low, angle high.
  void Serialize(CArchive& ar) override;
};

// A note is its rectangle turned by -angle about the rectangle's centre
// (screen y points down, so a positive angle turns counter-clockwise on the
// screen and on a map whose y points up). The corners of the turned
// rectangle, rounded to whole pixels: its top-left corner, where the text of
// a list with a chosen font starts, and its outline drawn with the current
// pen.
POINT RotatedTextOrigin(const RECT& rc, int angle);
void DrawRotatedRect(CCanvas& dc, const RECT& rc, int angle);
// The outline's corners, the first repeated at the end.
std::array<POINT, 5> RotatedRectCorners(const RECT& rc, int angle);

// Where a note's text stands: its baseline is the turned rectangle's bottom
// edge, starting at the turned bottom-left corner and running along the
// angle, and the text reaches up to the top edge. This is the insertion
// point a DXF TEXT is written and read with. Exact, not rounded.
void NoteBaselineStart(const RECT& rc, int angle, double& x, double& y);

// The box a note's text fills (the typeface's capitals as high as the
// rectangle, its advance as long): the rectangle turned about its centre,
// in the same pixels as the rectangle.
CTextBox NoteTextBox(const RECT& rc, int angle);

// How far a text of that height (its capitals) runs in the typeface that
// draws it (CTypeface).
double TextWidth(const std::string& utf8, double height);

// The rectangle of a label whose baseline starts at (x, y), turned by
// angle, `height` pixels high and `width` long, placed so that its turned
// bottom-left corner lies on (x, y) within half a pixel either way. Held to
// the int range. A label justified otherwise names the point of its box
// that lies on (x, y): a part `along` of the box's width from the baseline's
// start, a part `up` of its height up from the baseline (0.5, 0.5 its
// middle; 1, 0 the baseline's end; a negative part below the baseline).
RECT LabelRect(double x, double y, double height, double width, int angle, double along = 0.0, double up = 0.0);

// The point of a note's box its justification names, as parts of its width
// along the baseline and of its height up from it (LabelRect), in the box's
// own reading direction (a note made from a mirrored label names the mirror
// of the label's point): left, centre, right; baseline, the typeface's
// descent below it for bottom, the middle of the capitals, the top; the
// middle of the small letters for DXF's "middle".
void NoteJustifiedPoint(const CNote& note, double& along, double& up);
// The same for a label's justification (DXF's groups 72 and 73) and mirrors
// (group 71's flags 2 and 4).
void JustifiedPoint(int alignH, int alignV, int mirror, double& along, double& up);

// Makes the note's rectangle as long as its text runs at the rectangle's
// height, the point its justification names (the baseline's start for a
// plain note) where it was. A note typed into a box of any width keeps its
// letters' shape. A note without text keeps its box.
void FitNoteToText(CNote& note);

// The box of a text placed at (x, y) where no window measures it: 5 pixels
// a byte of the text as stored (10 for a Chinese character), 20 high; the
// right and bottom held to the int range.
RECT TextBoxAt(int x, int y, const std::string& text);

// The integer a text begins with (blanks, an optional sign, digits), as the
// values of points and lines are read from annotations. False when there is
// none; values beyond the int range saturate.
bool LeadingInt(const std::string& text, int& value);

// A DXF TEXT entity for a note, in the export's coordinates: its insertion
// point (the start of the text's own baseline), the alignment point of a
// justified text (the point its justification names; the baseline's end
// for an aligned or fitted one, whose two points swap when it is backward:
// its letters run from the alignment point back), height, rotation (degrees,
// counter-clockwise in the file's coordinates, in [0, 360)) and the groups
// 71, 72 and 73 the note keeps.
struct DxfTextPlacement {
  double x = 0.0, y = 0.0;
  double alignX = 0.0, alignY = 0.0;
  double height = 0.0, rotation = 0.0;
  int mirror = 0, alignH = 0, alignV = 0;
  bool Justified() const { return alignH != 0 || alignV != 0; }
};
// Through the export's map transform; false when a point cannot be mapped.
bool NoteTextPlacement(const CNote& note, const qzn::MapTransform& map, DxfTextPlacement& text);

class CNoteList : public CObject, public COwningList<CNote> {
  QZN_DECLARE_SERIAL(CNoteList)

 public:
  static constexpr const char* kFileHeader = "QZN 注释文件";

  COLORREF m_textColor = RGB(0, 0, 255);
  int m_nModified = 0;
  std::string m_strFileName;
  std::unique_ptr<LOGFONT> m_pFont;

  CNoteList() = default;
  ~CNoteList() override;

  CNote* AddNote(const RECT& rc, const std::string& text);  // ID 0, angle 0; null out of memory
  CNote* AppendCopy(const CNote& note);
  RECT RemoveAt(POSITION pos);  // deletes the note; empty rectangle for a null position
  void DeleteAll();             // deletes every note, clears modified
  // Nearest rectangle centre, the first of equals; null when empty.
  CNote* FindNearest(POINT p, POSITION& pos) const;
  void DeleteInRect(const RECT& rc);
  void ChangeLayer(int from, int to, int copy);
  void FlipVertical(const RECT& extent);
  void FlipHorizontal(const RECT& extent);
  void SwapXY();
  BOOL IsLayerEmpty(int id) const;
  void SetLayerInRect(int id, const RECT& rc);
  // (corner - offset) x scale, worked out in double; modified untouched.
  void ScaleAll(double offsetX, double offsetY, double scaleX, double scaleY);

  // Every note is drawn turned by its angle. Without a chosen font its text
  // fills the turned rectangle (NoteTextBox): it stands on the bottom edge
  // (NoteBaselineStart), its capitals as high as the rectangle, its advance
  // as long; with the list's font it is drawn at that font's size from the
  // turned top-left corner. Printing and rendering into an image draw as
  // the view does, the font's size scaled with the picture. Drawing never
  // changes the list's font: rotation goes into a copy.
  int Draw(CCanvas& dc, const CViewTransform& view, const RECT& clip, int frames) const;
  int DrawPrint(CCanvas& dc, const CViewTransform& view, float scaleX, float scaleY, int offsetX, int offsetY) const;
  int DrawToBitmap(CCanvas& dc, float scaleX, float scaleY, int offsetX, int offsetY) const;

  // The ".nts" file.
  int SaveFile(const std::string& path);
  int LoadFile(const std::string& path);
  // Lines "x y word" in map units, placed through c0 x + c1 y + c3 x y + c4
  // per axis (c2 unused), five coefficients each.
  int ImportText(const std::string& path, const double* cx, const double* cy);

  // DXF TEXT entities and SDL text records through the export's map
  // transform (the export writes what frames them). A TEXT is placed as
  // NoteTextPlacement gives it: a plain note starts at its baseline
  // (NoteBaselineStart), as high as the rectangle's turned left edge maps
  // to, its rotation the direction its baseline maps to; a justified one
  // has its justification and alignment point, a mirrored one its flags. 0,
  // having written nothing of the failing note, when a point cannot be
  // mapped.
  int WriteDxf(CTextFileWriter& file, const qzn::MapTransform& map, const CLayerList& layers) const;
  int WriteSdl(CTextFileWriter& file, const qzn::MapTransform& map = {}) const;

  // OCR: every chain of text blocks whose first glyph is recognised with the
  // signatures becomes a note on the current layer (lives with the
  // recognition, in the application library). The number of notes.
  int RecognizeTextBoxes(CQznDoc* doc, CBoxList* boxes, CCharList* chars);

  // Object list form (count, tagged notes; loading appends), text colour,
  // file name, font word 60 or 0 and the font record.
  void Serialize(CArchive& ar) override;
  // The notes' justifications and mirrors, which the note record has no
  // room for: the note count (uint32), then a 32-bit word a note, group 72
  // in its low byte, 73 in the next, 71 in the third. Loading sets the
  // notes the list holds, which must be as many; a count that differs or a
  // value outside DXF's ranges is damage.
  void SerializePlacements(CArchive& ar);
};

}  // namespace qzn
