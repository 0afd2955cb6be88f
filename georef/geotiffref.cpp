// The georeference an image's GeoTIFF data gives.
#include "georef/geotiffref.h"

namespace qzn {

double GeoTiffRasterOffset(const CRasterImage& image) { return image.geoRasterType == 2 ? 0.0 : 0.5; }

GeorefKind GeoTiffGeoreference(const CRasterImage& img, CTfw& tfw, CControlPtList& points) {
  if (img.geoRasterType == kGeoKeysDamaged) return GeorefKind::none;
  const double half = GeoTiffRasterOffset(img);
  auto tiePointsAsControlPoints = [&] {
    for (std::int32_t i = 0; i < img.tiePointCount; ++i) {
      const double* t = img.tiePoints + 6 * static_cast<std::int64_t>(i);
      CControlPt* p = points.AddNew();
      if (!p) return GeorefKind::none;
      *p = CControlPt(t[0] - half, t[1] - half, t[3], t[4]);
    }
    return GeorefKind::bilinear;
  };
  if (img.tiePointCount >= 4 && img.tiePoints) return tiePointsAsControlPoints();
  if (img.tiePointCount == 1 && img.tiePoints && img.pixelScaleValid) {
    const double* t = img.tiePoints;  // I, J, K, X, Y, Z
    const double sx = img.pixelScale[0], sy = img.pixelScale[1];
    tfw.m_A = sx;
    tfw.m_B = 0.0;
    tfw.m_C = t[3] - (t[0] - half) * sx;
    tfw.m_D = 0.0;
    tfw.m_E = -sy;
    tfw.m_F = t[4] + (t[1] - half) * sy;
  } else if (img.modelTransformationValid) {
    const double* m = img.modelTransformation;
    tfw.m_A = m[0];
    tfw.m_B = m[1];
    tfw.m_C = m[3] + half * (m[0] + m[1]);
    tfw.m_D = m[4];
    tfw.m_E = m[5];
    tfw.m_F = m[7] + half * (m[4] + m[5]);
  } else if (img.tiePointCount > 0 && img.tiePoints) {
    // One to three tie points that give no world file are control points
    // too few to be the georeference: the check refuses them and says so,
    // rather than the image opening as if it had none.
    return tiePointsAsControlPoints();
  } else {
    return GeorefKind::none;
  }
  tfw.m_nTerms = 3;
  return GeorefKind::worldFile;
}

GeorefFault CheckGeoreference(GeorefKind kind, const CTfw& tfw, const CControlPtList& points) {
  switch (kind) {
    case GeorefKind::worldFile: return tfw.Check();
    case GeorefKind::bilinear: return points.CheckAsGeoreference();
    default: return GeorefFault::none;
  }
}

}  // namespace qzn
