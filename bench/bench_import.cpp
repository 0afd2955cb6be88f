// Vector import at full size: 100,000 lines of 50 vertices (and 10,000
// points) written once by the system's own writers as DXF, MIF/MID,
// shapefile, SDL and ARC generate text, then imported whole into a
// workspace. Beside each, ogr2ogr turning the same file into GeoJSON (the
// SDL and generate files, which OGR cannot read, have the shapefile's time
// beside them). Every import must be the faster of the pair. A CAD-style
// drawing of 100,000 labels (TEXT at every rotation, with height) each on a
// cross of two LINEs is imported the same way, and one of 100,000 curves
// (circles, arcs and light-weight polylines of bulged segments), which come
// in as lines along them.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>

#include "app/qzndoc.h"
#include "bench/scratch.h"
#include "formats/dxfexport.h"
#include "formats/mifexport.h"
#include "formats/sdlexport.h"
#include "formats/shapefile.h"
#include "formats/vectorexport.h"
#include "formats/vectorimport.h"
#include "platform/host.h"

namespace {

using namespace qzn;

constexpr int kLines = 100000;
constexpr int kVertices = 50;
constexpr int kPoints = 10000;

using benchscratch::Scratch;

// Random walks over a 20000 x 15000 sheet with contour-like IDs.
void FillSheet(CQznDoc& doc) {
  std::mt19937 rng(22);
  std::uniform_real_distribution<float> x(0.0f, 20000.0f), y(0.0f, 15000.0f), step(-20.0f, 20.0f);
  doc.m_extent = RECT{0, 0, 19999, 14999};
  for (int i = 0; i < kLines; ++i) {
    CChain* c = doc.m_lines.NewChain();
    c->m_fID = static_cast<float>(100 + 5 * (i % 200));
    float px = x(rng), py = y(rng);
    c->m_points.reserve(kVertices);
    for (int k = 0; k < kVertices; ++k) {
      c->m_points.emplace_back(px, py);
      px += step(rng);
      py += step(rng);
    }
    c->CalcBounds();
  }
  for (int i = 0; i < kPoints; ++i) doc.m_points.AddPoint(x(rng), y(rng), static_cast<float>(i % 500), 7, 255);
}

constexpr int kLabels = 100000;

// Labels as a CAD program writes them: R12 TEXT with insertion point, height
// and rotation, each on a cross of two LINEs.
bool WriteLabelDrawing(const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "w");
  if (!f) return false;
  std::mt19937 rng(61);
  std::uniform_real_distribution<double> x(0.0, 20000.0), y(0.0, 15000.0), turn(0.0, 360.0), height(2.0, 40.0);
  std::fputs("0\nSECTION\n2\nENTITIES\n", f);
  for (int i = 0; i < kLabels; ++i) {
    const double px = x(rng), py = y(rng);
    std::fprintf(f, "0\nLINE\n8\n0\n10\n%.3f\n20\n%.3f\n30\n0.0\n11\n%.3f\n21\n%.3f\n31\n0.0\n", px - 6, py, px + 6,
                 py);
    std::fprintf(f, "0\nLINE\n8\n0\n10\n%.3f\n20\n%.3f\n30\n0.0\n11\n%.3f\n21\n%.3f\n31\n0.0\n", px, py - 6, px,
                 py + 6);
    std::fprintf(f, "0\nTEXT\n8\nLABELS\n10\n%.3f\n20\n%.3f\n30\n0.0\n40\n%.2f\n1\nH%d\n50\n%.2f\n", px, py,
                 height(rng), i, turn(rng));
  }
  std::fputs("0\nENDSEC\n0\nEOF\n", f);
  return std::fclose(f) == 0;
}

constexpr int kCurves = 100000;

// Curves as a CAD program writes them, radii from a few pixels to a few
// hundred: a third circles, a third arcs, a third light-weight polylines of
// five segments bulging either way.
bool WriteCurveDrawing(const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "w");
  if (!f) return false;
  std::mt19937 rng(73);
  std::uniform_real_distribution<double> x(0.0, 20000.0), y(0.0, 15000.0), radius(2.0, 300.0), turn(0.0, 360.0),
      step(-80.0, 80.0), bulge(-1.5, 1.5);
  std::fputs("0\nSECTION\n2\nENTITIES\n", f);
  for (int i = 0; i < kCurves; ++i) {
    const double px = x(rng), py = y(rng);
    if (i % 3 == 0) {
      std::fprintf(f, "0\nCIRCLE\n8\n0\n10\n%.3f\n20\n%.3f\n40\n%.3f\n", px, py, radius(rng));
    } else if (i % 3 == 1) {
      std::fprintf(f, "0\nARC\n8\n0\n10\n%.3f\n20\n%.3f\n40\n%.3f\n50\n%.2f\n51\n%.2f\n", px, py, radius(rng),
                   turn(rng), turn(rng));
    } else {
      std::fputs("0\nLWPOLYLINE\n8\n0\n90\n6\n70\n0\n", f);
      double vx = px, vy = py;
      for (int k = 0; k < 6; ++k, vx += step(rng), vy += step(rng))
        std::fprintf(f, "10\n%.3f\n20\n%.3f\n42\n%.4f\n", vx, vy, bulge(rng));
    }
  }
  std::fputs("0\nENDSEC\n0\nEOF\n", f);
  return std::fclose(f) == 0;
}

// The files, written once for the whole run.
struct Files {
  std::string dxf = Scratch("sheet.dxf"), mif = Scratch("sheet.mif"), shp = Scratch("sheet.shp"),
              sdl = Scratch("sheet.sdl"), gen = Scratch("sheet.gen"), labels = Scratch("labels.dxf"),
              curves = Scratch("curves.dxf");
  Files() {
    CQznDoc doc;
    FillSheet(doc);
    DxfContent dxfWhat;
    dxfWhat.lines = dxfWhat.points = dxfWhat.linesIdAsZ = dxfWhat.pointsValueAsZ = true;
    MifContent mifWhat;
    mifWhat.lines = mifWhat.points = true;
    SdlContent sdlWhat;
    sdlWhat.lines = sdlWhat.points = true;
    if (WriteDxfFile(dxf, doc, MapTransform::Pixels(), dxfWhat) != WriteResult::ok ||
        WriteMifFile(mif, doc, MapTransform::Pixels(), mifWhat) != WriteResult::ok ||
        CShapeFile(doc.m_lines, doc.m_extent, MapTransform::Pixels(), false).Write(shp, true) != WriteResult::ok ||
        WriteSdlFile(sdl, doc, MapTransform::Pixels(), nullptr, sdlWhat) != WriteResult::ok ||
        !doc.ExportLines(gen, 0) || !WriteLabelDrawing(labels) || !WriteCurveDrawing(curves))
      std::abort();
  }
};

const Files& TheFiles() {
  static Files files;
  return files;
}

// A workspace with an image, so that the import keeps its extent and asks
// nothing.
void GiveImage(CQznDoc& doc) {
  CRasterImage& img = doc.m_image;
  img.width = img.height = 16;
  img.planes = 1;
  img.bitsPerSample = 8;
  img.photometric = 1;
  if (!img.AllocPixels()) std::abort();
}

void Import(benchmark::State& state, const std::string& path) {
  static CFormatImports imports;
  SetVectorImports(&imports);
  for (auto _ : state) {
    state.PauseTiming();
    auto doc = std::make_unique<CQznDoc>();
    GiveImage(*doc);
    state.ResumeTiming();
    if (!doc->ImportVectors(path, 0)) state.SkipWithError("import failed");
    benchmark::DoNotOptimize(doc->m_lines.GetCount());
    state.counters["lines"] = static_cast<double>(doc->m_lines.GetCount());
    state.counters["notes"] = static_cast<double>(doc->m_notes.GetCount());
    state.PauseTiming();
    double vertices = 0.0;
    for (const CChain* c : doc->m_lines) vertices += static_cast<double>(c->m_points.size());
    state.counters["vertices"] = vertices;
    doc.reset();
    state.ResumeTiming();
  }
  state.counters["MB"] = static_cast<double>(std::filesystem::file_size(path)) / 1e6;
}

void Ogr2ogr(benchmark::State& state, const std::string& path) {
  const std::string command = "ogr2ogr -f GeoJSON /vsistdout/ '" + path + "' > /dev/null 2>&1";
  for (auto _ : state)
    if (std::system(command.c_str()) != 0) state.SkipWithError("ogr2ogr failed");
}

void BM_ImportDxf(benchmark::State& s) { Import(s, TheFiles().dxf); }
void BM_Ogr2ogrDxf(benchmark::State& s) { Ogr2ogr(s, TheFiles().dxf); }
void BM_ImportDxfLabels(benchmark::State& s) { Import(s, TheFiles().labels); }
void BM_Ogr2ogrDxfLabels(benchmark::State& s) { Ogr2ogr(s, TheFiles().labels); }
void BM_ImportDxfCurves(benchmark::State& s) { Import(s, TheFiles().curves); }
void BM_Ogr2ogrDxfCurves(benchmark::State& s) { Ogr2ogr(s, TheFiles().curves); }
void BM_ImportMif(benchmark::State& s) { Import(s, TheFiles().mif); }
void BM_Ogr2ogrMif(benchmark::State& s) { Ogr2ogr(s, TheFiles().mif); }
void BM_ImportShapefile(benchmark::State& s) { Import(s, TheFiles().shp); }
void BM_Ogr2ogrShapefile(benchmark::State& s) { Ogr2ogr(s, TheFiles().shp); }
void BM_ImportSdl(benchmark::State& s) { Import(s, TheFiles().sdl); }
void BM_ImportGenerate(benchmark::State& s) { Import(s, TheFiles().gen); }

#define QZN_IMPORT_BENCHMARK(fn) \
  BENCHMARK(fn)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(3)
QZN_IMPORT_BENCHMARK(BM_ImportDxf);
QZN_IMPORT_BENCHMARK(BM_Ogr2ogrDxf);
QZN_IMPORT_BENCHMARK(BM_ImportDxfLabels);
QZN_IMPORT_BENCHMARK(BM_Ogr2ogrDxfLabels);
QZN_IMPORT_BENCHMARK(BM_ImportDxfCurves);
QZN_IMPORT_BENCHMARK(BM_Ogr2ogrDxfCurves);
QZN_IMPORT_BENCHMARK(BM_ImportMif);
QZN_IMPORT_BENCHMARK(BM_Ogr2ogrMif);
QZN_IMPORT_BENCHMARK(BM_ImportShapefile);
QZN_IMPORT_BENCHMARK(BM_Ogr2ogrShapefile);
QZN_IMPORT_BENCHMARK(BM_ImportSdl);
QZN_IMPORT_BENCHMARK(BM_ImportGenerate);

}  // namespace
