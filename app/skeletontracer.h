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

#include <bit>
#include <cstdint>
#include <utility>
#include <vector>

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
  void Build(const std::vector<POINT>& pixels, int width, int top, int bottom, const IsSet& isSet);
  bool IsEmpty() const { return m_x.empty(); }
  // Whether (x, y) is a junction pixel. A bit per 4 x 4 block says where
  // none lies (what a walk asks most); a block that holds one has its 16
  // pixels' bits, found by the block's rank among those that hold one.
  bool IsJunctionPixel(int x, int y) const {
    if (x < 0 || x >= m_width) return false;
    return JunctionPixelAt(x, y);
  }
  // The same for a column inside the image, as a walk asks it at its steps.
  bool JunctionPixelAt(int x, int y) const {
    const int row = y - m_top;
    if (static_cast<unsigned>(row) >= static_cast<unsigned>(m_bottom - m_top)) return false;
    const std::size_t block = static_cast<std::size_t>(row >> 2) * m_blocksWide + static_cast<std::size_t>(x >> 2);
    const std::uint64_t word = m_blocks[block >> 6];
    const std::uint64_t below = (std::uint64_t{1} << (block & 63)) - 1;
    if (!((word >> (block & 63)) & 1u)) return false;
    const std::size_t rank = m_blockRank[block >> 6] + BitCount(word & below);
    return (m_blockPixels[rank] >> ((row & 3) * 4 + (x & 3))) & 1u;
  }
  // The junction pixels among the eight neighbours of (x, y), as bits 0 E,
  // 1 NE, 2 N, 3 NW, 4 W, 5 SW, 6 S, 7 SE.
  unsigned JunctionBits(int x, int y) const {
    if (m_x.empty()) return 0;
    return unsigned{IsJunctionPixel(x + 1, y)} | unsigned{IsJunctionPixel(x + 1, y - 1)} << 1 |
           unsigned{IsJunctionPixel(x, y - 1)} << 2 | unsigned{IsJunctionPixel(x - 1, y - 1)} << 3 |
           unsigned{IsJunctionPixel(x - 1, y)} << 4 | unsigned{IsJunctionPixel(x - 1, y + 1)} << 5 |
           unsigned{IsJunctionPixel(x, y + 1)} << 6 | unsigned{IsJunctionPixel(x + 1, y + 1)} << 7;
  }
  // True in the rows whose junctions were found.
  bool Covers(int x, int y) const { return x >= 0 && y >= m_top && x < m_width && y < m_bottom; }
  // The junction whose pixel (x, y) is, -1 when none. A junction is named by
  // its node's place among the junction pixels.
  // With node, the junction's node goes there.
  std::int64_t JunctionAt(int x, int y, POINT* node = nullptr) const;
  POINT Node(std::int64_t junction) const { return PixelAt(junction); }
  // The pixels of a junction (whose node is at node), in raster order, into
  // out (emptied first).
  void PixelsOf(std::int64_t junction, POINT node, std::vector<POINT>& out) const;
  // Whether the junction is a pixel (or knot) of a group that rings a cell.
  bool IsLinked(std::int64_t junction) const { return m_flags[static_cast<std::size_t>(junction)] & kLinked; }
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
  std::int64_t IndexAt(int x, int y) const;
  POINT PixelAt(std::int64_t i) const;

  // The set bits of a word, without the library call std::popcount makes
  // where the processor's own count cannot be assumed.
  static std::size_t BitCount(std::uint64_t v) {
    v = v - ((v >> 1) & 0x5555555555555555u);
    v = (v & 0x3333333333333333u) + ((v >> 2) & 0x3333333333333333u);
    v = (v + (v >> 4)) & 0x0F0F0F0F0F0F0F0Fu;
    return static_cast<std::size_t>((v * 0x0101010101010101u) >> 56);
  }

  int m_width = 0, m_top = 0, m_bottom = 0;
  std::size_t m_blocksWide = 0;
  std::vector<std::uint64_t> m_blocks;      // 4 x 4 blocks holding a junction pixel, a bit each
  std::vector<std::uint32_t> m_blockRank;   // per word of m_blocks: the set blocks before it
  std::vector<std::uint16_t> m_blockPixels; // per set block, in block order: its junction pixels
  // The junction pixels in raster order, a few bytes each: a sheet holds
  // hundreds of thousands of them while its lines are made.
  std::vector<std::int32_t> m_x;            // columns, row by row
  std::vector<std::int64_t> m_rowStart;     // first pixel of each row, and the end
  std::vector<std::int32_t> m_toNode;       // per pixel: its junction's node's index less its own
  std::vector<std::int8_t> m_nodeDx, m_nodeDy;  // per pixel: where its junction's node lies from it
  std::vector<std::uint8_t> m_flags;        // per pixel: kOpened (nodes), kLinked (groups that ring a cell),
                                            // kHasLinks (nodes with links)
  static constexpr std::uint8_t kOpened = 1, kLinked = 2, kHasLinks = 4;
  std::int64_t m_junctions = 0;
  std::uint64_t m_serial = 0;  // which build: a thread's memo of a large junction's pixels holds for one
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
