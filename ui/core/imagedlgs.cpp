/*
 * Dialog models for the image commands and the image type's name. CResampleDlg keeps the source
 * size and works out the resampled one. Set loads the source, Recompute derives the new columns,
 * rows and bytes from factor and direction, and Show writes them to the boxes. Clicks on the
 * direction buttons and on the factor arrows both run Recompute and then Show.
 */
#include "ui/core/imagedlgs.h"

#include <algorithm>

#include "app/qzndoc.h"
#include "raster/rasterimage.h"
#include "resources/messages_window.h"
#include "ui/core/qznview.h"

namespace qzn {

// ---- resample --------------------------------------------------------------------

std::int64_t CResampleDlg::ImageBytes(std::int64_t width, std::int64_t height) const {
  // A 1-bit row packs eight pixels a byte, so width 10 takes 2 bytes; every other depth counts one
  // byte per column.
  const std::int64_t rowBytes = bitsPerSample == 1 ? (width + 7) / 8 : width;
  // Zero planes count as one. Example: 100 by 50 pixels, 8 bits, 3 planes gives 50 * 100 * 3 =
  // 15000 bytes.
  return height * rowBytes * std::max(planes, 1);
}

void CResampleDlg::Set(std::int64_t width, std::int64_t height, int bits, int planeCount) {
  columns = width;
  rows = height;
  bitsPerSample = bits;
  planes = planeCount;
  size = ImageBytes(columns, rows);
  newColumns = columns;
  newRows = rows;
  newSize = size;
  Recompute();
}

void CResampleDlg::Recompute() {
  // A zero factor is taken as 1, so the division below never divides by zero.
  const std::int64_t f = std::max<std::int64_t>(factor, 1);
  // Direction 1 is up (the kUp button) and multiplies; down divides and truncates, so 100 columns
  // at factor 3 give 33.
  newColumns = direction == 1 ? columns * f : columns / f;
  newRows = direction == 1 ? rows * f : rows / f;
  newSize = ImageBytes(newColumns, newRows);
}

void CResampleDlg::Show(IDialogControls& c) const {
  c.SetText(kNewColumns, std::to_string(newColumns));
  c.SetText(kNewRows, std::to_string(newRows));
  c.SetText(kNewSize, std::to_string(newSize));
  c.SetText(kFactor, std::to_string(factor));
}

void CResampleDlg::DoDataExchange(CDataExchange& dx) {
  DDX_Radio(dx, {kDown, kUp}, direction);
  // The source and result figures are written only when loading; nothing reads them back.
  if (!dx.save) {
    dx.controls.SetText(kColumns, std::to_string(columns));
    dx.controls.SetText(kRows, std::to_string(rows));
    dx.controls.SetText(kSize, std::to_string(size));
    dx.controls.SetText(kNewColumns, std::to_string(newColumns));
    dx.controls.SetText(kNewRows, std::to_string(newRows));
    dx.controls.SetText(kNewSize, std::to_string(newSize));
  }
  DDX_Text(dx, kFactor, factor);
  DDV_Range(dx, factor, kResampleFactorRange);
}

void CResampleDlg::OnClicked(int id, IDialogControls& c) {
  if (id != kDown && id != kUp) return;
  // The result is shown at once without going through the data exchange.
  direction = id == kUp ? 1 : 0;
  Recompute();
  Show(c);
}

void CResampleDlg::OnScroll(int id, int code, int, IDialogControls& c) {
  if (id != kFactorArrows) return;
  // The arrows alone change the factor: down to 1 at the least, up without a
  // stop of their own (OK refuses more than 10000).
  if (code == kScrollLineUp && factor > 1) --factor;
  // The factor stops at the largest unsigned 32-bit value.
  if (code == kScrollLineDown && factor < 0xFFFFFFFFu) ++factor;
  Recompute();
  Show(c);
}

// ---- the simple ones ----------------------------------------------------------------

void CRemoveBackgroundDlg::DoDataExchange(CDataExchange& dx) {
  DDX_Text(dx, kSize, size);
  DDV_Range(dx, size, kBackgroundSizeRange);
}

void CColorClassifyDlg::DoDataExchange(CDataExchange& dx) {
  DDX_Text(dx, kColours, colours);
  DDV_Range(dx, colours, kClassColoursRange);
  DDX_Text(dx, kIterations, iterations);
  DDV_Range(dx, iterations, kClassIterationsRange);
}

void CImageInfoDlg::DoDataExchange(CDataExchange& dx) {
  DDX_Check(dx, kApply, apply);
  DDX_Text(dx, kUnit, unit);
  // The unit is checked only when apply is ticked, so an unknown unit passes when the resolution
  // is not being set.
  if (apply) DDV_ResolutionUnit(dx, unit);
  DDX_Text(dx, kBits, bitsPerPixel);
  DDX_Text(dx, kColumns, columns);
  DDX_Text(dx, kPlanes, planes);
  DDX_Text(dx, kResolution, resolution);
  DDX_Text(dx, kRows, rows);
  DDX_Text(dx, kType, typeText);
}

void DDV_ResolutionUnit(CDataExchange& dx, const std::string& unit) {
  // The check runs only on save and only if nothing failed before, so an earlier failure's message
  // stands.
  if (dx.save && !dx.failed && !CQznDoc::IsResolutionUnit(unit)) dx.Fail(res::text::kResolutionUnitUnknown);
}

// The tests run in order and the first match wins; the bilevel case is tried only after every
// named type.
std::string ImageTypeText(const CRasterImage& image) {
  if (image.IsGrey()) return res::text::kTypeGrey;
  if (image.IsGrey16()) return res::text::kTypeGrey16;
  if (image.IsRGB()) return res::text::kTypeRgb;
  if (image.IsPaletteColor()) return res::text::kTypePalette;
  if (image.IsSeparated()) return res::text::kTypeSeparated;
  if (image.bitsPerSample == 1) return res::text::kTypeBilevel;
  return res::text::kTypeUnknown;
}

}  // namespace qzn
