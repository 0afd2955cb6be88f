// Annotations: the note record, the list operations, rotated drawing, the
// stored layout, the ".nts" file, the import of positioned words and the
// DXF and SDL writers.
#include "model/note.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <climits>
#include <cmath>
#include <new>
#include <numbers>
#include <vector>

#include "model/chain_internal.h"
#include "model/dxftext.h"
#include "model/helpers.h"
#include "model/layer.h"
#include "model/lostcharacters.h"
#include "model/ownedlist.h"
#include "model/sidefile.h"
#include "model/viewtransform.h"
#include "platform/canvas.h"
#include "platform/host.h"
#include "platform/textfile.h"
#include "resources/messages_model.h"

namespace qzn {

QZN_IMPLEMENT_SERIAL(CNote, CObject, 1)
QZN_IMPLEMENT_SERIAL(CNoteList, CObject, 1)

void CNote::Serialize(CArchive& ar) {
  if (ar.IsStoring()) {
    ar << m_rect.left << m_rect.top << m_rect.right << m_rect.bottom;
    ar.WriteString(m_strText);
    ar << static_cast<std::uint32_t>(static_cast<std::uint16_t>(m_nID) |
                                     (static_cast<std::uint32_t>(static_cast<std::uint16_t>(m_nAngle)) << 16));
  } else {
    RECT r;
    ar >> r.left >> r.top >> r.right >> r.bottom;
    std::string text = ar.ReadString();
    std::uint32_t word = 0;
    ar >> word;
    m_rect = r;
    m_strText = std::move(text);
    m_nID = static_cast<std::int16_t>(word & 0xFFFF);
    m_nAngle = static_cast<std::int16_t>(word >> 16);
  }
}

// ---------------------------------------------------------------------------
// Rotation

namespace {
constexpr double kRadiansADegree = std::numbers::pi / 180.0;

// The nearest whole pixel, held to the int range.
int NearestPixel(double v) { return TruncInt(std::floor(v + 0.5)); }

// A note's turn: by -angle about the rectangle's centre, in double (the
// rectangle may span the whole int range).
struct Rotation {
  double cosA, sinA, cx, cy;
  Rotation(const RECT& rc, int angle) {
    const double theta = -angle * kRadiansADegree;
    cosA = std::cos(theta);
    sinA = std::sin(theta);
    cx = (static_cast<double>(rc.left) + rc.right) / 2.0;
    cy = (static_cast<double>(rc.top) + rc.bottom) / 2.0;
  }
  void Map(double x, double y, double& X, double& Y) const {
    const double dx = x - cx, dy = y - cy;
    X = dx * cosA - dy * sinA + cx;
    Y = dx * sinA + dy * cosA + cy;
  }
  POINT Map(int x, int y) const {
    double X = 0.0, Y = 0.0;
    Map(static_cast<double>(x), static_cast<double>(y), X, Y);
    return POINT{NearestPixel(X), NearestPixel(Y)};
  }
};
}  // namespace

POINT RotatedTextOrigin(const RECT& rc, int angle) { return Rotation(rc, angle).Map(rc.left, rc.top); }

std::array<POINT, 5> RotatedRectCorners(const RECT& rc, int angle) {
  const Rotation rot(rc, angle);
  return {rot.Map(rc.left, rc.top), rot.Map(rc.right, rc.top), rot.Map(rc.right, rc.bottom),
          rot.Map(rc.left, rc.bottom), rot.Map(rc.left, rc.top)};
}

void DrawRotatedRect(CCanvas& dc, const RECT& rc, int angle) {
  const std::array<POINT, 5> corners = RotatedRectCorners(rc, angle);
  dc.MoveTo(corners[0].x, corners[0].y);
  for (int i = 1; i < 5; ++i) dc.LineTo(corners[i].x, corners[i].y);
}

void NoteBaselineStart(const RECT& rc, int angle, double& x, double& y) {
  Rotation(rc, angle).Map(static_cast<double>(rc.left), static_cast<double>(rc.bottom), x, y);
}

CTextBox NoteTextBox(const RECT& rc, int angle) {
  const Rotation rot(rc, angle);
  CTextBox box;
  double ex = 0.0, ey = 0.0, tx = 0.0, ty = 0.0;
  rot.Map(static_cast<double>(rc.left), static_cast<double>(rc.bottom), box.x, box.y);
  rot.Map(static_cast<double>(rc.right), static_cast<double>(rc.bottom), ex, ey);
  rot.Map(static_cast<double>(rc.left), static_cast<double>(rc.top), tx, ty);
  box.ax = ex - box.x, box.ay = ey - box.y;
  box.ux = tx - box.x, box.uy = ty - box.y;
  return box;
}

double TextWidth(const std::string& utf8, double height) { return CTypeface::Shared().Advance(utf8) * height; }

RECT LabelRect(double x, double y, double height, double width, int angle, double along, double up) {
  const int h = std::max(1, NearestPixel(height));
  const int w = std::max(0, NearestPixel(width));
  // The centre from which the named point (the bottom-left corner unless
  // told otherwise), turned, lands on (x, y).
  const double theta = -angle * kRadiansADegree, c = std::cos(theta), s = std::sin(theta);
  const double dx = (along - 0.5) * w, dy = (0.5 - up) * h;
  const double cx = x - (dx * c - dy * s), cy = y - (dx * s + dy * c);
  const int left = NearestPixel(cx - w / 2.0), top = NearestPixel(cy - h / 2.0);
  return RECT{left, top, SaturatedSum(left, w), SaturatedSum(top, h)};
}

void NoteJustifiedPoint(const CNote& note, double& along, double& up) {
  JustifiedPoint(note.m_nAlignH, note.m_nAlignV, note.m_nMirror, along, up);
}

void JustifiedPoint(int alignH, int alignV, int mirror, double& along, double& up) {
  const TypefaceMetrics m = CTypeface::Shared().Metrics();
  switch (alignH) {
    case 1:
    case 4: along = 0.5; break;
    case 2: along = 1.0; break;
    default: along = 0.0; break;
  }
  switch (alignV) {
    case 1: up = -m.descent; break;
    case 2: up = 0.5; break;
    case 3: up = 1.0; break;
    default: up = alignH == 4 ? m.xHeight / 2.0 : 0.0; break;
  }
  // The box of a mirrored label reads the other way along (backward) or up
  // (upside down) than the label did.
  if ((mirror & 6) == 2) along = 1.0 - along;
  if ((mirror & 6) == 4) up = 1.0 - up;
}

void FitNoteToText(CNote& note) {
  if (note.m_strText.empty()) return;
  RECT& r = note.m_rect;
  NormalizeRect(r);
  const double h = static_cast<double>(r.bottom) - r.top;
  double along = 0.0, up = 0.0;
  NoteJustifiedPoint(note, along, up);
  const CTextBox box = NoteTextBox(r, note.m_nAngle);
  const double x = box.x + along * box.ax + up * box.ux, y = box.y + along * box.ay + up * box.uy;
  r = LabelRect(x, y, h, TextWidth(note.m_strText, h), note.m_nAngle, along, up);
}

bool LeadingInt(const std::string& text, int& value) {
  std::size_t i = 0;
  while (i < text.size() && IsBlank(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  if (i >= text.size() || !std::isdigit(static_cast<unsigned char>(text[i]))) return false;
  long long v = 0;
  for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i)
    v = std::min<long long>(v * 10 + (text[i] - '0'), static_cast<long long>(INT_MAX) + 1);
  v = negative ? -v : v;
  value = static_cast<int>(std::clamp<long long>(v, INT_MIN, INT_MAX));
  return true;
}

// ---------------------------------------------------------------------------
// The list

CNoteList::~CNoteList() { DeleteAll(); }

CNote* CNoteList::AddNote(const RECT& rc, const std::string& text) {
  CNote* n = New(rc, text);
  if (n) m_nModified = 1;
  return n;
}

CNote* CNoteList::AppendCopy(const CNote& note) {
  CNote* n = AddNote(note.m_rect, note.m_strText);
  if (n) {
    n->m_nID = note.m_nID;
    n->m_nAngle = note.m_nAngle;
    n->m_nAlignH = note.m_nAlignH;
    n->m_nAlignV = note.m_nAlignV;
    n->m_nMirror = note.m_nMirror;
  }
  return n;
}

RECT CNoteList::RemoveAt(POSITION pos) {
  if (!pos) return RECT{};
  CNote* n = GetAt(pos);
  const RECT rc = n->m_rect;
  DeleteAt(pos);
  m_nModified = 1;
  return rc;
}

void CNoteList::DeleteAll() {
  COwningList<CNote>::DeleteAll();
  m_nModified = 0;
}

CNote* CNoteList::FindNearest(POINT p, POSITION& pos) const {
  pos = nullptr;
  double best = 99999999.0;
  CNote* found = nullptr;
  for (auto it = begin(); it != end(); ++it) {
    const POINT c = (*it)->Centre();
    const double dx = static_cast<double>(c.x) - p.x, dy = static_cast<double>(c.y) - p.y;
    const double d = dx * dx + dy * dy;
    if (d < best) {
      best = d;
      found = *it;
      pos = it.position();
    }
  }
  return found;
}

void CNoteList::DeleteInRect(const RECT& rc) {
  for (POSITION pos = GetHeadPosition(); pos;) {
    const POSITION here = pos;
    RECT common;
    if (IntersectRect(common, GetNext(pos)->m_rect, rc)) RemoveAt(here);
  }
  m_nModified = 1;
}

void CNoteList::ChangeLayer(int from, int to, int copy) {
  if (!copy) {
    for (CNote* n : *this)
      if (n->m_nID == from) n->m_nID = static_cast<std::int16_t>(to);
    return;
  }
  // Only the notes present now: copies go to the tail.
  std::int64_t count = GetCount();
  for (POSITION pos = GetHeadPosition(); pos && count > 0; --count) {
    const CNote* n = GetNext(pos);
    if (n->m_nID != from) continue;
    if (CNote* c = AppendCopy(*n)) c->m_nID = static_cast<std::int16_t>(to);
  }
}

namespace {
// Mirrors the two edges across lo + hi.
void Mirror(std::int32_t& a, std::int32_t& b, std::int32_t lo, std::int32_t hi) {
  const std::int64_t sum = static_cast<std::int64_t>(lo) + hi;
  a = static_cast<std::int32_t>(sum - a);
  b = static_cast<std::int32_t>(sum - b);
}

// A mirror cannot turn a text's letters over, so a turned note keeps
// reading the way it did: its rectangle, centrosymmetric, follows the
// mirror, and the text runs along the mirrored feature (a flip takes the
// angle a to -a; a level note stays level, an upright one upright).
std::int16_t MirroredAngle(int angle) { return static_cast<std::int16_t>(-(angle % 360)); }
}  // namespace

void CNoteList::FlipVertical(const RECT& extent) {
  for (CNote* n : *this) {
    Mirror(n->m_rect.top, n->m_rect.bottom, extent.top, extent.bottom);
    NormalizeRect(n->m_rect);
    n->m_nAngle = MirroredAngle(n->m_nAngle);
  }
  m_nModified = 1;
}

void CNoteList::FlipHorizontal(const RECT& extent) {
  for (CNote* n : *this) {
    Mirror(n->m_rect.left, n->m_rect.right, extent.left, extent.right);
    NormalizeRect(n->m_rect);
    n->m_nAngle = MirroredAngle(n->m_nAngle);
  }
  m_nModified = 1;
}

// Exchanging x and y moves each note's centre across the diagonal and turns
// its text a quarter: a level label along a road becomes an upright one
// along the transposed road, reading upwards, with the rectangle it had, so
// its text still fits (swapping the rectangle's sides would squeeze a label
// into a column as narrow as it was high).
void CNoteList::SwapXY() {
  for (CNote* n : *this) {
    RECT& r = n->m_rect;
    const std::int64_t w = static_cast<std::int64_t>(r.right) - r.left, h = static_cast<std::int64_t>(r.bottom) - r.top;
    // The centre in halves, exchanged; the sides kept.
    const std::int64_t cx2 = static_cast<std::int64_t>(r.top) + r.bottom, cy2 = static_cast<std::int64_t>(r.left) + r.right;
    const auto held = [](std::int64_t v) {
      return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX));
    };
    // Where the centre falls between pixels, x rounds down and y up: the
    // exchange done twice then gives back the very rectangle, as it does the
    // lines' and points' coordinates.
    const auto floorHalf = [](std::int64_t v) { return v >= 0 ? v / 2 : -((1 - v) / 2); };
    const std::int64_t left = floorHalf(cx2 - w), top = -floorHalf(h - cy2);
    r = RECT{held(left), held(top), held(left + w), held(top + h)};
    NormalizeRect(r);
    n->m_nAngle = static_cast<std::int16_t>((90 - n->m_nAngle % 360) % 360);
  }
  m_nModified = 1;
}

BOOL CNoteList::IsLayerEmpty(int id) const {
  for (const CNote* n : *this)
    if (n->m_nID == id) return FALSE;
  return TRUE;
}

void CNoteList::SetLayerInRect(int id, const RECT& rc) {
  if (IsEmpty()) return;
  const bool all = IsRectEmpty(rc);
  for (CNote* n : *this) {
    RECT common;
    if (all || IntersectRect(common, n->m_rect, rc)) n->m_nID = static_cast<std::int16_t>(id);
  }
  m_nModified = 1;
}

void CNoteList::ScaleAll(double offsetX, double offsetY, double scaleX, double scaleY) {
  for (CNote* n : *this) {
    RECT& r = n->m_rect;
    r.left = TruncInt((r.left - offsetX) * scaleX);
    r.right = TruncInt((r.right - offsetX) * scaleX);
    r.top = TruncInt((r.top - offsetY) * scaleY);
    r.bottom = TruncInt((r.bottom - offsetY) * scaleY);
    NormalizeRect(r);
  }
}

// ---------------------------------------------------------------------------
// Drawing

namespace {
// The tallest text drawn, in the canvas's pixels: a damaged rectangle or a
// far zoom never asks for a font beyond any screen or page.
constexpr int kTallestText = 1 << 14;
// A text box higher than this is no letters anyone reads.
constexpr double kTallestBox = 1 << 20;

// One note's text, its rectangle r in the canvas's pixels. fontScale is the
// canvas's pixels a pixel of the list's font (a font chosen on the screen
// grows with a printed page).
void DrawNoteText(CCanvas& dc, const CNote& n, const RECT& r, const LOGFONT* font, double fontScale) {
  const int tenths = n.m_nAngle * 10;
  // A note is one line: a line break that came with an older file is drawn
  // as the blank the exports write for it.
  const std::string text = OneLineText(n.m_strText);
  if (font) {
    LOGFONT turned = *font;
    turned.lfEscapement = turned.lfOrientation = tenths;
    CFont f = MakeCanvasFont(turned);
    if (fontScale != 1.0) f.height = std::clamp(NearestPixel(f.height * fontScale), 1, kTallestText);
    const POINT at = RotatedTextOrigin(r, n.m_nAngle);
    const CFont old = dc.SelectFont(f);
    dc.TextOut(at.x, at.y, text);
    dc.SelectFont(old);
    return;
  }
  // The text fills its turned rectangle: capitals as high, advance as long.
  // A rectangle beyond any picture (a damaged one, a far zoom) draws no
  // letters.
  const CTextBox box = NoteTextBox(r, n.m_nAngle);
  if (!(std::hypot(box.ux, box.uy) <= kTallestBox)) return;
  dc.TextInBox(box, text);
}

// The list's text colour on a transparent background around drawing every
// note `place` gives a rectangle in the canvas's pixels; the frames turned
// with the notes when asked for.
template <class Place>
int DrawNotes(const CNoteList& list, CCanvas& dc, double fontScale, int frames, Place&& place) {
  if (list.IsEmpty()) return 1;
  const int oldMode = dc.SetBkMode(TRANSPARENT);
  const COLORREF oldColor = dc.SetTextColor(list.m_textColor);
  for (const CNote* n : list) {
    RECT r{};
    if (!place(*n, r)) continue;
    if (frames) DrawRotatedRect(dc, r, n->m_nAngle);
    if (!n->m_strText.empty()) DrawNoteText(dc, *n, r, list.m_pFont.get(), fontScale);
  }
  dc.SetTextColor(oldColor);
  dc.SetBkMode(oldMode);
  return 1;
}

// A note's rectangle on a printed page or a picture, each corner placed by
// `place` as the lines are. False for a scale that is not a finite number:
// no place to draw it.
bool ScaleRect(const RECT& r, float scaleX, float scaleY, int offsetX, int offsetY, RECT& out,
               int (*place)(int, int, float)) {
  if (!std::isfinite(scaleX) || !std::isfinite(scaleY)) return false;
  out = RECT{place(r.left, offsetX, scaleX), place(r.top, offsetY, scaleY), place(r.right, offsetX, scaleX),
             place(r.bottom, offsetY, scaleY)};
  return true;
}
}  // namespace

int CNoteList::Draw(CCanvas& dc, const CViewTransform& view, const RECT& clip, int frames) const {
  return DrawNotes(*this, dc, 1.0, frames, [&](const CNote& n, RECT& out) {
    // A turned note reaches beyond its rectangle: the turned corners decide.
    RECT turned = n.m_rect;
    NormalizeRect(turned);
    if (n.m_nAngle % 360 != 0) {
      const std::array<POINT, 5> c = RotatedRectCorners(n.m_rect, n.m_nAngle);
      turned = RECT{c[0].x, c[0].y, c[0].x, c[0].y};
      for (const POINT& p : c)
        turned = RECT{std::min(turned.left, p.x), std::min(turned.top, p.y), std::max(turned.right, p.x),
                      std::max(turned.bottom, p.y)};
    }
    RECT common;
    if (!IntersectRect(common, turned, clip)) return false;
    out = view.ImageToClient(n.m_rect);
    return true;
  });
}

int CNoteList::DrawPrint(CCanvas& dc, const CViewTransform& view, float scaleX, float scaleY, int offsetX,
                         int offsetY) const {
  return DrawNotes(*this, dc, scaleY, 0, [&](const CNote& n, RECT& out) {
    return ScaleRect(view.ImageToClient(n.m_rect), scaleX, scaleY, offsetX, offsetY, out,
                     CViewTransform::ClientToPagePixel);
  });
}

int CNoteList::DrawToBitmap(CCanvas& dc, float scaleX, float scaleY, int offsetX, int offsetY) const {
  return DrawNotes(*this, dc, scaleY, 0, [&](const CNote& n, RECT& out) {
    return ScaleRect(n.m_rect, scaleX, scaleY, offsetX, offsetY, out, CViewTransform::OffsetScaledPixel);
  });
}

// ---------------------------------------------------------------------------
// Files

int CNoteList::SaveFile(const std::string& path) {
  CTextFileWriter out;
  if (out.Open(path)) {
    out.Write(kFileHeader);
    out.Write("\n");
    for (const CNote* n : *this) {
      out.Printf("%d %d %d %d\n", n->m_rect.left, n->m_rect.top, n->m_rect.right, n->m_rect.bottom);
      out.Write(OneLineText(n->m_strText));
      out.Write("\n");
    }
    out.Write("END");
    if (out.Close()) {
      m_strFileName = path;
      // The file is in code page 936 and has no way to say another: the
      // characters it lacks went out as '?', which the user is told.
      CLostCharacters lost;
      for (const CNote* n : *this) lost.Check(n->m_strText);
      lost.Report(res::text::kNoteFileLosesCharacters);
      return 1;
    }
  }
  AfxMessageBox(res::text::kNoteFileSaveError, MB_OK | MB_ICONSTOP);
  return 0;
}

int CNoteList::LoadFile(const std::string& path) {
  CTextFileReader in;
  if (!OpenSideFile(in, path, res::text::kNoteFileReadError, MB_ICONSTOP)) return 0;
  m_strFileName = path;
  std::string line;
  if (!in.ReadLine(line) || !IsSideFileHeader(line, kFileHeader)) {
    AfxMessageBox(res::text::kNoteFileInvalid, MB_OK | MB_ICONSTOP);
    return 0;
  }
  std::string text;
  while (in.ReadLine(line)) {
    RECT r;
    if (line.find("END") != std::string::npos ||
        ScanC(line.c_str(), "%d %d %d %d", &r.left, &r.top, &r.right, &r.bottom) != 4)
      break;
    if (!in.ReadLine(text)) break;
    if (!AddNote(r, text)) break;
  }
  return 1;
}

RECT TextBoxAt(int x, int y, const std::string& text) {
  const std::int64_t len = static_cast<std::int64_t>(Utf8ToGbk(text).size());
  return RECT{x, y, SaturatedSum(x, 5 * len), SaturatedSum(y, 20)};
}

int CNoteList::ImportText(const std::string& path, const double* cx, const double* cy) {
  CTextFileReader in;
  if (!OpenSideFile(in, path, res::text::kNoteFileReadError, MB_ICONSTOP)) return 0;
  m_strFileName = path;
  std::string line;
  while (in.ReadLine(line)) {
    // Two numbers and a word, separated by white space; other lines are no
    // words.
    std::vector<std::string> tokens;
    for (std::size_t i = 0; i < line.size() && tokens.size() < 3;) {
      while (i < line.size() && IsBlank(line[i])) ++i;
      const std::size_t startTok = i;
      while (i < line.size() && !IsBlank(line[i])) ++i;
      if (i > startTok) tokens.emplace_back(line, startTok, i - startTok);
    }
    double x = 0.0, y = 0.0;
    if (tokens.size() < 3 || !ParseDouble(tokens[0], x) || !ParseDouble(tokens[1], y)) continue;
    const std::string& word = tokens[2];
    const int X = TruncInt(cx[0] * x + cx[1] * y + cx[3] * x * y + cx[4]);
    const int Y = TruncInt(cy[0] * x + cy[1] * y + cy[3] * x * y + cy[4]);
    if (!AddNote(TextBoxAt(X, Y, word), word)) break;
  }
  return 1;
}

// ---------------------------------------------------------------------------
// Exchange formats

namespace {
void WriteDxfHead(CTextFileWriter& file, const CNote& n, const CLayerList& layers) {
  std::string layer;
  layers.GetLayerName(layer, n.m_nID);
  file.Write("0\nTEXT\n8\n");
  file.Write(DxfLayerName(layer));
  file.Write("\n");
}

void WriteSdlHead(CTextFileWriter& file, const CNote& n) {
  file.Write("M, \"");
  file.Write(OneLineText(n.m_strText));
  file.Write("\", \"0000\", 1\n");
}
}  // namespace

bool NoteTextPlacement(const CNote& note, const qzn::MapTransform& map, DxfTextPlacement& text) {
  // The note's box in pixels: its baseline's start, its baseline and its
  // up edge (a pixel along the baseline gives the direction of a note
  // without width), and the point its justification names.
  const RECT& rc = note.m_rect;
  const CTextBox box = NoteTextBox(rc, note.m_nAngle);
  const double width = static_cast<double>(rc.right) - rc.left;
  const double run = std::max(1.0, width), turn = note.m_nAngle * kRadiansADegree;
  double along = 0.0, up = 0.0;
  NoteJustifiedPoint(note, along, up);
  double X = 0.0, Y = 0.0, TX = 0.0, TY = 0.0, EX = 0.0, EY = 0.0, PX = 0.0, PY = 0.0;
  if (!map.Map(box.x, box.y, X, Y) || !map.Map(box.x + box.ux, box.y + box.uy, TX, TY) ||
      !map.Map(box.x + run * std::cos(turn), box.y - run * std::sin(turn), EX, EY) ||
      !map.Map(box.x + along * box.ax + up * box.ux, box.y + along * box.ay + up * box.uy, PX, PY))
    return false;
  const double height = std::hypot(TX - X, TY - Y);
  const double baseline = std::hypot(EX - X, EY - Y);
  double rotation = baseline > 0.0 ? std::atan2(EY - Y, EX - X) / kRadiansADegree : 0.0;
  // The text's own frame in the file: its baseline's direction and the up
  // a CAD program gives that rotation, each the other way round where the
  // label was mirrored; its length the note's width mapped.
  const double ex = baseline > 0.0 ? (EX - X) / baseline : 1.0, ey = baseline > 0.0 ? (EY - Y) / baseline : 0.0;
  const double length = width > 0.0 ? baseline * width / run : 0.0;
  const int mirror = note.m_nMirror & 6;
  // Backward runs the other way, upside down stands the other way; both is
  // a half turn, which the note's own direction already has.
  const double sx = mirror == 2 ? -1.0 : 1.0, sy = mirror == 4 ? -1.0 : 1.0;
  if (mirror == 6) rotation += 180.0;
  // The parts of the label's own box its justification names.
  JustifiedPoint(note.m_nAlignH, note.m_nAlignV, 0, along, up);
  const bool spans = note.m_nAlignH == 3 || note.m_nAlignH == 5;
  const double dx = sx * ex, dy = sx * ey, ux = -sy * ey, uy = sy * ex;
  // The start of the letters' own baseline.
  const double startX = PX - along * length * dx - up * height * ux;
  const double startY = PY - along * length * dy - up * height * uy;
  text.x = startX, text.y = startY;
  text.alignX = PX, text.alignY = PY;
  // An aligned or fitted text spans its insertion point to its alignment
  // point; backward, its letters start at the alignment point and run back
  // to the insertion point, as CAD programs and ezdxf draw it.
  if (spans) {
    const double endX = startX + length * dx, endY = startY + length * dy;
    const bool backward = (mirror & 2) != 0;
    text.x = backward ? endX : startX;
    text.y = backward ? endY : startY;
    text.alignX = backward ? startX : endX;
    text.alignY = backward ? startY : endY;
  }
  text.height = height;
  text.rotation = std::fmod(rotation, 360.0);
  if (text.rotation < 0.0) text.rotation += 360.0;
  // A whole turn, also where "%f" would print it as one, and -0 are 0.
  if (text.rotation >= 360.0 - 5e-7 || text.rotation == 0.0) text.rotation = 0.0;
  text.mirror = mirror;
  text.alignH = note.m_nAlignH;
  text.alignV = note.m_nAlignV;
  return true;
}

int CNoteList::WriteDxf(CTextFileWriter& file, const qzn::MapTransform& map, const CLayerList& layers) const {
  for (const CNote* n : *this) {
    DxfTextPlacement t;
    if (!NoteTextPlacement(*n, map, t)) return 0;
    WriteDxfHead(file, *n, layers);
    file.Printf("10\n%f\n20\n%f\n1\n", t.x, t.y);
    file.Write(DxfTextString(n->m_strText));
    // Pixel and page-unit files have always put the angle before the
    // height, the georeferenced ones after it.
    if (map.IsGeoreferenced())
      file.Printf("\n40\n%f\n41\n1.0\n50\n%f\n7\nSTANDARD\n", t.height, t.rotation);
    else
      file.Printf("\n50\n%f\n40\n%f\n41\n1.0\n7\nSTANDARD\n", t.rotation, t.height);
    if (t.mirror != 0) file.Printf("71\n%d\n", t.mirror);
    if (t.alignH != 0) file.Printf("72\n%d\n", t.alignH);
    if (t.Justified()) file.Printf("11\n%f\n21\n%f\n", t.alignX, t.alignY);
    if (t.alignV != 0) file.Printf("73\n%d\n", t.alignV);
  }
  return 1;
}

int CNoteList::WriteSdl(CTextFileWriter& file, const qzn::MapTransform& map) const {
  for (const CNote* n : *this) {
    double X = 0.0, Y = 0.0;
    if (!map.MapPixel(n->m_rect.left, n->m_rect.top, X, Y)) return 0;
    WriteSdlHead(file, *n);
    if (map.IsPixels())
      file.Printf("%d,%d\n", n->m_rect.left, n->m_rect.top);
    else
      file.Printf("%f,%f\n", X, Y);
  }
  return 1;
}

// ---------------------------------------------------------------------------
// Stored layout

void CNoteList::Serialize(CArchive& ar) {
  if (ar.IsStoring()) {
    ar.WriteCount(static_cast<std::uint32_t>(GetCount()));
    for (const CNote* n : *this) ar.WriteObject(n);
    ar << static_cast<std::int32_t>(m_textColor);
    ar.WriteString(m_strFileName);
    ar << static_cast<std::uint16_t>(m_pFont ? kFontRecordBytes : 0);
    if (m_pFont) WriteFontRecord(ar, *m_pFont);
    return;
  }
  // Read aside: a damaged list adds no note and changes no setting.
  std::int32_t color = 0;
  std::uint16_t fontBytes = 0;
  std::string name;
  LOGFONT font;
  LoadAllOrNothing(*this, [&](COwningList<CNote>& loaded) {
    const std::uint32_t count = ar.ReadCount(2);
    for (std::uint32_t i = 0; i < count; ++i)
      if (CNote* n = ar.ReadOwnedObjectAs<CNote>()) loaded.Adopt(n);
    ar >> color;
    name = ar.ReadString();
    ar >> fontBytes;
    // The record is 60 bytes whatever count a damaged file gives.
    if (fontBytes != 0) ReadFontRecord(ar, font);
    if (fontBytes != 0 && !m_pFont) m_pFont = std::make_unique<LOGFONT>();
  });
  m_textColor = static_cast<COLORREF>(color);
  m_strFileName = std::move(name);
  if (fontBytes != 0) *m_pFont = font;
}

void CNoteList::SerializePlacements(CArchive& ar) {
  if (ar.IsStoring()) {
    ar << static_cast<std::uint32_t>(GetCount());
    for (const CNote* n : *this)
      ar << static_cast<std::uint32_t>(n->m_nAlignH | n->m_nAlignV << 8 | n->m_nMirror << 16);
    return;
  }
  std::uint32_t count = 0;
  ar >> count;
  if (count != static_cast<std::uint64_t>(GetCount()))
    throw CArchiveException(CArchiveException::badCount, "note placements do not match the notes");
  std::vector<std::uint32_t> words(count);
  for (std::uint32_t& w : words) {
    ar >> w;
    const std::uint32_t h = w & 0xFF, v = w >> 8 & 0xFF, mirror = w >> 16 & 0xFF;
    if (h > 5 || v > 3 || (h > 2 && v != 0) || (mirror & ~6u) != 0 || (w >> 24) != 0)
      throw CArchiveException(CArchiveException::generic, "a note placement out of range");
  }
  std::size_t i = 0;
  for (CNote* n : *this) {
    n->m_nAlignH = static_cast<std::uint8_t>(words[i] & 0xFF);
    n->m_nAlignV = static_cast<std::uint8_t>(words[i] >> 8 & 0xFF);
    n->m_nMirror = static_cast<std::uint8_t>(words[i] >> 16 & 0xFF);
    ++i;
  }
}

}  // namespace qzn
