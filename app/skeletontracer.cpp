#include "app/skeletontracer.h"

#include <algorithm>
#include <array>
#include <bit>
#include <climits>
#include <cstdlib>
#include <exception>
#include <functional>
#include <limits>
#include <memory>
#include <new>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "app/pixelscan.h"
#include "model/chain.h"
#include "model/chainlist.h"
#include "model/helpers.h"
#include "model/layer.h"
#include "platform/host.h"
#include "platform/parallel.h"
#include "raster/rasterimage.h"
#include "resources/messages_app.h"

namespace qzn {

// ------------------------------------------------------------ junction queue

void CJunctionQueue::Push(int x, int y, int copies) {
  for (int i = 0; i < copies; ++i) m_queue.push_back(POINT{x, y});
}

POINT CJunctionQueue::Pop() {
  const POINT p = m_queue[m_head++];
  if (m_head == m_queue.size()) {
    m_queue.clear();
    m_head = 0;
  }
  return p;
}

// -------------------------------------------------------------- junction map

void CJunctionMap::Build(std::vector<POINT> pixels, int left, int top, int right, int bottom,
                         const std::function<bool(int, int)>& isSet) {
  m_left = left;
  m_top = top;
  m_right = std::max(right, left);
  m_bottom = std::max(bottom, top);
  m_pixels = std::move(pixels);
  const std::int64_t n = static_cast<std::int64_t>(m_pixels.size());
  auto at = [](auto& v, std::int64_t i) -> decltype(auto) { return v[static_cast<std::size_t>(i)]; };
  m_rowStart.assign(static_cast<std::size_t>(m_bottom - m_top) + 1, 0);
  for (const POINT& p : m_pixels) ++m_rowStart[static_cast<std::size_t>(p.y - m_top) + 1];
  for (std::size_t i = 1; i < m_rowStart.size(); ++i) m_rowStart[i] += m_rowStart[i - 1];

  // Groups: pixels joined through their 8 neighbours (union-find, each
  // pixel looking at the four it meets later in raster order), numbered in
  // the order of their first pixel.
  CDisjointSets touching(n);
  for (std::int64_t i = 0; i < n; ++i) {
    const POINT p = at(m_pixels, i);
    for (const POINT d : {POINT{1, 0}, POINT{-1, 1}, POINT{0, 1}, POINT{1, 1}}) {
      const std::int64_t j = IndexAt(p.x + d.x, p.y + d.y);
      if (j >= 0) touching.Join(i, j);
    }
  }
  auto find = [&](std::int64_t i) { return touching.Find(i); };
  std::vector<std::int64_t> groupOf(static_cast<std::size_t>(n));
  std::vector<std::int64_t> groupStart{0};
  {
    std::vector<std::int64_t> count;
    for (std::int64_t i = 0; i < n; ++i) {
      const std::int64_t root = find(i);
      if (root == i) {
        at(groupOf, i) = static_cast<std::int64_t>(count.size());
        count.push_back(0);
      } else {
        at(groupOf, i) = at(groupOf, root);
      }
      ++at(count, at(groupOf, i));
    }
    for (std::int64_t c : count) groupStart.push_back(groupStart.back() + c);
  }
  const std::int64_t groups = static_cast<std::int64_t>(groupStart.size()) - 1;
  std::vector<std::int64_t> grouped(static_cast<std::size_t>(n));  // pixel indices by group, raster order
  {
    std::vector<std::int64_t> next(groupStart.begin(), groupStart.end() - 1);
    for (std::int64_t i = 0; i < n; ++i) at(grouped, at(next, at(groupOf, i))++) = i;
  }

  // A group encloses a cell when background inside its bounding box cannot
  // reach the box's margin without crossing the skeleton: drawn as one
  // point, the group would take the lines round that cell with it.
  auto enclosesCell = [&](std::int64_t g) {
    const std::int64_t b = at(groupStart, g), e = at(groupStart, g + 1);
    if (e - b < 2) return false;
    int x0 = INT_MAX, y0 = INT_MAX, x1 = INT_MIN, y1 = INT_MIN;
    for (std::int64_t k = b; k < e; ++k) {
      const POINT p = at(m_pixels, at(grouped, k));
      x0 = std::min(x0, p.x);
      y0 = std::min(y0, p.y);
      x1 = std::max(x1, p.x);
      y1 = std::max(y1, p.y);
    }
    // The box and a margin of two: a cell within a pixel of the group,
    // closed a pixel further out, is seen whole.
    constexpr int kMargin = 2;
    const int w = x1 - x0 + 1 + 2 * kMargin, h = y1 - y0 + 1 + 2 * kMargin;
    std::vector<std::uint8_t> cell(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), 0);  // 1 set, 2 reached
    std::vector<std::size_t> stack;
    for (int cy = 0; cy < h; ++cy)
      for (int cx = 0; cx < w; ++cx) {
        const std::size_t c = static_cast<std::size_t>(cy) * static_cast<std::size_t>(w) + static_cast<std::size_t>(cx);
        if (isSet(x0 - kMargin + cx, y0 - kMargin + cy)) {
          cell[c] = 1;
        } else if (cx == 0 || cy == 0 || cx == w - 1 || cy == h - 1) {
          cell[c] = 2;
          stack.push_back(c);
        }
      }
    while (!stack.empty()) {
      const std::size_t c = stack.back();
      stack.pop_back();
      const int cx = static_cast<int>(c % static_cast<std::size_t>(w)), cy = static_cast<int>(c / static_cast<std::size_t>(w));
      for (const POINT d : {POINT{1, 0}, POINT{-1, 0}, POINT{0, 1}, POINT{0, -1}}) {
        const int nx = cx + d.x, ny = cy + d.y;
        if (nx < 0 || ny < 0 || nx >= w || ny >= h) continue;
        const std::size_t nc = static_cast<std::size_t>(ny) * static_cast<std::size_t>(w) + static_cast<std::size_t>(nx);
        if (cell[nc] == 0) {
          cell[nc] = 2;
          stack.push_back(nc);
        }
      }
    }
    return std::find(cell.begin(), cell.end(), std::uint8_t{0}) != cell.end();
  };

  // Junctions: a whole group; in a group that encloses a cell, each of its
  // knots (2 x 2 blocks, which enclose nothing) and each other pixel.
  // Numbered in the order of their first pixel.
  std::vector<std::uint8_t> linkedGroup(static_cast<std::size_t>(groups));
  for (std::int64_t g = 0; g < groups; ++g) at(linkedGroup, g) = enclosesCell(g);
  CDisjointSets parts(n);
  auto findPart = [&](std::int64_t i) { return parts.Find(i); };
  auto joinParts = [&](std::int64_t a, std::int64_t b) { parts.Join(a, b); };
  for (std::int64_t i = 0; i < n; ++i) {
    if (!at(linkedGroup, at(groupOf, i))) {
      joinParts(i, find(i));
      continue;
    }
    const POINT p = at(m_pixels, i);
    const std::int64_t e = IndexAt(p.x + 1, p.y), so = IndexAt(p.x, p.y + 1), se = IndexAt(p.x + 1, p.y + 1);
    if (e >= 0 && so >= 0 && se >= 0) {
      joinParts(i, e);
      joinParts(i, so);
      joinParts(i, se);
    }
  }
  m_junctionOf.assign(static_cast<std::size_t>(n), -1);
  m_linked.clear();
  m_nodes.clear();
  for (std::int64_t i = 0; i < n; ++i) {
    const std::int64_t root = findPart(i);
    if (root == i) {
      at(m_junctionOf, i) = static_cast<int>(m_nodes.size());
      m_nodes.push_back(at(m_pixels, i));
      m_linked.push_back(at(linkedGroup, at(groupOf, i)));
    } else {
      at(m_junctionOf, i) = at(m_junctionOf, root);
    }
  }
  const std::size_t junctions = m_nodes.size();
  m_memberStart.assign(junctions + 1, 0);
  for (std::int64_t i = 0; i < n; ++i) ++m_memberStart[static_cast<std::size_t>(at(m_junctionOf, i)) + 1];
  for (std::size_t j = 1; j <= junctions; ++j) m_memberStart[j] += m_memberStart[j - 1];
  m_members.resize(static_cast<std::size_t>(n));
  {
    std::vector<std::int64_t> next(m_memberStart.begin(), m_memberStart.end() - 1);
    for (std::int64_t i = 0; i < n; ++i)
      m_members[static_cast<std::size_t>(next[static_cast<std::size_t>(at(m_junctionOf, i))]++)] = at(m_pixels, i);
  }
  for (std::size_t j = 0; j < junctions; ++j) {
    const POINT* b = m_members.data() + m_memberStart[j];
    const POINT* e = m_members.data() + m_memberStart[j + 1];
    if (e - b < 2) continue;
    double sx = 0, sy = 0;
    for (const POINT* p = b; p != e; ++p) {
      sx += p->x;
      sy += p->y;
    }
    const double k = static_cast<double>(e - b), mx = sx / k, my = sy / k;
    double bestD = std::numeric_limits<double>::infinity();
    for (const POINT* p = b; p != e; ++p) {
      const double d = (p->x - mx) * (p->x - mx) + (p->y - my) * (p->y - my);
      if (d < bestD) {
        bestD = d;
        m_nodes[j] = *p;
      }
    }
  }
  m_opened.assign(junctions, 0);

  // Links between the one-pixel junctions of a group: neighbours along a
  // row or column, and corner to corner where neither pixel between them is
  // set (otherwise the skeleton goes round through that pixel).
  std::vector<std::pair<int, int>> pairs;
  for (std::int64_t i = 0; i < n; ++i) {
    const int ji = at(m_junctionOf, i);
    if (!m_linked[static_cast<std::size_t>(ji)]) continue;
    const POINT p = at(m_pixels, i);
    for (const POINT d : {POINT{1, 0}, POINT{-1, 1}, POINT{0, 1}, POINT{1, 1}}) {
      const int jj = JunctionAt(p.x + d.x, p.y + d.y);
      if (jj < 0 || jj == ji) continue;
      if (d.x && d.y && (isSet(p.x + d.x, p.y) || isSet(p.x, p.y + d.y))) continue;
      pairs.emplace_back(std::min(ji, jj), std::max(ji, jj));
    }
  }
  // Two knots side by side touch at more than one pixel: one line joins them.
  std::sort(pairs.begin(), pairs.end());
  pairs.erase(std::unique(pairs.begin(), pairs.end()), pairs.end());
  m_linkStart.assign(junctions + 1, 0);
  for (const auto& [u, v] : pairs) {
    ++m_linkStart[static_cast<std::size_t>(u) + 1];
    ++m_linkStart[static_cast<std::size_t>(v) + 1];
  }
  for (std::size_t j = 1; j <= junctions; ++j) m_linkStart[j] += m_linkStart[j - 1];
  m_links.assign(2 * pairs.size(), Link{-1, -1, false});
  {
    std::vector<std::int64_t> next(m_linkStart.begin(), m_linkStart.end() - 1);
    for (const auto& [u, v] : pairs) {
      const std::int64_t a = next[static_cast<std::size_t>(u)]++, b = next[static_cast<std::size_t>(v)]++;
      m_links[static_cast<std::size_t>(a)] = Link{v, b, false};
      m_links[static_cast<std::size_t>(b)] = Link{u, a, false};
    }
  }

  // The blocks a junction pixel's 3 x 3 neighbourhood reaches.
  m_blocksWide = static_cast<std::size_t>((m_right - m_left + 7) >> 3);
  const std::size_t blocksHigh = static_cast<std::size_t>((m_bottom - m_top + 7) >> 3);
  m_near.assign((m_blocksWide * blocksHigh + 63) >> 6, 0);
  for (const POINT& p : m_pixels)
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx) {
        const int x = p.x + dx, y = p.y + dy;
        if (x < m_left || y < m_top || x >= m_right || y >= m_bottom) continue;
        const std::size_t block =
            static_cast<std::size_t>((y - m_top) >> 3) * m_blocksWide + static_cast<std::size_t>((x - m_left) >> 3);
        m_near[block >> 6] |= std::uint64_t{1} << (block & 63);
      }
}

int CJunctionMap::FreeLinks(int junction) const {
  int free = 0;
  for (std::int64_t k = m_linkStart[static_cast<std::size_t>(junction)];
       k < m_linkStart[static_cast<std::size_t>(junction) + 1]; ++k)
    free += !m_links[static_cast<std::size_t>(k)].drawn;
  return free;
}

int CJunctionMap::TakeLink(int junction) {
  for (std::int64_t k = m_linkStart[static_cast<std::size_t>(junction)];
       k < m_linkStart[static_cast<std::size_t>(junction) + 1]; ++k) {
    Link& link = m_links[static_cast<std::size_t>(k)];
    if (link.drawn) continue;
    link.drawn = true;
    m_links[static_cast<std::size_t>(link.pair)].drawn = true;
    return link.other;
  }
  return -1;
}

std::int64_t CJunctionMap::IndexAt(int x, int y) const {
  if (y < m_top || y >= m_bottom || x < m_left || x >= m_right) return -1;
  const auto b = m_pixels.begin() + m_rowStart[static_cast<std::size_t>(y - m_top)];
  const auto e = m_pixels.begin() + m_rowStart[static_cast<std::size_t>(y - m_top) + 1];
  const auto it = std::lower_bound(b, e, x, [](const POINT& p, int v) { return p.x < v; });
  return it != e && it->x == x ? it - m_pixels.begin() : -1;
}

int CJunctionMap::JunctionAt(int x, int y) const {
  const std::int64_t i = IndexAt(x, y);
  return i < 0 ? -1 : m_junctionOf[static_cast<std::size_t>(i)];
}

const POINT* CJunctionMap::PixelsBegin(int junction) const {
  return m_members.data() + m_memberStart[static_cast<std::size_t>(junction)];
}

const POINT* CJunctionMap::PixelsEnd(int junction) const {
  return m_members.data() + m_memberStart[static_cast<std::size_t>(junction) + 1];
}

bool CJunctionMap::Open(int junction) {
  std::uint8_t& opened = m_opened[static_cast<std::size_t>(junction)];
  if (opened) return false;
  opened = 1;
  return true;
}

// ------------------------------------------------------------------ tracing

namespace {

// Neighbour bits: 0 E, 1 NE, 2 N, 3 NW, 4 W, 5 SW, 6 S, 7 SE (y down).
constexpr int kDx[8] = {1, 1, 0, -1, -1, -1, 0, 1};
constexpr int kDy[8] = {0, -1, -1, -1, 0, 1, 1, 1};
// The order a walk tries its way on: edge neighbours before diagonals.
constexpr int kPreference[8] = {2, 4, 0, 6, 3, 1, 5, 7};

struct Tables {
  std::array<std::int8_t, 256> crossing{};  // clear-to-set changes going round
  std::array<std::int8_t, 256> next{};      // preferred set neighbour, -1 none
};

const Tables& GetTables() {
  static const Tables t = [] {
    Tables r;
    for (int m = 0; m < 256; ++m) {
      int c = 0;
      for (int k = 0; k < 8; ++k)
        if (!((m >> k) & 1) && ((m >> ((k + 1) & 7)) & 1)) ++c;
      r.crossing[m] = static_cast<std::int8_t>(c);
      r.next[m] = -1;
      for (int k : kPreference)
        if ((m >> k) & 1) {
          r.next[m] = static_cast<std::int8_t>(k);
          break;
        }
    }
    return r;
  }();
  return t;
}

// Pixel access over the rows of a 1-bit or 8-bit image: Derived gives the
// row layout (At); positions outside the image read as clear.
template <class Derived>
struct AccessBase {
  BYTE* pixels;
  std::int64_t rowBytes;
  int width, height;

  explicit AccessBase(CRasterImage& im)
      : pixels(im.pixels), rowBytes(im.GetRowBytes()), width(im.width), height(im.height) {}
  BYTE* Row(int y) const { return pixels + rowBytes * y; }
  bool Inside(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height; }
  unsigned Get(int x, int y) const { return Inside(x, y) ? Derived::At(Row(y), x) : 0u; }
  void Clear(int x, int y) {
    if (Inside(x, y)) Derived::ClearAt(Row(y), x);
  }
  // Bits 0 E, 1 NE, 2 N, 3 NW, 4 W, 5 SW, 6 S, 7 SE.
  unsigned Neighbours(int x, int y) const {
    if (x < 1 || y < 1 || x >= width - 1 || y >= height - 1) {
      unsigned m = 0;
      for (int k = 0; k < 8; ++k) m |= Get(x + kDx[k], y + kDy[k]) << k;
      return m;
    }
    const BYTE* a = Row(y - 1);
    const BYTE* b = Row(y);
    const BYTE* c = Row(y + 1);
    return Derived::At(b, x + 1) | Derived::At(a, x + 1) << 1 | Derived::At(a, x) << 2 | Derived::At(a, x - 1) << 3 |
           Derived::At(b, x - 1) << 4 | Derived::At(c, x - 1) << 5 | Derived::At(c, x) << 6 |
           Derived::At(c, x + 1) << 7;
  }
};

struct Access1 : AccessBase<Access1> {
  using AccessBase::AccessBase;
  static unsigned At(const BYTE* row, int x) { return (row[x >> 3] >> (7 - (x & 7))) & 1u; }
  // Pixels x - 1, x, x + 1 of a row as bits 2, 1, 0 (0 < x < width - 1).
  static unsigned Three(const BYTE* row, int x) {
    const unsigned v = static_cast<unsigned>(row[(x - 1) >> 3]) << 8 | row[(x + 1) >> 3];
    return (v >> (13 - ((x - 1) & 7))) & 7u;
  }
  unsigned Neighbours(int x, int y) const {
    if (x < 1 || y < 1 || x >= width - 1 || y >= height - 1) return AccessBase::Neighbours(x, y);
    // Bits 0 E, 1 NE, 2 N, 3 NW above; 4 W; 5 SW, 6 S, 7 SE below.
    static constexpr unsigned kBelow[8] = {0,       1u << 7,           1u << 6,           1u << 6 | 1u << 7,
                                           1u << 5, 1u << 5 | 1u << 7, 1u << 5 | 1u << 6, 1u << 5 | 1u << 6 | 1u << 7};
    const unsigned mid = Three(Row(y), x);
    return Three(Row(y - 1), x) << 1 | (mid & 1u) | (mid & 4u) << 2 | kBelow[Three(Row(y + 1), x)];
  }
  static void ClearAt(BYTE* row, int x) { row[x >> 3] &= static_cast<BYTE>(~(0x80 >> (x & 7))); }
  int NextSet(int y, int from, int to) const { return NextSetBit(Row(y), from, to); }
};

// Any non-zero byte is set.
struct Access8 : AccessBase<Access8> {
  using AccessBase::AccessBase;
  static unsigned At(const BYTE* row, int x) { return row[x] != 0; }
  static void ClearAt(BYTE* row, int x) { row[x] = 0; }
  int NextSet(int y, int from, int to) const { return NextNonZeroByte(Row(y), from, to); }
};

enum class Stop { end, edge, junction };

// A junction pixel as the skeleton stands before any walk: three or more
// runs of set neighbours round it, or a corner of a 2 x 2 block of set
// pixels (the knot thinning leaves where thick strokes cross, whose pixels
// each see only two runs).
const std::array<bool, 256>& JunctionRings() {
  static const std::array<bool, 256> table = [] {
    std::array<bool, 256> r{};
    const Tables& t = GetTables();
    // E S SE, E NE N, N NW W, W SW S.
    constexpr unsigned kBlocks[4] = {1u | 1u << 6 | 1u << 7, 1u | 1u << 1 | 1u << 2, 1u << 2 | 1u << 3 | 1u << 4,
                                     1u << 4 | 1u << 5 | 1u << 6};
    for (unsigned m = 0; m < 256; ++m) {
      bool j = t.crossing[m] >= 3;
      for (unsigned block : kBlocks) j = j || (m & block) == block;
      r[m] = j;
    }
    return r;
  }();
  return table;
}

// The junction pixels among the eight neighbours of a pixel.
struct Around {
  unsigned mask = 0;     // neighbours that are junction pixels
  int junction[8] = {};  // their junctions
  unsigned blocked = 0;  // diagonal neighbours cut off by a junction pixel

  // The first junction round the pixel, edge neighbours before diagonals,
  // that a walk may end on: any but the one it started from until it has
  // been away from that one. A junction pixel corner to corner with the
  // pixel is passed over when a pixel between the two is a junction pixel
  // or the pixel the walk came from (back, a direction; -1 none): the
  // skeleton joins them through that one. -1 when none.
  int Reached(int startJunction, bool left, int back) const {
    for (int k : kPreference) {
      if (!((mask >> k) & 1u) || (junction[k] == startJunction && !left)) continue;
      if (k & 1) {
        const int a = k - 1, b = (k + 1) & 7;
        if (((mask >> a) | (mask >> b)) & 1u) continue;
        if (back == a || back == b) continue;
      }
      return junction[k];
    }
    return -1;
  }
  bool Touches(int j) const {
    for (int k = 0; k < 8; ++k)
      if (((mask >> k) & 1u) && junction[k] == j) return true;
    return false;
  }
};

Around LookAround(const CJunctionMap& jm, int x, int y) {
  Around r;
  if (!jm.MayBeNear(x, y)) return r;
  for (int k = 0; k < 8; ++k) {
    const int j = jm.JunctionAt(x + kDx[k], y + kDy[k]);
    if (j >= 0) {
      r.mask |= 1u << k;
      r.junction[k] = j;
    }
  }
  // Two pixels that touch corner to corner across a junction pixel lie on
  // different branches of it: no line passes from one to the other.
  for (int k = 1; k < 8; k += 2)
    if ((r.mask >> (k - 1) | r.mask >> ((k + 1) & 7)) & 1u) r.blocked |= 1u << k;
  return r;
}

// The pixels next to a junction's pixels that are still set: one queue
// entry each (two branches may leave through neighbouring pixels; an entry
// left with nothing to follow makes no line).
template <class Access>
int CountBranches(const Access& a, const CJunctionMap& jm, int j) {
  std::vector<POINT> seen;
  for (const POINT* p = jm.PixelsBegin(j); p != jm.PixelsEnd(j); ++p)
    for (int k = 0; k < 8; ++k) {
      const POINT q{p->x + kDx[k], p->y + kDy[k]};
      if (a.Get(q.x, q.y) && std::find(seen.begin(), seen.end(), q) == seen.end()) seen.push_back(q);
    }
  return static_cast<int>(seen.size()) + jm.FreeLinks(j);
}

// The first pixel left next to a junction: its pixels in raster order, the
// neighbours of each in the walk's order. A pixel corner to corner with
// the junction's pixel is not taken across another junction pixel: the
// skeleton joins it to that one.
template <class Access>
bool FirstBranch(const Access& a, const CJunctionMap& jm, int j, POINT& out) {
  for (const POINT* p = jm.PixelsBegin(j); p != jm.PixelsEnd(j); ++p)
    for (int k : kPreference) {
      if (!a.Get(p->x + kDx[k], p->y + kDy[k])) continue;
      if ((k & 1) && (jm.JunctionAt(p->x + kDx[k - 1], p->y + kDy[k - 1]) >= 0 ||
                      jm.JunctionAt(p->x + kDx[(k + 1) & 7], p->y + kDy[(k + 1) & 7]) >= 0))
        continue;
      out = POINT{p->x + kDx[k], p->y + kDy[k]};
      return true;
    }
  return false;
}

// The neighbours of the pixel in direction k from a centre that are not in
// the run of set neighbours (from nb, the centre's ring) holding k, as bits
// of that pixel's own ring.
unsigned OtherBranchesOf(unsigned nb, int k) {
  unsigned run = 1u << k;
  for (int i = 1; i < 8 && (nb >> ((k + i) & 7)) & 1; ++i) run |= 1u << ((k + i) & 7);
  for (int i = 1; i < 8 && (nb >> ((k - i) & 7)) & 1; ++i) run |= 1u << ((k - i) & 7);
  unsigned out = 0;
  for (int j = 0; j < 8; ++j) {
    if (!((nb >> j) & 1) || ((run >> j) & 1)) continue;
    const int dx = kDx[j] - kDx[k], dy = kDy[j] - kDy[k];
    for (int b = 0; b < 8; ++b)
      if (kDx[b] == dx && kDy[b] == dy) out |= 1u << b;
  }
  return out;
}

unsigned OtherBranchesSeenFrom(unsigned nb, int k) {
  static const std::array<std::array<std::uint8_t, 8>, 256> table = [] {
    std::array<std::array<std::uint8_t, 8>, 256> r{};
    for (unsigned m = 0; m < 256; ++m)
      for (int d = 0; d < 8; ++d) r[m][static_cast<std::size_t>(d)] = static_cast<std::uint8_t>(OtherBranchesOf(m, d));
    return r;
  }();
  return table[nb & 255u][static_cast<std::size_t>(k)];
}

// Steps along the line from (cx, cy), whose ways on are ways, appending
// every pixel reached and clearing every pixel left. Returns why it
// stopped; (cx, cy) is then the last pixel reached, and reached the
// junction it stopped next to (its node is not appended). startJunction is
// the junction the line began on (-1: none); left tells whether the walk
// has been away from it, and is kept up to date.
template <class Access>
Stop Follow(Access& a, const CJunctionMap& jm, CChain& chain, int& cx, int& cy, unsigned ways, int startJunction,
            bool& left, int& reached, int& back, std::int64_t& appended) {
  const Tables& t = GetTables();
  const unsigned startRing = ways;
  for (bool first = true;; first = false) {
    const int k = t.next[ways];
    if (k < 0) return Stop::end;
    const int px = cx, py = cy;
    cx += kDx[k];
    cy += kDy[k];
    back = (k + 4) & 7;
    chain.AddPoint(static_cast<float>(cx), static_cast<float>(cy));
    ++appended;
    if (cx >= a.width - 1 || cy >= a.height - 1) {
      a.Clear(px, py);
      return Stop::edge;
    }
    // The ways on are the set neighbours other than the pixel left. On the
    // first step out of a line's start, the start's other branches may
    // touch the new pixel too; they are followed from there, not from here.
    ways = a.Neighbours(cx, cy) & ~(1u << back);
    if (first) ways &= ~OtherBranchesSeenFrom(startRing, k);
    if (jm.MayBeNear(cx, cy)) {
      const Around around = LookAround(jm, cx, cy);
      const int j = around.Reached(startJunction, left, back);
      if (j >= 0) {
        reached = j;
        a.Clear(px, py);
        a.Clear(cx, cy);
        return Stop::junction;
      }
      if (!around.Touches(startJunction)) left = true;
      ways &= ~around.blocked;
    } else {
      left = true;
      if (!jm.Covers(cx, cy) && t.crossing[ways] >= 2) {
        // Beyond the area whose junctions were found, a junction is known
        // only as the walk meets it: the line ends on it and its branches
        // start from it, one queue entry per neighbour.
        reached = -1;
        a.Clear(px, py);
        return Stop::junction;
      }
    }
    a.Clear(px, py);
  }
}

// Follows one line from (x, y) into chain (see TraceLine1Bit); the
// number of vertices appended.
template <class Access>
std::int64_t Walk(Access& a, CJunctionMap& jm, CChain& chain, int x, int y, CJunctionQueue& queue, int mode) {
  const Tables& t = GetTables();
  std::int64_t appended = 0;
  auto add = [&](int px, int py) {
    chain.AddPoint(static_cast<float>(px), static_cast<float>(py));
    ++appended;
  };
  // Ends the line on a junction's node; the first line to reach a junction
  // queues its branches.
  auto reach = [&](int j, int cx, int cy) {
    if (j < 0) {
      // A junction met beyond the found ones: the line ends on its pixel.
      const unsigned ways = a.Neighbours(cx, cy);
      a.Clear(cx, cy);
      queue.Push(cx, cy, std::popcount(ways));
      return;
    }
    const POINT n = jm.Node(j);
    add(n.x, n.y);
    if (jm.Open(j)) queue.Push(n.x, n.y, CountBranches(a, jm, j));
  };

  int startJunction = -1;
  bool left = true;
  int sx = x, sy = y;  // the line's first pixel
  if (mode == 1) {
    add(x, y);
    startJunction = jm.JunctionAt(x, y);
    if (startJunction >= 0) {
      // A link to the next pixel of a ring of junction pixels is a line of
      // its own.
      const int linked = jm.TakeLink(startJunction);
      if (linked >= 0) {
        reach(linked, x, y);
        return appended;
      }
      POINT e;
      if (!FirstBranch(a, jm, startJunction, e)) return appended;
      sx = e.x;
      sy = e.y;
      add(sx, sy);
      left = false;
    }
  }
  Around around = LookAround(jm, sx, sy);
  unsigned ways = a.Neighbours(sx, sy) & ~around.blocked;
  bool haveStart = false;  // a start inside a line, to be followed both ways
  if (mode == 0) {
    const int c = t.crossing[ways];
    if (a.Get(sx, sy) && c <= 1) startJunction = around.Reached(-1, true, -1);
    if (startJunction >= 0) {
      // The end of a line next to a junction: the line begins on its node.
      left = false;
      const POINT n = jm.Node(startJunction);
      add(n.x, n.y);
      if (jm.Open(startJunction)) queue.Push(n.x, n.y, CountBranches(a, jm, startJunction) - 1);
    }
    add(sx, sy);
    haveStart = a.Get(sx, sy) && startJunction < 0 && c >= 2;
    if (haveStart && c >= 3 && !jm.Covers(sx, sy)) {
      // A junction met by the scan beyond the found ones: the other branches
      // start from the queue.
      haveStart = false;
      queue.Push(sx, sy, std::popcount(ways) - 1);
    }
  }
  if (startJunction >= 0 && !ways) {
    // A line of one pixel between two junctions.
    const int j = around.Reached(startJunction, false, -1);
    if (j >= 0) {
      a.Clear(sx, sy);
      reach(j, sx, sy);
      return appended;
    }
  }

  int cx = sx, cy = sy, reached = -1, back = -1;
  Stop stop = Follow(a, jm, chain, cx, cy, ways, startJunction, left, reached, back, appended);
  if (stop == Stop::junction) {
    reach(reached, cx, cy);
  } else if (stop == Stop::end) {
    a.Clear(cx, cy);
    const int j = LookAround(jm, cx, cy).Reached(startJunction, left, back);
    if (j >= 0) {
      reach(j, cx, cy);
    } else if (haveStart && appended >= 4 && std::abs(cx - sx) < 2 && std::abs(cy - sy) < 2) {
      // A walk from inside a line that comes back next to where it started
      // has gone round a ring, whatever the ring's shape: close it. Three
      // pixels after the start is the least that can enclose anything.
      add(sx, sy);
      return appended;
    }
  }
  if (!haveStart) return appended;

  // The other side of the start: continue the line backwards from it.
  chain.Reverse();
  cx = sx;
  cy = sy;
  left = true;
  back = -1;
  stop = Follow(a, jm, chain, cx, cy, a.Neighbours(sx, sy) & ~LookAround(jm, sx, sy).blocked, -1, left, reached, back,
                appended);
  if (stop == Stop::junction) {
    reach(reached, cx, cy);
  } else if (stop == Stop::end) {
    a.Clear(cx, cy);
    const int j = LookAround(jm, cx, cy).Reached(-1, true, back);
    if (j >= 0) reach(j, cx, cy);
  }
  return appended;
}

// The scan: every set pixel met in raster order over the rectangle's inner
// rows and columns starts a walk, and the junctions it queued are walked
// from at once, in queue order. sink.Open() makes room for a line (false:
// the rest of the row is skipped, or the entries stay queued for the next
// pixel); sink.Walk(x, y, mode) walks it (false: the same). row(y) is told
// each row as the scan reaches it.
template <class Access, class Sink, class RowFn>
void ScanRect(Access& a, std::int64_t l, std::int64_t t, std::int64_t r, std::int64_t b, CJunctionQueue& queue,
              Sink& sink, RowFn&& row) {
  for (std::int64_t y = t + 1; y < b - 1; ++y) {
    row(y);
    for (std::int64_t x = l + 1; x < r - 1; ++x) {
      // The queue is drained after every pixel, so while it is empty the
      // background up to the next set pixel needs no visit.
      if (queue.IsEmpty()) {
        x = a.NextSet(static_cast<int>(y), static_cast<int>(x), static_cast<int>(r - 1));
        if (x >= r - 1) break;
      }
      if (a.Get(static_cast<int>(x), static_cast<int>(y))) {
        if (!sink.Open()) break;  // the rest of the row is skipped
        if (!sink.Walk(static_cast<int>(x), static_cast<int>(y), 0)) break;
      }
      while (!queue.IsEmpty()) {
        if (!sink.Open()) break;  // the entries stay queued for the next pixel
        const POINT j = queue.Pop();
        if (!sink.Walk(j.x, j.y, 1)) break;
      }
    }
  }
}

}  // namespace

CSkeletonTracer::CSkeletonTracer(CRasterImage& image, CChainList& lines, CLayerList& layers)
    : m_image(image), m_lines(lines), m_layers(layers) {}

CChain* CSkeletonTracer::NewChain() { return m_lines.NewChain(); }

void CSkeletonTracer::ReportOutOfMemory() {
  if (!m_reported && !Host().IsQuiet()) AfxMessageBox(res::text::kVectorizeNoMemory);
  m_reported = true;
}

void CSkeletonTracer::FinishLine(CChain& walked, CChain& line) const {
  walked.Smooth(0.0f);
  // The walk appended a vertex a pixel; the line keeps only what is left
  // after removing the redundant ones, in a block of its own size.
  line.m_points.assign(walked.m_points.begin(), walked.m_points.end());
  line.CalcBounds();
  line.m_nLayer = m_layerId;
  line.m_color = m_layerColor;
  line.m_nPenStyle = m_penStyle;
}

void CSkeletonTracer::FinishChain(CChain* chain, CChain& walked) {
  if (walked.GetCount() < 2) {
    // The line is the list's last one: it was made just now.
    m_lines.RemoveAt(m_lines.GetTailPosition());
    return;
  }
  FinishLine(walked, *chain);
}

template <class Access>
void CSkeletonTracer::FindJunctions(Access& a, std::int64_t l, std::int64_t t, std::int64_t r, std::int64_t b) {
  // Each band of rows lists its junction pixels in raster order; the bands
  // only read the image, so they run side by side.
  const std::int64_t rows = std::max<std::int64_t>(b - t, 0);
  const std::int64_t pieces = std::max<std::int64_t>(BandCount(rows, 64), 1);
  std::vector<std::vector<POINT>> found(static_cast<std::size_t>(pieces));
  const std::array<bool, 256>& junction = JunctionRings();
  if (r > l)
    ParallelFor(pieces, [&](std::int64_t piece) {
      std::vector<POINT>& out = found[static_cast<std::size_t>(piece)];
      for (std::int64_t y = t + BandStart(piece, pieces, rows); y < t + BandStart(piece + 1, pieces, rows); ++y)
        for (int x = a.NextSet(static_cast<int>(y), static_cast<int>(l), static_cast<int>(r)); x < r;
             x = a.NextSet(static_cast<int>(y), x + 1, static_cast<int>(r)))
          if (junction[a.Neighbours(x, static_cast<int>(y))]) out.push_back(POINT{x, static_cast<int>(y)});
    });
  std::vector<POINT> all;
  std::size_t total = 0;
  for (const auto& band : found) total += band.size();
  all.reserve(total);
  for (auto& band : found) {
    all.insert(all.end(), band.begin(), band.end());
    std::vector<POINT>().swap(band);
  }
  m_junctions.Build(std::move(all), static_cast<int>(l), static_cast<int>(t), static_cast<int>(r),
                    static_cast<int>(b), [&](int x, int y) { return a.Get(x, y) != 0; });
  // The junction pixels are the nodes' business from now on: no walk
  // passes over them.
  for (const POINT& p : m_junctions.Pixels()) a.Clear(p.x, p.y);
  m_haveJunctions = true;
}

template <class Access>
std::int64_t CSkeletonTracer::TraceLine(Access& a, CChain& chain, int x, int y, CJunctionQueue& queue, int mode) {
  if (!m_haveJunctions) FindJunctions(a, 0, 0, a.width, a.height);
  return Walk(a, m_junctions, chain, x, y, queue, mode);
}

std::int64_t CSkeletonTracer::TraceLine1Bit(CChain& chain, int x, int y, CJunctionQueue& queue, int mode) {
  Access1 a(m_image);
  return TraceLine(a, chain, x, y, queue, mode);
}

std::int64_t CSkeletonTracer::TraceLine8Bit(CChain& chain, int x, int y, CJunctionQueue& queue, int mode) {
  Access8 a(m_image);
  return TraceLine(a, chain, x, y, queue, mode);
}

template <class Access>
bool CSkeletonTracer::TraceBanded(Access& a, std::int64_t l, std::int64_t t, std::int64_t r, std::int64_t b) {
  const std::int64_t rows = b - 1 - (t + 1);  // the scan's rows
  if (BandCount(rows, 64) < 2 || r - l < 3) return false;
  CStatusProgress progress;
  progress.SetRange(0, rows);

  // The scan walks on this thread into a batch of walked lines. A full
  // batch has its lines finished (redundant vertices removed, blocks of
  // their own size, bounds and attributes) on every core, aside, while the
  // scan walks on into the other batch; its lines are taken in walk order
  // when that one is full in turn, or at the end.
  const std::unique_ptr<CChain> model = m_lines.MakeLine();
  struct Batch {
    std::vector<CFPoint> points;
    std::vector<std::int64_t> ends;  // where each walked line's vertices end
    std::vector<std::unique_ptr<CChain>> made;
  };
  Batch batches[2];
  int filling = 0;
  constexpr std::size_t kBatchPoints = std::size_t{1} << 19;
  auto finish = [&](Batch& batch) {
    const std::int64_t n = static_cast<std::int64_t>(batch.ends.size());
    batch.made.resize(static_cast<std::size_t>(n));
    const std::int64_t pieces = BandCount(n, 256);
    ParallelFor(pieces, [&](std::int64_t piece) {
      CChain walked;
      for (std::int64_t i = BandStart(piece, pieces, n); i < BandStart(piece + 1, pieces, n); ++i) {
        const std::int64_t from = i ? batch.ends[static_cast<std::size_t>(i - 1)] : 0;
        walked.m_points.assign(batch.points.begin() + from,
                               batch.points.begin() + batch.ends[static_cast<std::size_t>(i)]);
        auto line = std::make_unique<CChain>(model.get());
        FinishLine(walked, *line);
        batch.made[static_cast<std::size_t>(i)] = std::move(line);
      }
    });
  };
  auto take = [&](Batch& batch) {
    for (auto& line : batch.made)
      if (line) m_lines.Adopt(line.release());  // a line it cannot take it deletes
    batch.points.clear();
    batch.ends.clear();
    batch.made.clear();
  };
  // The batch being finished aside, and what went wrong there.
  std::thread aside;
  std::exception_ptr asideError;
  auto takeAside = [&] {
    if (!aside.joinable()) return;
    aside.join();
    Batch& done = batches[1 - filling];
    if (asideError) {
      done.points.clear();
      done.ends.clear();
      done.made.clear();
      std::rethrow_exception(std::exchange(asideError, nullptr));
    }
    take(done);
  };
  auto flush = [&](bool last) {
    takeAside();  // the lines walked earlier come first
    Batch& full = batches[filling];
    if (last) {
      finish(full);
      take(full);
      return;
    }
    filling = 1 - filling;
    try {
      aside = std::thread([&] {
        try {
          finish(full);
        } catch (...) {
          asideError = std::current_exception();
        }
      });
    } catch (const std::system_error&) {
      // No thread to be had: finished here and now.
      finish(full);
      take(full);
    }
  };
  // Whatever happens, the batch finished aside is waited for before the
  // batches go.
  struct JoinAside {
    std::thread& aside;
    ~JoinAside() {
      if (aside.joinable()) aside.join();
    }
  } joinAside{aside};

  bool madeAny = false;
  CJunctionQueue queue;
  CChain walked;
  struct Sink {
    bool Open() { return true; }
    bool Walk(int x, int y, int mode) { return walk(x, y, mode); }
    std::function<bool(int, int, int)> walk;
  } sink{[&](int x, int y, int mode) {
    madeAny = true;
    walked.m_points.clear();
    bool ok = true;
    try {
      qzn::Walk(a, m_junctions, walked, x, y, queue, mode);
    } catch (const std::bad_alloc&) {
      ReportOutOfMemory();
      ok = false;
    }
    // A walk cut short by lack of memory keeps its line as far as it got.
    if (walked.GetCount() >= 2) {
      Batch& batch = batches[filling];
      batch.points.insert(batch.points.end(), walked.m_points.begin(), walked.m_points.end());
      batch.ends.push_back(static_cast<std::int64_t>(batch.points.size()));
      if (batch.points.size() >= kBatchPoints) flush(false);
    }
    return ok;
  }};
  try {
    ScanRect(a, l, t, r, b, queue, sink, [&](std::int64_t y) { progress.SetPos(y - t - 1); });
    flush(true);
  } catch (const std::bad_alloc&) {
    // The lines traced so far are kept, as when the list runs out of room.
    ReportOutOfMemory();
    try {
      takeAside();
    } catch (const std::bad_alloc&) {
    }
  }
  if (madeAny) m_lines.m_nModified = 1;
  return true;
}

template <class Access>
int CSkeletonTracer::TraceRect(Access& a, int left, int top, int width, int height) {
  // The rectangle, clipped to the image; right and bottom exclusive.
  const std::int64_t l = std::max<std::int64_t>(left, 0);
  const std::int64_t t = std::max<std::int64_t>(top, 0);
  const std::int64_t r = std::min<std::int64_t>(static_cast<std::int64_t>(left) + width, a.width);
  const std::int64_t b = std::min<std::int64_t>(static_cast<std::int64_t>(top) + height, a.height);

  m_layerId = m_layers.GetCurrentLayerID();
  m_layerColor = m_layers.GetLayerColor(m_layerId);
  const CLayer* current = m_layers.GetCurrentLayer();
  m_penStyle = current ? current->m_nPenStyle : 0;
  m_reported = false;
  FindJunctions(a, l, t, r, b);
  if (TraceBanded(a, l, t, r, b)) return 1;

  CJunctionQueue queue;
  CStatusProgress progress;
  progress.SetRange(0, std::max<std::int64_t>(b - t, 0));
  progress.SetStep(1);

  // Each walk has its line in the list before it starts; a walk cut short by
  // lack of memory leaves its line as far as it got. Walks go into one line
  // that keeps its room from walk to walk.
  CChain walked;
  struct Sink {
    CSkeletonTracer& tracer;
    std::function<bool(CChain*, int, int, int)> walk;
    CChain* chain = nullptr;
    bool Open() {
      chain = tracer.NewChain();
      if (!chain) tracer.ReportOutOfMemory();
      return chain != nullptr;
    }
    bool Walk(int x, int y, int mode) { return walk(chain, x, y, mode); }
  } sink{*this, [&](CChain* chain, int x, int y, int mode) {
           bool ok = true;
           walked.m_points.clear();
           try {
             qzn::Walk(a, m_junctions, walked, x, y, queue, mode);
           } catch (const std::bad_alloc&) {
             ReportOutOfMemory();
             ok = false;
           }
           try {
             FinishChain(chain, walked);
           } catch (const std::bad_alloc&) {
             ReportOutOfMemory();
             m_lines.RemoveAt(m_lines.GetTailPosition());
             ok = false;
           }
           return ok;
         }};
  ScanRect(a, l, t, r, b, queue, sink, [&](std::int64_t) { progress.StepIt(); });
  return 1;
}

int CSkeletonTracer::Trace1Bit(int left, int top, int width, int height) {
  if (m_image.bitsPerSample != 1 || !m_image.HasPixels()) return 0;
  Access1 a(m_image);
  return TraceRect(a, left, top, width, height);
}

int CSkeletonTracer::Trace8Bit(int left, int top, int width, int height) {
  if (m_image.bitsPerSample != 8 || !m_image.HasPixels()) return 0;
  Access8 a(m_image);
  return TraceRect(a, left, top, width, height);
}

}  // namespace qzn
