// The georeference an image's GeoTIFF data gives (tie points, pixel scale,
// model transformation and raster type, as the TIFF reader keeps them in
// the image record), in the workspace's image positions: a pixel's centre
// on its integer column and row, as in world files and control points.
// Opening an image and placing it in a mosaic take it from here alike.
#pragma once

#include "georef/controlpt.h"
#include "georef/tfw.h"
#include "model/maptransform.h"
#include "raster/rasterimage.h"

namespace qzn {

// Raster space less workspace position: half a pixel when pixels are areas
// (GTRasterTypeGeoKey 1, or no key: raster point (0, 0) is the image's
// top-left corner), none when they are points (2: it is the centre of the
// top-left pixel), as GDAL reads and writes them.
double GeoTiffRasterOffset(const CRasterImage& image);

// The georeference of the image's GeoTIFF data, made aside: a world file
// (one tie point with a pixel scale, or a model transformation) in tfw, or
// (bilinear) the tie points appended to points as control points (four or
// more, or one to three that give no world file, which the check refuses as
// too few); none when the data give neither or the GeoKeys are damaged
// (kGeoKeysDamaged: the data are not to be trusted). Nothing is checked:
// CheckGeoreference says whether it can serve.
GeorefKind GeoTiffGeoreference(const CRasterImage& image, CTfw& tfw, CControlPtList& points);

// The fault of a georeference made of a world file or control points:
// CTfw::Check for a world file, CControlPtList::CheckAsGeoreference for
// control points, none for none.
GeorefFault CheckGeoreference(GeorefKind kind, const CTfw& tfw, const CControlPtList& points);

}  // namespace qzn
