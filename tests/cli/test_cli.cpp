// The command line: the switch grammar, and end to end through the built
// `qzn` program: generated scans of known lines in 8-bit grey and 1-bit,
// TIFF, BMP and PNG, converted by centre line and by outline; the ARC
// generate text read by OGR; map coordinates of a GeoTIFF and of a world
// file checked with gdaltransform; refusals and their exit statuses; 1-bit
// palette scans as their zero-is-white twin.
#include <gtest/gtest.h>

#include <tiffio.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <sstream>

#include "app/qznapp.h"
#include "app/qzndoc.h"
#include "platform/host.h"
#include "raster/rasterimage.h"
#include "raster/tiffio.h"
#include "tests/support/testutil.h"

using namespace qzn;

using qzntest::RunCommand;
using qzntest::TempDir;

namespace {

const std::string kQzn = std::string(QZN_BINARY_DIR) + "/qzn";

std::string Quote(const std::string& s) { return "'" + s + "'"; }

// Runs qzn with the arguments (each quoted); the exit status, stderr in err.
// env: variables to set for the run ("NAME=value ..."); addressSpaceKb: the
// run's address space limit (ulimit -v), 0 for none.
int RunQzn(const std::vector<std::string>& args, std::string* err = nullptr, const TempDir* dir = nullptr,
           const std::string& env = "", long addressSpaceKb = 0) {
  std::string cmd = (addressSpaceKb > 0 ? "ulimit -v " + std::to_string(addressSpaceKb) + " && " : std::string()) +
                    "env -u DISPLAY -u WAYLAND_DISPLAY " + env + " " + Quote(kQzn);
  for (const auto& a : args) cmd += " " + Quote(a);
  TempDir local;
  const std::string errFile = (dir ? *dir : local).file("stderr.txt");
  const int status = RunCommand(cmd + " 2>" + Quote(errFile));
  if (err) *err = qzntest::ReadFileText(errFile);
  return status;
}

std::string Script() { return qzntest::SourcePath("tests/cli/cli_scans.py"); }

bool HaveOracle() { return qzntest::HavePythonModules({"numpy", "PIL"}); }

std::vector<std::vector<double>> ReadNumbers(const std::string& text) {
  std::vector<std::vector<double>> rows;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    for (char& c : line)
      if (c == ',') c = ' ';
    std::istringstream ls(line);
    std::vector<double> row;
    double v;
    while (ls >> v) row.push_back(v);
    rows.push_back(row);
  }
  return rows;
}

}  // namespace

TEST(CommandLine, Grammar) {
  struct Case {
    std::vector<std::string> args;
    std::string input, output;
    int outline;
  } cases[] = {
      {{"-i", "a.tif", "-o", "b.gen"}, "a.tif", "b.gen", 0},
      {{"-i", "a.tif", "-o", "b.gen", "-b"}, "a.tif", "b.gen", 1},
      {{"-b", "-i", "a.tif", "-c", "-o", "b.gen"}, "a.tif", "b.gen", 0},  // b then c: centre lines
      {{"/I", "a.tif", "/v", "out.dxf"}, "a.tif", "out.dxf", 0},
      {{"-R", "a.tif", "-O", "b"}, "a.tif", "b", 0},
      {{"-input", "a.tif", "-Bold", "-output", "b"}, "a.tif", "b", 1},  // second character decides
      {{"-i", "a.tif", "-V", "out.gen"}, "a.tif", "", 0},               // upper-case V is no switch
      {{"-ia.tif", "b.tif", "-o", "c"}, "b.tif", "c", 0},               // a glued path is ignored
      {{"x", "-i", "a", "-i", "b", "-o"}, "b", "", 0},                  // later wins; last takes empty
      {{"-", "/", "-z", "-i"}, "", "", 0},
  };
  for (const Case& c : cases) {
    const CCommandLine got = ParseCommandLine(c.args);
    EXPECT_EQ(got.input, c.input) << c.args[0];
    EXPECT_EQ(got.output, c.output) << c.args[0];
    EXPECT_EQ(got.outline, c.outline) << c.args[0];
  }
}

TEST(CommandLine, RefusalsAndExitStatuses) {
  TempDir dir;
  std::string err;
  // A lone file name is a command-line run without an output: usage, and
  // the toolkit is never started (there is no display here).
  EXPECT_EQ(RunQzn({"scan.tif"}, &err, &dir), 2);
  EXPECT_NE(err.find("用法: qzn"), std::string::npos);
  // No arguments starts the window; without a display it says so, in the
  // words of every other message, with both ways on, and fails.
  EXPECT_EQ(RunQzn({}, &err, &dir), 1);
  EXPECT_EQ(err,
            "qzn: 没有图形显示, 不能打开窗口。用 xvfb-run -a qzn 可在虚拟显示上打开窗口; "
            "qzn -i <扫描图像> -o <线文件.gen> 不需要显示即可转换。\n");

  EXPECT_EQ(RunQzn({"-i", "x.tif", "-V", dir.file("out.gen")}, &err, &dir), 2);
  EXPECT_NE(err.find("错误: 缺少参数。"), std::string::npos) << err;
  EXPECT_NE(err.find("用法: qzn"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(dir.file("out.gen")));

  EXPECT_EQ(RunQzn({"-i", dir.file("missing.tif"), "-o", dir.file("out.gen")}, &err, &dir), 1);
  EXPECT_NE(err.find("读取图像文件出错。"), std::string::npos) << err;
  EXPECT_FALSE(std::filesystem::exists(dir.file("out.gen")));

  QZN_REQUIRE_ORACLE(HaveOracle(), "numpy and Pillow")
  ASSERT_EQ(RunCommand(qzntest::Python() + " " + Quote(Script()) + " make " + Quote(dir.path().string())), 0);
  // A colour scan opens but is not converted, and nothing is written.
  EXPECT_EQ(RunQzn({"-i", dir.file("colour.png"), "-o", dir.file("out.gen")}, &err, &dir), 1);
  EXPECT_NE(err.find("只能转换 8 位灰度图像和 1 位单色图像。"), std::string::npos) << err;
  EXPECT_FALSE(std::filesystem::exists(dir.file("out.gen")));
  // The scan itself is never overwritten by the lines.
  const auto size = std::filesystem::file_size(dir.file("grey.png"));
  EXPECT_EQ(RunQzn({"-i", dir.file("grey.png"), "-o", dir.path().string() + "/./grey.png"}, &err, &dir), 2);
  EXPECT_NE(err.find("输出文件不能是输入的图像"), std::string::npos) << err;
  EXPECT_EQ(std::filesystem::file_size(dir.file("grey.png")), size);
  // An output that cannot be written fails, and says so.
  EXPECT_EQ(RunQzn({"-i", dir.file("grey.png"), "-o", dir.file("no/such/dir/out.gen")}, &err, &dir), 1);
  EXPECT_NE(err.find("保存矢量数据出错"), std::string::npos) << err;
}

TEST(CommandLine, LoadsNoToolkitAndNamesAMissingWindowProgram) {
  // A conversion must not pay for loading the window's libraries.
  QZN_REQUIRE_PROGRAM("readelf")
  std::string needed;
  ASSERT_EQ(RunCommand("readelf -d " + Quote(kQzn), &needed), 0);
  ASSERT_NE(needed.find("(NEEDED)"), std::string::npos) << needed;
  for (const char* lib : {"libwx_", "libgtk", "libgdk", "libGL", "libX11"})
    EXPECT_EQ(needed.find(lib), std::string::npos) << lib << " in\n" << needed;
  // Run without arguments it becomes the window program beside it; where
  // that is missing, it says so and fails.
  TempDir dir;
  const std::string alone = dir.file("qzn");
  std::filesystem::copy_file(kQzn, alone);
  std::string err;
  const int status = RunCommand(Quote(alone) + " 2>" + Quote(dir.file("err.txt")));
  err = qzntest::ReadFileText(dir.file("err.txt"));
  EXPECT_EQ(status, 1);
  EXPECT_NE(err.find("cannot start the window program"), std::string::npos) << err;
  EXPECT_NE(err.find("qzn-window"), std::string::npos) << err;
}

TEST(CommandLine, KnownLinesFoundInEveryScanKind) {
  QZN_REQUIRE_ORACLE(HaveOracle(), "numpy and Pillow")
  TempDir dir;
  const std::string folder = dir.path().string();
  ASSERT_EQ(RunCommand(qzntest::Python() + " " + Quote(Script()) + " make " + Quote(folder)), 0);
  std::string names;
  for (const char* scan : {"grey.tif", "bilevel.tif", "grey.bmp", "bilevel.bmp", "grey.png", "bilevel.png"}) {
    const std::string stem = std::filesystem::path(scan).stem().string();
    const std::string name = stem + "_" + std::filesystem::path(scan).extension().string().substr(1);
    // Upper-case and slash switches; the output's extension does not matter.
    std::string err;
    ASSERT_EQ(RunQzn({"/I", dir.file(scan), "/v", dir.file(name + ".gen")}, &err, &dir), 0) << scan << err;
    EXPECT_EQ(err, "") << scan;
    names += " " + name;
  }
  // Whatever the output's extension, the lines are ARC generate text.
  ASSERT_EQ(RunQzn({"-i", dir.file("grey.tif"), "-o", dir.file("grey.DXF")}), 0);
  EXPECT_EQ(qzntest::ReadFileText(dir.file("grey.DXF")), qzntest::ReadFileText(dir.file("grey_tif.gen")));
  std::string out;
  ASSERT_EQ(RunCommand(qzntest::Python() + " " + Quote(Script()) + " check " + Quote(folder) + names, &out), 0);
  EXPECT_EQ(out, "OK\n");
}

TEST(CommandLine, OutlinesEncloseTheLines) {
  QZN_REQUIRE_ORACLE(HaveOracle(), "numpy and Pillow")
  TempDir dir;
  ASSERT_EQ(RunCommand(qzntest::Python() + " " + Quote(Script()) + " make " + Quote(dir.path().string())), 0);
  ASSERT_EQ(RunQzn({"-i", dir.file("grey.tif"), "-b", "-o", dir.file("outline.gen")}), 0);
  // Every outline is closed and hugs a line: its vertices lie within half
  // the line width and a pixel and a half of the drawn lines.
  const std::string script =
      "import sys, json, numpy as np\n"
      "sys.path.insert(0, sys.argv[1])\n"
      "import cli_scans as c\n"
      "got = c.read_generate(sys.argv[2] + '/outline.gen')\n"
      "truth = json.load(open(sys.argv[2] + '/truth.json'))\n"
      "assert got and all(g[0] == g[-1] and len(g) >= 4 for g in got), 'open outline'\n"
      "v = np.asarray([p for g in got for p in g])\n"
      "d = np.min([c.polyline_distances(v, t) for t in truth], axis=0)\n"
      "print('OK' if d.max() <= 1.5 + 1.5 else 'far %.2f' % d.max())\n";
  qzntest::WriteFileText(dir.file("outline_check.py"), script);
  std::string out;
  ASSERT_EQ(
      RunCommand(qzntest::Python() + " " + Quote(dir.file("outline_check.py")) + " " +
                     Quote(std::filesystem::path(Script()).parent_path().string()) + " " + Quote(dir.path().string()),
                 &out),
      0);
  EXPECT_EQ(out, "OK\n");
}

// GDAL's ARC generate driver is missing from Debian's GDAL: the file is read
// by a reader written from the published format, apart from ours.
TEST(CommandLine, GenerateTextReadByAnIndependentReader) {
  QZN_REQUIRE_ORACLE(HaveOracle(), "numpy and Pillow");
  TempDir dir;
  ASSERT_EQ(RunCommand(qzntest::Python() + " " + Quote(Script()) + " make " + Quote(dir.path().string())), 0);
  ASSERT_EQ(RunQzn({"-i", dir.file("grey.tif"), "-o", dir.file("lines.gen")}), 0);
  std::string read;
  ASSERT_EQ(RunCommand(qzntest::Python() + " " + Quote(qzntest::SourcePath("tests/support/arcgen_read.py")) + " " +
                           Quote(dir.file("lines.gen")),
                       &read),
            0)
      << read;
  // Every line the file holds is read, with two vertices at least, each on
  // the scan.
  const std::string text = qzntest::ReadFileText(dir.file("lines.gen"));
  std::size_t ends = 0;
  for (std::size_t at = text.find("END"); at != std::string::npos; at = text.find("END", at + 3)) ++ends;
  std::istringstream lines(read);
  std::size_t features = 0;
  for (std::string line; std::getline(lines, line); ++features) {
    const std::string vertices = line.substr(line.find(' ') + 1);
    std::istringstream pairs(vertices);
    int count = 0;
    for (std::string pair; std::getline(pairs, pair, ','); ++count) {
      double x = 0, y = 0;
      ASSERT_EQ(std::sscanf(pair.c_str(), "%lf %lf", &x, &y), 2) << pair;
      EXPECT_TRUE(x >= 0 && y >= 0) << pair;
    }
    EXPECT_GE(count, 2) << line;
  }
  EXPECT_GT(features, 0u);
  EXPECT_EQ(features, ends - 1) << "every written line is a feature";
}

namespace {

// The vertices of a run in map coordinates agree with gdaltransform's
// reading of the scan (and what lies beside it) at the pixel vertices px of
// the same scan (GDAL counts from the image corner, so a pixel centre is at
// + 0.5).
void ExpectGdalTransforms(const TempDir& dir, const std::string& scan, const std::string& gen,
                          const std::vector<std::vector<double>>& px) {
  std::string input;
  for (const auto& row : px)
    if (row.size() == 2) input += std::to_string(row[0] + 0.5) + " " + std::to_string(row[1] + 0.5) + "\n";
  qzntest::WriteFileText(dir.file("px.txt"), input);
  std::string expected;
  ASSERT_EQ(RunCommand("gdaltransform " + Quote(scan) + " < " + Quote(dir.file("px.txt")) + " 2>/dev/null", &expected),
            0);
  const auto want = ReadNumbers(expected);
  const auto got = ReadNumbers(qzntest::ReadFileText(gen));
  ASSERT_EQ(got.size(), px.size());
  size_t k = 0;
  for (size_t i = 0; i < got.size(); ++i) {
    ASSERT_EQ(got[i].size(), px[i].size()) << "line " << i;
    if (got[i].size() != 2) continue;
    ASSERT_LT(k, want.size());
    ASSERT_GE(want[k].size(), 2u);
    ASSERT_NEAR(got[i][0], want[k][0], 1e-5) << "line " << i;
    ASSERT_NEAR(got[i][1], want[k][1], 1e-5) << "line " << i;
    ++k;
  }
  EXPECT_EQ(k, want.size());
}

}  // namespace

// A georeferenced scan gives map coordinates: the same scan without a
// georeference gives the pixels, which gdaltransform carries to the map.
TEST(CommandLine, MapCoordinatesAgreeWithGdal) {
  QZN_REQUIRE_PROGRAM("gdaltransform");
  QZN_REQUIRE_ORACLE(HaveOracle() && qzntest::HavePythonModules({"osgeo"}), "numpy, Pillow and GDAL's Python bindings")
  TempDir dir;
  const std::string folder = dir.path().string();
  ASSERT_EQ(RunCommand(qzntest::Python() + " " + Quote(Script()) + " make " + Quote(folder)), 0);
  ASSERT_EQ(RunCommand(qzntest::Python() + " " + Quote(Script()) + " geotiff " + Quote(folder)), 0);
  ASSERT_EQ(RunQzn({"-i", dir.file("grey.tif"), "-o", dir.file("px.gen")}), 0);
  const auto px = ReadNumbers(qzntest::ReadFileText(dir.file("px.gen")));

  // The same world file written with decimal commas, which GDAL reads as
  // decimal points too.
  std::filesystem::copy_file(dir.file("plain.tif"), dir.file("comma.tif"));
  std::string comma = qzntest::ReadFileText(dir.file("plain.tfw"));
  std::replace(comma.begin(), comma.end(), '.', ',');
  qzntest::WriteFileText(dir.file("comma.tfw"), comma);

  // GeoTIFF tags, pixel is area and pixel is point (tie point and model
  // transformation); world file beside, with decimal points and commas.
  for (const char* scan : {"geo.tif", "point.tif", "point-rotated.tif", "plain.tif", "comma.tif"}) {
    SCOPED_TRACE(scan);
    const std::string gen = dir.file(std::string(scan) + ".gen");
    ASSERT_EQ(RunQzn({"-i", dir.file(scan), "-o", gen}), 0);
    ExpectGdalTransforms(dir, dir.file(scan), gen, px);
  }

  // Scans with the side files other programs write, each as GDAL reads it:
  // a MapInfo table (its image positions counted from the image's corner)
  // and the world file GDAL derives from it give the same lines; a table of
  // three points, MapInfo's least, is an exact registration; world files
  // named for PNG and JPEG as GDAL and ESRI name them; and a good world file
  // beside GeoTIFF tags that are damaged is used, as it is said to be. One
  // outcome on one worker thread and on eight.
  const std::string fixtures = qzntest::SourcePath("tests/fixtures/");
  const struct {
    const char* scan;
    const char* said;
  } cases[] = {
      {"other-programs/tab-half-pixel/with-tab/scan.tif", "使用 tab 文件作为空间参照: scan.tab"},
      {"other-programs/tab-half-pixel/with-tfw/scan.tif", "使用 world 文件作为空间参照: scan.tfw"},
      {"other-programs/tab-3-points/scan.tif", "使用 tab 文件作为空间参照: scan.tab"},
      {"other-programs/worldfile-names/grey_scan.png", "使用 world 文件作为空间参照: grey_scan.pgw"},
      {"other-programs/worldfile-names/grey_scan.jpg", "使用 world 文件作为空间参照: grey_scan.jgw"},
      {"damaged/readers/georef/geotiff-damaged-tags-plus-world-file/scan.tif",
       "使用 world 文件作为空间参照: scan.tfw"},
  };
  std::vector<std::string> outputs;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.scan);
    TempDir side;
    // The pixels: the scan alone with a world file of the pixel grid itself
    // (which a GeoTIFF whose tags are damaged takes as well).
    const std::string name = std::filesystem::path(c.scan).filename().string();
    std::filesystem::create_directories(side.file("bare"));
    std::filesystem::copy_file(fixtures + c.scan, side.file("bare/" + name));
    qzntest::WriteFileText(side.file("bare/" + std::filesystem::path(name).stem().string() + ".tfw"),
                           "1\n0\n0\n1\n0\n0\n");
    ASSERT_EQ(RunQzn({"-i", side.file("bare/" + name), "-o", side.file("px.gen")}, nullptr, &side), 0);
    const auto px = ReadNumbers(qzntest::ReadFileText(side.file("px.gen")));
    ASSERT_GT(px.size(), 2u);
    std::string one;
    for (const char* threads : {"1", "8"}) {
      std::string err;
      ASSERT_EQ(RunQzn({"-i", fixtures + c.scan, "-o", side.file("map.gen")}, &err, &side,
                       std::string("QZN_THREADS=") + threads),
                0)
          << err;
      EXPECT_NE(err.find(c.said), std::string::npos) << err;
      EXPECT_EQ(err.find("没有转换"), std::string::npos) << err;
      const std::string text = qzntest::ReadFileText(side.file("map.gen"));
      if (one.empty())
        one = text;
      else
        EXPECT_EQ(text, one) << threads << " threads";
    }
    ExpectGdalTransforms(side, fixtures + c.scan, side.file("map.gen"), px);
    outputs.push_back(one);
  }
  EXPECT_EQ(outputs[0], outputs[1]) << "the table and the world file GDAL derives from it";
  // The damaged tags were refused, and said so, before the world file.
  std::string err;
  ASSERT_EQ(RunQzn({"-i", fixtures + cases[5].scan, "-o", dir.file("damaged.gen")}, &err, &dir), 0);
  const std::size_t refused = err.find("scan.tif (GeoTIFF 标签已损坏)");
  EXPECT_NE(refused, std::string::npos) << err;
  EXPECT_LT(refused, err.find(cases[5].said)) << err;
}

// The bundled sample converts, and every centre-line vertex lies on the
// scan's ink: within a pixel and a half of a pixel no brighter than
// skimage's Otsu threshold of the scan (read by Pillow).
TEST(CommandLine, SampleScanConverts) {
  TempDir dir;
  const std::string sample = qzntest::SourcePath("samples/contours.tif");
  ASSERT_EQ(RunQzn({"-i", sample, "-o", dir.file("contours.gen")}), 0);
  QZN_REQUIRE_ORACLE(qzntest::HavePythonModules({"numpy", "PIL", "scipy", "skimage"}),
                     "numpy, Pillow, scipy and skimage");
  const std::string script =
      "import sys, numpy as np\n"
      "from PIL import Image\n"
      "from scipy import ndimage\n"
      "from skimage.filters import threshold_otsu\n"
      "sys.path.insert(0, sys.argv[1])\n"
      "import cli_scans as c\n"
      "img = np.asarray(Image.open(sys.argv[2]).convert('L'))\n"
      "dist = ndimage.distance_transform_edt(img > threshold_otsu(img))\n"
      "lines = c.read_generate(sys.argv[3])\n"
      "v = np.asarray([p for g in lines for p in g])\n"
      "x, y = np.rint(v[:, 0]).astype(int), np.rint(v[:, 1]).astype(int)\n"
      "inside = (x >= 0) & (y >= 0) & (x < img.shape[1]) & (y < img.shape[0])\n"
      "far = dist[y[inside], x[inside]].max()\n"
      "print('OK' if len(lines) > 50 and inside.all() and far <= 1.5 else 'bad %d %s %.2f' % (len(lines), inside.all(), far))\n";
  qzntest::WriteFileText(dir.file("sample.py"), script);
  std::string out;
  ASSERT_EQ(RunCommand(qzntest::Python() + " " + Quote(dir.file("sample.py")) + " " +
                           Quote(std::filesystem::path(Script()).parent_path().string()) + " " + Quote(sample) + " " +
                           Quote(dir.file("contours.gen")),
                       &out),
            0);
  EXPECT_EQ(out, "OK\n");
}

namespace {

// The lines of an ARC generate file: each a list of (x, y) vertices.
std::vector<std::vector<std::pair<double, double>>> ReadGenerate(const std::string& text) {
  std::vector<std::vector<std::pair<double, double>>> lines;
  bool open = false;
  for (const auto& row : ReadNumbers(text)) {
    if (row.size() == 1) {
      lines.emplace_back();
      open = true;
    } else if (row.size() == 2 && open) {
      lines.back().emplace_back(row[0], row[1]);
    } else if (row.empty()) {
      open = false;
    }
  }
  return lines;
}

}  // namespace

// A real shoreline scan whose 4-5 pixel wide stroke ends in a 22-pixel
// diagonal run at about (101, 100): the centre line reaches that end.
TEST(CommandLine, DiagonalStrokeEndIsReached) {
  TempDir dir;
  ASSERT_EQ(RunQzn({"-i", qzntest::SourcePath("tests/fixtures/diagonal-stroke-end.tif"), "-o", dir.file("out.gen")}),
            0);
  double reach = 1e9;
  for (const auto& line : ReadGenerate(qzntest::ReadFileText(dir.file("out.gen"))))
    for (const auto& end : {line.front(), line.back()})
      reach = std::min(reach, std::hypot(end.first - 101, end.second - 100));
  EXPECT_LE(reach, 5 / 2.0 + 1);
}

// A zero-is-white raw image, with the header the raw image dialog writes
// for its default choice, converts as its TIFF twin does (made from the same
// bytes by libtiff's raw2tiff): a dark cross on white, four centre lines,
// one for each arm (read as zero-is-black, a single line of the background),
// by centre line and by outline, on one thread and on several.
TEST(CommandLine, ZeroIsWhiteRawImageConvertsAsItsTiffTwin) {
  QZN_REQUIRE_PROGRAM("raw2tiff");
  TempDir dir;
  const std::string hdr = qzntest::SourcePath("tests/fixtures/raw-miniswhite/scan.hdr");
  const std::string twin = dir.file("twin.tif");
  ASSERT_EQ(RunCommand("raw2tiff -w 64 -l 64 -b 1 -d byte -p miniswhite -c none " +
                       Quote(qzntest::SourcePath("tests/fixtures/raw-miniswhite/scan.raw")) + " " + Quote(twin)),
            0);
  for (const char* mode : {"-c", "-b"})
    for (const char* threads : {"1", "8"}) {
      SCOPED_TRACE(std::string(mode) + ", threads " + threads);
      std::string text[2];
      for (int i : {0, 1}) {
        const std::string out = dir.file(std::to_string(i) + ".gen");
        const std::string cmd = "env -u DISPLAY -u WAYLAND_DISPLAY QZN_THREADS=" + std::string(threads) + " " +
                                Quote(kQzn) + " -i " + Quote(i ? twin : hdr) + " " + mode + " -o " + Quote(out) +
                                " 2>/dev/null";
        ASSERT_EQ(RunCommand(cmd), 0);
        text[i] = qzntest::ReadFileText(out);
      }
      EXPECT_EQ(text[0], text[1]);
      if (mode[1] == 'c') {
        EXPECT_EQ(ReadGenerate(text[0]).size(), 4u);
      }
    }
}

// A 1-bit scan as GDAL writes it, a two-colour palette whose colour 0 is
// white, in a TIFF and in a PNG, converts byte for byte as the same scan kept
// as a zero-is-white TIFF, by centre line and by outline. Pillow, the oracle,
// says which colour each index is and that the three files show one picture.
namespace {

// The scan converts to the very file its twin converts to, by centre line
// and by outline, and that file has lines.
void ExpectConvertsAsItsTwin(const TempDir& dir, const std::string& scan, const std::string& twin) {
  for (const char* mode : {"-c", "-b"}) {
    std::string text[2];
    for (int i : {0, 1}) {
      const std::string out = dir.file(std::to_string(i) + ".gen");
      ASSERT_EQ(RunQzn({"-i", i ? twin : scan, mode, "-o", out}), 0) << mode;
      text[i] = qzntest::ReadFileText(out);
    }
    EXPECT_TRUE(text[0] == text[1]) << mode << ": the scan gives " << ReadGenerate(text[0]).size()
                                    << " lines, its twin " << ReadGenerate(text[1]).size();
    EXPECT_FALSE(ReadGenerate(text[1]).empty());
  }
}

}  // namespace

TEST(CommandLine, PaletteScansConvertAsTheirZeroIsWhiteTwin) {
  QZN_REQUIRE_ORACLE(HaveOracle(), "numpy and Pillow");
  TempDir dir;
  const std::string fixtures = qzntest::SourcePath("tests/fixtures/bilevel-palette/");
  const std::string twin = fixtures + "bilevel-miniswhite.tif";
  for (const char* name : {"bilevel-palette-white0.tif", "bilevel-palette-white0.png"}) {
    SCOPED_TRACE(name);
    const std::string scan = fixtures + name;
    std::string oracle;
    ASSERT_EQ(RunCommand(qzntest::Python() + " -c \"import sys, numpy as np; from PIL import Image; "
                                             "p, t = Image.open(sys.argv[1]), Image.open(sys.argv[2]); "
                                             "print(p.mode, p.getpalette()[:6], "
                                             "np.array_equal(np.asarray(p.convert('L')), np.asarray(t.convert('L'))))\" " +
                             Quote(scan) + " " + Quote(twin),
                         &oracle),
              0);
    ASSERT_EQ(oracle, "P [255, 255, 255, 0, 0, 0] True\n");
    ExpectConvertsAsItsTwin(dir, scan, twin);
  }
}

// A 1-bit palette TIFF whose colour map holds 8-bit values (white 255, not
// 65535) is white and black, as GDAL shows it and libtiff takes it
// ("Assuming 8-bit colormap"), not two shades of black: it converts as its
// twin with a 16-bit map does, byte for byte.
TEST(CommandLine, EightBitColourMapConvertsAsItsSixteenBitTwin) {
  QZN_REQUIRE_PROGRAM("gdalinfo");
  QZN_REQUIRE_PROGRAM("tiffinfo");
  TempDir dir;
  const std::string fixtures = qzntest::SourcePath("tests/fixtures/bilevel-palette/");
  const std::string scan = fixtures + "tiff-1bit-palette-8bit-valued-colormap-traces-background.tif";
  const std::string twin = fixtures + "tiff-1bit-palette-same-picture-16bit-colormap.tif";
  std::string info;
  ASSERT_EQ(RunCommand("tiffinfo -c " + Quote(scan) + " 2>/dev/null", &info), 0);
  EXPECT_NE(info.find("0:   255   255   255"), std::string::npos) << info;  // 8-bit values in the map
  for (const std::string& file : {scan, twin}) {
    std::string gdal;
    ASSERT_EQ(RunCommand("gdalinfo " + Quote(file), &gdal), 0);
    EXPECT_NE(gdal.find("0: 255,255,255,255"), std::string::npos) << gdal;
    EXPECT_NE(gdal.find("1: 0,0,0,255"), std::string::npos) << gdal;
  }
  ExpectConvertsAsItsTwin(dir, scan, twin);
}

// A scan the command line does not convert is refused from its header,
// before its pixels are decoded: a 50 KB WebP-tiled TIFF of 20000 x 20000
// RGB (1.2 GB of pixels) is refused as colour in 200 MB of address space,
// where decoding it first ran out of memory and said so instead.
TEST(CommandLine, AColourScanIsRefusedFromItsHeader) {
  TempDir dir;
  const std::string scan = qzntest::SourcePath("tests/fixtures/colour-scan/rgb-20000x20000-webp-tiles.tif");
  for (const char* threads : {"1", "8"}) {
    std::string err;
    EXPECT_EQ(
        RunQzn({"-i", scan, "-o", dir.file("out.gen")}, &err, &dir, std::string("QZN_THREADS=") + threads, 200 * 1024),
        1);
    EXPECT_EQ(err, "qzn: 只能转换 8 位灰度图像和 1 位单色图像。\n");
    EXPECT_FALSE(std::filesystem::exists(dir.file("out.gen")));
  }
}

namespace {

// A small grey scan, white with one dark stroke across it.
void WriteStrokeScan(const std::string& path) {
  CRasterImage img;
  img.Init();
  img.width = 64;
  img.height = 48;
  img.planes = 1;
  img.bitsPerSample = 8;
  img.photometric = 1;
  ASSERT_TRUE(img.AllocPixels());
  for (int y = 0; y < img.height; ++y) {
    BYTE* row = img.GetRow(y, 0);
    for (int x = 0; x < img.width; ++x) row[x] = y >= 20 && y < 23 && x >= 6 && x < 58 ? 0 : 255;
  }
  ASSERT_EQ(WriteTiffImage(path, img, 0), 1);
}

}  // namespace

// Nobody is there to answer a run without a window: it asks nothing, takes
// what the window's questions offer, and says what it took. The usage names
// every kind of georeference the run takes.
TEST(CommandLine, SaysWhatItTookInsteadOfAsking) {
  std::string usage;
  {
    TempDir dir;
    ASSERT_EQ(RunQzn({"scan.tif"}, &usage, &dir), 2);
  }
  EXPECT_NE(usage.find("GeoTIFF"), std::string::npos) << usage;
  const struct {
    const char* extension;
    const char* text;
    const char* said;
    const char* inUsage;
  } cases[] = {
      {".tfw", "2.0\n0.0\n0.0\n-2.0\n500000.0\n4000000.0\n", "使用 world 文件作为空间参照: scan.tfw", "world 文件"},
      {".cpt", "0 0 500000 4000000\n63 0 500126 4000000\n63 47 500126 3999906\n0 47 500000 3999906",
       "使用控制点文件作为空间参照: scan.cpt", "控制点文件"},
      {".tab",
       "!table\n!version 300\n!charset WindowsLatin1\n\nDefinition Table\n  File \"scan.tif\"\n  Type \"RASTER\"\n"
       "  (500000,4000000) (0,0) Label \"Pt 1\",\n  (500126,4000000) (63,0) Label \"Pt 2\",\n"
       "  (500126,3999906) (63,47) Label \"Pt 3\",\n  (500000,3999906) (0,47) Label \"Pt 4\"\n",
       "使用 tab 文件作为空间参照: scan.tab", "MapInfo tab 文件"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.extension);
    EXPECT_NE(usage.find(c.inUsage), std::string::npos) << usage;
    TempDir dir;
    WriteStrokeScan(dir.file("scan.tif"));
    qzntest::WriteFileText(dir.file(std::string("scan") + c.extension), c.text);
    std::string err;
    ASSERT_EQ(RunQzn({"-i", dir.file("scan.tif"), "-o", dir.file("scan.gen")}, &err, &dir), 0) << err;
    EXPECT_EQ(err.find("吗?"), std::string::npos) << "a question nobody answers: " << err;
    EXPECT_NE(err.find(c.said), std::string::npos) << err;
    // And it was taken: the lines are in map coordinates.
    bool vertex = false;
    for (const auto& row : ReadNumbers(qzntest::ReadFileText(dir.file("scan.gen"))))
      if (row.size() == 2) {
        vertex = true;
        EXPECT_GT(row[0], 499999.0);
        EXPECT_GT(row[1], 3999900.0);
      }
    EXPECT_TRUE(vertex);
  }

  // A TIFF whose first row is not the top one is turned, and the run says so.
  QZN_REQUIRE_PROGRAM("tiffset")
  TempDir dir;
  WriteStrokeScan(dir.file("turned.tif"));
  ASSERT_EQ(RunCommand("tiffset -s 274 4 " + Quote(dir.file("turned.tif"))), 0);
  std::string err;
  ASSERT_EQ(RunQzn({"-i", dir.file("turned.tif"), "-o", dir.file("turned.gen")}, &err, &dir), 0) << err;
  EXPECT_EQ(err.find("吗?"), std::string::npos) << "a question nobody answers: " << err;
  EXPECT_NE(err.find("图像没有使用左顶点作为原点, 已调节。"), std::string::npos) << err;
  // Bottom-up rows turned over: the stroke of rows 20-22 lies on 25-27.
  for (const auto& row : ReadNumbers(qzntest::ReadFileText(dir.file("turned.gen"))))
    if (row.size() == 2) {
      EXPECT_GE(row[1], 24.0);
      EXPECT_LE(row[1], 28.0);
    }
}

// A project whose control points cannot be fitted (all on one line) is a
// georeference that cannot be applied: the run converts nothing and says
// so, rather than fail only when the lines are written.
TEST(CommandLine, AGeoreferenceThatCannotBeAppliedIsNotConverted) {
  TempDir dir;
  WriteStrokeScan(dir.file("scan.tif"));
  {
    CScriptedHost host;
    CHostScope scope(&host);
    CQznDoc doc;
    ASSERT_EQ(doc.OnOpenDocument(dir.file("scan.tif")), 1);
    for (int i = 0; i < 4; ++i) *doc.m_controlPts.AddNew() = CControlPt(10 * i, 10 * i, 100 + 10 * i, 200 + 10 * i);
    ASSERT_EQ(doc.SaveProject(dir.file("scan.prj")), 1);
  }
  std::string err;
  EXPECT_EQ(RunQzn({"-i", dir.file("scan.prj"), "-o", dir.file("out.gen")}, &err, &dir), 1);
  EXPECT_NE(err.find("空间参照无效, 没有转换。"), std::string::npos) << err;
  EXPECT_EQ(err.find("保存矢量数据出错"), std::string::npos) << err;
  EXPECT_FALSE(std::filesystem::exists(dir.file("out.gen")));
}

// A project that holds a georeference converts with it whatever its
// image brings (damaged GeoTIFF tags, tie points on one line): the image's
// is not taken, nothing is said of it, and the lines are in the map
// coordinates the project's points give.
TEST(CommandLine, AProjectConvertsWithItsOwnGeoreferenceWhateverItsImageBrings) {
  const std::string fixtures = qzntest::SourcePath("tests/fixtures/damaged/readers/tif/");
  for (const char* image : {"geotiff-g4-cut-in-geotags.tif", "geotiff-4-tiepoints-collinear-no-reason.tif"}) {
    SCOPED_TRACE(image);
    TempDir dir;
    std::filesystem::copy_file(fixtures + image, dir.file("scan.tif"));
    {
      // Map = 2 x image + (1000, 5000).
      CScriptedHost host;
      CHostScope scope(&host);
      CQznDoc doc;
      doc.m_paths[CQznDoc::kPathImage] = dir.file("scan.tif");
      for (const auto& [x, y] : {std::pair{0, 0}, {47, 0}, {0, 31}, {47, 31}})
        *doc.m_controlPts.AddNew() = CControlPt(x, y, 1000 + 2 * x, 5000 + 2 * y);
      ASSERT_EQ(doc.SaveProject(dir.file("scan.prj")), 1);
    }
    std::string err;
    ASSERT_EQ(RunQzn({"-i", dir.file("scan.prj"), "-o", dir.file("out.gen")}, &err, &dir), 0) << err;
    EXPECT_EQ(err.find("空间参照无效"), std::string::npos) << err;
    bool vertex = false;
    for (const auto& row : ReadNumbers(qzntest::ReadFileText(dir.file("out.gen"))))
      if (row.size() == 2) {
        vertex = true;
        EXPECT_GE(row[0], 1000.0);
        EXPECT_LE(row[0], 1096.0);
        EXPECT_GE(row[1], 5000.0);
        EXPECT_LE(row[1], 5064.0);
      }
    EXPECT_TRUE(vertex);
  }
}

// A table's fourth point labelled "Bounds SW" is a point, as GDAL reads it:
// the lines are those of the same table with the label "Pt 4", the
// bilinear map of four points, not the affine one of the three others.
TEST(CommandLine, ATablePointLabelledBoundsIsUsed) {
  const std::string fixture = qzntest::SourcePath("tests/fixtures/other-programs/tab-label-bounds/");
  TempDir dir;
  std::filesystem::copy_file(fixture + "scan.tif", dir.file("scan.tif"));
  std::string table = qzntest::ReadFileText(fixture + "scan.tab");
  const std::size_t label = table.find("Bounds SW");
  ASSERT_NE(label, std::string::npos);
  qzntest::WriteFileText(dir.file("scan.tab"), table.replace(label, 9, "Pt 4"));
  std::string lines[2];
  for (int k = 0; k < 2; ++k) {
    std::string err;
    const std::string scan = k == 0 ? fixture + "scan.tif" : dir.file("scan.tif");
    ASSERT_EQ(RunQzn({"-i", scan, "-o", dir.file("out.gen")}, &err, &dir), 0) << err;
    EXPECT_NE(err.find("使用 tab 文件作为空间参照: scan.tab"), std::string::npos) << err;
    lines[k] = qzntest::ReadFileText(dir.file("out.gen"));
  }
  EXPECT_EQ(lines[0], lines[1]);
  const auto numbers = ReadNumbers(lines[0]);
  const auto first = std::find_if(numbers.begin(), numbers.end(), [](const auto& row) { return row.size() == 2; });
  ASSERT_NE(first, numbers.end());
  EXPECT_NEAR((*first)[0], 1041.31, 0.005);
  EXPECT_NEAR((*first)[1], 4989, 0.005);
}

// Every damaged or hostile file fails cleanly: exit status 1, a message
// that names the problem, no output; in the same words on one worker thread
// and on several, within an address space far below what the files declare.
TEST(CommandLine, DamagedFilesFailCleanlyAndSayWhy) {
  const std::string fixtures = qzntest::SourcePath("tests/fixtures/damaged/");
  const struct {
    const char* file;
    const char* says;
  } cases[] = {
      {"ubsan-project-extent-int-min.prj", "错误: 方案的工作区范围无效。"},
      {"tiff-tiled-65281-samples-17GB-tile-buffer.tif", "打开 TIFF 文件: 图像尺寸无效。 (每像素 65281 个取样)"},
      {"bmp-rle8-100000x100000-touches-10GB.bmp", "读取这个 BMP 图像文件时出错。"},
      {"jpeg-65500x65500-cut-scan.jpg", "打开 JPEG 文件: 图像数据已损坏。 (65500 x 65500 像素至少需要"},
      {"jpeg-cut-scan-with-eoi-exit0.jpg", "打开 JPEG 文件: 图像数据已损坏。 (Corrupt JPEG data"},
      {"jpeg-bad-huffman-code-exit0.jpg", "打开 JPEG 文件: 图像数据已损坏。 (Corrupt JPEG data: bad Huffman code"},
      {"tiff-g4-bad-code-words-exit0.tif", "打开 TIFF 文件: 读取 TIFF 文件出错。 (Fax4Decode:"},
      {"geotiff-nan-tiepoint-exit0.tif", "(数值不是有限数)"},
      {"geotiff-corrupt-tags-absurd-coords-exit0.tif", "(GeoTIFF 标签已损坏)"},
      {"project-worldfile-nan/project.prj", "(数值不是有限数)"},
      {"worldfile-nan-silently-dropped/scan.tif", "scan.tfw (数值不是有限数)"},
      {"worldfile-all-zero/scan.tif", "scan.tfw (变换不可逆)"},
      {"readers/tif/geotiff-g4-cut-in-geotags.tif", "(GeoTIFF 标签已损坏)"},
      {"readers/tif/geotiff-10923-tiepoints-dropped.tif", "(GeoTIFF 标签已损坏)"},
      {"readers/georef/cpt-3-points-used-pixel-coords/scan.tif", "scan.cpt (需要 4 个或更多控制点)"},
      {"readers/georef/cpt-collinear/scan.tif", "scan.cpt (控制点不能确定变换)"},
      {"readers/georef/tab-cut-used-pixel-coords/scan.tif", "scan.tab (控制点的数值不完整)"},
      {"readers/georef/tab-cut-in-last-point-skewed/scan.tif", "scan.tab (控制点的数值不完整)"},
      {"readers/georef/tab-3-points-map-on-one-line/scan.tif", "scan.tab (变换不可逆)"},
      {"readers/georef/cpt-4-points-one-nan/scan.tif", "scan.cpt (数值不是有限数)"},
      {"readers/georef/cpt-6-points-last-nan/scan.tif", "scan.cpt (数值不是有限数)"},
      // A table needs three points; two of its points at one map position
      // make a registration that cannot be inverted, of three points as of
      // four.
      {"readers/georef/tab-2-points/scan.tif", "scan.tab (MapInfo 表需要 3 个或更多控制点)"},
      {"readers/georef/tab-3-points-two-on-one-map-position/scan.tif", "scan.tab (变换不可逆)"},
      {"readers/georef/tab-4-points-two-on-one-map-position/scan.tif", "scan.tab (变换不可逆)"},
      // GeoTIFF tie points are checked as the points of a side file are.
      {"readers/tif/geotiff-4-tiepoints-two-on-one-map-position.tif",
       "geotiff-4-tiepoints-two-on-one-map-position.tif (变换不可逆)"},
      {"readers/tif/geotiff-4-tiepoints-map-on-one-line.tif", "geotiff-4-tiepoints-map-on-one-line.tif (变换不可逆)"},
      {"readers/tif/geotiff-4-tiepoints-map-one-point-denormal.tif",
       "geotiff-4-tiepoints-map-one-point-denormal.tif (变换不可逆)"},
      {"readers/tif/geotiff-4-tiepoints-collinear-no-reason.tif",
       "geotiff-4-tiepoints-collinear-no-reason.tif (控制点不能确定变换)"},
      {"readers/tif/geotiff-transform-6-values-northing-zero.tif",
       "geotiff-transform-6-values-northing-zero.tif (GeoTIFF 标签已损坏)"},
      {"bmp-rle8-72x16776960-black-hang.bmp", "读取这个 BMP 图像文件时出错。"},
      {"readers/bmp/bmp-rle8-wide-rows.bmp", "读取这个 BMP 图像文件时出错。"},
      {"readers/tif/palette-colormap-cut.tif", "打开 TIFF 文件: 缺少彩色地图。"},
      {"readers/tif/palette-colormap-cut-photometric-long.tif", "打开 TIFF 文件: 缺少彩色地图。"},
      {"readers/tif/tiff-4bit-rgb-refused-as-samples-not-1-or-3.tif",
       "打开 TIFF 文件: 不支持每个取样 4 位的 RGB 图像, RGB 图像只读取每个取样 8 或 16 位。"},
      {"readers/tif/tiff-sampleformat-0-refused-as-missing-or-invalid-file.tif",
       "打开 TIFF 文件: 取样格式无效: SampleFormat 标签的值为 0, TIFF 只定义了 1 到 6。"},
      {"readers/tif/jpeg-tiff-rowsperstrip-16-of-8.tif",
       "打开 TIFF 文件: 读取 TIFF 文件出错。 (JPEGPreDecode: Improper JPEG strip/tile size"},
      {"readers/tif/packbits-run-across-rows-threads-disagree.tif",
       "打开 TIFF 文件: 读取 TIFF 文件出错。 (PackBitsDecode: Discarding"},
      {"readers/prj/nan-line-vertex.prj", "错误: 无效的方案文件。"},
      {"readers/prj/inf-point.prj", "错误: 无效的方案文件。"},
      {"readers/prj/layer-width-zero.prj", "错误: 无效的方案文件。"},
      {"readers/prj/layer-width-negative.prj", "错误: 无效的方案文件。"},
      {"readers/tif/wide-scanline-rle-8bit-2-samples.tif",
       "打开 TIFF 文件: 读取 TIFF 文件出错。 (Fax3SetupState: Bits/sample must be 1"},
      {"readers/tif/uncompressed-2048x1073741824-122-bytes.tif",
       "打开 TIFF 文件: 读取 TIFF 文件出错。 (条带 0 的数据只有 16 字节, 容不下它的 2199023255552 字节像素)"},
      // The file's one strip, not one of the strips libtiff splits it into.
      {"readers/tif/uncompressed-one-strip-cut-libtiff-chops.tif",
       "打开 TIFF 文件: 读取 TIFF 文件出错。 (条带 0 的数据只有 29927 字节, 容不下它的 60000 字节像素)"},
      // A chunk declaring more than the file holds is refused at its header,
      // before libpng takes (and clears) the gigabyte it declares.
      {"png-tEXt-chunk-declares-1GB-57-bytes.png",
       "打开 PNG 文件: 图像数据已损坏。 (数据块 tEXt 声明 1073741823 字节, 文件在它之后只有 12 字节)"},
      {"png-zTXt-chunk-declares-1GB-57-bytes.png",
       "打开 PNG 文件: 图像数据已损坏。 (数据块 zTXt 声明 1073741823 字节, 文件在它之后只有 12 字节)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    TempDir dir;
    std::string one;
    for (const char* threads : {"1", "8"}) {
      std::string err;
      // Each file is refused for what it is before memory is taken for what
      // it declares: the run has 1 GB of address space.
      EXPECT_EQ(RunQzn({"-i", fixtures + c.file, "-o", dir.file("out.gen")}, &err, &dir,
                       std::string("QZN_THREADS=") + threads, 1024 * 1024),
                1)
          << threads << " threads";
      EXPECT_NE(err.find(c.says), std::string::npos) << err;
      EXPECT_FALSE(std::filesystem::exists(dir.file("out.gen")));
      // A side file refused is never said to be used.
      EXPECT_EQ(err.find("作为空间参照"), std::string::npos) << err;
      if (one.empty())
        one = err;
      else
        EXPECT_EQ(err, one) << threads << " threads";
    }
  }
}

// A sound file the memory cannot hold is a want of memory, not damage: a
// blank bilevel page of 80000 x 80000 pixels (800 MB) in some 10 KB of G4,
// one bit a row, as far as G4 goes, read in 400 MB of address space.
TEST(CommandLine, ASoundFileBeyondTheMemoryIsAWantOfMemory) {
  TempDir dir;
  const std::string page = dir.file("blank.tif");
  TIFF* t = TIFFOpen(page.c_str(), "w");
  ASSERT_NE(t, nullptr);
  const std::uint32_t side = 80000;
  TIFFSetField(t, TIFFTAG_IMAGEWIDTH, side);
  TIFFSetField(t, TIFFTAG_IMAGELENGTH, side);
  TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 1);
  TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 1);
  TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
  TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX4);
  TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, side);
  std::vector<std::uint8_t> row(side / 8, 0);
  for (std::uint32_t y = 0; y < side; ++y) ASSERT_EQ(TIFFWriteScanline(t, row.data(), y, 0), 1);
  TIFFClose(t);
  EXPECT_LT(std::filesystem::file_size(page), 20000u);
  for (const char* threads : {"1", "8"}) {
    std::string err;
    EXPECT_EQ(
        RunQzn({"-i", page, "-o", dir.file("out.gen")}, &err, &dir, std::string("QZN_THREADS=") + threads, 400 * 1024),
        1);
    EXPECT_NE(err.find("打开 TIFF 文件: 没有足够的内存。添加更多的内存或增大交换文件的尺寸。"), std::string::npos)
        << err;
  }
}

// The conversion's file is the same byte for byte whatever the number of
// threads the steps run on, for generated scans of both depths and the
// scan fixtures, by centre line and by outline.
TEST(CommandLine, SameFileOnEveryThreadCount) {
  QZN_REQUIRE_ORACLE(HaveOracle(), "numpy and Pillow");
  TempDir dir;
  ASSERT_EQ(RunCommand(qzntest::Python() + " " + Quote(Script()) + " make " + Quote(dir.path().string())), 0);
  std::vector<std::string> scans = {dir.file("grey.tif"), dir.file("bilevel.tif"), dir.file("grey.png")};
  // A Deflate tile whose data runs over its end without a word from the
  // decoder (the first piece of a run on another thread once read it apart).
  for (const char* fixture : {"diagonal-stroke-end.tif", "tiff/g4.tif", "tiff/packbits.tif", "tiff/g3_2d.tif",
                              "damaged/readers/tif/tiff-deflate-tile-one-bit-flipped-threads-disagree.tif"})
    scans.push_back(qzntest::SourcePath(std::string("tests/fixtures/") + fixture));
  int compared = 0;
  for (const std::string& scan : scans)
    for (const char* mode : {"-c", "-b"}) {
      std::string single;
      for (const char* threads : {"1", "2", "8"}) {
        const std::string out = dir.file(std::string("t") + threads + ".gen");
        const std::string cmd = "env -u DISPLAY -u WAYLAND_DISPLAY QZN_THREADS=" + std::string(threads) + " " +
                                Quote(kQzn) + " -i " + Quote(scan) + " " + mode + " -o " + Quote(out) + " 2>/dev/null";
        ASSERT_EQ(RunCommand(cmd), 0) << scan << " " << mode << " " << threads;
        const std::string text = qzntest::ReadFileText(out);
        if (single.empty()) {
          single = text;
          ASSERT_GT(single.size(), 10u) << scan;
        } else {
          EXPECT_TRUE(text == single) << scan << " " << mode << ": " << threads << " threads differ";
          ++compared;
        }
      }
    }
  EXPECT_EQ(compared, 32);
}
