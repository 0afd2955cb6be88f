#include "terrain/opengldoc.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>
#include <utility>

#include "model/helpers.h"
#include "platform/host.h"
#include "platform/textfile.h"
#include "resources/messages_terrain.h"

namespace qzn {

int COpenGLDoc::Fail(std::string text, bool tellUser) const {
  m_error = std::move(text);
  if (tellUser) AfxMessageBox(m_error, MB_OK | MB_ICONEXCLAMATION);
  return 0;
}

void COpenGLDoc::Assign(CElevationGrid&& grid) {
  m_nColumns = grid.columns;
  m_nRows = grid.rows;
  m_fLowerLeftX = grid.lowerLeftX;
  m_fLowerLeftY = grid.lowerLeftY;
  m_originX = grid.originX;
  m_originY = grid.originY;
  m_spacing = grid.spacing;
  m_rowSpacing = grid.rowSpacing;
  m_fCellSize = grid.cellSize;
  m_fNoData = grid.noData;
  m_heights = std::move(grid.heights);
}

bool COpenGLDoc::Read(int kind, const std::string& path, CElevationGrid& grid) {
  CGridReadStatus status;
  const bool ok = kind == 0 ? ReadAsciiGridFile(path, grid, status) : ReadUsgsDemFile(path, grid, status);
  if (!status.info.empty()) AfxMessageBox(status.info, MB_OK | MB_ICONINFORMATION);
  m_error = status.error;
  // A file that cannot be read says why: opening it otherwise does nothing
  // the user can see.
  if (!ok && !status.error.empty()) AfxMessageBox(status.error, MB_OK | MB_ICONEXCLAMATION);
  return ok;
}

int COpenGLDoc::ReadAsciiGrid(const std::string& path) {
  CElevationGrid grid;
  if (!Read(0, path, grid)) return 0;
  Assign(std::move(grid));
  return 1;
}

int COpenGLDoc::ReadUsgsDem(const std::string& path) {
  CElevationGrid grid;
  if (!Read(1, path, grid)) return 0;
  Assign(std::move(grid));
  return 1;
}

int COpenGLDoc::OnOpenDocument(const std::string& path) {
  m_error.clear();
  CFilePath file(path);
  const std::string ext = Upper(file.GetExtPart());
  CElevationGrid grid;
  bool read;
  // GDAL, QGIS and ArcGIS name their ESRI ASCII grids ".asc".
  if (ext == ".GRD" || ext == ".ASC")
    read = Read(0, path, grid);
  else if (ext == ".DEM")
    read = Read(1, path, grid);
  else
    return Fail(res::text::kOnly3DFileKinds, true);
  if (!read) return 0;

  // The view draws quadrilaterals between cells and the exports close a
  // solid under them: both need at least one cell of four corners.
  if (grid.columns < 2 || grid.rows < 2) return Fail(res::text::kGridUnder2x2, true);

  // The range of the valid heights; missing cells (NODATA, DEM voids,
  // cells no profile reached) take the lowest one.
  float lowest = std::numeric_limits<float>::infinity();
  float highest = -std::numeric_limits<float>::infinity();
  for (std::size_t i = 0; i < grid.heights.size(); ++i) {
    if (grid.missing[i]) continue;
    lowest = std::min(lowest, grid.heights[i]);
    highest = std::max(highest, grid.heights[i]);
  }
  if (!(lowest <= highest)) return Fail(res::text::kGridNoValidHeight, true);
  const float range = highest - lowest;
  if (!std::isfinite(range)) return Fail(res::text::kGridRangeTooLarge, false);
  for (std::size_t i = 0; i < grid.heights.size(); ++i)
    grid.heights[i] = grid.missing[i] ? 0.0f : grid.heights[i] - lowest;

  Assign(std::move(grid));
  m_fHeightRange = range;
  m_fLowest = lowest;
  m_title = path;
  return 1;
}

namespace {

// The grid's column and row under a point of the model: model x = (c -
// columns / 2) x cell, z = (r - rows / 2) x cell (integer halves).
void ModelToNode(double modelX, double modelZ, float cellSize, int columns, int rows, double& c, double& r) {
  const double cell = cellSize > 0.0f ? cellSize : 1.0;
  c = modelX / cell + columns / 2;
  r = modelZ / cell + rows / 2;
}

}  // namespace

void COpenGLDoc::ModelToFile(double modelX, double modelZ, float cellSize, double& x, double& y) const {
  // The file's node (c, r) lies spacing x c east and row spacing x (rows -
  // 1 - r) north of the south-west node.
  double c, r;
  ModelToNode(modelX, modelZ, cellSize, m_nColumns, m_nRows, c, r);
  x = m_originX + c * m_spacing;
  y = m_originY + (static_cast<double>(m_nRows - 1) - r) * m_rowSpacing;
}

double COpenGLDoc::FileHeightAt(double modelX, double modelZ, float cellSize) const {
  const std::size_t columns = static_cast<std::size_t>(std::max(m_nColumns, 0));
  const std::size_t rows = static_cast<std::size_t>(std::max(m_nRows, 0));
  if (columns == 0 || rows == 0 || m_heights.size() < columns * rows) return m_fLowest;
  double c, r;
  ModelToNode(modelX, modelZ, cellSize, m_nColumns, m_nRows, c, r);
  c = std::clamp(std::isfinite(c) ? c : 0.0, 0.0, static_cast<double>(columns - 1));
  r = std::clamp(std::isfinite(r) ? r : 0.0, 0.0, static_cast<double>(rows - 1));
  const std::size_t c0 = std::min(static_cast<std::size_t>(c), columns > 1 ? columns - 2 : 0);
  const std::size_t r0 = std::min(static_cast<std::size_t>(r), rows > 1 ? rows - 2 : 0);
  const std::size_t c1 = std::min(c0 + 1, columns - 1), r1 = std::min(r0 + 1, rows - 1);
  const double u = c - static_cast<double>(c0), v = r - static_cast<double>(r0);
  auto h = [&](std::size_t col, std::size_t row) { return static_cast<double>(m_heights[row * columns + col]); };
  const double relative = (1 - v) * ((1 - u) * h(c0, r0) + u * h(c1, r0)) + v * ((1 - u) * h(c0, r1) + u * h(c1, r1));
  return static_cast<double>(m_fLowest) + relative;
}

}  // namespace qzn
