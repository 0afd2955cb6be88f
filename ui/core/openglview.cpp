/*
 * Geometry and commands behind the headless 3D view of an elevation grid. Free functions turn the
 * grid into surface vertices and plan the drape textures in one of two ways. PlanDrape splits an
 * image rectangle evenly into one tile per cell. When the rectangle is the whole georeferenced
 * extent, PlanDrapeWarp works out the image position of each node instead, and ReadWarpedTile
 * samples each cell's texels between them. COpenGLView holds the camera state that the commands
 * change, builds each frame's matrices in SetupFrame and asks its I3DWindow to repaint. SetDrape
 * and ForgetDrapeSource reset the warp and count up drapeGeneration; the window then plans with
 * PlanCurrentDrape and reads each cell with ReadDrapeTile, using the same bounds for both.
 */
#include "ui/core/openglview.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "app/qzndoc.h"
#include "model/helpers.h"
#include "platform/host.h"
#include "platform/textfile.h"
#include "resources/messages_terrain.h"
#include "resources/messages_view3d.h"
#include "terrain/colorramp.h"
#include "terrain/gridplane.h"
#include "terrain/opengldoc.h"
#include "ui/core/dialogs3d.h"
#include "ui/core/qznview.h"

namespace qzn {

namespace {

// A cell size of zero, below zero or NaN counts as 1, so node spacing never collapses to a point.
float CellSizeOf(const COpenGLDoc& doc) { return doc.m_fCellSize > 0.0f ? doc.m_fCellSize : 1.0f; }

// The integer part of an angle, moved by a step, with C's truncating
// remainder: turning left from 0 gives -5.
double TurnBy(double angle, int step) { return static_cast<double>((TruncInt(angle) + step) % 360); }

}  // namespace

// ---- geometry ---------------------------------------------------------------------

void BuildSurface(const COpenGLDoc& doc, float verticalScale, C3DSurface& s) {
  // Negative counts count as 0.
  s.columns = std::max(doc.m_nColumns, 0);
  s.rows = std::max(doc.m_nRows, 0);
  s.cellSize = CellSizeOf(doc);
  s.verticalScale = verticalScale;
  // The node count is computed in size_t so that a large grid cannot overflow int.
  const std::size_t n = static_cast<std::size_t>(s.columns) * static_cast<std::size_t>(s.rows);
  // With too few heights the surface is emptied and its counts set to 0, so nothing is drawn and
  // no height past the end is read.
  if (doc.m_heights.size() < n) {
    s.positions.clear();
    s.rampEntry.clear();
    s.columns = s.rows = 0;
    return;
  }
  s.positions.resize(3 * n);
  s.rampEntry.resize(n);
  // Example: 5 columns give halfC 2 and x from -2 to +2 cells; 4 columns also give halfC 2, so x
  // runs from -2 to +1.
  const int halfC = s.columns / 2, halfR = s.rows / 2;
  std::size_t i = 0;
  for (int r = 0; r < s.rows; ++r) {
    const float z = static_cast<float>(r - halfR) * s.cellSize;
    for (int c = 0; c < s.columns; ++c, ++i) {
      // Heights are stored row by row, so the running index i is also the node index.
      const float h = doc.m_heights[i];
      s.positions[3 * i] = static_cast<float>(c - halfC) * s.cellSize;
      s.positions[3 * i + 1] = h * verticalScale;
      s.positions[3 * i + 2] = z;
      s.rampEntry[i] = static_cast<std::uint8_t>(RampIndex(h, doc.m_fHeightRange));
    }
  }
}

SIZE GetTileSize(const RECT& imageRect, const COpenGLDoc& doc) {
  const int width = RectWidth(imageRect), height = RectHeight(imageRect);
  // The truncated lower-left x and y of the grid are compared with the rectangle's pixel size to
  // spot a grid built from the whole workspace.
  if (width == TruncInt(doc.m_fLowerLeftX) && height == TruncInt(doc.m_fLowerLeftY)) {
    const int side = std::max(TruncInt(doc.m_fCellSize), 1);
    return SIZE{side, side};
  }
  // A grid under 2 x 2 has no spacing per cell; it draws no cell either.
  if (doc.m_nColumns < 2 || doc.m_nRows < 2) return SIZE{1, 1};
  // Example: a rectangle 1000 wide and 500 high over 11 × 6 nodes gives 100 and 100, so the tiles
  // are 100 × 100. A spacing below 1 falls back to 1.
  const int w = width / (doc.m_nColumns - 1), h = height / (doc.m_nRows - 1);
  const int side = std::min(w, h);
  return side > 0 ? SIZE{side, side} : SIZE{1, 1};
}

RECT GetTileRect(int c, int r, const RECT& imageRect, SIZE tile, int columns, int rows) {
  if (columns < 2 || rows < 2) return RECT{};
  // The steps stay as floats. Example: width 1005 over 11 columns is a step of 100.5, so c = 3
  // starts at 301.5, truncated to 301.
  const float stepX = static_cast<float>(RectWidth(imageRect)) / static_cast<float>(columns - 1);
  const float stepY = static_cast<float>(RectHeight(imageRect)) / static_cast<float>(rows - 1);
  const int left = TruncInt(static_cast<float>(c) * stepX + static_cast<float>(imageRect.left));
  const int top = TruncInt(static_cast<float>(r) * stepY + static_cast<float>(imageRect.top));
  // Saturating sums keep a corner near the int limit from wrapping.
  return RECT{left, top, SaturatedSum(left, tile.cx), SaturatedSum(top, tile.cy)};
}

RECT DrapeBounds(const CQznDoc& doc) {
  // An image with no pixels gives empty bounds, which empties every tile cut to them.
  if (!doc.m_image.HasPixels()) return RECT{};
  // Example: an extent from 0 to 99 in an image 200 wide gives a right edge of 100; in an image 80
  // wide it gives 80.
  RECT extent = doc.m_extent;
  NormalizeRect(extent);
  // The extent's right and bottom are its last pixels.
  return RECT{std::max(extent.left, 0), std::max(extent.top, 0),
              static_cast<int>(std::min<std::int64_t>(std::int64_t{extent.right} + 1, doc.m_image.width)),
              static_cast<int>(std::min<std::int64_t>(std::int64_t{extent.bottom} + 1, doc.m_image.height))};
}

CDrapePlan PlanDrape(const COpenGLDoc& doc, const RECT& imageRect, const RECT& bounds) {
  CDrapePlan plan;
  plan.tile = GetTileSize(imageRect, doc);
  if (doc.m_nColumns < 2 || doc.m_nRows < 2) return plan;
  // One entry per cell, row by row. ReadDrapeTile uses the same cell index.
  plan.tiles.reserve(static_cast<std::size_t>(doc.m_nColumns - 1) * static_cast<std::size_t>(doc.m_nRows - 1));
  for (int r = 0; r + 1 < doc.m_nRows; ++r)
    for (int c = 0; c + 1 < doc.m_nColumns; ++c) {
      const RECT whole = GetTileRect(c, r, imageRect, plan.tile, doc.m_nColumns, doc.m_nRows);
      RECT cut;
      // A tile reaching past the image keeps the part that lies on it, so
      // the cells at the edges keep their texture.
      if (!IntersectRect(cut, whole, bounds)) cut = RECT{};
      // Counts every tile that was shortened, including those left empty.
      if (!(cut == whole)) ++plan.clipped;
      plan.tiles.push_back(cut);
    }
  return plan;
}

CDrapeWarp PlanDrapeWarp(const COpenGLDoc& grid, const CQznDoc& workspace, const RECT& imageRect) {
  CDrapeWarp w;
  const int columns = grid.m_nColumns, rows = grid.m_nRows;
  const double spacing = grid.m_spacing, rowSpacing = grid.m_rowSpacing;
  // The spacing checks are written as !(x > 0) so that NaN spacings also fail.
  if (columns < 2 || rows < 2 || !(spacing > 0.0) || !(rowSpacing > 0.0) || !workspace.m_image.HasPixels()) return w;
  RECT extent = workspace.m_extent, rect = imageRect;
  NormalizeRect(extent);
  NormalizeRect(rect);
  // Only the whole extent is draped by position; any smaller rectangle keeps the even split.
  if (!(rect == extent)) return w;
  CGridPlane plane;
  if (!GridPlaneOf(workspace, plane)) return w;
  // The grid's nodes and the plane's box must share ground: a grid from
  // elsewhere (or written before grids were placed) is spread evenly.
  const double west = grid.m_originX, south = grid.m_originY;
  // The outermost nodes of the grid in map units. Each overlap is the shared length of the grid's
  // span and the plane's box on that axis; zero or less means no shared ground.
  const double east = west + (columns - 1) * spacing, north = south + (rows - 1) * rowSpacing;
  const double overlapX = std::min(east, plane.west + plane.width) - std::max(west, plane.west);
  const double overlapY = std::min(north, plane.north) - std::max(south, plane.north - plane.height);
  if (!(overlapX > 0.0 && overlapY > 0.0)) return w;

  // About the image's pixels in a cell, within what the textures may take.
  constexpr double kMaxTexels = 64.0 * 1024 * 1024;
  const double cells = static_cast<double>(columns - 1) * static_cast<double>(rows - 1);
  double k = std::round(spacing / plane.pixelSize);
  // Example: a 101 × 101 grid has 10000 cells, so the budget allows floor(sqrt(67108864 / 10000))
  // = 81 texels a side, whatever the pixel ratio. A result below 1 becomes 1.
  k = std::min({k, 256.0, std::floor(std::sqrt(kMaxTexels / cells))});
  w.texels = k >= 1.0 ? static_cast<int>(k) : 1;
  w.columns = columns;
  w.rows = rows;
  const auto n = static_cast<std::size_t>(columns) * static_cast<std::size_t>(rows);
  // NaN marks each node that the plane cannot put on the image.
  w.nodeX.assign(n, std::nan(""));
  w.nodeY.assign(n, std::nan(""));
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < columns; ++c) {
      const std::size_t i = static_cast<std::size_t>(r) * static_cast<std::size_t>(columns) + static_cast<std::size_t>(c);
      double x, y;
      // Node row 0 is the grid's north edge (south + (rows - 1) × rowSpacing), so node rows run
      // top to bottom like image rows.
      if (plane.ToImage(west + c * spacing, south + (rows - 1 - r) * rowSpacing, x, y)) w.nodeX[i] = x, w.nodeY[i] = y;
    }
  // Set only after every check has passed; each early return leaves the warp off.
  w.on = true;
  return w;
}

namespace {

// The four corners of cell i (A, B, C, D: (c, r), (c + 1, r), (c + 1, r + 1),
// (c, r + 1)) as node indices.
void CellCorners(const CDrapeWarp& w, std::size_t cell, std::size_t corner[4]) {
  const auto cellsAcross = static_cast<std::size_t>(w.columns - 1);
  // Example: 4 columns give 3 cells across, so cell 5 is c = 2, r = 1, with corners 6, 7, 11 and
  // 10.
  const std::size_t c = cell % cellsAcross, r = cell / cellsAcross;
  const auto across = static_cast<std::size_t>(w.columns);
  corner[0] = r * across + c;
  corner[1] = corner[0] + 1;
  corner[2] = corner[1] + across;
  corner[3] = corner[0] + across;
}

bool OnBounds(double x, double y, const RECT& b) {
  // A point is on the bounds when the pixel it falls in is. NaN fails every comparison, so it is
  // never on them.
  return std::floor(x) >= b.left && std::floor(x) < b.right && std::floor(y) >= b.top && std::floor(y) < b.bottom;
}

}  // namespace

CDrapePlan PlanWarpedDrape(const CDrapeWarp& w, const RECT& bounds) {
  CDrapePlan plan;
  plan.tile = SIZE{w.texels, w.texels};
  // A warp that is off gives a plan with no tiles.
  if (!w.on || w.columns < 2 || w.rows < 2) return plan;
  const std::size_t cells = static_cast<std::size_t>(w.columns - 1) * static_cast<std::size_t>(w.rows - 1);
  plan.tiles.assign(cells, RECT{});
  for (std::size_t i = 0; i < cells; ++i) {
    std::size_t k[4];
    CellCorners(w, i, k);
    double mx = 0, my = 0;
    bool on = false;
    for (std::size_t j : k) {
      on = on || OnBounds(w.nodeX[j], w.nodeY[j], bounds);
      // The middle is the average of the corners. A NaN corner makes it NaN too, so such a cell
      // counts only through its other corners.
      mx += w.nodeX[j] / 4;
      my += w.nodeY[j] / 4;
    }
    // The rectangle only carries the tile's size and marks the cell as textured. The pixels come
    // from ReadWarpedTile, not from this rectangle.
    if (on || OnBounds(mx, my, bounds)) plan.tiles[i] = RECT{0, 0, w.texels, w.texels};
  }
  return plan;
}

bool ReadWarpedTile(const CQznDoc& workspace, const CDrapeWarp& w, const RECT& bounds, std::size_t cell,
                    std::vector<BYTE>& rgb) {
  if (!w.on || w.columns < 2 || w.rows < 2) return false;
  std::size_t k[4];
  CellCorners(w, cell, k);
  double ax[4], ay[4];
  double lowX = INFINITY, lowY = INFINITY, highX = -INFINITY, highY = -INFINITY;
  for (int j = 0; j < 4; ++j) {
    ax[j] = w.nodeX[k[j]];
    ay[j] = w.nodeY[k[j]];
    // A corner with no image position leaves the cell without texture.
    if (!std::isfinite(ax[j]) || !std::isfinite(ay[j])) return false;
    lowX = std::min(lowX, ax[j]), highX = std::max(highX, ax[j]);
    lowY = std::min(lowY, ay[j]), highY = std::max(highY, ay[j]);
  }
  // The image pixels the cell covers, held to the bounds.
  auto clampTo = [](double v, std::int32_t lo, std::int32_t hi) {
    // Example: with bounds 0 to 100, -3.2 becomes 0 and 150 becomes 99.
    return static_cast<std::int32_t>(std::clamp(std::floor(v), static_cast<double>(lo), static_cast<double>(hi)));
  };
  const RECT area{clampTo(lowX, bounds.left, bounds.right - 1), clampTo(lowY, bounds.top, bounds.bottom - 1),
                  clampTo(highX, bounds.left, bounds.right - 1) + 1, clampTo(highY, bounds.top, bounds.bottom - 1) + 1};
  // This becomes empty when the bounds have no pixels.
  if (IsRectEmpty(area)) return false;
  // The covered pixels are read once for the cell, 3 bytes each, row by row, and every texel then
  // picks from this copy.
  std::vector<BYTE> source(static_cast<std::size_t>(RectWidth(area)) * static_cast<std::size_t>(RectHeight(area)) * 3);
  if (!workspace.GetImageRectRgb(area, source.data())) return false;
  const int n = w.texels;
  rgb.resize(static_cast<std::size_t>(n) * static_cast<std::size_t>(n) * 3);
  BYTE* out = rgb.data();
  for (int j = 0; j < n; ++j) {
    // The texel centres: with n = 4, t runs 0.125, 0.375, 0.625, 0.875.
    const double t = (j + 0.5) / n;
    for (int i = 0; i < n; ++i) {
      const double u = (i + 0.5) / n;
      // Bilinear weights that add up to 1: u moves from corner A toward B, t from A toward D.
      const double wa = (1 - u) * (1 - t), wb = u * (1 - t), wc = u * t, wd = (1 - u) * t;
      const double x = wa * ax[0] + wb * ax[1] + wc * ax[2] + wd * ax[3];
      const double y = wa * ay[0] + wb * ay[1] + wc * ay[2] + wd * ay[3];
      // The nearest pixel by floor, held inside the area that was read and made relative to its
      // corner.
      const std::int32_t px = clampTo(x, area.left, area.right - 1) - area.left;
      const std::int32_t py = clampTo(y, area.top, area.bottom - 1) - area.top;
      std::memcpy(out, &source[(static_cast<std::size_t>(py) * static_cast<std::size_t>(RectWidth(area)) +
                                static_cast<std::size_t>(px)) *
                               3],
                  3);
      out += 3;
    }
  }
  return true;
}

// ---- the view -------------------------------------------------------------------------

COpenGLView::COpenGLView(COpenGLDoc* doc, I3DWindow* window) : m_doc(doc), m_window(window) {}

void COpenGLView::OnSize(int cx, int cy) {
  // A zero or negative size, as while minimised, keeps the last size.
  if (cx > 0 && cy > 0) {
    clientWidth = cx;
    clientHeight = cy;
  }
}

void COpenGLView::ComputeWorldRect() {
  if (!m_doc) return;
  // Unlike CellSizeOf, only a negative size counts as 1 here. A zero size gives an empty world,
  // which SetupFrame makes up for.
  const double cell = m_doc->m_fCellSize < 0.0f ? 1.0 : static_cast<double>(m_doc->m_fCellSize);
  worldRect = RECT{0, 0, TruncInt(m_doc->m_nColumns * cell), TruncInt(m_doc->m_nRows * cell)};
}

CFrameSetup COpenGLView::SetupFrame() {
  // NaN is also replaced by 1, and the new value is kept.
  if (!(verticalScale > 0.0f)) verticalScale = 1.0f;
  ComputeWorldRect();
  CFrameSetup f;
  f.viewport = CViewport{0, 0, clientWidth, clientHeight};
  // Example: zoom 2 with a world 1000 wide gives a box from -1500 to 1500; at zoom 3 the box is
  // exactly ±1000.
  const double z = zoom / 3.0;
  double w = static_cast<double>(worldRect.right) - worldRect.left;
  // A grid narrower than one unit truncates to an empty world: the box
  // would have no size at all.
  if (!(w > 0.0) && m_doc) w = m_doc->m_nColumns * static_cast<double>(CellSizeOf(*m_doc));
  if (!(w > 0.0)) w = 1.0;
  // The box spans the world's width across the window; its height follows
  // the window's shape, so a unit is as tall on the screen as it is wide
  // and the terrain keeps its proportions in a window of any shape.
  const double aspect = clientWidth > 0 && clientHeight > 0 ? static_cast<double>(clientHeight) / clientWidth : 1.0;
  f.projection = OrthoMatrix(-w / z, w / z, -w / z * aspect, w / z * aspect, -100000.0, 100000.0);
  // The product of the depth offset, the tilt about x and the turn about y, in that order.
  f.modelView =
      MultiplyMatrix(MultiplyMatrix(TranslationMatrix(0.0, 0.0, depthOffset), RotationMatrix(tiltAngle, 1.0, 0.0, 0.0)),
                     RotationMatrix(turnAngle, 0.0, 1.0, 0.0));
  return f;
}

void COpenGLView::OnViewZoomIn() {
  // There is no upper limit, so each zoom-in makes the box smaller.
  zoom += 1.0;
  m_window->Invalidate();
}

void COpenGLView::OnViewZoomOut() {
  zoom -= 1.0;
  if (zoom < 1.0) zoom = 1.0;
  m_window->Invalidate();
}

void COpenGLView::OnViewDown() {
  tiltAngle += 2.0;
  // Tilt stays within 0 to 90 in steps of 2.
  if (tiltAngle >= 90.0) tiltAngle = 90.0;
  m_window->Invalidate();
}

void COpenGLView::OnViewUp() {
  tiltAngle -= 2.0;
  if (tiltAngle <= 0.0) tiltAngle = 0.0;
  m_window->Invalidate();
}

void COpenGLView::OnViewLeft() {
  turnAngle = TurnBy(turnAngle, -5);
  m_window->Invalidate();
}

void COpenGLView::OnViewRight() {
  turnAngle = TurnBy(turnAngle, 5);
  m_window->Invalidate();
}

void COpenGLView::StartAnimation() {
  // Each tick turns the view by animationStep, 1 degree, every kRotationPeriod milliseconds.
  m_window->StartTimer(kRotationTimer, kRotationPeriod);
  animationStep = 1;
  animating = 1;
}

void COpenGLView::StopAnimation() {
  m_window->StopTimer(kRotationTimer);
  animating = 0;
}

void COpenGLView::OnAnimate() {
  if (animating)
    StopAnimation();
  else
    StartAnimation();
}

void COpenGLView::OnTimer(int id) {
  // Other timer IDs are ignored.
  if (id != kRotationTimer) return;
  turnAngle = TurnBy(turnAngle, animationStep);
  m_window->Invalidate();
}

void COpenGLView::On3DSettings() {
  C3DSettingsDlg dlg(*this);
  if (m_window->RunDialog(dlg)) {
    // The dialog's flags are copied only on OK; Cancel leaves the view as it was.
    dlg.Apply();
    showDrape = dlg.showDrape;
    colourOverlay = dlg.colourOverlay;
    greyRamp = dlg.greyRamp;
    m_window->Invalidate();
  }
  StopAnimation();
}

void COpenGLView::OnScale() {
  if (!m_doc) return;
  C3DScaleDlg dlg;
  dlg.verticalScale = verticalScale;
  dlg.meshSize = m_doc->m_fCellSize;
  if (!m_window->RunDialog(dlg)) return;
  // Values not above 0 are ignored. The vertical scale is also stored on the document as its
  // export scale.
  if (dlg.verticalScale > 0.0f) {
    verticalScale = dlg.verticalScale;
    m_doc->m_fExportScale = dlg.verticalScale;
  }
  if (dlg.meshSize > 0.0f) m_doc->m_fCellSize = dlg.meshSize;
  // A new cell size can change the tile size of an even drape.
  UpdateTileSize();
  m_window->Invalidate();
}

void COpenGLView::OnExportModel() {
  if (!m_doc) return;
  FileDialogRequest r;
  r.kind = FileDialogKind::save;
  r.defaultExtension = res::text::kModelExtension;
  r.fileName = res::text::kModelInitialName;
  r.flags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT;
  r.filter = res::text::kModelFilter;
  const std::string path = AskFilePath(r);
  // A cancelled dialog gives an empty path.
  if (path.empty()) return;
  int ok;
  {
    // The wait cursor lasts only for the export, not for the message box that follows.
    CWaitCapture wait;
    if (!(verticalScale > 0.0f)) verticalScale = 1.0f;
    m_doc->m_fExportScale = verticalScale;
    ok = m_doc->ExportModel(path);
  }
  // A model that was not written says why (the STL writer has said it).
  if (!ok && !m_doc->GetErrorText().empty() && m_doc->GetErrorText() != res::text::kStlOpenError)
    AfxMessageBox(m_doc->GetErrorText(), MB_OK | MB_ICONEXCLAMATION);
}

void COpenGLView::OnLButtonDown(int x, int y) {
  const CFrameSetup f = SetupFrame();
  // Rows count from the bottom in GL; the pixel's centre is what was drawn.
  const int wy = f.viewport[3] - 1 - y;
  // A depth of exactly 0 or 1, or one that cannot be read, is treated as background.
  float depth = 1.0f;
  CPoint3 model;
  if (x < 0 || wy < 0 || x >= f.viewport[2] || wy >= f.viewport[3] || !m_window->ReadDepth(x, wy, depth) ||
      depth >= 1.0f || depth <= 0.0f ||
      !UnProjectPoint(CPoint3{x + 0.5, wy + 0.5, depth}, f.modelView, f.projection, f.viewport, model)) {
    Host().SetStatusText(res::text::kPickNoData);
    return;
  }
  // The point in the grid file's own coordinates and its height there:
  // map coordinates for a grid of a georeferenced workspace or from a GIS,
  // as the workspace's coordinate pane shows them, and the file's height,
  // not the model's (above the lowest point, times the vertical scale).
  double fileX = model.x, fileY = model.z, height = model.y;
  if (m_doc) {
    // The model's x and z are the ground axes; y is the scaled height.
    m_doc->ModelToFile(model.x, model.z, CellSizeOf(*m_doc), fileX, fileY);
    height = m_doc->FileHeightAt(model.x, model.z, CellSizeOf(*m_doc));
  }
  // Shared cursor coordinates; CursorMoved lets the window update its pane.
  g_cursorX = fileX;
  g_cursorY = fileY;
  Host().SetStatusText(FormatC(res::text::kPickFormat, fileX, fileY, height));
  m_window->CursorMoved();
}

void COpenGLView::SetDrape(CQznDoc* doc, const RECT& rect) {
  drapeDoc = doc;
  imageRect = rect;
  drapeAvailable = doc ? 1 : 0;
  // The warp is worked out only when both documents exist; otherwise it is off.
  drapeWarp = doc && m_doc ? PlanDrapeWarp(*m_doc, *doc, rect) : CDrapeWarp{};
  // The window compares this count to know that its textures are stale.
  ++drapeGeneration;
  UpdateTileSize();
  m_window->Invalidate();
}

void COpenGLView::ForgetDrapeSource(const CQznDoc* doc) {
  // A null pointer, or a workspace that is not the drape source, changes nothing.
  if (!doc || doc != drapeDoc) return;
  drapeDoc = nullptr;
  drapeAvailable = 0;
  drapeWarp = CDrapeWarp{};
  ++drapeGeneration;
  m_window->Invalidate();
}

CDrapePlan COpenGLView::PlanCurrentDrape(const RECT& bounds) const {
  if (drapeWarp.on) return PlanWarpedDrape(drapeWarp, bounds);
  return m_doc ? PlanDrape(*m_doc, imageRect, bounds) : CDrapePlan{};
}

bool COpenGLView::ReadDrapeTile(const CDrapePlan& plan, const RECT& bounds, std::size_t cell,
                                std::vector<BYTE>& rgb) const {
  if (!drapeDoc || cell >= plan.tiles.size()) return false;
  // By position the pixels come from the node positions; the plan's rectangle is not used.
  if (drapeWarp.on) return ReadWarpedTile(*drapeDoc, drapeWarp, bounds, cell, rgb);
  const RECT& t = plan.tiles[cell];
  if (IsRectEmpty(t)) return false;
  // 3 bytes per pixel for the tile's width × height.
  rgb.resize(static_cast<std::size_t>(RectWidth(t)) * static_cast<std::size_t>(RectHeight(t)) * 3);
  return drapeDoc->GetImageRectRgb(t, rgb.data()) != 0;
}

SIZE COpenGLView::UpdateTileSize() {
  // The warp's texel count comes first, then the even tile size, then 1 × 1 when there is no grid.
  const SIZE s = drapeWarp.on ? SIZE{drapeWarp.texels, drapeWarp.texels}
                 : m_doc      ? GetTileSize(imageRect, *m_doc)
                              : SIZE{1, 1};
  tileWidth = s.cx;
  tileHeight = s.cy;
  return s;
}

int FrameRampType(const COpenGLView& view) {
  // The grey ramp is used only while the drape is shown and the flag is set.
  return view.DrapeMode() && view.greyRamp ? static_cast<int>(RampType::grey) : static_cast<int>(RampType::terrain);
}

}  // namespace qzn
