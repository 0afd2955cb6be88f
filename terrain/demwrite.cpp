// The builder's two writers: the ESRI ASCII grid (text, CR LF line ends) and
// the USGS DEM (1024-byte records of fixed-width fields, no line breaks).
// Both write a temporary file that replaces the target only when everything
// was written.
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <string>

#include "model/lostcharacters.h"
#include "platform/atomicfile.h"
#include "platform/numfmt.h"
#include "platform/textfile.h"
#include "terrain/filetexts.h"
#include "terrain/dembuilder.h"

namespace qzn {

namespace {

constexpr std::size_t kRecordSize = 1024;
constexpr std::size_t kNameSize = 144;
constexpr int kFirstRecordHeights = 146;
constexpr int kRecordHeights = 170;

// The part of the name the file holds: at most kNameSize bytes in the
// Chinese code page, never ending inside a two-byte character.
std::string DemName(const std::string& utf8) { return CutToStoredBytes(utf8, kNameSize); }

// Fixed-width fields appended to a record. A value too wide for its field
// fails the record instead of shifting every later field.
class CFieldWriter {
 public:
  explicit CFieldWriter(std::string& out) : m_out(out) {}

  // printf of one value (C locale) into exactly width characters, right
  // aligned as the format pads it.
  template <class T>
  void Field(std::size_t width, const char* format, T value) {
    const std::string s = FormatC(format, value);
    if (s.size() > width) {
      if (m_ok) m_bad = s;
      m_ok = false;
      return;
    }
    m_out.append(width - s.size(), ' ');
    m_out += s;
  }
  void Text(std::string_view s) { m_out += s; }
  void Blanks(std::size_t n) { m_out.append(n, ' '); }
  // An integer in a right-aligned field of 6, without going through printf:
  // the elevations are most of a DEM.
  void Elevation(long long v) {
    std::string s;
    AppendInt(s, v);
    if (s.size() > 6) {
      if (m_ok) m_bad = s;
      m_ok = false;
      return;
    }
    m_out.append(6 - s.size(), ' ');
    m_out += s;
  }
  bool Ok() const { return m_ok; }
  const std::string& Bad() const { return m_bad; }

 private:
  std::string& m_out;
  bool m_ok = true;
  std::string m_bad;
};

// A header number: three decimals, as the grid's heights, when they give
// the value back; else the fewest digits that do (a cell of 0.0001 degree
// must not become 0.000).
std::string HeaderNumber(double v) {
  std::string s;
  AppendFixed(s, v, 3);
  if (std::strtod(s.c_str(), nullptr) == v) return s;
  return FormatShortestFixed(v);
}

int CurrentYear() {
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  return tm.tm_year + 1900;
}

}  // namespace

int CDemBuilder::WriteAsciiGridFile() {
  if (m_path.empty()) return Fail(res::text::kNoOutputName);
  CTextFileWriter out;
  if (!out.Open(m_path)) return Fail(CannotCreateText(m_path));
  out.Printf("ncols         %d\n", m_header.columns);
  out.Printf("nrows         %d\n", m_header.rows);
  out.Write("xllcorner     " + HeaderNumber(m_header.lowerLeftX) + "\n");
  out.Write("yllcorner     " + HeaderNumber(m_header.lowerLeftY) + "\n");
  out.Write("cellsize      " + HeaderNumber(m_header.cellSize) + "\n");
  out.Printf("NODATA_value  %.0f\n", static_cast<double>(m_header.noData));

  std::string line;
  for (int r = 0; r < m_nRows; ++r) {
    line.clear();
    for (int c = 0; c < m_nColumns; ++c) {
      float v = GetCell(c, r);
      if (std::isnan(v)) v = m_header.noData;
      if (!std::isfinite(v)) {
        out.Abort();
        return Fail(res::text::kGridValueOutOfRange);
      }
      AppendFixed(line, static_cast<double>(v), 3);
      line += ' ';
    }
    line += '\n';
    out.Write(line);
    if (out.Error()) break;
  }
  if (out.Error() || !out.Close()) return Fail(WriteErrorText(m_path));
  return 1;
}

int CDemBuilder::WriteUsgsDemFile() {
  if (m_path.empty()) return Fail(res::text::kNoOutputName);

  CDemSettings fallback;
  if (!m_settings) {
    // Without the dialog's record: the corners the dialog proposes.
    DefaultDemCorners(m_plane, fallback);
    fallback.resolution = m_cellSize;
  }
  const CDemSettings& s = m_settings ? *m_settings : fallback;
  for (int i = 0; i < 4; ++i)
    if (!std::isfinite(s.cornerX[i]) || !std::isfinite(s.cornerY[i])) return Fail(res::text::kDemBadCorners);
  if (!std::isfinite(s.resolution)) return Fail(res::text::kDemBadResolution);
  const int year = CurrentYear();

  // ---- the type A record ----
  std::string rec;
  rec.reserve(kRecordSize);
  CFieldWriter f(rec);
  const std::string name = DemName(s.name);
  const std::string storedName = Utf8ToGbk(name);
  rec += storedName;
  rec.append(kNameSize - storedName.size(), ' ');
  f.Field(6, "%6d", 3);                                      // DEM level
  f.Field(6, "%6d", 1);                                      // elevation pattern: regular
  f.Field(6, "%6d", 0);                                      // planimetric reference system
  f.Field(6, "%6d", 0);                                      // zone
  for (int i = 0; i < 15; ++i) f.Field(24, "%24.14E", 0.0);  // projection parameters
  // Ground and elevation units, the settings' codes (the dialog's ground
  // code in both, 2 = metres without it): readers take the heights for feet
  // under code 1 (GDAL's unit type "ft") and for metres otherwise. Under
  // reference system 0 GDAL places the nodes by the corners alone, whatever
  // the ground code (docs/terrain.md).
  f.Field(6, "%6d", s.groundUnits);
  f.Field(6, "%6d", s.elevationUnits);
  f.Field(6, "%6d", 4);  // sides of the coverage polygon
  // The settings' corners are those of the box the grid covers (the dialog
  // proposes them so: the extent's in pixels, its map box's in map
  // coordinates; a user who types other coordinates types them for the same
  // places). The grid's last column and row lie on or inside the box's east
  // and south edges, and readers size the grid by the corners: the corners
  // written are those of the grid's first and last columns and rows, at
  // their places between the given ones.
  const double fx = m_plane.width > 0.0 ? static_cast<double>(m_nColumns - 1) * m_cellSize / m_plane.width : 0.0;
  const double fy = m_plane.height > 0.0 ? static_cast<double>(m_nRows - 1) * m_cellSize / m_plane.height : 0.0;
  auto at = [&](const double* v, double u, double w) {
    return (1 - u) * (1 - w) * v[0] + u * (1 - w) * v[1] + (1 - u) * w * v[2] + u * w * v[3];
  };
  const double gridCorner[4][2] = {{0.0, 0.0}, {fx, 0.0}, {0.0, fy}, {fx, fy}};
  for (int corner : {0, 1, 3, 2}) {
    f.Field(24, "%24.14E", at(s.cornerX, gridCorner[corner][0], gridCorner[corner][1]));
    f.Field(24, "%24.14E", at(s.cornerY, gridCorner[corner][0], gridCorner[corner][1]));
  }
  f.Field(24, "%24.14E", static_cast<double>(m_fMinimum));
  f.Field(24, "%24.14E", static_cast<double>(m_fMaximum));
  f.Field(24, "%24.14E", 0.0);  // rotation
  f.Field(6, "%6d", 0);         // accuracy code
  f.Field(12, "%12.5E", static_cast<double>(s.resolution));
  f.Field(12, "%12.5E", static_cast<double>(s.resolution));
  // Readers multiply every elevation by the z resolution: the elevations
  // are written as they are.
  f.Field(12, "%12.5E", 1.0);
  f.Field(6, "%6d", 1);           // rows of profiles
  f.Field(6, "%6d", m_nColumns);  // profiles
  f.Field(5, "%5d", 1);           // largest contour interval
  f.Text("0");
  f.Field(5, "%5d", 1);  // smallest contour interval
  f.Text("0");
  f.Field(4, "%4d", year);                           // data source year
  f.Field(4, "%4d", year);                           // revision year
  f.Text("I");                                       // inspection flag
  f.Text("2");                                       // validation flag
  f.Field(2, "%2d", 0);                              // suspect and void areas
  f.Field(2, "%2d", 1);                              // vertical datum
  f.Field(2, "%2d", 1);                              // horizontal datum
  f.Field(4, "%4d", 1);                              // data edition
  f.Field(4, "%4d", 0);                              // percentage of void
  for (int i = 0; i < 4; ++i) f.Field(2, "%2d", 1);  // edge match flags
  f.Field(7, "%7.1E", 0.0);                          // vertical datum shift
  if (!f.Ok() || rec.size() > kRecordSize) return Fail(FormatC(res::text::kDemHeaderFieldFormat, f.Bad().c_str()));
  rec.append(kRecordSize - rec.size(), ' ');

  CAtomicFile file;
  if (!file.Open(m_path)) return Fail(CannotCreateText(m_path));
  if (!file.Write(rec.data(), rec.size())) return Fail(WriteErrorText(m_path));

  // ---- one type B profile per column, west to east, south to north ----
  for (int c = 0; c < m_nColumns; ++c) {
    rec.clear();
    CFieldWriter p(rec);
    p.Field(6, "%6d", 1);
    p.Field(6, "%6d", c + 1);
    p.Field(6, "%6d", m_nRows);
    p.Field(6, "%6d", 1);
    // The profile's first point: its column on the grid's south row, in
    // the corners' coordinates. Readers such as GDAL place every profile by
    // it; (0, 0) put all of a map-coordinate DEM outside its own corners.
    const double u = m_plane.width > 0.0 ? static_cast<double>(c) * m_cellSize / m_plane.width : 0.0;
    p.Field(24, "%24.14E", at(s.cornerX, u, fy));
    p.Field(24, "%24.14E", at(s.cornerY, u, fy));
    for (int i = 0; i < 3; ++i) p.Field(24, "%24.14E", 0.0);  // local datum, the profile's range
    int inRecord = 0;
    int capacity = kFirstRecordHeights;
    for (int r = m_nRows - 1; r >= 0; --r) {
      const float v = GetCell(c, r);
      // Rounded to the nearest unit (a height just under a whole number
      // stays that number); the field holds -99999 to 999999.
      const bool fits = std::isnan(v) || (v > -99999.5f && v < 999999.5f);
      if (fits) p.Elevation(std::isnan(v) ? kDemVoid : std::llround(v));
      if (!fits || !p.Ok()) {
        file.Abort();
        return Fail(FormatC(res::text::kDemElevationTooWideFormat, static_cast<double>(v)));
      }
      if (++inRecord == capacity) {
        p.Blanks(4);
        inRecord = 0;
        capacity = kRecordHeights;
      }
    }
    if (inRecord > 0) {
      p.Blanks(static_cast<std::size_t>(capacity - inRecord) * 6);
      p.Blanks(4);
    }
    if (!p.Ok()) {
      file.Abort();
      return Fail(res::text::kDemProfileHeaderTooWide);
    }
    if (!file.Write(rec.data(), rec.size())) return Fail(WriteErrorText(m_path));
  }
  if (!file.Commit()) return Fail(WriteErrorText(m_path));
  // Record A holds the name in code page 936 and has no way to say another:
  // the characters it lacks went out as '?', which the user is told.
  CLostCharacters lost;
  lost.Check(name);
  lost.Report(res::text::kDemLosesCharacters);
  return 1;
}

}  // namespace qzn
