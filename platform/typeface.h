// The typeface every text of the data model is measured and drawn in where
// the program draws it itself: a note's box is as wide as its text runs in
// it, and the pictures made without a window (保存矢量为图像, the printed and
// captured views' software canvas) set their letters in it. FreeType reads
// the font files; fontconfig, or the usual places of a Debian system, finds
// them. Without any font file the measures fall back to a fixed estimate and
// nothing is drawn (the canvases then outline the text's box).
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace qzn {

// Where a text is set: its baseline starts at (x, y) and runs along
// (ax, ay), the whole advance of the text; its capitals reach (ux, uy) up from
// the baseline. Output pixels, y downwards, not rounded. The box may be
// turned, stretched or squeezed; along and up the other way round set the
// letters mirrored.
struct CTextBox {
  double x = 0.0, y = 0.0;
  double ax = 0.0, ay = 0.0;
  double ux = 0.0, uy = 0.0;
};

// Whether every member of the box is a finite number: a box that is not
// places no text.
bool IsFiniteBox(const CTextBox& box);

// Whether the text's letters set in the box come out smaller than a pixel:
// capitals less than a pixel high, or less than a pixel of the run a
// character. No one reads them, and setting each would cost its letters
// however few pixels they touch; the canvases draw the box instead.
bool LettersBelowAPixel(const CTextBox& box, const std::string& utf8);

// Receives a text's outlines: closed contours of straight and Bézier pieces
// (quadratic and cubic) in output pixels, to be filled by the non-zero rule.
class IGlyphPath {
 public:
  virtual ~IGlyphPath() = default;
  virtual void MoveTo(double x, double y) = 0;
  virtual void LineTo(double x, double y) = 0;
  virtual void QuadTo(double cx, double cy, double x, double y) = 0;
  virtual void CubicTo(double c1x, double c1y, double c2x, double c2y, double x, double y) = 0;
  virtual void ClosePath() = 0;
};

// The typeface's measures in its capital heights (the height of "H"): the
// line's ascent above the baseline and descent below it, and the height of
// the small letters.
struct TypefaceMetrics {
  double ascent = 1.27;
  double descent = 0.32;
  double xHeight = 0.75;
};

// A font file and the face inside it (a collection holds several).
struct TypefaceFile {
  std::string path;
  int index = 0;
};

// The font files the program sets its texts in, found through fontconfig:
// DejaVu Sans for Latin text first, then Noto Sans CJK SC (or another
// Simplified Chinese face) for the characters the first lacks; the
// desktop's sans-serif faces only where those are not installed (its
// choice follows the user's locale, and a note's box must not change its
// length with the locale); without fontconfig the usual files of Debian's
// font packages.
std::vector<TypefaceFile> FindTypefaceFiles();

// Thread-safe: one lock guards the font files.
class CTypeface {
 public:
  // The typeface of every text the program draws and measures; its files are
  // looked for on first use.
  static CTypeface& Shared();

  CTypeface();
  ~CTypeface();
  CTypeface(const CTypeface&) = delete;
  CTypeface& operator=(const CTypeface&) = delete;

  // Sets the text in these faces instead (none: the fallbacks); for tests.
  void Reset(const std::vector<TypefaceFile>& files);
  // Whether any face could be opened.
  bool HasFaces();

  // How far the text runs, in capital heights. Without a face: 0.6 a
  // character, 1 a wide one of Chinese, Japanese or Korean.
  double Advance(const std::string& utf8);
  TypefaceMetrics Metrics();

  // The text's outlines set in the box, each glyph whose outline lies
  // wholly outside the clip rectangle (left, top, right, bottom; none: no
  // clip) left out. False without a face.
  bool Outline(const std::string& utf8, const CTextBox& box, IGlyphPath& path, const double* clip = nullptr);

  // Renders the text set in the box, antialiased, over a picture of
  // width x height pixels: span(context, y, x, length, coverage 0..255) for
  // each run of pixels it covers, inside the picture only. False without a
  // face.
  using SpanFunction = void (*)(void* context, int y, int x, int length, int coverage);
  bool Render(const std::string& utf8, const CTextBox& box, int width, int height, SpanFunction span,
              void* context);

 private:
  struct Impl;
  void Load();
  std::unique_ptr<Impl> m_impl;
};

// How far a text runs where no face measures it, in heights: 0.6 a
// character, a whole height for the wide characters of Chinese, Japanese and
// Korean.
double EstimatedTextAdvance(const std::string& utf8);

}  // namespace qzn
