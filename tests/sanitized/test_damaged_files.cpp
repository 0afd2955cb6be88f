// Every damaged file of tests/fixtures/damaged/readers through the reader
// that takes it, built with AddressSanitizer and UBSan: grids and DEMs,
// TIFFs (on one thread and on several), GeoTIFFs and the georeference files
// beside a scan (control points, tables, world files), layer files,
// projects, SDL, generate and shapefiles with the display range, batch
// scripts and dBASE tables. Each is refused with one message and changes
// nothing, or (the data too small for the display) reads without a
// coordinate that is not finite; a layer text file gives the layers it has,
// and a project whose note lies at the end of the int range makes its
// picture. DXF and MIF files in every encoding they
// declare, with escapes cut anywhere, read their names and texts; DXF
// planes of any normal, MID rows over several lines. The
// readers' own tests say more of each; here the point is that no damaged
// file reads outside its buffers or overflows.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "app/qzndoc.h"
#include "formats/dbf.h"
#include "formats/vectorimport.h"
#include "model/layer.h"
#include "platform/archive.h"
#include "platform/host.h"
#include "platform/parallel.h"
#include "platform/textfile.h"
#include "raster/mosaic.h"
#include "raster/rasterimage.h"
#include "raster/tiffio.h"
#include "terrain/opengldoc.h"
#include "tests/support/testutil.h"

using namespace qzn;

namespace {

std::string Fixture(const std::string& name) { return qzntest::SourcePath("tests/fixtures/damaged/readers/" + name); }

// A workspace whose imports go through the formats library, with a host
// that answers its questions with `answer` and records its messages.
struct Workspace {
  explicit Workspace(int answer) : scope(&host), previous(SetVectorImports(&imports)) {
    host.answers.assign(4, answer);
  }
  ~Workspace() { SetVectorImports(previous); }
  Workspace(const Workspace&) = delete;
  Workspace& operator=(const Workspace&) = delete;

  CScriptedHost host;
  CHostScope scope;
  CFormatImports imports;
  IVectorImports* previous;
  CQznDoc doc;
};

bool AllFinite(const CQznDoc& doc) {
  for (const CChain* c : doc.m_lines)
    for (const CFPoint& p : c->m_points)
      if (!std::isfinite(p.x) || !std::isfinite(p.y)) return false;
  for (const CPointRec* p : doc.m_points)
    if (!std::isfinite(p->x) || !std::isfinite(p->y)) return false;
  return true;
}

TEST(DamagedFiles, GridsAndDemsAreRefused) {
  for (const char* name :
       {"grd/inf-lower-left.grd", "grd/inf-cellsize.grd", "grd/zero-cellsize.grd", "dem/inf-lower-left.dem",
        "dem/cellsize-3e38-model-inf.dem", "dem/corners-1e12-rows-apart.dem", "dem/z-resolution-1e999.dem",
        "dem/datum-1e300-heights-beyond-float.dem"}) {
    SCOPED_TRACE(name);
    CScriptedHost host;
    CHostScope scope(&host);
    COpenGLDoc doc;
    EXPECT_EQ(doc.OnOpenDocument(Fixture(name)), 0);
    EXPECT_FALSE(host.messages.empty());  // a DEM's header may come before the reason
    EXPECT_EQ(doc.m_nColumns, 0);
  }
}

// Palette TIFFs without their map; JPEG strips of fewer rows than the strip
// and PackBits runs across rows; a scanline of 4 GB in CCITT data of 8 bits
// and 16 bytes declaring 2 TB, refused before their memory is taken, read on
// one thread and side by side. A Deflate tile whose data runs over without
// a word from the decoder reads, the same on both. 4-bit RGB and a
// SampleFormat TIFF does not define (over which libtiff will not open the
// file) are refused for what they are.
TEST(DamagedFiles, DamagedTiffsAreRefused) {
  const struct {
    const char* name;
    int code;
  } cases[] = {
      {"tif/palette-colormap-cut.tif", kTiffNoColorMap},
      {"tif/palette-colormap-cut-photometric-long.tif", kTiffNoColorMap},
      {"tif/jpeg-tiff-rowsperstrip-16-of-8.tif", kTiffReadError},
      {"tif/packbits-run-across-rows-threads-disagree.tif", kTiffReadError},
      {"tif/wide-scanline-rle-8bit-2-samples.tif", kTiffReadError},
      {"tif/uncompressed-2048x1073741824-122-bytes.tif", kTiffReadError},
      {"tif/uncompressed-one-strip-cut-libtiff-chops.tif", kTiffReadError},
      {"tif/tiff-deflate-tile-one-bit-flipped-threads-disagree.tif", kTiffOk},
      {"tif/tiff-4bit-rgb-refused-as-samples-not-1-or-3.tif", kTiffBadBits},
      {"tif/tiff-sampleformat-0-refused-as-missing-or-invalid-file.tif", kTiffBadBits},
  };
  for (const auto& c : cases) {
    std::string first;
    std::vector<BYTE> firstPixels;
    for (int threads : {1, 4}) {
      SCOPED_TRACE(std::string(c.name) + ", " + std::to_string(threads) + " threads");
      CWorkerThreadsScope scope(threads);
      CRasterImage img;
      std::string problem;
      EXPECT_EQ(ReadTiffImage(Fixture(c.name), img, nullptr, &problem), c.code);
      EXPECT_EQ(img.HasPixels(), c.code == kTiffOk);
      const std::vector<BYTE> pixels(img.pixels, img.pixels + (img.HasPixels() ? img.GetImageBytes() : 0));
      if (threads == 1) {
        first = problem;
        firstPixels = pixels;
      } else {
        EXPECT_EQ(problem, first);
        EXPECT_TRUE(pixels == firstPixels);
      }
    }
  }
}

// A stored table with a width no layer can have is refused; a layer text
// file gives layer "0" and the lines that read as layers, naming in one
// message the lines it passed over; one that brings no layer is refused
// with one message and leaves the table as it was.
TEST(DamagedFiles, LayerFilesAreRefusedOrGiveTheLayersTheyHave) {
  using Read = CLayerList::TextFileRead;
  const struct {
    const char* name;
    Read read;
    int layers;
  } cases[] = {{"lay/binary-layer-width-zero.lay", Read::notText, 1},
               {"lay/declared-count-not-met.lay", Read::read, 2},
               {"lay/layers-count-2-three-lines.lay", Read::read, 3},
               {"lay/layers-nan-and-negative.lay", Read::read, 3},
               {"lay/width-1e39.lay", Read::refused, 1},
               {"lay/width-nan.lay", Read::refused, 1},
               {"lay/two-lines-without-units.lay", Read::refused, 1},
               {"lay/two-lines-neither-reads.lay", Read::refused, 1},
               {"lay/count-3-no-lines.lay", Read::refused, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CScriptedHost host;
    CHostScope scope(&host);
    CLayerList layers;
    EXPECT_EQ(layers.ReadLayerTextFile(Fixture(c.name), 100.0f, kUnitInch), c.read);
    EXPECT_EQ(layers.GetCount(), c.layers);
    EXPECT_LE(host.messages.size(), c.read == Read::notText ? 0u : 1u);
    if (c.read != Read::notText) continue;
    // Not a layer text file: the stored table is the other way to read it.
    EXPECT_THROW(
        {
          std::unique_ptr<CArchive> ar = CArchive::OpenForLoad(Fixture(c.name));
          layers.Serialize(*ar);
          if (ar->BytesLeft() != 0) throw CArchiveException(CArchiveException::badCount, "bytes after the table");
        },
        CArchiveException);
    EXPECT_EQ(layers.GetCount(), 1);
  }
}

// Projects holding a number no workspace can hold are refused with one
// message that says which; a vertex the program itself saved far beyond
// the image (x = 2.2e9) opens again.
TEST(DamagedFiles, ProjectsAreRefused) {
  for (const char* name :
       {"prj/nan-line-vertex.prj", "prj/inf-point.prj", "prj/layer-width-zero.prj", "prj/layer-width-negative.prj"}) {
    SCOPED_TRACE(name);
    Workspace w(IDNO);
    EXPECT_EQ(w.doc.ReadProject(Fixture(name)), 0);
    ASSERT_EQ(w.host.messages.size(), 1u);
    EXPECT_NE(w.host.messages[0].text, "错误: 无效的方案文件。");
    EXPECT_TRUE(w.doc.m_lines.IsEmpty());
    EXPECT_EQ(w.doc.m_layers.GetCount(), 1);
  }
  Workspace w(IDNO);
  ASSERT_EQ(w.doc.ReadProject(Fixture("prj/line-vertex-x-2.2e9-as-saved.prj")), 1);
  EXPECT_TRUE(w.host.messages.empty());
  ASSERT_EQ(w.doc.m_lines.GetCount(), 1);
  EXPECT_EQ(w.doc.m_lines.GetHead()->GetPoint(1).x, 2.2e9f);
}

// How many damaged copies the generated-damage tests read: a few hundred
// in every run; QZN_DAMAGE_ROUNDS asks for more and QZN_DAMAGE_SEED for
// other damage (a longer fuzzing run).
int DamageRounds(int usual) {
  const char* v = std::getenv("QZN_DAMAGE_ROUNDS");
  return v && std::atoi(v) > 0 ? std::atoi(v) : usual;
}

std::uint32_t DamageSeed(std::uint32_t usual) {
  const char* v = std::getenv("QZN_DAMAGE_SEED");
  return v ? static_cast<std::uint32_t>(std::strtoul(v, nullptr, 10)) : usual;
}

// A saved project damaged at random (bytes flipped, words set to the
// numbers readers stumble on, cut, bytes put in or taken out, the version
// word changed): each copy is refused with one message that says more
// than "invalid file", the workspace as it was, or it opens; and what
// opens saves a file that opens again, or the save refuses in words.
TEST(DamagedFiles, ProjectsWithGeneratedDamage) {
  qzntest::TempDir dir;
  std::vector<std::uint8_t> good;
  {
    Workspace w(IDNO);
    CQznDoc& d = w.doc;
    d.m_extent = RECT{0, 0, 99, 79};
    CLayer* road = d.m_layers.AddLayer();
    road->m_strName = "道路";
    for (int i = 0; i < 3; ++i) {
      CChain* c = (i == 2 ? d.m_hiddenLines : d.m_lines).NewChain();
      c->m_fID = static_cast<float>(i + 1);
      c->AddPoint(1.0f + i, 2.0f);
      c->AddPoint(30.0f, 40.0f + i);
      c->CalcBounds();
    }
    d.m_points.AddPoint(5.0f, 6.0f, 7.0f, 4, RGB(255, 0, 0));
    d.m_notes.AddNote(RECT{10, 10, 50, 30}, "高程 17")->m_nAlignH = 2;
    d.m_textBlocks.AddBox(RECT{10, 40, 20, 52}, 0);
    CControlPt* cp = d.m_controlPts.AddNew();
    cp->m_mapX = 500000.0;
    ASSERT_EQ(d.SaveProject(dir.file("good.prj")), 1);
    good = qzntest::ReadFileBytes(dir.file("good.prj"));
  }
  std::mt19937 random(DamageSeed(20261213));
  auto pick = [&](std::size_t n) { return static_cast<std::size_t>(random() % n); };
  const std::uint32_t words[] = {0, 1, 2, 3, 7, 8, 9, 0xFFFF, 0xFFFFFFFF, 0x7FFFFFFF, 0x80000000,
                                 0x7FC00000 /* NaN */, 0x7F800000 /* inf */, 0x4F032156 /* 2.2e9 */,
                                 0x7F61B1E6 /* 3e38 */, 98765432, 55555, 99999992, 1111, 1000};
  const int rounds = DamageRounds(300);
  int opened = 0;
  for (int round = 0; round < rounds; ++round) {
    std::vector<std::uint8_t> b = good;
    for (int k = 1 + static_cast<int>(pick(3)); k > 0; --k) {
      switch (pick(6)) {
        case 0: b[pick(b.size())] ^= static_cast<std::uint8_t>(1u << pick(8)); break;
        case 1: {
          const std::size_t at = pick(b.size() - 3);
          const std::uint32_t w = words[pick(std::size(words))];
          for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(w >> (8 * i));
          break;
        }
        case 2: b.resize(pick(b.size())); break;
        case 3: b.insert(b.begin() + static_cast<long>(pick(b.size())), static_cast<std::uint8_t>(random())); break;
        case 4: b.erase(b.begin() + static_cast<long>(pick(b.size()))); break;
        default: b[32] = static_cast<std::uint8_t>(2 + pick(8)); break;
      }
      if (b.size() < 8) break;
    }
    SCOPED_TRACE(::testing::Message() << "round " << round << ": " << qzntest::Hex(b));
    const std::string path = dir.file("damaged.prj");
    qzntest::WriteFileBytes(path, b);
    Workspace w(IDNO);
    w.doc.m_paths[CQznDoc::kPathProject] = "/old/one.prj";
    if (w.doc.ReadProject(path) == 0) {
      ASSERT_EQ(w.host.messages.size(), 1u);
      const std::string& text = w.host.messages[0].text;
      EXPECT_NE(text, "错误: 无效的方案文件。");
      EXPECT_NE(text, "错误: 不能读取方案文件。");
      EXPECT_EQ(w.doc.m_paths[CQznDoc::kPathProject], "/old/one.prj");
      EXPECT_TRUE(w.doc.m_lines.IsEmpty());
      continue;
    }
    ++opened;
    EXPECT_LE(w.host.messages.size(), 1u);  // the old-version message
    w.host.messages.clear();
    const std::string again = dir.file("again.prj");
    std::filesystem::remove(again);
    if (w.doc.SaveProject(again) == 0) {
      ASSERT_EQ(w.host.messages.size(), 1u);
      EXPECT_EQ(w.host.messages[0].text.rfind("不能保存方案: ", 0), 0u) << w.host.messages[0].text;
      EXPECT_FALSE(std::filesystem::exists(again));
      continue;
    }
    Workspace reopened(IDNO);
    EXPECT_EQ(reopened.doc.ReadProject(again), 1)
        << (reopened.host.messages.empty() ? std::string() : reopened.host.messages[0].text);
  }
  EXPECT_GT(opened, 0);
}

// Layer text files of random lines (names, numbers, "nan", "1e39", blanks,
// too few fields) and stored tables damaged at random: a text file gives
// layer "0" and a layer for each good line, naming what it passed over in
// one message, or brings none and is refused leaving the table as it was;
// a damaged stored table throws or gives a sound table.
TEST(DamagedFiles, LayerFilesWithGeneratedDamage) {
  qzntest::TempDir dir;
  std::mt19937 random(DamageSeed(1213));
  auto pick = [&](std::size_t n) { return static_cast<std::size_t>(random() % n); };
  const char* const tokens[] = {"roads", "道路", "0", "255", "-1", "300", "2147483648", "nan", "inf", "1e39",
                                "2.5",   "MM",   "INCH", "CENT", "px", "", "  ", "LAYERS", "\t", "x,y"};
  const int rounds = DamageRounds(300);
  for (int round = 0; round < rounds; ++round) {
    std::string text = FormatC("LAYERS %d\n", static_cast<int>(pick(6)));
    const int lines = static_cast<int>(pick(7));
    for (int i = 0; i < lines; ++i) {
      const int n = static_cast<int>(pick(8));
      for (int k = 0; k < n; ++k) text += std::string(k ? " " : "") + tokens[pick(std::size(tokens))];
      text += pick(2) ? "\r\n" : "\n";
    }
    SCOPED_TRACE(::testing::Message() << "round " << round << ": " << text);
    const std::string path = dir.file("random.lay");
    qzntest::WriteFileText(path, Utf8ToGbk(text));
    CScriptedHost host;
    CHostScope scope(&host);
    CLayerList t;
    t.AddLayer()->m_strName = "old";
    switch (t.ReadLayerTextFile(path, 100.0f, kUnitInch)) {
      case CLayerList::TextFileRead::read:
        EXPECT_GE(t.GetCount(), 2);
        EXPECT_EQ(t.m_layers[0].m_strName, "0");
        for (const CLayer& l : t.m_layers) EXPECT_TRUE(l.m_nWidth >= 1 && l.m_nWidth <= CLayer::kMaxWidth);
        EXPECT_LE(host.messages.size(), 1u);
        break;
      case CLayerList::TextFileRead::refused:
        ASSERT_EQ(t.GetCount(), 2);
        EXPECT_EQ(t.m_layers[1].m_strName, "old");
        EXPECT_EQ(host.messages.size(), 1u);
        break;
      case CLayerList::TextFileRead::notText: ADD_FAILURE() << "a first line with LAYERS and a count"; break;
    }
  }

  CLayerList table;
  for (int i = 0; i < 3; ++i) table.AddLayer()->m_strName = "层" + std::to_string(i);
  CArchive stored;
  table.Serialize(stored);
  const std::vector<std::uint8_t> good = stored.GetBuffer();
  for (int round = 0; round < rounds; ++round) {
    std::vector<std::uint8_t> b = good;
    b[pick(b.size())] = static_cast<std::uint8_t>(random());
    if (pick(3) == 0) b.resize(pick(b.size()));
    CLayerList t;
    try {
      CArchive ar(b);
      t.Serialize(ar);
    } catch (const CArchiveException&) {
      EXPECT_EQ(t.GetCount(), 1);
      continue;
    }
    int current = 0;
    for (const CLayer& l : t.m_layers) current += l.IsCurrent() ? 1 : 0;
    EXPECT_EQ(current, 1);
    EXPECT_TRUE(t.HasLayerName("0"));
  }
}

// A project whose note reaches the end of the int range over an extent west
// of 0 opens, and its picture (保存矢量为图像) places the note without
// overflowing.
TEST(DamagedFiles, ANoteAtTheEndOfTheIntRangeMakesItsPicture) {
  Workspace w(IDNO);
  ASSERT_EQ(w.doc.ReadProject(Fixture("prj/note-at-int-max-over-extent-west-of-0.prj")), 1);
  ASSERT_LT(w.doc.m_extent.left, 0);
  bool farNote = false;
  for (const CNote* n : w.doc.m_notes) farNote = farNote || n->m_rect.right > INT_MAX - 1000;
  ASSERT_TRUE(farNote);
  qzntest::TempDir dir;
  const std::string bmp = dir.file("picture.bmp");
  EXPECT_EQ(RenderImageToDib(bmp, 0, &w.doc.m_image, w.doc.m_extent, &w.doc.m_lines, &w.doc.m_points, &w.doc.m_notes),
            1);
  EXPECT_GT(std::filesystem::file_size(bmp), 0u);
  EXPECT_TRUE(w.host.messages.empty());
}

// GeoTIFF tags libtiff drops or that cannot be whole, GeoTIFF tie points
// that cannot serve as control points, and control-point files and tables
// beside a scan that cannot give a georeference: the image opens, the
// georeference is refused with one message naming the file, and none is
// used. A world file written with decimal commas reads with them as decimal
// points; a good world file beside damaged GeoTIFF tags is used.
TEST(DamagedFiles, GeoreferencesThatCannotServeAreRefused) {
  for (const char* name :
       {"tif/geotiff-g4-cut-in-geotags.tif", "tif/geotiff-10923-tiepoints-dropped.tif",
        "tif/geotiff-transform-6-values-northing-zero.tif", "tif/geotiff-4-tiepoints-map-on-one-line.tif",
        "tif/geotiff-4-tiepoints-map-one-point-denormal.tif", "tif/geotiff-4-tiepoints-collinear-no-reason.tif",
        "georef/cpt-3-points-used-pixel-coords/scan.tif", "georef/cpt-collinear/scan.tif",
        "georef/cpt-4-points-one-nan/scan.tif", "georef/cpt-6-points-last-nan/scan.tif",
        "georef/tab-cut-used-pixel-coords/scan.tif", "georef/tab-cut-in-last-point-skewed/scan.tif",
        "georef/tab-3-points-map-on-one-line/scan.tif", "georef/tab-3-points-two-on-one-map-position/scan.tif",
        "georef/tab-4-points-two-on-one-map-position/scan.tif", "georef/tab-2-points/scan.tif",
        "tif/geotiff-4-tiepoints-two-on-one-map-position.tif"}) {
    SCOPED_TRACE(name);
    Workspace w(IDYES);
    ASSERT_EQ(w.doc.OnOpenDocument(Fixture(name)), 1);
    EXPECT_TRUE(w.doc.m_image.HasPixels());
    EXPECT_EQ(w.doc.m_nGeorefRefused, 1);
    EXPECT_FALSE(w.doc.IsGeoreferenced());
    ASSERT_FALSE(w.host.messages.empty());
    EXPECT_EQ(w.host.messages.back().text.rfind("空间参照无效, 没有使用: ", 0), 0u) << w.host.messages.back().text;
  }
  Workspace w(IDYES);
  ASSERT_EQ(w.doc.OnOpenDocument(Fixture("georef/worldfile-decimal-comma/scan.tif")), 1);
  EXPECT_EQ(w.doc.m_nGeorefRefused, 0);
  EXPECT_TRUE(w.doc.IsGeoreferenced());
  EXPECT_EQ(w.doc.m_tfw.m_A, 1.5);
  EXPECT_EQ(w.doc.m_tfw.m_F, 5000.75);

  Workspace beside(IDYES);
  ASSERT_EQ(beside.doc.OnOpenDocument(Fixture("georef/geotiff-damaged-tags-plus-world-file/scan.tif")), 1);
  EXPECT_EQ(beside.doc.m_nGeorefRefused, 0);
  EXPECT_TRUE(beside.doc.IsGeoreferenced());
  EXPECT_EQ(beside.doc.m_tfw.m_C, 500000.0);
}

TEST(DamagedFiles, VectorFilesAreRefused) {
  for (const char* name : {"sdl/cut-mid-line-in-record.sdl", "sdl/bad-record-header-mid-file.sdl",
                           "sdl/cut-inside-record-header.sdl", "gen/nan-id.gen", "gen/overflow-id.gen",
                           "gen/vertex-line-not-numbers.gen"}) {
    SCOPED_TRACE(name);
    qzntest::TempDir dir;
    // A copy: the SDL reader writes its attribute file beside the file.
    const std::string path = dir.file(std::filesystem::path(name).filename().string());
    std::filesystem::copy_file(Fixture(name), path);
    Workspace w(IDYES);
    EXPECT_EQ(w.doc.ImportVectors(path, 0), 0);
    EXPECT_EQ(w.host.messages.size(), 1u);
    EXPECT_TRUE(w.doc.m_lines.IsEmpty());
  }
}

// One line from (0, 0) to (0, 1e-36), scaled to the display: the scale is
// beyond the float range, the vertices are not.
TEST(DamagedFiles, DataTooSmallForTheDisplayScalesToFiniteVertices) {
  for (const char* name : {"gen/tiny-extent-scaled-nan.gen", "shp/tiny-extent-scaled-nan.shp"}) {
    SCOPED_TRACE(name);
    Workspace w(IDYES);
    EXPECT_EQ(w.doc.ImportVectors(Fixture(name), 0), 1);
    EXPECT_FALSE(w.doc.m_lines.IsEmpty());
    EXPECT_TRUE(AllFinite(w.doc));
  }
}

TEST(DamagedFiles, ScriptNumbersBeyondTheirDialogsAreRefused) {
  for (const char* name : {"cmd/bspline-20000000.cmd", "cmd/createpolygons-int-max.cmd"}) {
    SCOPED_TRACE(name);
    Workspace w(IDYES);
    for (float y : {0.0f, 10.0f}) {
      CChain* c = w.doc.m_lines.NewChain();
      for (float x : {0.0f, 1.0f, 2.0f, 3.0f, 4.0f}) c->AddPoint(x, y);
    }
    std::vector<std::string> script;
    ASSERT_EQ(CQznDoc::ReadMacroFile(script, Fixture(name)), 1);
    std::string refusal;
    EXPECT_EQ(w.doc.RunMacroCommand(script[0], &refusal), 0);
    EXPECT_FALSE(refusal.empty());
    EXPECT_EQ(w.doc.m_lines.GetCount(), 2);
    EXPECT_EQ(w.doc.m_lines.GetHead()->GetCount(), 5);
  }
}

// The three encodings of one DXF drawing give the same names; escapes cut
// at a text's end or followed by too few digits stay as they are written,
// in a UTF-8 file and in one of code page 1252; a MIF file in UTF-8.
TEST(DamagedFiles, DxfAndMifTextsInTheirEncodings) {
  for (const char* name : {"utf8-r2013.dxf", "unicode-escapes-r2000.dxf", "cp936-r2000.dxf"}) {
    SCOPED_TRACE(name);
    Workspace w(IDNO);
    ASSERT_EQ(w.doc.ImportVectors(qzntest::SourcePath(std::string("tests/fixtures/dxf-encodings/") + name), 0), 1);
    const CLayer* road = w.doc.m_layers.FindLayerByName("道路");
    ASSERT_TRUE(road && road->m_strName == "道路");
    ASSERT_EQ(w.doc.m_notes.GetCount(), 1);
    EXPECT_EQ(w.doc.m_notes.GetHead()->m_strText, "高程");
  }
  const std::vector<std::string> cut = {
      "\\",       "\\U",         "\\U+", "\\U+9", "\\U+905",  "\\U+D83D",   "\\U+D83D\\U+DE",
      "\\U+0001", "\\U+0001f60", "\\M+", "\\M+5", "\\M+5B5C", "\\M+5B5C0\\"};
  for (const char* version : {"AC1027", "AC1015"}) {
    SCOPED_TRACE(version);
    qzntest::TempDir dir;
    std::string dxf = std::string("0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\n") + version +
                      "\n9\n$DWGCODEPAGE\n3\nANSI_1252\n0\nENDSEC\n0\nSECTION\n2\nENTITIES\n";
    for (const std::string& text : cut) dxf += "0\nTEXT\n8\n" + text + "\n10\n0\n20\n0\n1\n" + text + "\n";
    qzntest::WriteFileText(dir.file("cut.dxf"), dxf + "0\nENDSEC\n0\nEOF\n");
    Workspace w(IDNO);
    ASSERT_EQ(w.doc.ImportVectors(dir.file("cut.dxf"), 0), 1);
    std::vector<std::string> texts;
    for (const CNote* n : w.doc.m_notes) texts.push_back(n->m_strText);
    std::vector<std::string> expected = cut;
    expected.back() = "\xE9\x81\x93\\";  // one whole escape
    EXPECT_EQ(texts, expected);
  }
  qzntest::TempDir dir;
  qzntest::WriteFileText(dir.file("utf8.mif"),
                         "Version 300\nCharset \"UTF-8\"\nColumns 1\n  ID Integer\nData\n\n"
                         "Text \"高程\"\n  1 2 3 4\nText \"\xE9\x81\"\n  1 2 3 4\n");
  Workspace w(IDNO);
  ASSERT_EQ(w.doc.ImportVectors(dir.file("utf8.mif"), 0), 1);
  ASSERT_EQ(w.doc.m_notes.GetCount(), 2);
  EXPECT_EQ(w.doc.m_notes.GetHead()->m_strText, "高程");
  EXPECT_EQ(w.doc.m_notes.GetTail()->m_strText, "?");
}

// Names of code pages 1255 and 1258 (whose converters hold a letter back for
// a combining mark) whole, also before a byte that is no letter; planes
// whose normal has no length refused, normals near the ends of the double
// range read; MID values in quotes over several lines read, one cut inside
// its quotes refused.
TEST(DamagedFiles, CodePagesPlanesAndQuotedRows) {
  for (const char* name : {"dxf-ansi1255-last-letter-dropped.dxf", "dxf-ansi1258-last-letter-dropped.dxf",
                           "mif-windowshebrew-last-letter-dropped.mif"}) {
    SCOPED_TRACE(name);
    Workspace w(IDNO);
    ASSERT_EQ(w.doc.ImportVectors(qzntest::SourcePath(std::string("tests/fixtures/code-pages/") + name), 0), 1);
    ASSERT_EQ(w.doc.m_notes.GetCount(), 1);
    EXPECT_TRUE(w.doc.m_notes.GetHead()->m_strText == "גובה" || w.doc.m_notes.GetHead()->m_strText == "Đà");
  }
  qzntest::TempDir dir;
  const std::string header = "0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\nAC1015\n9\n$DWGCODEPAGE\n3\nANSI_1255\n0\nENDSEC\n";
  auto entities = [&](const std::string& text) { return header + "0\nSECTION\n2\nENTITIES\n" + text + "0\nENDSEC\n0\nEOF\n"; };
  qzntest::WriteFileText(dir.file("held.dxf"), entities("0\nTEXT\n8\n0\n10\n1\n20\n2\n1\n\xE2\xE5\xE1\xE4\xFF\xE9\n"));
  Workspace held(IDNO);
  ASSERT_EQ(held.doc.ImportVectors(dir.file("held.dxf"), 0), 1);
  EXPECT_EQ(held.doc.m_notes.GetHead()->m_strText, "גובה?י");
  const struct {
    const char* normal;
    int result;
  } planes[] = {{"0\n220\n0\n230\n0", 0},
                {"-0.0\n220\n-0.0\n230\n-0.0", 0},
                {"1e-320\n220\n0\n230\n0", 1},
                {"1e308\n220\n-1e308\n230\n1e308", 1}};
  for (const auto& plane : planes) {
    SCOPED_TRACE(plane.normal);
    qzntest::WriteFileText(dir.file("plane.dxf"),
                           entities(std::string("0\nARC\n8\n0\n10\n5\n20\n5\n40\n2\n50\n10\n51\n80\n210\n") +
                                    plane.normal + "\n0\nTEXT\n8\n0\n10\n1\n20\n2\n50\n1e300\n1\nA\n210\n" +
                                    plane.normal + "\n"));
    Workspace w(IDNO);
    EXPECT_EQ(w.doc.ImportVectors(dir.file("plane.dxf"), 0), plane.result);
    EXPECT_TRUE(AllFinite(w.doc));
  }
  const std::string mif = "Version 300\nDelimiter \",\"\nColumns 2\n  ID Integer\n  Notes Char(20)\nData\n\n"
                          "Point 1 1\nPoint 2 2\nArc 0 0 4 4 0 90\nRoundRect 0 0 4 4 1\n";
  qzntest::WriteFileText(dir.file("q.mif"), mif);
  qzntest::WriteFileText(dir.file("q.mid"), "1,\"a\n\n\"\"b\"\n\"2\",\"\"\"\"\n3,x\n4,\"\"\n");
  Workspace quoted(IDNO);
  ASSERT_EQ(quoted.doc.ImportVectors(dir.file("q.mif"), 0), 1);
  EXPECT_EQ(quoted.doc.m_points.GetTail()->value, 2.0f);
  qzntest::WriteFileText(dir.file("q.mid"), "1,\"a\n2\n3\n4\n");
  Workspace cut(IDNO);
  EXPECT_EQ(cut.doc.ImportVectors(dir.file("q.mif"), 0), 0);
}

// Circles, arcs and bulges of sizes no drawing has: a radius or bulge whose
// points leave the workspace's range refuses the file, the others come in
// with finite vertices and a bounded number of them; texts that are nothing
// but percent signs and escapes read whole.
TEST(DamagedFiles, CurvesOfExtremeSizesAndTextsOfPercentSigns) {
  qzntest::TempDir dir;
  const std::string header = "0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\nAC1015\n0\nENDSEC\n";
  const struct {
    const char* entity;
    int result;
  } cases[] = {
      {"0\nCIRCLE\n8\n0\n10\n0\n20\n0\n40\n1e308\n", 0},
      {"0\nCIRCLE\n8\n0\n10\n0\n20\n0\n40\n-1e-300\n", 1},
      {"0\nARC\n8\n0\n10\n5\n20\n5\n40\n1e-300\n50\n1e308\n51\n-1e308\n", 1},
      {"0\nARC\n8\n0\n10\n5\n20\n5\n40\n-3e9\n50\n0\n51\n359.9999999\n", 0},
      {"0\nLWPOLYLINE\n8\n0\n90\n2\n70\n1\n10\n0\n20\n0\n42\n1e308\n10\n1\n20\n1\n42\n-1e308\n", 0},
      {"0\nLWPOLYLINE\n8\n0\n90\n2\n70\n1\n10\n0\n20\n0\n42\n1e-308\n10\n1\n20\n1\n42\n4.9e-324\n", 1},
      {"0\nPOLYLINE\n8\n0\n0\nVERTEX\n42\n1\n0\nVERTEX\n10\n1\n20\n1\n42\n-1\n0\nSEQEND\n", 1},
      {"0\nTEXT\n8\n0\n10\n1\n20\n2\n1\n%%%%%%%%%%%\\U+0025%%\\U+0025d%%\n", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.entity);
    qzntest::WriteFileText(dir.file("curve.dxf"), header + "0\nSECTION\n2\nENTITIES\n" + c.entity + "0\nENDSEC\n0\nEOF\n");
    Workspace w(IDNO);
    EXPECT_EQ(w.doc.ImportVectors(dir.file("curve.dxf"), 0), c.result);
    EXPECT_TRUE(AllFinite(w.doc));
    for (const CChain* line : w.doc.m_lines) EXPECT_LE(line->m_points.size(), 2050u);
  }
}

// A table whose header counts more records than the file holds has been
// cut: it is refused, not shown with the records that are left.
TEST(DamagedFiles, ACutTableIsRefused) {
  qzntest::TempDir dir;
  std::vector<std::uint8_t> bytes = qzntest::ReadFileBytes(Fixture("ndx/table.dbf"));
  ASSERT_GT(bytes.size(), 300u);
  bytes.resize(300);
  const std::string path = dir.file("cut.dbf");
  qzntest::WriteFileBytes(path, bytes);
  CScriptedHost host;
  CHostScope scope(&host);
  EXPECT_EQ(DbfOpen(path), -1);
  EXPECT_EQ(DbfLastError(), 200);
  EXPECT_EQ(host.messages.size(), 1u);
}

}  // namespace
