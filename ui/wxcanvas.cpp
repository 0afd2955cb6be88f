#include "ui/wxcanvas.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include <wx/brush.h>
#include <wx/dcps.h>
#include <wx/font.h>
#include <wx/graphics.h>
#include <wx/pen.h>

#include "ui/wxtext.h"

namespace qzn {

wxColour ToWx(COLORREF c) { return wxColour(GetRValue(c), GetGValue(c), GetBValue(c)); }

namespace {

// Coordinates far outside any window are held where the toolkit's 16-bit
// X11 protocol still draws them correctly.
constexpr int kFar = 30000;
int Hold(int v) { return std::clamp(v, -kFar, kFar); }

wxPen MakePen(const CPen& p, int thinnest) {
  if (p.style == PS_NULL) return *wxTRANSPARENT_PEN;
  wxPenStyle s = wxPENSTYLE_SOLID;
  switch (p.style) {
    case PS_DASH: s = wxPENSTYLE_SHORT_DASH; break;
    case PS_DOT: s = wxPENSTYLE_DOT; break;
    case PS_DASHDOT: s = wxPENSTYLE_DOT_DASH; break;
    case PS_DASHDOTDOT: s = wxPENSTYLE_DOT_DASH; break;
    default: break;
  }
  wxPen pen(ToWx(p.color), std::max(p.width, thinnest), s);
  pen.SetCap(wxCAP_BUTT);
  return pen;
}

wxBrush MakeBrush(const CBrush& b) {
  if (b.style == BS_NULL) return *wxTRANSPARENT_BRUSH;
  if (b.style == BS_SOLID) return wxBrush(ToWx(b.color));
  wxBrushStyle s = wxBRUSHSTYLE_HORIZONTAL_HATCH;
  switch (b.hatch) {
    case HS_VERTICAL: s = wxBRUSHSTYLE_VERTICAL_HATCH; break;
    case HS_FDIAGONAL: s = wxBRUSHSTYLE_FDIAGONAL_HATCH; break;
    case HS_BDIAGONAL: s = wxBRUSHSTYLE_BDIAGONAL_HATCH; break;
    case HS_CROSS: s = wxBRUSHSTYLE_CROSS_HATCH; break;
    case HS_DIAGCROSS: s = wxBRUSHSTYLE_CROSSDIAG_HATCH; break;
    default: break;
  }
  return wxBrush(ToWx(b.color), s);
}

std::vector<wxPoint> Points(const POINT* pts, int n) {
  std::vector<wxPoint> v;
  v.reserve(static_cast<std::size_t>(std::max(n, 0)));
  for (int i = 0; i < n; ++i) v.emplace_back(Hold(pts[i].x), Hold(pts[i].y));
  return v;
}

// A text's outlines as a path of the toolkit's vector graphics, curves and
// all, in the context's logical units.
class CGraphicsGlyphPath : public IGlyphPath {
 public:
  explicit CGraphicsGlyphPath(wxGraphicsPath& path) : m_path(path) {}
  void MoveTo(double x, double y) override { m_path.MoveToPoint(x, y); }
  void LineTo(double x, double y) override { m_path.AddLineToPoint(x, y); }
  void QuadTo(double cx, double cy, double x, double y) override { m_path.AddQuadCurveToPoint(cx, cy, x, y); }
  void CubicTo(double c1x, double c1y, double c2x, double c2y, double x, double y) override {
    m_path.AddCurveToPoint(c1x, c1y, c2x, c2y, x, y);
  }
  void ClosePath() override { m_path.CloseSubpath(); }

 private:
  wxGraphicsPath& m_path;
};

// The same as polygons, for a context without vector graphics (the
// PostScript one, whose units are fine enough): each curve cut into pieces
// of about a unit.
class CPolygonGlyphPath : public IGlyphPath {
 public:
  std::vector<wxPoint> points;
  std::vector<int> counts;

  void MoveTo(double x, double y) override {
    ClosePath();
    Add(x, y);
  }
  void LineTo(double x, double y) override { Add(x, y); }
  void QuadTo(double cx, double cy, double x, double y) override {
    const int n = Pieces(std::hypot(cx - m_x, cy - m_y) + std::hypot(x - cx, y - cy));
    const double x0 = m_x, y0 = m_y;
    for (int i = 1; i <= n; ++i) {
      const double t = static_cast<double>(i) / n, s = 1.0 - t;
      Add(s * s * x0 + 2 * s * t * cx + t * t * x, s * s * y0 + 2 * s * t * cy + t * t * y);
    }
  }
  void CubicTo(double c1x, double c1y, double c2x, double c2y, double x, double y) override {
    const int n =
        Pieces(std::hypot(c1x - m_x, c1y - m_y) + std::hypot(c2x - c1x, c2y - c1y) + std::hypot(x - c2x, y - c2y));
    const double x0 = m_x, y0 = m_y;
    for (int i = 1; i <= n; ++i) {
      const double t = static_cast<double>(i) / n, s = 1.0 - t;
      Add(s * s * s * x0 + 3 * s * s * t * c1x + 3 * s * t * t * c2x + t * t * t * x,
          s * s * s * y0 + 3 * s * s * t * c1y + 3 * s * t * t * c2y + t * t * t * y);
    }
  }
  void ClosePath() override {
    if (m_open > 2) counts.push_back(m_open);
    else points.resize(points.size() - static_cast<std::size_t>(m_open));
    m_open = 0;
  }

 private:
  static int Pieces(double length) { return std::clamp(static_cast<int>(length), 1, 64); }
  void Add(double x, double y) {
    m_x = x, m_y = y;
    points.emplace_back(Hold(static_cast<int>(std::lround(x))), Hold(static_cast<int>(std::lround(y))));
    ++m_open;
  }
  double m_x = 0.0, m_y = 0.0;
  int m_open = 0;
};

}  // namespace

CWxCanvas::CWxCanvas(wxDC& dc) : m_dc(dc) {
  m_dc.SetPen(MakePen(m_pen, m_thinnest));
  m_dc.SetBrush(MakeBrush(m_brush));
  m_dc.SetBackgroundMode(wxBRUSHSTYLE_SOLID);
}

void CWxCanvas::SetThinnestPen(int width) {
  m_thinnest = std::max(width, 1);
  m_dc.SetPen(MakePen(m_pen, m_thinnest));
}

CPen CWxCanvas::SelectPen(const CPen& pen) {
  CPen old = m_pen;
  m_pen = pen;
  m_dc.SetPen(MakePen(pen, m_thinnest));
  return old;
}

CBrush CWxCanvas::SelectBrush(const CBrush& brush) {
  CBrush old = m_brush;
  m_brush = brush;
  m_dc.SetBrush(MakeBrush(brush));
  return old;
}

CFont CWxCanvas::SelectFont(const CFont& font) {
  CFont old = m_font;
  m_font = font;
  wxFontInfo info(std::max(1, std::abs(font.height)) * 72 / 96);
  info.Weight(font.weight);
  if (!font.faceName.empty()) info.FaceName(U8(font.faceName));
  wxFont f(info);
  f.SetPixelSize(wxSize(0, std::max(1, std::abs(font.height))));
  m_dc.SetFont(f);
  return old;
}

COLORREF CWxCanvas::SetTextColor(COLORREF c) {
  std::swap(m_text, c);
  m_dc.SetTextForeground(ToWx(m_text));
  return c;
}

COLORREF CWxCanvas::SetBkColor(COLORREF c) {
  std::swap(m_bk, c);
  m_dc.SetTextBackground(ToWx(m_bk));
  return c;
}

int CWxCanvas::SetBkMode(int mode) {
  std::swap(m_bkMode, mode);
  m_dc.SetBackgroundMode(m_bkMode == TRANSPARENT ? wxBRUSHSTYLE_TRANSPARENT : wxBRUSHSTYLE_SOLID);
  return mode;
}

void CWxCanvas::MoveTo(int x, int y) { m_cur = POINT{x, y}; }

void CWxCanvas::LineTo(int x, int y) {
  // wx, like the platform it stands in for, leaves the end pixel out.
  m_dc.DrawLine(Hold(m_cur.x), Hold(m_cur.y), Hold(x), Hold(y));
  m_cur = POINT{x, y};
}

void CWxCanvas::Polyline(const POINT* pts, int n) {
  if (n < 2) return;
  std::vector<wxPoint> v = Points(pts, n);
  m_dc.DrawLines(static_cast<int>(v.size()), v.data());
}

void CWxCanvas::Polygon(const POINT* pts, int n) {
  if (n < 2) return;
  std::vector<wxPoint> v = Points(pts, n);
  m_dc.DrawPolygon(static_cast<int>(v.size()), v.data(), 0, 0, wxODDEVEN_RULE);
}

void CWxCanvas::Rectangle(int l, int t, int r, int b) {
  m_dc.DrawRectangle(Hold(l), Hold(t), Hold(r) - Hold(l), Hold(b) - Hold(t));
}

void CWxCanvas::Ellipse(int l, int t, int r, int b) {
  m_dc.DrawEllipse(Hold(l), Hold(t), Hold(r) - Hold(l), Hold(b) - Hold(t));
}

void CWxCanvas::SetPixel(int x, int y, COLORREF c) {
  const wxPen old = m_dc.GetPen();
  m_dc.SetPen(wxPen(ToWx(c)));
  m_dc.DrawPoint(Hold(x), Hold(y));
  m_dc.SetPen(old);
}

void CWxCanvas::TextOut(int x, int y, const std::string& utf8) {
  if (m_font.escapement != 0)
    m_dc.DrawRotatedText(U8(utf8), Hold(x), Hold(y), m_font.escapement / 10.0);
  else
    m_dc.DrawText(U8(utf8), Hold(x), Hold(y));
}

// The letters are set in the program's own typeface, so that the screen,
// the printed page and the pictures made without a window show the same
// letters filling the same box; the toolkit's fonts only where no font file
// was found.
void CWxCanvas::TextInBox(const CTextBox& box, const std::string& utf8) {
  // A box that is not a number has no pixels to round its corners to.
  if (utf8.empty() || !IsFiniteBox(box)) return;
  const auto at = [](double x, double y) {
    return POINT{static_cast<int>(std::lround(std::clamp(x, -1e9, 1e9))),
                 static_cast<int>(std::lround(std::clamp(y, -1e9, 1e9)))};
  };
  const POINT cell[] = {at(box.x, box.y), at(box.x + box.ax, box.y + box.ay),
                        at(box.x + box.ax + box.ux, box.y + box.ay + box.uy), at(box.x + box.ux, box.y + box.uy)};
  if (m_bkMode == OPAQUE) {
    const CPen pen = SelectPen(CPen{PS_NULL, 0, m_bk});
    const CBrush brush = SelectBrush(CBrush{BS_SOLID, HS_HORIZONTAL, m_bk});
    Polygon(cell, 4);
    SelectBrush(brush);
    SelectPen(pen);
  }
  // Letters smaller than a pixel are the box they fill, as on the pictures'
  // canvas.
  if (LettersBelowAPixel(box, utf8)) {
    const CPen pen = SelectPen(CPen{PS_SOLID, 1, m_text});
    const CBrush brush = SelectBrush(CBrush{BS_NULL, HS_HORIZONTAL, m_text});
    Polygon(cell, 4);
    SelectBrush(brush);
    SelectPen(pen);
    return;
  }
  CTypeface& face = CTypeface::Shared();
  if (wxGraphicsContext* gc = m_dc.GetGraphicsContext()) {
    wxGraphicsPath path = gc->CreatePath();
    CGraphicsGlyphPath glyphs(path);
    if (face.Outline(utf8, box, glyphs)) {
      gc->SetPen(*wxTRANSPARENT_PEN);
      gc->SetBrush(wxBrush(ToWx(m_text)));
      gc->FillPath(path, wxWINDING_RULE);
      // The context's drawing goes on with the device context's own.
      gc->SetPen(m_dc.GetPen());
      gc->SetBrush(m_dc.GetBrush());
      return;
    }
  } else {
    CPolygonGlyphPath glyphs;
    if (face.Outline(utf8, box, glyphs)) {
      if (!glyphs.counts.empty()) {
        const wxPen pen = m_dc.GetPen();
        const wxBrush brush = m_dc.GetBrush();
        m_dc.SetPen(*wxTRANSPARENT_PEN);
        m_dc.SetBrush(wxBrush(ToWx(m_text)));
        m_dc.DrawPolyPolygon(static_cast<int>(glyphs.counts.size()), glyphs.counts.data(), glyphs.points.data(), 0, 0,
                             wxWINDING_RULE);
        m_dc.SetBrush(brush);
        m_dc.SetPen(pen);
      }
      return;
    }
  }
  // The toolkit's font, its line's ascent as high as the box, turned along
  // its baseline.
  const double high = std::hypot(box.ux, box.uy);
  CFont f = m_font;
  f.height = static_cast<int>(std::clamp(std::lround(high * 1.25), 1L, 1L << 14));
  f.escapement = static_cast<int>(std::lround(std::atan2(-box.ay, box.ax) * 1800.0 / std::numbers::pi));
  const CFont old = SelectFont(f);
  const double ascent = GetTextAscent(utf8), turn = f.escapement * std::numbers::pi / 1800.0;
  TextOut(static_cast<int>(std::lround(box.x - ascent * std::sin(turn))),
          static_cast<int>(std::lround(box.y - ascent * std::cos(turn))), utf8);
  SelectFont(old);
}

SIZE CWxCanvas::GetTextExtent(const std::string& utf8) {
  const wxSize s = m_dc.GetTextExtent(U8(utf8));
  return SIZE{s.x, s.y};
}

int CWxCanvas::GetTextAscent(const std::string& utf8) {
  // The text's own layout: letters the font lacks come from another font,
  // whose ascent then sets the line's baseline.
  wxCoord width = 0, height = 0, descent = 0;
  m_dc.GetTextExtent(U8(utf8), &width, &height, &descent);
  // The PostScript context puts the baseline the font's point size, less
  // the descent, below where a text is drawn.
  if (m_dc.IsKindOf(wxCLASSINFO(wxPostScriptDC))) return m_dc.GetFont().GetPointSize() - descent;
  return height - descent;
}

}  // namespace qzn
