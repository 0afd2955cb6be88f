// Centre lines of drawings of closed cells (random Voronoi cells and
// straight lines across a frame, strokes 1 to 5 pixels wide, some with the
// ragged edges of a thresholded scan, and two small grids) meet where the
// drawn lines meet: the lines, noded by shapely without any snapping,
// enclose every white region of the drawing as one face, none repeats
// another, and the polygon layer built from them with the gap the polygon
// dialog proposes holds one valid ring per cell, in the shapefile and the
// DXF as OGR reads them. The 1-bit and the 8-bit walk give the same lines,
// and so does every thread count.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/qzndoc.h"
#include "app/skeletontracer.h"
#include "raster/thin.h"
#include "model/polygonbuilder.h"
#include "platform/parallel.h"
#include "tests/formats/export_test_util.h"

namespace {

using namespace qzn;

using exporttest::ExportTest;
using qzntest::RunCommand;

std::string Quote(const std::string& s) { return "'" + s + "'"; }
std::string Script() { return qzntest::SourcePath("tests/formats/cell_drawings.py"); }

class CellDrawings : public ExportTest {
 protected:
  void SetUp() override {
    ExportTest::SetUp();
    QZN_REQUIRE_PYTHON_MODULES("numpy", "PIL", "scipy", "shapely", "osgeo")
    ASSERT_EQ(RunCommand(qzntest::Python() + " " + Quote(Script()) + " make " + Quote(dir.path().string())), 0);
    std::istringstream in(qzntest::ReadFileText(dir.file("names.txt")));
    for (std::string name; std::getline(in, name);)
      if (!name.empty()) names.push_back(name);
    // The two small grids of one-pixel lines a user first tried.
    for (const char* grid : {"box2", "grid1"}) {
      std::filesystem::copy_file(qzntest::SourcePath(std::string("tests/fixtures/network-junction/") + grid + ".png"),
                                 dir.file(std::string(grid) + ".png"));
      names.push_back(grid);
    }
    ASSERT_GE(names.size(), 10u);
  }

  // Opens the drawing as the window does and vectorises it by centre line
  // with the defaults of 自动矢量化.
  void Vectorize(CQznDoc& work, const std::string& png) {
    ASSERT_EQ(work.OnOpenDocument(png), 1) << png;
    ASSERT_EQ(work.Vectorize(RECT{0, 0, 0, 0}, 0, 0, 0, 0), 1) << png;
    ASSERT_FALSE(work.m_lines.IsEmpty()) << png;
  }

  std::string Oracle(const std::string& mode, const std::vector<std::string>& which) {
    std::string cmd = qzntest::Python() + " " + Quote(Script()) + " " + mode + " " + Quote(dir.path().string());
    for (const std::string& n : which) cmd += " " + Quote(n);
    std::string out;
    EXPECT_EQ(RunCommand(cmd + " 2>&1", &out), 0) << out;
    return out;
  }

  std::vector<std::string> names;
};

TEST_F(CellDrawings, EveryCellIsAFaceOfTheCentreLinesAndNoLineRepeats) {
  std::vector<std::string> checked;
  for (const std::string& name : names) {
    std::string generate;
    for (int threads : {1, 0}) {
      CWorkerThreadsScope scope(threads);
      CQznDoc work;
      Vectorize(work, dir.file(name + ".png"));
      const std::string path = dir.file(name + (threads ? "-t1.gen" : ".gen"));
      ASSERT_EQ(work.ExportLines(path, kExportGenerate), 1);
      if (threads)
        generate = qzntest::ReadFileText(path);
      else
        EXPECT_TRUE(qzntest::ReadFileText(path) == generate) << name << ": the thread counts disagree";
    }
    checked.push_back(name);
  }
  // The 8-bit walk (colour scans binarised in place) follows the same
  // lines as the 1-bit walk.
  for (const std::string& name : names) {
    CQznDoc work;
    ASSERT_EQ(work.OnOpenDocument(dir.file(name + ".png")), 1);
    const CRasterImage& grey = work.m_image;
    CRasterImage masks[2];
    for (int depth = 0; depth < 2; ++depth) {
      CRasterImage& m = masks[depth];
      m.width = grey.width;
      m.height = grey.height;
      m.planes = 1;
      m.bitsPerSample = depth ? 8 : 1;
      ASSERT_TRUE(m.AllocPixels());
      std::memset(m.pixels, 0, static_cast<std::size_t>(m.GetImageBytes()));
      for (int y = 1; y < grey.height - 1; ++y)
        for (int x = 1; x < grey.width - 1; ++x)
          if (grey.GetByte(x, y) < 128) depth ? m.SetByte(x, y, 1) : m.SetBit(x, y, 1);
      ASSERT_EQ(Thin(m, RECT{0, 0, m.width - 1, m.height - 1}), 1);
    }
    CChainList lines[2];
    CLayerList layers;
    CSkeletonTracer(masks[0], lines[0], layers).Trace1Bit(0, 0, grey.width, grey.height);
    CSkeletonTracer(masks[1], lines[1], layers).Trace8Bit(0, 0, grey.width, grey.height);
    ASSERT_EQ(lines[0].GetCount(), lines[1].GetCount()) << name;
    bool same = true;
    for (POSITION a = lines[0].GetHeadPosition(), b = lines[1].GetHeadPosition(); a && b;)
      same = same && lines[0].GetNext(a)->m_points == lines[1].GetNext(b)->m_points;
    EXPECT_TRUE(same) << name << ": the 1-bit and 8-bit walks disagree";
  }
  Oracle("faces", checked);
}

TEST_F(CellDrawings, ThePolygonLayerHoldsOneRingPerCell) {
  options.arcView = [](ArcViewExportOptions& o) {
    o.source = ArcViewExportOptions::lines;
    o.mode = 0;
    o.polygons = 1;
  };
  options.dxf = [](DxfOutOptions& o) {
    o.mode = DxfOutOptions::pageSpace;
    o.points = 0;
    o.text = 0;
  };
  for (const std::string& name : names) {
    CQznDoc work;
    Vectorize(work, dir.file(name + ".png"));
    // What 矢量 > 创建多边形层 does with its proposed gap of 1: the current
    // layer's lines into closed polygons, the lines themselves set aside.
    CChainList input, polygons;
    input.AdoptAll(work.m_lines);
    CPolygonBuilder builder(&input, &polygons, 1, 0, work.m_layers.GetCurrentLayerID());
    ASSERT_EQ(builder.Build(0), 1) << name;
    work.m_lines.AdoptAll(polygons);
    ASSERT_EQ(work.SaveVectorFile(dir.file(name + ".shp"), kVectorShape), 1) << name;
    ASSERT_EQ(work.SaveVectorFile(dir.file(name + ".dxf"), kVectorDxf), 1) << name;
  }
  Oracle("polygons", names);
}

}  // namespace
