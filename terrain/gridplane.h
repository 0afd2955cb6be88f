// The plane an elevation grid of a workspace lies in, and where in it.
//
// A georeferenced workspace (world file, control points, a MapInfo table or
// a GeoTIFF's georeference, installed as one of the first two) puts its grid
// in map coordinates: every sample goes through the workspace's own
// image-to-map transform (CQznDoc::GetMapTransform, the one its batch
// exports, the vector report and the status bar use), in double. A
// workspace without one puts it in image pixels flipped over the extent
// (x' = x, y' = top + bottom - y), as the exports write pixels: y grows
// upwards and stays in the extent's range. Either way x grows east and y
// north, as GIS programs read a grid's header.
//
// The grid is axis-aligned in that plane and covers the box of the extent:
// in map coordinates the box of the extent's four corners mapped (a world
// file with rotation or control points give a turned or bent outline; its
// box holds it, as both transforms keep a rectangle's points inside its
// corners' hull).
#pragma once

#include <cstdint>
#include <string>

#include "model/maptransform.h"
#include "platform/wintypes.h"

namespace qzn {

class CQznDoc;

struct CGridPlane {
  // Map coordinates of the workspace's georeference; else flipped pixels.
  bool map = false;
  // Image pixels to the plane.
  MapTransform toPlane;
  // The extent, normalised.
  RECT extent{};
  // The box the grid covers: its west and north edges, width and height.
  double west = 0.0;
  double north = 0.0;
  double width = 0.0;
  double height = 0.0;
  // Plane units of one image pixel near the middle of the extent (1 for
  // pixels): what a cell size in pixels is worth in the plane.
  double pixelSize = 1.0;

  // The plane position of an image point; false when it cannot be mapped.
  bool ToPlane(double x, double y, double& px, double& py) const { return toPlane.Map(x, y, px, py); }
  // The image point of a plane position: the transform's inverse, found by
  // Newton's method from the affine fit of the extent's corners (exact for
  // the flip and a world file). False when it does not converge.
  bool ToImage(double px, double py, double& x, double& y) const;

  // Lays the plane over the extent through the transform; false when a
  // corner cannot be mapped.
  bool Place(const RECT& extent, const MapTransform& transform, bool map);

 private:
  // The affine start of ToImage: image x = a0 X + a1 Y + a2, y = b0 X + ...
  double m_startX[3] = {1.0, 0.0, 0.0};
  double m_startY[3] = {0.0, 1.0, 0.0};
};

// The plane of the workspace's grid. False, with the reason, when the
// workspace's georeference cannot be applied (the fit of its control points
// fails) or maps a corner of the extent nowhere.
bool GridPlaneOf(const CQznDoc& doc, CGridPlane& plane, std::string* error = nullptr);
// The plane of an extent without a georeference: pixels flipped over it.
CGridPlane PixelGridPlane(const RECT& extent);

// The step of the grid dialogs' cell size: 1, 2 or 5 times a power of ten
// (digit x 10^exponent), the one nearest (in ratio) to one image pixel's
// size; 1 in pixels. A cell size is a whole number of steps.
struct CCellStep {
  int digit = 1;
  int exponent = 0;
  // n steps, as the double nearest the decimal (5 steps of 0.0001 give
  // 0.0005, not 5 x 0.0001).
  double Times(std::int64_t n) const;
};
CCellStep CellSizeStep(const CGridPlane& plane);

// The nodes of a grid along a length: one every cell from the first, the
// last on or just inside the far edge (a length that is a whole number of
// cells but for rounding counts whole). 0 for a cell size not above 0;
// -1 when the count is beyond any grid.
std::int64_t GridCount(double length, double cell);

}  // namespace qzn
