// What the DEM settings dialog hands to the USGS DEM writer: the unit codes,
// the quadrangle name, the four corners and the spatial resolution.
#pragma once

#include <string>

namespace qzn {

struct CGridPlane;

struct CDemSettings {
  // Both carry the dialog's ground unit code (1 feet, 2 metres), and the
  // writer puts them in the file's ground and elevation unit fields (see
  // docs/terrain.md).
  int groundUnits = 2;
  int elevationUnits = 2;
  // UTF-8; written in the Chinese code page, cut at 144 bytes on a
  // character boundary.
  std::string name = "BOSTON-E";
  // Corners 0 to 3: north-west, north-east, south-west and south-east of the
  // box the grid covers (DefaultDemCorners). Doubles: map coordinates such
  // as UTM northings lose their decimals in float.
  double cornerX[4] = {0, 0, 0, 0};
  double cornerY[4] = {0, 0, 0, 0};
  double resolution = 1.0;  // the grid's cell size
};

// The corners the dialog proposes: those of the box the grid covers,
// (west, north), (east, north), (west, south), (east, south), in map
// coordinates, or without a georeference in pixels flipped over the extent
// as the grid's header and the exports have them (north the extent's top
// edge, at y = top + bottom - top).
void DefaultDemCorners(const CGridPlane& plane, CDemSettings& settings);

}  // namespace qzn
