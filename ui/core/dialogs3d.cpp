/*
 * Dialog models behind the 3D commands, each kept as members that DoDataExchange moves to and from
 * IDialogControls and that the caller reads after OK. CGridSizeDialogBase is shared by the grid
 * and DEM dialogs: a slider picks the cell size in steps of the grid plane, labels show the cell
 * size and the column and row counts, and OK accepts only an output path that can be opened.
 * CDemSettingsDlg adds the name, corners and unit codes and copies them into CDemSettings.
 * C3DSettingsDlg writes tilt, turn, zoom and overlay choices straight into the open COpenGLView.
 * CDrapeAreaDlg clips the chosen area to the workspace extent.
 */
#include "ui/core/dialogs3d.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "app/qzndoc.h"
#include "model/helpers.h"
#include "platform/atomicfile.h"
#include "platform/host.h"
#include "platform/numfmt.h"
#include "platform/textfile.h"
#include "resources/messages_view3d.h"
#include "terrain/demsettings.h"
#include "terrain/filetexts.h"
#include "ui/core/openglview.h"
#include "ui/core/smalldialogs.h"

namespace qzn {

namespace {

// Control id whose text ShowCounts sets to the current cell size.
constexpr int kCellSizeLabel = 259;

}  // namespace

// The slider's top is the largest whole number of step.Times(1) units that fits twice into the
// shorter side, clamped to 0..1e9 (NaN gives 0), and never below 2. Example: a 1000 by 600 plane
// with step.Times(1) = 10 gives floor(600 / 2 / 10) = 30, so high 30 and initial 5; a shorter side
// of 30 gives 1, so high 2 and initial 2.
CCellSizeRange CellSizeRangeOf(const CGridPlane& plane, const CCellStep& step) {
  const double steps = std::floor(std::min(plane.width, plane.height) / 2 / step.Times(1));
  const int m = steps >= 1.0e9 ? 1000000000 : steps >= 0.0 ? static_cast<int>(steps) : 0;
  CCellSizeRange r;
  r.high = std::max(m, 2);
  r.initial = m >= 5 ? 5 : 2;
  return r;
}

// Without a document, a document path or a file name, fallbackName is used with an empty
// directory.
std::string DefaultGridPath(const CQznDoc* doc, const char* fallbackName, const char* extension) {
  std::string directory, name;
  if (doc && !doc->GetPathName().empty()) {
    CFilePath path(doc->GetPathName());
    directory = path.GetDirectory();
    name = path.GetFileName(false);
  }
  if (name.empty()) name = fallbackName;
  return directory + name + extension;
}

// ---- the grid dialogs -----------------------------------------------------------------

CGridSizeDialogBase::CGridSizeDialogBase(const RECT& ext, const CQznDoc* document, int slider, int columnsLabel,
                                         int rowsLabel, int browse, int output, const char* extension,
                                         const char* filter)
    : extent(ext),
      doc(document),
      m_slider(slider),
      m_columnsLabel(columnsLabel),
      m_rowsLabel(rowsLabel),
      m_browse(browse),
      m_output(output),
      m_extension(extension),
      m_filter(filter) {
  NormalizeRect(extent);
  // A workspace whose georeference cannot be applied gets pixels here; the
  // commands refuse it before the dialog.
  if (!doc || !GridPlaneOf(*doc, plane) || !plane.map) plane = PixelGridPlane(extent);
  // cellSize is set here as well as in OnInitDialog, so the member holds the start value before
  // any control exists.
  step = CellSizeStep(plane);
  cellSize = CellSizeRangeOf(plane, step).initial;
}

void CGridSizeDialogBase::ExchangeGrid(CDataExchange& dx) {
  // The path takes any length: the file system says what it accepts.
  DDX_Text(dx, m_output, outputPath);
  // The slider is read only while saving: InitDialog loads before OnInitDialog sets the slider's
  // range, so OnInitDialog places the slider itself.
  if (dx.save) DDX_Slider(dx, m_slider, cellSize);
}

void CGridSizeDialogBase::ShowCounts(IDialogControls& c) const {
  // A position of 0 is taken as 1. Map planes show the cell in map units; pixel planes show the
  // slider position.
  const double cell = step.Times(std::max(cellSize, 1));
  c.SetText(kCellSizeLabel, plane.map ? FormatShortestFixed(cell) : FormatC("%d", cellSize));
  // The counts the builder will make (GridCount), as ints for the labels.
  auto count = [cell](double length) {
    const std::int64_t n = GridCount(length, cell);
    // Clamped into 0..INT_MAX because the label formats print an int.
    return static_cast<int>(std::clamp<std::int64_t>(n, 0, std::numeric_limits<int>::max()));
  };
  c.SetText(m_columnsLabel, FormatC(res::text::kColumnsFormat, count(plane.width)));
  c.SetText(m_rowsLabel, FormatC(res::text::kRowsFormat, count(plane.height)));
}

void CGridSizeDialogBase::OnInitDialog(IDialogControls& c) {
  c.SetText(kCellSizeUnits, plane.map ? res::text::kLabelCellSizeMap : res::text::kLabelCellSize);
  const CCellSizeRange r = CellSizeRangeOf(plane, step);
  c.SetScrollRange(m_slider, r.low, r.high);
  // Any cellSize from before is dropped for the range's initial value.
  cellSize = r.initial;
  c.SetScrollPos(m_slider, cellSize);
  ShowCounts(c);
}

// The code and position arguments are ignored; the position is read back from the control.
void CGridSizeDialogBase::OnScroll(int id, int, int, IDialogControls& c) {
  if (id != m_slider) return;
  cellSize = c.GetScrollPos(m_slider);
  ShowCounts(c);
}

void CGridSizeDialogBase::OnClicked(int id, IDialogControls& c) {
  if (id != m_browse) return;
  FileDialogRequest r;
  r.kind = FileDialogKind::save;
  // Assumes m_extension starts with a dot, as both constructors pass it.
  r.defaultExtension = m_extension + 1;  // without the dot
  r.fileName = c.GetText(m_output);
  r.flags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT;
  r.filter = m_filter;
  const std::string path = AskFilePath(r);
  // An empty answer keeps the previous outputPath.
  if (path.empty()) {
    AfxMessageBox(res::text::kFileOpenError, MB_OK);
    return;
  }
  outputPath = path;
  c.SetText(m_output, outputPath);
}

// On an empty or unopenable path the dialog stays open with the focus on the path field.
bool CGridSizeDialogBase::OnOK(IDialogControls& c) {
  if (!UpdateData(c, true)) return false;
  if (outputPath.empty()) {
    AfxMessageBox(res::text::kNoOutputName, MB_OK | MB_ICONEXCLAMATION);
  } else if (!CAtomicFile::CanOpen(outputPath)) {
    AfxMessageBox(CannotCreateText(outputPath), MB_OK | MB_ICONEXCLAMATION);
  } else {
    return true;
  }
  c.SetFocus(m_output);
  return false;
}

CGridMeshSizeDlg::CGridMeshSizeDlg(const RECT& extent, const CQznDoc* doc)
    : CGridSizeDialogBase(extent, doc, kSlider, kColumns, kRows, kBrowse, kOutput, ".grd", res::text::kGridFilter) {
  outputPath = DefaultGridPath(doc, res::text::kNewGridName, ".grd");
}

CDemSettingsDlg::CDemSettingsDlg(const RECT& extent, const CQznDoc* doc)
    : CGridSizeDialogBase(extent, doc, kSlider, kColumns, kRows, kBrowse, kOutput, ".dem", res::text::kDemFilter),
      name(res::text::kDefaultQuadrangle) {
  outputPath = DefaultGridPath(doc, res::text::kNewDemName, ".dem");
  // The four corners start from the plane via DefaultDemCorners.
  CDemSettings corners;
  DefaultDemCorners(plane, corners);
  std::copy(corners.cornerX, corners.cornerX + 4, cornerX);
  std::copy(corners.cornerY, corners.cornerY + 4, cornerY);
}

void CDemSettingsDlg::DoDataExchange(CDataExchange& dx) {
  DDX_Text(dx, kName, name);
  static constexpr int kX[4] = {kCorner0X, kCorner1X, kCorner2X, kCorner3X};
  static constexpr int kY[4] = {kCorner0Y, kCorner1Y, kCorner2Y, kCorner3Y};
  for (int i = 0; i < 4; ++i) {
    DDX_Text(dx, kX[i], cornerX[i]);
    DDX_Text(dx, kY[i], cornerY[i]);
  }
  DDX_Text(dx, kGroundUnits, groundUnits);
  // The code goes into the file as its ground and its elevation unit alike
  // (FillSettings): of the format's codes only feet and metres are both.
  if (dx.save && !dx.failed && groundUnits != 1 && groundUnits != 2) dx.Fail(res::text::kDemGroundUnitsRange);
  DDX_Text(dx, kElevationUnits, elevationUnits);
  ExchangeGrid(dx);
}

void CDemSettingsDlg::FillSettings(CDemSettings& s) const {
  s.groundUnits = groundUnits;
  s.elevationUnits = groundUnits;
  s.name = name;
  std::copy(cornerX, cornerX + 4, s.cornerX);
  std::copy(cornerY, cornerY + 4, s.cornerY);
  // Called by the DEM command after OK; resolution is the same CellSize() that the builder
  // receives.
  s.resolution = CellSize();
}

// ---- 3D settings ----------------------------------------------------------------------

C3DSettingsDlg::C3DSettingsDlg(COpenGLView& v)
    : view(v),
      zoom(TruncInt(v.zoom)),
      turn(TruncInt(v.turnAngle)),
      tilt(TruncInt(v.tiltAngle)),
      showDrape(v.showDrape),
      colourOverlay(v.colourOverlay),
      greyRamp(v.greyRamp) {
  // The sliders cannot show a turn below 0 or a zoom above 10 that the
  // commands reach: the same turn within 0 to 359, and a zoom slider long
  // enough, so that OK without touching them leaves the view as it is.
  turn = ((turn % 360) + 360) % 360;
  zoomHigh = std::max(10, zoom);
}

void C3DSettingsDlg::DoDataExchange(CDataExchange& dx) {
  DDX_Slider(dx, kTilt, tilt);
  DDX_Slider(dx, kTurn, turn);
  DDX_Slider(dx, kZoom, zoom);
}

// Reads the positions from the controls, not the members, so the labels follow a slider before
// anything is saved.
void C3DSettingsDlg::ShowLabels(IDialogControls& c) const {
  c.SetText(kTiltLabel, FormatC(res::text::kDegreesFormat, c.GetScrollPos(kTilt)));
  c.SetText(kTurnLabel, FormatC(res::text::kDegreesFormat, c.GetScrollPos(kTurn)));
  c.SetText(kZoomLabel, FormatC("%d", c.GetScrollPos(kZoom)));
}

void C3DSettingsDlg::OnInitDialog(IDialogControls& c) {
  c.SetScrollRange(kTilt, 0, 90);
  // Set again after the range: the load exchange in InitDialog placed the sliders before any range
  // existed.
  c.SetScrollPos(kTilt, tilt);
  c.SetScrollRange(kTurn, 0, 360);
  c.SetScrollPos(kTurn, turn);
  c.SetScrollRange(kZoom, 1, zoomHigh);
  c.SetScrollPos(kZoom, zoom);
  ShowLabels(c);
  // The overlay dialog is offered only when the view reports a drape.
  c.Enable(kOverlay, view.drapeAvailable != 0);
  // Reset on each opening, so the first Animate click starts the animation.
  animating = false;
}

void C3DSettingsDlg::OnScroll(int id, int, int, IDialogControls& c) {
  if (id == kTilt || id == kTurn || id == kZoom) ShowLabels(c);
}

// Only tilt, zoom and turn; the overlay choices go to the view in OnClicked.
void C3DSettingsDlg::Apply() {
  view.tiltAngle = tilt;
  view.zoom = zoom;
  view.turnAngle = turn;
}

void C3DSettingsDlg::OnClicked(int id, IDialogControls& c) {
  switch (id) {
    case kApply:
      // Apply validates the sliders, writes them to the view and repaints it, leaving the dialog
      // open.
      if (!UpdateData(c, true)) return;
      Apply();
      view.Invalidate();
      return;
    case kAnimate:
      if (!UpdateData(c, true)) return;
      Apply();
      if (!animating)
        view.StartAnimation();
      else
        view.StopAnimation();
      animating = !animating;
      return;
    case kOverlay: {
      COverlaySetDlg overlay;
      overlay.background = greyRamp;
      overlay.overlay = showDrape != 0;
      overlay.blend = colourOverlay != 0;
      // A cancelled overlay dialog changes nothing; otherwise the choices take effect on the view
      // at once, before this dialog's OK.
      if (!view.RunDialog(overlay)) return;
      // Only a background of 1 selects the grey ramp; any other value gives 0.
      greyRamp = overlay.background == 1 ? 1 : 0;
      showDrape = overlay.overlay ? 1 : 0;
      colourOverlay = overlay.blend ? 1 : 0;
      view.greyRamp = greyRamp;
      view.showDrape = showDrape;
      view.colourOverlay = colourOverlay;
      view.Invalidate();
      return;
    }
    default: return;
  }
}

// ---- scale --------------------------------------------------------------------------

void C3DScaleDlg::DoDataExchange(CDataExchange& dx) {
  DDX_Text(dx, kVerticalScale, verticalScale);
  // A text beyond the float range is answered with this range, not the type's, through
  // TellRangeInstead; meshSize has no range check.
  DDV_MinMaxFloat(dx, verticalScale, 0.001f, 1000.0f);
  DDX_Text(dx, kMeshSize, meshSize);
}

// ---- drape area -----------------------------------------------------------------------

CDrapeAreaDlg::CDrapeAreaDlg(const RECT& proposed, const RECT& ext)
    : left(proposed.left), top(proposed.top), right(proposed.right), bottom(proposed.bottom), extent(ext) {
  NormalizeRect(extent);
}

void CDrapeAreaDlg::DoDataExchange(CDataExchange& dx) {
  // choice 0 is the whole extent and 1 the typed area.
  DDX_Radio(dx, {kWhole, kArea}, choice);
  DDX_Text(dx, kLeft, left);
  DDX_Text(dx, kRight, right);
  DDX_Text(dx, kTop, top);
  DDX_Text(dx, kBottom, bottom);
  // An area beside the workspace would drape nothing at all.
  if (dx.save && !dx.failed && choice == 1 && IsRectEmpty(Result())) dx.Fail(res::text::kDrapeAreaOutside);
}

RECT CDrapeAreaDlg::Result() const {
  // Any choice other than 1, including -1 for none, drapes the whole extent.
  if (choice != 1) return extent;
  RECT area{left, top, right, bottom};
  NormalizeRect(area);
  RECT out;
  // Example: extent 0,0,100,100 and area left 150, top 20, right 80, bottom 60 normalize to
  // 80,20,150,60 and clip to 80,20,100,60; an area with no overlap gives an empty RECT, which
  // DoDataExchange rejects.
  if (!IntersectRect(out, area, extent)) return RECT{};
  return out;
}

}  // namespace qzn
