// 图像 > 镶嵌 of big scans: four 5000 x 4000 tiles (an 80-megapixel
// mosaic, 2 x 2) read from uncompressed TIFFs and laid as a grid, of 8-bit
// grey scans and of palette scans (16 colours of a map), once with one
// colour table for all and once with a table of each tile's own, whose
// indices are mapped into the mosaic's table; and the palette tiles laid by
// their georeference, overlapping by 40 pixels, their seams smoothed with
// the indices as laid. Rates are megapixels of mosaic a second; peak_MB is
// the peak resident memory of the process while the mosaics are made (the
// tiles' files are made before, and the peak is set back then).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "bench/scangen.h"
#include "bench/scratch.h"
#include "raster/mosaic.h"
#include "raster/rasterimage.h"
#include "raster/tiffio.h"

using namespace qzn;

namespace {

constexpr int kW = 5000, kH = 4000, kOverlap = 40;

enum class Tiles { grey, oneTable, ownTables };

// The four tiles' files: cuts of one generated sheet, in grey or as 16
// colour classes of its grey levels; with own tables, each tile keeps the
// same colours at other indices.
const std::vector<std::string>& Files(Tiles kind) {
  static std::vector<std::string> made[3];
  std::vector<std::string>& files = made[static_cast<int>(kind)];
  if (!files.empty()) return files;
  scangen::Options o;
  o.width = 2 * kW;
  o.height = 2 * kH;
  const scangen::GreyImage sheet = scangen::Generate(o);
  for (int k = 0; k < 4; ++k) {
    CRasterImage tile;
    tile.width = kW;
    tile.height = kH;
    tile.planes = 1;
    tile.bitsPerSample = 8;
    tile.photometric = kind == Tiles::grey ? kPhotometricMinIsBlack : kPhotometricPalette;
    if (!tile.AllocPixels()) std::abort();
    const int shift = kind == Tiles::ownTables ? 37 * k : 0;  // index of class c: (c x 16 + shift) mod 256
    if (kind != Tiles::grey) {
      if (!tile.AllocPalette()) std::abort();
      for (int c = 0; c < 16; ++c) {
        const int i = (c * 16 + shift) % 256;
        tile.red[i] = static_cast<BYTE>(c * 17);
        tile.green[i] = static_cast<BYTE>(255 - c * 13);
        tile.blue[i] = static_cast<BYTE>(c * 5);
      }
    }
    const int x0 = k % 2 * kW, y0 = k / 2 * kH;
    for (int y = 0; y < kH; ++y) {
      BYTE* row = tile.GetRow(y);
      for (int x = 0; x < kW; ++x) {
        const std::uint8_t v = sheet.at(x0 + x, y0 + y);
        row[x] = kind == Tiles::grey ? v : static_cast<BYTE>((v / 16 * 16 + shift) % 256);
      }
    }
    files.push_back(
        benchscratch::Scratch("tile" + std::to_string(static_cast<int>(kind)) + std::to_string(k) + ".tif"));
    if (!WriteTiffImage(files.back(), tile, 0)) std::abort();
  }
  return files;
}

// The peak resident memory of the process in megabytes since it was last
// set back (VmHWM); 0 where the system does not tell.
double PeakMB() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmHWM:", 0) == 0) return std::atof(line.c_str() + 6) / 1024;
  return 0;
}
void ResetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

void Mosaic(benchmark::State& state, Tiles kind, int mode) {
  const std::vector<std::string>& files = Files(kind);
  ResetPeak();
  // Georeferenced: tile k is 40 pixels left of and above its cell.
  auto georeference = [&](const std::string& file, const CRasterImage&, double* x, double* y, int) {
    int k = 0;
    while (k < 4 && files[static_cast<std::size_t>(k)] != file) ++k;
    const double dx = k % 2 * (kW - kOverlap), dy = k / 2 * (kH - kOverlap);
    const double xr[4] = {1, 0, 0, dx}, yr[4] = {0, 1, 0, dy};
    for (int i = 0; i < 4; ++i) x[i] = xr[i], y[i] = yr[i];
    return 1;
  };
  double pixels = 0;
  for (auto _ : state) {
    CRasterImage out;
    if (!MosaicImages(files, 2, 2, &out, mode, 0, 0, georeference)) {
      state.SkipWithError("mosaic failed");
      return;
    }
    pixels = static_cast<double>(out.width) * out.height;
  }
  state.counters["out_MP"] = pixels * 1e-6;
  state.counters["MP/s"] =
      benchmark::Counter(pixels * 1e-6 * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["peak_MB"] = PeakMB();
}

void BM_MosaicGreyGrid(benchmark::State& state) { Mosaic(state, Tiles::grey, kMosaicGrid); }
BENCHMARK(BM_MosaicGreyGrid)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_MosaicPaletteGridOneTable(benchmark::State& state) { Mosaic(state, Tiles::oneTable, kMosaicGrid); }
BENCHMARK(BM_MosaicPaletteGridOneTable)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_MosaicPaletteGridOwnTables(benchmark::State& state) { Mosaic(state, Tiles::ownTables, kMosaicGrid); }
BENCHMARK(BM_MosaicPaletteGridOwnTables)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_MosaicPaletteGeoreferencedOwnTables(benchmark::State& state) {
  Mosaic(state, Tiles::ownTables, kMosaicGeoreferenced);
}
BENCHMARK(BM_MosaicPaletteGeoreferencedOwnTables)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
