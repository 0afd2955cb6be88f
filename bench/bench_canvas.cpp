// The software rasteriser on a full-size sheet: 100,000 vectorised lines
// burnt into a 20000 x 15000 RGB bitmap with the pens the layers use, filled
// polygons, lines that reach far outside the sheet, and 100,000 labels set
// in the typeface (保存矢量为图像 of a labelled sheet), with the measuring of
// their texts that an import of as many labels does. 保存矢量为图像 of a
// drawing whose one FIT label squeezes thousands of letters into two units,
// beside the picture of an ordinary labelled sheet.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "app/qzndoc.h"
#include "bench/scratch.h"
#include "formats/vectorimport.h"
#include "model/note.h"
#include "platform/canvas.h"
#include "platform/host.h"
#include "platform/textfile.h"
#include "platform/typeface.h"
#include "raster/mosaic.h"

using namespace qzn;

namespace {

constexpr int kW = 20000, kH = 15000;

CRasterCanvas& Sheet() {
  static auto canvas = std::make_unique<CRasterCanvas>(kW, kH);
  return *canvas;
}

// Contour-like lines: 100,000 polylines of 20 vertices, steps of about 8 pixels.
const std::vector<std::vector<POINT>>& Lines() {
  static const auto lines = [] {
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> u(0, 1);
    std::vector<std::vector<POINT>> v(100000);
    for (auto& line : v) {
      double x = u(rng) * kW, y = u(rng) * kH, a = u(rng) * 6.283;
      for (int i = 0; i < 20; ++i) {
        line.push_back(POINT{static_cast<int>(x), static_cast<int>(y)});
        a += (u(rng) - 0.5) * 0.6;
        x += 8 * std::cos(a);
        y += 8 * std::sin(a);
      }
    }
    return v;
  }();
  return lines;
}

void DrawLines(benchmark::State& state, CPen pen) {
  CRasterCanvas& c = Sheet();
  c.SelectPen(pen);
  c.SetBkMode(TRANSPARENT);
  std::int64_t vertices = 0;
  for (auto _ : state) {
    for (const auto& line : Lines()) {
      c.Polyline(line);
      vertices += static_cast<std::int64_t>(line.size());
    }
    benchmark::ClobberMemory();
  }
  state.counters["vertices/s"] = benchmark::Counter(static_cast<double>(vertices), benchmark::Counter::kIsRate);
}

void BM_Lines1pxSolid(benchmark::State& s) { DrawLines(s, CPen{PS_SOLID, 1, RGB(255, 0, 0)}); }
void BM_Lines1pxDashDot(benchmark::State& s) { DrawLines(s, CPen{PS_DASHDOT, 1, RGB(0, 0, 255)}); }
void BM_Lines3pxWide(benchmark::State& s) { DrawLines(s, CPen{PS_SOLID, 3, RGB(0, 128, 0)}); }
BENCHMARK(BM_Lines1pxSolid)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Lines1pxDashDot)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Lines3pxWide)->Unit(benchmark::kMillisecond);

// 2000 closed polygons of 400 vertices, about 300 pixels across, hatched.
void BM_PolygonsHatched(benchmark::State& state) {
  std::mt19937 rng(11);
  std::uniform_real_distribution<double> u(0, 1);
  std::vector<std::vector<POINT>> polys(2000);
  for (auto& p : polys) {
    const double cx = u(rng) * kW, cy = u(rng) * kH;
    for (int i = 0; i < 400; ++i) {
      const double a = i * 6.283 / 400, r = 150 * (0.8 + 0.2 * u(rng));
      p.push_back(POINT{static_cast<int>(cx + r * std::cos(a)), static_cast<int>(cy + r * std::sin(a))});
    }
  }
  CRasterCanvas& c = Sheet();
  c.SelectPen(CPen{PS_SOLID, 1, RGB(0, 0, 0)});
  c.SelectBrush(CBrush{BS_HATCHED, HS_DIAGCROSS, RGB(128, 0, 128)});
  for (auto _ : state) {
    for (const auto& p : polys) c.Polygon(p);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_PolygonsHatched)->Unit(benchmark::kMillisecond);

// 100,000 lines between points up to two billion pixels away: the cost is the
// clipping, not the length.
void BM_FarAwayLines(benchmark::State& state) {
  std::mt19937 rng(3);
  std::uniform_int_distribution<int> far(-2000000000, 2000000000);
  std::vector<POINT> pts(200000);
  for (auto& p : pts) p = POINT{far(rng), far(rng)};
  CRasterCanvas& c = Sheet();
  c.SelectPen(
      CPen{static_cast<int>(state.range(0)) > 1 ? PS_SOLID : PS_DOT, static_cast<int>(state.range(0)), RGB(0, 0, 0)});
  for (auto _ : state) {
    for (std::size_t i = 0; i + 1 < pts.size(); i += 2) {
      c.MoveTo(pts[i].x, pts[i].y);
      c.LineTo(pts[i + 1].x, pts[i + 1].y);
    }
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_FarAwayLines)->Arg(1)->Arg(3)->Unit(benchmark::kMillisecond);

// Map labels: spot heights and names, Latin and Chinese, 8 to 40 pixels
// high at every angle.
const CNoteList& Labels() {
  static const auto notes = [] {
    auto list = std::make_unique<CNoteList>();
    std::mt19937 rng(11);
    std::uniform_real_distribution<double> x(0, kW), y(0, kH), h(8, 40), turn(0, 360);
    const char* const words[] = {"高程", "H", "道路", "水系", "B", "居民地"};
    for (int i = 0; i < 100000; ++i) {
      const std::string text = std::string(words[i % 6]) + std::to_string(100 + i % 900) + ".5";
      const double height = h(rng);
      const int angle = static_cast<int>(turn(rng));
      CNote* n = list->AddNote(LabelRect(x(rng), y(rng), height, TextWidth(text, height), angle), text);
      n->m_nAngle = static_cast<std::int16_t>(angle);
    }
    return list;
  }();
  return *notes;
}

void BM_LabelsSetInTheTypeface(benchmark::State& state) {
  const CNoteList& labels = Labels();
  CRasterCanvas& c = Sheet();
  for (auto _ : state) {
    labels.DrawToBitmap(c, 1.0f, 1.0f, 0, 0);
    benchmark::ClobberMemory();
  }
  state.counters["labels/s"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * 100000.0, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_LabelsSetInTheTypeface)->Unit(benchmark::kMillisecond);

void BM_TextWidths(benchmark::State& state) {
  std::vector<std::string> texts;
  for (int i = 0; i < 100000; ++i) texts.push_back((i % 2 ? "高程" : "H") + std::to_string(i));
  for (auto _ : state) {
    double sum = 0.0;
    for (const std::string& t : texts) sum += TextWidth(t, 20.0);
    benchmark::DoNotOptimize(sum);
  }
  state.counters["texts/s"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * 100000.0, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_TextWidths)->Unit(benchmark::kMillisecond);

using benchscratch::Scratch;

// 保存矢量为图像 of the workspace an import of `dxf` makes (no image; the
// import's questions answered yes), timed from the rendering to the BMP
// file written.
void Picture(benchmark::State& state, const std::string& dxf) {
  CScriptedHost host;
  host.answers.assign(8, IDYES);
  CHostScope scope(&host);
  CFormatImports imports;
  IVectorImports* previous = SetVectorImports(&imports);
  CQznDoc doc;
  if (!doc.ImportVectors(dxf, 0)) state.SkipWithError("import failed");
  SetVectorImports(previous);
  const std::string bmp = Scratch("picture.bmp");
  for (auto _ : state)
    if (RenderImageToDib(bmp, 0, &doc.m_image, doc.m_extent, &doc.m_lines, &doc.m_points, &doc.m_notes) != 1)
      state.SkipWithError("no picture");
  state.counters["notes"] = static_cast<double>(doc.m_notes.GetCount());
}

// A LINE from (0, 0) to (500, 500) and one FIT TEXT of `letters` "W", height
// 100,000, from (100, 100) to (102, 100).
void BM_PictureOfAHugeFitLabel(benchmark::State& state) {
  const std::string dxf = Scratch("fit-" + std::to_string(state.range(0)) + ".dxf");
  CTextFileWriter out;
  if (!out.Open(dxf)) state.SkipWithError("cannot write the drawing");
  out.Write(
      "0\nSECTION\n2\nENTITIES\n0\nLINE\n8\n0\n10\n0\n20\n0\n11\n500\n21\n500\n0\nTEXT\n8\n0\n10\n100\n20\n100\n");
  out.Write("40\n100000\n1\n" + std::string(static_cast<std::size_t>(state.range(0)), 'W') + "\n");
  out.Write("72\n5\n11\n102\n21\n100\n0\nENDSEC\n0\nEOF\n");
  if (!out.Close()) state.SkipWithError("cannot write the drawing");
  Picture(state, dxf);
}
BENCHMARK(BM_PictureOfAHugeFitLabel)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond);

// An ordinary sheet: 2,000 labels 10 to 30 units high at every angle over
// 4000 x 3000 units, each at the start of a LINE.
void BM_PictureOfALabelledSheet(benchmark::State& state) {
  const std::string dxf = Scratch("sheet.dxf");
  std::mt19937 rng(5);
  std::uniform_real_distribution<double> x(0, 4000), y(0, 3000), h(10, 30), turn(0, 360);
  std::string body = "0\nSECTION\n2\nENTITIES\n";
  const char* const words[] = {"高程", "H", "道路", "水系", "B", "居民地"};
  for (int i = 0; i < 2000; ++i) {
    const double px = x(rng), py = y(rng);
    body += "0\nLINE\n8\n0\n10\n" + std::to_string(px) + "\n20\n" + std::to_string(py) + "\n11\n" +
            std::to_string(x(rng)) + "\n21\n" + std::to_string(y(rng)) + "\n";
    body += "0\nTEXT\n8\n0\n10\n" + std::to_string(px) + "\n20\n" + std::to_string(py) + "\n40\n" +
            std::to_string(h(rng)) + "\n50\n" + std::to_string(turn(rng)) + "\n1\n" + words[i % 6] +
            std::to_string(100 + i % 900) + ".5\n";
  }
  body += "0\nENDSEC\n0\nEOF\n";
  CTextFileWriter out;
  if (!out.Open(dxf) || (out.Write(body), !out.Close())) state.SkipWithError("cannot write the drawing");
  Picture(state, dxf);
}
BENCHMARK(BM_PictureOfALabelledSheet)->Unit(benchmark::kMillisecond);

}  // namespace
