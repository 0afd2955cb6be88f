#include "terrain/gridplane.h"

#include <algorithm>
#include <cmath>

#include "app/georeference.h"
#include "app/qzndoc.h"
#include "resources/messages_terrain.h"
#include "terrain/demsettings.h"

namespace qzn {

namespace {

bool Fail(std::string* error, const char* text) {
  if (error) *error = text;
  return false;
}

}  // namespace

bool GridPlaneOf(const CQznDoc& doc, CGridPlane& out, std::string* error) {
  RECT extent = doc.m_extent;
  NormalizeRect(extent);
  const GeorefKind kind = doc.GeorefInUse();
  if (kind == GeorefKind::none) {
    out = PixelGridPlane(extent);
    return true;
  }
  CGeoreference georef;
  // The kinds in use are a polynomial each (never the triangulation), so the
  // transform stands alone once georef is gone.
  if (georef.Prepare(doc, kind) != CGeoreference::ok) return Fail(error, res::text::kGridGeorefUnusable);
  CGridPlane p;
  if (!p.Place(extent, georef.Map(), true)) return Fail(error, res::text::kGridGeorefUnusable);
  out = p;
  return true;
}

CGridPlane PixelGridPlane(const RECT& extent) {
  RECT e = extent;
  NormalizeRect(e);
  CGridPlane p;
  p.Place(e, MapTransform::FlippedOver(e), false);
  return p;
}

bool CGridPlane::Place(const RECT& e, const MapTransform& transform, bool isMap) {
  extent = e;
  toPlane = transform;
  map = isMap;
  const double l = e.left, t = e.top, r = e.right, b = e.bottom;
  const double cornerX[4] = {l, r, l, r}, cornerY[4] = {t, t, b, b};
  double X[4], Y[4];
  for (int i = 0; i < 4; ++i)
    if (!toPlane.Map(cornerX[i], cornerY[i], X[i], Y[i])) return false;
  const double minX = std::min({X[0], X[1], X[2], X[3]}), maxX = std::max({X[0], X[1], X[2], X[3]});
  const double minY = std::min({Y[0], Y[1], Y[2], Y[3]}), maxY = std::max({Y[0], Y[1], Y[2], Y[3]});
  west = minX;
  north = maxY;
  width = maxX - minX;
  height = maxY - minY;
  if (!std::isfinite(width) || !std::isfinite(height)) return false;

  // One pixel's size in the middle of the extent: the mean of a step along
  // x and one along y (a world file may scale them differently).
  const double mx = (l + r) / 2, my = (t + b) / 2;
  double x0, y0, x1, y1, x2, y2;
  pixelSize = 1.0;
  if (toPlane.Map(mx, my, x0, y0) && toPlane.Map(mx + 1, my, x1, y1) && toPlane.Map(mx, my + 1, x2, y2)) {
    const double size = std::sqrt(std::hypot(x1 - x0, y1 - y0) * std::hypot(x2 - x0, y2 - y0));
    if (std::isfinite(size) && size > 0.0) pixelSize = size;
  }

  // The start of the inverse: the affine map through corners 0, 1 and 2,
  // inverted. Where the extent has no area the identity serves.
  const double ux = X[1] - X[0], uy = Y[1] - Y[0], vx = X[2] - X[0], vy = Y[2] - Y[0];
  const double det = ux * vy - vx * uy;
  m_startX[0] = 1.0, m_startX[1] = 0.0, m_startX[2] = 0.0;
  m_startY[0] = 0.0, m_startY[1] = 1.0, m_startY[2] = 0.0;
  if (r > l && b > t && std::isfinite(det) && det != 0.0) {
    // (u, v) in 0..1 across the extent: u = (vy dX - vx dY) / det,
    // v = (-uy dX + ux dY) / det, with dX = X - X0, dY = Y - Y0.
    const double w = r - l, h = b - t;
    m_startX[0] = w * vy / det;
    m_startX[1] = -w * vx / det;
    m_startX[2] = l - m_startX[0] * X[0] - m_startX[1] * Y[0];
    m_startY[0] = -h * uy / det;
    m_startY[1] = h * ux / det;
    m_startY[2] = t - m_startY[0] * X[0] - m_startY[1] * Y[0];
  }
  return true;
}

bool CGridPlane::ToImage(double px, double py, double& x, double& y) const {
  double ix = m_startX[0] * px + m_startX[1] * py + m_startX[2];
  double iy = m_startY[0] * px + m_startY[1] * py + m_startY[2];
  // Newton's method with the Jacobian from steps of one pixel: exact for the
  // flip and affine rows, and for the bilinear fit, which is linear along
  // each axis.
  for (int i = 0; i < 30; ++i) {
    double X, Y, Xx, Yx, Xy, Yy;
    if (!toPlane.Map(ix, iy, X, Y) || !toPlane.Map(ix + 1, iy, Xx, Yx) || !toPlane.Map(ix, iy + 1, Xy, Yy))
      return false;
    const double a = Xx - X, b = Xy - X, c = Yx - Y, d = Yy - Y;
    const double det = a * d - b * c;
    if (!std::isfinite(det) || det == 0.0) return false;
    const double ex = px - X, ey = py - Y;
    const double dx = (d * ex - b * ey) / det, dy = (-c * ex + a * ey) / det;
    ix += dx;
    iy += dy;
    if (!std::isfinite(ix) || !std::isfinite(iy)) return false;
    if (std::fabs(dx) < 1e-9 && std::fabs(dy) < 1e-9) {
      x = ix;
      y = iy;
      return true;
    }
  }
  return false;
}

double CCellStep::Times(std::int64_t n) const {
  const double v = static_cast<double>(n) * digit;
  // A power of ten below 1 is no double: dividing by its inverse gives the
  // double nearest the decimal, 0.0005 rather than 5 x 0.0001.
  return exponent >= 0 ? v * std::pow(10.0, exponent) : v / std::pow(10.0, -exponent);
}

CCellStep CellSizeStep(const CGridPlane& plane) {
  CCellStep s;
  const double p = plane.pixelSize;
  if (!(p > 0.0) || !std::isfinite(p)) return s;
  int k = static_cast<int>(std::floor(std::log10(p)));
  const double m = p / std::pow(10.0, k);
  // Nearest of 1, 2, 5 and 10 by ratio.
  int best = 1;
  double bestGap = std::fabs(std::log(m));
  for (int c : {2, 5, 10}) {
    const double gap = std::fabs(std::log(m / c));
    if (gap < bestGap) best = c, bestGap = gap;
  }
  if (best == 10) best = 1, ++k;
  s.digit = best;
  s.exponent = std::clamp(k, -300, 300);
  return s;
}

std::int64_t GridCount(double length, double cell) {
  if (!(cell > 0.0) || !(length >= 0.0)) return 0;
  const double n = std::floor(length / cell + 1e-9);
  if (!(n < 9.0e15)) return -1;
  return static_cast<std::int64_t>(n) + 1;
}

void DefaultDemCorners(const CGridPlane& plane, CDemSettings& s) {
  // The plane's box, in map coordinates or in pixels flipped over the
  // extent as the grid's own header: a DEM's north has the greater y, and
  // the writer trims the grid's last row off the south side, so corners in
  // pixels counted downwards put the DEM part of a cell off its grid.
  const double west = plane.west, east = plane.west + plane.width;
  const double north = plane.north, south = plane.north - plane.height;
  const double xs[4] = {west, east, west, east}, ys[4] = {north, north, south, south};
  std::copy(xs, xs + 4, s.cornerX);
  std::copy(ys, ys + 4, s.cornerY);
}

}  // namespace qzn
