#include "app/skeletontracer.h"

#include <algorithm>
#include <array>
#include <bit>
#include <climits>
#include <cstdlib>
#include <cstring>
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

void CJunctionQueue::Push(int x, int y, int copies, std::int64_t tag) {
  for (int i = 0; i < copies; ++i) m_queue.push_back(Entry{POINT{x, y}, tag});
}

POINT CJunctionQueue::Pop(std::int64_t& tag) {
  const Entry e = m_queue[m_head++];
  if (m_head == m_queue.size()) {
    m_queue.clear();
    m_head = 0;
  }
  tag = e.tag;
  return e.at;
}

POINT CJunctionQueue::Pop() {
  std::int64_t tag;
  return Pop(tag);
}

// -------------------------------------------------------------- junction map

namespace {

// E, NE, N, NW, W, SW, S, SE (y down).
constexpr int kRingX[8] = {1, 1, 0, -1, -1, -1, 0, 1};
constexpr int kRingY[8] = {0, -1, -1, -1, 0, 1, 1, 1};

bool RasterOrder(const POINT& a, const POINT& b) { return a.y != b.y ? a.y < b.y : a.x < b.x; }

}  // namespace

template <class IsSet>
void CJunctionMap::Build(RawVector<POINT>&& list, int width, int top, int bottom, const IsSet& isSet) {
  m_pixels = std::move(list);
  const RawVector<POINT>& pixels = m_pixels;
  m_width = std::max(width, 0);
  m_top = top;
  m_bottom = std::max(bottom, top);
  m_blocksWide = static_cast<std::size_t>((m_width + 7) >> 3);
  const std::size_t blocks = m_blocksWide * static_cast<std::size_t>((m_bottom - m_top + 7) >> 3);
  ParallelAssign(m_blockWords, static_cast<std::int64_t>((blocks + 63) >> 6), BlockWord{0, 0});
  auto blockOf = [&](const POINT& p) {
    return static_cast<std::size_t>((p.y - m_top) >> 3) * m_blocksWide + static_cast<std::size_t>(p.x >> 3);
  };
  for (const POINT& p : pixels) {
    const std::size_t block = blockOf(p);
    m_blockWords[block >> 6].bits |= std::uint64_t{1} << (block & 63);
  }
  std::uint64_t setBlocks = 0;
  for (BlockWord& w : m_blockWords) {
    w.rank = setBlocks;
    setBlocks += BitCount(w.bits);
  }
  ParallelAssign(m_setBlocks, static_cast<std::int64_t>(setBlocks), SetBlock{0, 0});
  // Bands of whole block rows: no two write the same block.
  const std::int64_t n = static_cast<std::int64_t>(pixels.size());
  const std::int64_t blockRows = (m_bottom - m_top + 7) >> 3;
  const std::int64_t rowBands = std::max<std::int64_t>(BandCount(blockRows, 8), 1);
  auto firstOfRow = [&](std::int64_t y) {
    return std::lower_bound(pixels.begin(), pixels.end(), y, [](const POINT& p, std::int64_t v) { return p.y < v; }) -
           pixels.begin();
  };
  ParallelFor(rowBands, [&](std::int64_t band) {
    const auto from = firstOfRow(m_top + 8 * BandStart(band, rowBands, blockRows));
    const auto to = firstOfRow(m_top + 8 * BandStart(band + 1, rowBands, blockRows));
    for (auto i = from; i < to; ++i) {
      unsigned bit = 0;
      if (SetBlock* block = const_cast<SetBlock*>(Locate(pixels[static_cast<std::size_t>(i)].x,
                                                         pixels[static_cast<std::size_t>(i)].y, bit)))
        block->pixels |= std::uint64_t{1} << bit;
    }
  });
  // Each set block's pixels, by their bits, hold their places in raster
  // order: a pixel's place is found without a search.
  std::int64_t placed = 0;
  for (SetBlock& block : m_setBlocks) {
    block.first = placed;
    placed += static_cast<std::int64_t>(BitCount(block.pixels));
  }
  m_blockIndex.clear();
  m_blockIndex.resize(static_cast<std::size_t>(placed));
  const std::int64_t pixelBands = std::max<std::int64_t>(BandCount(n, std::int64_t{1} << 14), 1);
  ParallelFor(pixelBands, [&](std::int64_t band) {
    for (std::int64_t i = BandStart(band, pixelBands, n); i < BandStart(band + 1, pixelBands, n); ++i) {
      const POINT p = pixels[static_cast<std::size_t>(i)];
      unsigned bit = 0;
      const SetBlock* block = Locate(p.x, p.y, bit);
      m_blockIndex[static_cast<std::size_t>(block->first) + BitCount(block->pixels & ((std::uint64_t{1} << bit) - 1))] = i;
    }
  });
  m_links.clear();
  auto at = [](auto& v, std::int64_t i) -> decltype(auto) { return v[static_cast<std::size_t>(i)]; };
  ParallelAssign(m_info, n, PixelInfo{0, 0, 0, 0, 0});
  m_junctions = n;

  // A group encloses a cell when background inside its box cannot reach the
  // box's margin without crossing the skeleton: drawn as one point, the
  // group would take the lines round that cell with it. A group too large
  // to look at so (a dense mesh) is kept pixel by pixel too.
  auto enclosesCell = [&](int x0, int y0, int x1, int y1) {
    // The box and a margin of two: a cell within a pixel of the group,
    // closed a pixel further out, is seen whole.
    constexpr int kMargin = 2;
    constexpr std::int64_t kLargest = 4096;
    const std::int64_t w = std::int64_t{x1} - x0 + 1 + 2 * kMargin, h = std::int64_t{y1} - y0 + 1 + 2 * kMargin;
    if (w * h > kLargest) return true;
    // A line of the box a word (its rows, or its columns when it is wider
    // than a word: then it is at most 63 rows high): the background reached
    // from the margin spreads along its runs and from line to line until it
    // stops growing.
    const bool byRows = w <= 64;
    const std::int64_t lines = byRows ? h : w, bits = byRows ? w : h;
    std::uint64_t background[kLargest / 5], reached[kLargest / 5];  // both sides >= 5: lines <= kLargest / 5
    const std::uint64_t full = bits == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << bits) - 1;
    const std::uint64_t sides = std::uint64_t{1} | std::uint64_t{1} << (bits - 1);
    for (std::int64_t line = 0; line < lines; ++line) {
      std::uint64_t set = 0;
      for (std::int64_t along = 0; along < bits; ++along) {
        const std::int64_t cx = byRows ? along : line, cy = byRows ? line : along;
        if (isSet(static_cast<int>(x0 - kMargin + cx), static_cast<int>(y0 - kMargin + cy)))
          set |= std::uint64_t{1} << along;
      }
      background[line] = ~set & full;
      reached[line] = background[line] & (line == 0 || line == lines - 1 ? full : sides);
    }
    auto spread = [](std::uint64_t r, std::uint64_t within) {
      for (;;) {
        const std::uint64_t n = (r | r << 1 | r >> 1) & within;
        if (n == r) return r;
        r = n;
      }
    };
    for (bool grew = true; grew;) {
      grew = false;
      auto visit = [&](std::int64_t line, std::uint64_t from) {
        const std::uint64_t r = spread((reached[line] | from) & background[line], background[line]);
        if (r != reached[line]) {
          reached[line] = r;
          grew = true;
        }
      };
      for (std::int64_t line = 1; line < lines; ++line) visit(line, reached[line - 1]);
      for (std::int64_t line = lines - 2; line >= 0; --line) visit(line, reached[line + 1]);
    }
    for (std::int64_t line = 0; line < lines; ++line)
      if (background[line] & ~reached[line]) return true;
    return false;
  };

  // Most junction pixels touch no other: a junction of their own. The
  // others are gathered group by group (pixels joined through their 8
  // neighbours), in the order of their first pixels, each group in raster
  // order: a flood from each pixel not yet gathered.
  std::vector<std::int64_t> grouped, groupEnd;
  for (std::int64_t i = 0; i < n; ++i) {
    if (at(m_info, i).flags & kGathered) continue;
    const POINT p0 = at(pixels, i);
    if (!JunctionBits(p0.x, p0.y)) continue;
    const std::size_t first = grouped.size();
    grouped.push_back(i);
    at(m_info, i).flags |= kGathered;
    for (std::size_t k = first; k < grouped.size(); ++k) {
      const POINT p = at(pixels, grouped[k]);
      for (unsigned m = JunctionBits(p.x, p.y); m; m &= m - 1) {
        const int d = std::countr_zero(m);
        const std::int64_t q = IndexAt(p.x + kRingX[d], p.y + kRingY[d]);
        if (at(m_info, q).flags & kGathered) continue;
        at(m_info, q).flags |= kGathered;
        grouped.push_back(q);
      }
    }
    std::sort(grouped.begin() + static_cast<std::ptrdiff_t>(first), grouped.end());
    groupEnd.push_back(static_cast<std::int64_t>(grouped.size()));
  }
  for (const std::int64_t i : grouped) at(m_info, i).flags &= static_cast<std::uint8_t>(~kGathered);
  struct Member {
    POINT at;
    std::int64_t index;
  };
  // Each group is a matter of its own pixels (the links of a group join its
  // own junctions): the groups are done side by side, each band of groups
  // with its own scratch, and their links gathered in the groups' order.
  struct Scratch {
    std::vector<Member> group;
    // For the groups that ring a cell: the junctions within, their sums.
    CDisjointSets parts{0};
    std::vector<double> sx, sy, bestD;
    std::vector<std::int64_t> count, best;
    std::vector<Link> pairs, found;  // a group's links; the band's, both ways, in the order found
    std::int64_t merged = 0;         // pixels drawn at another's node
  };
  auto doGroup = [&](std::int64_t gi, Scratch& sc) {
    std::vector<Member>& group = sc.group;
    CDisjointSets& parts = sc.parts;
    std::vector<double>&sx = sc.sx, &sy = sc.sy, &bestD = sc.bestD;
    std::vector<std::int64_t>&count = sc.count, &best = sc.best;
    std::vector<Link>&pairs = sc.pairs, &found = sc.found;
    group.clear();
    for (std::int64_t g = gi ? at(groupEnd, gi - 1) : 0; g < at(groupEnd, gi); ++g) {
      const std::int64_t i = at(grouped, g);
      group.push_back(Member{at(pixels, i), i});
    }
    const POINT start = group.front().at;
    int x0 = start.x, y0 = start.y, x1 = start.x, y1 = start.y;
    for (const Member& m : group) {
      x0 = std::min(x0, m.at.x);
      y0 = std::min(y0, m.at.y);
      x1 = std::max(x1, m.at.x);
      y1 = std::max(y1, m.at.y);
    }
    const bool ringing = enclosesCell(x0, y0, x1, y1);
    // Junctions within the group: the whole group; in a group that encloses
    // a cell, each of its knots (2 x 2 blocks, which enclose nothing) and
    // each other pixel.
    const std::int64_t size = static_cast<std::int64_t>(group.size());
    // Each junction's node: its pixel nearest the mean of its pixels, the
    // first in raster order among equals.
    auto setNode = [&](const Member& m, const Member& node) {
      // A group drawn at one point fits the box looked at above: its
      // pixels lie within a few rows and columns of one another.
      at(m_info, m.index).toNode = static_cast<std::int32_t>(node.index - m.index);
      at(m_info, m.index).nodeDx = static_cast<std::int8_t>(node.at.x - m.at.x);
      at(m_info, m.index).nodeDy = static_cast<std::int8_t>(node.at.y - m.at.y);
      if (ringing) at(m_info, m.index).flags |= kLinked;
      if (&m != &node) ++sc.merged;
    };
    if (!ringing) {  // most groups: one junction
      double mx = 0.0, my = 0.0;
      for (const Member& m : group) {
        mx += m.at.x;
        my += m.at.y;
      }
      mx /= static_cast<double>(size);
      my /= static_cast<double>(size);
      std::size_t best = 0;
      double bestD = -1.0;
      for (std::size_t k = 0; k < group.size(); ++k) {
        const double dx = group[k].at.x - mx, dy = group[k].at.y - my, d = dx * dx + dy * dy;
        if (bestD < 0.0 || d < bestD) {
          best = k;
          bestD = d;
        }
      }
      for (const Member& m : group) setNode(m, group[best]);
      for (std::size_t k = 0; k < group.size(); ++k)
        at(m_info, group[k].index).nextSame = static_cast<std::int32_t>(group[(k + 1) % group.size()].index - group[k].index);
      return;
    }
    parts.Reset(size);
    auto member = [&](POINT q) {
      const std::int64_t j = IndexAt(q.x, q.y);
      if (j < 0) return std::int64_t{-1};
      const auto it = std::lower_bound(group.begin(), group.end(), j,
                                       [](const Member& m, std::int64_t v) { return m.index < v; });
      return it != group.end() && it->index == j ? static_cast<std::int64_t>(it - group.begin()) : std::int64_t{-1};
    };
    for (std::int64_t k = 0; k < size; ++k) {
      const POINT p = group[static_cast<std::size_t>(k)].at;
      const std::int64_t e = member(POINT{p.x + 1, p.y}), s = member(POINT{p.x, p.y + 1}),
                         se = member(POINT{p.x + 1, p.y + 1});
      if (e >= 0 && s >= 0 && se >= 0) {
        parts.Join(k, e);
        parts.Join(k, s);
        parts.Join(k, se);
      }
    }
    sx.assign(static_cast<std::size_t>(size), 0.0);
    sy.assign(static_cast<std::size_t>(size), 0.0);
    count.assign(static_cast<std::size_t>(size), 0);
    best.assign(static_cast<std::size_t>(size), -1);
    bestD.assign(static_cast<std::size_t>(size), 0.0);
    for (std::int64_t k = 0; k < size; ++k) {
      const std::int64_t r = parts.Find(k);
      at(sx, r) += group[static_cast<std::size_t>(k)].at.x;
      at(sy, r) += group[static_cast<std::size_t>(k)].at.y;
      ++at(count, r);
    }
    for (std::int64_t k = 0; k < size; ++k) {
      const std::int64_t r = parts.Find(k);
      const POINT p = group[static_cast<std::size_t>(k)].at;
      const double dx = p.x - at(sx, r) / static_cast<double>(at(count, r));
      const double dy = p.y - at(sy, r) / static_cast<double>(at(count, r));
      const double d = dx * dx + dy * dy;
      if (at(best, r) < 0 || d < at(bestD, r)) {
        at(best, r) = k;
        at(bestD, r) = d;
      }
    }
    for (std::int64_t k = 0; k < size; ++k)
      setNode(group[static_cast<std::size_t>(k)], group[static_cast<std::size_t>(at(best, parts.Find(k)))]);
    // Each junction's pixels in a ring, in raster order (first and last
    // kept in count and best, done with).
    std::fill(count.begin(), count.end(), -1);
    for (std::int64_t k = 0; k < size; ++k) {
      const std::int64_t r = parts.Find(k), last = at(count, r);
      if (last >= 0)
        at(m_info, group[static_cast<std::size_t>(last)].index).nextSame = static_cast<std::int32_t>(
            group[static_cast<std::size_t>(k)].index - group[static_cast<std::size_t>(last)].index);
      else
        at(best, r) = k;
      at(count, r) = k;
    }
    for (std::int64_t r = 0; r < size; ++r)
      if (at(count, r) >= 0)
        at(m_info, group[static_cast<std::size_t>(at(count, r))].index).nextSame = static_cast<std::int32_t>(
            group[static_cast<std::size_t>(at(best, r))].index - group[static_cast<std::size_t>(at(count, r))].index);
    // Links between the junctions of a group that encloses a cell: pixels
    // next to one another along a row or column, and corner to corner where
    // neither pixel between them is set (otherwise the skeleton goes round
    // through that pixel). Two knots side by side touch at more than one
    // pixel: one link joins them.
    pairs.clear();
    for (const Member& m : group) {
      const std::int64_t ji = m.index + at(m_info, m.index).toNode;
      for (const POINT d : {POINT{1, 0}, POINT{-1, 1}, POINT{0, 1}, POINT{1, 1}}) {
        const std::int64_t jj = JunctionAt(m.at.x + d.x, m.at.y + d.y);
        if (jj < 0 || jj == ji) continue;
        if (d.x && d.y && (isSet(m.at.x + d.x, m.at.y) || isSet(m.at.x, m.at.y + d.y))) continue;
        pairs.push_back(Link{ji, jj, static_cast<std::int64_t>(pairs.size()), false});
      }
    }
    // The first found of the links that join the same two junctions.
    std::sort(pairs.begin(), pairs.end(), [](const Link& a, const Link& b) {
      const auto ka = std::minmax(a.from, a.other), kb = std::minmax(b.from, b.other);
      return ka != kb ? ka < kb : a.order < b.order;
    });
    pairs.erase(std::unique(pairs.begin(), pairs.end(),
                            [](const Link& a, const Link& b) {
                              return std::minmax(a.from, a.other) == std::minmax(b.from, b.other);
                            }),
                pairs.end());
    std::sort(pairs.begin(), pairs.end(), [](const Link& a, const Link& b) { return a.order < b.order; });
    for (const Link& l : pairs) {
      const auto order = static_cast<std::int64_t>(found.size());
      found.push_back(Link{l.from, l.other, order, false});
      found.push_back(Link{l.other, l.from, order, false});
      at(m_info, l.from).flags |= kHasLinks;
      at(m_info, l.other).flags |= kHasLinks;
    }
  };
  const std::int64_t groups = static_cast<std::int64_t>(groupEnd.size());
  const std::int64_t bands = std::max<std::int64_t>(BandCount(groups, 1024), 1);
  std::vector<Scratch> scratch(static_cast<std::size_t>(bands));
  ParallelFor(bands, [&](std::int64_t band) {
    Scratch& sc = scratch[static_cast<std::size_t>(band)];
    for (std::int64_t gi = BandStart(band, bands, groups); gi < BandStart(band + 1, bands, groups); ++gi) doGroup(gi, sc);
  });
  std::vector<Link> found;
  for (Scratch& sc : scratch) {
    m_junctions -= sc.merged;
    found.insert(found.end(), sc.found.begin(), sc.found.end());
  }
  // The links by junction, each junction's in the order found.
  std::stable_sort(found.begin(), found.end(), [](const Link& a, const Link& b) { return a.from < b.from; });
  m_links = std::move(found);
}

std::int64_t CJunctionMap::JunctionAt(int x, int y, POINT* node) const {
  const std::int64_t i = IndexAt(x, y);
  if (i < 0) return -1;
  const PixelInfo& info = m_info[static_cast<std::size_t>(i)];
  if (node) *node = POINT{x + info.nodeDx, y + info.nodeDy};
  return i + info.toNode;
}

void CJunctionMap::PixelsOf(std::int64_t junction, std::vector<POINT>& out) const {
  // The pixels of a junction lie in a ring through their places: from the
  // node round to it, then turned to begin with the first.
  out.clear();
  std::size_t first = 0;
  std::int64_t i = junction;
  do {
    if (i < junction) first = first ? first : out.size();
    out.push_back(PixelAt(i));
    i += m_info[static_cast<std::size_t>(i)].nextSame;
  } while (i != junction);
  std::rotate(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(first), out.end());
}

std::pair<std::vector<CJunctionMap::Link>::iterator, std::vector<CJunctionMap::Link>::iterator> CJunctionMap::LinksOf(
    std::int64_t junction) {
  // A junction has a few links: found by one search, counted by walking.
  const auto b = std::lower_bound(m_links.begin(), m_links.end(), junction,
                                  [](const Link& l, std::int64_t j) { return l.from < j; });
  auto e = b;
  while (e != m_links.end() && e->from == junction) ++e;
  return {b, e};
}

int CJunctionMap::FreeLinks(std::int64_t junction) const {
  if (!(m_info[static_cast<std::size_t>(junction)].flags & kHasLinks)) return 0;
  const auto [b, e] = const_cast<CJunctionMap*>(this)->LinksOf(junction);
  return static_cast<int>(std::count_if(b, e, [](const Link& l) { return !l.drawn; }));
}

std::int64_t CJunctionMap::TakeLink(std::int64_t junction, POINT* node) {
  if (!(m_info[static_cast<std::size_t>(junction)].flags & kHasLinks)) return -1;
  const auto [b, e] = LinksOf(junction);
  for (auto link = b; link != e; ++link) {
    if (link->drawn) continue;
    link->drawn = true;
    const auto [bb, be] = LinksOf(link->other);
    for (auto back = bb; back != be; ++back)
      if (back->other == junction) back->drawn = true;
    if (node) *node = Node(link->other);
    return link->other;
  }
  return -1;
}

bool CJunctionMap::Open(std::int64_t junction) {
  std::uint8_t& flags = m_info[static_cast<std::size_t>(junction)].flags;
  if (flags & kOpened) return false;
  flags |= kOpened;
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
  // Lists the junction pixels of rows y0 .. y1 - 1 in [l, r) (see
  // JunctionRings) in raster order.
  void MarkJunctionRows(int y0, int y1, std::int64_t l, std::int64_t r, std::vector<POINT>& list) const;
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
  // Sixty-four pixels at a time, by bitwise logic (the main road: scans
  // are vectorised through a 1-bit mask).
  void MarkJunctionRows(int y0, int y1, std::int64_t l, std::int64_t r, std::vector<POINT>& list) const;
  // Row y from its three rows of words (above, at, below).
  static void MarkJunctionWords(const std::vector<std::uint64_t>* rows, int y, std::int64_t l, std::int64_t r,
                                std::vector<POINT>& list);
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

template <class Derived>
void AccessBase<Derived>::MarkJunctionRows(int y0, int y1, std::int64_t l, std::int64_t r,
                                           std::vector<POINT>& list) const {
  const std::array<bool, 256>& junction = JunctionRings();
  const auto& self = static_cast<const Derived&>(*this);
  for (int y = y0; y < y1; ++y)
    for (int x = self.NextSet(y, static_cast<int>(l), static_cast<int>(r)); x < r;
         x = self.NextSet(y, x + 1, static_cast<int>(r)))
      if (junction[self.Neighbours(x, y)]) list.push_back(POINT{x, y});
}

void Access1::MarkJunctionRows(int y0, int y1, std::int64_t l, std::int64_t r, std::vector<POINT>& list) const {
  // Three rows as 64-pixel words (the first pixel in the top bit), with a
  // clear word on either side, rolled down a row at a time; what lies
  // outside the image reads as clear.
  const std::int64_t words = (width + 63) >> 6;
  std::vector<std::uint64_t> rows[3];
  auto convert = [&](std::vector<std::uint64_t>& w, int ry) {
    w.assign(static_cast<std::size_t>(words + 2), 0);
    if (ry < 0 || ry >= height) return;
    const BYTE* row = Row(ry);
    for (std::int64_t k = 0; k < words; ++k) {
      std::uint64_t v = 0;
      if (8 * k + 8 <= rowBytes) {
        std::memcpy(&v, row + 8 * k, 8);
        v = __builtin_bswap64(v);
      } else {
        for (std::int64_t b = 8 * k; b < 8 * k + 8; ++b) v = v << 8 | (b < rowBytes ? row[b] : 0u);
      }
      w[static_cast<std::size_t>(k + 1)] = v;
    }
    if (width & 63) w[static_cast<std::size_t>(words)] &= ~std::uint64_t{0} << (64 - (width & 63));
  };
  convert(rows[0], y0 - 1);
  convert(rows[1], y0);
  for (int y = y0; y < y1; ++y) {
    convert(rows[2], y + 1);
    MarkJunctionWords(rows, y, l, r, list);
    std::swap(rows[0], rows[1]);
    std::swap(rows[1], rows[2]);
  }
}

void Access1::MarkJunctionWords(const std::vector<std::uint64_t>* rows, int y, std::int64_t l, std::int64_t r,
                                std::vector<POINT>& list) {
  auto word = [&](int i, std::int64_t k) { return rows[i][static_cast<std::size_t>(k + 1)]; };
  for (std::int64_t k = l >> 6; k <= (r - 1) >> 6; ++k) {
    const std::uint64_t B = word(1, k);
    if (!B) continue;
    const std::uint64_t A = word(0, k), C = word(2, k);
    // West and east neighbours: the words shifted a pixel, the next
    // word's edge pixel shifted in.
    const std::uint64_t Aw = A >> 1 | word(0, k - 1) << 63, Ae = A << 1 | word(0, k + 1) >> 63;
    const std::uint64_t Bw = B >> 1 | word(1, k - 1) << 63, Be = B << 1 | word(1, k + 1) >> 63;
    const std::uint64_t Cw = C >> 1 | word(2, k - 1) << 63, Ce = C << 1 | word(2, k + 1) >> 63;
    // The ring E, NE, N, NW, W, SW, S, SE and its clear-to-set changes.
    const std::uint64_t ring[8] = {Be, Ae, A, Aw, Bw, Cw, C, Ce};
    std::uint64_t change[8];
    for (int i = 0; i < 8; ++i) change[i] = ~ring[i] & ring[(i + 1) & 7];
    // Three changes or more, counted lane by lane with full adders.
    auto add = [](std::uint64_t x, std::uint64_t y, std::uint64_t z, std::uint64_t& sum, std::uint64_t& carry) {
      const std::uint64_t u = x ^ y;
      sum = u ^ z;
      carry = (x & y) | (u & z);
    };
    std::uint64_t s1, c1, s2, c2, ones, c3, twos, fours;
    add(change[0], change[1], change[2], s1, c1);
    add(change[3], change[4], change[5], s2, c2);
    add(s1, s2, change[6] ^ change[7], ones, c3);
    // Weight two: c1, c2, c3 and the carry of change[6] + change[7].
    add(c1, c2, c3, twos, fours);
    const std::uint64_t c4 = change[6] & change[7];
    fours |= twos & c4;
    twos ^= c4;
    const std::uint64_t threeOrMore = fours | (twos & ones);
    const std::uint64_t knot = (Be & C & Ce) | (Be & Ae & A) | (A & Aw & Bw) | (Bw & Cw & C);
    std::uint64_t j = B & (threeOrMore | knot);
    // Only the pixels of [l, r).
    const std::int64_t first = 64 * k, last = first + 63;
    if (l > first) j &= ~std::uint64_t{0} >> (l - first);
    if (r - 1 < last) j &= ~std::uint64_t{0} << (last - (r - 1));
    for (std::uint64_t m = j; m;) {
      const int bit = 63 - std::countl_zero(m);
      m &= ~(std::uint64_t{1} << bit);
      list.push_back(POINT{static_cast<int>(first + 63 - bit), y});
    }
  }
}

// The junction pixels among the eight neighbours of a pixel.
struct Around {
  int x = 0, y = 0;
  unsigned mask = 0;  // neighbours that are junction pixels

  bool Own(int k, const std::vector<POINT>& own) const {  // own: in raster order
    return std::binary_search(own.begin(), own.end(), POINT{x + kDx[k], y + kDy[k]}, RasterOrder);
  }
  // The first junction round the pixel, edge neighbours before diagonals,
  // that a line may end on: any but the one it started from (own, its
  // pixels) until it has been away from that one. A junction pixel corner
  // to corner with the pixel is passed over when a pixel between the two is
  // a junction pixel or the pixel the walk came from (back, a direction; -1
  // none): the skeleton joins them through that one. -1 when none.
  std::int64_t Reached(const CJunctionMap& jm, const std::vector<POINT>& own, bool left, int back, POINT* node) const {
    for (int k : kPreference) {
      if (!((mask >> k) & 1u) || (!left && Own(k, own))) continue;
      if (k & 1) {
        const int a = k - 1, b = (k + 1) & 7;
        if (((mask >> a) | (mask >> b)) & 1u) continue;
        if (back == a || back == b) continue;
      }
      return jm.JunctionAt(x + kDx[k], y + kDy[k], node);
    }
    return -1;
  }
  bool Touches(const std::vector<POINT>& own) const {
    for (unsigned m = mask; m; m &= m - 1)
      if (Own(std::countr_zero(m), own)) return true;
    return false;
  }
};

Around LookAround(const CJunctionMap& jm, int x, int y) { return Around{x, y, jm.JunctionBits(x, y)}; }

// Whether (x, y) is next to a pixel of own (a junction's pixels, in raster
// order): a junction of a few pixels is looked at pixel by pixel, a larger
// one through the junction pixels round (x, y).
bool Beside(const CJunctionMap& jm, const std::vector<POINT>& own, int x, int y) {
  if (own.size() > 16) return LookAround(jm, x, y).Touches(own);
  for (const POINT& p : own)
    if (std::abs(p.x - x) <= 1 && std::abs(p.y - y) <= 1) return true;
  return false;
}

// The diagonal neighbours of a pixel across a junction pixel (one of the
// two pixels between is one), from the junction pixels round it: they lie
// on another branch of that junction, and no line passes from one branch to
// the other.
unsigned BlockedBy(unsigned junctionBits) {
  const unsigned m = junctionBits & 0xFFu;
  return ((m << 1 | m >> 7) | (m >> 1 | m << 7)) & 0xAAu;
}

// The pixels next to a junction's pixels that are still set: one queue
// entry each (two branches may leave through neighbouring pixels; an entry
// left with nothing to follow makes no line).
template <class Access>
int CountBranches(const Access& a, const CJunctionMap& jm, std::int64_t j, POINT node) {
  if (jm.IsOnePixel(j))
    return std::popcount(a.Neighbours(node.x, node.y)) + jm.FreeLinks(j);  // a junction of one pixel
  thread_local std::vector<POINT> pixels, seen;
  jm.PixelsOf(j, pixels);
  seen.clear();
  for (const POINT& pixel : pixels)
    for (int k = 0; k < 8; ++k) {
      const POINT q{pixel.x + kDx[k], pixel.y + kDy[k]};
      if (a.Get(q.x, q.y)) seen.push_back(q);
    }
  std::sort(seen.begin(), seen.end(), RasterOrder);
  const auto distinct = std::unique(seen.begin(), seen.end()) - seen.begin();
  return static_cast<int>(distinct) + jm.FreeLinks(j);
}

// The first pixel left next to a junction: its pixels in raster order (alone:
// a junction of one pixel, not in a group that rings a cell), the
// neighbours of each in the walk's order. A pixel corner to corner with
// the junction's pixel is not taken across another junction pixel: the
// skeleton joins it to that one.
template <class Access>
bool FirstBranch(const Access& a, const CJunctionMap& jm, const std::vector<POINT>& pixels, bool alone, POINT& out) {
  const Tables& t = GetTables();
  for (const POINT& p : pixels) {
    // A junction of one pixel outside the groups that ring a cell has no
    // junction pixel round it.
    const int k = t.next[a.Neighbours(p.x, p.y) & ~(alone ? 0u : BlockedBy(jm.JunctionBits(p.x, p.y)))];
    if (k >= 0) {
      out = POINT{p.x + kDx[k], p.y + kDy[k]};
      return true;
    }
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
// every pixel reached and clearing every pixel left. The junction pixels
// are cleared before any walk, so a line runs out where it meets a
// junction; a step corner to corner across a junction pixel is no way on.
// Returns why it stopped; (cx, cy) is then the last pixel reached. While
// left is false (a line that began on the junction of the pixels own), each
// step looks whether the walk is still next to that junction.
template <class Access>
Stop Follow(Access& a, const CJunctionMap& jm, CChain& chain, int& cx, int& cy, unsigned ways,
            const std::vector<POINT>& own, bool& left, int& back, std::int64_t& appended) {
  const Tables& t = GetTables();
  const unsigned startRing = ways;
  for (bool first = true;; first = false) {
    int k = t.next[ways];
    // The two pixels between a corner step's ends are the step's row and
    // column neighbours.
    while (k >= 0 && (k & 1) && (jm.JunctionPixelAt(cx + kDx[k], cy) || jm.JunctionPixelAt(cx, cy + kDy[k]))) {
      ways &= ~(1u << k);
      k = t.next[ways];
    }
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
    if (!left && !Beside(jm, own, cx, cy)) left = true;
    if (!jm.Covers(cx, cy) && t.crossing[ways] >= 2) {
      // Beyond the rows whose junctions were found, a junction is known only
      // as the walk meets it: the line ends on it and its branches start
      // from it, one queue entry per neighbour.
      a.Clear(px, py);
      return Stop::junction;
    }
    a.Clear(px, py);
  }
}

// Follows one line from (x, y) into chain (see TraceLine1Bit); the
// number of vertices appended. tag: the junction of a queue entry, when the
// queue carries it.
template <class Access>
std::int64_t Walk(Access& a, CJunctionMap& jm, CChain& chain, int x, int y, CJunctionQueue& queue, int mode,
                  std::int64_t tag = -1) {
  const Tables& t = GetTables();
  std::int64_t appended = 0;
  auto add = [&](int px, int py) {
    chain.AddPoint(static_cast<float>(px), static_cast<float>(py));
    ++appended;
  };
  // Ends the line on a junction's node; the first line to reach a junction
  // queues its branches.
  auto reach = [&](std::int64_t j, POINT node) {
    add(node.x, node.y);
    if (jm.Open(j)) queue.Push(node.x, node.y, CountBranches(a, jm, j, node), j);
  };
  static const std::vector<POINT> kNone;
  // Where a walk stopped: on a junction met beyond the found rows it ends
  // on that pixel, queued once per neighbour left; where it ran out, it
  // ends on a junction next to its last pixel (but the one it began on,
  // before it has been away from it); else it is a line's end.
  auto finish = [&](Stop stop, int cx, int cy, const std::vector<POINT>& own, bool left, int back) {
    if (stop == Stop::junction) {
      const unsigned ways = a.Neighbours(cx, cy);
      a.Clear(cx, cy);
      queue.Push(cx, cy, std::popcount(ways));
      return true;
    }
    if (stop != Stop::end) return false;
    a.Clear(cx, cy);
    POINT node;
    const std::int64_t j = LookAround(jm, cx, cy).Reached(jm, own, left, back, &node);
    if (j < 0) return false;
    reach(j, node);
    return true;
  };
  thread_local std::vector<POINT> own;  // the pixels of the junction the line begins on
  own.clear();

  std::int64_t startJunction = -1;
  bool left = true;
  int sx = x, sy = y;  // the line's first pixel
  if (mode == 1) {
    add(x, y);
    startJunction = tag >= 0 ? tag : jm.JunctionAt(x, y);
    if (startJunction >= 0) {
      // A link to the next pixel of a ring of junction pixels is a line of
      // its own.
      if (jm.HasLinks()) {
        POINT node;
        const std::int64_t linked = jm.TakeLink(startJunction, &node);
        if (linked >= 0) {
          reach(linked, node);
          return appended;
        }
      }
      // A junction of one pixel with nothing left round it (its entries
      // outnumber its branches where two leave through neighbouring pixels).
      if (!a.Neighbours(x, y) && jm.IsOnePixel(startJunction)) return appended;
      jm.PixelsOf(startJunction, own);
      POINT e;
      if (!FirstBranch(a, jm, own, own.size() == 1 && !jm.IsLinked(startJunction), e)) return appended;
      sx = e.x;
      sy = e.y;
      add(sx, sy);
      left = false;
    }
  }
  const Around around = LookAround(jm, sx, sy);
  unsigned ways = a.Neighbours(sx, sy) & ~BlockedBy(around.mask);
  bool haveStart = false;  // a start inside a line, to be followed both ways
  if (mode == 0) {
    const int c = t.crossing[ways];
    POINT node;
    if (a.Get(sx, sy) && c <= 1 && around.mask) startJunction = around.Reached(jm, kNone, true, -1, &node);
    if (startJunction >= 0) {
      // The end of a line next to a junction: the line begins on its node.
      left = false;
      add(node.x, node.y);
      if (jm.Open(startJunction))
        queue.Push(node.x, node.y, CountBranches(a, jm, startJunction, node) - 1, startJunction);
      jm.PixelsOf(startJunction, own);
    }
    add(sx, sy);
    haveStart = a.Get(sx, sy) && startJunction < 0 && c >= 2;
    if (haveStart && c >= 3 && !jm.Covers(sx, sy)) {
      // A junction met by the scan beyond the found rows: the other
      // branches start from the queue.
      haveStart = false;
      queue.Push(sx, sy, std::popcount(ways) - 1);
    }
  }

  int cx = sx, cy = sy, back = -1;
  const Stop stop = Follow(a, jm, chain, cx, cy, ways, own, left, back, appended);
  if (!finish(stop, cx, cy, own, left, back) && stop == Stop::end && haveStart && appended >= 4 &&
      std::abs(cx - sx) < 2 && std::abs(cy - sy) < 2) {
    // A walk from inside a line that comes back next to where it started
    // has gone round a ring, whatever the ring's shape: close it. Three
    // pixels after the start is the least that can enclose anything.
    add(sx, sy);
    return appended;
  }
  if (!haveStart) return appended;

  // The other side of the start: continue the line backwards from it.
  chain.Reverse();
  cx = sx;
  cy = sy;
  left = true;
  back = -1;
  finish(Follow(a, jm, chain, cx, cy, a.Neighbours(sx, sy) & ~BlockedBy(around.mask), kNone, left, back, appended), cx,
         cy, kNone, true, back);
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
        if (!sink.Walk(static_cast<int>(x), static_cast<int>(y), 0, -1)) break;
      }
      while (!queue.IsEmpty()) {
        if (!sink.Open()) break;  // the entries stay queued for the next pixel
        std::int64_t tag;
        const POINT j = queue.Pop(tag);
        if (!sink.Walk(j.x, j.y, 1, tag)) break;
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
  if (r > l)
    ParallelFor(pieces, [&](std::int64_t piece) {
      const std::int64_t y0 = t + BandStart(piece, pieces, rows), y1 = t + BandStart(piece + 1, pieces, rows);
      a.MarkJunctionRows(static_cast<int>(y0), static_cast<int>(y1), l, r, found[static_cast<std::size_t>(piece)]);
    });
  // The bands' lists end to end, copied side by side.
  std::vector<std::int64_t> offset(found.size() + 1, 0);
  for (std::size_t i = 0; i < found.size(); ++i) offset[i + 1] = offset[i] + static_cast<std::int64_t>(found[i].size());
  RawVector<POINT> all;
  all.resize(static_cast<std::size_t>(offset.back()));
  ParallelFor(pieces, [&](std::int64_t piece) {
    auto& band = found[static_cast<std::size_t>(piece)];
    std::copy(band.begin(), band.end(), all.begin() + offset[static_cast<std::size_t>(piece)]);
    std::vector<POINT>().swap(band);
  });
  m_junctions.Build(std::move(all), a.width, static_cast<int>(t), static_cast<int>(b),
                    [&](int x, int y) { return a.Get(x, y) != 0; });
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
    bool Walk(int x, int y, int mode, std::int64_t tag) { return walk(x, y, mode, tag); }
    std::function<bool(int, int, int, std::int64_t)> walk;
  } sink{[&](int x, int y, int mode, std::int64_t tag) {
    madeAny = true;
    walked.m_points.clear();
    bool ok = true;
    try {
      qzn::Walk(a, m_junctions, walked, x, y, queue, mode, tag);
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
    std::function<bool(CChain*, int, int, int, std::int64_t)> walk;
    CChain* chain = nullptr;
    bool Open() {
      chain = tracer.NewChain();
      if (!chain) tracer.ReportOutOfMemory();
      return chain != nullptr;
    }
    bool Walk(int x, int y, int mode, std::int64_t tag) { return walk(chain, x, y, mode, tag); }
  } sink{*this, [&](CChain* chain, int x, int y, int mode, std::int64_t tag) {
           bool ok = true;
           walked.m_points.clear();
           try {
             qzn::Walk(a, m_junctions, walked, x, y, queue, mode, tag);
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
