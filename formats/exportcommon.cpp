/*
 * Turns an export's georeference choice into a map transform and supports the writers around it.
 * Resolve swaps an unavailable choice for one the workspace has, Prepare builds the transform from
 * it, and PrepareGeoref chains the two and shows the export's message on failure. The other
 * functions are helpers that writers call on their own: ending a text file, growing a box by
 * mapped corners, naming companion files, and checking IDs and texts.
 */
#include "formats/exportcommon.h"

#include <cctype>
#include <cmath>

#include "app/qzndoc.h"
#include "platform/host.h"
#include "resources/messages_formats.h"
#include "platform/textfile.h"

namespace qzn {

GeorefKind KindOf(GeorefChoice choice) {
  switch (choice) {
    case GeorefChoice::bilinear: return GeorefKind::bilinear;
    case GeorefChoice::triangulation: return GeorefKind::triangulation;
    case GeorefChoice::worldFile: return GeorefKind::worldFile;
    default: return GeorefKind::none;
  }
}

GeorefChoice ChoiceOf(GeorefKind kind) {
  switch (kind) {
    case GeorefKind::bilinear: return GeorefChoice::bilinear;
    case GeorefKind::triangulation: return GeorefChoice::triangulation;
    case GeorefKind::worldFile: return GeorefChoice::worldFile;
    default: return GeorefChoice::none;
  }
}

// The fallbacks cross over. An unavailable bilinear or triangulation drops to the world file, and
// an unavailable world file drops to bilinear. Either ends at none when the other is missing too.
GeorefChoice CExportGeoref::Resolve(const CQznDoc& doc, GeorefChoice choice) {
  switch (choice) {
    case GeorefChoice::bilinear:
    case GeorefChoice::triangulation:
      if (doc.HasGeoref(KindOf(choice))) return choice;
      return doc.HasGeoref(GeorefKind::worldFile) ? GeorefChoice::worldFile : GeorefChoice::none;
    case GeorefChoice::worldFile:
      if (doc.HasGeoref(GeorefKind::worldFile)) return choice;
      return doc.HasGeoref(GeorefKind::bilinear) ? GeorefChoice::bilinear : GeorefChoice::none;
    case GeorefChoice::flip: return choice;
    default: return GeorefChoice::none;
  }
}

CExportGeoref::Outcome CExportGeoref::Prepare(const CQznDoc& doc, GeorefChoice choice) {
  m_choice = choice;
  // Reset first so that the flip and none cases never keep an earlier export's transform.
  m_map = MapTransform::Pixels();
  switch (choice) {
    case GeorefChoice::bilinear:
    case GeorefChoice::triangulation:
    case GeorefChoice::worldFile: {
      const Outcome outcome = m_georef.Prepare(doc, KindOf(choice));
      m_map = m_georef.Map();
      return outcome;
    }
    case GeorefChoice::flip: m_map = MapTransform::FlippedOver(doc.m_extent); return CGeoreference::ok;
    // Any other value is stored as none and maps pixels unchanged.
    default: m_choice = GeorefChoice::none; return CGeoreference::ok;
  }
}

GeorefChoice ToGeorefChoice(int mode, GeorefChoice highest) {
  // Example: mode 4 with highest worldFile gives none, so a dialog without the flip radio cannot
  // select it. Mode 0 or below also gives none.
  return mode >= 1 && mode <= static_cast<int>(highest) ? static_cast<GeorefChoice>(mode) : GeorefChoice::none;
}

bool PrepareGeoref(CExportGeoref& georef, const CQznDoc& doc, GeorefChoice choice, const GeorefMessages& messages) {
  const char* message = nullptr;
  switch (georef.Prepare(doc, CExportGeoref::Resolve(doc, choice))) {
    case CGeoreference::ok: return true;
    case CGeoreference::fitFailed: message = messages.fit; break;
    case CGeoreference::triangulationFailed: message = messages.triangulation; break;
    case CGeoreference::worldFileFailed: message = messages.worldFile; break;
  }
  // Outcomes without a case, and null message fields, leave message null, so false is returned
  // without showing anything.
  if (message) AfxMessageBox(message, MB_OK | MB_ICONSTOP);
  return false;
}

WriteResult EndTextFile(CTextFileWriter& file, bool mapped) {
  if (!mapped) {
    // Abort rather than Close, so the partly written file is not put in place.
    file.Abort();
    return WriteResult::cannotMap;
  }
  return file.Close() ? WriteResult::ok : WriteResult::failed;
}

bool CBounds::AddCorners(const MapTransform& map, const RECT& rc) {
  const int xs[2] = {rc.left, rc.right}, ys[2] = {rc.top, rc.bottom};
  for (int x : xs)
    for (int y : ys) {
      double X = 0.0, Y = 0.0;
      // Stops at the first corner that cannot be mapped; the corners already added stay in the
      // box.
      if (!map.MapPixel(x, y, X, Y)) return false;
      Add(X, Y);
    }
  return true;
}

std::string CompanionPath(const std::string& path, const char* extension) {
  const std::size_t slash = path.find_last_of("/\\");
  const std::size_t dot = path.rfind('.');
  // A dot marks an extension only after the last slash or backslash, so dir.v2/roads has none and
  // gets all lower-case letters.
  const bool hasExt = dot != std::string::npos && (slash == std::string::npos || dot > slash);
  const std::string stem = hasExt ? path.substr(0, dot) : path;
  const std::string mainExt = hasExt ? path.substr(dot + 1) : std::string();
  std::string ext(extension);
  for (std::size_t i = 0; i < ext.size(); ++i) {
    // Example: ROADS.Shp with shx gives ROADS.Shx. Letters past the main extension's length are
    // lower-cased.
    const bool upper = i < mainExt.size() && std::isupper(static_cast<unsigned char>(mainExt[i]));
    ext[i] = static_cast<char>(upper ? std::toupper(static_cast<unsigned char>(ext[i]))
                                     : std::tolower(static_cast<unsigned char>(ext[i])));
  }
  return stem + "." + ext;
}

bool IntegerId(double value, int& out) {
  // The bounds lie one past the int range on each side because truncation toward zero keeps
  // -2147483648.5 in range. NaN fails both comparisons and is rejected.
  if (!(value > -2147483649.0 && value < 2147483648.0)) return false;
  out = static_cast<int>(value);  // toward zero
  return true;
}

void ReportIdOutOfRange(double id) { AfxMessageBox(FormatC(res::text::kIdOutOfRangeFormat, id), MB_OK | MB_ICONSTOP); }

bool HasNonAscii(const std::string& text) {
  for (char c : text)
    if (static_cast<unsigned char>(c) >= 0x80) return true;
  return false;
}

}  // namespace qzn
