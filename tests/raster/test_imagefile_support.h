// Helpers of the image-file tests: the fixture generator, and the record as
// the picture a viewer shows, for comparison with independent decoders.
#pragma once

#include <filesystem>

#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "platform/parallel.h"
#include "raster/imagefile.h"
#include "raster/rasterimage.h"
#include "tests/support/testutil.h"

using namespace qzn;

namespace imgtest {

inline const std::string& Python() { return qzntest::Python(); }

inline bool HaveOracle() {
  return qzntest::RunCommand(Python() + " -c 'import PIL, numpy; from osgeo import gdal' >/dev/null 2>&1") == 0;
}

// Runs make_image_fixtures.py for a group into dir; true on success.
inline bool MakeFixtures(const std::string& group, const std::string& dir) {
  const std::string cmd = Python() + " '" + qzntest::SourcePath("tests/raster/make_image_fixtures.py") + "' " + group +
                          " '" + dir + "' 2>&1";
  std::string out;
  const int rc = qzntest::RunCommand(cmd, &out);
  if (rc != 0) std::fprintf(stderr, "%s\n", out.c_str());
  return rc == 0;
}

// Fills a new record of that geometry with pseudo-random pixels (padding bits
// of 1-bit rows clear, as the readers leave them).
inline void MakeTestImage(CRasterImage& img, int w, int h, int bits, int planes, int photometric, unsigned seed = 1) {
  img.width = w;
  img.height = h;
  img.bitsPerSample = bits;
  img.planes = planes;
  img.photometric = photometric;
  ASSERT_EQ(img.AllocPixels(), 1);
  unsigned s = seed;
  for (std::int64_t i = 0; i < img.GetImageBytes(); ++i) {
    s = s * 1103515245u + 12345u;
    img.pixels[i] = static_cast<std::uint8_t>(s >> 16);
  }
  if (bits == 1 && (w & 7))
    for (int y = 0; y < h; ++y)
      img.GetRow(y)[img.GetRowBytes() - 1] &= static_cast<std::uint8_t>(0xFF << (8 - (w & 7)));
}

// A JPEG file's bytes (or a JPEG-compressed TIFF's) with every frame header
// (SOF0) changed: its marker to sof, its sample precision to precision. An
// 8-bit file made 12-bit or lossless (0xC3) this way is a file of a kind
// libjpeg does not read.
inline void RewriteJpegFrames(const std::string& from, const std::string& to, std::uint8_t sof,
                              std::uint8_t precision) {
  std::vector<std::uint8_t> b = qzntest::ReadFileBytes(from);
  int frames = 0;
  for (std::size_t i = 0; i + 4 < b.size(); ++i)
    if (b[i] == 0xFF && b[i + 1] == 0xC0) {
      b[i + 1] = sof;
      b[i + 4] = precision;
      ++frames;
    }
  EXPECT_GT(frames, 0) << from;
  qzntest::WriteFileBytes(to, b);
}

// The record as 3 bytes a pixel: palettes applied (a bilevel image's too),
// white-is-zero grey and bilevel images turned the right way round.
inline std::vector<std::uint8_t> RenderRgb(const CRasterImage& img) {
  std::vector<std::uint8_t> out;
  out.reserve(static_cast<std::size_t>(img.width) * img.height * 3);
  for (int y = 0; y < img.height; ++y)
    for (int x = 0; x < img.width; ++x) {
      int r, g, b;
      if (img.planes == 3) {
        r = img.GetPlaneByte(x, y, 0);
        g = img.GetPlaneByte(x, y, 1);
        b = img.GetPlaneByte(x, y, 2);
      } else {
        const int v = img.bitsPerSample == 1 ? img.GetBit(x, y) : img.GetByte(x, y);
        // A bilevel image read with colours shows them.
        if ((img.photometric == 3 || img.photometric == 5 || img.bitsPerSample == 1) && img.HasPalette()) {
          r = img.red[v];
          g = img.green[v];
          b = img.blue[v];
        } else if (img.bitsPerSample == 1) {
          r = g = b = (img.photometric == 0) == (v == 0) ? 255 : 0;
        } else {
          r = g = b = img.photometric == 0 ? 255 - v : v;
        }
      }
      out.push_back(static_cast<std::uint8_t>(r));
      out.push_back(static_cast<std::uint8_t>(g));
      out.push_back(static_cast<std::uint8_t>(b));
    }
  return out;
}

// The samples plane after plane, one byte each (0/1 at 1 bit), or the
// record's bytes at 16 bits.
inline std::vector<std::uint8_t> RawSamples(const CRasterImage& img) {
  std::vector<std::uint8_t> out;
  if (img.bitsPerSample == 16) {
    out.assign(img.pixels, img.pixels + img.GetImageBytes());
    return out;
  }
  for (int p = 0; p < img.planes; ++p)
    for (int y = 0; y < img.height; ++y)
      for (int x = 0; x < img.width; ++x)
        out.push_back(static_cast<std::uint8_t>(img.bitsPerSample == 1 ? img.GetBit(x, y) : img.GetPlaneByte(x, y, p)));
  return out;
}

// The picture of a file as Pillow shows it, 3 bytes a pixel; or, with raw16,
// its 16-bit samples little-endian. Empty when Pillow cannot read it.
inline std::vector<std::uint8_t> PillowDecode(const std::string& file, bool raw16 = false) {
  const std::string out = file + ".pillow";
  const std::string expr = raw16 ? "np.asarray(im, dtype='<u2').tobytes()" : "im.convert('RGB').tobytes()";
  const std::string cmd = Python() + " -c \"import numpy as np; from PIL import Image; im = Image.open('" + file +
                          "'); open('" + out + "', 'wb').write(" + expr + ")\" 2>/dev/null";
  if (qzntest::RunCommand(cmd) != 0) return {};
  return qzntest::ReadFileBytes(out);
}

// Index of the first difference, or -1.
inline long FirstDifference(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
  if (a.size() != b.size()) return 0;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (a[i] != b[i]) return static_cast<long>(i);
  return -1;
}

// A file read through the one reading entry point on a given number of
// worker threads: the result, what the user is told, and the record.
struct ThreadedRead {
  int result = -1;
  std::string message;
  int type = -1;
  std::vector<std::uint8_t> pixels, palette;
  int width = 0, height = 0, planes = 0, bits = 0, photometric = -1;
};

inline ThreadedRead ReadOnThreads(const std::string& path, int threads) {
  CWorkerThreadsScope scope(threads);
  CRasterImage img;
  CImageReadOutcome outcome;
  ThreadedRead r;
  r.result = ReadImageByType(path, img, outcome);
  r.message = outcome.message;
  r.type = outcome.type;
  if (img.HasPixels()) r.pixels.assign(img.pixels, img.pixels + img.GetImageBytes());
  if (img.red) r.palette.assign(img.red, img.red + 768);
  r.width = img.width;
  r.height = img.height;
  r.planes = img.planes;
  r.bits = img.bitsPerSample;
  r.photometric = img.photometric;
  return r;
}

// The file reads on 2 and 8 threads as on one: the same result and message,
// the same record pixel for pixel. Gives the read on one thread.
inline ThreadedRead ExpectSameOnEveryThreadCount(const std::string& path) {
  const ThreadedRead one = ReadOnThreads(path, 1);
  for (int threads : {2, 8}) {
    const ThreadedRead many = ReadOnThreads(path, threads);
    EXPECT_EQ(many.result, one.result) << path << ", " << threads << " threads";
    EXPECT_EQ(many.message, one.message) << path << ", " << threads << " threads";
    EXPECT_EQ(many.type, one.type) << path;
    EXPECT_EQ(many.width, one.width) << path;
    EXPECT_EQ(many.height, one.height) << path;
    EXPECT_EQ(many.planes, one.planes) << path;
    EXPECT_EQ(many.bits, one.bits) << path;
    EXPECT_EQ(many.photometric, one.photometric) << path;
    EXPECT_TRUE(many.pixels == one.pixels) << path << ", " << threads << " threads";
    EXPECT_TRUE(many.palette == one.palette) << path;
  }
  return one;
}

}  // namespace imgtest
