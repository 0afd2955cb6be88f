// Centre-line vectorisation: a thinned image (one-pixel-wide skeletons of
// set pixels) becomes vector lines.
//
// Before anything is walked, the junction pixels are found on the whole
// skeleton as it stands: pixels where three or more branches meet, and the
// knots (2 x 2 blocks) that thinning leaves where thick strokes cross.
// Junction pixels that touch one another are one junction, drawn at one
// pixel of theirs (its node). The lines are the stretches of skeleton
// between junctions and ends, and every line that reaches a junction ends
// (or begins) exactly on its node, so the lines of a network meet vertex to
// vertex and the cells they enclose close.
//
// The driver scans a rectangle row by row; every set pixel it meets starts a
// walk that follows the skeleton pixel by pixel into a new line of the
// target list, clearing each pixel it leaves, so nothing is traced twice.
// A walk stops next to a junction and ends on its node; the first walk to
// reach a junction queues it once per branch still to follow, and the
// driver traces those branches from the queue, each line starting on the
// node. A closed ring of pixels is closed on its start.
//
// The workspace document's centre-line vectorisation delegates to this class
// with its image, its list of shown lines and its layer table.
#pragma once

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

#include "platform/parallel.h"
#include "platform/wintypes.h"

namespace qzn {

class CChain;
class CChainList;
class CLayerList;
class CRasterImage;

// First-in first-out list of junction nodes, one entry per branch still to
// follow.
class CJunctionQueue {
 public:
  // Appends copies entries for (x, y) at the tail; tag goes with them (the
  // tracer keeps the junction there).
  void Push(int x, int y, int copies = 1, std::int64_t tag = -1);
  // Removes and returns the head entry; the queue must not be empty.
  POINT Pop();
  POINT Pop(std::int64_t& tag);
  bool IsEmpty() const { return m_head == m_queue.size(); }
  std::int64_t GetCount() const { return static_cast<std::int64_t>(m_queue.size() - m_head); }

 private:
  struct Entry {
    POINT at;
    std::int64_t tag;
  };
  std::vector<Entry> m_queue;  // entries from m_head on are queued
  std::size_t m_head = 0;
};

// The junction pixels of a skeleton, found once before the walks, grouped
// into junctions. Junction pixels that touch one another (8-connected) are
// one junction with one node: the pixel nearest the mean of its pixels (the
// first in raster order among equals). Where such a group encloses
// background of its own (a pinhole the thinning kept as a ring), drawing it
// as one point would lose that cell: there every pixel (or knot) is a
// junction of its own, and the junctions next to one another are joined by
// one-pixel lines (the links), as the skeleton joins them.
class CJunctionMap {
 public:
  // Takes the junction pixels of rows [top, bottom) of an image width
  // pixels wide, in raster order. isSet tells which pixels of the skeleton
  // are set, junction pixels included.
  template <class IsSet>
  void Build(RawVector<POINT>&& pixels, int width, int top, int bottom, const IsSet& isSet);
  bool IsEmpty() const { return m_pixels.empty(); }
  // The junction pixels in raster order.
  const RawVector<POINT>& Pixels() const { return m_pixels; }
  // Whether (x, y) is a junction pixel. A bit per 8 x 8 block says where
  // none lies (what a walk asks most); a block that holds one has its 64
  // pixels' bits, found by the block's rank among those that hold one.
  [[gnu::always_inline]] bool JunctionPixelAt(int x, int y) const {
    unsigned bit;
    const SetBlock* block = Locate(x, y, bit);
    return block && ((block->pixels >> bit) & 1u);
  }
  // The junction pixels among the eight neighbours of (x, y), as bits 0 E,
  // 1 NE, 2 N, 3 NW, 4 W, 5 SW, 6 S, 7 SE.
  unsigned JunctionBits(int x, int y) const {
    // The 3 x 3 pixels round (x, y) lie in at most 2 x 2 blocks, most often
    // in one. Each block row's pair is shifted so that every byte holds
    // eight columns from x - 1 on, and the two rows of bytes are joined so
    // that bytes 0, 1, 2 are rows y - 1, y, y + 1.
    const int row = y - m_top;
    const int bx = (x - 1) >> 3, by = (row - 1) >> 3, lx = (x - 1) & 7, ly = (row - 1) & 7;
    const bool across = lx > 5, down = ly > 5;
    const std::uint64_t b00 = BlockBits(bx, by), b01 = across ? BlockBits(bx + 1, by) : 0;
    const std::uint64_t b10 = down ? BlockBits(bx, by + 1) : 0, b11 = across && down ? BlockBits(bx + 1, by + 1) : 0;
    if (!(b00 | b01 | b10 | b11)) return 0;
    // Per byte: the low 8 - lx bits from the left block, the rest from the
    // right one.
    const std::uint64_t low = 0x0101010101010101u * ((1u << (8 - lx)) - 1u);
    const std::uint64_t top = ((b00 >> lx) & low) | ((b01 << (8 - lx)) & ~low);
    std::uint64_t w = top >> (8 * ly);
    if (down) w |= (((b10 >> lx) & low) | ((b11 << (8 - lx)) & ~low)) << (8 * (8 - ly));
    const auto t = static_cast<unsigned>(w);
    return kRingOfRows[(t & 7u) | (t >> 5 & 0x38u) | (t >> 10 & 0x1C0u)];
  }
  // True in the rows whose junctions were found.
  bool Covers(int x, int y) const { return x >= 0 && y >= m_top && x < m_width && y < m_bottom; }
  // The junction whose pixel (x, y) is, -1 when none. A junction is named by
  // its node's place among the junction pixels.
  // With node, the junction's node goes there.
  std::int64_t JunctionAt(int x, int y, POINT* node = nullptr) const;
  POINT Node(std::int64_t junction) const { return PixelAt(junction); }
  // The pixels of a junction, in raster order, into out (emptied first).
  void PixelsOf(std::int64_t junction, std::vector<POINT>& out) const;
  bool IsOnePixel(std::int64_t junction) const { return m_info[static_cast<std::size_t>(junction)].nextSame == 0; }
  // Whether the junction is a pixel (or knot) of a group that rings a cell.
  bool IsLinked(std::int64_t junction) const { return m_info[static_cast<std::size_t>(junction)].flags & kLinked; }
  std::int64_t JunctionCount() const { return m_junctions; }
  // The links of a junction not yet drawn.
  int FreeLinks(std::int64_t junction) const;
  // The other end of the first link of a junction not yet drawn, which
  // counts as drawn from now on; -1 when none is left.
  std::int64_t TakeLink(std::int64_t junction, POINT* node = nullptr);
  bool HasLinks() const { return !m_links.empty(); }
  // True the first time it is asked for a junction: whoever reaches it first
  // queues its branches.
  bool Open(std::int64_t junction);

 private:
  struct SetBlock {
    std::uint64_t pixels;  // bit 8 * row + column within the block
    std::int64_t first;    // where its pixels' places begin in m_blockIndex
  };
  // The junction pixel's place in raster order, -1 when (x, y) is none.
  std::int64_t IndexAt(int x, int y) const {
    unsigned bit;
    const SetBlock* block = Locate(x, y, bit);
    if (!block || !((block->pixels >> bit) & 1u)) return -1;
    return m_blockIndex[static_cast<std::size_t>(block->first) +
                        BitCount(block->pixels & ((std::uint64_t{1} << bit) - 1))];
  }
  POINT PixelAt(std::int64_t i) const { return m_pixels[static_cast<std::size_t>(i)]; }
  // Block (bx, by) (by counted from the first row found) when it holds a
  // junction pixel; null when it holds none or lies outside.
  [[gnu::always_inline]] const SetBlock* BlockAt(int bx, int by) const {
    if (static_cast<unsigned>(by) >= static_cast<unsigned>((m_bottom - m_top + 7) >> 3) ||
        static_cast<std::size_t>(static_cast<unsigned>(bx)) >= m_blocksWide)
      return nullptr;
    const std::size_t block = static_cast<std::size_t>(by) * m_blocksWide + static_cast<std::size_t>(bx);
    const BlockWord& word = m_blockWords[block >> 6];
    if (!((word.bits >> (block & 63)) & 1u)) return nullptr;
    return &m_setBlocks[static_cast<std::size_t>(word.rank) + BitCount(word.bits & ((std::uint64_t{1} << (block & 63)) - 1))];
  }
  // The block holding (x, y) when it holds a junction pixel, and the
  // pixel's bit in it (columns past the image and rows past the last found
  // lie in blocks that hold none, or in none).
  [[gnu::always_inline]] const SetBlock* Locate(int x, int y, unsigned& bit) const {
    const int row = y - m_top;
    bit = static_cast<unsigned>((row & 7) * 8 + (x & 7));
    return BlockAt(x >> 3, row >> 3);
  }
  // The junction pixels of block (bx, by); 0 where it holds none.
  [[gnu::always_inline]] std::uint64_t BlockBits(int bx, int by) const {
    const SetBlock* block = BlockAt(bx, by);
    return block ? block->pixels : 0;
  }

  // Three rows of three pixels (bits 0-2 the row above, 3-5 the middle row,
  // 6-8 the row below, each from the left) as neighbour bits 0 E, 1 NE,
  // 2 N, 3 NW, 4 W, 5 SW, 6 S, 7 SE.
  static constexpr std::array<std::uint8_t, 512> kRingOfRows = [] {
    std::array<std::uint8_t, 512> r{};
    for (unsigned m = 0; m < 512; ++m) {
      const unsigned above = m & 7u, mid = m >> 3 & 7u, below = m >> 6 & 7u;
      r[m] = static_cast<std::uint8_t>((mid >> 2 & 1u) | (above >> 2 & 1u) << 1 | (above >> 1 & 1u) << 2 |
                                       (above & 1u) << 3 | (mid & 1u) << 4 | (below & 1u) << 5 |
                                       (below >> 1 & 1u) << 6 | (below >> 2 & 1u) << 7);
    }
    return r;
  }();

  // The set bits of a word, without the library call std::popcount makes
  // where the processor's own count cannot be assumed.
  [[gnu::always_inline]] static std::size_t BitCount(std::uint64_t v) {
    v = v - ((v >> 1) & 0x5555555555555555u);
    v = (v & 0x3333333333333333u) + ((v >> 2) & 0x3333333333333333u);
    v = (v + (v >> 4)) & 0x0F0F0F0F0F0F0F0Fu;
    return static_cast<std::size_t>((v * 0x0101010101010101u) >> 56);
  }

  int m_width = 0, m_top = 0, m_bottom = 0;
  std::size_t m_blocksWide = 0;
  // 8 x 8 blocks holding a junction pixel, a bit each, 64 to a word with
  // the count of such blocks before it.
  struct BlockWord {
    std::uint64_t bits;
    std::uint64_t rank;
  };
  // (The tables are written side by side when made.)
  RawVector<BlockWord> m_blockWords;
  RawVector<SetBlock> m_setBlocks;          // in block order
  RawVector<std::int64_t> m_blockIndex;     // the junction pixels' places, block by block
  // The junction pixels in raster order, and what is known of each (read
  // together: a few bytes a pixel, a sheet holds hundreds of thousands).
  RawVector<POINT> m_pixels;
  struct PixelInfo {
    std::int32_t toNode;    // its junction's node's place less its own
    std::int32_t nextSame;  // the next pixel of its junction (raster order, round)
    std::int8_t nodeDx, nodeDy;  // where its junction's node lies from it
    std::uint8_t flags;     // kOpened (nodes), kLinked (groups that ring a cell), kHasLinks (nodes with links)
  };
  RawVector<PixelInfo> m_info;
  static constexpr std::uint8_t kOpened = 1, kLinked = 2, kHasLinks = 4;
  static constexpr std::uint8_t kGathered = 8;  // while the groups are gathered
  std::int64_t m_junctions = 0;
  struct Link {
    std::int64_t from, other;
    std::int64_t order;  // which was found first: a junction's links are taken in that order
    bool drawn;
  };
  // The links of the one-pixel junctions of groups that ring a cell, both
  // ways, by junction and then in the order found.
  std::vector<Link> m_links;
  std::pair<std::vector<Link>::iterator, std::vector<Link>::iterator> LinksOf(std::int64_t junction);
};

class CSkeletonTracer {
 public:
  // Lines go to lines on the current layer of layers, with its colour and
  // pen style. A quiet host shows no message boxes.
  CSkeletonTracer(CRasterImage& image, CChainList& lines, CLayerList& layers);
  virtual ~CSkeletonTracer() = default;
  CSkeletonTracer(const CSkeletonTracer&) = delete;
  CSkeletonTracer& operator=(const CSkeletonTracer&) = delete;

  // Traces every skeleton met in the rectangle (left, top, width, height in
  // image pixels, clipped to the image; its outermost rows and columns
  // start no line but walks cross them). Lines of fewer than 2 vertices are
  // dropped; the others lose their redundant vertices and get the current
  // layer's ID, colour and pen style. The image is consumed. Result 0 when
  // the image is not 1-bit (resp. 8-bit) or has no pixels (nothing done),
  // else 1. When a line cannot be made, kVectorizeNoMemory is shown once
  // per call and the scan goes on with the next row.
  int Trace1Bit(int left, int top, int width, int height);
  int Trace8Bit(int left, int top, int width, int height);

  // Follows one line from (x, y) into chain. mode 0: (x, y) is a set pixel
  // found by the scan; a pixel inside a line is followed both ways, a line's
  // end next to a junction begins on its node. mode 1: (x, y) is a
  // junction's node taken from the queue; the first branch left is
  // followed. Result: the number of vertices appended. The junctions are
  // those found by the last Trace call, or over the whole image (and
  // cleared from it) on the first call without one.
  std::int64_t TraceLine1Bit(CChain& chain, int x, int y, CJunctionQueue& queue, int mode);
  std::int64_t TraceLine8Bit(CChain& chain, int x, int y, CJunctionQueue& queue, int mode);

 protected:
  // Makes a new line at the end of the target list; null when memory runs
  // out.
  virtual CChain* NewChain();

 private:
  template <class Access>
  int TraceRect(Access& access, int left, int top, int width, int height);
  // TraceRect with the lines finished on the worker threads while the scan
  // walks on this one; false when the rectangle is too small to band
  // (nothing done then).
  template <class Access>
  bool TraceBanded(Access& access, std::int64_t l, std::int64_t t, std::int64_t r, std::int64_t b);
  // Gives line the vertices walked, without the redundant ones, its bounds
  // and the current layer's attributes.
  void FinishLine(CChain& walked, CChain& line) const;
  // Drops the line (the list's last) when fewer than 2 vertices were
  // walked, else finishes it.
  void FinishChain(CChain* chain, CChain& walked);
  void ReportOutOfMemory();
  // Finds the junction pixels of the rectangle and clears them from the
  // image; the walks end on their nodes.
  template <class Access>
  void FindJunctions(Access& access, std::int64_t l, std::int64_t t, std::int64_t r, std::int64_t b);
  template <class Access>
  std::int64_t TraceLine(Access& access, CChain& chain, int x, int y, CJunctionQueue& queue, int mode);

  CRasterImage& m_image;
  CChainList& m_lines;
  CLayerList& m_layers;
  bool m_reported = false;
  int m_layerId = 0;
  COLORREF m_layerColor = 0;
  int m_penStyle = 0;
  CJunctionMap m_junctions;
  bool m_haveJunctions = false;
};

}  // namespace qzn
