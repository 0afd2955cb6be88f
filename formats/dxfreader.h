// DXF drawings read into lines, points and notes: LINE, POLYLINE (with its
// VERTEX entities), LWPOLYLINE, POINT, TEXT, CIRCLE and ARC of the ENTITIES
// sections, and optionally the LAYER table in place of the workspace's
// layers. Everything else of the file is passed over.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "formats/importcommon.h"
#include "model/maptransform.h"

namespace qzn {

class CDxfReader {
 public:
  // The lists are the ones to fill (the import's work lists); the layers are
  // replaced by the file's LAYER table when useLayers is set and the file has
  // a usable one, and every element then goes to the layer of its name. File
  // coordinates become pixels through toPixels.
  CDxfReader(const std::string& path, CChainList& lines, CPtList& points, CNoteList& notes, CLayerList& layers,
             bool useLayers, const MapTransform& toPixels);

  // Reads the whole file. ok also for a file without an ENTITIES section;
  // damaged for a group code that is no number, a group without its value, a
  // coordinate that is no finite number or maps beyond the int range, a 2D
  // entity whose extrusion direction has no length, and a file that ends
  // before its "EOF" group. The 2D entities (LWPOLYLINE, 2D POLYLINE,
  // CIRCLE, ARC, TEXT) are placed from their object coordinate system into
  // the world's x and y. The lists may hold part of the
  // file after a failure: the caller drops them.
  ReadResult Read();

  // Whether the layer table was taken (false when the file has none, or its
  // LAYER table is not usable, or layers were not asked for).
  bool LayersTaken() const { return m_layersTaken; }
  bool LayersUsed() const { return m_useLayers; }

  // The lines made along circles, arcs and bulges (a polyline with one bulge
  // is one of them), of the list given, in the order they were read.
  const std::vector<CChain*>& CurvedLines() const { return m_curved; }

  // Set before Read: the drawing as the import in pixels has it once it
  // scaled its data for the display (CChainList::ScaleAll about (left, top)
  // by s). Every point comes converted by toPixels and kept in float, as a
  // read without this keeps it, and is then scaled exactly as ScaleAll
  // scales it, so vertices and the ends of curves land where the scaled
  // lines of that read have them; the points along circles, arcs and bulges
  // come straight from the scaled curve, as many as it needs there. Only
  // lines are made: POINT and TEXT entities are passed over.
  void ScaleLinesForDisplay(double left, double top, double s) {
    m_scaling = true;
    m_scaleLeft = left, m_scaleTop = top, m_scale = s;
  }

 private:
  struct Impl;

  std::string m_path;
  CChainList& m_lines;
  CPtList& m_points;
  CNoteList& m_notes;
  CLayerList& m_layers;
  bool m_useLayers;
  bool m_layersTaken = false;
  MapTransform m_map;
  std::vector<CChain*> m_curved;
  bool m_scaling = false;
  double m_scaleLeft = 0.0, m_scaleTop = 0.0, m_scale = 1.0;
};

// The code page of a $DWGCODEPAGE value as iconv names it ("ANSI_1252"
// "CP1252", "ANSI_1361" "JOHAB"); empty for a value that names none, whose
// file is then read as code page 936.
std::string DxfCodePageCharset(std::string_view codePage);

// The colour of a DXF colour number as the layer table gives it (the sign,
// which only says the layer is off, does not count).
COLORREF DxfColorNumberToRgb(int number);

}  // namespace qzn
