// Georeference look-up for the mosaic.
#include "georef/mosaic_geo.h"

#include "georef/controlpt.h"
#include "georef/geotiffref.h"
#include "georef/tfw.h"
#include "raster/mosaic.h"

namespace qzn {

namespace {

// The rows of a georeference as opening the image would take it: refused
// (0) where the opening refuses it.
int Rows(GeorefKind kind, const CTfw& world, const CControlPtList& points, double* xRow, double* yRow, int direction) {
  if (kind == GeorefKind::none || CheckGeoreference(kind, world, points) != GeorefFault::none) return 0;
  if (kind == GeorefKind::worldFile) return world.GetTransform4(xRow, yRow, direction) ? 1 : 0;
  return points.FitTransform(xRow, yRow, kBilinearPolynomial, direction) ? 1 : 0;
}

}  // namespace

int GetImageGeoreference(const std::string& fileName, const CRasterImage& image, double* xRow, double* yRow,
                         int inverse) {
  if (!xRow || !yRow) return 0;
  const int direction = inverse ? kMapToImage : kImageToMap;
  // The GeoTIFF data with the half pixel of their raster type, as the
  // opening reads them; when they give none it can use (damaged GeoKeys,
  // tie points on one line), the files beside the image are looked at, as
  // there.
  {
    CTfw world;
    CControlPtList points;
    if (Rows(GeoTiffGeoreference(image, world, points), world, points, xRow, yRow, direction)) return 1;
  }
  CTfw world;
  CControlPtList points;
  std::string side = FindSideFile(fileName, ".cpt");
  if (!side.empty()) return points.Load(side, 1) ? Rows(GeorefKind::bilinear, world, points, xRow, yRow, direction) : 0;
  side = FindWorldFile(fileName);
  if (!side.empty()) return world.Read(side) ? Rows(GeorefKind::worldFile, world, points, xRow, yRow, direction) : 0;
  side = FindSideFile(fileName, ".tab");
  if (!side.empty()) {
    if (!points.LoadTab(side, 1)) return 0;
    // Three points, MapInfo's least, are an exact affine registration.
    if (points.GetCount() == 3)
      return points.AffineRegistration(world) == GeorefFault::none
                 ? Rows(GeorefKind::worldFile, world, points, xRow, yRow, direction)
                 : 0;
    return Rows(GeorefKind::bilinear, world, points, xRow, yRow, direction);
  }
  return 0;
}

int MosaicImages(const std::vector<std::string>& files, int columns, int rows, CRasterImage* output, int mode,
                 double horizontalOverlap, double verticalOverlap) {
  return MosaicImages(files, columns, rows, output, mode, horizontalOverlap, verticalOverlap,
                      CImageGeoreferencer(&GetImageGeoreference));
}

}  // namespace qzn
