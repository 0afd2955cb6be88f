// The document commands: their table, their enablers and their runners. The
// options come as a parsed script line; every runner reports what really
// happened (0 when required options are missing, the command does not apply
// to the image or its operation failed), so the batch log and the script
// editor can say which line failed.
#include "app/doccommands.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <optional>
#include <utility>

#include "app/qzndoc.h"
#include "app/vertexreducer.h"
#include "model/helpers.h"
#include "platform/numfmt.h"
#include "platform/textfile.h"
#include "raster/filters.h"
#include "raster/imaging.h"
#include "raster/tiffio.h"
#include "resources/messages_common.h"

namespace qzn {

namespace {

// ---- options ------------------------------------------------------------------

bool Has(const CScriptLine& line, const char* word) { return line.options.find(word) != std::string::npos; }

// The n-th argument (from 0) as a number, when it is one.
std::optional<double> Number(const CScriptLine& line, std::size_t n) {
  // Returns nothing when the argument is past the last token or when ParseDouble rejects it, so a
  // missing argument and a non-number look the same to the callers.
  double v = 0.0;
  if (n < line.tokens.size() && ParseDouble(line.tokens[n], v)) return v;
  return std::nullopt;
}

// The first `count` arguments as integers (truncated), or nothing unless
// all of them are numbers.
std::optional<std::vector<int>> Integers(const CScriptLine& line, std::size_t count) {
  std::vector<int> out;
  for (std::size_t i = 0; i < count; ++i) {
    const auto v = Number(line, i);
    // Any non-number among the first count arguments, or any magnitude above the int limit, gives
    // nothing for the whole list. For example, one coordinate of 3e9 refuses the rectangle rather
    // than clamping that coordinate.
    if (!v || std::fabs(*v) > 2147483647.0) return std::nullopt;
    // The cast truncates toward zero: 12.9 becomes 12 and -0.5 becomes 0.
    out.push_back(static_cast<int>(*v));
  }
  return out;
}

int IntOr(const CScriptLine& line, std::size_t n, int fallback) {
  const auto v = Number(line, n);
  // A missing argument, a non-number or one outside int range gives the fallback. IntOr(line, 0,
  // 20) gives 20 for "abc" and 7 for 7.8.
  return v && std::fabs(*v) <= 2147483647.0 ? static_cast<int>(*v) : fallback;
}

// The layer of that name, added and named when there is none; null when the
// table cannot grow.
CLayer* FindOrAddLayer(CLayerList& layers, const std::string& name) {
  // An existing layer is returned as it is, and the layer table is not marked modified; only a
  // newly added layer sets m_nModified.
  if (layers.HasLayerName(name)) return layers.FindLayerByName(name);
  CLayer* layer = layers.AddLayer();
  // When AddLayer returns null, nothing is named and the null goes back to the caller.
  if (layer) {
    layer->m_strName = name;
    layers.m_nModified = 1;
  }
  return layer;
}

std::string LayerNameArgument(const CScriptLine& line) {
  // A line without arguments still names a layer, so SetCurLayer and SetLayer find or create the
  // layer "Unknown".
  return line.tokens.empty() ? std::string("Unknown") : line.tokens[0];
}

const RECT kWholeImage{0, 0, 0, 0};

// Ranges of script numbers whose commands have no dialog of their own, or
// whose dialog gives the value another way.
// Rectangles in image pixels (ImageSetROI, ImageCrop): any int.
constexpr CValueRange kCoordinateRange{-2147483647, 2147483647, true};
// The rotation dialog turns by 0 to 360 degrees to the left or to the right.
constexpr CValueRange kRotationRange{-360, 360, false};
// ---- enablers -------------------------------------------------------------------

bool Always(const CQznDoc&) { return true; }
// The image commands need pixels to work on.
bool HasImage(const CQznDoc& doc) { return doc.m_image.HasPixels(); }

// ---- image commands ---------------------------------------------------------------

bool ConvertsToGrey(const CScriptLine& line) { return Has(line, "GREYSCALE") || Has(line, "GRAYSCALE"); }

int ImageConvert(CQznDoc& doc, const CScriptLine& line) {
  // The grey target is tested first, so options naming both GREYSCALE and BILEVEL convert to grey
  // only. The source kinds are tried in the order RGB, palette, bilevel, 16-bit grey.
  if (ConvertsToGrey(line)) {
    if (doc.IsRgbImage()) return doc.ConvertRgbToGrey();
    if (doc.IsPaletteImage()) return doc.ConvertPaletteToGrey();
    if (doc.IsBilevelImage()) return doc.ConvertBilevelToGrey();
    if (doc.m_image.IsGrey16()) return doc.ConvertGrey16ToGrey();
    return doc.IsGreyImage() ? 1 : 0;  // already what was asked for
  }
  if (Has(line, "BILEVEL")) {
    // Bilevel output is made only from 8-bit grey; an RGB image asked for BILEVEL returns 0 and is
    // not converted in two steps.
    if (doc.IsGreyImage()) return doc.ConvertGreyToBilevel(kWholeImage);
    return doc.IsBilevelImage() ? 1 : 0;
  }
  if (Has(line, "COLOR8")) {
    if (doc.IsRgbImage()) return doc.ConvertRgbToPalette();
    return doc.IsPaletteImage() ? 1 : 0;
  }
  return 0;  // no target, or one the command does not know
}

int ImageSetRoi(CQznDoc& doc, const CScriptLine& line) {
  // All four numbers are needed; they fill RECT in its member order (left, top, right, bottom).
  const auto v = Integers(line, 4);
  return v ? doc.AddRoiRect(RECT{(*v)[0], (*v)[1], (*v)[2], (*v)[3]}) : 0;
}

int ImageFlip(CQznDoc& doc, const CScriptLine& line) {
  // Has searches for substrings, so "VERTICAL" and "HORIZONTAL" match as well. VERT is tested
  // first, so options with both flip vertically.
  if (Has(line, "VERT")) return doc.FlipImage(1);
  if (Has(line, "HOR")) return doc.FlipImage(0);
  return 0;
}

int ImageTranspose(CQznDoc& doc, const CScriptLine&) { return doc.TransposeImage(); }

int ImageNegate(CQznDoc& doc, const CScriptLine&) { return doc.NegateImage(); }

int ImageRotate(CQznDoc& doc, const CScriptLine& line) {
  const auto angle = Number(line, 0);
  // A given angle has already been held to -360..360 by RunDocumentCommand; it is narrowed to
  // float here.
  return angle ? doc.RotateImage(static_cast<float>(*angle)) : 0;
}

// A pixel filter of the image that changes it in place; the image counts as
// modified when it did.
template <class Filter>
int FilterImage(CQznDoc& doc, Filter filter) {
  // The filter's result is tested as a boolean; only a nonzero result marks the image modified and
  // counts as done.
  if (!filter(doc.m_image)) return 0;
  doc.SetImageModified(1);
  return 1;
}

int ImageDespeckle(CQznDoc& doc, const CScriptLine&) { return doc.DespeckleImage(); }

int MapPixels(CQznDoc& doc, const CScriptLine& line) {
  const auto v = Integers(line, 3);
  // The three values were each held to 0..255 before the runner starts, and they are passed in
  // script order.
  return v ? doc.MapPixelRange((*v)[0], (*v)[1], (*v)[2]) : 0;
}

int ImageSmooth(CQznDoc& doc, const CScriptLine& line) {
  // A bilevel image is smoothed by SmoothBilevel whatever the option. MEDIAN goes to the
  // document's median filter with no type test here. AVERAGE applies only to 8-bit grey or RGB, so
  // a palette image with AVERAGE returns 0.
  if (doc.IsBilevelImage()) return FilterImage(doc, [](CRasterImage& img) { return SmoothBilevel(img); });
  if (Has(line, "MEDIAN")) return doc.MedianFilter();
  if (Has(line, "AVERAGE") && (doc.IsGreyImage() || doc.IsRgbImage()))
    return FilterImage(doc, [](CRasterImage& img) { return MeanFilter(img); });
  return 0;
}

int ImageCrop(CQznDoc& doc, const CScriptLine& line) {
  const auto v = Integers(line, 4);
  return v ? doc.CropImage(RECT{(*v)[0], (*v)[1], (*v)[2], (*v)[3]}) : 0;
}

int ImageResample(CQznDoc& doc, const CScriptLine& line) {
  const auto factor = Number(line, 1);
  if (line.tokens.empty() || !factor) return 0;
  // The direction comes from the UP option, and any other line resamples down (0). TruncInt drops
  // the factor's fraction, after the range check has held the factor to 1..10000.
  return doc.ResampleImage(Has(line, "UP") ? 1 : 0, TruncInt(*factor));
}

// The background size defaults to 20; a given size has been held to 2..500.
int ImageRemoveBackground(CQznDoc& doc, const CScriptLine& line) { return doc.RemoveBackground(IntOr(line, 0, 20)); }

int ImageEdge(CQznDoc& doc, const CScriptLine& line) {
  if (!doc.IsGreyImage()) return 0;
  // SOBEL picks the Sobel filter, and any other option set picks the gradient magnitude.
  const int done = Has(line, "SOBEL") ? SobelFilter(doc.m_image) : GradientMagnitude(doc.m_image);
  if (done) doc.SetImageModified(1);
  return done ? 1 : 0;
}

int ImagePropagate(CQznDoc& doc, const CScriptLine&) {
  const int rows = PropagateEdges(doc.m_image, 3);
  // Both passes run even when the first changes nothing. The image is marked modified if either
  // pass changed it, but the command succeeds only when both did.
  const int columns = PropagateEdges2(doc.m_image, 3);
  if (rows || columns) doc.SetImageModified(1);
  return rows && columns ? 1 : 0;
}

int SaveImage(CQznDoc& doc, const CScriptLine& line) {
  // The georeference is put into the image before the path is even checked, so it stays there when
  // the save then fails.
  if (Has(line, "GEOTIFF")) doc.PutGeoreferenceIntoImage();
  const bool overwrite = Has(line, "OVERWRITE");
  std::string path = doc.m_paths[CQznDoc::kPathImage];
  if (path.empty()) return 0;
  if (!overwrite) {
    CFilePath p(path);
    // Without OVERWRITE the image goes to a new name built from the image path's directory and
    // name part followed by "_0.tif", and the path the document holds is left alone.
    path = p.GetDirectory() + p.GetNamePart() + "_0.tif";
  }
  // The third argument of WriteTiffImage is 4 for bilevel images and 1 for all others.
  if (!WriteTiffImage(path, doc.m_image, doc.IsBilevelImage() ? 4 : 1)) return 0;
  // Only a save over the document's own path clears the modified flag, because only then does that
  // file hold the current pixels.
  if (overwrite) doc.m_nImageModified = 0;
  return 1;
}

int ImageSetThresh(CQznDoc& doc, const CScriptLine& line) {
  // Missing arguments fall back to 0 and 150; the command reports 1 whatever SetThreshold does.
  doc.SetThreshold(IntOr(line, 0, 0), IntOr(line, 1, 150));
  return 1;
}

int LoadColorFeature(CQznDoc& doc, const CScriptLine& line) {
  std::string path = line.rest;
  // A rest that starts with a quote yields the text up to the next quote, or to the end when none
  // follows, so paths with spaces survive. For example, "\"c:/my maps/c.txt\" x" gives c:/my
  // maps/c.txt. Otherwise the first token is used, and with no tokens the rest as it is.
  if (path.size() >= 2 && path.front() == '"') {
    const std::size_t close = path.find('"', 1);
    path = path.substr(1, close == std::string::npos ? std::string::npos : close - 1);
  } else if (!line.tokens.empty()) {
    path = line.tokens[0];
  }
  if (path.empty()) return 0;
  // The settings are marked modified only after the file has been read successfully.
  if (!doc.m_colorClasses.ReadFile(path)) return 0;
  doc.SetSettingsModified();
  return 1;
}

int ImageClassification(CQznDoc& doc, const CScriptLine& line) {
  // Clustering applies to RGB and palette images only; grey and bilevel images give 0.
  if (!doc.IsRgbImage() && !doc.IsPaletteImage()) return 0;
  // The defaults are 5 classes and 10 iterations; given values have been held to 1..255 and
  // 2..500.
  const int classes = IntOr(line, 0, 5), iterations = IntOr(line, 1, 10);
  return FilterImage(doc, [&](CRasterImage& img) { return ImageCluster(&img, classes, iterations); });
}

int Vectorize(CQznDoc& doc, const CScriptLine& line) {
  // The ROI flag comes from the document, not the line: it is 1 whenever a region is set. THRESH,
  // BOUND and CAD each give 0 or 1.
  return doc.Vectorize(kWholeImage, Has(line, "THRESH") ? 1 : 0, Has(line, "BOUND") ? 1 : 0,
                       doc.m_roi.IsEmpty() ? 0 : 1, Has(line, "CAD") ? 1 : 0);
}

// ---- line and layer commands ----------------------------------------------------------

int LineSmooth(CQznDoc& doc, const CScriptLine& line) {
  const auto tolerance = Number(line, 0);
  CVertexReducer reducer;
  // A missing tolerance reduces with 1.0. The lines are marked modified and 1 is returned whether
  // or not any vertex went.
  reducer.ReduceChainList(doc.m_lines, tolerance ? *tolerance : 1.0);
  doc.SetLinesModified(1);
  return 1;
}

int BSpline(CQznDoc& doc, const CScriptLine& line) {
  // The node count defaults to 2. The lines are marked modified even when SmoothBSplineAll reports
  // failure.
  const int done = doc.m_lines.SmoothBSplineAll(1, IntOr(line, 0, 2));
  doc.SetLinesModified(1);
  return done ? 1 : 0;
}

int LineSnap(CQznDoc& doc, const CScriptLine& line) {
  const auto distance = Number(line, 0);
  // The snap distance has no default, so a line without one fails.
  if (!distance) return 0;
  doc.SnapLines(TruncInt(*distance));
  doc.SetLinesModified(1);
  return 1;
}

int LineDelete(CQznDoc& doc, const CScriptLine& line) {
  const auto low = Number(line, 0);
  if (!low) return 0;
  const auto high = Number(line, 1);
  // With two numbers, lengths from the first to the second are deleted. With one number, it is the
  // upper bound and 0 the lower: "LineDelete 5" covers 0..5, and "LineDelete 5 20" covers 5..20.
  if (high)
    doc.DeleteShortLines(TruncInt(*low), TruncInt(*high), kWholeImage, FALSE);
  else
    doc.DeleteShortLines(0, TruncInt(*low), kWholeImage, FALSE);
  doc.SetLinesModified(1);
  return 1;
}

int SetCurLayer(CQznDoc& doc, const CScriptLine& line) {
  const std::string name = LayerNameArgument(line);
  if (!FindOrAddLayer(doc.m_layers, name)) return 0;
  doc.SetCurrentLayer(name);
  // The table is flagged even when the layer already existed, since the current layer changed.
  doc.m_layers.m_nModified = 1;
  UpdateLayerBar(&doc);
  return 1;
}

int SetLayer(CQznDoc& doc, const CScriptLine& line) {
  const CLayer* layer = FindOrAddLayer(doc.m_layers, LayerNameArgument(line));
  // When no layer can be added, the lines get layer id 0 and green, and the command still returns
  // 1.
  doc.m_lines.SetAttributes(layer ? layer->m_nID : 0, layer ? layer->m_color : RGB(0, 255, 0), 0, kWholeImage);
  doc.SetLinesModified(1);
  UpdateLayerBar(&doc);
  return 1;
}

int CreatePolygons(CQznDoc& doc, const CScriptLine& line) {
  // The gap goes through IntOr before becoming a float, so a script's fraction is dropped (2.7
  // gives 2.0).
  return doc.CreatePolygons(static_cast<float>(IntOr(line, 0, 2)), TRUE) ? 1 : 0;
}

}  // namespace

bool InRange(double value, const CValueRange& range) {
  if (range.whole) {
    // For whole ranges, the bounds test rejects NaN (its comparisons are false), the infinities
    // and values past int range; truncation follows. In 2..100, 2.9 becomes 2 and passes, while
    // 1.9 becomes 1 and fails.
    if (!(value > -2147483649.0 && value < 2147483648.0)) return false;
    value = std::trunc(value);
  }
  // Without whole, NaN fails here too, because both comparisons are false.
  return value >= range.low && value <= range.high;
}

namespace {

// Beyond 15 digits before the point a bound is a type's limit: two
// significant digits toward zero and the power of ten.
template <class T>
std::string ReadableBound(T v) {
  // The negated test also sends NaN to the plain formatter. The comparison is done in T, so a
  // float bound stays a float.
  if (!(std::fabs(v) >= static_cast<T>(1e15))) return FormatShortestFixed(v);
  const double a = std::fabs(static_cast<double>(v));
  int power = static_cast<int>(std::floor(std::log10(a)));
  // One decimal is kept and cut toward zero. For FLT_MAX (about 3.4028e38), power is 38, a / 1e38
  // * 10 is 34.03, the floor is 34, and digits is 3.4, giving "3.4e38".
  double digits = std::floor(a / std::pow(10.0, power) * 10.0) / 10.0;
  if (digits >= 10.0) {  // log10 rounded up to the next power
    digits /= 10.0;
    ++power;
  }
  // The sign is restored separately because a was made absolute.
  return (v < 0 ? "-" : "") + FormatShortestFixed(digits) + "e" + std::to_string(power);
}

}  // namespace

std::string RangeBound(double v) { return ReadableBound(v); }
std::string RangeBound(float v) { return ReadableBound(v); }

std::string RangeMessage(const std::string& low, const std::string& high, bool whole) {
  // Only the first %1 and the first %2 are replaced, each over its two characters; a text without
  // a mark is left as it is.
  std::string text = whole ? res::text::kDxIntRange : res::text::kDxNumberRange;
  for (const auto& [mark, value] : {std::pair{"%1", &low}, std::pair{"%2", &high}}) {
    const std::size_t at = text.find(mark);
    if (at != std::string::npos) text.replace(at, 2, *value);
  }
  return text;
}

std::string RangeMessage(const CValueRange& range) {
  // Whole bounds are printed through long long as integers (kGreyValueRange gives 0 and 255);
  // other bounds go through RangeBound.
  if (range.whole)
    return RangeMessage(std::to_string(static_cast<long long>(range.low)),
                        std::to_string(static_cast<long long>(range.high)), true);
  return RangeMessage(RangeBound(range.low), RangeBound(range.high), false);
}

std::string OutOfRangeMessage(const CDocCommand& command, const CScriptLine& options) {
  // Numbers are checked in table order and the first out of range decides; missing or non-numeric
  // arguments are passed over. "ImageSetThresh 10 300" fails on argument 1 and gives the message
  // for 0 and 255.
  for (const CScriptNumber& n : command.numbers) {
    const auto v = Number(options, n.argument);
    if (v && !InRange(*v, n.range)) return RangeMessage(n.range);
  }
  return {};
}

// The function-local static is built once on the first call, copying rectangle and greyValues into
// its entries then.
const std::vector<CDocCommand>& DocumentCommands() {
  // The numbers of the commands that take a rectangle or three grey values.
  const std::vector<CScriptNumber> rectangle = {
      {0, kCoordinateRange}, {1, kCoordinateRange}, {2, kCoordinateRange}, {3, kCoordinateRange}};
  const std::vector<CScriptNumber> greyValues = {{0, kGreyValueRange}, {1, kGreyValueRange}, {2, kGreyValueRange}};
  // In the order the keywords are tried: where a word could contain two
  // keywords, the one listed first wins (LINESMOOTH before IMAGESMOOTH,
  // SETCURLAYER before SETLAYER). Each with whether it takes 8-bit and
  // 1-bit pixels only, and the numbers a script line gives it and their
  // ranges.
  // clang-format off
  static const std::vector<CDocCommand> commands = {
      {CScriptCommand::imageConvert, "ImageConvert", "IMAGECONVERT", HasImage, true, ImageConvert, 15, {},
       ConvertsToGrey},
      {CScriptCommand::imageSetRoi, "ImageSetROI", "IMAGESETROI", Always, false, ImageSetRoi, 0, rectangle},
      {CScriptCommand::imageFlip, "ImageFlip", "IMAGEFLIP", HasImage, false, ImageFlip, 1, {}},
      {CScriptCommand::imageTranspose, "ImageTranspose", "IMAGETRANSPOSE", HasImage, false, ImageTranspose, 2, {}},
      {CScriptCommand::imageNegate, "ImageNegate", "IMAGENEGATE", HasImage, true, ImageNegate, 3, {}},
      {CScriptCommand::imageRotate, "ImageRotate", "IMAGEROTATE", HasImage, false, ImageRotate, 4,
       {{0, kRotationRange}}},
      {CScriptCommand::imageDespeckle, "ImageDespeckle", "IMAGEDESPECKLE", HasImage, true, ImageDespeckle, 5, {}},
      {CScriptCommand::mapPixels, "MapPixels", "MAPPIXEL", HasImage, true, MapPixels, 16, greyValues},
      {CScriptCommand::imageSmooth, "ImageSmooth", "IMAGESMOOTH", HasImage, true, ImageSmooth, 6, {}},
      {CScriptCommand::imageCrop, "ImageCrop", "IMAGECROP", HasImage, false, ImageCrop, 7, rectangle},
      {CScriptCommand::imageResample, "ImageResample", "IMAGERESAMPLE", HasImage, true, ImageResample, 8,
       {{1, kResampleFactorRange}}},
      {CScriptCommand::imageRemoveBackground, "ImageRemoveBackground", "BACKGROUND", HasImage, true,
       ImageRemoveBackground, 9, {{0, kBackgroundSizeRange}}},
      {CScriptCommand::imageEdge, "ImageEdge", "EDGE", HasImage, true, ImageEdge, 10, {}},
      {CScriptCommand::imagePropagate, "ImagePropagate", "PROPAGATE", HasImage, true, ImagePropagate, 11, {}},
      {CScriptCommand::saveImage, "SaveImage", "SAVEIMAGE", HasImage, false, SaveImage, 17, {}},
      {CScriptCommand::imageSetThresh, "ImageSetThresh", "SETTHRESH", Always, false, ImageSetThresh, 12,
       {{0, kGreyValueRange}, {1, kGreyValueRange}}},
      {CScriptCommand::loadColorFeature, "LoadColorFeature", "LOADCOLOR", Always, false, LoadColorFeature, 13, {}},
      {CScriptCommand::imageClassification, "ImageClassification", "CLASSIF", HasImage, true, ImageClassification, 14,
       {{0, kClassColoursRange}, {1, kClassIterationsRange}}},
      {CScriptCommand::vectorize, "Vectorize", "VECTORIZ", HasImage, true, Vectorize, 19, {}},
      {CScriptCommand::lineSmooth, "LineSmooth", "LINESMOOTH", Always, false, LineSmooth, 20,
       {{0, kSmoothToleranceRange}}},
      {CScriptCommand::bSpline, "BSpline", "BSPLINE", Always, false, BSpline, 21, {{0, kBSplineNodesRange}}},
      {CScriptCommand::lineSnap, "LineSnap", "SNAP", Always, false, LineSnap, 22, {{0, kSnapDistanceRange}}},
      {CScriptCommand::lineDelete, "LineDelete", "LINEDELETE", Always, false, LineDelete, 23,
       {{0, kShortestLengthRange}, {1, kLineLengthRange}}},
      {CScriptCommand::setCurLayer, "SetCurLayer", "SETCURLAYER", Always, false, SetCurLayer, 18, {}},
      {CScriptCommand::setLayer, "SetLayer", "SETLAYER", Always, false, SetLayer, 24, {}},
      {CScriptCommand::createPolygons, "CreatePolygons", "POLYGON", Always, false, CreatePolygons, 25,
       {{0, kPolygonGapRange}}},
  };
  // clang-format on
  return commands;
}

const CDocCommand* FindDocumentCommand(std::string_view word) {
  // A case-insensitive exact name wins over any keyword, whatever the table order. Only a word
  // with no exact name, such as "VECTORIZATION", is matched by containment, here on VECTORIZ.
  const std::string upper = Upper(std::string(word));
  for (const CDocCommand& c : DocumentCommands())
    if (upper == Upper(c.name)) return &c;
  for (const CDocCommand& c : DocumentCommands())
    if (upper.find(c.keyword) != std::string::npos) return &c;
  return nullptr;
}

const CDocCommand* FindDocumentCommand(CScriptCommand id) {
  // A linear search; the first entry with that id is returned.
  for (const CDocCommand& c : DocumentCommands())
    if (c.id == id) return &c;
  return nullptr;
}

int RunDocumentCommand(CQznDoc& doc, const CDocCommand& command, const CScriptLine& options, std::string* refusal) {
  // A number beyond what the command's dialog allows is refused before
  // anything runs, and said.
  const std::string outOfRange = OutOfRangeMessage(command, options);
  // The range test comes before the enabler, so an out-of-range line is refused with a message
  // even when the command would not apply.
  if (!outOfRange.empty()) {
    if (refusal) *refusal = outOfRange;
    return 0;
  }
  // A command that does not apply returns 0 and leaves refusal untouched.
  if (!command.enabled(doc)) return 0;
  // A null sixteenBitWith means that no option set lets a 16-bit image through.
  const bool takesSixteenBit = command.sixteenBitWith && command.sixteenBitWith(options);
  // The document is asked only for 8-bit-only commands whose options do not take 16-bit images; a
  // non-null text refuses. ImageConvert with GreyScale skips this because ConvertsToGrey is true.
  if (const char* why = command.eightBitOnly && !takesSixteenBit ? doc.EightBitOnlyRefusal() : nullptr) {
    if (refusal) *refusal = why;
    return 0;
  }
  // The runner's own result is returned unchanged.
  return command.run(doc, options);
}

}  // namespace qzn
