// The world-file record: an affine image-to-map transform in the six
// parameters of a world file (".tfw" beside the image):
//   map x = A column + B row + C
//   map y = D column + E row + F
// The file holds one number per line in the order A, D, B, E, C, F.
#pragma once

#include <string>

#include "model/maptransform.h"
#include "platform/archive.h"

namespace qzn {

class CControlPtList;

// What can be wrong with a georeference read from a file (a world file, a
// GeoTIFF's tags, control points, a project): a value that is not a finite
// number, a value beyond any map (more than kMaxGeoreferenceValue in size:
// a million kilometres in metres), or a transform that cannot be inverted
// (its two rows parallel, or zero). Such a georeference is never used: the
// lines would be written as "nan" or all at one point. And what keeps a
// file from giving one at all: a world file without six numbers, or with a
// comma that may not be a decimal point (the number would be a guess); a
// control point cut inside its numbers; control points too few for the
// fit (four, as control points; three in a raster table, its affine
// registration), or placed so that it cannot be made (on one line).
enum class GeorefFault {
  none,
  notFinite,
  outOfRange,
  singular,
  notSixNumbers,
  ambiguousComma,
  cutPoint,
  tooFewPoints,
  cannotFit,
  tooFewTablePoints,
};
inline constexpr double kMaxGeoreferenceValue = 1e12;

// The least sine of the angle between the map directions of the image's
// columns and of its rows that a transform may have and still count as
// invertible (docs/georeference.md): a real registration has them nearly
// at right angles, one whose map positions lie on a line has them parallel
// but for the rounding of its numbers. The least ratio of the two steps'
// lengths, too: a step that maps to next to nothing is a map of pixels on
// one line.
inline constexpr double kMinAxisSine = 1e-4;

// Whether the linear part (A B / D E) of an affine transform can be
// inverted: its determinant, relative to the product of its columns'
// lengths (the sine above), is above kMinAxisSine, and the shorter column
// is longer than kMinAxisSine of the longer. The one test of every
// georeference, whatever its scale: world files, control points, tables
// and tie points, and the inverse rows.
bool IsInvertibleLinearPart(double a, double b, double d, double e);

// The fault of an affine image-to-map transform (x row A, B, C; y row D, E,
// F), or none.
GeorefFault CheckAffine(double a, double b, double c, double d, double e, double f);

class CTfw : public CObject {
  QZN_DECLARE_SERIAL(CTfw)

 public:
  double m_A = 1.0, m_B = 0.0, m_C = 0.0;
  double m_D = 0.0, m_E = 1.0, m_F = 0.0;
  int m_nTerms = 0;   // 3 when parameters are set, 0 when none
  int m_nLoaded = 0;  // 1 after a successful Read

  CTfw() = default;

  // Reads the six numbers; on any failure the record is left as it was (an
  // unreadable file also shows a message). 1 on success. The numbers are
  // taken as written, "nan" and "inf" too: Check() says whether they can be
  // used. Decimal commas ("1,5") are decimal points, unless a comma may be
  // something else (docs/georeference.md). A file that opens but gives
  // no six numbers sets *fault to notSixNumbers or ambiguousComma.
  int Read(const std::string& path, GeorefFault* fault = nullptr);
  // Writes the six numbers, each in its shortest exact form. 0 when the file
  // cannot be created or written.
  int Write(const std::string& path) const;
  // Identity parameters, no terms, not loaded.
  void Reset();
  // The fault of the parameters (none without terms).
  GeorefFault Check() const;

  // The rows (3 doubles each) in the TransformDirection: image to map
  // (kImageToMap) or map to image (kMapToImage). 0 without parameters or,
  // for the inverse, when the 2x2 part is not invertible
  // (IsInvertibleLinearPart).
  int GetTransform(double* xRow, double* yRow, int inverse) const;
  // The same as 4-term bilinear rows (c0, c1, 0, c2).
  int GetTransform4(double* xRow, double* yRow, int inverse) const;

  // Term count (int32), A, B, C, D, E, F (doubles).
  void Serialize(CArchive& ar) override;

  // Keep map positions fixed across image operations. Crop: the new image is
  // the rectangle's part of the old one. Rotate: as the image rotation moves
  // pixels (see CControlPtList::RotateImageCoords), exact for quarter turns.
  // 1 on success, 0 (record unchanged) when the fit fails or the terms
  // would not be finite.
  int AdjustForCrop(int left, int top, int right, int bottom);
  int AdjustForRotate(float angle, int oldLeft, int oldTop, int oldRight, int oldBottom, int newLeft, int newTop,
                      int newRight, int newBottom);
  // Multiplies (multiply set) or divides A, B, D and E by the factor; 0 does nothing.
  void AdjustForResize(int factor, int multiply);

  // The affine image-to-map fit of the points (exact through three) as the
  // parameters, with terms. 0 when it cannot be made (fewer than three
  // points, all on one line): the record is then unchanged.
  int FitAffine(const CControlPtList& points);
};

// Writes a world file of the affine rows (A, B, C) and (D, E, F). 0 when the
// file cannot be created or written.
int WriteWorldFile(const std::string& path, const double* xRow, const double* yRow);

// The side file beside path: its name with the extension (with its dot,
// in lower case) in place of path's own, in lower case first, then in upper
// case ("scan.tab", "scan.TAB"). Empty when neither is a file.
std::string FindSideFile(const std::string& path, const char* extension);

// The world file beside an image, by the names GDAL and ESRI give it:
// ".tfw" (for any image), the image extension's first and last letters with
// "w" ("scan.png": ".pgw"), the extension with "w" (".pngw") and ".wld",
// each as FindSideFile looks for it. The first that exists, empty when none;
// a damaged one is not passed over for the next (the caller refuses it).
std::string FindWorldFile(const std::string& imagePath);

// Whether path is named as a world file: ".wld", or one of the names
// FindWorldFile looks for beside an image of a kind the program opens
// ("scan.pgw", "scan.jpgw", "scan.TFW"), so that a world file picked by
// hand is read as one whatever the image it was written for.
bool IsWorldFileName(const std::string& path);

}  // namespace qzn
