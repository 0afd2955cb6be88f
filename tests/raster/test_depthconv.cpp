#include "raster/depthconv.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "platform/host.h"
#include "tests/raster/test_imggeom_support.h"

using namespace qzn;

namespace {

using imgtest::Bits;
using imgtest::Bytes;
using imgtest::FlatTint;
using imgtest::Make16;
using imgtest::Make8;
using imgtest::MakeBits;
using imgtest::Samples16;
using imgtest::Texture;

void GivePalette(CRasterImage& img, int seed) {
  ASSERT_EQ(img.AllocPalette(), 1);
  std::mt19937 rng(static_cast<std::uint32_t>(seed));
  for (int i = 0; i < 256; ++i) {
    img.red[i] = static_cast<BYTE>(rng());
    img.green[i] = static_cast<BYTE>(rng());
    img.blue[i] = static_cast<BYTE>(rng());
  }
}

TEST(DepthConversion, BilevelToGreyReadsTheLastPartialByte) {
  for (int photometric : {0, 1}) {
    CRasterImage img;
    MakeBits(img, {"#.........", "........#."}, photometric);
    ASSERT_EQ(img.GetRow(1)[1], 0x80);  // pixel 8 is bit 7 of the second byte
    ASSERT_EQ(BilevelToGrey(&img), 1);
    EXPECT_EQ(img.bitsPerSample, 8);
    EXPECT_EQ(img.photometric, 1);
    const BYTE set = photometric == 0 ? 0 : 255, clear = photometric == 0 ? 255 : 0;
    std::vector<std::uint8_t> expected(20, clear);
    expected[0] = expected[18] = set;
    EXPECT_EQ(Bytes(img), expected) << "photometric " << photometric;
  }
  CRasterImage grey;
  Make8(grey, 2, 2, 1, 1);
  EXPECT_EQ(BilevelToGrey(&grey), 0);
}

TEST(DepthConversion, PaletteAndGreyToRgb) {
  CRasterImage pal;
  Make8(pal, 3, 1, 1, 3, {0, 5, 255});
  GivePalette(pal, 3);
  const BYTE r5 = pal.red[5], g5 = pal.green[5], b5 = pal.blue[5];
  ASSERT_EQ(PaletteToRGB(&pal), 1);
  EXPECT_EQ(pal.planes, 3);
  EXPECT_EQ(pal.photometric, 2);
  EXPECT_EQ(pal.GetPlaneByte(1, 0, 0), r5);
  EXPECT_EQ(pal.GetPlaneByte(1, 0, 1), g5);
  EXPECT_EQ(pal.GetPlaneByte(1, 0, 2), b5);

  CRasterImage grey;
  Make8(grey, 2, 1, 1, 1, {10, 200});
  BYTE half[256];
  for (int v = 0; v < 256; ++v) half[v] = static_cast<BYTE>(v / 2);
  ASSERT_EQ(GreyToRGB(&grey, nullptr, half, nullptr), 1);
  EXPECT_EQ(Bytes(grey), (std::vector<std::uint8_t>{10, 200, 5, 100, 10, 200}));
  EXPECT_EQ(GreyToRGB(&grey, nullptr, nullptr, nullptr), 0);  // already RGB
}

TEST(ExtendToRect, GrowsWhiteAndMovesThePicture) {
  CRasterImage img;
  Make8(img, 3, 2, 1, 1, {1, 2, 3, 4, 5, 6});
  ASSERT_EQ(ExtendToRect(&img, RECT{-5, -5, 0, 0}), 1);
  EXPECT_EQ(img.width, 8);
  EXPECT_EQ(img.height, 7);
  EXPECT_EQ(img.GetByte(5, 5), 1);
  EXPECT_EQ(img.GetByte(7, 6), 6);
  EXPECT_EQ(img.GetByte(0, 0), 255);
  EXPECT_EQ(img.GetByte(4, 6), 255);

  // Bilevel, white is zero: the new strip is clear and so is the padding.
  CRasterImage bits;
  MakeBits(bits, {"##", "##"}, 0);
  ASSERT_EQ(ExtendToRect(&bits, RECT{4, 3, 0, 0}), 1);  // unnormalised: (0, 0, 4, 3)
  EXPECT_EQ(Bits(bits), (std::vector<std::string>{"##..", "##..", "...."}));
  CRasterImage black;
  MakeBits(black, {"#"}, 1);
  ASSERT_EQ(ExtendToRect(&black, RECT{0, 0, 3, 1}), 1);
  EXPECT_EQ(Bits(black), (std::vector<std::string>{"###"}));
  EXPECT_EQ(black.GetRow(0)[0], 0xE0);
}

TEST(CopyIntoRect, ClipsOnEverySide) {
  CRasterImage target, source;
  Make8(target, 4, 3, 1, 1);
  Make8(source, 3, 3, 1, 1, {1, 2, 3, 4, 5, 6, 7, 8, 9});
  ASSERT_EQ(CopyIntoRect(&target, -1, 1, 10, 10, source), 1);
  EXPECT_EQ(Bytes(target), (std::vector<std::uint8_t>{0, 0, 0, 0, 2, 3, 0, 0, 5, 6, 0, 0}));
  ASSERT_EQ(CopyIntoRect(&target, 3, -2, 1, 10, source), 1);
  EXPECT_EQ(target.GetByte(3, 0), 7);
  EXPECT_EQ(target.GetByte(3, 1), 0);  // w = 1: one column only
  CRasterImage bits;
  MakeBits(bits, {"#."});
  EXPECT_EQ(CopyIntoRect(&target, 0, 0, 2, 1, bits), 0);  // depths differ
}

// 16-bit samples are copied whole (not as two bytes of an 8-bit image, nor
// left out), and the display's range follows what was copied in.
TEST(CopyIntoRect, SixteenBitSamples) {
  std::vector<std::uint16_t> src(15), dst(8 * 6, 500);
  for (int i = 0; i < 15; ++i) src[static_cast<std::size_t>(i)] = static_cast<std::uint16_t>(40000 + 1000 * i);
  CRasterImage target, source;
  Make16(target, 8, 6, 1, dst);
  Make16(source, 5, 3, 1, src);
  std::uint16_t low = 0, high = 0;
  ASSERT_TRUE(target.SampleRange(low, high));
  EXPECT_EQ(high, 500);
  ASSERT_EQ(CopyIntoRect(&target, -1, 4, 5, 3, source), 1);
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 8; ++x) {
      const bool in = x < 4 && y >= 4;
      EXPECT_EQ(Samples16(target)[static_cast<std::size_t>(y * 8 + x)], in ? src[static_cast<std::size_t>((y - 4) * 5 + x + 1)] : 500)
          << x << "," << y;
    }
  ASSERT_TRUE(target.SampleRange(low, high));
  EXPECT_EQ(low, 500);
  EXPECT_EQ(high, 40000 + 1000 * 9);
}

// A 16-bit image is resampled as OpenCV's bilinear resize does it, to the
// sample; palette indices and class numbers are not blended at all: each
// pixel takes the source pixel under its centre, as Pillow's nearest
// resize does.
TEST(ResampleInto, SixteenBitBilinearAndIndicesNearest) {
  QZN_REQUIRE_PY("numpy", "PIL", "cv2");
  std::mt19937 rng(5);
  std::vector<std::uint16_t> samples(7 * 5);
  for (auto& v : samples) v = static_cast<std::uint16_t>(rng() % 65536);
  CRasterImage deep;
  Make16(deep, 7, 5, 1, samples);
  const std::vector<std::uint8_t> indices = imgtest::Random(7 * 5, 6);
  std::vector<std::uint8_t> input(reinterpret_cast<const std::uint8_t*>(samples.data()),
                                  reinterpret_cast<const std::uint8_t*>(samples.data()) + 2 * samples.size());
  input.insert(input.end(), indices.begin(), indices.end());
  struct Size {
    int w, h;
  };
  const Size sizes[] = {{11, 9}, {4, 3}, {7, 12}};
  // For each size the 16-bit samples, then the indices.
  const auto expected = imgtest::RunPy(
      "import cv2\nfrom PIL import Image\n"
      "d = np.fromfile(IN, np.uint8)\n"
      "deep = d[:70].view(np.uint16).reshape(5, 7)\n"
      "idx = d[70:].reshape(5, 7)\n"
      "out = b''\n"
      "for size in [(11, 9), (4, 3), (7, 12)]:\n"
      "    out += cv2.resize(deep, size, interpolation=cv2.INTER_LINEAR).astype(np.uint16).tobytes()\n"
      "    out += np.asarray(Image.fromarray(idx, 'P').resize(size, Image.NEAREST)).astype(np.uint8).tobytes()\n"
      "open(OUT, 'wb').write(out)",
      input);
  ASSERT_EQ(expected.size(), 3u * (99 + 12 + 84));
  std::size_t at = 0;
  for (const Size size : sizes) {
    SCOPED_TRACE(std::to_string(size.w) + " x " + std::to_string(size.h));
    const std::size_t n = static_cast<std::size_t>(size.w) * size.h;
    CRasterImage sized;
    Make16(sized, size.w, size.h, 1, std::vector<std::uint16_t>(n));
    ASSERT_EQ(ResampleInto(&sized, deep), 1);
    const auto got = Samples16(sized);
    int off = 0;
    for (std::size_t i = 0; i < n; ++i) {
      std::uint16_t want;
      std::memcpy(&want, &expected[at + 2 * i], 2);
      off += std::abs(got[i] - want) > 1;
    }
    EXPECT_EQ(off, 0);
    at += 2 * n;

    const std::vector<std::uint8_t> nearest(expected.begin() + static_cast<std::ptrdiff_t>(at),
                                            expected.begin() + static_cast<std::ptrdiff_t>(at + n));
    at += n;
    for (int photometric : {kPhotometricPalette, kPhotometricSeparated}) {
      CRasterImage pal, out;
      Make8(pal, 7, 5, 1, photometric, indices);
      GivePalette(pal, 9);
      Make8(out, size.w, size.h, 1, photometric);
      GivePalette(out, 9);
      ASSERT_EQ(ResampleInto(&out, pal), 1);
      EXPECT_EQ(Bytes(out), nearest) << "photometric " << photometric;
    }
  }
}

TEST(PasteImage, BringsKindsTogether) {
  struct Case {
    const char* name;
    int replace;
    // 0 grey(1), 1 grey(0), 2 palette A, 3 palette B, 4 RGB, 5 bilevel(0), 6 classified
    int target, source;
    int result;
    int planes;  // of the target afterwards
  };
  const std::vector<Case> cases = {
      {"grey onto palette, averaged", 0, 2, 0, 1, 3},
      {"grey onto palette, replacing", 1, 2, 0, 1, 3},
      {"same palette, replacing", 1, 2, 2, 1, 1},
      {"other palette, replacing", 1, 2, 3, 1, 3},
      {"RGB onto grey", 0, 0, 4, 1, 3},
      {"bilevel onto grey", 1, 0, 5, 1, 1},
      {"grey stored the other way", 1, 0, 1, 1, 1},
      {"grey onto classified", 1, 6, 0, 0, 1},
      {"classified onto grey", 0, 0, 6, 0, 1},
  };
  auto make = [](CRasterImage& img, int kind, int seed) {
    switch (kind) {
      case 0: Make8(img, 4, 3, 1, 1, imgtest::Random(12, static_cast<std::uint32_t>(seed))); break;
      case 1: Make8(img, 4, 3, 1, 0, imgtest::Random(12, static_cast<std::uint32_t>(seed))); break;
      case 2:
        Make8(img, 4, 3, 1, 3, imgtest::Random(12, static_cast<std::uint32_t>(seed)));
        GivePalette(img, 1);
        break;
      case 3:
        Make8(img, 4, 3, 1, 3, imgtest::Random(12, static_cast<std::uint32_t>(seed)));
        GivePalette(img, 2);
        break;
      case 4: Make8(img, 4, 3, 3, 2, imgtest::Random(36, static_cast<std::uint32_t>(seed))); break;
      case 5: MakeBits(img, {"#.#.", ".#.#", "#..#"}, 0); break;
      case 6: Make8(img, 4, 3, 1, 5, imgtest::Random(12, static_cast<std::uint32_t>(seed), 0, 3)); break;
    }
  };
  // The colour a pixel shows, whatever the kind.
  auto colour = [](const CRasterImage& img, int x, int y) {
    if (img.bitsPerSample == 1) {
      const int v = (img.GetBit(x, y) == (img.photometric == 0 ? 1 : 0)) ? 0 : 255;
      return std::vector<int>{v, v, v};
    }
    if (img.planes == 3)
      return std::vector<int>{img.GetPlaneByte(x, y, 0), img.GetPlaneByte(x, y, 1), img.GetPlaneByte(x, y, 2)};
    const int v = img.GetByte(x, y);
    if (img.photometric == 3) return std::vector<int>{img.red[v], img.green[v], img.blue[v]};
    const int g = img.photometric == 0 ? 255 - v : v;
    return std::vector<int>{g, g, g};
  };
  for (const Case& c : cases) {
    CRasterImage target, source;
    make(target, c.target, 1);
    make(source, c.source, 2);
    CRasterImage targetBefore, sourceBefore;
    ASSERT_EQ(targetBefore.CopyFrom(target, 1, 1), 1);
    ASSERT_EQ(sourceBefore.CopyFrom(source, 1, 1), 1);
    ASSERT_EQ(PasteImage(&target, source, RECT{2, 1, 6, 4}, c.replace), c.result) << c.name;
    EXPECT_EQ(Bytes(source), Bytes(sourceBefore)) << c.name << ": the source is never changed";
    EXPECT_EQ(target.planes, c.planes) << c.name;
    if (!c.result) {
      EXPECT_EQ(target.width, 4) << c.name << ": a refused pair leaves the target";
      EXPECT_EQ(Bytes(target), Bytes(targetBefore)) << c.name;
      continue;
    }
    EXPECT_EQ(target.width, 6) << c.name;
    EXPECT_EQ(target.height, 4) << c.name;
    // Inside the pasted rectangle each pixel shows the source colour
    // (replace) or the mean of both colours (within rounding).
    for (int y = 1; y < 4; ++y)
      for (int x = 2; x < 6; ++x) {
        const auto s = colour(sourceBefore, x - 2, y - 1);
        const auto t = colour(target, x, y);
        for (int k = 0; k < 3; ++k) {
          if (c.replace) {
            EXPECT_EQ(t[static_cast<std::size_t>(k)], s[static_cast<std::size_t>(k)])
                << c.name << " at " << x << "," << y;
          } else if (x < 4 && y < 3) {
            const int before = colour(targetBefore, x, y)[static_cast<std::size_t>(k)];
            EXPECT_NEAR(t[static_cast<std::size_t>(k)], (before + s[static_cast<std::size_t>(k)]) / 2.0, 1.0) << c.name;
          }
        }
      }
    // Outside it the target keeps its colours.
    EXPECT_EQ(colour(target, 0, 0), colour(targetBefore, 0, 0)) << c.name;
  }
}

TEST(PasteImage, BilevelPairsOverlayWithoutReplace) {
  CRasterImage target, source;
  MakeBits(target, {"#...", "...."}, 0);
  MakeBits(source, {"..", "##"}, 1);  // set bits are background here
  ASSERT_EQ(PasteImage(&target, source, RECT{1, 0, 3, 2}, 0), 1);
  EXPECT_EQ(Bits(target), (std::vector<std::string>{"###.", "...."}));
}

// Grey levels at a seam become the mean of their neighbours; palette
// indices and class numbers are no levels and take the neighbour's value
// above (left of) them.
TEST(InterpolateRect, SmoothsTheSeamRowAndColumn) {
  struct Case {
    int photometric;
    int row, column, corner;  // at (3, 2), (2, 4) and (2, 2) afterwards
  };
  for (const Case& c : {Case{kPhotometricMinIsBlack, 23, 42, 22}, Case{kPhotometricPalette, 13, 41, 21},
                        Case{kPhotometricSeparated, 13, 41, 21}}) {
    SCOPED_TRACE(c.photometric);
    CRasterImage img;
    std::vector<std::uint8_t> data(36);
    for (int y = 0; y < 6; ++y)
      for (int x = 0; x < 6; ++x) data[static_cast<std::size_t>(y * 6 + x)] = static_cast<std::uint8_t>(10 * y + x);
    Make8(img, 6, 6, 1, c.photometric, data);
    if (c.photometric != kPhotometricMinIsBlack) GivePalette(img, 4);
    img.SetByte(3, 2, 250);
    img.SetByte(2, 4, 250);
    ASSERT_EQ(InterpolateRect(&img, 2, 2, 100, 100), 1);
    EXPECT_EQ(img.GetByte(3, 2), c.row);     // mean of 13 and 33, or 13
    EXPECT_EQ(img.GetByte(2, 4), c.column);  // mean of 41 and 43, or 41
    EXPECT_EQ(img.GetByte(2, 2), c.corner);
    EXPECT_EQ(img.GetByte(5, 2), c.photometric == kPhotometricMinIsBlack ? 25 : 15);
    const auto before = Bytes(img);
    ASSERT_EQ(InterpolateRect(&img, 1, 1, 3, 3), 1);  // too near the edge for either pass
    EXPECT_EQ(Bytes(img), before);
  }
}

// ---- template search ----

TEST(MatchTemplate, ScoresAsDefined) {
  CRasterImage image, templ;
  // The image: zeros on the left half, a ramp on the right.
  Make8(image, 8, 8, 1, 1);
  for (int y = 0; y < 8; ++y)
    for (int x = 4; x < 8; ++x) image.SetByte(x, y, static_cast<BYTE>(10 * x + y));
  Make8(templ, 4, 4, 1, 1);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) templ.SetByte(x, y, static_cast<BYTE>(10 * (x + 4) + y + 2));
  int x = 7, y = 7;
  // Everything compared is 0 there: no score, no position.
  EXPECT_EQ(MatchTemplate(image, RECT{0, 0, 0, 3}, RECT{}, templ, RECT{0, 0, 3, 3}, &x, &y), 0);
  EXPECT_EQ(x, -1);
  EXPECT_EQ(y, -1);
  // At (3, 2) the template's first column falls on zeros and is left out.
  ASSERT_EQ(MatchTemplate(image, RECT{0, 0, 7, 7}, RECT{}, templ, RECT{0, 0, 3, 3}, &x, &y), 1);
  EXPECT_EQ(x, 4);
  EXPECT_EQ(y, 2);
  // Only a sixteenth of the template over the image: no score; more than
  // half its rows above the image: none either.
  EXPECT_EQ(MatchTemplate(image, RECT{7, 7, 7, 7}, RECT{}, templ, RECT{0, 0, 3, 3}, &x, &y), 0);
  EXPECT_EQ(MatchTemplate(image, RECT{4, -3, 4, -3}, RECT{}, templ, RECT{0, 0, 3, 3}, &x, &y), 0);
  EXPECT_EQ(MatchTemplate(image, RECT{4, -2, 4, -2}, RECT{}, templ, RECT{0, 0, 3, 3}, &x, &y), 1);
  // Depths must agree.
  CRasterImage bits;
  MakeBits(bits, {"#."});
  EXPECT_EQ(MatchTemplate(image, RECT{0, 0, 7, 7}, RECT{}, bits, RECT{0, 0, 1, 0}, &x, &y), 0);
}

TEST(MatchTemplate, FirstOfEqualScoresAndTheClipOfBilevelImages) {
  CRasterImage image, templ;
  MakeBits(image, {"#..#..", "......", "#..#..", "......"});
  MakeBits(templ, {"#.", ".."});
  int x = 0, y = 0;
  ASSERT_EQ(MatchTemplate(image, RECT{0, 0, 5, 3}, RECT{0, 0, 5, 3}, templ, RECT{0, 0, 1, 1}, &x, &y), 1);
  EXPECT_EQ(x, 0);
  EXPECT_EQ(y, 0);
  // With the clip on the right half the first perfect fit there wins.
  ASSERT_EQ(MatchTemplate(image, RECT{0, 0, 5, 3}, RECT{3, 0, 5, 3}, templ, RECT{0, 0, 1, 1}, &x, &y), 1);
  EXPECT_EQ(x, 3);
  EXPECT_EQ(y, 0);
}

// A search case: a textured image and a noisy copy of a part of it, the
// template, cut at a place that depends on the seed.
struct MatchCase {
  CRasterImage image, templ;
  int tx = 0, ty = 0;  // where the template was cut
};

void MakeMatchCase(MatchCase& c, std::uint32_t seed) {
  Texture(c.image, 520, 400, seed);
  c.tx = 150 + static_cast<int>(seed) * 7;
  c.ty = 110 - static_cast<int>(seed) * 5;
  Make8(c.templ, 260, 200, 1, 1);
  std::mt19937 rng(seed + 100);
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 260; ++x)
      c.templ.SetByte(x, y,
                      static_cast<BYTE>(
                          std::clamp(c.image.GetByte(c.tx + x, c.ty + y) + static_cast<int>(rng() % 21) - 10, 1, 255)));
}

const RECT kMatchSearch{120, 80, 200, 150};
const RECT kWholeTemplate{0, 0, 259, 199};

// The coarse-to-fine search finds what scoring every position finds.
TEST(MatchTemplate, CoarseToFineAgreesWithExhaustive) {
  for (std::uint32_t seed = 1; seed <= 3; ++seed) {
    MatchCase c;
    MakeMatchCase(c, seed);
    int fx = -1, fy = -1, ex = -1, ey = -1;
    ASSERT_EQ(MatchTemplate(c.image, kMatchSearch, RECT{}, c.templ, kWholeTemplate, &fx, &fy), 1);
    ASSERT_EQ(MatchTemplateExhaustive(c.image, kMatchSearch, RECT{}, c.templ, kWholeTemplate, &ex, &ey), 1);
    EXPECT_EQ(fx, ex) << "seed " << seed;
    EXPECT_EQ(fy, ey) << "seed " << seed;
    EXPECT_EQ(fx, c.tx) << "seed " << seed;
    EXPECT_EQ(fy, c.ty) << "seed " << seed;
  }
}

// The w x h part of the picture at (x, y), grey levels moved by up to
// `noise` either way (kept off 0, which the search leaves out).
void CutOut(const CRasterImage& picture, int x, int y, int w, int h, int noise, CRasterImage& out) {
  out.Init();
  out.width = w, out.height = h, out.planes = 1, out.bitsPerSample = picture.bitsPerSample;
  out.photometric = picture.photometric;
  ASSERT_EQ(out.AllocPixels(), 1);
  std::mt19937 rng(static_cast<std::uint32_t>(x * 31 + y));
  for (int r = 0; r < h; ++r)
    for (int c = 0; c < w; ++c) {
      if (picture.bitsPerSample == 1) {
        out.SetBit(c, r, picture.GetBit(x + c, y + r));
      } else if (picture.bitsPerSample == 8) {
        const int d = noise ? static_cast<int>(rng() % (2 * noise + 1)) - noise : 0;
        out.SetByte(c, r, static_cast<BYTE>(std::clamp(picture.GetByte(x + c, y + r) + d, 1, 255)));
      } else {
        std::memcpy(out.GetRow(r) + 2 * c, picture.GetRow(y + r) + 2 * (x + c), 2);
      }
    }
}

// The coarse-to-fine search lands where scoring every position lands, on
// pictures it can see coarsely and on flat tints it cannot: there the 2 x 2
// means are all alike and only the full resolution tells one place from
// the next, whichever way the tint's blocks fall on the template's and the
// search's first pixel.
TEST(MatchTemplate, AgreesWithExhaustiveOnTexturesAndFlatTints) {
  struct Case {
    const char* name;
    int picture;  // 0 texture, 1 flat tint, 2 flat tint crossed by a dark line
    int bits;
    int tx, ty;  // where the template is cut
    int noise;
    RECT search;
  };
  const RECT even{120, 80, 180, 130}, odd{121, 81, 181, 131};
  const std::vector<Case> cases = {
      {"texture", 0, 8, 157, 105, 0, even},
      {"noisy texture", 0, 8, 133, 97, 10, odd},
      {"flat tint", 1, 8, 160, 110, 0, even},
      {"flat tint cut at odd places", 1, 8, 161, 109, 0, even},
      {"flat tint searched from odd places", 1, 8, 160, 110, 0, odd},
      {"flat tint, odd cut and search", 1, 8, 165, 93, 0, odd},
      {"noisy flat tint", 1, 8, 144, 126, 6, even},
      {"flat tint crossed by a line", 2, 8, 150, 100, 0, even},
      {"16-bit flat tint", 1, 16, 170, 84, 0, even},
      {"bilevel flat tint", 1, 1, 138, 120, 0, even},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CRasterImage picture, templ;
    if (c.picture == 0)
      Texture(picture, 460, 340, 11);
    else
      FlatTint(picture, 460, 340, c.bits, 12);
    if (c.picture == 2)
      for (int x = 0; x < picture.width; ++x) picture.SetByte(x, 190, 20);
    CutOut(picture, c.tx, c.ty, 200, 150, c.noise, templ);
    const RECT whole{0, 0, 199, 149}, clip{0, 0, picture.width - 1, picture.height - 1};
    int fx = -1, fy = -1, ex = -1, ey = -1;
    ASSERT_EQ(MatchTemplateExhaustive(picture, c.search, clip, templ, whole, &ex, &ey), 1);
    ASSERT_EQ(ex, c.tx);
    ASSERT_EQ(ey, c.ty);
    ASSERT_EQ(MatchTemplate(picture, c.search, clip, templ, whole, &fx, &fy), 1);
    EXPECT_EQ(fx, ex);
    EXPECT_EQ(fy, ey);
  }
}

// Scoring every position finds what OpenCV's squared-difference matching
// finds where nothing is 0.
TEST(MatchTemplate, ExhaustiveAgreesWithOpenCV) {
  QZN_REQUIRE_PY("numpy", "cv2");
  for (std::uint32_t seed = 1; seed <= 3; ++seed) {
    MatchCase c;
    MakeMatchCase(c, seed);
    int ex = -1, ey = -1;
    ASSERT_EQ(MatchTemplateExhaustive(c.image, kMatchSearch, RECT{}, c.templ, kWholeTemplate, &ex, &ey), 1);
    std::vector<std::uint8_t> input(Bytes(c.image));
    const auto t = Bytes(c.templ);
    input.insert(input.end(), t.begin(), t.end());
    std::string out;
    imgtest::RunPy(
        "import cv2\n"
        "d = np.fromfile(IN, np.uint8)\n"
        "a = d[:520 * 400].reshape(400, 520)[80:150 + 200, 120:200 + 260]\n"
        "t = d[520 * 400:].reshape(200, 260)\n"
        "r = cv2.matchTemplate(a.astype(np.float32), t.astype(np.float32), cv2.TM_SQDIFF)\n"
        "y, x = np.unravel_index(np.argmin(r), r.shape)\n"
        "print(x + 120, y + 80)\n"
        "open(OUT, 'wb').close()",
        input, &out);
    EXPECT_EQ(out, std::to_string(ex) + " " + std::to_string(ey) + "\n") << "seed " << seed;
  }
}

}  // namespace
