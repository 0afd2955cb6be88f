// Image file reading by type and the packed DIB pair (the BMP reader is in
// raster/bmpread.cpp).
#include "raster/imagefile.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <limits>
#include <memory>
#include <new>
#include <vector>

#include "platform/atomicfile.h"
#include "platform/host.h"
#include "platform/textfile.h"
#include "raster/bmpheader.h"
#include "raster/dib.h"
#include "raster/gifread.h"
#include "raster/jpegpng.h"
#include "raster/rasterimage.h"
#include "raster/rlcraw.h"
#include "raster/tiffio.h"
#include "resources/messages_common.h"
#include "resources/messages_raster.h"

namespace qzn {

// ---------------------------------------------------------------------------
// Shared helpers

std::int64_t StreamSize(std::FILE* f) {
  // The current position is remembered so it can be restored after measuring; if the seek to the
  // end fails, -1 comes back before the position is touched.
  const auto here = ftello(f);
  if (fseeko(f, 0, SEEK_END) != 0) return -1;
  const std::int64_t size = ftello(f);
  fseeko(f, here, SEEK_SET);
  return size;
}

// The readers' reasons reuse the TIFF reader's texts where one fits, so every format reports
// "cannot open", "no memory" and "unsupported" in the same words.
const char* const kReadNotThisFormat = res::text::kTiffErrorTexts[kTiffCannotOpen];
const char* const kReadNoMemory = res::text::kTiffErrorTexts[kTiffNoMemory];
const char* const kReadBadSize = res::text::kImageSizeInvalid;
const char* const kReadDamaged = res::text::kImageDataDamaged;
const char* const kReadCmyk = res::text::kCmykNotSupported;
const char* const kReadUnsupported = res::text::kTiffErrorTexts[kTiffBadPhotometric];

// The prefix names the format, the reason follows, and the bracketed detail is added only when the
// reader gave one.
std::string CImageReadProblem::Message(const char* format) const {
  std::string text = FormatC(res::text::kImageOpenPrefixFormat, format) + reason;
  if (!detail.empty()) text += " (" + detail + ")";
  return text;
}

std::string PixelSizeText(std::int64_t width, std::int64_t height) {
  return FormatC(res::text::kPixelSizeFormat, static_cast<long long>(width), static_cast<long long>(height));
}

std::string MissingFileMessage(const std::string& path) { return res::text::kFileMissing + path; }

// The luma weights are scaled by 1000 so the comparison is exact in integers. Example: colour 0 is
// (255,255,255), giving 255000, and colour 1 is (0,0,0), giving 0; 0 < 255000, so the result is
// kPhotometricMinIsWhite.
Photometric BilevelPhotometric(int r0, int g0, int b0, int r1, int g1, int b1) {
  const int luma0 = 299 * r0 + 587 * g0 + 114 * b0;
  const int luma1 = 299 * r1 + 587 * g1 + 114 * b1;
  return luma1 < luma0 ? kPhotometricMinIsWhite : kPhotometricMinIsBlack;
}

// Without a palette the photometric code is left as the reader set it.
void SetBilevelInkFromPalette(CRasterImage& image) {
  if (!image.HasPalette()) return;
  image.photometric =
      BilevelPhotometric(image.red[0], image.green[0], image.blue[0], image.red[1], image.green[1], image.blue[1]);
}

// Example: count 10 gives one full byte from in[0..7]; then x is 8, and in[8] and in[9] go to bits
// 7 and 6 of a second byte whose other bits stay zero.
void PackBits(const BYTE* in, std::int64_t count, BYTE* out) {
  std::int64_t x = 0;
  for (; x + 8 <= count; x += 8, in += 8) {
    *out++ = static_cast<BYTE>(((in[0] & 1) << 7) | ((in[1] & 1) << 6) | ((in[2] & 1) << 5) | ((in[3] & 1) << 4) |
                               ((in[4] & 1) << 3) | ((in[5] & 1) << 2) | ((in[6] & 1) << 1) | (in[7] & 1));
  }
  if (x < count) {
    BYTE b = 0;
    for (int i = 0; x < count; ++x, ++i) b |= static_cast<BYTE>((*in++ & 1) << (7 - i));
    *out = b;
  }
}

bool ImageGeometryFits(std::int64_t width, std::int64_t height, int planes, int bits) {
  constexpr std::int64_t kMax = std::numeric_limits<std::int32_t>::max();
  if (width < 1 || height < 1 || width > kMax || height > kMax) return false;
  if (planes < 1 || planes > 4 || bits < 1 || bits > 32) return false;
  // 1-bit rows pack eight pixels a byte; deeper samples take whole bytes each, so 12 bits take 2
  // bytes a pixel and width 10 at 1 bit takes 2 bytes.
  const std::int64_t rowBytes = bits == 1 ? (width + 7) / 8 : (bits + 7) / 8 * width;
  // The whole block must fit a size_t and a signed 64-bit offset.
  const std::int64_t limit = std::min<std::uint64_t>(std::numeric_limits<std::size_t>::max() / 2,
                                                     std::numeric_limits<std::int64_t>::max() / 2);
  // Dividing the limit instead of multiplying rowBytes x planes x height keeps the test itself
  // from overflowing.
  return rowBytes <= limit / planes / height;
}

// ---------------------------------------------------------------------------
// Type detection

int GetImageFileType(const std::string& path) {
  CFilePtr f(std::fopen(path.c_str(), "rb"));
  if (!f) return kImageTypeUnknown;
  // 150 bytes reach the "DICM" mark at offsets 128 to 131; a file shorter than 150 bytes is never
  // taken as DICOM.
  BYTE head[150] = {};
  const std::size_t n = std::fread(head, 1, sizeof head, f.get());
  // The n >= len test keeps a short file from matching bytes that were never read, which are zero
  // here.
  auto starts = [&](const char* s, std::size_t len) { return n >= len && std::memcmp(head, s, len) == 0; };
  if (starts("BM", 2)) return kImageTypeBmp;
  if (starts("FI", 2)) return kImageTypeRaw;
  if (starts("GIF8", 4)) return kImageTypeGif;
  if (starts("II", 2) || starts("MM", 2)) return kImageTypeTiff;
  if (starts("STACK", 5)) return kImageTypeStack;
  if (starts("\xFF\xD8", 2)) return kImageTypeJpeg;
  if (starts("\x89PNG", 4)) return kImageTypePng;
  if (n == sizeof head && std::memcmp(head + 128, "DICM", 4) == 0) return kImageTypeDicom;
  return kImageTypeUnknown;
}

bool HasFileExtension(const std::string& path, const char* ext) {
  // Only the last component of the path is the file's own name; Windows
  // separators count too, for names that came from Windows files.
  const std::size_t slash = path.find_last_of("/\\");
  // Only the text after the last '/' or '\' is searched, so a dot in a directory name is ignored.
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  const std::size_t dot = name.rfind('.');
  // A name whose only dot is its first character, such as ".rlc", has no extension.
  if (dot == std::string::npos || dot == 0) return false;
  const std::size_t len = std::strlen(ext);
  // The extension's length, dot included, must equal ext's: for "scan.rlc" the dot is at 4 and the
  // size is 8, and 8 - 4 = 4 = strlen(".RLC").
  if (name.size() - dot != len) return false;
  for (std::size_t i = 0; i < len; ++i)
    if (std::toupper(static_cast<unsigned char>(name[dot + i])) != std::toupper(static_cast<unsigned char>(ext[i])))
      return false;
  return true;
}

// ---------------------------------------------------------------------------
// Dispatch

namespace {

bool FileExists(const std::string& path) {
  std::error_code ec;
  return std::filesystem::is_regular_file(path, ec);
}

const char* BmpErrorText(int code) {
  if (code == -1) return res::text::kBmpReadError;
  if (code == -2) return res::text::kErrorNoMemoryComma;
  return res::text::kBmpInvalid;
}

}  // namespace

int ReadImageByType(const std::string& fileName, CRasterImage& image, CImageReadOutcome& outcome, ImageReadPart part) {
  // The outcome is reset so that nothing from a previous call is carried over.
  outcome = CImageReadOutcome();
  // A missing file is reported before any reader runs, and the message names the path.
  if (!FileExists(fileName)) {
    outcome.missing = true;
    outcome.message = MissingFileMessage(fileName);
    return 0;
  }
  CImageReadProblem problem;
  // A message is built only when the reader gave a reason; an empty reason means the reader has
  // shown its own message. Any nonzero result becomes 1.
  auto result = [&](int ok, const char* format) {
    if (!ok && !problem.reason.empty()) outcome.message = problem.Message(format);
    return ok ? 1 : 0;
  };
  // RLC files have no signature, so they are recognised by extension before the content is
  // sniffed.
  if (HasFileExtension(fileName, ".RLC")) {
    outcome.type = kImageTypeRlc;
    return result(ReadRlcImage(fileName, image, &problem, part), "RLC");
  }
  outcome.type = GetImageFileType(fileName);
  switch (outcome.type) {
    case kImageTypeTiff: {
      // The TIFF reader returns 0 on success and an error code otherwise.
      const int code = ReadTiffImage(fileName, image, &outcome.orientation, &problem.detail, part);
      if (code == 0) return 1;
      // A compression no decoder here takes, and samples not read: the
      // reader's text says what they are.
      if (code == kTiffNoCodec || code == kTiffBadBits)
        problem.reason.swap(problem.detail);
      else
        problem.reason = TiffErrorText(code);
      return result(0, "TIFF");
    }
    case kImageTypeBmp: {
      // The BMP reader returns a positive value on success and a negative code otherwise, which
      // BmpErrorText turns into text.
      const int r = ReadBmpIntoImage(fileName, image, part);
      if (r > 0) return 1;
      outcome.message = BmpErrorText(r);
      return 0;
    }
    // The raw reader gives no problem record, so its failure leaves the message empty.
    case kImageTypeRaw: return ReadRawImage(fileName, image, part) ? 1 : 0;
    case kImageTypeJpeg: return result(ReadJpegFile(fileName, image, &problem, part), "JPEG");
    case kImageTypeGif: return result(ReadGIF(fileName, image, &problem, part) > 0, "GIF");
    case kImageTypePng: return result(ReadPngFile(fileName, image, &problem, part), "PNG");
    // DICOM and STACK files are recognised by GetImageFileType but have no reader here, so they
    // end with the unknown-format message.
    default: outcome.message = res::text::kUnknownFileFormat; return 0;
  }
}

int ReadImageFile(const std::string& fileName, CRasterImage& image) {
  CImageReadOutcome outcome;
  if (ReadImageByType(fileName, image, outcome)) return 1;
  // An empty message means the reader has already told the user.
  if (!outcome.message.empty()) AfxMessageBox(outcome.message);
  return 0;
}

// ---------------------------------------------------------------------------
// Packed DIBs

HDIB AllocDib(std::size_t bytes) {
  // The nothrow new and the bad_alloc catch turn both allocation failures into a null result
  // instead of an exception.
  auto dib = std::unique_ptr<CDib>(new (std::nothrow) CDib);
  if (!dib) return nullptr;
  try {
    dib->data.assign(bytes, 0);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
  // Ownership passes to the caller, who frees the block with FreeDib.
  return dib.release();
}

void FreeDib(HDIB dib) { delete dib; }

namespace {

// Restores the arrow cursor on every way out.
struct WaitCursor {
  WaitCursor() { Host().BeginWait(); }
  ~WaitCursor() { Host().EndWait(); }
};

}  // namespace

HDIB LoadBmpAsDib(const std::string& fileName) {
  // The wait cursor ends on every return below, failures included.
  WaitCursor wait;
  CFilePtr file(std::fopen(fileName.c_str(), "rb"));
  if (!file) {
    // Only a failure to open the file shows a message; every later failure returns null silently.
    ShowDibError(19);
    return nullptr;
  }
  std::FILE* f = file.get();
  const std::int64_t fileSize = StreamSize(f);
  BYTE fh[14];
  BYTE sizeField[4];
  if (std::fread(fh, 1, 14, f) != 14 || ReadLe16(fh) != kBmpMagic) return nullptr;
  if (std::fread(sizeField, 1, 4, f) != 4) return nullptr;
  // The info header's first four bytes give its own size, so they are read first to learn how much
  // more to read.
  const std::uint32_t headerSize = ReadLe32(sizeField);
  if (headerSize < kDibInfoHeaderSize || headerSize > kBmpMaxHeaderSize) return nullptr;
  std::vector<BYTE> header(headerSize);
  // The size field already read becomes the start of the header copy.
  std::memcpy(header.data(), sizeField, 4);
  if (std::fread(header.data() + 4, 1, headerSize - 4, f) != headerSize - 4) return nullptr;
  BmpInfo info;
  info.Parse(header.data());
  // A negative height, meaning top-down rows, is accepted; a zero height is not.
  if (info.width <= 0 || info.height == 0 || info.bitCount == 0 || info.bitCount > 32) return nullptr;

  const std::int64_t entries = info.bitCount == 24 ? 0 : info.TableEntries();
  // Rows x height of a hostile header can be beyond 64 bits; no file holds that.
  std::int64_t imageSize = info.sizeImage;
  // A zero biSizeImage is computed as stored row bytes x |height|; a product beyond 64 bits
  // refuses the file.
  if (!info.sizeImage && __builtin_mul_overflow(info.StoredRowBytes(), info.AbsHeight(), &imageSize)) return nullptr;
  const std::int64_t tableBytes = 4 * entries;
  const std::int64_t dataOffset = ReadLe32(fh + 10);
  const std::int64_t tableStart = 14 + static_cast<std::int64_t>(headerSize);
  // A zero data offset in the file header means the pixels follow the colour table directly.
  const std::int64_t dataStart = dataOffset ? dataOffset : tableStart + tableBytes;
  // Every claimed size is checked against the real file length before the block is allocated, so a
  // header cannot ask for more memory than the file could fill.
  if (fileSize < 0 || tableStart + tableBytes > fileSize || dataStart + imageSize > fileSize) return nullptr;

  // The block is the info header, then the table, then the pixels, without the 14-byte file
  // header.
  HDIB dib = AllocDib(static_cast<std::size_t>(headerSize + tableBytes + imageSize));
  if (!dib) return nullptr;
  std::unique_ptr<CDib> guard(dib);
  BYTE* p = dib->data.data();
  std::memcpy(p, header.data(), headerSize);
  // The block says what it holds: the table entries and the data size.
  WriteLe32(p + 20, static_cast<std::uint32_t>(imageSize));
  if (info.bitCount <= 8) WriteLe32(p + 32, static_cast<std::uint32_t>(entries));
  if (tableBytes &&
      std::fread(p + headerSize, 1, static_cast<std::size_t>(tableBytes), f) != static_cast<std::size_t>(tableBytes))
    return nullptr;
  // Seeking to dataStart skips any gap the file leaves between the colour table and the pixels.
  if (fseeko(f, dataStart, SEEK_SET) != 0) return nullptr;
  if (std::fread(p + headerSize + tableBytes, 1, static_cast<std::size_t>(imageSize), f) !=
      static_cast<std::size_t>(imageSize))
    return nullptr;
  return guard.release();
}

HDIB MakeRgbDib(int width, int height, const BYTE* rgb) {
  if (width <= 0 || height <= 0 || !rgb) return nullptr;
  return BitmapToDibHandle(CDeviceBitmap{width, height, 1, 24, rgb}, nullptr);
}

int SaveDibAsBmp(HDIB dib, const std::string& fileName) {
  // Each failure both shows its DIB error and returns the code.
  auto fail = [](int code) {
    ShowDibError(code);
    return code;
  };
  if (!dib) return fail(20);
  BYTE* p = dib->data.data();
  const std::int64_t blockSize = static_cast<std::int64_t>(dib->data.size());
  // Only blocks that begin with a 40-byte info header are accepted.
  if (blockSize < kDibInfoHeaderSize || ReadLe32(p) != kDibInfoHeaderSize) return fail(21);
  BmpInfo info;
  info.Parse(p);
  if (info.width <= 0 || info.height == 0 || info.bitCount == 0 || info.bitCount > 32) return fail(21);
  const std::int64_t tableBytes = 4 * (info.bitCount == 24 ? 0 : info.TableEntries());
  std::int64_t dataSize;
  // The size of RLE data cannot be derived from the geometry, so the header's own value is used.
  if (info.compression == kBmpRle8 || info.compression == kBmpRle4) {
    dataSize = info.sizeImage;
  } else {
    if (__builtin_mul_overflow(info.StoredRowBytes(), info.AbsHeight(), &dataSize) ||
        dataSize > std::numeric_limits<std::uint32_t>::max())
      return fail(21);
    // The computed size is written back into the caller's block, so the saved header states the
    // true data size.
    WriteLe32(p + 20, static_cast<std::uint32_t>(dataSize));
  }
  const std::int64_t body = kDibInfoHeaderSize + tableBytes + dataSize;
  const std::int64_t total = 14 + body;
  // The sizes the header claims must fit inside the block, and the file's total length must fit
  // its 32-bit size field.
  if (body > blockSize || total > std::numeric_limits<std::uint32_t>::max()) return fail(21);

  BYTE fh[14] = {};
  WriteLe16(fh, kBmpMagic);
  WriteLe32(fh + 2, static_cast<std::uint32_t>(total));
  // Pixels start after the file header, the info header and the colour table.
  WriteLe32(fh + 10, static_cast<std::uint32_t>(kBmpFileHeaderSize + kDibInfoHeaderSize + tableBytes));
  CAtomicFile out;
  if (!out.Open(fileName)) return fail(4);
  // Any failed open, write or commit gives error 4.
  if (!out.Write(fh, sizeof fh) || !out.Write(p, static_cast<std::size_t>(body)) || !out.Commit()) return fail(4);
  return 0;
}

const char* DibErrorText(int code) {
  // A code outside the table gets the single text for unknown errors.
  if (code < 0 || code >= static_cast<int>(std::size(res::text::kDibErrorTexts))) return res::text::kDibErrorUnknown;
  return res::text::kDibErrorTexts[code];
}

void ShowDibError(int code) { AfxMessageBox(DibErrorText(code), MB_OK | MB_ICONERROR); }

}  // namespace qzn
