// Image files read on several worker threads give the record one thread
// gives: the same pixels, the same palette, or the same refusal in the same
// words. TIFF strips and tiles are decoded side by side, each piece through
// a handle of its own, in every layout libtiff writes (strips of one row and
// of many, tiles, separate planes, 1, 4 and 8 bits, every common
// compression); every image fixture of the tree, of every type, damaged ones
// included, reads alike on any number of threads; and pieces whose data
// holds less than they declare, or PackBits runs that cross the end of a
// row, are refused on every path, never read from memory no decoder wrote.
#include <gtest/gtest.h>

#include <tiffio.h>
#include <zlib.h>

#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "platform/parallel.h"
#include "raster/imagefile.h"
#include "raster/rasterimage.h"
#include "raster/tiffio.h"
#include "tests/raster/test_imagefile_support.h"
#include "tests/support/testutil.h"

using namespace qzn;
using imgtest::ExpectSameOnEveryThreadCount;

namespace {

struct Source {
  const char* name;
  int bits, planes, photometric;
};
constexpr Source kSources[] = {
    {"grey", 8, 1, 1}, {"rgb", 8, 3, 2}, {"bilevel", 1, 1, 0}, {"palette", 8, 1, 3}, {"grey16", 16, 1, 0}};

// Writes the source picture, w x h, as an uncompressed TIFF of ours.
std::string WriteSource(const qzntest::TempDir& dir, const Source& s, int w, int h) {
  CRasterImage img;
  imgtest::MakeTestImage(img, w, h, s.bits, s.planes, s.photometric, 33);
  const std::string path = dir.file(std::string(s.name) + ".tif");
  EXPECT_EQ(WriteTiffImage(path, img, 1), 1) << s.name;
  return path;
}

std::string Quote(const std::string& s) { return "'" + s + "'"; }

}  // namespace

TEST(TiffThreads, EveryLayoutAndCompressionReadsAsOnOneThread) {
  QZN_REQUIRE_PROGRAM("tiffcp");
  qzntest::TempDir dir;
  const char* const layouts[] = {
      "-r 1",
      "-r 7 -c lzw",
      "-r 16 -c zip",
      "-r 5 -c packbits",
      "-r 9 -c lzw:2",
      "-r 16 -c jpeg",
      "-t -w 32 -l 16",
      "-t -w 48 -l 32 -c lzw",
      "-t -w 32 -l 32 -c jpeg",
      "-p separate -r 6 -c zip",
      "-p separate -t -w 16 -l 16 -c lzw",
  };
  int checked = 0;
  for (const Source& s : kSources) {
    const std::string base = WriteSource(dir, s, 203, 97);
    int n = 0;
    for (const char* layout : layouts) {
      if (s.planes == 1 && std::strstr(layout, "separate")) continue;
      if (s.bits == 1 && std::strstr(layout, ":2")) continue;  // no predictor for bilevel
      // JPEG holds 8-bit grey and colour (RGB as YCbCr), not bilevel,
      // palette or 16-bit samples.
      if ((s.bits != 8 || s.photometric == 3) && std::strstr(layout, "jpeg")) continue;
      const std::string out = dir.file(std::string(s.name) + "-" + std::to_string(n++) + ".tif");
      ASSERT_EQ(qzntest::RunCommand("tiffcp " + std::string(layout) + " " + Quote(base) + " " + Quote(out) + " 2>&1"),
                0)
          << layout;
      SCOPED_TRACE(std::string(s.name) + " " + layout);
      EXPECT_EQ(ExpectSameOnEveryThreadCount(out).result, 1);
      ++checked;
    }
  }
  EXPECT_GE(checked, 33);
}

// Every image file of the fixtures, whatever its type, damaged or hostile
// ones included.
TEST(ImageThreads, EveryFixtureReadsAsOnOneThread) {
  int files = 0;
  std::set<int> types;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(qzntest::SourcePath("tests/fixtures"))) {
    if (!entry.is_regular_file()) continue;
    const std::string path = entry.path().string();
    const int type = HasFileExtension(path, ".RLC") ? kImageTypeRlc : GetImageFileType(path);
    if (type == kImageTypeUnknown) continue;
    SCOPED_TRACE(path);
    ExpectSameOnEveryThreadCount(path);
    types.insert(type);
    ++files;
  }
  EXPECT_GE(files, 27);
  for (int type : {kImageTypeTiff, kImageTypeBmp, kImageTypeJpeg}) EXPECT_EQ(types.count(type), 1u) << type;
}

// Strips and tiles whose data holds fewer rows (or columns) than the piece
// declares, in every compression and layout: each decoder either fails or
// (JPEG, whose codec decodes the rows there are and leaves the rest of the
// piece as it was, with a warning) says so, and the read is refused with the
// decoder's words, the same on one thread and on several. Made by declaring
// twice the rows (or the columns) of each piece of a file libtiff wrote.
TEST(TiffThreads, PiecesHoldingLessThanTheyDeclareAreRefused) {
  QZN_REQUIRE_PROGRAM("tiffcp");
  QZN_REQUIRE_PROGRAM("tiffset");
  qzntest::TempDir dir;
  const struct {
    const char* source;
    const char* compression;
  } kinds[] = {
      {"grey", "none"},     {"grey", "lzw"},    {"grey", "zip"},         {"grey", "packbits"},
      {"grey", "jpeg"},     {"rgb", "lzw"},     {"rgb", "packbits"},     {"rgb", "jpeg"},
      {"bilevel", "none"},  {"bilevel", "zip"}, {"bilevel", "packbits"}, {"bilevel", "g3"},
      {"bilevel", "g3:2d"}, {"bilevel", "g4"},  {"palette", "lzw"},      {"palette", "packbits"},
  };
  // 64 x 32 written as two strips of 16 rows or tiles of 16 x 16; then each
  // piece declared twice as tall or twice as wide.
  const struct {
    const char* layout;
    std::vector<const char*> declare;  // "tag value"
  } layouts[] = {
      {"-r 16", {"257 64", "278 32"}},
      {"-r 16", {"256 128"}},
      {"-t -w 16 -l 16", {"257 64", "323 32"}},
      {"-t -w 16 -l 16", {"256 128", "322 32"}},
      {"-p separate -r 16", {"257 64", "278 32"}},
  };
  int refused = 0;
  for (const auto& k : kinds)
    for (const auto& l : layouts) {
      const bool separate = std::strstr(l.layout, "separate") != nullptr;
      if (separate && std::string(k.source) != "rgb") continue;
      const Source* source = nullptr;
      for (const Source& s : kSources)
        if (k.source == std::string(s.name)) source = &s;
      ASSERT_NE(source, nullptr);
      const std::string base = WriteSource(dir, *source, 64, 32);
      const std::string out = dir.file("short-" + std::to_string(refused) + ".tif");
      ASSERT_EQ(qzntest::RunCommand("tiffcp -c " + std::string(k.compression) + " " + l.layout + " " + Quote(base) +
                                    " " + Quote(out) + " 2>&1"),
                0);
      std::string declared;
      for (const char* tag : l.declare) {
        // libtiff warns of the counts of pieces between the two changes.
        ASSERT_EQ(qzntest::RunCommand("tiffset -s " + std::string(tag) + " " + Quote(out) + " >/dev/null 2>&1"), 0);
        declared += std::string(" ") + tag;
      }
      SCOPED_TRACE(std::string(k.source) + " " + k.compression + " " + l.layout + declared);
      const imgtest::ThreadedRead one = ExpectSameOnEveryThreadCount(out);
      EXPECT_EQ(one.result, 0);
      EXPECT_NE(one.message.find("读取 TIFF 文件出错。 ("), std::string::npos) << one.message;
      ++refused;
    }
  EXPECT_EQ(refused, 16 * 4 + 3);
}

namespace {

// Writes a TIFF of 8-bit samples (three are RGB) through libtiff with the
// pieces' data as given, already coded: tiles of tile x tile pixels when tile
// is not 0, else strips of rowsPerStrip rows.
void WriteCodedPieces(const std::string& path, std::uint32_t width, std::uint32_t height, int spp, bool planar,
                      int compression, std::uint32_t tile, std::uint32_t rowsPerStrip,
                      const std::vector<std::vector<BYTE>>& pieces) {
  TIFF* t = TIFFOpen(path.c_str(), "w");
  ASSERT_NE(t, nullptr);
  TIFFSetField(t, TIFFTAG_IMAGEWIDTH, width);
  TIFFSetField(t, TIFFTAG_IMAGELENGTH, height);
  TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 8);
  TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, spp);
  TIFFSetField(t, TIFFTAG_PHOTOMETRIC, spp == 3 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISBLACK);
  TIFFSetField(t, TIFFTAG_PLANARCONFIG, planar ? PLANARCONFIG_SEPARATE : PLANARCONFIG_CONTIG);
  TIFFSetField(t, TIFFTAG_COMPRESSION, compression);
  if (tile) {
    TIFFSetField(t, TIFFTAG_TILEWIDTH, tile);
    TIFFSetField(t, TIFFTAG_TILELENGTH, tile);
  } else {
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, rowsPerStrip);
  }
  for (std::size_t piece = 0; piece < pieces.size(); ++piece) {
    const auto index = static_cast<std::uint32_t>(piece);
    std::vector<BYTE> data = pieces[piece];
    const auto size = static_cast<tmsize_t>(data.size());
    ASSERT_EQ(tile ? TIFFWriteRawTile(t, index, data.data(), size) : TIFFWriteRawStrip(t, index, data.data(), size),
              size);
  }
  TIFFClose(t);
}

// A 32 x 32 grey PackBits TIFF whose row y is all y * 7, in strips of 8 rows
// or tiles of 16 x 16, each row coded as one run. With crossing, the first
// two rows of the third piece are one run.
void WritePackBitsTiff(const std::string& path, bool tiled, bool crossing) {
  const int width = tiled ? 16 : 32, height = tiled ? 16 : 8;
  std::vector<std::vector<BYTE>> pieces(4);
  for (int piece = 0; piece < 4; ++piece) {
    const int y0 = tiled ? (piece / 2) * 16 : piece * 8;
    std::vector<BYTE>& data = pieces[piece];
    for (int r = 0; r < height; ++r) {
      if (crossing && piece == 2 && r == 0) {
        data.push_back(static_cast<BYTE>(1 - 2 * width));  // two rows in one run
        data.push_back(static_cast<BYTE>(y0 * 7));
        ++r;
        continue;
      }
      data.push_back(static_cast<BYTE>(1 - width));
      data.push_back(static_cast<BYTE>((y0 + r) * 7));
    }
  }
  WriteCodedPieces(path, 32, 32, 1, false, COMPRESSION_PACKBITS, tiled ? 16 : 0, 8, pieces);
}

}  // namespace

// PackBits codes every row by itself. A run that goes on past the end of its
// row is damage on every path: strips read row by row or side by side, tiles
// decoded whole (where libtiff itself would let the run cross), one thread
// or several. Runs that end in their rows read.
TEST(TiffThreads, PackBitsRunsEndInTheirRows) {
  qzntest::TempDir dir;
  for (bool tiled : {false, true}) {
    SCOPED_TRACE(tiled ? "tiles" : "strips");
    const std::string intact = dir.file(tiled ? "tiles.tif" : "strips.tif");
    const std::string crossing = dir.file(tiled ? "tiles-crossing.tif" : "strips-crossing.tif");
    WritePackBitsTiff(intact, tiled, false);
    WritePackBitsTiff(crossing, tiled, true);
    const imgtest::ThreadedRead good = ExpectSameOnEveryThreadCount(intact);
    ASSERT_EQ(good.result, 1) << good.message;
    ASSERT_EQ(good.pixels.size(), 32u * 32u);
    for (int y = 0; y < 32; ++y) EXPECT_EQ(good.pixels[y * 32 + 31], static_cast<BYTE>(y * 7)) << y;
    const imgtest::ThreadedRead bad = ExpectSameOnEveryThreadCount(crossing);
    EXPECT_EQ(bad.result, 0);
    EXPECT_NE(bad.message.find(tiled ? "PackBits 游程越过图块 2 第 0 行的行尾" : "PackBitsDecode: Discarding"),
              std::string::npos)
        << bad.message;
  }
  // The file found by comparing thread counts: runs across rows in strips of
  // two rows, which the whole-strip decode let pass.
  const imgtest::ThreadedRead fixture = ExpectSameOnEveryThreadCount(
      qzntest::SourcePath("tests/fixtures/damaged/readers/tif/packbits-run-across-rows-threads-disagree.tif"));
  EXPECT_EQ(fixture.result, 0);
  EXPECT_NE(fixture.message.find("PackBitsDecode: Discarding"), std::string::npos) << fixture.message;
}

namespace {

// A 32 x 32 RGB Deflate TIFF of pseudo-random pixels, planar in tiles of
// 16 x 16 or contiguous in strips of one row. The data of every other piece
// runs over: the piece's bytes but for the last four, then a run of one
// value that goes on past the piece, coded (as zlib codes a run) as the
// value and a match of 258 bytes that does not fit. libtiff decodes such a
// piece without a word and leaves its last three bytes as the buffer held
// them.
void WriteDeflateRunningOver(const std::string& path, bool tiledPlanar) {
  const int count = tiledPlanar ? 12 : 32;
  const std::size_t bytes = tiledPlanar ? 256 : 96;
  std::vector<std::vector<BYTE>> pieces(count);
  unsigned s = 7;
  for (int piece = 0; piece < count; ++piece) {
    std::vector<BYTE> plain(bytes);
    for (BYTE& b : plain) b = static_cast<BYTE>((s = s * 1103515245u + 12345u) >> 16);
    if (piece % 2 == 1) {
      plain.resize(bytes - 4);
      plain.resize(bytes - 4 + 300, 0xA5);
    }
    std::vector<BYTE>& coded = pieces[piece];
    coded.resize(compressBound(plain.size()));
    uLongf size = coded.size();
    ASSERT_EQ(compress2(coded.data(), &size, plain.data(), plain.size(), 9), Z_OK);
    coded.resize(size);
  }
  WriteCodedPieces(path, 32, 32, 3, tiledPlanar, COMPRESSION_ADOBE_DEFLATE, tiledPlanar ? 16 : 0, 1, pieces);
}

}  // namespace

// A piece no decoder says is damaged reads the same on every thread count:
// Deflate data that would make more than the piece leaves its last bytes
// unwritten without a word, and they must not be those of the piece decoded
// before it into the same buffer (one thread) or of none (the first piece of
// a run on another thread). Planar tiles and contiguous strips of one row,
// through the read the document makes; the fixture is a tile whose data a
// flipped bit made run over.
TEST(TiffThreads, PiecesThatRunOverReadAlikeOnEveryThreadCount) {
  qzntest::TempDir dir;
  for (bool tiledPlanar : {true, false}) {
    SCOPED_TRACE(tiledPlanar ? "planar tiles" : "strips of one row");
    const std::string path = dir.file(tiledPlanar ? "planar-tiles.tif" : "row-strips.tif");
    WriteDeflateRunningOver(path, tiledPlanar);
    const imgtest::ThreadedRead one = ExpectSameOnEveryThreadCount(path);
    EXPECT_EQ(one.result, 1) << one.message;
    EXPECT_EQ(one.planes, 3);
  }
  const imgtest::ThreadedRead fixture = ExpectSameOnEveryThreadCount(
      qzntest::SourcePath("tests/fixtures/damaged/readers/tif/tiff-deflate-tile-one-bit-flipped-threads-disagree.tif"));
  EXPECT_EQ(fixture.result, 1) << fixture.message;
}
