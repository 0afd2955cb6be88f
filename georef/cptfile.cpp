// The control-point list's files: the control-point file (".cpt", one point
// "ix iy mx my" per line), the MapInfo raster table (".tab") and the world
// file of the affine fit.
#include <cmath>
#include <cstring>
#include <new>
#include <string_view>

#include "georef/controlpt.h"
#include "georef/projection.h"
#include "georef/tfw.h"
#include "platform/host.h"
#include "platform/textfile.h"
#include "resources/messages_common.h"
#include "resources/messages_georef.h"

namespace qzn {

namespace {

// MapInfo's ellipsoid number for each row of g_ellipsoids (index = row).
constexpr int kMapInfoEllipsoid[ELLIPSOID_COUNT] = {
    -1,  // placeholder
    9,   // Airy
    2,   // Australian National
    10,  // Bessel 1841
    14,  // Bessel 1841 (Namibia, Schwarzeck)
    7,   // Clarke 1866
    6,   // Clarke 1880
    11,  // Everest
    18,  // Fischer 1960 (Mercury)
    20,  // Fischer 1968
    21,  // GRS 1967
    0,   // GRS 1980
    22,  // Helmert 1906
    23,  // Hough
    4,   // International
    3,   // Krassovsky
    13,  // Modified Airy
    17,  // Modified Everest
    19,  // Modified Fischer 1960
    24,  // South American 1969
    26,  // WGS 60
    27,  // WGS 66
    1,   // WGS-72
    28,  // WGS-84
};
constexpr int kWgs84Row = 23;

// A table's image positions count from the image's top-left corner (MapInfo
// and GDAL read them so: (0, 0) is the corner, not the first pixel's
// centre); workspace positions put a pixel's centre on its integer column
// and row, half a pixel on. Converted as the table is read and written.
constexpr double kTableCornerToCentre = 0.5;

// The datum part of an Earth clause: datum 104 for WGS 84, else the
// ellipsoid with no datum shift. Empty when the row is not an ellipsoid.
std::string MapInfoDatum(int ellipsoid) {
  if (ellipsoid < 1 || ellipsoid >= ELLIPSOID_COUNT) return std::string();
  if (ellipsoid == kWgs84Row) return "104";
  return FormatC("999, %d, 0, 0, 0", kMapInfoEllipsoid[ellipsoid]);
}

// The coordinate-system clause and the units line of the table.
void DescribeCoordSys(const CMapCoordSys& cs, std::string& coordSys, std::string& units) {
  const std::string datum = MapInfoDatum(cs.ellipsoid);
  if (cs.kind == CMapCoordSys::geographic && !datum.empty()) {
    coordSys = "CoordSys Earth Projection 1, " + datum;
    units = "Units \"degree\"";
  } else if (cs.kind == CMapCoordSys::utm && !datum.empty() && cs.utmZone >= 1 && cs.utmZone <= 60) {
    coordSys = FormatC("CoordSys Earth Projection 8, %s, \"m\", %d, 0, 0.9996, 500000, %d", datum.c_str(),
                       (cs.utmZone - 1) * 6 - 180 + 3, cs.utmSouth ? 10000000 : 0);
    units = "Units \"m\"";
  } else {
    // Plane coordinates of no known projection (or State Plane, which the
    // table would need the zone's full parameters for).
    const char* unit = cs.kind == CMapCoordSys::statePlane && cs.feet ? "survey ft" : "m";
    coordSys = FormatC("CoordSys NonEarth Units \"%s\"", unit);
    units = FormatC("Units \"%s\"", unit);
  }
}

// Whether the rest of a line, after the last number read from it, is where
// a line cut inside its numbers stops: nothing but white space, the start of
// a number ("-", "1e") and the punctuation between and after the numbers.
bool EndsInsideNumbers(std::string_view rest, std::string_view punctuation) {
  for (char c : rest)
    if (!std::strchr(" \t\r\n0123456789+-.eE", c) && punctuation.find(c) == std::string_view::npos) return false;
  return true;
}

}  // namespace

CControlPt::Line CControlPt::ReadText(CTextFileReader& file) {
  std::string line;
  if (!file.ReadLine(line)) return Line::other;
  double v[4];
  int at[4] = {0, 0, 0, 0};
  const int n = ScanC(line.c_str(), "%lf%n%lf%n%lf%n%lf%n", &v[0], &at[0], &v[1], &at[1], &v[2], &at[2], &v[3], &at[3]);
  if (n >= 1 && n <= 3)
    return EndsInsideNumbers(std::string_view(line).substr(static_cast<std::size_t>(at[n - 1])), "") ? Line::cut
                                                                                                     : Line::other;
  if (n != 4) return Line::other;
  for (double d : v)
    if (!std::isfinite(d)) return Line::notFinite;
  m_imageX = v[0];
  m_imageY = v[1];
  m_mapX = v[2];
  m_mapY = v[3];
  return Line::point;
}

int CControlPtList::Save(const std::string& path) const {
  CTextFileWriter w;
  if (!w.Open(path)) return 0;
  bool first = true;
  for (const CControlPt* p : *this) {
    if (!first) w.Write("\n");
    first = false;
    p->WriteText(w);
  }
  return w.Close() ? 1 : 0;
}

// Opens a file to load and empties the list first: without asking when
// replace is set or the list is empty, else after kAskRemoveControlPoints (No
// keeps the points and the file's points are appended). A file that cannot
// be opened is reported and changes nothing.
bool CControlPtList::BeginLoad(CTextFileReader& reader, const std::string& path, int replace) {
  if (!reader.Open(path)) {
    AfxMessageBox(res::text::kControlPointFileReadError, MB_OK | MB_ICONSTOP);
    return false;
  }
  if (!IsEmpty() && !replace) {
    if (AfxMessageBox(res::text::kAskRemoveControlPoints, MB_YESNO | MB_ICONQUESTION) == IDYES) RemoveAll();
  } else {
    RemoveAll();
  }
  return true;
}

int CControlPtList::Load(const std::string& path, int replace, GeorefFault* damage) {
  CTextFileReader r;
  if (!BeginLoad(r, path, replace)) return 0;
  for (;;) {
    CControlPt pt;
    const CControlPt::Line kind = pt.ReadText(r);
    if (kind == CControlPt::Line::cut || kind == CControlPt::Line::notFinite) {
      if (damage) *damage = kind == CControlPt::Line::cut ? GeorefFault::cutPoint : GeorefFault::notFinite;
      return 0;
    }
    if (kind != CControlPt::Line::point) break;  // the end, or the first line without four numbers
    CControlPt* p = AddNew();
    if (!p) {
      AfxMessageBox(res::text::kOutOfMemory);
      return 0;
    }
    *p = pt;
  }
  return 1;
}

int CControlPtList::LoadTab(const std::string& path, int replace, GeorefFault* damage) {
  CTextFileReader r;
  if (!BeginLoad(r, path, replace)) return 0;
  std::string line;
  while (r.ReadLine(line)) {
    // A point is a line that opens with its pair of pairs, "(x,y) (px,py)
    // Label ...", as MapInfo writes it and GDAL reads it. Other lines may
    // hold brackets too (the coordinate-system clause's "Bounds (..) (..)",
    // a file name "scan(1).tif") but no point, whatever their words: a
    // point labelled "Bounds SW" is a point.
    const std::size_t open = line.find_first_not_of(" \t");
    if (open == std::string::npos || line[open] != '(') continue;
    // A point counts only with both pairs closed: "(24,1" at a cut file's
    // end would scan as four numbers, the last one cut short. A line that
    // stops among the numbers of its pair of pairs has been cut; other
    // lines that do not scan hold no point.
    const char* text = line.c_str() + open;
    double v[4];
    int at[5] = {0, 0, 0, 0, 0};
    const int n = ScanC(text, " (%lf%n ,%lf%n ) (%lf%n ,%lf%n )%n", &v[0], &at[0], &v[1], &at[1], &v[2], &at[2], &v[3],
                        &at[3], &at[4]);
    if (n != 4 || at[4] == 0) {
      const std::string_view rest = n >= 1 ? std::string_view(text + at[n - 1]) : std::string_view(text + 1);
      if (EndsInsideNumbers(rest, n >= 1 ? "()," : "")) {
        if (damage) *damage = GeorefFault::cutPoint;
        return 0;
      }
      continue;
    }
    if (!(std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]) && std::isfinite(v[3]))) {
      if (damage) *damage = GeorefFault::notFinite;
      return 0;
    }
    CControlPt* p = AddNew();
    if (!p) {
      AfxMessageBox(res::text::kTableFileNoMemory);
      return 0;
    }
    p->m_mapX = v[0];
    p->m_mapY = v[1];
    p->m_imageX = v[2] - kTableCornerToCentre;
    p->m_imageY = v[3] - kTableCornerToCentre;
  }
  return 1;
}

int CControlPtList::SaveGeoref(const std::string& path, const std::string& imageName, int table) const {
  return table ? WriteTab(path, imageName) : WriteWorldFile(path);
}

int CControlPtList::WriteWorldFile(const std::string& path) const {
  double x[4] = {}, y[4] = {};
  if (!FitTransform(x, y, kAffinePolynomial, kImageToMap)) {
    AfxMessageBox(res::text::kTransformComputeError, MB_OK | MB_ICONSTOP);
    return 0;
  }
  return qzn::WriteWorldFile(path, x, y);
}

int CControlPtList::WriteTab(const std::string& path, const std::string& imageName) const {
  CTextFileWriter w;
  if (!w.Open(path)) return 0;
  w.Write("!table\n!version 300\n!charset WindowsLatin1\n\nDefinition Table\n");
  w.Write("File \"" + imageName + "\"\n");
  w.Write("Type \"RASTER\"\n");
  int number = 1;
  const std::int64_t count = GetCount();
  for (const CControlPt* p : *this) {
    w.Write("(" + FormatExactDouble(p->m_mapX) + "," + FormatExactDouble(p->m_mapY) + ") (" +
            FormatExactDouble(p->m_imageX + kTableCornerToCentre) + "," +
            FormatExactDouble(p->m_imageY + kTableCornerToCentre) + ") Label \"Pt " +
            std::to_string(number) + "\"" + (number < count ? ",\n" : "\n"));
    ++number;
  }
  std::string coordSys, units;
  DescribeCoordSys(m_coordSys, coordSys, units);
  w.Write(coordSys + "\n" + units + "\n");
  return w.Close() ? 1 : 0;
}

}  // namespace qzn
