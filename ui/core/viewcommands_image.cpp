// The Image menu: geometry, filters, edges, conversions and the region of
// interest's crop.
#include "model/helpers.h"
#include "raster/depthconv.h"
#include "raster/filters.h"
#include "raster/imaging.h"
#include "raster/polyfill.h"
#include "resources/commands.h"
#include "resources/messages_raster.h"
#include "resources/messages_app.h"
#include "resources/messages_viewcommands.h"
#include "ui/core/colorfeaturedlg.h"
#include "ui/core/controlptdlg.h"
#include "ui/core/imagecmds.h"
#include "ui/core/imagedlgs.h"
#include "ui/core/smalldialogs.h"
#include "ui/core/viewcommands_common.h"
#include "ui/core/viewdialogs.h"

namespace qzn::vc {

namespace {

namespace text = res::text;
// Runs the Image menu's commands. Each runner that changes pixels first settles the tools, then
// runs the document's or the raster library's operation, the long ones under a wait cursor. On
// success it follows with one of the shared refresh sequences: OverviewAndFullView when the
// image's size or shape may change, RenderAndRepaint when only pixels change, RenderWithPalette or
// ReallocateDisplay when the kind of pixel changes. Runners that call raster functions directly
// mark the image modified themselves. Commands that move pixels are enabled only while no lines
// (and, for resizing, no points) exist in any layer.
constexpr unsigned kQuestion = MB_YESNO | MB_ICONQUESTION;

// ---- enablers -----------------------------------------------------------------------------

// Geometric operations move the pixels from under every line and point,
// hidden ones included, so they wait until there are none.
bool ImageWithoutLines(const CQznView& v) { return HasImage(v) && NoLinesAnywhere(v); }
// Resampling also needs no points, hidden ones included.
bool ImageWithoutLinesOrPoints(const CQznView& v) { return ImageWithoutLines(v) && NoPointsAnywhere(v); }
bool CanClassify(const CQznView& v) { return IsRgb(v) || IsPalette(v); }
bool CanSmooth(const CQznView& v) { return IsGrey(v) || IsRgb(v) || IsBilevel(v); }
// Any loaded image but RGB.
bool CanNegate(const CQznView& v) { return HasImage(v) && !IsRgb(v); }
bool PaletteImage(const CQznView& v) { return HasImage(v) && IsPalette(v); }
bool GreyImage(const CQznView& v) { return HasImage(v) && IsGrey(v); }
bool IsGrey16(const CQznView& v) { return HasDoc(v) && v.Document()->m_image.IsGrey16(); }
// Cropping needs an image under the region, while clearing the region (HasRoi) needs only a
// document.
bool CanCropToRoi(const CQznView& v) { return HasImage(v) && !v.Document()->m_roi.IsEmpty(); }
bool HasRoi(const CQznView& v) { return HasDoc(v) && !v.Document()->m_roi.IsEmpty(); }
// Warping needs at least four control points.
bool CanWarp(const CQznView& v) { return HasImage(v) && ControlPointCount(v) > 3; }

// ---- geometry ------------------------------------------------------------------------------

void Flip(CQznView& v, int direction) {
  // The wrappers below pass 0 for horizontal and 1 for vertical.
  SettleTools(v);
  if (!Doc(v).FlipImage(direction)) {
    AfxMessageBox(text::kMirrorError, MB_OK);
    return;
  }
  // A flip keeps the image's size, so the display window is not reset; the overview is redrawn.
  RenderAndRepaint(v, false, true);
}
void FlipHorizontal(CQznView& v) { Flip(v, 0); }
void FlipVertical(CQznView& v) { Flip(v, 1); }

void Transpose(CQznView& v) {
  CQznDoc& d = Doc(v);
  // The question is asked only for a georeferenced image (control points or world-file terms); any
  // answer but Yes leaves everything untouched.
  if ((!d.m_controlPts.IsEmpty() || d.m_tfw.m_nTerms != 0) &&
      AfxMessageBox(text::kAskTransposeGeoreferenced, kQuestion) != IDYES)
    return;
  SettleTools(v);
  int ok = 0;
  {
    CWaitCapture wait;
    ok = d.TransposeImage();
  }
  // Width and height swap, so the whole workspace is shown again; a failed transpose shows nothing
  // here.
  if (ok) OverviewAndFullView(v);
}

void Rotate(CQznView& v) {
  CRotateImageDlg dlg;
  if (DoModal(dlg) != IDOK) return;
  // Direction 1 turns the angle the other way: 30 degrees becomes 330.
  const float angle = dlg.direction == 1 ? 360.0f - dlg.angle : dlg.angle;
  SettleTools(v);
  int ok = 0;
  {
    CWaitCapture wait;
    ok = Doc(v).RotateImage(angle);
  }
  if (!ok) return;
  // The rubber band was drawn on the old pixels, so it is cleared.
  v.SetRubberBand(RECT{});
  OverviewAndFullView(v);
}

// The area a crop proposes: the rubber band, else the visible part when it
// is smaller than the workspace both ways, else nothing.
RECT ProposedCropArea(const CQznView& v) {
  // A drawn rubber band always takes precedence.
  if (!IsRectEmpty(v.rubberBand)) return v.rubberBand;
  const RECT& e = v.Document()->m_extent;
  const RECT& s = v.visibleRect;
  // The extent is inclusive, so its width is right − left + 1. For example, with an extent of
  // 0..999 (1000 pixels) and a visible width of 800, the visible part is smaller. Both axes must
  // be smaller. The 64-bit arithmetic keeps large coordinates from overflowing.
  if (std::int64_t{s.right} - s.left < std::int64_t{e.right} - e.left + 1 &&
      std::int64_t{s.bottom} - s.top < std::int64_t{e.bottom} - e.top + 1)
    return s;
  return RECT{};
}

void Crop(CQznView& v) {
  CCropAreaDlg dlg;
  dlg.area = ProposedCropArea(v);
  if (DoModal(dlg) != IDOK) return;
  RECT area = dlg.area;
  // A band dragged right to left or bottom to top gives a positive width and height.
  NormalizeRect(area);
  SettleTools(v);
  int ok = 0;
  {
    CWaitCapture wait;
    ok = Doc(v).CropImage(area);
  }
  if (!ok) return;
  v.SetRubberBand(RECT{});
  OverviewAndFullView(v);
}

void Resize(CQznView& v) {
  CQznDoc& d = Doc(v);
  CResampleDlg dlg;
  dlg.Set(d.m_image.width, d.m_image.height, d.m_image.bitsPerSample, d.m_image.planes);
  // A factor of one or less does nothing, like a cancel.
  if (DoModal(dlg) != IDOK || dlg.factor <= 1) return;
  SettleTools(v);
  int ok = 0;
  {
    CWaitCapture wait;
    // The document keeps the control points and the world file in register
    // with the new pixels, and the region of interest on them.
    ok = d.ResampleImage(dlg.direction == 1 ? 1 : 0, static_cast<int>(std::min(dlg.factor, 1000u)));
  }
  if (!ok) return;
  v.SetRubberBand(RECT{});
  // Marked here, not by the resampling call.
  d.SetImageModified(1);
  OverviewAndFullView(v);
}

// The image moves to the control points' map positions; lines stay where
// they are, so the user is warned while there are any.
void Warp(CQznView& v) {
  // The warning comes only while visible lines exist; Cancel stops before the dialog.
  if (HasLines(v) && AfxMessageBox(text::kWarnWarpImageOnly, MB_OKCANCEL | MB_ICONSTOP) != IDOK) return;
  CWarpDlg dlg;
  if (DoModal(dlg) != IDOK) return;
  SettleTools(v);
  int ok = 0;
  {
    CWaitCapture wait;
    ok = Doc(v).WarpImage(dlg.method);
  }
  if (ok) OverviewAndFullView(v);
}

void ColourFeatures(CQznView& v) { OpenColorFeatureTable(v); }

void ClearRoi(CQznView& v) {
  SettleTools(v);
  // Only the region's shapes go; the image is not touched.
  Doc(v).m_roi.DeleteAll();
  v.Refresh();
}

// ---- filters --------------------------------------------------------------------------------

void MeanFilterCommand(CQznView& v) {
  CQznDoc& d = Doc(v);
  SettleTools(v);
  // A 1-bit image gets the bilevel smoothing; grey and RGB get the mean filter. Both work on the
  // raster directly, hence the modified mark below.
  const int ok = d.IsBilevelImage() ? SmoothBilevel(d.m_image) : MeanFilter(d.m_image);
  if (!ok) {
    AfxMessageBox(text::kSmoothImageError, MB_OK);
    return;
  }
  d.SetImageModified(1);
  // Unlike a flip, the display window starts again from the image.
  RenderAndRepaint(v, true, true);
}

void MedianFilterCommand(CQznView& v) {
  SettleTools(v);
  // The document's median filter; a failure shows no message.
  if (Doc(v).MedianFilter()) RenderAndRepaint(v, false, true);
}

void Negate(CQznView& v) {
  SettleTools(v);
  if (Doc(v).NegateImage()) RenderAndRepaint(v, true, true);
}

// The document's despeckle, the one the batch script runs: bilevel on 1-bit
// scans, the median on grey and colour ones.
void DespeckleCommand(CQznView& v) {
  CQznDoc& d = Doc(v);
  // Checked before the tools are settled, so a refusal leaves the current tool's work as it is.
  if (!d.CanDespeckle()) {
    AfxMessageBox(text::kUnsupportedImageMemory, MB_OK);
    return;
  }
  SettleTools(v);
  int ok = 0;
  {
    CWaitCapture wait;
    ok = d.DespeckleImage();
  }
  if (!ok) {
    AfxMessageBox(text::kDespeckleFailed, MB_OK);
    return;
  }
  // The overview shows the specks too.
  v.UpdateOverview();
  // The display is refreshed without a full render of the view.
  v.RefreshDisplay();
}

void RemoveBackground(CQznView& v) {
  CRemoveBackgroundDlg dlg;
  if (DoModal(dlg) != IDOK) return;
  SettleTools(v);
  int ok = 0;
  {
    CWaitCapture wait;
    // The dialog's size is clamped to 100000 before the conversion to int.
    ok = Doc(v).RemoveBackground(static_cast<int>(std::min(dlg.size, 100000u)));
  }
  if (!ok) {
    // Any failure of the removal is reported as a shortage of memory.
    AfxMessageBox(text::kNotEnoughMemoryForFunction, MB_OK | MB_ICONSTOP);
    return;
  }
  v.UpdateOverview();
  v.RefreshDisplay();
}

void Classify(CQznView& v) {
  CQznDoc& d = Doc(v);
  CColorClassifyDlg dlg;
  if (DoModal(dlg) != IDOK) return;
  SettleTools(v);
  int ok = 0;
  {
    CWaitCapture wait;
    // Clusters the pixels into the chosen number of colours, in the chosen number of iterations,
    // directly on the image.
    ok = ImageCluster(&d.m_image, static_cast<int>(dlg.colours), static_cast<int>(dlg.iterations));
  }
  if (!ok) {
    AfxMessageBox(text::kClassifyError, MB_OK);
    return;
  }
  d.SetImageModified(1);
  // The palette is rebuilt for the new classes; the display window keeps its place.
  RenderWithPalette(v, false);
}

// Regions of like grey become outlines: the image is segmented, the user
// confirms the threshold on the result, and the regions are traced.
void Segment(CQznView& v) {
  CQznDoc& d = Doc(v);
  SettleTools(v);
  int ok = 0;
  {
    CWaitCapture wait;
    ok = d.SegmentImage();
  }
  if (!ok) {
    AfxMessageBox(text::kSegmentError, MB_OK);
    return;
  }
  // The segmented image is shown before the threshold dialog, so the user judges the threshold on
  // it; the refresh happens only if both render and paint succeed.
  if (v.RenderDisplayBuffer(true) && v.PaintDisplayBuffer()) v.Refresh();
  if (!OnImageThreshold(v)) return;  // cancelled: nothing is traced
  {
    CWaitCapture wait;
    ok = d.Vectorize(RECT{}, 1, 1, 0, 0);
  }
  if (!ok) {
    AfxMessageBox(text::kAutoConvertError, MB_OK | MB_ICONSTOP);
    return;
  }
  v.UpdateOverview();
  v.Refresh();
}

// An edge operator on the grey image: marked and shown only when it worked.
template <int (*op)(CRasterImage&)>
void EdgeCommand(CQznView& v) {
  CQznDoc& d = Doc(v);
  SettleTools(v);
  // A failed operator leaves the image unmarked and the display as it was.
  if (!op(d.m_image)) return;
  d.SetImageModified(1);
  RenderAndRepaint(v, true);
}

void PropagateEdgesCommand(CQznView& v) {
  CQznDoc& d = Doc(v);
  SettleTools(v);
  // Both passes run whatever the first gave.
  const int first = PropagateEdges(d.m_image, 3);
  const int second = PropagateEdges2(d.m_image, 3);
  // Marked only when both passes succeed, yet the display is rendered in every case.
  if (first && second) d.SetImageModified(1);
  RenderAndRepaint(v, true);
}

// ---- conversions -----------------------------------------------------------------------------

void RgbToPalette(CQznView& v) {
  SettleTools(v);
  if (Doc(v).ConvertRgbToPalette()) RenderAndRepaint(v, true);
}

void RgbToGrey(CQznView& v) {
  SettleTools(v);
  if (Doc(v).ConvertRgbToGrey()) RenderWithPalette(v);
}

void PaletteToRgb(CQznView& v) {
  CQznDoc& d = Doc(v);
  SettleTools(v);
  if (!PaletteToRGB(&d.m_image)) return;
  // As in GreyToRgb, this follows the change to 24 bits.
  Frequency24to8(&d.m_image);
  d.SetImageModified(1);
  // The display buffer changes from 8 to 24 bits, so it is reallocated rather than re-rendered.
  ReallocateDisplay(v);
}

void PaletteToGrey(CQznView& v) {
  SettleTools(v);
  if (Doc(v).ConvertPaletteToGrey()) RenderWithPalette(v);
}

void PaletteToBilevel(CQznView& v) {
  // The rubber band is required before anything starts; without one the user is asked to draw it.
  if (IsRectEmpty(v.rubberBand)) {
    AfxMessageBox(text::kDrawRectangleFirst, MB_OK | MB_ICONINFORMATION);
    return;
  }
  SettleTools(v);
  if (!Doc(v).ExtractClassToBilevel(v.rubberBand)) {
    AfxMessageBox(text::kBilevelConvertError, MB_OK | MB_ICONSTOP);
    return;
  }
  // The band is cleared only after a successful extraction.
  v.SetRubberBand(RECT{});
  RenderWithPalette(v);
}

// The colouring the view shows (contrast, palette) becomes the pixels'.
void GreyToRgb(CQznView& v) {
  CQznDoc& d = Doc(v);
  BYTE red[256], green[256], blue[256];
  // The view's 256 palette entries become three lookup tables, so the RGB pixels take the contrast
  // and colours the view currently shows.
  for (int i = 0; i < 256; ++i) {
    red[i] = v.paletteEntries[i].red;
    green[i] = v.paletteEntries[i].green;
    blue[i] = v.paletteEntries[i].blue;
  }
  SettleTools(v);
  if (!GreyToRGB(&d.m_image, red, green, blue)) return;
  Frequency24to8(&d.m_image);
  d.SetImageModified(1);
  ReallocateDisplay(v);
  // The overview is redrawn after the new 24-bit display exists.
  v.UpdateOverview();
}

void GreyToBilevel(CQznView& v) {
  RECT sample = v.rubberBand;
  // A drawn band is offered as the training area; No, like an absent band, passes an empty
  // rectangle.
  if (!IsRectEmpty(sample) && AfxMessageBox(text::kAskBandAsTrainingArea, kQuestion) != IDYES) sample = RECT{};
  SettleTools(v);
  if (!Doc(v).ConvertGreyToBilevel(sample)) {
    AfxMessageBox(text::kBilevelConvertError, MB_OK | MB_ICONSTOP);
    return;
  }
  v.SetRubberBand(RECT{});
  RenderWithPalette(v);
}

// The grey levels the display shows become the pixels.
void Grey16ToGrey(CQznView& v) {
  SettleTools(v);
  if (Doc(v).ConvertGrey16ToGrey()) RenderWithPalette(v);
}

void BilevelToGreyCommand(CQznView& v) {
  SettleTools(v);
  if (!Doc(v).ConvertBilevelToGrey()) {
    AfxMessageBox(text::kBilevelToGreyNoMemory, MB_OK);
    return;
  }
  RenderWithPalette(v);
}

// ---- region of interest -------------------------------------------------------------------

void CropToRoi(CQznView& v) {
  CQznDoc& d = Doc(v);
  // After a Yes, the region is checked again to be non-empty.
  if (AfxMessageBox(text::kAskCropToRoi, kQuestion) != IDYES || d.m_roi.IsEmpty()) return;
  SettleTools(v);
  int ok = 0;
  {
    CWaitCapture wait;
    CPolygonFiller filler(d.m_image.height);
    // The region's chains are added first; if adding fails, the crop is not attempted.
    ok = filler.AddChains(d.m_roi) && filler.CropToPolygons(d.m_image);
  }
  if (!ok) return;
  d.SetImageModified(1);
  v.UpdateOverview();
  // The region is deleted only after a successful crop and after the overview update.
  d.m_roi.DeleteAll();
  v.RefreshDisplay();
}

// The EightBitOnly wrappers refuse 16-bit grey before the runner starts, for resize, negate,
// despeckle, crop to region and warp.
constexpr ViewCommand kCommands[] = {
    {cmd::kImageFlipHorizontal, ImageWithoutLines, nullptr, FlipHorizontal},
    {cmd::kImageFlipVertical, ImageWithoutLines, nullptr, FlipVertical},
    {cmd::kImageTranspose, ImageWithoutLines, nullptr, Transpose},
    {cmd::kImageRotate, ImageWithoutLines, nullptr, Rotate},
    {cmd::kImageCrop, ImageWithoutLines, nullptr, Crop},
    {cmd::kImageResize, ImageWithoutLinesOrPoints, nullptr, EightBitOnly<Resize>},
    {cmd::kImageRemoveBackground, IsGrey, nullptr, RemoveBackground},
    {cmd::kImageClassify, CanClassify, nullptr, Classify},
    {cmd::kImageSegment, IsGrey, nullptr, Segment},
    {cmd::kImageMeanFilter, CanSmooth, nullptr, MeanFilterCommand},
    {cmd::kImageMedianFilter, CanSmooth, nullptr, MedianFilterCommand},
    {cmd::kImageNegate, CanNegate, nullptr, EightBitOnly<Negate>},
    {cmd::kImageDespeckle, HasImage, nullptr, EightBitOnly<DespeckleCommand>},
    {cmd::kImageSobelEdges, IsGrey, nullptr, EdgeCommand<SobelFilter>},
    {cmd::kImageGradientEdges, IsGrey, nullptr, EdgeCommand<GradientMagnitude>},
    {cmd::kImagePropagateEdges, IsGrey, nullptr, PropagateEdgesCommand},
    {cmd::kImageRgbToPalette, IsRgb, nullptr, RgbToPalette},
    {cmd::kImageRgbToGrey, IsRgb, nullptr, RgbToGrey},
    {cmd::kImagePaletteToRgb, PaletteImage, nullptr, PaletteToRgb},
    {cmd::kImagePaletteToGrey, IsPalette, nullptr, PaletteToGrey},
    {cmd::kImagePaletteToBilevel, IsPalette, nullptr, PaletteToBilevel},
    {cmd::kImageGreyToRgb, GreyImage, nullptr, GreyToRgb},
    {cmd::kImageGreyToBilevel, IsGrey, nullptr, GreyToBilevel},
    {cmd::kImageBilevelToGrey, IsBilevel, nullptr, BilevelToGreyCommand},
    {cmd::kImageGrey16ToGrey, IsGrey16, nullptr, Grey16ToGrey},
    {cmd::kImageCropToRoi, CanCropToRoi, nullptr, EightBitOnly<CropToRoi>},
    {cmd::kImageClearRoi, HasRoi, nullptr, ClearRoi},
    {cmd::kImageWarp, CanWarp, nullptr, EightBitOnly<Warp>},
    {cmd::kImageColourFeatures, IsRgb, nullptr, ColourFeatures},
};

}  // namespace

// The Image part of the command table.
std::span<const ViewCommand> ImageCommands() { return kCommands; }

}  // namespace qzn::vc
