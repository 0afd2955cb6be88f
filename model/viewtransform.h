// The mapping between image pixels (x right, y down; the coordinates of all
// vector data) and the client pixels of a window. The image view implements
// it; every drawing routine of the data model receives one to place what it
// draws. Each conversion reads the getters afresh, so a zoom or scroll takes
// effect with the next drawing.
#pragma once

#include <cmath>

#include "model/fpoint.h"
#include "platform/wintypes.h"

namespace qzn {

class CViewTransform {
 public:
  virtual ~CViewTransform() = default;

  // Whole pixels truncate toward zero and are held within +-2^30: far beyond
  // any window or image, yet the marks drawn around them and the offsets
  // added to them stay inside the int range.
  static constexpr int kHeldPixel = 1 << 30;
  static int HeldPixel(double v) {
    if (!(v > -kHeldPixel)) return -kHeldPixel;  // NaN as well
    if (v > kHeldPixel) return kHeldPixel;
    return static_cast<int>(v);
  }
  // A position moved by an offset and scaled, as a printed page or a
  // picture of the vectors places it: the difference in 64 bits (a position
  // near the end of the int range less an offset below 0 lies beyond it),
  // scaled in float, then held as above.
  static int OffsetScaledPixel(int v, int offset, float factor) {
    return HeldPixel(static_cast<float>(static_cast<double>(v) - offset) * factor);
  }
  // A client pixel on a printed page that the view's picture is stretched
  // over, `factor` page pixels a client pixel from `offset`: the page pixel
  // under the client pixel's centre, so a mark lands where the pixel it
  // stands on is printed.
  static int ClientToPagePixel(int v, int offset, float factor) {
    return HeldPixel(std::floor((static_cast<double>(v) - offset + 0.5) * factor));
  }

  virtual double GetScaleX() const = 0;  // client pixels per image pixel
  virtual double GetScaleY() const = 0;
  virtual int GetWorkspaceOriginX() const = 0;  // left/top of the image extent
  virtual int GetWorkspaceOriginY() const = 0;
  virtual int GetClientOffsetX() const = 0;  // subtracted after scaling
  virtual int GetClientOffsetY() const = 0;
  virtual int GetViewOriginX() const = 0;  // the first image column/row shown, its left/top edge at the client's
  virtual int GetViewOriginY() const = 0;

  // One frame on both sides: an image pixel's centre lies on its integer
  // column and row (pixel i covers i - 0.5 to i + 0.5), as in the lines the
  // tracers make, control points, world files and every export; a client
  // pixel's centre lies on its integer position likewise. Pixel vx, the view
  // origin, begins at the client's left edge (the display shows it there),
  // so image x lies at client (x + 0.5 - vx) * scale - 0.5 - offset. A click
  // reads the image position under its client pixel's centre, and a mark is
  // drawn in the client pixel its position lies in: a line traced through
  // the middle of a stroke shows in the middle of the stroke's ink at any
  // zoom, and a click there reads the stroke's column.

  // The client position of an image position (client pixel centres on
  // integers).
  double ImageToClientXD(double x) const {
    return (x + 0.5 - GetViewOriginX()) * GetScaleX() - 0.5 - GetClientOffsetX();
  }
  double ImageToClientYD(double y) const {
    return (y + 0.5 - GetViewOriginY()) * GetScaleY() - 0.5 - GetClientOffsetY();
  }
  // The image position under a client position.
  double ClientToImageXD(double x) const {
    return (x + 0.5 + GetClientOffsetX()) / GetScaleX() + GetViewOriginX() - 0.5;
  }
  double ClientToImageYD(double y) const {
    return (y + 0.5 + GetClientOffsetY()) / GetScaleY() + GetViewOriginY() - 0.5;
  }

  // Rounding to a whole pixel: the pixel whose span holds the position
  // (halves go up), held as HeldPixel holds it.
  static int NearestPixel(double v) { return HeldPixel(std::floor(v + 0.5)); }

  // The client pixel an image position lies in.
  int ImageToClientX(double x) const { return NearestPixel(ImageToClientXD(x)); }
  int ImageToClientY(double y) const { return NearestPixel(ImageToClientYD(y)); }
  // A rectangle of image positions (its corners, as a rubber band, a note
  // or a text block keeps them) to the client pixels of its corners.
  RECT ImageToClient(const RECT& r) const {
    return RECT{ImageToClientX(r.left), ImageToClientY(r.top), ImageToClientX(r.right), ImageToClientY(r.bottom)};
  }
  RECT ImageToClient(int left, int top, int right, int bottom) const {
    return ImageToClient(RECT{left, top, right, bottom});
  }
  // The client pixels that show a block of image pixels (left to right - 1,
  // top to bottom - 1): those whose centres lie on the block, as the display
  // samples them. An empty block gives an empty rectangle.
  RECT ImageAreaToClient(const RECT& pixels) const {
    auto edge = [](double v) { return HeldPixel(std::ceil(v)); };
    return RECT{edge(ImageToClientXD(pixels.left - 0.5)), edge(ImageToClientYD(pixels.top - 0.5)),
                edge(ImageToClientXD(pixels.right - 0.5)), edge(ImageToClientYD(pixels.bottom - 0.5))};
  }
  SIZE ImageToClientSize(int w, int h) const {
    return SIZE{HeldPixel(GetScaleX() * w + 0.5), HeldPixel(GetScaleY() * h + 0.5)};
  }

  // The client position of an image point, in float: the line, point and
  // control-point drawing round it to its pixel.
  float ImageToClientXF(float x) const { return static_cast<float>(ImageToClientXD(x)); }
  float ImageToClientYF(float y) const { return static_cast<float>(ImageToClientYD(y)); }
  // The client pixel of an image point, as the drawing routines place it.
  POINT ImageToClientPixel(const CFPoint& p) const { return POINT{ImageToClientX(p.x), ImageToClientY(p.y)}; }

  // The image pixel a client pixel shows: the one under its centre.
  POINT ClientToImage(POINT p) const {
    return POINT{NearestPixel(ClientToImageXD(p.x)), NearestPixel(ClientToImageYD(p.y))};
  }
  RECT ClientToImage(const RECT& r) const {
    POINT a = ClientToImage(POINT{r.left, r.top});
    POINT b = ClientToImage(POINT{r.right, r.bottom});
    return RECT{a.x, a.y, b.x, b.y};
  }
  // The image position under a client point (a click, the status bar).
  CFPoint ClientToImageF(const CFPoint& p) const {
    return CFPoint(static_cast<float>(ClientToImageXD(p.x)), static_cast<float>(ClientToImageYD(p.y)));
  }
};

// A transform with fixed values: off-screen rendering, printing previews and
// tests.
class CFixedViewTransform : public CViewTransform {
 public:
  double scaleX = 1.0, scaleY = 1.0;
  int workspaceOriginX = 0, workspaceOriginY = 0;
  int clientOffsetX = 0, clientOffsetY = 0;
  int viewOriginX = 0, viewOriginY = 0;

  CFixedViewTransform() = default;
  CFixedViewTransform(double sx, double sy, int vx, int vy)
      : scaleX(sx), scaleY(sy), viewOriginX(vx), viewOriginY(vy) {}

  double GetScaleX() const override { return scaleX; }
  double GetScaleY() const override { return scaleY; }
  int GetWorkspaceOriginX() const override { return workspaceOriginX; }
  int GetWorkspaceOriginY() const override { return workspaceOriginY; }
  int GetClientOffsetX() const override { return clientOffsetX; }
  int GetClientOffsetY() const override { return clientOffsetY; }
  int GetViewOriginX() const override { return viewOriginX; }
  int GetViewOriginY() const override { return viewOriginY; }
};

}  // namespace qzn
