// TIFF and GeoTIFF files through libtiff and libgeotiff.
//
// Reading takes 1-, 4- and 8-bit images, 16-bit unsigned grey and 16-bit
// unsigned RGB (held at 8 bits a sample) in strips or tiles, contiguous or
// planar, any compression libtiff decodes (JPEG-compressed YCbCr comes out
// as RGB), with the GeoTIFF tie points, pixel scale and model
// transformation.
// Writing makes a single-image TIFF with the record's georeference.
#pragma once

#include <string>

#include "raster/rasterimage.h"

typedef struct gtiff GTIF;  // libgeotiff's handle

namespace qzn {

// Reader result codes.
enum : int {
  kTiffOk = 0,
  kTiffCannotOpen = 1,
  kTiffNoMemory = 2,
  kTiffMissingSize = 3,
  kTiffBadBits = 4,  // samples not read: their bits, signed or floating samples, a 16-bit palette
  kTiffBadSamples = 5,
  kTiffBadPhotometric = 6,
  kTiffNoColorMap = 7,
  kTiffReadError = 8,           // damaged or truncated pixel data
  kTiffBadSize = 9,             // sizes no image of this file can have
  kTiffCmyk = 10,               // print colour (CMYK), which is not read
  kTiffNoCodec = 11,            // a compression no decoder here takes
  kTiffUnsupportedCoding = 12,  // data coded in a way the decoder does not read (12-bit or lossless JPEG)
};

// Reads the first image of the file. 0 on success, else a code above; the
// record is changed only on success. orientation (may be null) receives the
// Orientation tag, 1 when absent. problem (may be null) receives, on
// failure, what exactly was wrong when there is more to say than the code's
// text: the decoder's own report of damaged data, or the sizes refused; for
// kTiffNoCodec and kTiffBadBits the whole reason, naming the compression or
// what the samples are. With ImageReadPart::header the record gets the
// header and colour map alone, once every check made before the pixels'
// memory is taken has passed (the data against the layout, the codec asked
// for the layout); no strip or tile is read into the record.
int ReadTiffImage(const std::string& fileName, CRasterImage& image, int* orientation, std::string* problem = nullptr,
                  ImageReadPart part = ImageReadPart::whole);

// The user's text for a reader code.
const char* TiffErrorText(int code);

// Writes the record; compression is a TIFF compression code, 0 meaning none.
// 1 written, 0 failed (the target is then left as it was: the file is
// written beside it and renamed over it only when complete).
int WriteTiffImage(const std::string& fileName, const CRasterImage& image, int compression);

// The GeoKeys written with a georeference: projected model, the raster type
// (pixel is point for 2, else pixel is area, as the record's geoRasterType
// says) and the citation "Tarvik Dataco GeoTIFF".
void SetGeoKeys(GTIF* keys, int rasterType = 1);

}  // namespace qzn
