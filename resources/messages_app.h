// Texts of the application: the workspace document, the project file, the
// image and vector commands, vectorising, OCR, the batch run and the command
// line. See messages_common.h for the conventions.
#pragma once

namespace qzn::res::text {

// ---- opening and saving -------------------------------------------------------
// The image files the open dialogs offer.
inline constexpr const char kImageFileFilter[] =
    "图像文件|*.tif;*.bmp;*.hdr;*.gif;*.jpg;*.rlc;*.png|TIFF 文件 (*.tif)|*.tif|BMP 文件 (*.bmp)|*.bmp|"
    "JPEG 文件 (*.jpg)|*.jpg|GIF 文件 (*.gif)|*.gif|RLC 文件 (*.rlc)|*.rlc|PNG 文件 (*.png)|*.png|"
    "Raw 图像 (*.hdr)|*.hdr|所有文件 (*.*)|*.*||";
inline constexpr const char kProjectFileFilter[] = "方案文件 (*.prj) |*.prj||";
inline constexpr const char kTiffFileFilter[] = "TIFF 文件 (*.tif) |*.tif||";
inline constexpr const char kAskFixOrientation[] = "图像没有使用左顶点作为原点, 你要调节吗?";
// What a run without a window did where the window asks kAskFixOrientation.
inline constexpr const char kOrientationFixed[] = "图像没有使用左顶点作为原点, 已调节。";
inline constexpr const char kImageFileReadError[] = "读取图像文件出错。";
inline constexpr const char kProjectReadError[] = "读取方案文件出错。";
inline constexpr const char kImageReadError[] = "读取图像出错。";
// ---- importing points ------------------------------------------------------------
inline constexpr const char kAskRemovePoints[] = "移除现有的点吗?";
inline constexpr const char kPointFileReadError[] = "读取点文件出错。";

// The command line does not convert a scan whose georeference was refused.
inline constexpr const char kGeoreferenceRefusedNotConverted[] = "空间参照无效, 没有转换。";
// Side files: the question, then the file's name.
inline constexpr const char kAskControlPointFile[] = "你要为空间参照打开控制点文件吗? ";
inline constexpr const char kAskWorldFile[] = "你要为空间参照打开 world 文件吗? ";
inline constexpr const char kAskTabFile[] = "你要为空间参照打开 tab 文件吗? ";
// What a run without a window did in place of those questions, then the
// file's name.
inline constexpr const char kUsedControlPointFile[] = "使用控制点文件作为空间参照: ";
inline constexpr const char kUsedWorldFile[] = "使用 world 文件作为空间参照: ";
inline constexpr const char kUsedTabFile[] = "使用 tab 文件作为空间参照: ";
inline constexpr const char kAskSaveData[] = "保存修改后的数据吗?";
inline constexpr const char kAskSaveImage[] = "图像已经修改，保存吗?";
// Before a project is saved whose image has no file (a mosaic, a composite,
// a scan) or whose file is gone.
inline constexpr const char kAskSaveImageForProject[] =
    "图像还没有保存为文件。方案只记录图像文件的路径, 不保存图像本身。\n先保存图像吗?";
// The image a project names is not found and none was chosen: its path.
inline constexpr const char kProjectImageMissingFormat[] = "找不到方案的图像文件:\n%s\n只打开了方案中的矢量数据。";
// Said before the user is asked where the image a project names is.
inline constexpr const char kProjectImageAskFormat[] =
    "找不到方案的图像文件:\n%s\n请在随后的对话框中找到这个图像文件; 单击“取消”只打开方案中的矢量数据。";
inline constexpr const char kSaveImageError[] = "保存图像出错。";
inline constexpr const char kJpegOnlyGreyOrRgb[] = "只有灰度和 24 位 RGB 图像可以保存为 JPEG。";
inline constexpr const char kJpegSaveError[] = "保存图像为 JPEG 格式时出错。";
inline constexpr const char kPngSaveError[] = "保存图像为 PNG 格式时出错。";
inline constexpr const char kAskSaveGeoTiff[] = "保存图像为 GeoTIFF?";
inline constexpr const char kSaveFileError[] = "保存文件出错";

// ---- the project file --------------------------------------------------------------
inline constexpr const char kOldProjectVersion[] = "这是一个旧版本的文件。一些数据可能不能载入。";
inline constexpr const char kCannotSaveProject[] = "不能保存方案。";
inline constexpr const char kCannotOpenProject[] = "不能打开方案。";
inline constexpr const char kInvalidProjectFile[] = "错误: 无效的方案文件。";
inline constexpr const char kCannotReadProjectFile[] = "错误: 不能读取方案文件。";
inline constexpr const char kInvalidProjectExtent[] = "错误: 方案的工作区范围无效。";
// The file's version, then the oldest and the newest version read.
inline constexpr const char kUnknownProjectVersionFormat[] =
    "错误: 无效的方案文件。版本号 %d 不是本程序能读取的版本 (%d 到 %d)。";
// The file's version, then the bytes left after its last item.
inline constexpr const char kProjectBytesLeftFormat[] =
    "错误: 无效的方案文件。按版本 %d 读完全部内容后还剩 %llu 个字节。";
// Where the reading of a damaged project stopped: the version (when it was
// read), the item being read (kProjectItem...), the byte it stopped at, and
// what was wrong there (kProjectFault...).
inline constexpr const char kProjectItemFaultFormat[] = "错误: 无效的方案文件。按版本 %d 读取%s时, 在第 %llu 个字节处%s。";
inline constexpr const char kProjectHeadFaultFormat[] = "错误: 无效的方案文件。读取%s时, 在第 %llu 个字节处%s。";
inline constexpr const char kProjectItemHead[] = "文件头";
inline constexpr const char kProjectItemDisplay[] = "显示颜色";
inline constexpr const char kProjectItemLines[] = "线";
inline constexpr const char kProjectItemPoints[] = "点";
inline constexpr const char kProjectItemControlPoints[] = "控制点";
inline constexpr const char kProjectItemTextBlocks[] = "文本块";
inline constexpr const char kProjectItemCrossMarks[] = "交叉标记";
inline constexpr const char kProjectItemCharacters[] = "字符识别的字符样本";
inline constexpr const char kProjectItemNotes[] = "注释";
inline constexpr const char kProjectItemWorldFile[] = "世界文件参数";
inline constexpr const char kProjectItemHiddenLines[] = "隐藏图层上的线";
inline constexpr const char kProjectItemHiddenPoints[] = "隐藏图层上的点";
inline constexpr const char kProjectItemHiddenNotes[] = "隐藏图层上的注释";
inline constexpr const char kProjectItemLayers[] = "图层";
inline constexpr const char kProjectItemIdColours[] = "按 ID 显示的颜色表";
inline constexpr const char kProjectItemLineTool[] = "画线工具的设置";
inline constexpr const char kProjectItemDecimalIds[] = "小数 ID 设置";
inline constexpr const char kProjectItemColourClasses[] = "颜色类";
inline constexpr const char kProjectItemPlacements[] = "注释的对齐方式";
inline constexpr const char kProjectFaultEnd[] = "文件已经结束, 数据没有读完";
inline constexpr const char kProjectFaultCount[] = "遇到不可能的数目、长度或数值";
inline constexpr const char kProjectFaultClass[] = "遇到类型不对或未知的对象";
inline constexpr const char kProjectFaultIndex[] = "遇到无效的对象引用";
inline constexpr const char kProjectFaultSchema[] = "遇到格式版本不符的对象";
inline constexpr const char kProjectFaultData[] = "遇到无效的数据";
// After a refusal: the version whose layout the file's bytes do fit, and
// the version the file gives.
inline constexpr const char kProjectFitsVersionFormat[] =
    "\n文件的内容符合版本 %d 的格式, 而文件写的版本号是 %d: 版本号与内容不符。";
// A version-2 file whose bytes after its head fit a later version: the bytes
// after item 7, that version.
inline constexpr const char kProjectOldVersionMismatchFormat[] =
    "错误: 无效的方案文件。版本号是 2, 但文件头之后的 %llu 个字节符合版本 %d 的格式: 版本号与内容不符。";
// A number or size no project can hold, said when reading ("%s": the
// kUnstorable... text) and when saving (then the project is not written).
inline constexpr const char kProjectUnholdableFormat[] = "错误: 无效的方案文件。%s。";
inline constexpr const char kProjectNotSavedFormat[] = "不能保存方案: %s, 方案文件不能保存它。原来的文件没有改变。";
// "%lld" a line's or point's place in its list (from 1), "%s" numbers as
// printed ("nan", "inf" for what is not a number).
inline constexpr const char kUnstorableExtentFormat[] = "工作区范围 (%d, %d, %d, %d) 的宽或高超出了整数范围";
inline constexpr const char kUnstorableFactor[] = "方案的系数不是有限的数";
inline constexpr const char kUnstorableLineVertexFormat[] = "%s第 %lld 条线 (ID %s) 的第 %lld 个顶点 (%s, %s) 不是有限的数";
inline constexpr const char kUnstorableLineIdFormat[] = "%s第 %lld 条线的 ID %s 不是有限的数";
inline constexpr const char kUnstorableLineListFormat[] = "%s新线的 ID %s 或 ID 增量 %s 不是有限的数";
inline constexpr const char kUnstorableLineWidthFormat[] = "%s新线的线宽 %d 超过 4095 像素";
inline constexpr const char kUnstorablePointFormat[] = "%s第 %lld 个点 (%s, %s, 值 %s) 的坐标或值不是有限的数";
inline constexpr const char kUnstorablePointListFormat[] = "%s新点的 ID %s 或 ID 增量 %s 不是有限的数";
inline constexpr const char kUnstorableLayerWidthFormat[] = "图层 “%s” 的线宽 %d 不在 1 到 4095 像素之间";
inline constexpr const char kUnstorableColourClassFormat[] = "第 %lld 个颜色类的统计值不是有限的数";
// Put before the texts above for the sets of hidden layers; nothing for the
// shown ones.
inline constexpr const char kUnstorableHiddenPrefix[] = "隐藏图层上的";

// ---- image commands -------------------------------------------------------------------
inline constexpr const char kNoSpaceToConvert[] = "没有足够的空间进行转换。";
inline constexpr const char kSmoothError[] = "平滑图像出错，处理失败。";
inline constexpr const char kEdgeDetectError[] = "边缘检测出错，处理失败。";
inline constexpr const char kEdgeError[] = "边缘处理出错，处理失败。";
inline constexpr const char kNegateError[] = "图像反向出错，处理失败。";
inline constexpr const char kNoSpaceToRotate[] = "内有足够的空间旋转。";
inline constexpr const char kTooFewControlPoints[] = "没有足够的控制点，请添加。";
inline constexpr const char kWarpError[] = "图像变形出错。";

// ---- vector commands, the vector report and OCR ---------------------------------------
inline constexpr const char kAskRemoveTextBlocks[] = "移除现有的文本块吗?";
inline constexpr const char kNoOcrSettings[] = "没有可用的 OCR 属性设置，现在开始 OCR 训练或者从一个 OCR 文件载入。";
inline constexpr const char kNoTextBlocks[] = "没有检测到文本块，请先探测或编辑文本块。";
inline constexpr const char kOcrNeedsTraining[] = "图像需要进行 OCR 训练。";
inline constexpr const char kOcrFileReadError[] = "读取 OCR 文件错误。";
inline constexpr const char kOcrFileInvalid[] = "无效的 OCR 文件。";
inline constexpr const char kOcrFileNoMemory[] = "内存不足, 读取 OCR 文件。";
inline constexpr const char kOcrFileSaveError[] = "保存 OCR 文件错误。";
// The columns of the vector report; the last three only with map coordinates.
inline constexpr const char* const kVectorReportHeadings[] = {
    "No.", "ID", "图层", "中心点(X,Y)", "长度", "多边形", "面积", "Center'", "Length'", "Area'",
};

// ---- vectorising and tracing ----------------------------------------------------------
inline constexpr const char kNoSpaceForImageCopy[] = "没有足够的空间保存图像的副本，矢量化没有执行。";
inline constexpr const char kReloadImageAfterVectorize[] = "在矢量化之后请重新载入你的图像文件。";
inline constexpr const char kVectorizeError[] = "矢量化错误。重新选择属性。";
inline constexpr const char kVectorizeNoMemory[] = "内存不足, 矢量化失败。";
inline constexpr const char kInternalErrorFormat[] = "内部错误 #%02d%s";  // number, then "!" or nothing
inline constexpr const char kVertexNoMemory[] = "内存分配错误";
inline constexpr const char kFirstPointExists[] = "第一点已存在";
inline constexpr const char kFirstPointMissing[] = "第一点不存在";
inline constexpr const char kProcessingError[] = "处理错误";
inline constexpr const char kDeletePointError[] = "删除点错误";

// ---- batch scripts and the batch run ------------------------------------------------
inline constexpr const char kMacroOpenError[] = "打开宏文件出错。";
inline constexpr const char kMacroSaveError[] = "打开宏文件出错。没有保存。";
// The kinds of source a batch run vectorises; a CAD drawing straightens lines.
inline constexpr const char kSourceMap[] = "地图";
inline constexpr const char kSourceCad[] = "CAD 图形";
inline constexpr const char kBatchProcessing[] = "当前处理进程...";
inline constexpr const char kBatchDoneFormat[] = "成功的处理 %d 个图像。 检查 %s 获得更多信息";
// The batch log ("batch.log"), piece by piece.
inline constexpr const char kLogImageCountFormat[] = "\n已矢量化文件总数: %d\n";
inline constexpr const char kLogStart[] = "\n开始矢量化 ";
inline constexpr const char kLogCannotOpen[] = "\n不能打开或处理 ";
inline constexpr const char kLogLineOn[] = " 在 ";
inline constexpr const char kLogLineDone[] = " 上的全部功能\n";
inline constexpr const char kLogLineRun[] = "执行 ";
inline constexpr const char kLogLineFailed[] = " 上失败\n";
inline constexpr const char kLogUnsupportedImage[] = "\n图像类型不支持批量矢量化: ";
inline constexpr const char kLogVectorizeError[] = "\n矢量化时发生错误 ";
inline constexpr const char kLogSaveError[] = "\n发生错误，保存矢量数据到 ";
inline constexpr const char kLogVectorized[] = " 已矢量化。 \n矢量数据已保存到 ";
inline constexpr const char kLogTimeNow[] = "\n当前时间是 ";

// ---- the command line ------------------------------------------------------------------
inline constexpr const char kMissingArguments[] = "错误: 缺少参数。";
inline constexpr const char kOutputIsInput[] = "输出文件不能是输入的图像: ";  // then the path
inline constexpr const char kOnlyGreyOrBilevel[] = "只能转换 8 位灰度图像和 1 位单色图像。";
// A window command whose pixel work takes 8-bit and 1-bit images only.
inline constexpr const char kOnlyEightBitImages[] = "这个命令只能用于 8 位图像和 1 位单色图像, 不能用于 16 位灰度图像。";
inline constexpr const char kAutoConvertError[] = "执行自动转换出错。";
inline constexpr const char kSaveVectorError[] = "保存矢量数据出错: ";  // then the path
inline constexpr const char kCommandLineUsage[] =
    "用法: qzn -i <扫描图像> -o <线文件.gen> [-c | -b]\n"
    "  -i, -r <文件>   输入图像 (TIFF、BMP、JPEG、PNG、GIF、RLC、raw)，8 位灰度或 1 位单色\n"
    "  -o, -v <文件>   输出文件: 不论扩展名是什么，都写成 ARC generate 文本\n"
    "  -c              提取中心线 (默认)\n"
    "  -b              提取轮廓线\n"
    "选项也可以用 '/' 开头。有空间参照的图像 (world 文件、控制点文件、MapInfo tab 文件、\n"
    "GeoTIFF) 输出地图坐标，其他图像输出像素坐标。\n";

}  // namespace qzn::res::text
