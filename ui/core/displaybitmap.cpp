/*
 * Builds the view's 256-entry display palette from an image's sample depth, photometric value and
 * colour map, and turns a display buffer into a plain RGB bitmap. CreateImagePalette fills the
 * table once per image; CreateBitmapFromDib reads index buffers only through the palette it is
 * handed, so both must be given the same table.
 */
#include "ui/core/displaybitmap.h"

#include <cstring>
#include <new>

#include "platform/host.h"
#include "raster/imaging.h"
#include "raster/rasterimage.h"
#include "resources/messages_window.h"
#include "resources/strings.h"

namespace qzn {

int CreateImagePalette(const CRasterImage& image, ViewPalette& palette) {
  // Every entry is cleared first, so the two-entry bilevel case leaves entries 2 to 255 black.
  palette.fill(PaletteEntry{});
  auto set = [&](int i, int r, int g, int b, BYTE flags) {
    palette[static_cast<std::size_t>(i)] =
        PaletteEntry{static_cast<BYTE>(r), static_cast<BYTE>(g), static_cast<BYTE>(b), flags};
  };
  if (image.bitsPerSample == 1) {
    const int first = image.photometric == kPhotometricMinIsWhite ? 200 : 50;
    const int second = image.photometric == kPhotometricMinIsWhite ? 50 : 200;
    set(0, first, first, first, kPaletteReserved);
    set(1, second, second, second, kPaletteReserved);
    return 2;
  }
  // 16-bit grey is shown through its grey levels (GetDisplayBuffer), with
  // the same ramp as 8-bit grey.
  if ((image.bitsPerSample == 8 || image.bitsPerSample == 16) && image.planes == 1 &&
      IsGreyPhotometric(image.photometric)) {
    for (int i = 0; i < 256; ++i) {
      // Under MinIsBlack index i gets grey i; otherwise it gets 255 - i, so index 0 shows white.
      const int v = image.photometric == kPhotometricMinIsBlack ? i : 255 - i;
      set(i, v, v, v, kPaletteReserved);
    }
    return 256;
  }
  if (image.HasPalette()) {
    for (int i = 0; i < 256; ++i) set(i, image.red[i], image.green[i], image.blue[i], 0);
    return 256;
  }
  // With neither a grey image nor a colour map, the index is split into bits: i = 75 gives red (75
  // % 8) * 32 = 96, green (9 % 8) * 32 = 32 and blue (75 / 64) * 64 = 64.
  for (int i = 0; i < 256; ++i) set(i, (i % 8) * 32, ((i / 8) % 8) * 32, (i / 64) * 64, 0);
  return 256;
}

bool CreateBitmapFromDib(const BYTE* bits, int width, int height, bool rgbBuffer, const ViewPalette& palette,
                         RgbBitmap& out) {
  // Emptied before any check, so every false return leaves out empty.
  out = RgbBitmap{};
  if (width <= 0 || height <= 0) {
    AfxMessageBox(res::text::kBitmapForDisplayError);
    return false;
  }
  RgbBitmap bmp;
  bmp.width = width;
  bmp.height = height;
  try {
    // The size is multiplied in size_t so a large width times height does not overflow int; a
    // failed allocation is reported and turned into false instead of being thrown on.
    bmp.rgb.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3);
  } catch (const std::bad_alloc&) {
    AfxMessageBox(res::text::kBitmapForDisplayError);
    return false;
  }
  if (!bits) {
    // The pixels cannot be set: drop the bitmap rather than show whatever
    // its memory held.
    AfxMessageBox(res::text::kBitmapError);
    return false;
  }
  // Source rows are DisplayRowBytes long, padding included; destination rows are exactly width * 3
  // bytes.
  const std::int64_t stride = DisplayRowBytes(width, rgbBuffer ? kDisplayRGB : 0);
  for (int y = 0; y < height; ++y) {
    // The buffer is bottom row first: for height 3, output rows 0, 1, 2 read source rows 2, 1, 0.
    const BYTE* src = bits + stride * (height - 1 - y);
    std::uint8_t* dst = bmp.rgb.data() + static_cast<std::size_t>(y) * width * 3;
    if (rgbBuffer) {
      for (int x = 0; x < width; ++x, src += 3, dst += 3) {
        // The buffer's blue, green, red order is turned into red, green, blue.
        dst[0] = src[2];
        dst[1] = src[1];
        dst[2] = src[0];
      }
    } else {
      for (int x = 0; x < width; ++x, dst += 3) {
        const PaletteEntry& e = palette[src[x]];
        dst[0] = e.red;
        dst[1] = e.green;
        dst[2] = e.blue;
      }
    }
  }
  out = std::move(bmp);
  return true;
}

}  // namespace qzn
