// Reading a USGS DEM: the type A record's fields at their fixed widths, then
// one type B profile after another, each profile becoming one column of the
// grid, west to east, its elevations running north from the row of its
// first point, as GDAL places them, each height the stored value times the
// z resolution plus the profile's local datum. Large DEMs (500 or more
// profiles or rows) keep every fifth profile and every fifth row.
//
// Every count is checked against the file before anything is allocated, and
// a file that ends inside a profile is refused.
#include <algorithm>
#include <cmath>
#include <limits>
#include <new>

#include "model/helpers.h"
#include "resources/messages_terrain.h"
#include "platform/textfile.h"
#include "terrain/filetexts.h"
#include "terrain/bytereader.h"
#include "terrain/opengldoc.h"

namespace qzn {

namespace {

constexpr int kVoid = -32767;
constexpr long long kFirstRecordHeights = 146;
constexpr long long kRecordHeights = 170;
constexpr int kThinFrom = 500;
constexpr int kThinStep = 5;

// The DEM's field readers, each reading from the current position.
class CDemFields {
 public:
  explicit CDemFields(CByteReader& in) : m_in(in) {}

  // A white-space delimited integer; the reader stops just after it.
  bool ReadIntToken(long long& v) {
    std::string t;
    return m_in.Token(t, 11) && ParseInt(t, v);
  }
  bool Skip(std::size_t width) { return m_in.Read(width, m_field); }
  // A field of width characters as an integer.
  bool ReadFixedInt(std::size_t width, long long& v) { return m_in.Read(width, m_field) && ParseInt(m_field, v); }
  // A field of width characters as a real, 0 when it holds no number (the
  // informative fields of some producers are blank); false only when the
  // file ends. A Fortran "D" exponent is read as "E": DEM producers write
  // both.
  bool ReadFixedReal(std::size_t width, double& v) {
    if (!m_in.Read(width, m_field)) return false;
    std::string number = m_field;  // the field stays as written, for messages
    for (char& c : number)
      if (c == 'D' || c == 'd') c = 'E';
    m_number = ParseDouble(number, v);
    if (!m_number) v = 0.0;
    return true;
  }
  // Whether the last real field held a number or nothing: the fields that
  // change the heights may be blank (0) but never damaged.
  bool LastRealNumberOrBlank() const {
    return m_number || std::all_of(m_field.begin(), m_field.end(), [](char c) { return IsBlank(c); });
  }
  // The same for an integer.
  bool ReadFixedIntOr0(std::size_t width, long long& v) {
    if (!m_in.Read(width, m_field)) return false;
    if (!ParseInt(m_field, v)) v = 0;
    return true;
  }
  const std::string& LastField() const { return m_field; }

 private:
  CByteReader& m_in;
  std::string m_field;
  bool m_number = false;
};

// Where a profile's elevations start, how many it holds, the ground
// position of its first elevation and the datum its elevations are
// counted from.
struct CProfileSpan {
  std::int64_t start;
  long long count;  // m x n
  double x;
  double y;
  double datum;
};

// The planimetric reference systems GDAL reads as projected coordinates
// (UTM, State Plane, and -9999 for unknown): their grids' rows lie on whole
// multiples of the y resolution and their west edge is the first profile's.
// GDAL takes every other one (0: geographic) for arc-seconds and its
// corners as they are; the placement of the profiles is the same in either
// unit.
bool ProjectedSystem(long long system) { return system == 1 || system == 2 || system == -9999; }

// Bytes from the first elevation to the end of the k-th: 6 each, and 4
// blanks before the 147th and every 170 after it.
std::int64_t ElevationBytes(long long k) {
  const long long gaps = k > kFirstRecordHeights ? 1 + (k - kFirstRecordHeights - 1) / kRecordHeights : 0;
  return 6 * static_cast<std::int64_t>(k) + 4 * static_cast<std::int64_t>(gaps);
}

}  // namespace

bool ReadUsgsDemFile(const std::string& path, CElevationGrid& grid, CGridReadStatus& status) {
  std::string& error = status.error;
  CByteReader in;
  if (!in.Open(path)) {
    error = CannotOpenText(path);
    return false;
  }
  CDemFields f(in);
  auto fail = [&](const std::string& text) {
    error = in.Error() ? res::text::kDemReadError : text;
    return false;
  };
  const std::string shortHeader = res::text::kDemHeaderIncomplete;

  // ---- type A record ----
  std::string name;
  if (!in.Read(144, name)) return fail(shortHeader);
  while (!name.empty() && IsBlank(static_cast<unsigned char>(name.back()))) name.pop_back();
  name = GbkToUtf8(name);
  long long groundUnits = 0, elevationUnits = 0, ignored = 0, system = 0;
  double cornerX[4], cornerY[4], minimum = 0, maximum = 0;
  bool ok = f.Skip(2 * 6) && f.ReadFixedIntOr0(6, system) && f.Skip(6) && f.Skip(15 * 24) &&
            f.ReadFixedIntOr0(6, groundUnits) && f.ReadFixedIntOr0(6, elevationUnits) && f.Skip(6);
  for (int i = 0; ok && i < 4; ++i) ok = f.ReadFixedReal(24, cornerX[i]) && f.ReadFixedReal(24, cornerY[i]);
  ok = ok && f.ReadFixedReal(24, minimum) && f.ReadFixedReal(24, maximum);
  if (!ok) return fail(shortHeader);
  // The grid keeps its corner as floats: corners beyond the float range
  // are damage, refused before the header is shown.
  for (int i = 0; i < 4; ++i)
    if (!FitsFloat(cornerX[i]) || !FitsFloat(cornerY[i])) return fail(res::text::kDemBadCorners);

  // The header for the user, whether the profiles then read or not; handed
  // out once the grid it describes is known to fit (below), so a header
  // whose own values are damage gives one message, the refusal.
  std::string info = FormatC(res::text::kDemInfoHeadFormat, name.c_str(), static_cast<int>(groundUnits),
                 static_cast<int>(elevationUnits));
  for (int i = 0; i < 4; ++i) info += FormatC(res::text::kDemInfoCornerFormat, cornerY[i], cornerX[i]);
  info += FormatC(res::text::kDemInfoRangeFormat, minimum, maximum);

  double resolutionX = 0, resolutionY = 0, resolutionZ = 0;
  long long profiles = 0;
  ok = f.Skip(24) && f.Skip(6) && f.ReadFixedReal(12, resolutionX) && f.ReadFixedReal(12, resolutionY) &&
       f.ReadFixedReal(12, resolutionZ);
  const bool resolutionZRead = ok && f.LastRealNumberOrBlank();
  if (!ok || !f.Skip(6)) return fail(shortHeader);
  // A resolution of 0 leaves the spacing to the corners; any other must be
  // a positive float.
  if (resolutionX != 0.0 && !(FitsFloat(resolutionX) && static_cast<float>(resolutionX) > 0.0f))
    return fail(res::text::kDemBadResolution);
  if (!f.ReadFixedInt(6, profiles) || profiles < 1) return fail(res::text::kDemBadProfileCount);
  for (int width : {5, 1, 5, 1, 4, 4, 1, 1, 2, 2, 2, 4, 4, 2, 2, 2, 2, 7})
    if (!f.Skip(static_cast<std::size_t>(width))) return fail(shortHeader);
  // Every profile takes at least a header of 144 bytes.
  if (profiles > in.Size() / 144) return fail(res::text::kDemShorterThanHeader);

  // ---- profile scan: where each profile's elevations lie, and the longest ----
  std::vector<CProfileSpan> spans;
  try {
    spans.resize(static_cast<std::size_t>(profiles));
  } catch (const std::bad_alloc&) {
    return fail(res::text::kDemNoMemory);
  }
  long long longest = 1;
  // Whether any profile gives its first point: DEMs written by this program
  // before it placed its profiles gave (0, 0) for every one.
  bool placed = false;
  {
    CStatusProgress progress;
    progress.SetRange(0, profiles);
    progress.SetStep(1);
    for (long long p = 0; p < profiles; ++p) {
      progress.StepIt();
      long long m = 0, n = 0;
      double x = 0, y = 0, datum = 0;
      ok = f.ReadIntToken(ignored) && f.Skip(6) && f.ReadFixedInt(6, m) && f.ReadFixedInt(6, n) &&
           f.ReadFixedReal(24, x) && f.ReadFixedReal(24, y) && f.ReadFixedReal(24, datum);
      if (ok && !f.LastRealNumberOrBlank())
        return fail(FormatC(res::text::kDemBadDatumFormat, p + 1, f.LastField().c_str()));
      if (!ok || !f.Skip(2 * 24)) return fail(FormatC(res::text::kDemProfileHeaderFormat, p + 1));
      if (m < 1 || n < 1 || m > in.Size() / 6 || n > in.Size() / 6 / m)
        return fail(FormatC(res::text::kDemBadElevationCountFormat, p + 1));
      const long long count = m * n;
      const std::int64_t start = in.Tell();
      if (start + ElevationBytes(count) > in.Size()) return fail(FormatC(res::text::kDemEndsInProfileFormat, p + 1));
      spans[static_cast<std::size_t>(p)] = CProfileSpan{start, count, x, y, datum};
      placed = placed || x != 0.0 || y != 0.0;
      longest = std::max(longest, m);
      // The profile's records: the first holds 146 elevations after its
      // header, each further one 170.
      const std::int64_t next = start + ((count + 23) / kRecordHeights) * 1024 + 880;
      if (p + 1 < profiles && !in.Seek(next)) return fail(FormatC(res::text::kDemEndsBeforeProfileFormat, p + 2));
    }
  }

  // ---- the grid ----
  // Profiles follow each other west to east, each a column of the grid.
  // A profile's elevations run north from the row its first point lies on,
  // in rows of the y resolution under the corners' north edge, as GDAL
  // reads them: real quadrangle DEMs start each profile at its own row.
  // The grid spans the corners' north and south edges (in the projected
  // systems widened to whole rows); cells no profile reaches are missing,
  // and elevations beyond those edges are dropped, as GDAL drops them.
  // Without first points (this program's DEMs of before) every profile
  // starts on the bottom row and the grid is as tall as the longest one.
  double rowSpacing = resolutionY;
  double north = 0.0;
  long long gridRows = longest;
  if (placed) {
    if (!(FitsFloat(rowSpacing) && static_cast<float>(rowSpacing) > 0.0f)) return fail(res::text::kDemBadResolution);
    double south = std::min(cornerY[0], cornerY[3]);
    north = std::max(cornerY[1], cornerY[2]);
    if (ProjectedSystem(system)) {
      south = std::floor(south / rowSpacing) * rowSpacing;
      north = std::ceil(north / rowSpacing) * rowSpacing;
    }
    const double span = (north - south) / rowSpacing + 1.5;
    // Corners that give no row, or more rows than the file has bytes, are
    // damage (real DEMs hold six bytes an elevation).
    if (!(span >= 1.0 && span <= static_cast<double>(in.Size()))) return fail(res::text::kDemCornersRows);
    gridRows = static_cast<long long>(span);
  }
  // A height is the stored elevation times the z resolution plus its
  // profile's local datum, as GDAL reads it: a z resolution of 0.1 stores
  // decimetres. DEMs without first points are this program's of before,
  // which wrote the cell size there and meant the elevations as they are:
  // they read as they always did (their datums are 0). A blank or zero z
  // resolution gives no scale and the elevations are taken as they are
  // (GDAL would read every height as the datum, a flat sheet); a negative
  // one or no number is damage.
  double scaleZ = 1.0;
  if (placed) {
    if (!resolutionZRead || resolutionZ < 0.0) return fail(res::text::kDemBadZResolution);
    if (resolutionZ > 0.0) scaleZ = resolutionZ;
  }
  const bool thinned = profiles >= kThinFrom || gridRows >= kThinFrom;
  const long long columns = thinned ? (profiles + kThinStep - 1) / kThinStep : profiles;
  const long long rows = thinned ? (gridRows + kThinStep - 1) / kThinStep : gridRows;
  // Profiles of very different lengths could make the grid far larger than
  // the elevations the file holds; a grid is allowed one cell per byte.
  if (rows * columns > in.Size()) return fail(res::text::kDemProfilesUneven);

  double cellSize;
  if (resolutionX == 0.0) {
    // The spacing of the profiles from the first and fourth corners.
    const long long steps = thinned ? (profiles - 1) / kThinStep : profiles - 1;
    cellSize = steps > 0 ? std::fabs(cornerX[0] - cornerX[3]) / static_cast<double>(steps) : 0.0;
  } else {
    cellSize = thinned ? kThinStep * resolutionX : resolutionX;
  }
  // One profile or equal corners: no spacing can be told, and the view and
  // the exports need a positive one.
  if (cellSize == 0.0) cellSize = 1.0;
  if (!FitsFloat(cellSize) || !(static_cast<float>(cellSize) > 0.0f)) return fail(res::text::kDemBadResolution);
  // The far corner the cells reach is a float too, as the grid reader
  // holds it: corners and spacing that each fit but together reach past
  // the float range would give the view and the model exports infinite
  // coordinates.
  const double farX = static_cast<double>(static_cast<float>(cornerX[3])) + static_cast<double>(columns) * cellSize;
  const double farY = static_cast<double>(static_cast<float>(cornerY[3])) + static_cast<double>(rows) * cellSize;
  if (!FitsFloat(farX) || !FitsFloat(farY)) return fail(res::text::kDemBadResolution);

  CElevationGrid g;
  g.columns = static_cast<int>(columns);
  g.rows = static_cast<int>(rows);
  g.cellSize = static_cast<float>(cellSize);
  g.lowerLeftX = cornerX[3];
  g.lowerLeftY = cornerY[3];
  // The corners run south-west, north-west, north-east, south-east in the
  // format; GDAL takes the west edge from the first two and the south edge
  // from the first and the last, and so do we. In the projected systems
  // GDAL's west edge is the first profile's x.
  g.originX = placed && ProjectedSystem(system) ? spans[0].x : std::min(cornerX[0], cornerX[1]);
  g.originY = placed ? north - static_cast<double>(gridRows - 1) * rowSpacing : std::min(cornerY[0], cornerY[3]);
  if (!FitsFloat(g.originX) || !FitsFloat(g.originY)) return fail(res::text::kDemBadCorners);
  g.spacing = cellSize;
  // The view draws the rows at the cell size too, but the file's
  // coordinates of a node (the pick, the drape) are those of its own row.
  g.rowSpacing = placed ? (thinned ? kThinStep * rowSpacing : rowSpacing) : cellSize;
  g.noData = static_cast<float>(kVoid);
  status.info = std::move(info);
  try {
    g.heights.assign(static_cast<std::size_t>(rows * columns), 0.0f);
    g.missing.assign(static_cast<std::size_t>(rows * columns), 1);
  } catch (const std::bad_alloc&) {
    return fail(res::text::kDemNoMemory);
  }

  // ---- profile read ----
  CStatusProgress progress;
  progress.SetRange(0, profiles);
  progress.SetStep(1);
  for (long long p = 0; p < profiles; ++p) {
    progress.StepIt();
    const CProfileSpan& span = spans[static_cast<std::size_t>(p)];
    if (!in.Seek(span.start)) return fail(res::text::kDemReadError);
    const bool keepProfile = !thinned || p % kThinStep == 0;
    // The row of the first elevation, counted from the grid's south row,
    // rounded as GDAL rounds it (half a row up, toward zero); a profile
    // that starts nowhere near the grid leaves it alone.
    long long first = 0;
    if (placed) {
      const double at = (span.y - g.originY) / rowSpacing + 0.5;
      first = std::isfinite(at) && std::fabs(at) < static_cast<double>(gridRows + longest)
                  ? static_cast<long long>(at)
                  : gridRows;
    }
    const long long count = std::min(span.count, longest);
    for (long long i = 0; i < count; ++i) {
      if (i >= kFirstRecordHeights && (i - kFirstRecordHeights) % kRecordHeights == 0 && !f.Skip(4))
        return fail(FormatC(res::text::kDemEndsInProfileFormat, p + 1));
      long long v = 0;
      if (!f.ReadFixedInt(6, v)) return fail(FormatC(res::text::kDemBadElevationFormat, p + 1, f.LastField().c_str()));
      if (v == kVoid) continue;  // the void is stored, never scaled: its cell stays missing
      const double height = static_cast<double>(v) * scaleZ + span.datum;
      if (!FitsFloat(height))
        return fail(FormatC(res::text::kDemHeightBeyondFormat, p + 1, f.LastField().c_str(), scaleZ, span.datum));
      const long long row = first + i;  // from the south
      if (!keepProfile || row < 0 || row >= gridRows || (thinned && row % kThinStep != 0)) continue;
      const long long column = thinned ? p / kThinStep : p;
      const long long rowFromSouth = thinned ? row / kThinStep : row;
      const std::size_t k = static_cast<std::size_t>((rows - 1 - rowFromSouth) * columns + column);
      g.heights[k] = static_cast<float>(height);
      g.missing[k] = 0;
    }
  }
  grid = std::move(g);
  return true;
}

}  // namespace qzn
