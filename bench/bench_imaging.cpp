// Imaging library on a generated 20000 x 15000 scan: the display bitmap at
// overview and screen zoom, histogram and threshold, median, background
// correction, transpose, rotation; the colour operations on a 10000 x 7500
// RGB map. Reported as megapixels of the image (or of the output, for the
// display) per second.
#include <benchmark/benchmark.h>

#include <cstring>

#include "bench/scangen.h"
#include "raster/imaging.h"

using namespace qzn;

namespace {

constexpr int kW = 20000, kH = 15000;

// Generated once, on the first call, at the full 20000 x 15000 size; Grey, Rgb and Bilevel all
// build their images from this one scan.
const scangen::GreyImage& Scan() {
  static const scangen::GreyImage img = [] {
    scangen::Options o;
    o.width = kW;
    o.height = kH;
    return scangen::Generate(o);
  }();
  return img;
}

// The image's pixels allocated for the size and kind given.
void Allocate(CRasterImage& img, int width, int height, int planes, int bits, int photometric) {
  img.width = width;
  img.height = height;
  img.planes = planes;
  img.bitsPerSample = bits;
  img.photometric = photometric;
  // AllocPixels sizes the buffer from the fields set just above, so they must be assigned before
  // it.
  img.AllocPixels();
}

// Frees whatever the image held before allocating, so InPlace can reload the same object on every
// iteration; 1 plane, 8 bits and photometric 1 make a grey image.
void LoadGrey(CRasterImage& img) {
  const auto& s = Scan();
  img.Free();
  Allocate(img, static_cast<int>(s.width), static_cast<int>(s.height), 1, 8, 1);
  std::memcpy(img.pixels, s.pixels.data(), s.pixels.size());
}

// Loaded lazily and shared by the display and histogram benchmarks.
CRasterImage& Grey() {
  static CRasterImage img;
  if (!img.pixels) LoadGrey(img);
  return img;
}

// A colour map: the scan's ink in a few map colours on tinted paper.
CRasterImage& Rgb() {
  static CRasterImage img;
  if (img.pixels) return img;
  const auto& s = Scan();
  // Half size each way (10000 x 7500), so only the top-left quarter of the scan is used.
  const int w = kW / 2, h = kH / 2;
  Allocate(img, w, h, 3, 8, 2);
  const BYTE ink[4][3] = {{20, 20, 20}, {30, 60, 190}, {180, 60, 30}, {60, 140, 60}};
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const int v = s.at(x, y);
      // Tiles of 700 x 500 pixels cycle through the four inks; e.g. x = 1500, y = 600 gives (2 +
      // 1) % 4 = 3, the green ink.
      const BYTE* c = ink[(x / 700 + y / 500) % 4];
      for (int k = 0; k < 3; ++k) {
        // Paper runs from 235 to 247, shifted by 7 per channel so the tint is not a pure grey.
        const int paper = 235 + ((x + k * 7 + y) % 13);
        // Blends ink and paper by the scan value: v = 0 gives the ink, v = 255 the paper; e.g. ink
        // 30, paper 240, v = 128 gives (3810 + 30720) / 255 = 135.
        img.SetPlaneByte(x, y, k, static_cast<BYTE>((c[k] * (255 - v) + paper * v) / 255));
      }
    }
  // Run once during setup, so BM_Frequency24to8 times it on an image that has already been through
  // it.
  Frequency24to8(&img);
  return img;
}

// Per-iteration pixels times the iteration count; kIsRate divides that by the elapsed time, giving
// megapixels per second.
void Rate(benchmark::State& state, double pixels) {
  state.counters["MP/s"] =
      benchmark::Counter(pixels / 1e6 * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_DisplayOverview(benchmark::State& state) {
  CRasterImage& img = Grey();
  // The whole 20000 x 15000 scan squeezed into 1000 x 750, a reduction of 20 each way.
  const int ow = 1000, oh = 750;
  // The buffer holds DisplayRowBytes for this width and mode (0 here, kDisplayRGB for colour)
  // times the rows.
  std::vector<BYTE> out(static_cast<std::size_t>(DisplayRowBytes(ow, 0) * oh));
  CImageArea a{0, 0, kW, kH, 0};
  std::int32_t param = 0;
  for (auto _ : state)
    benchmark::DoNotOptimize(GetDisplayBuffer(&img, &a, out.data(), ow, oh, nullptr, nullptr, &param, 0));
  Rate(state, static_cast<double>(ow) * oh);
}
BENCHMARK(BM_DisplayOverview)->Unit(benchmark::kMillisecond);

void BM_DisplayScreen(benchmark::State& state) {
  CRasterImage& img = Grey();
  const int ow = 1920, oh = 1080;
  std::vector<BYTE> out(static_cast<std::size_t>(DisplayRowBytes(ow, 0) * oh));
  CImageArea a{5000, 4000, 3840, 2160, 0};  // 50 % zoom
  for (auto _ : state)
    benchmark::DoNotOptimize(GetDisplayBuffer(&img, &a, out.data(), ow, oh, nullptr, nullptr, nullptr, 0));
  Rate(state, static_cast<double>(ow) * oh);
}
BENCHMARK(BM_DisplayScreen)->Unit(benchmark::kMillisecond);

void BM_DisplayRgbOverview(benchmark::State& state) {
  CRasterImage& img = Rgb();
  const int ow = 1000, oh = 750;
  std::vector<BYTE> out(static_cast<std::size_t>(DisplayRowBytes(ow, kDisplayRGB) * oh));
  // The whole 10000 x 7500 colour image goes into 1000 x 750, a reduction of 10 each way.
  CImageArea a{0, 0, img.width, img.height, 0};
  for (auto _ : state)
    benchmark::DoNotOptimize(GetDisplayBuffer(&img, &a, out.data(), ow, oh, nullptr, nullptr, nullptr, kDisplayRGB));
  Rate(state, static_cast<double>(ow) * oh);
}
BENCHMARK(BM_DisplayRgbOverview)->Unit(benchmark::kMillisecond);

void BM_HistogramAndThreshold(benchmark::State& state) {
  CRasterImage& img = Grey();
  // One bin per 8-bit grey level; the same count is passed to GetOptimalThresh.
  int bins[256];
  for (auto _ : state) {
    GenHistogram(&img, nullptr, bins);
    benchmark::DoNotOptimize(GetOptimalThresh(bins, 256));
  }
  Rate(state, static_cast<double>(kW) * kH);
}
BENCHMARK(BM_HistogramAndThreshold)->Unit(benchmark::kMillisecond);

// The in-place operations run on a fresh copy each time (copy not timed).
template <class Fn>
void InPlace(benchmark::State& state, Fn&& fn) {
  CRasterImage img;
  for (auto _ : state) {
    // Reloading the scan is kept out of the timing, so only fn is measured.
    state.PauseTiming();
    LoadGrey(img);
    state.ResumeTiming();
    benchmark::DoNotOptimize(fn(img));
  }
  Rate(state, static_cast<double>(kW) * kH);
}

void BM_Median3x3(benchmark::State& state) {
  InPlace(state, [](CRasterImage& img) {
    // The filter covers the whole image with a 3 x 3 window.
    CImageArea a{0, 0, img.width, img.height, 0};
    return MedianFilterInPlace(&img, &a, 3, 3);
  });
}
BENCHMARK(BM_Median3x3)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_BackCorrect(benchmark::State& state) {
  InPlace(state, [](CRasterImage& img) { return BackCorrect(&img, 51, 51); });
}
BENCHMARK(BM_BackCorrect)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_Transpose(benchmark::State& state) {
  InPlace(state, [](CRasterImage& img) { return TransposeImage(&img); });
}
BENCHMARK(BM_Transpose)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_Rotate30(benchmark::State& state) {
  InPlace(state, [](CRasterImage& img) { return RotateImage(&img, 30); });
}
BENCHMARK(BM_Rotate30)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_Rotate90(benchmark::State& state) {
  InPlace(state, [](CRasterImage& img) { return RotateImage(&img, 90); });
}
BENCHMARK(BM_Rotate90)->Unit(benchmark::kMillisecond)->Iterations(2);

// The scan's ink as a bilevel image (a set bit is ink).
const CRasterImage& Bilevel() {
  static CRasterImage img;
  if (img.pixels) return img;
  const auto& s = Scan();
  // 1 bit per pixel, photometric 0, so a set bit is black ink.
  Allocate(img, kW, kH, 1, 1, 0);
  // Zeroed first because the loop below only sets ink bits; every other pixel stays clear.
  std::memset(img.pixels, 0, static_cast<std::size_t>(img.GetImageBytes()));
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x)
      if (s.at(x, y) < 128) img.SetBit(x, y, 1);
  return img;
}

void BM_Rotate90Bilevel(benchmark::State& state) {
  CRasterImage img;
  for (auto _ : state) {
    state.PauseTiming();
    // A fresh copy of the shared bilevel image each iteration, with the copy left untimed.
    img.CopyFrom(Bilevel(), 1, 1);
    state.ResumeTiming();
    benchmark::DoNotOptimize(RotateImage(&img, 90));
  }
  Rate(state, static_cast<double>(kW) * kH);
}
BENCHMARK(BM_Rotate90Bilevel)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_Frequency24to8(benchmark::State& state) {
  CRasterImage& img = Rgb();
  for (auto _ : state) benchmark::DoNotOptimize(Frequency24to8(&img));
  Rate(state, static_cast<double>(img.width) * img.height);
}
BENCHMARK(BM_Frequency24to8)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_ImageCluster8(benchmark::State& state) {
  CRasterImage img;
  for (auto _ : state) {
    state.PauseTiming();
    // Runs on a copy, so the shared Rgb() image is not touched by the clustering.
    img.CopyFrom(Rgb(), 1, 1);
    state.ResumeTiming();
    benchmark::DoNotOptimize(ImageCluster(&img, 8, 50));
  }
  // The rate counts input pixels: 10000 x 7500 = 75 megapixels per iteration.
  Rate(state, static_cast<double>(kW / 2) * (kH / 2));
}
BENCHMARK(BM_ImageCluster8)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
