// The raster image record: memory, pixel access, rectangle transfers, stream
// backup and the colour helpers.
#include "raster/rasterimage.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include "raster/imaging.h"
#include "raster/imaging_internal.h"

namespace qzn {

using imaging_detail::Alloc;

CRasterImage::CRasterImage() { Init(); }

CRasterImage::~CRasterImage() = default;

// Called by the constructor and by MoveFrom on the source. Resetting the owning pointers releases
// any blocks still held. Only the validity flags of pixelScale and modelTransformation are
// cleared, not their arrays, so readers go by the flags.
void CRasterImage::Init() {
  pixels = nullptr;
  width = 0;
  height = 0;
  planes = 1;
  bitsPerSample = 8;
  xResolution = 0;
  yResolution = 0;
  photometric = kPhotometricMinIsBlack;
  resolutionUnit = 0;
  pixelBlock.reset();
  paletteBlock.reset();
  red = green = blue = nullptr;
  colorCacheBlock.reset();
  colorCache = nullptr;
  tiePointCount = 0;
  tiePoints = nullptr;
  tiePointBlock.reset();
  pixelScaleValid = 0;
  modelTransformationValid = 0;
  geoRasterType = 0;
  m_rangeKnown = false;
}

// The block size is rows × row bytes × planes, all in 64 bits. For example, 10 × 4 RGB at 8 bits
// gives 10 × 4 × 3 = 120 bytes. A negative dimension or a depth of zero or less is refused before
// any multiplication.
int CRasterImage::AllocPixels() {
  if (width < 0 || height < 0 || planes < 0 || bitsPerSample <= 0) return 0;
  std::int64_t size;
  if (__builtin_mul_overflow(GetRowBytes(), static_cast<std::int64_t>(height), &size) ||
      __builtin_mul_overflow(size, static_cast<std::int64_t>(planes), &size))
    return 0;  // no machine holds that; the old pixels stay
  // A width, height or planes of zero gives a size of zero here.
  if (size == 0) {
    // Nothing to hold: an old block of another size would break the record's
    // size invariant, so it goes.
    pixelBlock.reset();
    pixels = nullptr;
    return 1;
  }
  // The new block is had before the old one is let go, so a failure leaves
  // the image as it was.
  auto block = Alloc<BYTE>(size);
  if (!block) return 0;
  SetPixelBlock(std::move(block));
  return 1;
}

// Clearing m_rangeKnown keeps SampleRange from reporting the range of pixels that are no longer
// held.
void CRasterImage::SetPixelBlock(std::unique_ptr<BYTE[]> block) {
  pixelBlock = std::move(block);
  pixels = pixelBlock.get();
  m_rangeKnown = false;
}

// Only the blocks and their views are released. width, height and the other header fields keep
// their values, so AllocPixels can rebuild the same image.
void CRasterImage::Free() {
  pixelBlock.reset();
  pixels = nullptr;
  m_rangeKnown = false;
  FreePalette();
  FreeColorCache();
  FreeTiePoints();
}

void FreeImageMemory(CRasterImage* image) {
  if (image) image->Free();
}

// The tables are three consecutive 256-byte slices of one block. green and blue are offsets into
// red's block, so releasing paletteBlock invalidates all three pointers at once.
int CRasterImage::AllocPalette() {
  auto block = Alloc<BYTE>(768);
  if (!block) return 0;
  std::memset(block.get(), 0, 768);
  paletteBlock = std::move(block);
  red = paletteBlock.get();
  green = red + 256;
  blue = red + 512;
  return 1;
}

void CRasterImage::FreePalette() {
  paletteBlock.reset();
  red = green = blue = nullptr;
}

int CRasterImage::AllocColorCache() {
  auto block = Alloc<BYTE>(32768);
  if (!block) return 0;
  std::memset(block.get(), 0, 32768);
  colorCacheBlock = std::move(block);
  colorCache = colorCacheBlock.get();
  return 1;
}

void CRasterImage::FreeColorCache() {
  colorCacheBlock.reset();
  colorCache = nullptr;
}

// A negative count releases the old tie points and returns 0, while zero releases them and returns
// 1. On allocation failure the old block, pointer and count are left untouched.
int CRasterImage::AllocTiePoints(std::int32_t count) {
  if (count <= 0) {
    FreeTiePoints();
    return count == 0;
  }
  // The count is widened to size_t before the multiplication by six doubles a point. The trailing
  // () zero-fills the array.
  std::unique_ptr<double[]> block(new (std::nothrow) double[static_cast<std::size_t>(count) * 6]());
  if (!block) return 0;
  tiePointBlock = std::move(block);
  tiePoints = tiePointBlock.get();
  tiePointCount = count;
  return 1;
}

void CRasterImage::FreeTiePoints() {
  tiePointBlock.reset();
  tiePoints = nullptr;
  tiePointCount = 0;
}

void CRasterImage::CopyHeaderFrom(const CRasterImage& src) {
  width = src.width;
  height = src.height;
  planes = src.planes;
  bitsPerSample = src.bitsPerSample;
  xResolution = src.xResolution;
  yResolution = src.yResolution;
  photometric = src.photometric;
  resolutionUnit = src.resolutionUnit;
}

// The self-check matters because the final src.Init() would otherwise wipe this record. The raw
// views are copied after the move; moving a unique_ptr does not touch the separate raw pointer
// fields, so src's views still hold the addresses.
void CRasterImage::MoveFrom(CRasterImage& src) {
  if (&src == this) return;
  CopyHeaderFrom(src);
  pixelBlock = std::move(src.pixelBlock);
  pixels = src.pixels;
  m_rangeKnown = src.m_rangeKnown;
  m_rangeLow = src.m_rangeLow;
  m_rangeHigh = src.m_rangeHigh;
  paletteBlock = std::move(src.paletteBlock);
  red = src.red;
  green = src.green;
  blue = src.blue;
  colorCacheBlock = std::move(src.colorCacheBlock);
  colorCache = src.colorCache;
  tiePointBlock = std::move(src.tiePointBlock);
  tiePoints = src.tiePoints;
  tiePointCount = src.tiePointCount;
  std::memcpy(pixelScale, src.pixelScale, sizeof pixelScale);
  pixelScaleValid = src.pixelScaleValid;
  std::memcpy(modelTransformation, src.modelTransformation, sizeof modelTransformation);
  modelTransformationValid = src.modelTransformationValid;
  geoRasterType = src.geoRasterType;
  src.Init();
}

// Free runs first, so a failure part-way leaves this record with a copied header and whatever was
// allocated so far, not its old contents. The colour cache is copied only when allocate is set,
// since it goes with a pixel block.
int CRasterImage::CopyFrom(const CRasterImage& src, int allocate, int copyPixels) {
  if (&src == this) return 1;
  Free();
  CopyHeaderFrom(src);
  if (src.red) {
    if (!AllocPalette()) return 0;
    std::memcpy(red, src.red, 256);
    std::memcpy(green, src.green, 256);
    std::memcpy(blue, src.blue, 256);
  }
  if (src.tiePointCount > 0 && src.tiePoints) {
    if (!AllocTiePoints(src.tiePointCount)) return 0;
    std::memcpy(tiePoints, src.tiePoints, sizeof(double) * 6 * static_cast<std::size_t>(tiePointCount));
  }
  // The flags are taken even when clear: a georeference of the image this
  // record held before must not outlive it.
  std::memcpy(pixelScale, src.pixelScale, sizeof pixelScale);
  pixelScaleValid = src.pixelScaleValid;
  std::memcpy(modelTransformation, src.modelTransformation, sizeof modelTransformation);
  modelTransformationValid = src.modelTransformationValid;
  geoRasterType = src.geoRasterType;
  if (!allocate) return 1;
  // AllocPixels sizes the block from the header copied above, so it matches the source's layout
  // byte for byte.
  if (!AllocPixels()) return 0;
  if (src.colorCache) {
    if (!AllocColorCache()) return 0;
    std::memcpy(colorCache, src.colorCache, 32768);
  }
  // Both pointers are checked: a source read header-only has no pixels, and a zero-sized image
  // allocates none.
  if (copyPixels && src.pixels && pixels) {
    std::memcpy(pixels, src.pixels, static_cast<std::size_t>(GetImageBytes()));
  }
  return 1;
}

bool CRasterImage::SameFormat(const CRasterImage& o) const {
  return bitsPerSample == o.bitsPerSample && photometric == o.photometric;
}

// One-bit rows are packed eight pixels a byte, rounded up; other depths take whole bytes a sample.
// Width 10 gives 2 bytes at 1 bit, 10 at 8 bits and 20 at 16 bits.
std::int64_t CRasterImage::GetRowBytes() const {
  const std::int64_t w = width;
  if (bitsPerSample == 1) return (w + 7) / 8;
  return ((static_cast<std::int64_t>(bitsPerSample) + 7) / 8) * w;
}

// Depth is clamped to 0..32 bits, so a 1-bit image counts one byte a pixel; width 10 gives 10.
std::int64_t CRasterImage::GetUnpackedRowBytes() const {
  std::int64_t bits = bitsPerSample;
  if (bits > 32) bits = 32;
  if (bits < 0) bits = 0;
  return ((bits + 7) / 8) * static_cast<std::int64_t>(width);
}

// Planes lie back to back. With 10 × 4 at 8 bits, plane 2 starts at 10 × 4 × 2 = 80. An
// out-of-range plane number yields offset 0, the first plane.
std::int64_t CRasterImage::GetPlaneOffset(int n) const {
  if (n < 0 || n >= planes) return 0;
  return GetRowBytes() * static_cast<std::int64_t>(height) * n;
}

bool CRasterImage::IsPaletteColor() const { return pixels && bitsPerSample == 8 && photometric == kPhotometricPalette; }
bool CRasterImage::IsSeparated() const { return pixels && bitsPerSample == 8 && photometric == kPhotometricSeparated; }
bool CRasterImage::IsRGB() const { return pixels && bitsPerSample == 8 && planes == 3; }
bool CRasterImage::IsGrey16() const {
  return pixels && bitsPerSample == 16 && planes == 1 && IsGreyPhotometric(photometric);
}

// The range is computed lazily on first call and cached in the mutable fields until the pixels
// change. memcpy reads each sample without assuming the block is 2-byte aligned.
bool CRasterImage::SampleRange(std::uint16_t& low, std::uint16_t& high) const {
  if (!IsGrey16()) return false;
  if (!m_rangeKnown) {
    // One pass, the samples read as the host keeps them.
    std::uint16_t lo = 0xFFFF, hi = 0;
    const std::int64_t n = static_cast<std::int64_t>(width) * height;
    for (std::int64_t i = 0; i < n; ++i) {
      std::uint16_t v;
      std::memcpy(&v, pixels + 2 * i, 2);
      lo = std::min(lo, v);
      hi = std::max(hi, v);
    }
    m_rangeLow = lo;
    m_rangeHigh = hi;
    m_rangeKnown = true;
  }
  low = m_rangeLow;
  high = m_rangeHigh;
  return true;
}

void CRasterImage::GetRowBits(int y, BYTE* out) const {
  const BYTE* row = GetRow(y);
  // Pixels are packed most significant bit first. For x = 10, the byte is 10 >> 3 = 1 and the
  // shift is 7 − 2 = 5.
  for (int x = 0; x < width; ++x) out[x] = (row[x >> 3] >> (7 - (x & 7))) & 1;
}

void CRasterImage::SetRowBits(int y, const BYTE* in) {
  BYTE* row = GetRow(y);
  // Zeroing the whole row first means unused bits in the last byte end up 0. Only set bits then
  // need writing.
  std::memset(row, 0, static_cast<std::size_t>(GetRowBytes()));
  for (int x = 0; x < width; ++x)
    if (in[x] & 1) row[x >> 3] |= static_cast<BYTE>(0x80 >> (x & 7));
}

void CRasterImage::GetPlaneRow(int y, int n, BYTE* out) const {
  std::memcpy(out, GetRow(y, n), static_cast<std::size_t>(width));
}

void CRasterImage::PutPlaneRow(int y, int n, const BYTE* in) {
  std::memcpy(GetRow(y, n), in, static_cast<std::size_t>(width));
}

// Walks down one column by adding the row size each step, so it reads height bytes from the chosen
// plane.
void CRasterImage::GetPlaneColumn(int x, int n, BYTE* out) const {
  const BYTE* p = GetPlane(n) + x;
  const std::int64_t rb = GetRowBytes();
  for (int y = 0; y < height; ++y, p += rb) out[y] = *p;
}

void CRasterImage::PutPlaneColumn(int x, int n, const BYTE* in) {
  BYTE* p = GetPlane(n) + x;
  const std::int64_t rb = GetRowBytes();
  for (int y = 0; y < height; ++y, p += rb) *p = in[y];
}

void CRasterImage::GetPaletteColor(int i, BYTE* r, BYTE* g, BYTE* b) const {
  // A missing palette or an index outside 0..255 leaves the outputs unchanged; any of r, g or b
  // may be null to skip it.
  if (!red || i < 0 || i > 255) return;
  if (r) *r = red[i];
  if (g) *g = green[i];
  if (b) *b = blue[i];
}

namespace {

// The part of a w x h buffer placed at (x, y) that lies inside the image:
// buffer columns [c0, c1) and rows [r0, r1).
struct Clip {
  int c0, c1, r0, r1;
  bool empty() const { return c0 >= c1 || r0 >= r1; }
};

// For x = −3, w = 10 and an image width of 5: c0 = 3 and c1 = clamp(5 + 3, 0, 10) = 8. Buffer
// columns 3..7 land on image columns 0..4. The 64-bit subtraction cannot overflow for extreme x.
Clip ClipToImage(int x, int y, int w, int h, int width, int height) {
  Clip c;
  c.c0 = std::max(0, -x);
  c.r0 = std::max(0, -y);
  c.c1 = static_cast<int>(std::clamp<std::int64_t>(static_cast<std::int64_t>(width) - x, 0, std::max(w, 0)));
  c.r1 = static_cast<int>(std::clamp<std::int64_t>(static_cast<std::int64_t>(height) - y, 0, std::max(h, 0)));
  return c;
}

}  // namespace

// Only clipped rows and columns are written; other parts of the buffer keep whatever they held.
int CRasterImage::GetRect(int x, int y, BYTE* buffer, int w, int h) const {
  if (!pixels || !buffer) return 0;
  if (bitsPerSample != 1 && bitsPerSample != 8) return 0;
  const Clip c = ClipToImage(x, y, w, h, width, height);
  if (c.empty()) return 1;
  for (int j = c.r0; j < c.r1; ++j) {
    const BYTE* row = GetRow(y + j);
    BYTE* out = buffer + static_cast<std::int64_t>(j) * w;
    if (bitsPerSample == 8) {
      std::memcpy(out + c.c0, row + x + c.c0, static_cast<std::size_t>(c.c1 - c.c0));
    } else {
      for (int i = c.c0; i < c.c1; ++i) {
        const int px = x + i;
        out[i] = (row[px >> 3] >> (7 - (px & 7))) & 1;
      }
    }
  }
  return 1;
}

int CRasterImage::GetRectPacked(int x, int y, BYTE* buffer, int w, int h) const {
  if (bitsPerSample != 1) return GetRect(x, y, buffer, w, h);
  if (!pixels || !buffer) return 0;
  const Clip c = ClipToImage(x, y, w, h, width, height);
  if (c.empty()) return 1;
  // Each packed buffer row takes (w + 7) / 8 bytes. Bit i of a buffer row is counted from the
  // buffer's left edge, not from the image's.
  const std::int64_t stride = (static_cast<std::int64_t>(w) + 7) / 8;
  for (int j = c.r0; j < c.r1; ++j) {
    const BYTE* row = GetRow(y + j);
    BYTE* out = buffer + j * stride;
    // Each clipped row is zeroed across its whole stride before bits are ORed in, so buffer
    // columns left of c0 or right of c1 in that row read as 0.
    std::memset(out, 0, static_cast<std::size_t>(stride));
    for (int i = c.c0; i < c.c1; ++i) {
      const int px = x + i;
      if ((row[px >> 3] >> (7 - (px & 7))) & 1) out[i >> 3] |= static_cast<BYTE>(0x80 >> (i & 7));
    }
  }
  return 1;
}

int CRasterImage::PutRect(int x, int y, const BYTE* buffer, int stride, int rows, int trim) {
  if (!pixels || !buffer) return 0;
  if (bitsPerSample != 1 && bitsPerSample != 8) return 0;
  // The buffer keeps its full stride between rows, but the region written is stride − trim by rows
  // − trim.
  const Clip c = ClipToImage(x, y, stride - trim, rows - trim, width, height);
  if (c.empty()) return 1;
  for (int j = c.r0; j < c.r1; ++j) {
    BYTE* row = GetRow(y + j);
    const BYTE* in = buffer + static_cast<std::int64_t>(j) * stride;
    if (bitsPerSample == 8) {
      std::memcpy(row + x + c.c0, in + c.c0, static_cast<std::size_t>(c.c1 - c.c0));
    } else {
      for (int i = c.c0; i < c.c1; ++i) {
        const int px = x + i;
        const BYTE m = static_cast<BYTE>(0x80 >> (px & 7));
        // Each bit is set or cleared on its own, so neighbouring pixels in the same byte outside
        // the rectangle keep their values. Any nonzero source byte sets the bit.
        if (in[i])
          row[px >> 3] |= m;
        else
          row[px >> 3] &= static_cast<BYTE>(~m);
      }
    }
  }
  return 1;
}

int CRasterImage::PutBandAligned(int x, int y, const BYTE* source, int count, int rows) {
  if (!pixels || !source) return 0;
  if (bitsPerSample != 1 && bitsPerSample != 8) return 0;
  const std::int64_t n = std::max(count, 0);
  std::int64_t stride;
  // Rows are padded to a multiple of 4 bytes. Bilevel count 20 gives 3 bytes, so a stride of 4.
  // RGB count 5 gives 15, so 16. Grey count 5 gives 8.
  if (bitsPerSample == 1)
    stride = ((n + 7) / 8 + 3) / 4 * 4;
  else if (planes == 3)
    stride = (3 * n + 3) / 4 * 4;
  else
    stride = (n + 3) / 4 * 4;
  const Clip c = ClipToImage(x, y, count, rows, width, height);
  if (c.empty()) return 1;
  for (int j = c.r0; j < c.r1; ++j) {
    const BYTE* in = source + j * stride;
    if (bitsPerSample == 8 && planes == 3) {
      for (int k = 0; k < 3; ++k) {
        BYTE* row = GetRow(y + j, k);
        for (int i = c.c0; i < c.c1; ++i) row[x + i] = in[3 * i + k];
      }
    } else if (bitsPerSample == 8) {
      std::memcpy(GetRow(y + j) + x + c.c0, in + c.c0, static_cast<std::size_t>(c.c1 - c.c0));
    } else {
      // Pixel i of the source row goes to column x + i, the bits of a last
      // partial byte included.
      BYTE* row = GetRow(y + j);
      // The source bit comes from index i while the destination uses px = x + i. This lets a band
      // start at a column that is not a multiple of 8.
      for (int i = c.c0; i < c.c1; ++i) {
        const int px = x + i;
        const BYTE m = static_cast<BYTE>(0x80 >> (px & 7));
        if ((in[i >> 3] >> (7 - (i & 7))) & 1)
          row[px >> 3] |= m;
        else
          row[px >> 3] &= static_cast<BYTE>(~m);
      }
    }
  }
  return 1;
}

// Only GetPlaneBytes is written, the first plane, starting from the stream's beginning.
int CRasterImage::WriteRaw(std::FILE* stream) const {
  if (!pixels || !stream) return 0;
  std::rewind(stream);
  const std::size_t n = static_cast<std::size_t>(GetPlaneBytes());
  return std::fwrite(pixels, 1, n, stream) == n ? 1 : 0;
}

int CRasterImage::ReadRaw(std::FILE* stream) {
  if (!pixels || !stream) return 0;
  std::rewind(stream);
  const std::size_t n = static_cast<std::size_t>(GetPlaneBytes());
  return std::fread(pixels, 1, n, stream) == n ? 1 : 0;
}

int CRasterImage::NearestPaletteIndex(int r, int g, int b) const {
  // Without a palette, or for grey and bilevel images, the red value is returned unchanged as the
  // index.
  if (!red || IsGrey() || IsBilevel()) return r;
  return imaging_detail::NearestColor(red, green, blue, 256, r, g, b);
}

// Channels are reduced to 0..255 before both the nearest-colour search and the cache slot. For
// (200, 100, 50) the slot is (6 << 10) | (12 << 5) | 25 = 6553.
int CRasterImage::UpdateColorCache(int r, int g, int b) {
  if (!IsRGB() || !colorCache) return 0;
  r &= 255;
  g &= 255;
  b &= 255;
  const int idx = NearestPaletteIndex(r, g, b);
  colorCache[ColorCacheIndex(r, g, b)] = static_cast<BYTE>(idx);
  return idx;
}

int CRasterImage::IsForeground(int x, int y, int key) const {
  if (!pixels || x < 0 || y < 0 || x >= width || y >= height) return 0;
  const int v = TDGetPixel(this, x, y, 0);
  // The result is 1 for ink. Under MinIsWhite the value 1 is ink; otherwise the value 0 is ink.
  if (IsBilevel()) return photometric == kPhotometricMinIsWhite ? v : !v;
  if (IsGrey()) {
    // The inclusive grey band is packed as low << 16 | high. For example, 10 << 16 | 200 accepts
    // values 10..200.
    const int low = (key >> 16) & 0xFFFF, high = key & 0xFFFF;
    return low <= v && v <= high;
  }
  if (IsPaletteColor() || IsSeparated()) return v == key;
  return 0;
}

std::unique_ptr<BYTE[]> CRasterImage::SampleForeground(const CPixelPoint* points, std::int64_t count, int key) const {
  // At least one byte is allocated so a zero count still yields a non-null result. The count is
  // not otherwise checked against points.
  auto out = Alloc<BYTE>(std::max<std::int64_t>(count, 1));
  if (!out) return nullptr;
  for (std::int64_t i = 0; i < count; ++i) out[i] = static_cast<BYTE>(IsForeground(points[i].x, points[i].y, key));
  return out;
}

// The endpoints are read into locals before p[0] is overwritten; p must have room for major
// entries. For (0,0) to (5,2) this yields (0,0), (1,0), (2,1), (3,1), (4,2) and returns 5.
int CRasterImage::LinePoints(CPixelPoint* p) {
  const int x0 = p[0].x, y0 = p[0].y;
  const int dx = p[1].x - x0, dy = p[1].y - y0;
  const int adx = std::abs(dx), ady = std::abs(dy);
  const int sx = dx > 0 ? 1 : (dx < 0 ? -1 : 0), sy = dy > 0 ? 1 : (dy < 0 ? -1 : 0);
  const bool xMajor = adx >= ady;
  const int major = xMajor ? adx : ady, minor = xMajor ? ady : adx;
  int x = x0, y = y0;
  // The error term starts at 2·minor − major. Each step adds 2·minor; a minor-axis step subtracts
  // 2·major when the term reaches 0 or more.
  int err = 2 * minor - major;
  for (int i = 0; i < major; ++i) {
    p[i].x = x;
    p[i].y = y;
    if (err >= 0) {
      if (xMajor)
        y += sy;
      else
        x += sx;
      err -= 2 * major;
    }
    if (xMajor)
      x += sx;
    else
      y += sy;
    err += 2 * minor;
  }
  return major;
}

}  // namespace qzn
