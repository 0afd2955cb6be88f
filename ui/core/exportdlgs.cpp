/*
 * Runs the option dialogs of the export formats (DXF, image resolution, MIF, shapefile, XYZ, SDL,
 * ARC, IGES), each over its own copy of an options record held in values. Ask builds the dialog
 * from that copy, shows it modally and writes it back only on OK; the CExportOptionDialogs methods
 * are the entry points the exporters call. CheckInt maps the records' 0/1 fields to check boxes
 * and EnableGeoref greys georeference buttons from flags the record carries, so enabling is
 * decided before the dialog opens.
 */
#include "ui/core/exportdlgs.h"

#include <filesystem>
#include <system_error>

#include "app/qzndoc.h"
#include "formats/projectionlist.h"
#include "platform/host.h"
#include "platform/profile.h"
#include "resources/messages_common.h"
#include "resources/messages_exportdialogs.h"
#include "ui/core/imagedlgs.h"
#include "ui/core/viewcommands.h"

namespace qzn {

namespace {

namespace text = res::text;

// A check box over one of the records' 0/1 fields.
void CheckInt(CDataExchange& dx, int id, int& value) {
  // Any nonzero value shows checked; saving writes back exactly 1 or 0, so a field holding 5
  // becomes 1 after OK.
  bool on = value != 0;
  DDX_Check(dx, id, on);
  if (dx.save) value = on ? 1 : 0;
}

// The georeference buttons a workspace can use: the control points' two
// with more than three of them, the world file's with one loaded.
void EnableGeoref(IDialogControls& c, const GeorefEnabling& e, int bilinear, int triangulation, int worldFile) {
  // The enabling flags come from the record, not from the workspace.
  c.Enable(bilinear, e.bilinear);
  c.Enable(triangulation, e.triangulation);
  c.Enable(worldFile, e.worldFile);
}

std::string ProgramDirectory() {
  std::error_code ec;
  // Reads the procfs link to the running executable; any error gives an empty directory.
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::string() : exe.parent_path().string();
}

// The directory holding the profile store's default file.
std::string SettingsDirectory() { return std::filesystem::path(CProfileStore::DefaultPath()).parent_path().string(); }

// Runs the dialog on a copy of the record; OK hands the copy back. A quiet
// run keeps the defaults without asking.
template <class Dialog, class Options, class... Before>
bool Ask(Options& options, Before... before) {
  // A quiet host skips the dialog and reports success with the record unchanged.
  if (Host().IsQuiet()) return true;
  // The extra arguments precede the record, so DXF and SDL dialogs receive the document pointer
  // first.
  Dialog dialog(before..., options);
  if (DoModal(dialog) != IDOK) return false;
  // Only OK copies back; cancel returns false and leaves the caller's record as it was.
  options = dialog.values;
  return true;
}

}  // namespace

// ---- DXF --------------------------------------------------------------------------

void CDxfOutDlg::DoDataExchange(CDataExchange& dx) {
  CheckInt(dx, kIdAsZ, values.idAsZ);
  CheckInt(dx, kLines, values.lines);
  CheckInt(dx, kPoints, values.points);
  CheckInt(dx, kText, values.text);
  // The radio list order defines mode: page space 0, pixel spacing 1, bilinear 2, triangulation 3,
  // world file 4.
  DDX_Radio(dx, {kPageSpace, kPixelSpacing, kCpBilinear, kCpTriangulation, kWorldFile}, values.mode);
}

void CDxfOutDlg::OnInitDialog(IDialogControls& c) {
  EnableGeoref(c, values.enabled, kCpBilinear, kCpTriangulation, kWorldFile);
}

void CDxfOutDlg::OnClicked(int id, IDialogControls& c) {
  // Needs a document; the nested dialog starts from the document's defaults and applies them to it
  // only on OK.
  if (id != kResolution || !m_doc) return;
  CImageResDlg resolution(ImageResolutionOptions::Defaults(*m_doc));
  if (DoModal(resolution) == IDOK) resolution.values.Apply(*m_doc);
}

// ---- image resolution ----------------------------------------------------------------

void CImageResDlg::DoDataExchange(CDataExchange& dx) {
  DDX_Text(dx, kResolution, values.resolution);
  // Resolutions outside 0 to 1e6 are refused by the validation.
  DDV_MinMaxFloat(dx, values.resolution, 0.0f, 1.0e6f);
  DDX_Text(dx, kUnit, values.unit);
  DDV_ResolutionUnit(dx, values.unit);
}

void CImageResDlg::OnInitDialog(IDialogControls& c) {
  // The entries come after the exchange filled the edit field: keep its text.
  const std::string unit = c.GetText(kUnit);
  c.ResetContent(kUnit);
  // Three units are offered in this order: inch, centimetre, pixel.
  for (const char* name : {text::kUnitInch, text::kUnitCentimetre, text::kUnitPixel}) c.AddString(kUnit, name);
  c.SetText(kUnit, unit);
}

// ---- MIF ---------------------------------------------------------------------------

CMifParamDlg::CMifParamDlg(const MifParamOptions& options)
    : COptionsDlg(options), programDir(ProgramDirectory()), userDir(SettingsDirectory()) {}

void CMifParamDlg::DoDataExchange(CDataExchange& dx) {
  DDX_Text(dx, kProjection, values.projection);
  DDX_Text(dx, kUnitName, values.unitName);
  // coordSys indexes the list: lat/long 0, non-earth 1, earth 2.
  DDX_Radio(dx, {kLatLong, kNonEarth, kEarth}, values.coordSys);
  CheckInt(dx, kLines, values.lines);
  CheckInt(dx, kCreateMid, values.createMid);
  CheckInt(dx, kPoints, values.points);
  CheckInt(dx, kText, values.text);
  // mode runs from 0 for no georeference to 4 for flip.
  DDX_Radio(dx, {kRadioNoGeoref, kRadioBilinear, kRadioTriangulation, kRadioWorldFile, kRadioFlip}, values.mode);
  CheckInt(dx, kRegions, values.regions);
}

void CMifParamDlg::OnInitDialog(IDialogControls& c) {
  const std::string unit = c.GetText(kUnitName);
  c.ResetContent(kUnitName);
  // Same order as the resolution dialog: keep the typed text across refilling the list.
  for (const char* name : text::kMifUnitNames) c.AddString(kUnitName, name);
  c.SetText(kUnitName, unit);
  EnableGeoref(c, values.enabled, kRadioBilinear, kRadioTriangulation, kRadioWorldFile);
}

void CMifParamDlg::OnClicked(int id, IDialogControls& c) {
  if (id != kShowList) return;
  // An empty result means no projection list could be found or written, shown as an exclamation
  // box.
  const std::string list = FindOrWriteProjectionList(programDir, userDir);
  if (list.empty()) {
    AfxMessageBox(text::kMifListMissing, MB_OK | MB_ICONEXCLAMATION);
    return;
  }
  // Where nothing opens it, the user is told where the list lies, to open
  // it some other way.
  OpenInEditorOrSay(list, std::string(text::kMifListNotOpened) + "\n" + text::kMifListPath + list);
}

// ---- shapefile --------------------------------------------------------------------

void CArcViewExportDlg::DoDataExchange(CDataExchange& dx) {
  DDX_Radio(dx, {kLines, kPoints, kNotes}, values.source);
  DDX_Radio(dx, {kRadioNoGeoref, kRadioBilinear, kRadioTriangulation, kRadioWorldFile, kRadioFlip}, values.mode);
  // The polygon check box is exchanged after the two radio groups.
  CheckInt(dx, kPolygons, values.polygons);
}

void CArcViewExportDlg::OnInitDialog(IDialogControls& c) {
  EnableGeoref(c, values.enabled, kRadioBilinear, kRadioTriangulation, kRadioWorldFile);
}

// ---- XYZ ---------------------------------------------------------------------------

void CXyzOptionsDlg::DoDataExchange(CDataExchange& dx) {
  CheckInt(dx, kLines, values.lines);
  CheckInt(dx, kPoints, values.points);
  DDX_Radio(dx, {kRadioNoGeoref, kRadioBilinear, kRadioTriangulation, kRadioWorldFile}, values.mode);
}

void CXyzOptionsDlg::OnInitDialog(IDialogControls& c) {
  // Line and point boxes are greyed from the record's own flags.
  c.Enable(kLines, values.linesEnabled);
  c.Enable(kPoints, values.pointsEnabled);
  EnableGeoref(c, values.enabled, kRadioBilinear, kRadioTriangulation, kRadioWorldFile);
}

// ---- SDL ---------------------------------------------------------------------------

void CSdlOutputDlg::DoDataExchange(CDataExchange& dx) {
  CheckInt(dx, kLines, values.lines);
  CheckInt(dx, kPoints, values.points);
  CheckInt(dx, kText, values.text);
  DDX_Radio(dx, {kRadioNoGeoref, kRadioBilinear, kRadioTriangulation, kRadioWorldFile}, values.mode);
  CheckInt(dx, kMerge, values.merge);
  // The path is shown, not typed: it comes from the file dialog.
  if (!dx.save) dx.controls.SetText(kPath, values.attributePath);
}

void CSdlOutputDlg::OnInitDialog(IDialogControls& c) {
  c.Enable(kLines, values.linesEnabled);
  c.Enable(kPoints, values.pointsEnabled);
  c.Enable(kText, values.textEnabled);
  // Merging needs an attribute file, so it starts greyed until a path exists.
  c.Enable(kMerge, !values.attributePath.empty());
  EnableGeoref(c, values.enabled, kRadioBilinear, kRadioTriangulation, kRadioWorldFile);
}

void CSdlOutputDlg::OnClicked(int id, IDialogControls& c) {
  if (id != kFindFile) return;
  FileDialogRequest request;
  request.kind = FileDialogKind::open;
  request.defaultExtension = "sda";
  // With no path yet the dialog opens on a pattern for attribute files.
  request.fileName = values.attributePath.empty() ? "*.sda" : values.attributePath;
  request.flags = OFN_FILEMUSTEXIST | OFN_HIDEREADONLY;
  request.filter = text::kSdlFilter;
  const std::string path = AskFilePath(request);
  // An empty path means nothing was chosen: the record and controls stay as they were.
  if (path.empty()) return;
  values.attributePath = path;
  // The chosen path is also stored in the document's attribute-path slot, besides the record.
  if (m_doc) m_doc->m_paths[CQznDoc::kPathAttributes] = path;
  c.Enable(kMerge, true);
  c.SetText(kPath, path);
}

// ---- ARC generate and point files ---------------------------------------------------

void CArcPntExportDlg::DoDataExchange(CDataExchange& dx) {
  DDX_Radio(dx, {kRadioNoGeoref, kRadioBilinear, kRadioTriangulation, kRadioWorldFile, kRadioFlip}, values.mode);
  // The integer-id box follows the georeference radio group.
  CheckInt(dx, kIntegerIds, values.integerIds);
}

void CArcPntExportDlg::OnInitDialog(IDialogControls& c) {
  EnableGeoref(c, values.enabled, kRadioBilinear, kRadioTriangulation, kRadioWorldFile);
}

// ---- IGES --------------------------------------------------------------------------

void CIgesOutDlg::DoDataExchange(CDataExchange& dx) {
  // Here page space is index 4 and flip index 5, after the four georeference choices, unlike the
  // DXF order.
  DDX_Radio(dx, {kRadioNoGeoref, kRadioBilinear, kRadioTriangulation, kRadioWorldFile, kPageSpace, kFlip}, values.mode);
}

void CIgesOutDlg::OnInitDialog(IDialogControls& c) {
  EnableGeoref(c, values.enabled, kRadioBilinear, kRadioTriangulation, kRadioWorldFile);
  // The page-space choice has its own enabling flag in the record.
  c.Enable(kPageSpace, values.pageSpaceEnabled);
}

// ---- the hook ---------------------------------------------------------------------

bool CExportOptionDialogs::AskDxf(CQznDoc& doc, DxfOutOptions& options) { return Ask<CDxfOutDlg>(options, &doc); }
bool CExportOptionDialogs::AskMif(CQznDoc&, MifParamOptions& options) { return Ask<CMifParamDlg>(options); }
bool CExportOptionDialogs::AskArcView(CQznDoc&, ArcViewExportOptions& options) {
  return Ask<CArcViewExportDlg>(options);
}
bool CExportOptionDialogs::AskXyz(CQznDoc&, XyzOptions& options) { return Ask<CXyzOptionsDlg>(options); }
bool CExportOptionDialogs::AskSdl(CQznDoc& doc, SdlOutputOptions& options) { return Ask<CSdlOutputDlg>(options, &doc); }
bool CExportOptionDialogs::AskArcPnt(CQznDoc&, ArcPntExportOptions& options) { return Ask<CArcPntExportDlg>(options); }
bool CExportOptionDialogs::AskIges(CQznDoc&, IgesOutOptions& options) { return Ask<CIgesOutDlg>(options); }

}  // namespace qzn
