// TIFF and GeoTIFF reading and writing.
#include "raster/tiffio.h"

#include <algorithm>
#include <bit>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <vector>

#include <tiffio.h>
#include <geotiff/geotiff.h>
#include <geotiff/geotiffio.h>
#include <geotiff/geovalues.h>
#include <geotiff/xtiffio.h>
#include <fcntl.h>
#include <unistd.h>

#include "platform/atomicfile.h"
#include "platform/parallel.h"
#include "platform/textfile.h"
#include "raster/imagefile.h"
#include "raster/jpegpng.h"
#include "raster/rasterimage.h"
#include "resources/messages_raster.h"

namespace qzn {

namespace {

// libtiff reports through process-wide handlers; the program shows its own
// messages, so the library stays silent.
void SilenceTiff() {
  static std::once_flag once;
  std::call_once(once, [] {
    TIFFSetErrorHandler(nullptr);
    TIFFSetWarningHandler(nullptr);
  });
}

// What libtiff reports while one file is read. Decoders report damaged data
// as errors, or as warnings where they can step over it and go on: bad and
// mistimed CCITT code words ("Line length mismatch", "Premature EOL"),
// PackBits runs past the row, JPEG data that libjpeg pads or resynchronises.
// Either way the pixels are not the file's, so once the pixel data is being
// decoded both fail the read. Reports while the directory is read (unknown
// tags and the like) do not: what matters there is whether the fields the
// reader needs can be had.
struct TiffReport {
  bool decoding = false;
  std::string damage;        // the first report of damaged pixel data
  bool unsupported = false;  // that report says the data is coded in a way the decoder does not read

  static bool DamageWarning(const char* module, const std::string& text) {
    const std::string m = module ? module : "";
    if (m.rfind("Fax3", 0) == 0 || m.rfind("Fax4", 0) == 0 || m.rfind("PackBits", 0) == 0) return true;
    // A JPEG strip or tile of fewer rows or columns than the piece: the
    // codec decodes what there is and leaves the rest of the piece unwritten.
    if (m == "JPEGPreDecode") return text.rfind("Improper JPEG strip/tile size", 0) == 0;
    // libjpeg's corrupt-data warnings, passed on by the JPEG codec (and by
    // the old-style JPEG codec under its own name).
    return (m == "JPEGLib" || m == "LibJpeg") && (text.find("Corrupt JPEG data") != std::string::npos ||
                                                  text.find("Premature end of JPEG file") != std::string::npos);
  }
  void Take(const char* module, const char* fmt, va_list ap, bool error) {
    if (!decoding || !damage.empty()) return;
    char buffer[512];
    std::vsnprintf(buffer, sizeof buffer, fmt, ap);
    const std::string text = buffer;
    if (!error && !DamageWarning(module, text)) return;
    damage = (module && *module ? std::string(module) + ": " : "") + text;
    // libjpeg stops on data it does not read (12-bit or lossless JPEG) as on
    // damage; the JPEG codec passes its words on.
    unsupported = error && module && std::string(module) == "JPEGLib" && JpegWordsSayUnsupported(text);
  }
  // The reader's code for a read the reports stopped.
  int Failure() const { return unsupported ? kTiffUnsupportedCoding : kTiffReadError; }
};

int TiffReportError(TIFF*, void* user, const char* module, const char* fmt, va_list ap) {
  static_cast<TiffReport*>(user)->Take(module, fmt, ap, true);
  return 1;
}
int TiffReportWarning(TIFF*, void* user, const char* module, const char* fmt, va_list ap) {
  static_cast<TiffReport*>(user)->Take(module, fmt, ap, false);
  return 1;
}

// Opens the file for reading with the GeoTIFF tags registered and the
// reports of libtiff going to report.
TIFF* OpenTiffForReading(const std::string& fileName, TiffReport& report) {
  XTIFFInitialize();
  TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
  if (!options) return nullptr;
  TIFFOpenOptionsSetErrorHandlerExtR(options, TiffReportError, &report);
  TIFFOpenOptionsSetWarningHandlerExtR(options, TiffReportWarning, &report);
  TIFF* tif = TIFFOpenExt(fileName.c_str(), "r", options);
  TIFFOpenOptionsFree(options);
  return tif;
}

// libgeotiff's reports go nowhere: a GeoKey directory that cannot be read is
// told by GTIFNewEx's failure.
void SilentGeoKeyError(GTIF*, int, const char*, ...) {}

struct TiffCloser {
  void operator()(TIFF* t) const { XTIFFClose(t); }
};
using TiffPtr = std::unique_ptr<TIFF, TiffCloser>;
struct GtifFreer {
  void operator()(GTIF* g) const { GTIFFree(g); }
};
using GtifPtr = std::unique_ptr<GTIF, GtifFreer>;

// Variable-count tags hand back their count as 16 or 32 bits depending on
// how the tag was registered; a zeroed 32-bit count reads right either way on
// a little-endian host, and the count is bounded by the caller anyway.
bool GetDoubles(TIFF* tif, ttag_t tag, std::uint32_t& count, double*& values) {
  count = 0;
  values = nullptr;
  return TIFFGetField(tif, tag, &count, &values) && values && count > 0;
}

// The high byte of a 16-bit sample in host order.
BYTE HighByte16(const BYTE* p) {
  std::uint16_t v;
  std::memcpy(&v, p, 2);
  return static_cast<BYTE>(v >> 8);
}

// Moves decoded samples into the record: the pixels [x0, x0 + count) of
// row y, from a scanline or a tile row.
struct SampleCopier {
  CRasterImage& img;
  int fileBits;  // 1, 4, 8 or 16 (samples in host order, as libtiff gives them)
  int spp;       // samples a pixel in the data given (1 for one plane of planar data)
  bool rgb;      // three planes

  // plane: the record plane for planar data, -1 for contiguous data.
  void Copy(const BYTE* in, int y, std::int64_t x0, std::int64_t count, int plane) const {
    if (fileBits == 1) {
      if (x0 & 7) {
        // Tiles should be multiples of 16 pixels wide, but libtiff reads any
        // width: a tile that starts inside a byte goes bit by bit.
        BYTE* row = img.GetRow(y);
        for (std::int64_t i = 0; i < count; ++i) {
          const std::int64_t x = x0 + i;
          const BYTE m = static_cast<BYTE>(0x80 >> (x & 7));
          if ((in[i >> 3] >> (7 - (i & 7))) & 1)
            row[x >> 3] |= m;
          else
            row[x >> 3] &= static_cast<BYTE>(~m);
        }
        const std::int64_t end = x0 + count;
        if (end == img.width && (end & 7)) row[(end - 1) >> 3] &= static_cast<BYTE>(0xFF << (8 - (end & 7)));
        return;
      }
      BYTE* out = img.GetRow(y) + x0 / 8;
      const std::int64_t bytes = (count + 7) / 8;
      std::memcpy(out, in, static_cast<std::size_t>(bytes));
      if (count & 7) out[bytes - 1] &= static_cast<BYTE>(0xFF << (8 - (count & 7)));
      return;
    }
    if (fileBits == 4) {
      BYTE* out = img.GetRow(y) + x0;
      for (std::int64_t i = 0; i < count; ++i)
        out[i] = static_cast<BYTE>((i & 1) ? (in[i >> 1] & 0x0F) : (in[i >> 1] >> 4));
      return;
    }
    if (fileBits == 16 && rgb) {
      // Colour is held at 8 bits a sample: the high byte of each, as
      // libpng's strip-16 reduces a 16-bit colour PNG.
      if (plane >= 0) {
        BYTE* out = img.GetRow(y, plane) + x0;
        for (std::int64_t i = 0; i < count; ++i) out[i] = HighByte16(in + 2 * i);
        return;
      }
      BYTE* r = img.GetRow(y, 0) + x0;
      BYTE* g = img.GetRow(y, 1) + x0;
      BYTE* b = img.GetRow(y, 2) + x0;
      for (std::int64_t i = 0; i < count; ++i, in += 2 * spp) {
        r[i] = HighByte16(in);
        g[i] = HighByte16(in + 2);
        b[i] = HighByte16(in + 4);
      }
      return;
    }
    if (fileBits == 16) {
      BYTE* out = img.GetRow(y, std::max(plane, 0)) + 2 * x0;
      if (plane >= 0 || spp == 1) {
        std::memcpy(out, in, static_cast<std::size_t>(2 * count));
      } else {
        // Extra samples (alpha) are dropped: the first sample is the image.
        for (std::int64_t i = 0; i < count; ++i, in += 2 * spp) std::memcpy(out + 2 * i, in, 2);
      }
      return;
    }
    if (plane >= 0) {
      std::memcpy(img.GetRow(y, plane) + x0, in, static_cast<std::size_t>(count));
      return;
    }
    if (rgb) {
      BYTE* r = img.GetRow(y, 0) + x0;
      BYTE* g = img.GetRow(y, 1) + x0;
      BYTE* b = img.GetRow(y, 2) + x0;
      for (std::int64_t i = 0; i < count; ++i, in += spp) {
        r[i] = in[0];
        g[i] = in[1];
        b[i] = in[2];
      }
      return;
    }
    BYTE* out = img.GetRow(y) + x0;
    if (spp == 1) {
      std::memcpy(out, in, static_cast<std::size_t>(count));
    } else {
      // Extra samples (alpha) are dropped: the first sample is the image.
      for (std::int64_t i = 0; i < count; ++i, in += spp) out[i] = in[0];
    }
  }
};

// The pixel data in pieces, in file order: plane by plane, strips (the rows
// of one plane) top to bottom, or tiles row by row of tiles. Every path
// reads the pieces with DecodePieces, one handle through them all or several
// side by side, so a file decodes the same way, with the same report when it
// is damaged, whatever the number of threads.
struct PieceLayout {
  bool tiled = false;
  std::int64_t pieceWidth = 0, pieceHeight = 0;  // a tile, or the width and rows of a strip
  std::int64_t across = 1, down = 0;             // pieces a plane
  std::int64_t rowBytes = 0;                     // a decoded row of a piece
  std::int64_t bufferBytes = 0;                  // the decoding buffer: a tile, a scanline, or none
  int planes = 1;                                // planes to read
  bool rowsDirect = false;                       // scanlines decode straight into the record's rows
  bool packBits = false;
  bool reverseBits = false;  // FillOrder 2: libtiff reverses the bits of the raw data before decoding
  // Deflate: libtiff decodes a piece it is asked for whole (a tile, a strip
  // of one row) in one call through libdeflate, and takes data that would
  // make more than the piece without a word: it stops at the piece's end,
  // where the last match may not fit, and leaves those bytes (up to 257) as
  // they were. Such a piece starts cleared, so what it holds is the file's
  // or zero, never the bytes of a piece decoded before it on that thread.
  // Other decoders fill what they are asked for or report. The bound of
  // Deflate data (PieceDataBound) keeps the clearing within what the
  // file's data could fill.
  bool deflate = false;

  std::int64_t Pieces() const { return across * down * planes; }
  // The first row of the piece and its rows in an image of height rows.
  std::int64_t FirstRow(std::int64_t piece) const { return (piece % (across * down)) / across * pieceHeight; }
  std::int64_t RowsOf(std::int64_t piece, std::int64_t height) const {
    return std::min<std::int64_t>(pieceHeight, height - FirstRow(piece));
  }
};

bool LayoutPieces(TIFF* tif, const SampleCopier& c, bool planar, int samplesToRead, PieceLayout& l) {
  const CRasterImage& img = c.img;
  l.tiled = TIFFIsTiled(tif) != 0;
  l.planes = planar ? samplesToRead : 1;
  std::uint16_t compression = COMPRESSION_NONE, fillOrder = FILLORDER_MSB2LSB;
  TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &compression);
  TIFFGetFieldDefaulted(tif, TIFFTAG_FILLORDER, &fillOrder);
  l.packBits = compression == COMPRESSION_PACKBITS;
  l.reverseBits = fillOrder == FILLORDER_LSB2MSB;
  l.deflate = compression == COMPRESSION_ADOBE_DEFLATE || compression == COMPRESSION_DEFLATE;
  if (l.tiled) {
    std::uint32_t tw = 0, th = 0;
    if (!TIFFGetField(tif, TIFFTAG_TILEWIDTH, &tw) || !TIFFGetField(tif, TIFFTAG_TILELENGTH, &th) || tw == 0 || th == 0)
      return false;
    l.pieceWidth = tw;
    l.pieceHeight = th;
    l.across = (img.width + l.pieceWidth - 1) / l.pieceWidth;
    l.rowBytes = TIFFTileRowSize64(tif);
    l.bufferBytes = TIFFTileSize64(tif);
    // A tile is decoded whole: the buffer holds every row that is moved.
    if (l.bufferBytes < l.rowBytes * std::min<std::int64_t>(l.pieceHeight, img.height)) return false;
  } else {
    std::uint32_t rps = 0;
    TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &rps);
    l.pieceWidth = img.width;
    l.pieceHeight = std::clamp<std::int64_t>(rps, 1, img.height);
    l.rowBytes = TIFFScanlineSize64(tif);
    // Scanlines of one sample a pixel in whole bytes (8-bit grey and
    // palette, bilevel, one plane of planar data) are the record's rows as
    // they stand.
    l.rowsDirect = (planar || (c.spp == 1 && c.fileBits != 4)) && l.rowBytes == img.GetRowBytes();
    l.bufferBytes = l.rowsDirect ? 0 : l.rowBytes;
  }
  l.down = (img.height + l.pieceHeight - 1) / l.pieceHeight;
  const std::int64_t inFile = l.tiled ? TIFFNumberOfTiles(tif) : TIFFNumberOfStrips(tif);
  return l.rowBytes > 0 && l.Pieces() <= inFile;
}

// PackBits codes every row by itself: a run never reaches past the end of
// its row. A strip is read row by row, where libtiff cuts such a run at the
// row's end with a warning (damage); a tile is decoded whole, where libtiff
// lets the run go on into the next row without a word. So the runs of a
// PackBits tile are checked against its rows before it is decoded. Gives the
// row of the tile in which a run crosses the row's end, or -1 (data that
// ends too soon is left to the decoder, which reports it).
std::int64_t PackBitsRunAcrossRow(const BYTE* data, std::size_t size, std::int64_t rowBytes, std::int64_t rows) {
  std::size_t i = 0;
  for (std::int64_t r = 0; r < rows; ++r)
    for (std::int64_t left = rowBytes; left > 0;) {
      if (i >= size) return -1;
      const int code = static_cast<std::int8_t>(data[i++]);
      if (code == -128) continue;  // no operation
      const std::int64_t run = code < 0 ? 1 - code : code + 1;
      if (run > left) return r;
      left -= run;
      i += code < 0 ? 1 : static_cast<std::size_t>(run);
    }
  return -1;
}

// Decodes the pieces [from, to) through the handle into the record. Strips
// are read row by row: libtiff then holds the data of every row to that row,
// and a strip whose data ends before its last row fails at the first row it
// cannot give. A tile's short decode shows in the decoder's report, or in
// the count libtiff gives, which fails the read as any damage does. buf is
// the layout's decoding buffer. On failure, failed is the piece.
int DecodePieces(TIFF* tif, const PieceLayout& l, const SampleCopier& c, bool planar, std::int64_t from,
                 std::int64_t to, BYTE* buf, TiffReport& report, std::int64_t& failed) {
  CRasterImage& img = c.img;
  const std::int64_t perPlane = l.across * l.down;
  std::vector<BYTE> raw;
  for (std::int64_t piece = from; piece < to; ++piece) {
    failed = piece;
    const int plane = static_cast<int>(piece / perPlane);
    const std::int64_t y0 = l.FirstRow(piece);
    const std::int64_t x0 = (piece % perPlane % l.across) * l.pieceWidth;
    const std::int64_t rows = l.RowsOf(piece, img.height);
    if (!l.tiled) {
      for (std::int64_t y = y0; y < y0 + rows; ++y) {
        BYTE* row = l.rowsDirect ? img.GetRow(static_cast<int>(y), planar ? plane : 0) : buf;
        if (l.deflate && rows == 1) std::memset(row, 0, static_cast<std::size_t>(l.rowBytes));
        if (TIFFReadScanline(tif, row, static_cast<std::uint32_t>(y), static_cast<std::uint16_t>(plane)) < 0 ||
            !report.damage.empty())
          return report.Failure();
        if (!l.rowsDirect)
          c.Copy(row, static_cast<int>(y), 0, img.width, planar ? plane : -1);
        else if (c.fileBits == 1 && (img.width & 7))
          row[img.GetRowBytes() - 1] &= static_cast<BYTE>(0xFF << (8 - (img.width & 7)));
      }
      continue;
    }
    const std::uint32_t index = static_cast<std::uint32_t>(piece);
    if (l.packBits) {
      // The raw data as the decoder would take it; a byte count beyond the
      // file is left to the decoder to report.
      const std::uint64_t bytes = TIFFGetStrileByteCount(tif, index);
      const toff_t fileSize = TIFFGetSizeProc(tif)(TIFFClientdata(tif));
      if (bytes > 0 && bytes <= fileSize) {
        try {
          raw.resize(static_cast<std::size_t>(bytes));
        } catch (const std::bad_alloc&) {
          return kTiffNoMemory;
        }
        const tmsize_t got = TIFFReadRawTile(tif, index, raw.data(), static_cast<tmsize_t>(raw.size()));
        if (got < 0 || !report.damage.empty()) return report.Failure();
        if (l.reverseBits) TIFFReverseBits(raw.data(), got);
        const std::int64_t across =
            PackBitsRunAcrossRow(raw.data(), static_cast<std::size_t>(got), l.rowBytes, l.pieceHeight);
        if (across >= 0) {
          report.damage = FormatC(res::text::kPackBitsRunAcrossRowFormat, static_cast<unsigned long>(index),
                                  static_cast<long long>(across));
          return kTiffReadError;
        }
      }
    }
    if (l.deflate) std::memset(buf, 0, static_cast<std::size_t>(l.bufferBytes));
    const tmsize_t got = TIFFReadEncodedTile(tif, index, buf, static_cast<tmsize_t>(l.bufferBytes));
    if (got < 0 || !report.damage.empty()) return report.Failure();
    if (got < l.bufferBytes) {
      report.damage = FormatC(res::text::kTileShortFormat, static_cast<unsigned long>(index),
                              static_cast<long long>(got), static_cast<long long>(l.bufferBytes));
      return kTiffReadError;
    }
    const std::int64_t cols = std::min<std::int64_t>(l.pieceWidth, img.width - x0);
    for (std::int64_t r = 0; r < rows; ++r)
      c.Copy(buf + r * l.rowBytes, static_cast<int>(y0 + r), x0, cols, planar ? plane : -1);
  }
  return kTiffOk;
}

// A buffer of the layout's decoding size, or none when memory is short (or
// the layout needs none). It is not cleared: the decoder writes it.
using DecodingBuffer = std::unique_ptr<BYTE[]>;
bool AllocDecodingBuffer(const PieceLayout& l, DecodingBuffer& buf) {
  if (l.bufferBytes == 0) return true;
  buf.reset(new (std::nothrow) BYTE[static_cast<std::size_t>(l.bufferBytes)]);
  return buf != nullptr;
}

// Decoding pieces side by side. A libtiff handle keeps its codec's state, so
// every piece of work opens a handle of its own on the file and decodes a
// run of pieces. A damaged piece fails the read with the report of the
// first damaged piece in file order: the one reading in order stops there
// with the same report.
int ReadPiecesSideBySide(const std::string& fileName, const PieceLayout& l, const SampleCopier& c, bool planar,
                         bool jpegToRgb, std::string& damage) {
  const std::int64_t pieces = l.Pieces();
  const std::int64_t tasks = BandCount(pieces, 1);
  struct Outcome {
    std::int64_t firstBad = -1;  // the first piece that failed
    int code = kTiffOk;
    std::string damage;
  };
  std::vector<Outcome> outcomes(static_cast<std::size_t>(tasks));
  ParallelFor(tasks, [&](std::int64_t task) {
    Outcome& out = outcomes[static_cast<std::size_t>(task)];
    const std::int64_t from = BandStart(task, tasks, pieces), to = BandStart(task + 1, tasks, pieces);
    TiffReport report;
    TiffPtr tif(OpenTiffForReading(fileName, report));
    DecodingBuffer buf;
    std::int64_t failed = from;
    if (!tif) {
      out.code = kTiffReadError;
    } else if (!AllocDecodingBuffer(l, buf)) {
      out.code = kTiffNoMemory;
    } else {
      if (jpegToRgb) TIFFSetField(tif.get(), TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB);
      report.decoding = true;
      out.code = DecodePieces(tif.get(), l, c, planar, from, to, buf.get(), report, failed);
    }
    if (out.code != kTiffOk) {
      out.firstBad = failed;
      out.damage = report.damage;
    }
  });
  for (const Outcome& o : outcomes)
    if (o.firstBad >= 0) {
      damage = o.damage;
      return o.code;
    }
  return kTiffOk;
}

// The refusal of a compression no decoder here takes, naming it: the names
// of the ones libtiff may be built without, else libtiff's own.
std::string CompressionNotSupportedText(std::uint16_t compression) {
  const char* name = nullptr;
  switch (compression) {
    case 33003:  // JPEG 2000 as Aperio writes it
    case 33005:
    case 34712: name = "JPEG 2000"; break;
    case 50002:
    case 52546: name = "JPEG XL"; break;
    case COMPRESSION_LERC: name = "LERC"; break;
    case COMPRESSION_WEBP: name = "WebP"; break;
    case COMPRESSION_ZSTD: name = "ZSTD"; break;
    case COMPRESSION_LZMA: name = "LZMA"; break;
    case COMPRESSION_T85:
    case COMPRESSION_T43:
    case COMPRESSION_JBIG: name = "JBIG"; break;
    default:
      if (const TIFFCodec* codec = TIFFFindCODEC(compression)) name = codec->name;
  }
  return name ? FormatC(res::text::kTiffCompressionNotSupportedFormat, name, static_cast<unsigned>(compression))
              : FormatC(res::text::kTiffCompressionNumberNotSupportedFormat, static_cast<unsigned>(compression));
}

// Whether samples of this format and depth are read: unsigned integers (or
// untyped data, which GDAL takes as unsigned too) of 1, 4, 8 or 16 bits.
// Otherwise why not, in words naming what the samples are.
bool SamplesRead(std::uint16_t bits, std::uint16_t format, std::string& why) {
  const auto b = static_cast<unsigned>(bits);
  switch (format) {
    case SAMPLEFORMAT_UINT:
    case SAMPLEFORMAT_VOID: break;
    case SAMPLEFORMAT_INT: why = FormatC(res::text::kTiffSignedSamplesFormat, b); return false;
    case SAMPLEFORMAT_IEEEFP: why = FormatC(res::text::kTiffFloatSamplesFormat, b); return false;
    case SAMPLEFORMAT_COMPLEXINT:
    case SAMPLEFORMAT_COMPLEXIEEEFP: why = FormatC(res::text::kTiffComplexSamplesFormat, b); return false;
    default: why = FormatC(res::text::kTiffSampleFormatFormat, static_cast<unsigned long long>(format)); return false;
  }
  if (bits == 1 || bits == 4 || bits == 8 || bits == 16) return true;
  why = FormatC(res::text::kTiffSampleBitsFormat, b);
  return false;
}

// The most bytes n bytes of a piece's data can decode to, where the coding
// sets a bound that holds for every sound file, or -1 where it sets none
// (JPEG and the rest). Uncompressed data is its own size. A PackBits run
// gives at most 128 bytes for 2. An LZW code takes 9 bits at the least and
// gives at most the 4096 bytes of the longest string its table can hold. A
// Deflate match gives at most 258 bytes for two codes of one bit. CCITT data
// takes one bit a row at the least (a blank row in two dimensions), however
// wide the row. rowBytes is a decoded row of the piece.
std::int64_t PieceDataBound(std::uint16_t compression, std::uint64_t n, std::int64_t rowBytes) {
  std::uint64_t factor = 0;
  switch (compression) {
    case COMPRESSION_NONE: return static_cast<std::int64_t>(std::min<std::uint64_t>(n, INT64_MAX));
    case COMPRESSION_PACKBITS: factor = 64; break;
    case COMPRESSION_LZW: factor = 4096; break;  // fewer codes than bytes
    case COMPRESSION_ADOBE_DEFLATE:
    case COMPRESSION_DEFLATE: factor = 1032; break;
    case COMPRESSION_CCITTRLE:
    case COMPRESSION_CCITTRLEW:
    case COMPRESSION_CCITTFAX3:
    case COMPRESSION_CCITTFAX4: factor = 8 * static_cast<std::uint64_t>(rowBytes); break;
    default: return -1;
  }
  std::uint64_t bound = 0;
  if (__builtin_mul_overflow(n, factor, &bound) || bound > INT64_MAX) return INT64_MAX;
  return static_cast<std::int64_t>(bound);
}

// Refuses a file whose data cannot hold the pixels its layout declares,
// before any memory is taken for them: a few bytes declaring gigabytes are a
// damaged file, not a want of memory. For each piece read, the bytes the
// file holds for it (its byte count, cut at the file's end) against the
// bytes of its decoded rows, through the bound of its coding; compressed
// data with no sure bound is left to its decoder (a blank G4 page or a
// Deflate tile of one colour is tiny and sound). Strips are counted as the
// file stores them (fileRowsPerStrip rows each): the strips libtiff chopped
// one uncompressed strip into are taken together, so the strip a refusal
// names is one the file has.
bool PiecesHoldTheirPixels(TIFF* t, const PieceLayout& l, std::uint16_t compression, std::int64_t height,
                           std::int64_t fileRowsPerStrip, std::string& problem) {
  if (PieceDataBound(compression, 0, l.rowBytes) < 0) return true;
  const std::uint64_t fileSize = TIFFGetSizeProc(t)(TIFFClientdata(t));
  const std::int64_t perPlane = l.across * l.down;
  const std::int64_t fileStripsPerPlane = (height + fileRowsPerStrip - 1) / fileRowsPerStrip;
  auto fileStrip = [&](std::int64_t piece) {
    return piece / perPlane * fileStripsPerPlane + l.FirstRow(piece) / fileRowsPerStrip;
  };
  std::uint64_t held = 0;
  std::int64_t needed = 0;
  for (std::int64_t piece = 0; piece < l.Pieces(); ++piece) {
    const auto index = static_cast<std::uint32_t>(piece);
    const std::int64_t rows = l.tiled ? l.pieceHeight : l.RowsOf(piece, height);
    needed += rows * l.rowBytes;
    const std::uint64_t offset = TIFFGetStrileOffset(t, index);
    held += offset < fileSize ? std::min<std::uint64_t>(TIFFGetStrileByteCount(t, index), fileSize - offset) : 0;
    // A tile, or the last piece of one of the file's strips, is checked.
    const bool whole = l.tiled || piece + 1 == l.Pieces() || fileStrip(piece + 1) != fileStrip(piece);
    if (!whole) continue;
    if (PieceDataBound(compression, held, l.rowBytes) < needed) {
      const std::int64_t named = l.tiled ? piece : fileStrip(piece);
      problem = FormatC(res::text::kPieceDataTooShortFormat, l.tiled ? res::text::kTileWord : res::text::kStripWord,
                        static_cast<unsigned long>(named), static_cast<unsigned long long>(held),
                        static_cast<unsigned long long>(needed));
      return false;
    }
    held = 0;
    needed = 0;
  }
  return true;
}

// Asks the codec whether it decodes the file's layout, before any memory is
// taken for the pixels: libtiff sets its codec up for the layout at the first
// piece read, and a codec that does not take the layout says so there
// (CCITT data of 8 bits, a predictor for samples it does not work on), so a
// few bytes must not first cost the gigabytes the layout declares. The first
// piece is started on a handle of its own and decoded for no bytes: that
// runs the set-up and the start of the piece (JPEG reads its header) on the
// path the reading takes, so a refusal here is the one the reading gives at
// its first piece. Old-style JPEG writes a row whatever it is asked for, and
// JBIG decodes a piece whole and takes no other size: those are left to the
// reading.
int AskTheCodec(const std::string& fileName, bool tiled, std::uint16_t compression, bool jpegToRgb,
                std::string& damage) {
  if (compression == COMPRESSION_OJPEG || compression == COMPRESSION_JBIG) return kTiffOk;
  TiffReport report;
  TiffPtr tif(OpenTiffForReading(fileName, report));
  if (!tif) return kTiffReadError;
  if (jpegToRgb) TIFFSetField(tif.get(), TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB);
  report.decoding = true;
  BYTE none[1];
  const tmsize_t got = tiled ? TIFFReadEncodedTile(tif.get(), 0, none, 0) : TIFFReadEncodedStrip(tif.get(), 0, none, 0);
  if (got >= 0 && report.damage.empty()) return kTiffOk;
  damage = report.damage;
  return report.Failure();
}

}  // namespace

const char* TiffErrorText(int code) {
  if (code == kTiffBadSize) return res::text::kImageSizeInvalid;
  if (code == kTiffCmyk) return res::text::kCmykNotSupported;
  if (code == kTiffNoCodec || code == kTiffUnsupportedCoding) return res::text::kTiffErrorTexts[kTiffBadPhotometric];
  if (code < 0 || code >= static_cast<int>(std::size(res::text::kTiffErrorTexts))) return res::text::kTiffReadError;
  return res::text::kTiffErrorTexts[code];
}

namespace {

// The entries of the current directory as the file stores them, for what
// libtiff does not tell: a tag it dropped with no more than a warning.
class CStoredDirectory {
 public:
  explicit CStoredDirectory(TIFF* t)
      : m_fd(TIFFFileno(t)), m_at(TIFFCurrentDirOffset(t)), m_big(TIFFIsBigTIFF(t)), m_swapped(TIFFIsByteSwapped(t)) {}
  // The first directory of the file open on fd, as its header places it,
  // for a file libtiff would not open; one without entries when the header
  // is not a TIFF's.
  static CStoredDirectory FirstOf(int fd) {
    CStoredDirectory dir(fd);
    std::uint8_t head[16] = {};
    if (!dir.Read(0, head, 8)) return dir;
    if ((head[0] != 'I' || head[1] != 'I') && (head[0] != 'M' || head[1] != 'M')) return dir;
    dir.m_swapped = (head[0] == 'M') != (std::endian::native == std::endian::big);
    const std::uint64_t version = dir.Number(head + 2, 2);
    if (version == 42) {
      dir.m_at = dir.Number(head + 4, 4);
    } else if (version == 43 && dir.Read(0, head, 16) && dir.Number(head + 4, 2) == 8) {
      dir.m_big = true;
      dir.m_at = dir.Number(head + 8, 8);
    }
    return dir;
  }

  bool BigTiff() const { return m_big; }
  bool Read(std::uint64_t offset, void* out, std::size_t n) const {
    return ::pread(m_fd, out, n, static_cast<off_t>(offset)) == static_cast<ssize_t>(n);
  }
  // An unsigned number of n bytes in the file's byte order.
  std::uint64_t Number(const std::uint8_t* p, int n) const {
    std::uint64_t v = 0;
    for (int i = 0; i < n; ++i) v |= static_cast<std::uint64_t>(p[m_swapped ? n - 1 - i : i]) << (8 * i);
    return v;
  }
  // Hands each entry (its 12 or 20 bytes: tag, type, count, value or
  // offset) to visit in file order until visit returns true. A directory of
  // more than a few thousand entries is not one worth reading.
  template <class Visit>
  void Walk(Visit visit) const {
    if (m_fd < 0 || m_at == 0) return;
    std::uint8_t head[8] = {};
    if (!Read(m_at, head, m_big ? 8 : 2)) return;
    const std::uint64_t count = std::min<std::uint64_t>(Number(head, m_big ? 8 : 2), 4096);
    const std::size_t entrySize = m_big ? 20 : 12;
    std::vector<std::uint8_t> entries(static_cast<std::size_t>(count) * entrySize);
    // The entries the file holds whole (libtiff has read them all, or it
    // would not have opened the file).
    const ssize_t got = ::pread(m_fd, entries.data(), entries.size(), static_cast<off_t>(m_at + (m_big ? 8 : 2)));
    for (std::size_t i = 0; got > 0 && i + entrySize <= static_cast<std::size_t>(got); i += entrySize)
      if (visit(entries.data() + i)) return;
  }

 private:
  explicit CStoredDirectory(int fd) : m_fd(fd), m_at(0), m_big(false), m_swapped(false) {}

  int m_fd;
  std::uint64_t m_at;
  bool m_big, m_swapped;
};

// The first value of an integer tag the current directory stores, read
// from the file itself, whatever integer type it is stored as (libtiff
// takes a LONG as well as the usual SHORT); false when the directory has no
// such entry or its value cannot be had (a negative one included).
bool StoredFirstValue(const CStoredDirectory& dir, std::uint16_t tag, std::uint64_t& value) {
  const bool big = dir.BigTiff();
  const int fieldSize = big ? 8 : 4;
  bool found = false;
  dir.Walk([&](const std::uint8_t* e) {
    if (dir.Number(e, 2) != tag) return false;
    int size = 0;
    bool isSigned = false;
    switch (dir.Number(e + 2, 2)) {
      case TIFF_BYTE: size = 1; break;
      case TIFF_SBYTE: size = 1, isSigned = true; break;
      case TIFF_SHORT: size = 2; break;
      case TIFF_SSHORT: size = 2, isSigned = true; break;
      case TIFF_LONG: size = 4; break;
      case TIFF_SLONG: size = 4, isSigned = true; break;
      case TIFF_LONG8: size = 8; break;
      case TIFF_SLONG8: size = 8, isSigned = true; break;
      default: return true;
    }
    const std::uint64_t values = dir.Number(e + 4, big ? 8 : 4);
    if (values < 1) return true;
    // The first value, left-justified in the entry when the values fit
    // there, else at the offset the entry gives.
    const std::uint8_t* field = e + (big ? 12 : 8);
    std::uint8_t bytes[8] = {};
    if (values * static_cast<std::uint64_t>(size) <= static_cast<std::uint64_t>(fieldSize))
      std::memcpy(bytes, field, static_cast<std::size_t>(size));
    else if (!dir.Read(dir.Number(field, fieldSize), bytes, static_cast<std::size_t>(size)))
      return true;
    const std::uint64_t v = dir.Number(bytes, size);
    if (isSigned && (v >> (8 * size - 1)) & 1) return true;  // negative: no count or code
    value = v;
    found = true;
    return true;
  });
  return found;
}
bool StoredFirstValue(TIFF* t, std::uint16_t tag, std::uint64_t& value) {
  return StoredFirstValue(CStoredDirectory(t), tag, value);
}

// Why libtiff would not open a file: a SampleFormat TIFF does not define
// (0, or above 6), over which libtiff refuses the whole directory ("Bad
// value 0 for SampleFormat tag"), as GDAL then does. The reason names the
// value; false when the file's first directory shows no such thing.
bool StoredSampleFormatRefused(const std::string& fileName, std::string& why) {
  const int fd = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const CStoredDirectory dir = CStoredDirectory::FirstOf(fd);
  std::uint64_t format = 0;
  const bool refused = StoredFirstValue(dir, TIFFTAG_SAMPLEFORMAT, format) &&
                       (format < SAMPLEFORMAT_UINT || format > SAMPLEFORMAT_COMPLEXIEEEFP);
  if (refused) why = FormatC(res::text::kTiffSampleFormatFormat, static_cast<unsigned long long>(format));
  ::close(fd);
  return refused;
}

// The PhotometricInterpretation the current directory stores, read from
// the file itself; -1 when it cannot be told. libtiff drops a ColorMap it
// cannot read (a file cut inside it) with no more than a warning, and then
// takes an 8-bit palette image for grey (or, with three samples, RGB): the
// stored value shows what the file meant.
int StoredPhotometric(TIFF* t) {
  std::uint64_t v = 0;
  return StoredFirstValue(t, TIFFTAG_PHOTOMETRIC, v) && v <= 0xFFFF ? static_cast<int>(v) : -1;
}

// The rows of a strip as the file stores them. libtiff splits a file's one
// uncompressed strip into strips of a few rows each (strip chopping), which
// it numbers as if the file had them; what is said of a strip names the
// file's own. Without the tag a strip is the whole image.
std::int64_t StoredRowsPerStrip(TIFF* t, std::int64_t height) {
  std::uint64_t v = 0;
  if (!StoredFirstValue(t, TIFFTAG_ROWSPERSTRIP, v) || v == 0) return height;
  return static_cast<std::int64_t>(std::min<std::uint64_t>(v, static_cast<std::uint64_t>(height)));
}

// Whether a GeoTIFF tag the directory stores with values was dropped by
// libtiff, which reads a tag cut at the file's end, or one with more values
// than its count can say (tie points beyond 65,535 values), with no more
// than a warning and goes on as if the file had none: the file's
// georeference is then damaged, not absent.
bool GeoTagDropped(TIFF* t) {
  static constexpr std::uint16_t kGeoTags[] = {TIFFTAG_GEOPIXELSCALE,   TIFFTAG_GEOTIEPOINTS,
                                               TIFFTAG_GEOTRANSMATRIX,  TIFFTAG_GEOKEYDIRECTORY,
                                               TIFFTAG_GEODOUBLEPARAMS, TIFFTAG_GEOASCIIPARAMS};
  const CStoredDirectory dir(t);
  bool dropped = false;
  dir.Walk([&](const std::uint8_t* e) {
    const auto tag = static_cast<std::uint16_t>(dir.Number(e, 2));
    if (std::find(std::begin(kGeoTags), std::end(kGeoTags), tag) == std::end(kGeoTags)) return false;
    if (dir.Number(e + 4, dir.BigTiff() ? 8 : 4) == 0) return false;  // no values to lose
    if (tag == TIFFTAG_GEOASCIIPARAMS) {
      char* text = nullptr;
      dropped = !TIFFGetField(t, tag, &text) || !text;
    } else {
      std::uint32_t count = 0;  // 16 or 32 bits by the tag's registration; see GetDoubles
      void* values = nullptr;
      dropped = !TIFFGetField(t, tag, &count, &values) || !values || count == 0;
    }
    return dropped;
  });
  return dropped;
}

// A tile may reach past the image (tiles are multiples of 16 pixels), and
// small images often come in tiles of the usual sizes; beyond both it is
// not a tile of this image.
bool TileDimensionFits(std::uint32_t tile, std::uint32_t image) {
  return tile <= std::max<std::uint64_t>(1024, (static_cast<std::uint64_t>(image) + 15) / 16 * 16);
}

}  // namespace

int ReadTiffImage(const std::string& fileName, CRasterImage& image, int* orientation, std::string* problem,
                  ImageReadPart part) {
  SilenceTiff();
  if (orientation) *orientation = 1;
  auto refuse = [&](int code, const std::string& what) {
    if (problem) *problem = what;
    return code;
  };
  TiffReport report;
  TiffPtr tif(OpenTiffForReading(fileName, report));
  if (!tif) {
    std::string why;
    if (StoredSampleFormatRefused(fileName, why)) return refuse(kTiffBadBits, why);
    return kTiffCannotOpen;
  }
  TIFF* t = tif.get();

  std::uint32_t w = 0, h = 0;
  if (!TIFFGetField(t, TIFFTAG_IMAGEWIDTH, &w) || !TIFFGetField(t, TIFFTAG_IMAGELENGTH, &h)) return kTiffMissingSize;
  // libtiff opens a file of any compression; one it has no decoder for is
  // refused by name before anything else is asked of it.
  std::uint16_t compression = COMPRESSION_NONE;
  TIFFGetFieldDefaulted(t, TIFFTAG_COMPRESSION, &compression);
  if (!TIFFIsCODECConfigured(compression)) return refuse(kTiffNoCodec, CompressionNotSupportedText(compression));
  {
    std::uint16_t *r = nullptr, *g = nullptr, *b = nullptr;
    if (StoredPhotometric(t) == kPhotometricPalette && !TIFFGetField(t, TIFFTAG_COLORMAP, &r, &g, &b))
      return kTiffNoColorMap;
  }
  std::uint16_t bps = 1, spp = 1, planarConfig = PLANARCONFIG_CONTIG, photometric = PHOTOMETRIC_MINISBLACK;
  std::uint16_t unit = 0, orient = 1, inkSet = INKSET_CMYK;
  std::uint16_t sampleFormat = SAMPLEFORMAT_UINT;
  TIFFGetField(t, TIFFTAG_BITSPERSAMPLE, &bps);
  // Signed samples are refused at every depth: read as unsigned, a signed
  // byte's darkest values would come out brighter than its brightest.
  TIFFGetFieldDefaulted(t, TIFFTAG_SAMPLEFORMAT, &sampleFormat);
  if (std::string why; !SamplesRead(bps, sampleFormat, why)) return refuse(kTiffBadBits, why);
  TIFFGetField(t, TIFFTAG_SAMPLESPERPIXEL, &spp);
  TIFFGetField(t, TIFFTAG_PLANARCONFIG, &planarConfig);
  TIFFGetField(t, TIFFTAG_PHOTOMETRIC, &photometric);
  const bool jpegToRgb = photometric == PHOTOMETRIC_YCBCR && compression == COMPRESSION_JPEG;
  if (jpegToRgb) {
    // The JPEG codec converts to RGB itself, subsampling included.
    TIFFSetField(t, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB);
    photometric = PHOTOMETRIC_RGB;
  }
  if (photometric != kPhotometricMinIsWhite && photometric != kPhotometricMinIsBlack &&
      photometric != kPhotometricRgb && photometric != kPhotometricPalette && photometric != kPhotometricSeparated)
    return kTiffBadPhotometric;
  // Photometric 5 with one sample and a colour map is an image of colour
  // classes; with several samples it is print colour (CMYK and other inks),
  // which is refused as such rather than as a missing colour map.
  if (photometric == PHOTOMETRIC_SEPARATED && (spp > 1 || TIFFGetField(t, TIFFTAG_INKSET, &inkSet))) return kTiffCmyk;
  // 16 bits: unsigned grey (scans of 16-bit scanners, survey rasters), as the
  // record holds it, and unsigned RGB, reduced to 8 bits a sample (the rule
  // of every reader: docs/image-files.md); 16-bit palettes (and colour-class
  // maps) index more colours than the record's tables hold, and are not read.
  if (bps == 16 && !IsGreyPhotometric(photometric) && photometric != PHOTOMETRIC_RGB)
    return refuse(kTiffBadBits, res::text::kTiffPalette16);
  if (spp == 0) return kTiffBadSamples;
  // Samples of 1 and 4 bits are read one a pixel: 4-bit RGB (GDAL reads it
  // as three bands of NBITS=4) and a 1- or 4-bit sample with alpha are not.
  if (bps < 8 && spp != 1)
    return refuse(kTiffBadBits, photometric == PHOTOMETRIC_RGB
                                    ? FormatC(res::text::kTiffFewBitsRgbFormat, static_cast<unsigned>(bps))
                                    : FormatC(res::text::kTiffFewBitsSamplesFormat, static_cast<unsigned>(bps),
                                              static_cast<unsigned>(spp)));
  if (photometric == PHOTOMETRIC_RGB && spp < 3) return kTiffBadPhotometric;
  // The samples a pixel holds: the colour's own (three for RGB, else one)
  // and the extra samples the file declares (alpha, masks; one undeclared
  // alpha is let pass, as some writers leave it unlabelled), at most 15.
  // More is not an image this reader can hold, and each sample would cost
  // a scanline's or a tile's worth of memory.
  std::uint16_t extraCount = 0;
  std::uint16_t* extraKinds = nullptr;
  TIFFGetField(t, TIFFTAG_EXTRASAMPLES, &extraCount, &extraKinds);
  const int colourSamples = photometric == PHOTOMETRIC_RGB ? 3 : 1;
  if (spp > colourSamples + std::clamp<int>(extraCount, 1, 15))
    return refuse(kTiffBadSize, FormatC(res::text::kSamplesPerPixelFormat, static_cast<int>(spp)));
  float xres = 0, yres = 0;
  TIFFGetField(t, TIFFTAG_XRESOLUTION, &xres);
  TIFFGetField(t, TIFFTAG_YRESOLUTION, &yres);
  TIFFGetField(t, TIFFTAG_RESOLUTIONUNIT, &unit);
  TIFFGetFieldDefaulted(t, TIFFTAG_ORIENTATION, &orient);

  const bool rgb = photometric == PHOTOMETRIC_RGB;
  const bool planar = planarConfig == PLANARCONFIG_SEPARATE && spp > 1;
  if (w == 0 || h == 0) return kTiffMissingSize;
  const int recordBits = bps == 1 ? 1 : bps == 16 && !rgb ? 16 : 8;
  if (!ImageGeometryFits(w, h, rgb ? 3 : 1, recordBits)) return refuse(kTiffBadSize, PixelSizeText(w, h));
  if (TIFFIsTiled(t)) {
    std::uint32_t tw = 0, th = 0;
    TIFFGetField(t, TIFFTAG_TILEWIDTH, &tw);
    TIFFGetField(t, TIFFTAG_TILELENGTH, &th);
    if (!TileDimensionFits(tw, w) || !TileDimensionFits(th, h))
      return refuse(kTiffBadSize, FormatC(res::text::kTileSizeFormat, static_cast<unsigned long>(tw),
                                          static_cast<unsigned long>(th)));
  }

  CRasterImage tmp;
  tmp.width = static_cast<std::int32_t>(w);
  tmp.height = static_cast<std::int32_t>(h);
  tmp.planes = rgb ? 3 : 1;
  tmp.bitsPerSample = recordBits;
  tmp.photometric = photometric;
  tmp.xResolution = xres;
  tmp.yResolution = yres;
  tmp.resolutionUnit = unit;

  if (photometric == kPhotometricPalette || photometric == kPhotometricSeparated) {
    std::uint16_t *r = nullptr, *g = nullptr, *b = nullptr;
    if (!TIFFGetField(t, TIFFTAG_COLORMAP, &r, &g, &b) || !r || !g || !b) return kTiffNoColorMap;
    if (!tmp.AllocPalette()) return kTiffNoMemory;
    // Whatever the depth, the three tables sit at 0, 256 and 512 of the
    // palette block; the map holds 2^bits entries of 16 bits, of which the
    // high byte is taken. Some writers put 8-bit values in the map: a map
    // whose every entry is below 256 is one of those, and its values are
    // taken as they stand, as libtiff ("Assuming 8-bit colormap") and GDAL
    // read it (its high bytes would all be black).
    const int colors = 1 << bps;
    bool eightBit = true;
    for (int i = 0; i < colors && eightBit; ++i) eightBit = (r[i] | g[i] | b[i]) < 256;
    const int shift = eightBit ? 0 : 8;
    for (int i = 0; i < colors; ++i) {
      tmp.red[i] = static_cast<BYTE>(r[i] >> shift);
      tmp.green[i] = static_cast<BYTE>(g[i] >> shift);
      tmp.blue[i] = static_cast<BYTE>(b[i] >> shift);
    }
    if (bps == 1) SetBilevelInkFromPalette(tmp);
  }
  const SampleCopier copier{tmp, bps, planar ? 1 : static_cast<int>(spp), rgb};
  const int samplesToRead = rgb ? 3 : 1;
  PieceLayout layout;
  if (!LayoutPieces(t, copier, planar, samplesToRead, layout)) return kTiffReadError;
  // Before memory is taken for the pixels: the file's data must be able to
  // hold them, and the codec must take the layout.
  {
    std::string why;
    // libtiff chops only uncompressed strips, each into whole pieces.
    std::int64_t fileRowsPerStrip = layout.pieceHeight;
    if (!layout.tiled && compression == COMPRESSION_NONE) {
      const std::int64_t stored = StoredRowsPerStrip(t, tmp.height);
      if (stored == tmp.height || stored % layout.pieceHeight == 0) fileRowsPerStrip = stored;
    }
    if (!PiecesHoldTheirPixels(t, layout, compression, tmp.height, fileRowsPerStrip, why))
      return refuse(kTiffReadError, why);
    const int rc = AskTheCodec(fileName, layout.tiled, compression, jpegToRgb, why);
    if (rc != kTiffOk) return refuse(rc, why);
  }
  if (part == ImageReadPart::header) {
    if (orientation) *orientation = orient;
    image.MoveFrom(tmp);
    return kTiffOk;
  }

  if (!tmp.AllocPixels()) return kTiffNoMemory;

  // A file of several strips or tiles is decoded on the worker threads;
  // old-style JPEG keeps state from one strip to the next, so it is read in
  // order through the one handle.
  // Tiles whose width ends inside a byte of the image (1-bit tiles not a
  // multiple of 8 wide) share that byte with the next tile of the row, so
  // they are decoded in order too.
  const bool sideBySide = WorkerThreads() > 1 && compression != COMPRESSION_OJPEG && layout.Pieces() > 1 &&
                          (layout.across == 1 || layout.pieceWidth * tmp.bitsPerSample % 8 == 0);
  if (sideBySide) {
    std::string damage;
    const int rc = ReadPiecesSideBySide(fileName, layout, copier, planar, jpegToRgb, damage);
    if (rc != kTiffOk) return refuse(rc, damage);
  } else {
    DecodingBuffer buf;
    if (!AllocDecodingBuffer(layout, buf)) return kTiffNoMemory;
    std::int64_t failed = 0;
    report.decoding = true;
    const int rc = DecodePieces(t, layout, copier, planar, 0, layout.Pieces(), buf.get(), report, failed);
    report.decoding = false;
    if (rc != kTiffOk) return refuse(rc, report.damage);
  }

  std::uint32_t count;
  double* values;
  if (GetDoubles(t, TIFFTAG_GEOTIEPOINTS, count, values) && count >= 6) {
    if (!tmp.AllocTiePoints(static_cast<std::int32_t>(count / 6))) return kTiffNoMemory;
    std::memcpy(tmp.tiePoints, values, sizeof(double) * 6 * (count / 6));
  }
  if (GetDoubles(t, TIFFTAG_GEOPIXELSCALE, count, values) && count == 3) {
    std::memcpy(tmp.pixelScale, values, sizeof tmp.pixelScale);
    tmp.pixelScaleValid = 1;
  }
  // The model transformation is a 4 x 4 matrix: any other count of values
  // is a damaged tag, never a matrix with the rest taken as 0 (GDAL, too,
  // takes it only whole).
  bool transformationCut = false;
  if (GetDoubles(t, TIFFTAG_GEOTRANSMATRIX, count, values)) {
    transformationCut = count != 16;
    if (!transformationCut) {
      std::memcpy(tmp.modelTransformation, values, sizeof tmp.modelTransformation);
      tmp.modelTransformationValid = 1;
    }
  }
  // How the GeoTIFF data places pixels; a GeoKey directory that cannot be
  // read, or any GeoTIFF tag libtiff had to drop or that cannot be whole,
  // makes the whole GeoTIFF data untrustworthy (its tags are damaged), which
  // the document says rather than map with it or with none.
  if (transformationCut || GeoTagDropped(t)) {
    tmp.geoRasterType = kGeoKeysDamaged;
  } else if (tmp.tiePointCount > 0 || tmp.pixelScaleValid || tmp.modelTransformationValid) {
    std::uint32_t keyCount = 0;
    std::uint16_t* keyDirectory = nullptr;
    const bool hasKeys = TIFFGetField(t, TIFFTAG_GEOKEYDIRECTORY, &keyCount, &keyDirectory) != 0;
    GtifPtr keys(GTIFNewEx(t, SilentGeoKeyError, nullptr));
    if (!keys) {
      tmp.geoRasterType = hasKeys ? kGeoKeysDamaged : 0;
    } else {
      std::uint16_t rasterType = 0;
      if (GTIFKeyGet(keys.get(), GTRasterTypeGeoKey, &rasterType, 0, 1) == 1 &&
          (rasterType == RasterPixelIsArea || rasterType == RasterPixelIsPoint))
        tmp.geoRasterType = rasterType;
    }
  }
  if (orientation) *orientation = orient;
  image.MoveFrom(tmp);
  return kTiffOk;
}

// ---------------------------------------------------------------------------
// Writing

void SetGeoKeys(GTIF* keys, int rasterType) {
  GTIFKeySet(keys, GTModelTypeGeoKey, TYPE_SHORT, 1, ModelTypeProjected);
  GTIFKeySet(keys, GTRasterTypeGeoKey, TYPE_SHORT, 1,
             rasterType == RasterPixelIsPoint ? RasterPixelIsPoint : RasterPixelIsArea);
  GTIFKeySet(keys, GTCitationGeoKey, TYPE_ASCII, 0, "Tarvik Dataco GeoTIFF");
}

int WriteTiffImage(const std::string& fileName, const CRasterImage& img, int compression) {
  SilenceTiff();
  if (!img.pixels || img.width <= 0 || img.height <= 0) return 0;
  const int bits = img.bitsPerSample;
  if (bits < 1 || bits > 16) return 0;
  const int fileBits = bits == 1 ? 1 : bits <= 8 ? 8 : 16;
  if (fileBits != bits) return 0;  // the record only ever holds 1, 8 or 16 bits
  const int planes = img.planes;
  if (planes != 1 && planes != 3) return 0;
  if (planes == 3 && bits == 1) return 0;
  if (compression == 0) compression = COMPRESSION_NONE;
  if (!TIFFIsCODECConfigured(static_cast<std::uint16_t>(compression))) return 0;

  // libtiff writes the temporary file by its name; the atomic file puts it
  // in place once it is complete, so a failed save never leaves half a file.
  CAtomicFile out;
  if (!out.Open(fileName)) return 0;
  // Beyond 4 GB of pixels only BigTIFF can hold the offsets.
  const bool big = img.GetImageBytes() > 0xF0000000LL;
  TiffPtr tif(XTIFFOpen(out.TempPath().c_str(), big ? "w8" : "w"));
  if (!tif) return 0;
  TIFF* t = tif.get();
  GtifPtr keyHandle(GTIFNew(t));
  GTIF* keys = keyHandle.get();

  TIFFSetField(t, TIFFTAG_SUBFILETYPE, 0);
  TIFFSetField(t, TIFFTAG_IMAGEWIDTH, static_cast<std::uint32_t>(img.width));
  TIFFSetField(t, TIFFTAG_IMAGELENGTH, static_cast<std::uint32_t>(img.height));
  TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, static_cast<std::uint16_t>(fileBits));
  TIFFSetField(t, TIFFTAG_COMPRESSION, static_cast<std::uint16_t>(compression));
  TIFFSetField(t, TIFFTAG_MAKE, "Tarvik Dataco Corp.");
  TIFFSetField(t, TIFFTAG_ARTIST, "QZN for Windows");
  TIFFSetField(t, TIFFTAG_HOSTCOMPUTER, "PC/MS WINDOWS");
  TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, static_cast<std::uint16_t>(planes));
  // A resolution of 0 is "unknown": it is left out rather than written as a
  // zero that other programs would divide by.
  if (img.xResolution > 0) TIFFSetField(t, TIFFTAG_XRESOLUTION, img.xResolution);
  if (img.yResolution > 0) TIFFSetField(t, TIFFTAG_YRESOLUTION, img.yResolution);
  TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  // The record's own unit: none, inch or centimetre. 0 (not set) writes no
  // tag, so reading the file back gives 0 again.
  if (img.resolutionUnit >= RESUNIT_NONE && img.resolutionUnit <= RESUNIT_CENTIMETER)
    TIFFSetField(t, TIFFTAG_RESOLUTIONUNIT, static_cast<std::uint16_t>(img.resolutionUnit));

  bool georeferenced = false;
  if (img.tiePointCount > 0 && img.tiePoints) {
    TIFFSetField(t, TIFFTAG_GEOTIEPOINTS, static_cast<std::uint32_t>(img.tiePointCount * 6), img.tiePoints);
    if (img.pixelScaleValid) TIFFSetField(t, TIFFTAG_GEOPIXELSCALE, 3u, img.pixelScale);
    georeferenced = true;
  } else if (img.modelTransformationValid) {
    TIFFSetField(t, TIFFTAG_GEOTRANSMATRIX, 16u, img.modelTransformation);
    georeferenced = true;
  }
  if (georeferenced && keys) SetGeoKeys(keys, img.geoRasterType);

  // A bilevel image with a palette keeps its colours: it goes out as a
  // palette image, whose reader finds the ink from them again.
  const int grey = img.photometric == kPhotometricMinIsWhite ? PHOTOMETRIC_MINISWHITE : PHOTOMETRIC_MINISBLACK;
  int photometric;
  std::vector<std::uint16_t> map;
  if (planes == 3) {
    photometric = PHOTOMETRIC_RGB;
  } else if (img.HasPalette() && bits <= 8 &&
             (bits == 1 || img.photometric == kPhotometricPalette || img.photometric == kPhotometricSeparated)) {
    const int colors = 1 << bits;
    try {
      map.resize(3 * static_cast<std::size_t>(colors));
    } catch (const std::bad_alloc&) {
    }
    if (map.empty()) {
      photometric = bits == 1 ? grey : PHOTOMETRIC_MINISBLACK;
    } else {
      // v * 257 spreads the byte over 16 bits; its high byte is the byte.
      for (int i = 0; i < colors; ++i) {
        map[i] = static_cast<std::uint16_t>(img.red[i] * 257);
        map[colors + i] = static_cast<std::uint16_t>(img.green[i] * 257);
        map[2 * colors + i] = static_cast<std::uint16_t>(img.blue[i] * 257);
      }
      TIFFSetField(t, TIFFTAG_COLORMAP, map.data(), map.data() + colors, map.data() + 2 * colors);
      photometric = bits == 1 ? PHOTOMETRIC_PALETTE : img.photometric;
    }
  } else {
    photometric = grey;
  }
  TIFFSetField(t, TIFFTAG_PHOTOMETRIC, static_cast<std::uint16_t>(photometric));

  const std::int64_t scanline = TIFFScanlineSize64(t);
  if (scanline <= 0) return 0;
  TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, static_cast<std::uint32_t>(std::max<std::int64_t>(1, 16384 / scanline)));
  std::vector<BYTE> buf;
  try {
    buf.resize(static_cast<std::size_t>(scanline));
  } catch (const std::bad_alloc&) {
    return 0;
  }
  const std::int64_t rowBytes = img.GetRowBytes();
  const int sampleBytes = fileBits == 16 ? 2 : 1;
  for (int y = 0; y < img.height; ++y) {
    if (planes == 1) {
      std::memcpy(buf.data(), img.GetRow(y), static_cast<std::size_t>(rowBytes));
    } else {
      const BYTE* src[3] = {img.GetRow(y, 0), img.GetRow(y, 1), img.GetRow(y, 2)};
      BYTE* out = buf.data();
      if (sampleBytes == 1) {
        for (std::int64_t x = 0; x < img.width; ++x) {
          *out++ = src[0][x];
          *out++ = src[1][x];
          *out++ = src[2][x];
        }
      } else {
        for (std::int64_t x = 0; x < img.width; ++x)
          for (int p = 0; p < 3; ++p) {
            *out++ = src[p][2 * x];
            *out++ = src[p][2 * x + 1];
          }
      }
    }
    if (TIFFWriteScanline(t, buf.data(), static_cast<std::uint32_t>(y), 0) < 0) return 0;
  }
  if (keys && georeferenced) GTIFWriteKeys(keys);
  keyHandle.reset();
  // Closing writes the directory; only a file that closed cleanly replaces
  // the target.
  if (!TIFFFlush(t)) return 0;
  tif.reset();
  return out.Commit() ? 1 : 0;
}

}  // namespace qzn
