// The grey level a 16-bit grey image's sample is to show at, worked out here
// from the samples themselves rather than by the program's mapping: a linear
// stretch of the image's range onto 0..255, rounded to the nearest level.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "raster/rasterimage.h"

namespace qzntest {

struct Grey16Stretch {
  const qzn::CRasterImage& img;
  double lo = 65535, hi = 0;

  explicit Grey16Stretch(const qzn::CRasterImage& image) : img(image) {
    for (int y = 0; y < img.height; ++y)
      for (int x = 0; x < img.width; ++x) lo = std::min(lo, Sample(x, y)), hi = std::max(hi, Sample(x, y));
  }
  double Sample(int x, int y) const {
    std::uint16_t s;
    std::memcpy(&s, img.GetRow(y) + 2 * x, 2);
    return static_cast<double>(s);
  }
  int Level(int x, int y) const { return static_cast<int>(std::floor((Sample(x, y) - lo) * 255.0 / (hi - lo) + 0.5)); }
};

}  // namespace qzntest
