#include "georef/tfw.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string_view>
#include <system_error>
#include <vector>

#include "georef/controlpt.h"
#include "model/helpers.h"
#include "platform/host.h"
#include "raster/imaging.h"
#include "platform/textfile.h"
#include "resources/messages_georef.h"

namespace qzn {

QZN_IMPLEMENT_SERIAL(CTfw, CObject, 1)

int WriteWorldFile(const std::string& path, const double* xRow, const double* yRow) {
  if (!xRow || !yRow) return 0;
  CTextFileWriter w;
  if (!w.Open(path)) return 0;
  const double order[6] = {xRow[0], yRow[0], xRow[1], yRow[1], xRow[2], yRow[2]};
  for (double v : order) w.Write(FormatExactDouble(v) + "\n");
  return w.Close() ? 1 : 0;
}

namespace {

// One world-file line's number: the one "%lf" reads at the line's start,
// or, when its digits go on after a comma, the number with that comma as
// the decimal point.
struct WorldFileNumber {
  bool read = false;  // the line begins with a number
  double value = 0.0;
  bool point = false;      // written with a decimal point
  bool comma = false;      // written with a decimal comma
  bool grouping = false;   // ... that could as well be a thousands separator
  bool ambiguous = false;  // a comma with a point or a second comma beside it
};

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

WorldFileNumber ScanWorldFileNumber(const std::string& line) {
  WorldFileNumber n;
  int used = 0;
  if (ScanC(line.c_str(), "%lf%n", &n.value, &used) != 1) return n;
  n.read = true;
  const std::string_view text = std::string_view(line).substr(0, static_cast<std::size_t>(used));
  n.point = text.find('.') != std::string_view::npos;
  const std::size_t end = static_cast<std::size_t>(used);
  if (end + 1 >= line.size() || line[end] != ',' || !IsDigit(line[end + 1])) return n;
  // The digits go on after a comma: the whole part before it must be
  // digits alone (a sign before them), the part after it digits with an
  // optional exponent, and no point or comma may follow.
  n.comma = true;
  std::string_view whole = text.substr(std::min(text.size(), text.find_first_not_of(" \t\v\f\r\n")));
  const std::string_view sign = !whole.empty() && (whole[0] == '-' || whole[0] == '+') ? whole.substr(0, 1) : "";
  whole.remove_prefix(sign.size());
  if (whole.empty() || whole.find_first_not_of("0123456789") != std::string_view::npos) {
    n.ambiguous = true;
    return n;
  }
  std::size_t i = end + 1;
  while (i < line.size() && IsDigit(line[i])) ++i;
  const std::string_view fraction = std::string_view(line).substr(end + 1, i - end - 1);
  std::size_t exponentEnd = i;
  if (i < line.size() && (line[i] == 'e' || line[i] == 'E')) {
    std::size_t j = i + 1;
    if (j < line.size() && (line[j] == '-' || line[j] == '+')) ++j;
    if (j < line.size() && IsDigit(line[j])) {
      while (j < line.size() && IsDigit(line[j])) ++j;
      exponentEnd = j;
    }
  }
  if (exponentEnd < line.size() && (line[exponentEnd] == '.' || line[exponentEnd] == ',')) {
    n.ambiguous = true;
    return n;
  }
  const std::string_view exponent = std::string_view(line).substr(i, exponentEnd - i);
  n.grouping = whole.size() <= 3 && whole[0] != '0' && fraction.size() == 3 && exponent.empty();
  const std::string number =
      std::string(sign) + std::string(whole) + "." + std::string(fraction) + std::string(exponent);
  if (ScanC(number.c_str(), "%lf", &n.value) != 1) n.ambiguous = true;
  return n;
}

// The six numbers of a world file, in file order; see CTfw::Read. A comma
// is taken as the decimal point only when the file shows it is one: no
// number of the file has a point, and some comma is not where a thousands
// separator would stand ("1,5", "1000,25", "0,125"; "2,500" could be
// either, and a file of such commas alone is a guess).
GeorefFault ReadWorldFileNumbers(CTextFileReader& r, double values[6]) {
  bool point = false, comma = false, decimalComma = false;
  std::string line;
  for (int i = 0; i < 6; ++i) {
    if (!r.ReadLine(line)) return GeorefFault::notSixNumbers;
    const WorldFileNumber n = ScanWorldFileNumber(line);
    if (!n.read) return GeorefFault::notSixNumbers;
    if (n.ambiguous) return GeorefFault::ambiguousComma;
    point = point || n.point;
    comma = comma || n.comma;
    decimalComma = decimalComma || (n.comma && !n.grouping);
    values[i] = n.value;
  }
  if (comma && (point || !decimalComma)) return GeorefFault::ambiguousComma;
  return GeorefFault::none;
}

}  // namespace

int CTfw::Read(const std::string& path, GeorefFault* fault) {
  CTextFileReader r;
  if (!r.Open(path)) {
    AfxMessageBox(res::text::kControlPointFileReadError, MB_OK | MB_ICONSTOP);
    return 0;
  }
  // "nan" and "inf" scan as numbers; Check() tells the reader's caller
  // that they are not finite, which says more than "not six numbers".
  double v[6];
  if (const GeorefFault f = ReadWorldFileNumbers(r, v); f != GeorefFault::none) {
    if (fault) *fault = f;
    return 0;
  }
  // A, D, B, E, C, F; taken only once all six are read.
  m_A = v[0];
  m_D = v[1];
  m_B = v[2];
  m_E = v[3];
  m_C = v[4];
  m_F = v[5];
  m_nTerms = 3;
  m_nLoaded = 1;
  return 1;
}

int CTfw::Write(const std::string& path) const {
  const double x[3] = {m_A, m_B, m_C}, y[3] = {m_D, m_E, m_F};
  return WriteWorldFile(path, x, y);
}

void CTfw::Reset() { *this = CTfw(); }

bool IsInvertibleLinearPart(double a, double b, double d, double e) {
  // |AE - BD| is the area of the parallelogram the image's column and row
  // steps span on the map; over the product of the steps' lengths it is the
  // sine of the angle between them, which no unit, pixel size or rotation
  // changes. Map positions on a line leave only the rounding of the numbers
  // in it, however large or small those are.
  //
  // A step that maps to next to nothing beside the other (two points of a
  // table at one map position: the fit leaves that step only its rounding)
  // has a direction of the rounding's own, so the sine says nothing of it;
  // its length beside the other's does, with the same tolerance: no map's
  // pixels are ten thousand times longer one way than the other.
  const double det = a * e - b * d;
  const double column = std::hypot(a, d), row = std::hypot(b, e);
  const double columns = column * row;
  return std::isfinite(det) && std::isfinite(columns) && std::fabs(det) > kMinAxisSine * columns &&
         std::min(column, row) > kMinAxisSine * std::max(column, row);
}

GeorefFault CheckAffine(double a, double b, double c, double d, double e, double f) {
  const double v[6] = {a, b, c, d, e, f};
  for (double x : v)
    if (!std::isfinite(x)) return GeorefFault::notFinite;
  for (double x : v)
    if (std::fabs(x) > kMaxGeoreferenceValue) return GeorefFault::outOfRange;
  return IsInvertibleLinearPart(a, b, d, e) ? GeorefFault::none : GeorefFault::singular;
}

GeorefFault CTfw::Check() const {
  if (m_nTerms == 0) return GeorefFault::none;
  return CheckAffine(m_A, m_B, m_C, m_D, m_E, m_F);
}

int CTfw::GetTransform(double* xRow, double* yRow, int inverse) const {
  if (m_nTerms <= 2 || !xRow || !yRow) return 0;
  if (!inverse) {
    xRow[0] = m_A, xRow[1] = m_B, xRow[2] = m_C;
    yRow[0] = m_D, yRow[1] = m_E, yRow[2] = m_F;
    return 1;
  }
  // The general inverse of the 2x2 part, so rotated and quarter-turned
  // images invert as well as north-up ones.
  if (!IsInvertibleLinearPart(m_A, m_B, m_D, m_E)) return 0;
  const double det = m_A * m_E - m_B * m_D;
  xRow[0] = m_E / det;
  xRow[1] = -m_B / det;
  xRow[2] = (m_B * m_F - m_E * m_C) / det;
  yRow[0] = -m_D / det;
  yRow[1] = m_A / det;
  yRow[2] = (m_D * m_C - m_A * m_F) / det;
  return 1;
}

int CTfw::GetTransform4(double* xRow, double* yRow, int inverse) const {
  double x[3], y[3];
  if (!xRow || !yRow || !GetTransform(x, y, inverse)) return 0;
  xRow[0] = x[0], xRow[1] = x[1], xRow[2] = 0.0, xRow[3] = x[2];
  yRow[0] = y[0], yRow[1] = y[1], yRow[2] = 0.0, yRow[3] = y[2];
  return 1;
}

void CTfw::Serialize(CArchive& ar) {
  if (ar.IsStoring()) {
    ar << static_cast<std::int32_t>(m_nTerms) << m_A << m_B << m_C << m_D << m_E << m_F;
    return;
  }
  std::int32_t terms = 0;
  double v[6];
  ar >> terms >> v[0] >> v[1] >> v[2] >> v[3] >> v[4] >> v[5];
  m_nTerms = terms;
  m_A = v[0], m_B = v[1], m_C = v[2];
  m_D = v[3], m_E = v[4], m_F = v[5];
}

int CTfw::AdjustForCrop(int left, int top, int right, int bottom) {
  if (right <= left || bottom <= top) return 0;
  // The crop only moves the origin: pixel (0, 0) of the new image is pixel
  // (left, top) of the old one.
  const double c = m_A * left + m_B * top + m_C;
  const double f = m_D * left + m_E * top + m_F;
  m_C = c;
  m_F = f;
  return 1;
}

int CTfw::AdjustForRotate(float angle, int oldLeft, int oldTop, int oldRight, int oldBottom, int newLeft, int newTop,
                          int newRight, int newBottom) {
  // The rotation moves a pixel p to p' = c' + R (p - c) (RotateImageCoords);
  // the record maps p' through p = c + R^T (p' - c'), composed exactly
  // rather than fitted, so a quarter turn (R of zeros and ones) leaves no
  // rounding in the terms: four of them give the record back as it was.
  double c = 1, s = 0;
  RotationTerms(angle, c, s);
  const double ocx = (double(oldLeft) + oldRight) / 2, ocy = (double(oldTop) + oldBottom) / 2;
  const double ncx = (double(newLeft) + newRight) / 2, ncy = (double(newTop) + newBottom) / 2;
  // p = (ox + c x' + s y', oy - s x' + c y') with the offsets below.
  const double ox = ocx - c * ncx - s * ncy, oy = ocy + s * ncx - c * ncy;
  const double a = m_A * c - m_B * s, b = m_A * s + m_B * c, d = m_D * c - m_E * s, e = m_D * s + m_E * c;
  const double cc = m_A * ox + m_B * oy + m_C, f = m_D * ox + m_E * oy + m_F;
  for (const double v : {a, b, cc, d, e, f})
    if (!std::isfinite(v)) return 0;
  m_A = a, m_B = b, m_C = cc;
  m_D = d, m_E = e, m_F = f;
  m_nTerms = 3;
  return 1;
}

int CTfw::FitAffine(const CControlPtList& points) {
  double x[3], y[3];
  if (!points.FitTransform(x, y, kAffinePolynomial, kImageToMap)) return 0;
  m_A = x[0], m_B = x[1], m_C = x[2];
  m_D = y[0], m_E = y[1], m_F = y[2];
  m_nTerms = 3;
  return 1;
}

void CTfw::AdjustForResize(int factor, int multiply) {
  if (factor == 0) return;
  const double f = factor;
  if (multiply) {
    m_A *= f, m_B *= f, m_D *= f, m_E *= f;
  } else {
    m_A /= f, m_B /= f, m_D /= f, m_E /= f;
  }
}

std::string FindSideFile(const std::string& path, const char* extension) {
  CFilePath p(path);
  const std::string stem = p.GetDirectory() + p.GetNamePart();
  // Lower case first, then upper case, as GDAL looks on a file system that
  // tells them apart.
  for (const std::string& ext : {Lower(extension), Upper(extension)}) {
    const std::string candidate = stem + ext;
    std::error_code ec;
    if (std::filesystem::is_regular_file(candidate, ec)) return candidate;
  }
  return std::string();
}

namespace {

// The world-file extensions GDAL gives an image of extension ext (without
// its dot, in lower case), in the order it looks for them.
std::vector<std::string> WorldFileExtensions(const std::string& ext) {
  std::vector<std::string> names = {".tfw"};
  if (ext.size() >= 2) {
    names.push_back(std::string(".") + ext.front() + ext.back() + "w");
    names.push_back("." + ext + "w");
  }
  names.push_back(".wld");
  return names;
}

std::string LowerExtension(const std::string& path) {
  std::string ext = Lower(CFilePath(path).GetExtPart());
  if (!ext.empty()) ext.erase(0, 1);
  return ext;
}

}  // namespace

bool IsWorldFileName(const std::string& path) {
  const std::string ext = "." + LowerExtension(path);
  // The extensions of the images the program opens.
  for (const char* image : {"tif", "tiff", "bmp", "jpg", "jpeg", "png", "gif", "rlc", "hdr", "raw"}) {
    const std::vector<std::string> names = WorldFileExtensions(image);
    if (std::find(names.begin(), names.end(), ext) != names.end()) return true;
  }
  return false;
}

std::string FindWorldFile(const std::string& imagePath) {
  const std::vector<std::string> names = WorldFileExtensions(LowerExtension(imagePath));
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (std::find(names.begin(), names.begin() + static_cast<std::ptrdiff_t>(i), names[i]) !=
        names.begin() + static_cast<std::ptrdiff_t>(i))
      continue;  // ".tif" gives ".tfw" again
    std::string found = FindSideFile(imagePath, names[i].c_str());
    if (!found.empty()) return found;
  }
  return std::string();
}

}  // namespace qzn
