// Pictures for the geometry and combination tests.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>

#include "tests/raster/test_imaging_support.h"

using namespace qzn;

namespace imgtest {

// A textured grey picture with detail at several scales and no zeros (a 0
// would count as "nothing here" to the template search).
inline void Texture(CRasterImage& img, int w, int h, std::uint32_t seed) {
  Make8(img, w, h, 1, 1);
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> phase(0, 6.28), noise(-12, 12);
  const double p1 = phase(rng), p2 = phase(rng), p3 = phase(rng);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const double v = 128 + 50 * std::sin(x / 23.0 + y / 41.0 + p1) + 35 * std::cos(x / 9.3 - y / 13.7 + p2) +
                       20 * std::sin((x + 2 * y) / 4.1 + p3) + noise(rng);
      img.SetByte(x, y, static_cast<BYTE>(std::clamp(v, 1.0, 255.0)));
    }
}

// A flat tint as printed and scanned without noise: every 2 x 2 block
// holds 60, 100, 140 and 180 in some order, so every 2 x 2 mean is 120 and
// the picture has nothing but its finest texture. 16 bits: the same tint
// times 257; 1 bit: two set bits in every block.
inline void FlatTint(CRasterImage& img, int w, int h, int bits, std::uint32_t seed) {
  img.Init();
  img.width = w, img.height = h, img.planes = 1, img.bitsPerSample = bits, img.photometric = 1;
  ASSERT_EQ(img.AllocPixels(), 1);
  std::fill(img.pixels, img.pixels + img.GetImageBytes(), std::uint8_t{0});
  std::mt19937 rng(seed);
  for (int by = 0; by < h; by += 2)
    for (int bx = 0; bx < w; bx += 2) {
      int v[4] = {60, 100, 140, 180};
      std::shuffle(v, v + 4, rng);
      for (int k = 0; k < 4; ++k) {
        const int x = bx + k % 2, y = by + k / 2;
        if (x >= w || y >= h) continue;
        if (bits == 1) {
          img.SetBit(x, y, v[k] > 120);
        } else if (bits == 8) {
          img.SetByte(x, y, static_cast<BYTE>(v[k]));
        } else {
          const std::uint16_t s = static_cast<std::uint16_t>(257 * v[k]);
          std::memcpy(img.GetRow(y) + 2 * x, &s, 2);
        }
      }
    }
}

}  // namespace imgtest
