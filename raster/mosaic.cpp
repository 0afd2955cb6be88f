// Mosaic, merge paste, colour composition and rendering vectors to a .BMP.
#include "raster/mosaic.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <memory>
#include <optional>
#include <unordered_map>
#include <utility>

#include "model/chainlist.h"
#include "model/helpers.h"
#include "model/note.h"
#include "model/ptlist.h"
#include "platform/canvas.h"
#include "platform/host.h"
#include "platform/numfmt.h"
#include "raster/depthconv.h"
#include "raster/dib.h"
#include "raster/imagefile.h"
#include "raster/imaging.h"
#include "raster/resample.h"
#include "resources/messages_common.h"
#include "resources/messages_raster.h"

namespace qzn {

namespace {

double Row4(const double* r, double x, double y) { return r[0] * x + r[1] * y + r[2] * x * y + r[3]; }

// The whole map unit nearest v: placements computed through two fits land a
// hair off the integer they stand for, and truncating would lose a pixel.
std::int64_t NearestPixel(double v) { return static_cast<std::int64_t>(std::floor(v + 0.5)); }

int PasteAt(CRasterImage* out, const CRasterImage& tile, std::int64_t x, std::int64_t y) {
  if (x < INT32_MIN || y < INT32_MIN || x > INT32_MAX || y > INT32_MAX) return 1;  // nowhere near the output
  return CopyIntoRect(out, static_cast<int>(x), static_cast<int>(y), tile.width, tile.height, tile);
}

// Smooths the top row and left column of a tile pasted at (x, y). Bits
// have no mean: a bilevel mosaic keeps its seams as pasted.
int SmoothSeams(CRasterImage* out, std::int64_t x, std::int64_t y, int w, int h) {
  if (out->bitsPerSample == 1 || x <= INT32_MIN || y <= INT32_MIN || x >= INT32_MAX || y >= INT32_MAX) return 1;
  return InterpolateRect(out, static_cast<int>(x), static_cast<int>(y), w, h);
}

// Where a tile went in the mosaic, and whether its seams are smoothed.
struct Placed {
  std::int64_t x, y, w, h;
  bool seams;
};

// One bit for each pixel of a w x h image, all clear when made.
class CPixelMask {
 public:
  CPixelMask(std::int64_t w, std::int64_t h)
      : m_width(w), m_count(w * h), m_bits(static_cast<std::size_t>((m_count + 63) / 64), 0) {}
  bool Test(std::int64_t x, std::int64_t y) const {
    const std::int64_t at = y * m_width + x;
    return m_bits[static_cast<std::size_t>(at >> 6)] >> (at & 63) & 1;
  }
  // Sets the pixels x0 to x1 - 1 of row y, a word at a time.
  void SetRun(std::int64_t x0, std::int64_t x1, std::int64_t y) {
    for (std::int64_t from = y * m_width + x0, to = y * m_width + x1; from < to;) {
      const std::int64_t n = std::min<std::int64_t>(64 - (from & 63), to - from);
      m_bits[static_cast<std::size_t>(from >> 6)] |=
          n == 64 ? ~std::uint64_t{0} : ((std::uint64_t{1} << n) - 1) << (from & 63);
      from += n;
    }
  }
  bool All() const {
    const std::size_t whole = static_cast<std::size_t>(m_count / 64);
    for (std::size_t k = 0; k < whole; ++k)
      if (~m_bits[k]) return false;
    const std::int64_t rest = m_count & 63;
    return rest == 0 || m_bits[whole] == (std::uint64_t{1} << rest) - 1;
  }

 private:
  std::int64_t m_width, m_count;
  std::vector<std::uint64_t> m_bits;
};

// The seams of a mosaic of palette indices or class numbers, smoothed once
// every tile lies. A seam pixel takes the index of the pixel above (left
// of) it, as the tiles laid it: a copy of a neighbour's copy (beside a tile
// one pixel wide or high, where tiles overlap) would be a class from two
// or three pixels away, and a neighbour a later tile pastes over would
// leave the seam a class that no neighbour has. A seam a later tile covers
// is no seam. The tiles are visited from the last, a bit a pixel marking
// what later ones cover; the mask is handed back for the ground's test.
CPixelMask SmoothIndexSeams(CRasterImage* out, const std::vector<Placed>& placed) {
  const std::int64_t w = out->width, h = out->height;
  CPixelMask covered(w, h);
  // (pixel y x w + x, its index) in the order InterpolateRect writes them:
  // a tile's corner takes its column's.
  std::vector<std::pair<std::int64_t, BYTE>> changes;
  for (auto p = placed.rbegin(); p != placed.rend(); ++p) {
    const std::int64_t x0 = std::max<std::int64_t>(p->x, 0), x1 = std::min(p->x + p->w, w);
    const std::int64_t y0 = std::max<std::int64_t>(p->y, 0), y1 = std::min(p->y + p->h, h);
    if (x0 >= x1 || y0 >= y1) continue;
    if (p->seams) {
      // As InterpolateRect places its passes.
      if (p->y >= 2 && p->y <= h - 2)
        for (std::int64_t c = x0; c < x1; ++c)
          if (!covered.Test(c, p->y))
            changes.emplace_back(p->y * w + c, out->GetByte(static_cast<int>(c), static_cast<int>(p->y - 1)));
      if (p->x >= 2 && p->x <= w - 2)
        for (std::int64_t r = y0; r < y1; ++r)
          if (!covered.Test(p->x, r))
            changes.emplace_back(r * w + p->x, out->GetByte(static_cast<int>(p->x - 1), static_cast<int>(r)));
    }
    for (std::int64_t r = y0; r < y1; ++r) covered.SetRun(x0, x1, r);
  }
  for (const auto& [at, index] : changes) out->GetRow(static_cast<int>(at / w))[at % w] = index;
  return covered;
}

// The colour of entry i of a palette image (a grey ramp without a table).
std::uint32_t EntryColour(const CRasterImage& im, int i) {
  if (!im.red) return static_cast<std::uint32_t>(i) * 0x010101u;
  return static_cast<std::uint32_t>(im.red[i]) << 16 | static_cast<std::uint32_t>(im.green[i]) << 8 | im.blue[i];
}

// The indices the pixels of an 8-bit image of one plane use.
std::array<bool, 256> IndicesUsed(const CRasterImage& im) {
  std::array<bool, 256> used{};
  for (int y = 0; y < im.height; ++y) {
    const BYTE* row = im.GetRow(y);
    for (int x = 0; x < im.width; ++x) used[row[x]] = true;
  }
  return used;
}

// The one colour table of a mosaic of palette images. Each scan brings its
// own table, and an index means nothing without it: every tile's indices
// are mapped by colour into the mosaic's table, which starts as the first
// tile's. A colour the table holds keeps its index there (the tile's own
// index where that entry holds it); a new colour takes the tile's own index
// where that entry is free, else the first free entry. Entries no pixel
// uses are free. Entry 0 is the ground (the mosaic starts zeroed): it keeps
// the first table's colour, and is given a tile's colour only when every
// other entry is taken; the ground must then be covered.
class CMosaicPalette {
 public:
  CMosaicPalette(const CRasterImage& first, CRasterImage* output) : m_out(output) {
    if (!m_out->red && m_out->AllocPalette())
      for (int i = 0; i < 256; ++i) m_out->red[i] = m_out->green[i] = m_out->blue[i] = static_cast<BYTE>(i);
    m_used = IndicesUsed(first);
    m_groundUsed = m_used[0];
    m_used[0] = true;
    for (int i = 0; i < 256; ++i)
      if (m_used[i]) m_entry.emplace(EntryColour(*m_out, i), i);  // the lowest entry of a colour
  }

  // Brings the tile's pixels into the mosaic's table; false when its
  // colours do not fit.
  bool Take(CRasterImage& tile) {
    const std::array<bool, 256> used = IndicesUsed(tile);
    std::array<int, 256> to{};
    std::vector<int> waiting;
    auto known = [&](int i) {
      const auto at = m_entry.find(EntryColour(tile, i));
      if (at == m_entry.end()) return false;
      to[i] = at->second;
      return true;
    };
    for (int i = 0; i < 256; ++i) {
      to[i] = i;
      if (!used[i] || (m_used[i] && EntryColour(*m_out, i) == EntryColour(tile, i)) || known(i)) continue;
      if (!m_used[i]) {
        Give(i, EntryColour(tile, i));
        continue;
      }
      waiting.push_back(i);
    }
    for (int i : waiting) {
      if (known(i)) continue;
      int free = 1;
      while (free < 256 && m_used[free]) ++free;
      if (free == 256) {
        if (m_groundUsed || m_groundGiven) return false;
        // The ground's colour stays known only where a pixel holds it.
        const std::uint32_t ground = EntryColour(*m_out, 0);
        m_entry.erase(ground);
        for (int j = 255; j > 0; --j)
          if (EntryColour(*m_out, j) == ground) m_entry[ground] = j;
        free = 0;
        m_groundGiven = true;
      }
      Give(free, EntryColour(tile, i));
      to[i] = free;
    }
    bool same = true;
    for (int i = 0; i < 256; ++i)
      if (used[i]) {
        same = same && to[i] == i;
        m_groundUsed = m_groundUsed || to[i] == 0;
      }
    if (same) return true;
    for (int y = 0; y < tile.height; ++y) {
      BYTE* row = tile.GetRow(y);
      for (int x = 0; x < tile.width; ++x) row[x] = static_cast<BYTE>(to[row[x]]);
    }
    return true;
  }

  // The table could be had (a palette image read without one has a grey ramp).
  bool Ready() const { return m_out->red != nullptr; }
  // Entry 0 holds a tile's colour: the ground has none of its own.
  bool GroundGiven() const { return m_groundGiven; }

 private:
  void Give(int entry, std::uint32_t colour) {
    m_out->red[entry] = static_cast<BYTE>(colour >> 16);
    m_out->green[entry] = static_cast<BYTE>(colour >> 8);
    m_out->blue[entry] = static_cast<BYTE>(colour);
    m_used[entry] = true;
    m_entry.emplace(colour, entry);
  }

  CRasterImage* m_out;
  std::array<bool, 256> m_used{};  // entries that pixels use (0, the ground, always)
  bool m_groundUsed = false;       // pixels of the tiles use entry 0
  bool m_groundGiven = false;
  std::unordered_map<std::uint32_t, int> m_entry;  // colour -> the entry holding it
};

// Grey brightness of a sample of an 8-bit grey image, whichever way it is stored.
inline int Brightness(const CRasterImage& im, BYTE v) { return im.photometric == kPhotometricMinIsWhite ? 255 - v : v; }

bool IsBandImage(const CRasterImage& im) { return im.IsGrey() && im.planes == 1; }

// Sample of a band at the position proportional to (x, y) in a w x h image.
inline int BandSample(const CRasterImage& band, std::int64_t x, std::int64_t y, std::int64_t w, std::int64_t h) {
  const std::int64_t bx = x * band.width / w, by = y * band.height / h;
  return Brightness(band, band.GetByte(static_cast<int>(bx), static_cast<int>(by)));
}

}  // namespace

// ---------------------------------------------------------------------------
// Mosaic

int MosaicImages(const std::vector<std::string>& files, int columns, int rows, CRasterImage* output, int mode,
                 double horizontalOverlap, double verticalOverlap, const CImageGeoreferencer& georeference) {
  if (files.empty() || !output || columns < 1 || rows < 1) return 0;
  // The overlaps become pixel counts; what is no number has none.
  if (mode == kMosaicMatched && !(std::isfinite(horizontalOverlap) && std::isfinite(verticalOverlap))) {
    AfxMessageBox(res::text::kMosaicOverlapNotNumber, MB_OK | MB_ICONERROR);
    return 0;
  }
  CRasterImage first;
  if (!ReadImageFile(files[0], first) || !first.pixels) return 0;
  double invX[4] = {0, 0, 0, 0}, invY[4] = {0, 0, 0, 0};
  if (mode == kMosaicGeoreferenced && !(georeference && georeference(files[0], first, invX, invY, 1)))
    mode = kMosaicGrid;

  // A step that cannot take a tile ends the mosaic, saying which tile and
  // which step: an image with a tile missing must not pass for the mosaic.
  auto failed = [](const char* format, const std::string& file, const CRasterImage& tile) {
    AfxMessageBox(FormatText(format, file.c_str(), tile.bitsPerSample), MB_OK | MB_ICONERROR);
    return 0;
  };

  // The tiles' sizes from their headers, before the output is made (the
  // first's size where a header cannot be read), and whether a tile will be
  // laid (of the first's format).
  const std::size_t count = std::min<std::size_t>(files.size(), static_cast<std::size_t>(columns) * rows);
  const std::int64_t fw = first.width, fh = first.height;
  struct TileSize {
    std::int64_t w, h;
    bool laid;
  };
  std::vector<TileSize> sizes(count, TileSize{fw, fh, true});
  for (std::size_t k = 1; k < count; ++k) {
    // The cells need the first row and column; the grid's test of a cut sheet, every tile.
    if (mode != kMosaicGrid && k >= static_cast<std::size_t>(columns) && k % columns != 0) continue;
    CRasterImage header;
    CImageReadOutcome outcome;
    if (ReadImageByType(files[k], header, outcome, ImageReadPart::header) && header.width > 0 && header.height > 0)
      sizes[k] = TileSize{header.width, header.height, header.SameFormat(first) && header.planes == first.planes};
  }

  // The grid's cells. Column c is as wide as the first row's tile c, row r
  // as high as the first column's tile r (the first's size where the list
  // has no such tile): a sheet cut into tiles whose last ones are narrower
  // or lower (its size no multiple of the tile's) comes back whole. In the
  // grid mode that holds only when the tiles are such a cut, each as large
  // as its cell (a column's tiles equally wide, a row's equally high); any
  // other tile of another size makes every cell the first's size, each
  // tile resampled to it both ways.
  const std::size_t lastColumn = std::min<std::size_t>(count, static_cast<std::size_t>(columns)) - 1;
  const std::size_t lastRow = (count - 1) / static_cast<std::size_t>(columns);
  std::vector<std::int64_t> cellW(static_cast<std::size_t>(columns), fw), cellH(static_cast<std::size_t>(rows), fh);
  for (std::size_t c = 0; c <= lastColumn; ++c) cellW[c] = sizes[c].w;
  for (std::size_t r = 0; r <= lastRow; ++r) cellH[r] = sizes[r * columns].h;
  auto cutSheet = [&] {
    for (std::size_t k = 0; k < count; ++k)
      if (sizes[k].laid && (sizes[k].w != cellW[k % columns] || sizes[k].h != cellH[k / columns])) return false;
    return true;
  };
  if (mode == kMosaicGrid && !cutSheet()) {
    std::fill(cellW.begin(), cellW.end(), fw);
    std::fill(cellH.begin(), cellH.end(), fh);
  }
  std::vector<std::int64_t> cellX(static_cast<std::size_t>(columns) + 1, 0),
      cellY(static_cast<std::size_t>(rows) + 1, 0);
  for (int c = 0; c < columns; ++c) cellX[c + 1] = cellX[c] + cellW[static_cast<std::size_t>(c)];
  for (int r = 0; r < rows; ++r) cellY[r + 1] = cellY[r] + cellH[static_cast<std::size_t>(r)];
  const std::int64_t ow = cellX[columns], oh = cellY[rows];

  CRasterImage built;
  std::unique_ptr<BYTE[]> block;
  if (ow <= INT32_MAX && oh <= INT32_MAX && built.CopyFrom(first, 0, 0))
    block = AllocImageBlock(first.bitsPerSample, first.planes, ow, oh);
  if (!block) {
    AfxMessageBox(res::text::kOutOfMemory, MB_OK | MB_ICONERROR);
    return 0;
  }
  built.width = static_cast<int>(ow);
  built.height = static_cast<int>(oh);
  std::memset(block.get(), 0, static_cast<std::size_t>(ImageRowBytes(ow, first.bitsPerSample) * oh * first.planes));
  built.SetPixelBlock(std::move(block));
  if (!CopyIntoRect(&built, 0, 0, first.width, first.height, first))
    return failed(res::text::kMosaicPasteFailedFormat, files[0], first);
  output->MoveFrom(built);

  // Palette images: one table for all (classes keep their numbers).
  std::optional<CMosaicPalette> palette;
  if (output->IsPaletteColor()) {
    palette.emplace(first, output);
    if (!palette->Ready()) {
      AfxMessageBox(res::text::kOutOfMemory, MB_OK | MB_ICONERROR);
      return 0;
    }
  }
  // Seams of indices wait until every tile lies.
  const bool indices = output->IsPaletteColor() || output->IsSeparated();
  std::vector<Placed> placed{{0, 0, fw, fh, false}};
  auto place = [&](const CRasterImage& t, std::int64_t px, std::int64_t py, bool seams) {
    if (!PasteAt(output, t, px, py)) return false;
    placed.push_back(Placed{px, py, t.width, t.height, seams});
    return true;
  };
  auto smooth = [&](std::int64_t px, std::int64_t py, int tw, int th) {
    return indices || SmoothSeams(output, px, py, tw, th);
  };

  std::int64_t x = columns > 1 ? fw : 0, y = columns > 1 ? 0 : fh;  // running position of the matched mode
  for (std::size_t k = 1; k < count; ++k) {
    const int col = static_cast<int>(k % columns), row = static_cast<int>(k / columns);
    const bool nextStartsRow = (k + 1) % columns == 0;
    CRasterImage tile;
    if (!ReadImageFile(files[k], tile)) return 0;
    if (!tile.pixels || !tile.SameFormat(*output) || tile.planes != output->planes) continue;
    if (palette && !palette->Take(tile)) {
      AfxMessageBox(FormatText(res::text::kMosaicTooManyColoursFormat, files[k].c_str()), MB_OK | MB_ICONERROR);
      return 0;
    }
    const int tw = tile.width, th = tile.height;

    if (mode == kMosaicGrid) {
      // A tile of another size than its cell is brought to it.
      const std::int64_t cw = cellX[col + 1] - cellX[col], ch = cellY[row + 1] - cellY[row];
      const CRasterImage* src = &tile;
      CRasterImage sized;
      if (tw != cw || th != ch) {
        const int copied = sized.CopyFrom(first, 0, 0);
        sized.width = static_cast<int>(cw);
        sized.height = static_cast<int>(ch);
        if (!copied || !sized.AllocPixels()) {
          AfxMessageBox(res::text::kOutOfMemory, MB_OK | MB_ICONERROR);
          return 0;
        }
        if (!ResampleInto(&sized, tile)) {
          AfxMessageBox(FormatText(res::text::kMosaicResampleFailedFormat, files[k].c_str(), sized.width, sized.height,
                                   tile.bitsPerSample),
                        MB_OK | MB_ICONERROR);
          return 0;
        }
        src = &sized;
      }
      if (!place(*src, cellX[col], cellY[row], false))
        return failed(res::text::kMosaicPasteFailedFormat, files[k], tile);
    } else if (mode == kMosaicMatched) {
      // In doubles, and never more than the tile.
      const int ovw = static_cast<int>(std::clamp(std::floor(horizontalOverlap * tw), 0.0, static_cast<double>(tw)));
      const int ovh = static_cast<int>(std::clamp(std::floor(verticalOverlap * th), 0.0, static_cast<double>(th)));
      RECT templ{}, reference{}, window{};
      const int ix = static_cast<int>(x), iy = static_cast<int>(y);
      if (col != 0) {
        templ = RECT{0, 0, ovw, th - 1};
        reference = RECT{ix - ovw, iy, ix - 1, iy + th - 1};
        window = RECT{ix - ovw, std::max(0, iy - ovh / 2), ix - 1, iy + ovh / 2};
      } else {
        templ = RECT{0, 0, tw - 1, ovh};
        reference = RECT{ix, iy - ovh, ix + tw - 1, iy - 1};
        window = RECT{std::max(0, ix - ovw / 2), iy - ovh, ix + ovw / 2, iy - 1};
      }
      int fx = -1, fy = -1;
      if ((ovw > 0 || col == 0) && (ovh > 0 || col != 0) &&
          MatchTemplate(*output, window, reference, tile, templ, &fx, &fy)) {
        if (!place(tile, fx, fy, true)) return failed(res::text::kMosaicPasteFailedFormat, files[k], tile);
        if (!smooth(fx, fy, tw, th)) return failed(res::text::kMosaicSeamFailedFormat, files[k], tile);
        x = fx + static_cast<std::int64_t>(tw);
        y = nextStartsRow ? fy + static_cast<std::int64_t>(th) : fy;
      } else {
        if (!place(tile, x, y, false)) return failed(res::text::kMosaicPasteFailedFormat, files[k], tile);
        x += tw;
        if (nextStartsRow) y += th;
      }
      if (nextStartsRow) x = 0;
    } else {
      double gx[4], gy[4];
      if (!georeference || !georeference(files[k], tile, gx, gy, 0)) continue;
      // Both corners through the map into the first image's pixel grid.
      double px[2], py[2];
      const double cx[2] = {0.0, tw - 1.0}, cy[2] = {0.0, th - 1.0};
      for (int c = 0; c < 2; ++c) {
        const double mx = Row4(gx, cx[c], cy[c]), my = Row4(gy, cx[c], cy[c]);
        px[c] = Row4(invX, mx, my);
        py[c] = Row4(invY, mx, my);
      }
      const double left = std::min(px[0], px[1]), top = std::min(py[0], py[1]);
      if (!std::isfinite(left) || !std::isfinite(top)) continue;
      // West or north of the first tile the tile is cut at the edge, not
      // pushed onto it.
      const std::int64_t tx = NearestPixel(left), ty = NearestPixel(top);
      if (!place(tile, tx, ty, true)) return failed(res::text::kMosaicPasteFailedFormat, files[k], tile);
      if (!smooth(tx, ty, tw, th)) return failed(res::text::kMosaicSeamFailedFormat, files[k], tile);
    }
  }

  const bool groundGiven = palette && palette->GroundGiven();
  if (!groundGiven && !(indices && mode != kMosaicGrid)) return 1;
  try {
    const CPixelMask covered = SmoothIndexSeams(output, placed);
    // A tile's colour in entry 0 would show wherever no tile lies.
    if (groundGiven && !covered.All()) {
      AfxMessageBox(res::text::kMosaicNoColourForGround, MB_OK | MB_ICONERROR);
      return 0;
    }
  } catch (const std::bad_alloc&) {
    AfxMessageBox(res::text::kOutOfMemory, MB_OK | MB_ICONERROR);
    return 0;
  }
  return 1;
}

// ---------------------------------------------------------------------------
// Merge paste

int PasteImageRegion(CRasterImage* image, const CRasterImage& source, const RECT& rect, int mode) {
  if (!image || !PasteImage(image, source, rect, mode)) return 0;
  if (image->planes == 3 && image->bitsPerSample == 8) Frequency24to8(image);
  return 1;
}

// ---------------------------------------------------------------------------
// Colour composition

namespace {

struct Bands {
  CRasterImage image[3];
  bool present[3] = {false, false, false};
};

// Gives the result its three planes and display palette and hands it to the
// target; the target is untouched when memory runs out.
int InstallColour(CRasterImage* target, CRasterImage& result, std::unique_ptr<BYTE[]> block, const char* noMemory) {
  result.bitsPerSample = 8;
  result.planes = 3;
  result.photometric = kPhotometricRgb;
  result.SetPixelBlock(std::move(block));
  if (!Frequency24to8(&result)) {
    AfxMessageBox(noMemory);
    return 0;
  }
  target->MoveFrom(result);
  return 1;
}

}  // namespace

int ComposeRgbImage(CRasterImage* output, const std::string& redFile, const std::string& greenFile,
                    const std::string& blueFile) {
  if (!output) return 0;
  Bands bands;
  const std::string* names[3] = {&redFile, &greenFile, &blueFile};
  const auto& failures = res::text::kColourSourceReadErrors;
  for (int k = 0; k < 3; ++k) {
    if (names[k]->empty()) continue;
    if (ReadImageFile(*names[k], bands.image[k]) && bands.image[k].pixels) {
      bands.present[k] = true;
      continue;
    }
    AfxMessageBox(failures[k]);
    if (k == 2) return 0;
  }
  int lead = -1;
  for (int k = 0; k < 3; ++k)
    if (bands.present[k]) {
      if (lead < 0) lead = k;
      if (!IsBandImage(bands.image[k])) {
        AfxMessageBox(res::text::kImageTypeMismatch);
        return 0;
      }
    }
  if (lead < 0) {
    AfxMessageBox(res::text::kNoImageSource);
    return 0;
  }
  const std::int64_t w = bands.image[lead].width, h = bands.image[lead].height;
  auto block = AllocImageBlock(8, 3, w, h);
  if (!block) {
    AfxMessageBox(res::text::kMergeNoMemory);
    return 0;
  }
  CStatusProgress progress;
  progress.SetRange(0, h);
  progress.SetStep(1);
  for (std::int64_t y = 0; y < h; ++y) {
    for (int k = 0; k < 3; ++k) {
      BYTE* out = block.get() + w * h * k + w * y;
      if (!bands.present[k]) {
        std::memset(out, 0, static_cast<std::size_t>(w));
        continue;
      }
      for (std::int64_t x = 0; x < w; ++x) out[x] = static_cast<BYTE>(BandSample(bands.image[k], x, y, w, h));
    }
    progress.StepIt();
  }
  CRasterImage result;
  result.width = static_cast<int>(w);
  result.height = static_cast<int>(h);
  result.xResolution = bands.image[lead].xResolution;
  result.yResolution = bands.image[lead].yResolution;
  result.resolutionUnit = bands.image[lead].resolutionUnit;
  return InstallColour(output, result, std::move(block), res::text::kMergeNoMemory);
}

int ComposeRgbFromFiles(CRasterImage* image, const std::string& redFile, const std::string& greenFile,
                        const std::string& blueFile) {
  if (!image) return 0;
  Bands bands;
  const std::string* names[3] = {&redFile, &greenFile, &blueFile};
  const auto& failures = res::text::kColourSourceReadErrors;
  for (int k = 0; k < 3; ++k)
    if (!ReadImageFile(*names[k], bands.image[k]) || !bands.image[k].pixels) {
      AfxMessageBox(failures[k]);
      return 0;
    }
  // The image's pixels are read as brightness: only an 8-bit grey image has it.
  if (!IsBandImage(*image) || !IsBandImage(bands.image[0]) || !IsBandImage(bands.image[1]) ||
      !IsBandImage(bands.image[2])) {
    AfxMessageBox(res::text::kImageTypeMismatch);
    return 0;
  }
  const std::int64_t w = image->width, h = image->height;
  auto block = AllocImageBlock(8, 3, w, h);
  if (!block) {
    AfxMessageBox(res::text::kOutOfMemory);
    return 0;
  }
  int lo[3], range[3];
  for (int k = 0; k < 3; ++k) {
    const CRasterImage& b = bands.image[k];
    int mn = 255, mx = 0;
    for (int y = 0; y < b.height; ++y)
      for (int x = 0; x < b.width; ++x) {
        const int v = Brightness(b, b.GetByte(x, y));
        mn = std::min(mn, v), mx = std::max(mx, v);
      }
    lo[k] = mn;
    range[k] = std::max(mx - mn, 1);
  }
  CStatusProgress progress;
  progress.SetRange(0, h);
  progress.SetStep(1);
  for (std::int64_t y = 0; y < h; ++y) {
    for (std::int64_t x = 0; x < w; ++x) {
      double s[3];
      for (int k = 0; k < 3; ++k)
        s[k] = static_cast<double>((BandSample(bands.image[k], x, y, w, h) - lo[k]) * 255 / range[k]);
      const double intensity = 0.299 * s[0] + 0.587 * s[1] + 0.114 * s[2];
      const int pixel = Brightness(*image, image->GetByte(static_cast<int>(x), static_cast<int>(y)));
      for (int k = 0; k < 3; ++k) {
        // A pixel brighter than the bands' intensity would overflow a byte.
        const double v = intensity > 0 ? s[k] * (pixel / intensity) : 0.0;
        block[static_cast<std::size_t>(w * h * k + w * y + x)] = static_cast<BYTE>(std::min(v, 255.0));
      }
    }
    progress.StepIt();
  }
  CRasterImage result;
  if (!result.CopyFrom(*image, 0, 0)) {
    AfxMessageBox(res::text::kOutOfMemory);
    return 0;
  }
  result.FreePalette();
  return InstallColour(image, result, std::move(block), res::text::kOutOfMemory);
}

// ---------------------------------------------------------------------------
// Vectors to a bitmap file

namespace {

// The image resampled to the canvas, drawn through the display reduction.
bool DrawImage(CRasterCanvas& dc, const CRasterImage& image) {
  const int w = dc.Width(), h = dc.Height();
  const bool rgb = image.IsRGB();
  const int flags = rgb ? kDisplayRGB : 0;
  const std::int64_t rowBytes = DisplayRowBytes(w, flags);
  std::vector<BYTE> buffer, palette(1024);
  try {
    buffer.resize(static_cast<std::size_t>(rowBytes * h));
  } catch (const std::bad_alloc&) {
    return false;
  }
  CImageArea area{0, 0, image.width, image.height, 0};
  std::int32_t param = 0;
  if (GetDisplayBuffer(&image, &area, buffer.data(), w, h, palette.data(), nullptr, &param, flags) < 0) return false;
  for (int y = 0; y < h; ++y) {
    const BYTE* row = buffer.data() + rowBytes * (h - 1 - y);  // bottom-up
    for (int x = 0; x < w; ++x) {
      if (rgb) {
        dc.SetPixel(x, y, RGB(row[3 * x + 2], row[3 * x + 1], row[3 * x]));
      } else {
        const BYTE* e = &palette[static_cast<std::size_t>(row[x]) * 4];
        dc.SetPixel(x, y, RGB(e[2], e[1], e[0]));
      }
    }
  }
  return true;
}

}  // namespace

int RenderImageToDib(const std::string& fileName, int withImage, const CRasterImage* image, const RECT& extent,
                     const CChainList* lines, const CPtList* points, const CNoteList* notes) {
  if (fileName.size() < 2) return 0;
  const std::int64_t ew = static_cast<std::int64_t>(extent.right) - extent.left;
  const std::int64_t eh = static_cast<std::int64_t>(extent.bottom) - extent.top;
  // Nothing to scale from: the doubling below would never end.
  if (ew <= 0 || eh <= 0) return 0;
  const bool hasImage = image && image->pixels && image->width > 0 && image->height > 0;
  std::int64_t w = hasImage ? image->width : ew, h = hasImage ? image->height : eh;
  while (w <= 255 || h <= 255) w *= 2, h *= 2;
  while (w > 8191 || h > 8191) w /= 2, h /= 2;
  w = std::max<std::int64_t>(w / 4 * 4, 4);
  h = std::max<std::int64_t>(h, 1);

  std::unique_ptr<CRasterCanvas> dc;
  try {
    dc = std::make_unique<CRasterCanvas>(static_cast<int>(w), static_cast<int>(h), RGB(255, 255, 255));
  } catch (const std::bad_alloc&) {
    return 0;
  }
  if (withImage && hasImage && !DrawImage(*dc, *image)) return 0;

  const float sx = static_cast<float>(static_cast<double>(w) / static_cast<double>(ew));
  const float sy = static_cast<float>(static_cast<double>(h) / static_cast<double>(eh));
  if (lines)
    for (const CChain* c : *lines)
      if (c) c->DrawScaled(*dc, sx, sy, extent.left, extent.top);
  if (points) points->DrawToBitmap(*dc, sx, sy, extent.left, extent.top);
  if (notes) notes->DrawToBitmap(*dc, sx, sy, extent.left, extent.top);

  std::unique_ptr<CDib, void (*)(HDIB)> dib(MakeRgbDib(static_cast<int>(w), static_cast<int>(h), dc->Pixels().data()),
                                            FreeDib);
  if (!dib) return 0;
  return SaveDibAsBmp(dib.get(), fileName) == 0 ? 1 : 0;
}

}  // namespace qzn
