#include "terrain/dembuilder.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <new>
#include <utility>

#include "app/qzndoc.h"
#include "model/chainlist.h"
#include "model/helpers.h"
#include "model/ptlist.h"
#include "platform/memory.h"
#include "platform/textfile.h"
#include "resources/messages_terrain.h"
#include "terrain/demindex.h"

namespace qzn {

namespace {

// Integer square root, exact for every 64-bit value.
std::int64_t ISqrt(std::int64_t v) {
  if (v <= 0) return 0;
  auto r = static_cast<std::int64_t>(std::sqrt(static_cast<double>(v)));
  while (r > 0 && r > v / r) --r;
  while ((r + 1) <= v / (r + 1)) ++r;
  return r;
}

// A coordinate as a whole pixel, or false when it is no number or so far
// off that it cannot lie in any extent.
bool ToPixel(double v, std::int64_t& out) {
  if (!std::isfinite(v) || std::fabs(v) > 4.0e15) return false;
  out = static_cast<std::int64_t>(v);  // truncation toward zero
  return true;
}

}  // namespace

CDemBuilder::CDemBuilder(const CChainList* lines, const CQznDoc* doc, double cellSize, std::string path)
    : CDemBuilder(lines, doc, cellSize, std::move(path), nullptr) {}

CDemBuilder::CDemBuilder(const CChainList* lines, const CQznDoc* doc, double cellSize, std::string path,
                         const CDemSettings* settings)
    : m_path(std::move(path)), m_cellSize(cellSize), m_lines(lines), m_settings(settings), m_doc(doc) {}

CDemBuilder::~CDemBuilder() = default;

double CDemBuilder::MemoryNeeded(std::int64_t columns, std::int64_t rows, std::int64_t samples) {
  // A cell: its height (4 bytes) and the index's bin offsets, built with a
  // second array of them (8). A sample: its bucket while collecting (4),
  // itself (12), its place in its bin (4), its copy in the k-d tree (12)
  // and its share of the tree's nodes (about 9).
  return 12.0 * static_cast<double>(columns) * static_cast<double>(rows) + 41.0 * static_cast<double>(samples);
}

int CDemBuilder::Fail(std::string text) {
  m_error = std::move(text);
  return 0;
}

int CDemBuilder::WriteGrid() {
  m_error.clear();
  if (m_path.empty()) return Fail(res::text::kNoOutputName);
  if (!CollectSamples() || !InterpolateGrid()) return 0;
  SetGridHeader();
  return WriteAsciiGridFile();
}

int CDemBuilder::WriteDem() {
  m_error.clear();
  if (m_path.empty()) return Fail(res::text::kNoOutputName);
  if (!CollectSamples() || !InterpolateGrid()) return 0;
  return WriteUsgsDemFile();
}

int CDemBuilder::CollectSamples() {
  m_error.clear();
  const CPtList* points = m_doc ? &m_doc->m_points : nullptr;
  if (!m_lines && (!points || points->IsEmpty())) return Fail(res::text::kGridNoLinesOrPoints);
  m_plane = CGridPlane{};
  if (m_doc) {
    std::string why;
    if (!GridPlaneOf(*m_doc, m_plane, &why)) return Fail(why);
  }
  const bool pixels = !m_plane.map;
  const double cs = m_cellSize;
  if (pixels ? !(cs >= 1.0) : !(cs > 0.0)) return Fail(pixels ? res::text::kGridBadCellSize : res::text::kGridBadMapCellSize);

  const double width = m_plane.width, height = m_plane.height;
  const std::int64_t columns = GridCount(width, cs);
  const std::int64_t rows = GridCount(height, cs);
  constexpr std::int64_t kIntMax = std::numeric_limits<int>::max();
  if (columns < 0 || rows < 0 || columns > kIntMax || rows > kIntMax) return Fail(res::text::kGridBadExtent);
  if (columns < 2 || rows < 2) return Fail(res::text::kGridTooSmall);

  // Ticks: whole pixels where the plane is pixels and the cell a whole
  // number of them; else a power of two a cell, as fine as keeps every tick
  // (up to one cell beyond the box) under 2^30.
  const bool wholePixels = pixels && cs == std::floor(cs);
  std::int64_t ticks;
  if (wholePixels) {
    ticks = static_cast<std::int64_t>(cs);
    m_widthTicks = static_cast<std::int64_t>(width);
    m_heightTicks = static_cast<std::int64_t>(height);
    // Positions relative to the extent and bucket edges one cell beyond it
    // must stay ints.
    if (m_widthTicks + ticks > kIntMax || m_heightTicks + ticks > kIntMax) return Fail(res::text::kGridBadExtent);
  } else {
    const std::int64_t span = std::max(columns, rows) + 2;
    ticks = std::int64_t{1} << 20;
    while (ticks > 1 && span * ticks > (std::int64_t{1} << 30)) ticks >>= 1;
    if (span * ticks > (std::int64_t{1} << 30)) return Fail(res::text::kGridBadExtent);
    m_widthTicks = static_cast<std::int64_t>(std::floor(width / cs * static_cast<double>(ticks)));
    m_heightTicks = static_cast<std::int64_t>(std::floor(height / cs * static_cast<double>(ticks)));
  }
  m_nTicks = static_cast<int>(ticks);
  const std::int64_t reachX = m_widthTicks + ticks, reachY = m_heightTicks + ticks;

  std::int64_t vertexCount = 0;
  if (m_lines)
    for (const CChain* c : *m_lines) vertexCount += c->GetCount();
  const std::int64_t pointCount = points ? points->GetCount() : 0;

  // A grid the machine cannot hold now is refused before anything is
  // taken: building it would swap for minutes or fail half way.
  const double need = MemoryNeeded(columns, rows, vertexCount + pointCount);
  const std::uint64_t available = AvailableMemory();
  if (available > 0 && need > static_cast<double>(available))
    return Fail(FormatC(res::text::kGridTooLargeFormat, static_cast<long long>(columns), static_cast<long long>(rows),
                        MemorySizeText(need).c_str(), MemorySizeText(static_cast<double>(available)).c_str()));

  // Buckets of about kBucketFactor line vertices each (points do not count).
  const std::int64_t side = std::max<std::int64_t>(1, ISqrt(vertexCount / kBucketFactor));
  const std::int64_t bucketW = m_widthTicks / side;
  const std::int64_t bucketH = m_heightTicks / side;

  std::vector<std::int32_t> bucketOfSample;
  try {
    m_samples.clear();
    m_cells.clear();
    m_buckets.assign(static_cast<std::size_t>(side * side), CDemBucket{});
    bucketOfSample.resize(static_cast<std::size_t>(vertexCount + pointCount));
    m_cells.assign(static_cast<std::size_t>(columns * rows), kNoHeight);
  } catch (const std::bad_alloc&) {
    m_buckets.clear();
    m_cells.clear();
    return Fail(res::text::kGridNoMemory);
  }
  m_nBucketSide = static_cast<int>(side);
  m_nColumns = static_cast<int>(columns);
  m_nRows = static_cast<int>(rows);

  // The buckets cover the box widened by one cell to the east and south.
  for (std::int64_t t = 0; t < side; ++t)
    for (std::int64_t i = 0; i < side; ++i) {
      CDemBucket& b = m_buckets[static_cast<std::size_t>(t * side + i)];
      b.left = static_cast<int>(i * bucketW);
      b.right = i == side - 1 ? static_cast<int>(reachX) : static_cast<int>(b.left + bucketW);
      b.top = static_cast<int>(t * bucketH);
      b.bottom = t == side - 1 ? static_cast<int>(reachY) : static_cast<int>(b.top + bucketH);
    }

  // The bucket whose rectangle holds the position, -1 for none. Buckets do
  // not overlap, so this is the first one in index order that holds it.
  auto bucketOf = [&](std::int64_t px, std::int64_t py) -> std::int32_t {
    if (px < 0 || py < 0 || px >= reachX || py >= reachY) return -1;
    const std::int64_t i = bucketW > 0 ? std::min(px / bucketW, side - 1) : side - 1;
    const std::int64_t t = bucketH > 0 ? std::min(py / bucketH, side - 1) : side - 1;
    return static_cast<std::int32_t>(t * side + i);
  };
  // A vertex's or point's position in ticks from the first node; false when
  // it cannot be placed. Pixels: a vertex at its nearest pixel, a point at
  // its truncated one.
  const double left = m_plane.extent.left, top = m_plane.extent.top;
  const double scale = static_cast<double>(ticks) / cs;
  auto position = [&](double x, double y, bool vertex, std::int64_t& px, std::int64_t& py) {
    double rx, ry;
    if (pixels) {
      std::int64_t ix = 0, iy = 0;
      const double shift = vertex ? 0.5 : 0.0;
      if (!ToPixel(x + shift, ix) || !ToPixel(y + shift, iy)) return false;
      rx = static_cast<double>(ix) - left;
      ry = static_cast<double>(iy) - top;
      if (wholePixels) {
        px = static_cast<std::int64_t>(rx);
        py = static_cast<std::int64_t>(ry);
        return true;
      }
    } else {
      double X, Y;
      if (!m_plane.ToPlane(x, y, X, Y)) return false;
      rx = X - m_plane.west;
      ry = m_plane.north - Y;
    }
    return ToPixel(std::round(rx * scale), px) && ToPixel(std::round(ry * scale), py);
  };

  // Counting pass: line vertices in list order, then points.
  std::size_t k = 0;
  auto count = [&](double x, double y, bool vertex) {
    std::int64_t px = 0, py = 0;
    const std::int32_t b = position(x, y, vertex, px, py) ? bucketOf(px, py) : -1;
    bucketOfSample[k++] = b;
    if (b >= 0) ++m_buckets[static_cast<std::size_t>(b)].count;
  };
  if (m_lines)
    for (const CChain* c : *m_lines)
      for (const CFPoint& p : c->Points()) count(p.x, p.y, true);
  if (points)
    for (const CPointRec* r : *points) count(r->x, r->y, false);

  std::int64_t placed = 0;
  for (CDemBucket& b : m_buckets) {
    b.first = placed;
    placed += b.count;
    b.count = 0;
  }
  try {
    m_samples.resize(static_cast<std::size_t>(placed));
  } catch (const std::bad_alloc&) {
    return Fail(res::text::kGridNoMemory);
  }

  // Placing pass: the same walk; each sample goes to the end of its bucket's
  // run.
  k = 0;
  auto place = [&](double x, double y, bool vertex, float z) {
    const std::int32_t b = bucketOfSample[k++];
    if (b < 0) return;
    std::int64_t px = 0, py = 0;
    position(x, y, vertex, px, py);
    CDemBucket& bucket = m_buckets[static_cast<std::size_t>(b)];
    m_samples[static_cast<std::size_t>(bucket.first + bucket.count++)] =
        CDemSample{static_cast<int>(px), static_cast<int>(py), z};
  };
  if (m_lines)
    for (const CChain* c : *m_lines)
      for (const CFPoint& p : c->Points()) place(p.x, p.y, true, c->m_fID);
  if (points)
    for (const CPointRec* r : *points) place(r->x, r->y, false, r->value);
  return 1;
}

float CDemBuilder::InterpolateCell(const CDemSample* samples, const std::int64_t candidates[4], int x, int y) {
  float weights = 0.0f;
  float weighted = 0.0f;
  auto note = [this](float v) {
    if (v > m_fMaximum) m_fMaximum = v;
    if (v < m_fMinimum) m_fMinimum = v;
    return v;
  };
  for (int q = 0; q < 4; ++q) {
    if (candidates[q] < 0) continue;
    const CDemSample& s = samples[candidates[q]];
    const std::int64_t dx = static_cast<std::int64_t>(s.x) - x;
    const std::int64_t dy = static_cast<std::int64_t>(s.y) - y;
    // A cell on a sample takes its height; it is a height of the grid like
    // any other, so it counts in the range.
    if (dx == 0 && dy == 0) return note(s.z);
    const float w = 1.0f / static_cast<float>(dx * dx + dy * dy);
    weights += w;
    weighted += w * s.z;
  }
  if (weights > 0.0f) return note(weighted / weights);
  return kNoHeight;
}

int CDemBuilder::InterpolateGrid() {
  m_error.clear();
  const std::int64_t cs = m_nTicks;
  // The search bound: the box's larger side.
  const std::int64_t bound = std::max(m_widthTicks, m_heightTicks);
  m_fMaximum = -std::numeric_limits<float>::infinity();
  m_fMinimum = std::numeric_limits<float>::infinity();

  std::unique_ptr<CDemCandidateIndex> index;
  if (m_search == Search::index) {
    try {
      index = std::make_unique<CDemCandidateIndex>(m_samples, m_nTicks, m_widthTicks, m_heightTicks);
    } catch (const std::bad_alloc&) {
      return Fail(res::text::kGridNoMemory);
    }
  }

  const CDemSample* samples = m_samples.data();
  const auto sampleCount = static_cast<std::int64_t>(m_samples.size());
  // The candidates of the row above, and of the cell to the left, serve as
  // hints for the index's search.
  std::vector<std::int64_t> above;
  if (index) {
    try {
      above.assign(static_cast<std::size_t>(m_nColumns) * 4, -1);
    } catch (const std::bad_alloc&) {
      return Fail(res::text::kGridNoMemory);
    }
  }
  bool any = false;
  CStatusProgress progress;
  progress.SetRange(0, m_nRows);
  progress.SetStep(1);
  for (int r = 0; r < m_nRows; ++r) {
    progress.StepIt();
    const int y = static_cast<int>(r * cs);
    float* row = m_cells.data() + static_cast<std::size_t>(r) * static_cast<std::size_t>(m_nColumns);
    for (int c = 0; c < m_nColumns; ++c) {
      const int x = static_cast<int>(c * cs);
      std::int64_t cand[4] = {-1, -1, -1, -1};
      if (index) {
        std::int64_t* mine = &above[static_cast<std::size_t>(c) * 4];
        std::int64_t hints[8];
        std::copy(mine, mine + 4, hints);
        if (c > 0)
          std::copy(mine - 4, mine, hints + 4);
        else
          std::fill(hints + 4, hints + 8, -1);
        index->Find(x, y, bound, hints, 8, cand);
        std::copy(cand, cand + 4, mine);
      } else {
        // Every sample in stored order; a quadrant closes on its first
        // sample within one cell size.
        std::int64_t best[4] = {bound, bound, bound, bound};
        bool closed[4] = {false, false, false, false};
        int closedCount = 0;
        for (std::int64_t i = 0; i < sampleCount && closedCount < 4; ++i) {
          const std::int64_t dx = static_cast<std::int64_t>(samples[i].x) - x;
          const std::int64_t dy = static_cast<std::int64_t>(samples[i].y) - y;
          const int q = (dx <= 0 ? 2 : 0) + (dy <= 0 ? 1 : 0);
          if (closed[q]) continue;
          const std::int64_t d = std::max(dx < 0 ? -dx : dx, dy < 0 ? -dy : dy);
          if (d < best[q] || d <= cs) {
            cand[q] = i;
            best[q] = d;
            if (d <= cs) {
              closed[q] = true;
              ++closedCount;
            }
          }
        }
      }
      row[c] = InterpolateCell(samples, cand, x, y);
      any = any || !std::isnan(row[c]);
    }
  }
  if (!any) return Fail(res::text::kGridNoHeights);
  return 1;
}

void CDemBuilder::SetGridHeader() {
  m_header.columns = m_nColumns;
  m_header.rows = m_nRows;
  // Each value is the middle of its cell: the south-west node lies half a
  // cell inside the corner the header names.
  m_header.lowerLeftX = m_plane.west - m_cellSize / 2;
  m_header.lowerLeftY = m_plane.north - static_cast<double>(m_nRows - 1) * m_cellSize - m_cellSize / 2;
  m_header.cellSize = m_cellSize;
  m_header.noData = kGridNoData;
}

}  // namespace qzn
