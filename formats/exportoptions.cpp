/*
 * Keeps the installed dialog hook and builds each export's default options from the workspace.
 * Every Defaults enables the georeference radios through GeorefEnabling::For. It then picks a
 * starting mode by assigning in sequence, so the later assignment wins when the workspace has both
 * control points and a world file; that order differs between exports. DXF and SDL then let the
 * georeference the workspace remembers take over.
 */
#include "formats/exportoptions.h"

#include "app/qzndoc.h"

namespace qzn {

namespace {

// Not owned. SetExportOptionsHook returns the previous pointer so a caller can put it back when
// done.
IExportOptionsHook* g_hook = nullptr;

bool HasControlPoints(const CQznDoc& doc) { return doc.HasGeoref(GeorefKind::bilinear); }
bool HasWorldFile(const CQznDoc& doc) { return doc.HasGeoref(GeorefKind::worldFile); }

bool Contains(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

}  // namespace

IExportOptionsHook* ExportOptionsHook() { return g_hook; }

IExportOptionsHook* SetExportOptionsHook(IExportOptionsHook* hook) {
  IExportOptionsHook* previous = g_hook;
  g_hook = hook;
  return previous;
}

GeorefEnabling GeorefEnabling::For(const CQznDoc& doc) {
  GeorefEnabling e;
  // Triangulation is enabled by the same test as bilinear: both need the control points.
  e.bilinear = e.triangulation = HasControlPoints(doc);
  e.worldFile = HasWorldFile(doc);
  return e;
}

DxfOutOptions DxfOutOptions::Defaults(const CQznDoc& doc) {
  DxfOutOptions o;
  o.enabled = GeorefEnabling::For(doc);
  // A georeferenced workspace's drawing goes out in map coordinates, as the
  // shapefile and generate exports start: the world file, else the control
  // points; the last choice of an export when the workspace has it (or has
  // no georeference at all: the export then falls back to pixel spacing).
  if (HasControlPoints(doc)) o.mode = bilinear;
  if (HasWorldFile(doc)) o.mode = worldFile;
  const GeorefKind remembered = doc.RememberedGeoref();
  // Example: a workspace with only a world file that remembers bilinear keeps worldFile, since
  // HasGeoref(bilinear) fails and mode is no longer pageSpace.
  if (remembered != GeorefKind::none && (doc.HasGeoref(remembered) || o.mode == pageSpace))
    o.mode = ModeOf(remembered);
  return o;
}

int DxfOutOptions::ModeOf(GeorefKind kind) {
  switch (kind) {
    // DXF numbers its modes differently from GeorefChoice (bilinear is 2 here and 1 there, with
    // pixelSpacing at 1), so the kinds are mapped here rather than cast.
    case GeorefKind::bilinear: return bilinear;
    case GeorefKind::triangulation: return triangulation;
    case GeorefKind::worldFile: return worldFile;
    default: return pageSpace;
  }
}

ImageResolutionOptions ImageResolutionOptions::Defaults(const CQznDoc& doc) {
  ImageResolutionOptions o;
  // The dialog starts from the horizontal resolution only.
  o.resolution = doc.m_image.xResolution;
  o.unit = doc.GetUnitName();
  return o;
}

void ImageResolutionOptions::Apply(CQznDoc& doc) const { doc.SetResolution(resolution, unit); }

MifParamOptions MifParamOptions::Defaults(const CQznDoc& doc) {
  MifParamOptions o;
  o.enabled = GeorefEnabling::For(doc);
  o.lines = doc.m_lines.IsEmpty() ? 0 : 1;
  o.points = doc.m_points.IsEmpty() ? 0 : 1;
  o.text = doc.m_notes.IsEmpty() ? 0 : 1;
  if (HasWorldFile(doc)) o.mode = static_cast<int>(GeorefChoice::worldFile);
  // This is the opposite order to DXF: with both georeferences the control points win here, and
  // with neither the mode stays -1.
  if (HasControlPoints(doc)) o.mode = static_cast<int>(GeorefChoice::bilinear);
  return o;
}

std::string MifParamOptions::Clause() const {
  if (coordSys == nonEarth) {
    // "千米" before the plain metre: it holds the character for metre too.
    static const struct {
      const char* name;
      const char* units;
    } kUnits[] = {{"英里", "mi"}, {"千米", "km"}, {"英寸", "in"}, {"英尺", "ft"},
                  {"码", "yd"},   {"毫米", "mm"}, {"厘米", "cm"}};
    // A name found anywhere in unitName matches. With no match the units are metres.
    for (const auto& u : kUnits)
      if (Contains(unitName, u.name)) return std::string("CoordSys Nonearth\nUnits \"") + u.units + "\"";
    return "CoordSys Nonearth\nUnits \"m\"";
  }
  if (coordSys == earth) {
    // The record is a quoted name, a comma and the projection's parameters.
    const std::size_t at = projection.find("\",");
    // Without the quote-comma after the name, the record gives no clause. A latLong choice also
    // gives none.
    if (at == std::string::npos) return std::string();
    return "CoordSys Earth Projection " + projection.substr(at + 2);
  }
  return std::string();
}

ArcViewExportOptions ArcViewExportOptions::Defaults(const CQznDoc& doc) {
  ArcViewExportOptions o;
  o.enabled = GeorefEnabling::For(doc);
  if (HasControlPoints(doc)) o.mode = static_cast<int>(GeorefChoice::bilinear);
  if (HasWorldFile(doc)) o.mode = static_cast<int>(GeorefChoice::worldFile);
  return o;
}

XyzOptions XyzOptions::Defaults(const CQznDoc& doc) {
  XyzOptions o;
  o.enabled = GeorefEnabling::For(doc);
  o.linesEnabled = !doc.m_lines.IsEmpty();
  o.pointsEnabled = !doc.m_points.IsEmpty();
  o.lines = o.linesEnabled ? 1 : 0;
  o.points = o.pointsEnabled ? 1 : 0;
  // XYZ starts from triangulation rather than bilinear when control points exist; a world file
  // still takes precedence.
  if (HasControlPoints(doc)) o.mode = static_cast<int>(GeorefChoice::triangulation);
  if (HasWorldFile(doc)) o.mode = static_cast<int>(GeorefChoice::worldFile);
  return o;
}

SdlOutputOptions SdlOutputOptions::Defaults(const CQznDoc& doc) {
  SdlOutputOptions o;
  o.enabled = GeorefEnabling::For(doc);
  o.linesEnabled = !doc.m_lines.IsEmpty();
  o.pointsEnabled = !doc.m_points.IsEmpty();
  o.textEnabled = !doc.m_notes.IsEmpty();
  o.lines = o.linesEnabled ? 1 : 0;
  o.points = o.pointsEnabled ? 1 : 0;
  o.text = o.textEnabled ? 1 : 0;
  if (HasControlPoints(doc)) o.mode = static_cast<int>(GeorefChoice::bilinear);
  if (HasWorldFile(doc)) o.mode = static_cast<int>(GeorefChoice::worldFile);
  // A stored attribute path fills the field and ticks merge.
  const std::string& attributes = doc.m_paths[CQznDoc::kPathAttributes];
  if (!attributes.empty()) {
    o.attributePath = attributes;
    o.merge = 1;
  }
  const GeorefKind remembered = doc.RememberedGeoref();
  // Unlike DXF, the remembered kind wins here without a check that the workspace still has that
  // georeference.
  if (remembered != GeorefKind::none) o.mode = static_cast<int>(ChoiceOf(remembered));
  return o;
}

ArcPntExportOptions ArcPntExportOptions::Defaults(const CQznDoc& doc) {
  ArcPntExportOptions o;
  o.enabled = GeorefEnabling::For(doc);
  if (HasControlPoints(doc)) o.mode = static_cast<int>(GeorefChoice::bilinear);
  if (HasWorldFile(doc)) o.mode = static_cast<int>(GeorefChoice::worldFile);
  return o;
}

IgesOutOptions IgesOutOptions::Defaults(const CQznDoc& doc) {
  IgesOutOptions o;
  o.enabled = GeorefEnabling::For(doc);
  // Mode stays none. Page space is offered only when the horizontal resolution is positive.
  o.pageSpaceEnabled = doc.m_image.xResolution > 0.0f;
  return o;
}

}  // namespace qzn
