/*
 * Records every drawing call of CRecordingCanvas as one line of text in `calls`, built by three
 * small formatters for colours, point lists and integer lists. It also keeps the selected pen,
 * brush, font, colours, background mode and current point, so each Select or Set call can return
 * the value it replaces. Text measurements do not use a typeface: they come from a fixed-pitch
 * estimate based on the font's height alone.
 */
#include "platform/canvas.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <limits>
#include <string>

#include "platform/numfmt.h"

namespace qzn {

namespace {

// Gives lowercase "#rrggbb"; the 8-byte buffer holds the seven characters and the terminating NUL.
std::string Hex(COLORREF c) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "#%02x%02x%02x", GetRValue(c), GetGValue(c), GetBValue(c));
  return buf;
}

// A null array or a count of zero or less gives the bare name, such as "polyline".
std::string Points(const char* name, const POINT* pts, int n) {
  std::string s = name;
  for (int i = 0; pts && i < n; ++i) {
    s += ' ';
    s += std::to_string(pts[i].x);
    s += ' ';
    s += std::to_string(pts[i].y);
  }
  return s;
}

std::string Ints(const char* name, std::initializer_list<long long> v) {
  std::string s = name;
  for (long long x : v) {
    s += ' ';
    s += std::to_string(x);
  }
  return s;
}

}  // namespace

// Counts code points by skipping UTF-8 continuation bytes (10xxxxxx). A negative height is taken
// as its magnitude, so height -12 with "abc" gives width (3*12*3+2)/5 = 22 and height 12. Both are
// clamped to the int32 range.
SIZE FixedPitchTextExtent(const CFont& font, const std::string& utf8) {
  std::int64_t codePoints = 0;
  for (unsigned char b : utf8)
    if ((b & 0xC0) != 0x80) ++codePoints;
  const std::int64_t h = std::llabs(static_cast<long long>(font.height));
  const std::int64_t w = (codePoints * h * 3 + 2) / 5;  // 0.6 x height, rounded
  constexpr std::int64_t kMax = std::numeric_limits<std::int32_t>::max();
  return SIZE{static_cast<std::int32_t>(std::min(w, kMax)), static_cast<std::int32_t>(std::min(h, kMax))};
}

// The baseline sits 0.8 x height below the top, rounded: a height of 12 gives (48+2)/5 = 10.
int FixedPitchTextAscent(const CFont& font) {
  const std::int64_t h = std::llabs(static_cast<long long>(font.height));
  return static_cast<int>(std::min<std::int64_t>((h * 4 + 2) / 5, std::numeric_limits<std::int32_t>::max()));
}

// The line is recorded before the state changes, and the pen it replaces is returned so the caller
// can restore it.
CPen CRecordingCanvas::SelectPen(const CPen& p) {
  calls.push_back(Ints("pen", {p.style, p.width}) + ' ' + Hex(p.color));
  CPen prev = pen;
  pen = p;
  return prev;
}

CBrush CRecordingCanvas::SelectBrush(const CBrush& b) {
  calls.push_back(Ints("brush", {b.style, b.hatch}) + ' ' + Hex(b.color));
  CBrush prev = brush;
  brush = b;
  return prev;
}

CFont CRecordingCanvas::SelectFont(const CFont& f) {
  calls.push_back(Ints("font", {f.height, f.escapement}) + ' ' + f.faceName);
  CFont prev = font;
  font = f;
  return prev;
}

COLORREF CRecordingCanvas::SetTextColor(COLORREF c) {
  calls.push_back("textcolor " + Hex(c));
  COLORREF prev = textColor;
  textColor = c;
  return prev;
}

COLORREF CRecordingCanvas::SetBkColor(COLORREF c) {
  calls.push_back("bkcolor " + Hex(c));
  COLORREF prev = bkColor;
  bkColor = c;
  return prev;
}

int CRecordingCanvas::SetBkMode(int mode) {
  calls.push_back(Ints("bkmode", {mode}));
  int prev = bkMode;
  bkMode = mode;
  return prev;
}

void CRecordingCanvas::MoveTo(int x, int y) {
  calls.push_back(Ints("move", {x, y}));
  current = POINT{x, y};
}

// LineTo moves the current point as well, matching MoveTo.
void CRecordingCanvas::LineTo(int x, int y) {
  calls.push_back(Ints("line", {x, y}));
  current = POINT{x, y};
}

void CRecordingCanvas::Polyline(const POINT* pts, int n) { calls.push_back(Points("polyline", pts, n)); }
void CRecordingCanvas::Polygon(const POINT* pts, int n) { calls.push_back(Points("polygon", pts, n)); }
void CRecordingCanvas::Rectangle(int l, int t, int r, int b) { calls.push_back(Ints("rect", {l, t, r, b})); }
void CRecordingCanvas::Ellipse(int l, int t, int r, int b) { calls.push_back(Ints("ellipse", {l, t, r, b})); }

void CRecordingCanvas::SetPixel(int x, int y, COLORREF c) { calls.push_back(Ints("pixel", {x, y}) + ' ' + Hex(c)); }

void CRecordingCanvas::TextOut(int x, int y, const std::string& utf8) {
  calls.push_back(Ints("text", {x, y}) + ' ' + utf8);
}

// All six box values are written with two decimals, so tests compare stable text.
void CRecordingCanvas::TextInBox(const CTextBox& box, const std::string& utf8) {
  std::string call = "textbox";
  for (const double v : {box.x, box.y, box.ax, box.ay, box.ux, box.uy}) {
    call += ' ';
    AppendFixed(call, v, 2);
  }
  calls.push_back(call + ' ' + utf8);
}

SIZE CRecordingCanvas::GetTextExtent(const std::string& utf8) { return FixedPitchTextExtent(font, utf8); }

// The text is ignored: every string gets the same ascent in the selected font.
int CRecordingCanvas::GetTextAscent(const std::string&) { return FixedPitchTextAscent(font); }

}  // namespace qzn
