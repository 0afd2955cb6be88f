/*
 * Picks a vector writer by a path's extension and sends the workspace's lines, points or notes to
 * it. ExportShape asks its options and prepares a georeference before building one CShapeFile for
 * the chosen source. ExportLines and ExportPoints are the batch forms: they ask no options and
 * take either the workspace's own georeference (lines) or a fresh bilinear fit (points), or pixels
 * when no map output is asked. Every entry returns 1 for done and 0 for a failure.
 */
#include "formats/vectorexport.h"

#include <cctype>

#include "app/georeference.h"
#include "app/qzndoc.h"
#include "formats/arcexport.h"
#include "formats/dxfexport.h"
#include "formats/exportcommon.h"
#include "formats/exportoptions.h"
#include "formats/igesexport.h"
#include "formats/mifexport.h"
#include "formats/sdlexport.h"
#include "formats/shapefile.h"
#include "model/helpers.h"
#include "platform/host.h"
#include "platform/textfile.h"
#include "resources/messages_formats.h"

namespace qzn {

namespace {

// The kArcViewExportTitle branch.
int ExportShape(CQznDoc& doc, const std::string& path) {
  ArcViewExportOptions options;
  // A declined options dialog returns 1, the same as a finished export, not 0.
  if (!AskExportOptions(doc, options, &IExportOptionsHook::AskArcView)) return 1;
  CExportGeoref georef;
  if (!PrepareGeoref(georef, doc, ToGeorefChoice(options.mode, GeorefChoice::flip),
                     {res::text::kBadControlPoints, res::text::kBadControlPoints, res::text::kBadControlPoints}))
    return 0;
  CWaitCapture wait;
  WriteResult result = WriteResult::ok;
  // The source is points or notes when chosen; anything else writes the lines.
  if (options.source == ArcViewExportOptions::points) {
    if (doc.m_points.IsEmpty()) {
      AfxMessageBox(res::text::kNoPointsToSave, MB_OK | MB_ICONEXCLAMATION);
      return 1;
    }
    result = CShapeFile(doc.m_points, doc.m_extent, georef.Map()).Write(path, doc.m_nDecimalIDs != 0);
  } else if (options.source == ArcViewExportOptions::notes) {
    if (doc.m_notes.IsEmpty()) {
      AfxMessageBox(res::text::kNoNotesToSave, MB_OK | MB_ICONEXCLAMATION);
      return 1;
    }
    CShapeFile shape(doc.m_notes, doc.m_extent, georef.Map());
    result = shape.Write(path, doc.m_nDecimalIDs != 0);
    // The cut notes are reported only after a complete write, with the field width (254) put into
    // the message.
    if (result == WriteResult::ok)
      shape.CutNotes().Report(
          FormatC(res::text::kShapeNotesCutFormat, static_cast<int>(CShapeFile::kMostAttrWidth)).c_str());
  } else {
    // Lines go out as polygons when the options' polygons flag is nonzero, else as polylines.
    result =
        CShapeFile(doc.m_lines, doc.m_extent, georef.Map(), options.polygons != 0).Write(path, doc.m_nDecimalIDs != 0);
  }
  return result == WriteResult::ok ? 1 : 0;
}

// The map transform of the batch line exports: the workspace's own
// georeference. False, with the message where there is one, when it has
// none or it cannot be applied.
bool BatchLineTransform(const CQznDoc& doc, MapTransform& map) {
  map = doc.GetMapTransform();
  // Only a world-file georeference gets a message here; any other kind fails without one.
  if (map.IsGeoreferenced()) return true;
  if (doc.GeorefInUse() == GeorefKind::worldFile) AfxMessageBox(res::text::kWorldFileError, MB_OK | MB_ICONSTOP);
  return false;
}

// The plain non-earth system of the batch MIF files.
MifContent BatchMif(bool lines, bool points, bool mapped) {
  MifContent what;
  what.lines = lines;
  what.points = points;
  // Pens are written only for pixel output, where mapped is false.
  what.linePens = !mapped;
  return what;
}

MapTransform BatchPageSpace(const CQznDoc& doc) {
  // Page space is built from the extent and the image resolution; DXF uses it when no map
  // coordinates are asked.
  return MapTransform::PageSpace(doc.m_extent, doc.m_image.xResolution, doc.m_image.yResolution);
}

}  // namespace

int VectorFileTypeOf(const std::string& path) {
  const std::size_t slash = path.find_last_of("/\\");
  const std::size_t dot = path.rfind('.');
  // A dot before the last slash belongs to a folder, so "C:\maps.v2\roads" has no extension and
  // becomes the generate format.
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return kVectorGenerate;
  // Compared upper-cased, so "roads.shp" and "ROADS.SHP" both give the shapefile.
  const std::string ext = Upper(path.substr(dot + 1));
  if (ext == "DXF") return kVectorDxf;
  if (ext == "MIF") return kVectorMif;
  if (ext == "SHP") return kVectorShape;
  if (ext == "XYZ") return kVectorXyz;
  if (ext == "PNT") return kVectorPoints;
  if (ext == "SDL") return kVectorSdl;
  if (ext == "IGS" || ext == "IGES") return kVectorIges;
  return kVectorGenerate;
}

int SaveVectorFile(CQznDoc& doc, const std::string& path, int typeCode) {
  switch (typeCode) {
    case kVectorDxf: return ExportDxf(doc, path);
    case kVectorMif: return ExportMif(doc, path);
    case kVectorShape: return ExportShape(doc, path);
    case kVectorXyz: return ExportXyz(doc, path);
    case kVectorPoints: return ExportArcPoints(doc, path);
    case kVectorSdl: return ExportSdl(doc, path);
    case kVectorIges: return ExportIges(doc, path);
    // Unknown codes, kVectorGenerate among them, fall to the ARC generate lines writer.
    default: return ExportArcLines(doc, path);
  }
}

int ExportLines(CQznDoc& doc, const std::string& path, int type, bool map) {
  // The generate type goes to the document's own writers before the range check below.
  if (type == kExportGenerate) return map ? doc.ExportLinesGeo(path, type) : doc.ExportLines(path, type);
  if (type < kExportDxf || type > kExportXyz) return 0;
  MapTransform transform;
  // Without map output the transform stays default-constructed and goes as it is to the MIF,
  // shapefile and XYZ writers; only DXF swaps in page space.
  if (map && !BatchLineTransform(doc, transform)) return 0;
  WriteResult result = WriteResult::failed;
  switch (type) {
    case kExportDxf: {
      DxfContent what;
      what.lines = true;
      // A quiet run writes flat lines; otherwise the user decides for map
      // coordinates, and pixels keep the ID as elevation.
      what.linesIdAsZ =
          !Host().IsQuiet() && (!map || AfxMessageBox(res::text::kAskLineIdAsZ, MB_YESNO | MB_ICONQUESTION) == IDYES);
      result = WriteDxfFile(path, doc, map ? transform : BatchPageSpace(doc), what);
      break;
    }
    case kExportMif: result = WriteMifFile(path, doc, transform, BatchMif(true, false, map)); break;
    // The batch shapefile always holds polylines with integer IDs, whatever the workspace's
    // decimal setting.
    case kExportShape: result = CShapeFile(doc.m_lines, doc.m_extent, transform, false).Write(path, false); break;
    default: result = WriteXyzFile(path, doc, transform, true, false); break;
  }
  return result == WriteResult::ok ? 1 : 0;
}

int ExportPoints(CQznDoc& doc, const std::string& path, int type, bool map) {
  // Unlike ExportLines, generate lies inside the accepted range here and is written by the point
  // list itself.
  if (type < kExportGenerate || type > kExportXyz) return 0;
  MapTransform transform;
  if (map) {
    // Map output needs a usable bilinear georeference; the world file alone is not used for
    // points.
    if (!doc.HasGeoref(GeorefKind::bilinear)) {
      AfxMessageBox(res::text::kNeedMoreControlPoints, MB_OK | MB_ICONSTOP);
      return 0;
    }
    CGeoreference georef;
    if (georef.Prepare(doc, GeorefKind::bilinear) != CGeoreference::ok) {
      AfxMessageBox(res::text::kBadControlPoints, MB_OK | MB_ICONSTOP);
      return 0;
    }
    transform = georef.Map();
  }
  WriteResult result = WriteResult::failed;
  switch (type) {
    case kExportGenerate:
      if (!doc.m_points.WriteGenerate(path, 1, transform)) {
        AfxMessageBox(res::text::kSavePointsError, MB_OK | MB_ICONSTOP);
        return 0;
      }
      // The point path is remembered only for a pixel file, not for a mapped one.
      if (!map) doc.m_paths[CQznDoc::kPathPoint] = path;
      return 1;
    case kExportDxf: {
      DxfContent what;
      what.points = true;
      // Pixel output always writes the point value as Z; only map output asks.
      what.pointsValueAsZ = !map || AfxMessageBox(res::text::kAskPointIdAsZ, MB_YESNO | MB_ICONQUESTION) == IDYES;
      // Points flip over the extent like the lines of a pixel file.
      result = WriteDxfFile(path, doc, map ? transform : BatchPageSpace(doc), what);
      break;
    }
    case kExportMif: result = WriteMifFile(path, doc, transform, BatchMif(false, true, map)); break;
    case kExportShape:
      result = CShapeFile(doc.m_points, doc.m_extent, transform).Write(path, doc.m_nDecimalIDs != 0);
      break;
    default: result = WriteXyzFile(path, doc, transform, false, true); break;
  }
  return result == WriteResult::ok ? 1 : 0;
}

}  // namespace qzn
