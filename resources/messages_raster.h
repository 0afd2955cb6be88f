// Texts of the raster images: the image file readers and writers, depth
// conversion, resampling, fills, the mosaic and colour composition. See
// messages_common.h for the conventions.
#pragma once

namespace qzn::res::text {

// TIFF reader result codes 0 to 7; any other code reads kTiffReadError.
inline constexpr const char* const kTiffErrorTexts[] = {
    "成功。",
    "文件不存在或格式无效。",
    "没有足够的内存。添加更多的内存或增大交换文件的尺寸。",
    "缺少键 TIFF 标题参数。",
    "不支持像素位, 不是 1, 4 或 8",
    "不支持每像素取样, 不是 1 或 3",
    "不支持的图像类型。",
    "缺少彩色地图。",
};
inline constexpr const char kTiffReadError[] = "读取 TIFF 文件出错。";
// TIFF reader codes 9 and 10, which other readers give as reasons too.
inline constexpr const char kImageSizeInvalid[] = "图像尺寸无效。";
inline constexpr const char kCmykNotSupported[] = "不支持 CMYK 彩色图像。";

// Why an image file was refused: the prefix with the kind of file ("TIFF",
// "JPEG", "PNG", "GIF", "RLC"), a reason (the TIFF reader's texts where one
// fits, or kImageDataDamaged), then what exactly in brackets.
inline constexpr const char kImageOpenPrefixFormat[] = "打开 %s 文件: ";
inline constexpr const char kImageDataDamaged[] = "图像数据已损坏。";
inline constexpr const char kPixelSizeFormat[] = "%lld x %lld 像素";
inline constexpr const char kSamplesPerPixelFormat[] = "每像素 %d 个取样";
inline constexpr const char kTileSizeFormat[] = "图块 %lu x %lu 像素";
// A PackBits run of a tile that runs on past the end of its row: the tile
// and its row (both counted from 0, as libtiff counts them).
inline constexpr const char kPackBitsRunAcrossRowFormat[] = "PackBits 游程越过图块 %lu 第 %lld 行的行尾";
// A TIFF compression no decoder here takes: its name and number, or the
// number alone when it has no name.
inline constexpr const char kTiffCompressionNotSupportedFormat[] = "不支持 %s 压缩 (压缩方式 %u)。";
inline constexpr const char kTiffCompressionNumberNotSupportedFormat[] = "不支持压缩方式 %u。";
// TIFF samples the reader does not take (code 4), named for what they are:
// their bits, signed or floating or complex numbers, a SampleFormat value
// TIFF does not define (the value), a palette of 16-bit indices, and 1- or
// 4-bit samples more than one a pixel (RGB: the bits; others: the bits and
// the samples a pixel).
inline constexpr const char kTiffSampleBitsFormat[] = "不支持每个取样 %u 位的图像, 只读取 1, 4, 8 或 16 位。";
inline constexpr const char kTiffSignedSamplesFormat[] = "不支持有符号整数取样 (每个取样 %u 位)。";
inline constexpr const char kTiffFloatSamplesFormat[] = "不支持浮点数取样 (每个取样 %u 位)。";
inline constexpr const char kTiffComplexSamplesFormat[] = "不支持复数取样 (每个取样 %u 位)。";
inline constexpr const char kTiffSampleFormatFormat[] =
    "取样格式无效: SampleFormat 标签的值为 %llu, TIFF 只定义了 1 到 6。";
inline constexpr const char kTiffPalette16[] = "不支持 16 位调色板图像。";
inline constexpr const char kTiffFewBitsRgbFormat[] =
    "不支持每个取样 %u 位的 RGB 图像, RGB 图像只读取每个取样 8 或 16 位。";
inline constexpr const char kTiffFewBitsSamplesFormat[] =
    "不支持每个取样 %u 位、每像素 %u 个取样的图像, 每个取样 1 或 4 位的图像只读取每像素 1 个取样。";
// A strip or tile whose data cannot hold its pixels: the piece's kind and
// number (from 0, as libtiff counts them), the bytes of data the file holds
// for it and the bytes of pixels it declares.
inline constexpr const char kPieceDataTooShortFormat[] = "%s %lu 的数据只有 %llu 字节, 容不下它的 %llu 字节像素";
inline constexpr const char kStripWord[] = "条带";
inline constexpr const char kTileWord[] = "图块";
// A tile of which the decoder gave fewer bytes than the tile holds.
inline constexpr const char kTileShortFormat[] = "图块 %lu 只解出 %lld 字节, 应有 %lld 字节";
// A JPEG whose file is too short for the blocks its size needs: the size,
// the bytes its blocks need at the least and the bytes of the file.
inline constexpr const char kJpegDataTooShortFormat[] = "%s至少需要 %llu 字节数据, 文件只有 %llu 字节";
// A PNG chunk that declares more bytes than the file holds after its
// header: its name, the bytes it declares and the bytes of data left.
inline constexpr const char kPngChunkTooLongFormat[] = "数据块 %s 声明 %lld 字节, 文件在它之后只有 %lld 字节";
// A missing file, said before any reader is tried; then the path.
inline constexpr const char kFileMissing[] = "文件不存在: ";

// DIB error codes 0 to 21; any other code reads kDibErrorUnknown.
inline constexpr const char* const kDibErrorTexts[] = {
    "非 Windows DIB 文件!",
    "不能分配内存!",
    "读取文件出错!",
    "关闭内存出错!",
    "打开文件出错!",
    "创建调色板出错!",
    "获取一个 DC 出错!",
    "由位图创建图案出错",
    "StretchBlt() 失败!",
    "StretchDIBits() 失败!",
    "SetDIBitsToDevice() 失败!",
    "打印机: StartDoc 失败!",
    "打印机: GetModuleHandle() 不能找到d GDI!",
    "打印机: 设置中止进程失败!",
    "打印机: 开始页失败!",
    "打印机: NEWFRAME 失败!",
    "打印机: 结束页失败!",
    "打印机: EndDoc 失败!",
    "SetDIBits() 失败!",
    "文件没有找到!",
    "无效的句柄",
    "在请求 DIB 功能上的普通错误",
};
inline constexpr const char kDibErrorUnknown[] = "不明确的错误!";

// Readers
inline constexpr const char kCannotOpenImageFile[] = "不能打开文件";
inline constexpr const char kColourMapNoMemory[] = "没有足够的内存用于彩色地图。";
inline constexpr const char kCannotOpenImageForReading[] = "错误: 不能打开图像以读取。";
inline constexpr const char kImageSizeMismatch[] = "读取图像失败: 文件大小和图像大小不相匹配。";

// Pixel operations
inline constexpr const char kUnsupportedImageMemory[] = "不支持的图像内存。";
inline constexpr const char kFillAreaNoMemory[] = "填充区域错误: 内存不足。";
inline constexpr const char kConvertNoMemory[] = "转换错误: 内存不足。";
inline constexpr const char kImageSizeNoMemory[] = "图像大小错误: 内存不足。";
inline constexpr const char kNoSpaceForOperation[] = "没有足够的空间执行这个操作。";

// Colour composition from three sources
inline constexpr const char* const kColourSourceReadErrors[] = {
    "读取红色源象出错。",
    "读取绿色源象出错。",
    "读取蓝色源象出错。",
};
inline constexpr const char kImageTypeMismatch[] = "错误: 图像类型不匹配。";
inline constexpr const char kNoImageSource[] = "错误, 没有图像源可用。";
inline constexpr const char kMergeNoMemory[] = "合并: 内存不足。";

// Mosaic: a step that could not take a tile, named with the tile's file
// and its depth; overlap fractions that are no numbers.
inline constexpr const char kMosaicPasteFailedFormat[] = "镶嵌: 不能把图像 %s 粘贴到镶嵌图中 (%d 位图像)。";
inline constexpr const char kMosaicResampleFailedFormat[] = "镶嵌: 不能把图像 %s 重新取样为 %d x %d 像素 (%d 位图像)。";
inline constexpr const char kMosaicSeamFailedFormat[] = "镶嵌: 不能平滑图像 %s 的接缝 (%d 位图像)。";
inline constexpr const char kMosaicOverlapNotNumber[] = "镶嵌: 叠加的左、上百分比不是有效的数字。";
// Palette tiles whose colours together do not fit one palette of 256: the
// tile that brought the colour too many, or the ground that no tile covers.
inline constexpr const char kMosaicTooManyColoursFormat[] =
    "镶嵌: 加上图像 %s 的颜色，各图像的颜色合起来超过 256 种，一幅调色板图像容纳不下。";
inline constexpr const char kMosaicNoColourForGround[] =
    "镶嵌: 各图像的颜色合起来已有 256 种，镶嵌图中没有图像覆盖的空白处再无颜色可用，一幅调色板图像容纳不下。";

}  // namespace qzn::res::text
