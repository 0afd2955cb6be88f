// Control points, world files, the triangulation and the coordinates of the
// status bar.
#include <filesystem>

#include "model/helpers.h"
#include "model/writerlinks.h"
#include "georef/tfw.h"
#include "resources/commands.h"
#include "resources/messages_viewcommands.h"
#include "ui/core/controlptdlg.h"
#include "ui/core/projectiondlg.h"
#include "ui/core/viewcommands_common.h"

namespace qzn::vc {

namespace {

namespace text = res::text;
// Runs the commands for control points, world files, the triangulation and the status bar's
// coordinate mode. Each is gated by enablers built on the control-point count and on whether a
// world file is active. Loading and deleting settle the tools first and then send the status bar
// back to pixels through DropMapCoordinates, because the new reference may no longer give map
// positions. A world file is written from the control points when there are more than two, else
// from a three-term world file, as a plain world file or as a MapInfo table when the extension is
// TAB. Both coordinate toggles write the same cursorKind, so switching one on switches the other
// off.
constexpr unsigned kSaveFlags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT;                      // 6
constexpr unsigned kOpenFlags = OFN_FILEMUSTEXIST | OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT;  // 4102

// One point is enough to delete, save or ask for statistics; the statistics runner then demands
// four itself.
bool HasControlPoints(const CQznView& v) { return ControlPointCount(v) > 0; }
// More than three means at least four. With fewer, map coordinates need an active world file
// instead.
bool HasFourControlPoints(const CQznView& v) { return ControlPointCount(v) > 3; }
// Mirrors the two cases SaveWorldFile writes, in the same order: three or more points, else an
// active world file with three terms.
bool CanSaveWorldFile(const CQznView& v) {
  return ControlPointCount(v) > 2 || (WorldFileActive(v) && v.Document()->m_tfw.m_nTerms == 3);
}
bool CanShowMapCoordinates(const CQznView& v) { return HasFourControlPoints(v) || WorldFileActive(v); }
// The check mark is read straight from cursorKind, which the two toggles below share.
bool ShowsMapCoordinates(const CQznView& v) { return v.cursorKind == kCoordMap; }
// Page coordinates need a horizontal resolution above zero recorded with the image.
bool CanShowPageCoordinates(const CQznView& v) { return HasImage(v) && v.Document()->m_image.xResolution > 0.0f; }
bool ShowsPageCoordinates(const CQznView& v) { return v.cursorKind == kCoordPage; }

// The map coordinates of the status bar need a georeference: without one
// it shows pixels again.
void DropMapCoordinates(CQznView& v) {
  // Only map mode is undone; pixel and page modes are left alone, so callers can call this
  // whatever the mode.
  if (v.cursorKind != kCoordMap) return;
  v.cursorKind = kCoordPixels;
  // followMapTransform is set only while map coordinates are shown.
  v.followMapTransform = false;
}

void DeleteAllControlPoints(CQznView& v) {
  // The tools let go of any point they hold before the list is emptied under them.
  SettleTools(v);
  Doc(v).m_controlPts.RemoveAll();
  DropMapCoordinates(v);
  v.Refresh();
}

void DeleteWorldFile(CQznView& v) {
  CQznDoc& d = Doc(v);
  d.m_tfw.Reset();
  // Marks the world file as changed, so the reset is not lost as unmodified.
  d.m_nTfwModified = 1;
  DropMapCoordinates(v);
}

void ControlPointStatistics(CQznView& v) {
  // The command is enabled from one point on, but the statistics need four: with fewer the user is
  // told and no dialog opens.
  if (ControlPointCount(v) < 4) {
    AfxMessageBox(text::kNeedFourControlPoints, MB_OK);
    return;
  }
  CControlPtStatDlg dlg(&Doc(v).m_controlPts);
  DoModal(dlg);
  // The dialog works on the list itself, so the view is refreshed whatever button closed it.
  v.Refresh();
}

void UtmConversion(CQznView& v) {
  CUtmConvertDlg dlg(v.Document());
  DoModal(dlg);
}

void StatePlaneConversion(CQznView& v) {
  CStatePlaneDlg dlg(v.Document());
  DoModal(dlg);
}

void BuildTriangulation(CQznView& v) {
  CQznDoc& d = Doc(v);
  // Triangulates the control points over the workspace's extent in the image-to-map direction. On
  // failure the triangulation flag is left as it was.
  if (!d.m_triangles.Build(d.m_controlPts, d.m_extent, kImageToMap)) {
    AfxMessageBox(text::kTriangulationError, MB_OK | MB_ICONSTOP);
    return;
  }
  // The view draws the triangulation only once a build has succeeded.
  v.flags.triangulation = true;
  v.Refresh();
}

void LoadControlPoints(CQznView& v) {
  CQznDoc& d = Doc(v);
  // Used only when there is neither an image nor a vector path. The image's name with .cpt is
  // preferred, then the vector file's.
  std::string name = "*.cpt";
  if (HasImage(v))
    name = WithExtension(d.m_paths[CQznDoc::kPathImage], "cpt");
  else if (!d.m_paths[CQznDoc::kPathVector].empty())
    name = WithExtension(d.m_paths[CQznDoc::kPathVector], "cpt");
  const std::string path =
      AskFilePath(FileRequest(FileDialogKind::open, "cpt", name, kOpenFlags, text::kControlPointLoadFilter));
  if (path.empty()) return;
  SettleTools(v);
  // The world-file name test comes first, then a TAB extension (in any case, as the extension is
  // upper-cased), and anything else is read as a control-point file.
  const std::string ext = UpperExtension(path);
  if (IsWorldFileName(path)) {
    if (!d.LoadWorldFile(path)) {
      AfxMessageBox(text::kReadTfwFailed, MB_OK | MB_ICONEXCLAMATION);
      return;
    }
  } else if (ext == "TAB") {
    if (!d.LoadControlPointTable(path)) {
      AfxMessageBox(text::kReadTabError, MB_OK | MB_ICONEXCLAMATION);
      return;
    }
    // The path is remembered only after a successful read. A loaded world file is not recorded as
    // the control-point path.
    d.m_paths[CQznDoc::kPathControlPoints] = path;
  } else {
    if (!d.LoadControlPoints(path)) {
      AfxMessageBox(text::kReadControlPointsError, MB_OK | MB_ICONEXCLAMATION);
      return;
    }
    d.m_paths[CQznDoc::kPathControlPoints] = path;
  }
  v.Refresh();
  // Runs after every successful load, world files included, so map mode is always left after a
  // load.
  DropMapCoordinates(v);
}

void SaveControlPoints(CQznView& v) {
  CQznDoc& d = Doc(v);
  std::string name;
  // The first non-empty stem wins. For example, with no control-point path and a vector file
  // a/b.gen, the proposal is a/b.
  for (int i : {CQznDoc::kPathControlPoints, CQznDoc::kPathVector, CQznDoc::kPathImage})
    if (name.empty()) name = WithoutExtension(d.m_paths[i]);
  const std::string path =
      AskFilePath(FileRequest(FileDialogKind::save, "cpt", name, kSaveFlags, text::kControlPointSaveFilter));
  if (path.empty()) return;
  CWaitCapture wait;
  // The document says kSaveControlPointsError itself and takes the path on success.
  d.SaveControlPoints(path);
}

// A MapInfo table of the world file alone: the extent's four corners with
// their map positions, which MapInfo fits back to the same affine transform.
int WriteWorldFileAsTable(const CQznDoc& d, const std::string& path, const std::string& imageName) {
  // Three coefficients per axis; when the world file gives no transform, 0 lets the caller report
  // the failure.
  double x[3], y[3];
  if (!d.m_tfw.GetTransform(x, y, kImageToMap)) return 0;
  CControlPtList corners;
  const RECT& e = d.m_extent;
  // The extent's corners in this order: top-left, top-right, bottom-left, bottom-right.
  const POINT at[] = {{e.left, e.top}, {e.right, e.top}, {e.left, e.bottom}, {e.right, e.bottom}};
  for (const POINT& p : at) {
    CControlPt* c = corners.AddNew();
    // A point that cannot be added ends the write with 0; the caller then reports it.
    if (!c) return 0;
    c->m_imageX = p.x;
    c->m_imageY = p.y;
    // Each corner's map position comes from the affine polynomial of the world file's
    // coefficients.
    ApplyPolynomial(p.x, p.y, x, y, kAffinePolynomial, c->m_mapX, c->m_mapY);
  }
  // The same argument 1 that SaveWorldFile passes for a table.
  return corners.SaveGeoref(path, imageName, 1);
}

void SaveWorldFile(CQznView& v) {
  CQznDoc& d = Doc(v);
  FileDialogRequest request = FileRequest(FileDialogKind::save, "TFW", HasImage(v) ? ImageStem(d) : std::string(),
                                          kSaveFlags, text::kWorldFileFilter);
  // Each image type has its own world-file extension (.pgw beside a PNG,
  // .jgw beside a JPEG, .wld for any): the one typed is the one written.
  request.keepTypedExtension = true;
  const std::string path = AskFilePath(request);
  if (path.empty()) return;
  const bool table = UpperExtension(path) == "TAB";
  // The image's file name is written into the georeference file.
  const std::string imageName = CFilePath(d.m_paths[CQznDoc::kPathImage]).GetFileName(true);
  // Control points take precedence over a world file when there are more than two. With neither,
  // nothing is written and nothing is said.
  if (d.m_controlPts.GetCount() > 2) {
    if (!d.m_controlPts.SaveGeoref(path, imageName, table ? 1 : 0))
      AfxMessageBox(text::kWorldFileFromPointsError, MB_OK | MB_ICONSTOP);
  } else if (d.m_tfw.m_nTerms == 3) {
    // A table is built from the transformed corners; otherwise the world file writes itself.
    const int ok = table ? WriteWorldFileAsTable(d, path, imageName) : d.m_tfw.Write(path);
    if (!ok) AfxMessageBox(text::kSaveWorldFileError, MB_OK | MB_ICONSTOP);
  }
}

void ToggleMapCoordinates(CQznView& v) {
  if (v.cursorKind == kCoordMap) {
    DropMapCoordinates(v);
  } else {
    // Switching map mode on replaces page or pixel mode and makes the view follow the map
    // transform.
    v.cursorKind = kCoordMap;
    v.followMapTransform = true;
  }
  v.Refresh();
}

void TogglePageCoordinates(CQznView& v) {
  // Toggles between page and pixels; from map mode it goes to page.
  v.cursorKind = v.cursorKind == kCoordPage ? kCoordPixels : kCoordPage;
  // Cleared in both directions, as only map mode follows the transform.
  v.followMapTransform = false;
}

// UTM and state-plane conversions have no enabler and are always enabled. Only the two coordinate
// commands carry check marks.
constexpr ViewCommand kCommands[] = {
    {cmd::kEditDeleteControlPoints, HasControlPoints, nullptr, DeleteAllControlPoints},
    {cmd::kEditDeleteWorldFile, WorldFileActive, nullptr, DeleteWorldFile},
    {cmd::kEditControlPointStatistics, HasControlPoints, nullptr, ControlPointStatistics},
    {cmd::kEditTriangulation, HasFourControlPoints, nullptr, BuildTriangulation},
    {cmd::kEditUtmConversion, nullptr, nullptr, UtmConversion},
    {cmd::kEditStatePlaneConversion, nullptr, nullptr, StatePlaneConversion},
    {cmd::kFileLoadControlPoints, HasDoc, nullptr, LoadControlPoints},
    {cmd::kFileSaveControlPoints, HasControlPoints, nullptr, SaveControlPoints},
    {cmd::kFileSaveWorldFile, CanSaveWorldFile, nullptr, SaveWorldFile},
    {cmd::kViewMapCoordinates, CanShowMapCoordinates, ShowsMapCoordinates, ToggleMapCoordinates},
    {cmd::kViewPageCoordinates, CanShowPageCoordinates, ShowsPageCoordinates, TogglePageCoordinates},
};

}  // namespace

// The georeference part of the command table.
std::span<const ViewCommand> GeorefCommands() { return kCommands; }

}  // namespace qzn::vc
