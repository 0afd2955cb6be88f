// Texts of the data model: lines, points, text blocks, annotations, layers
// and the polygon builder. See messages_common.h for the conventions.
#pragma once

namespace qzn::res::text {

// Line edits: the operation's name, a colon and "内存不足。".
inline constexpr const char kReplaceVertexNoMemory[] = "替换节点: 内存不足。";
inline constexpr const char kInsertPointNoMemory[] = "插入点: 内存不足。";
inline constexpr const char kSplitNoMemory[] = "分割: 内存不足。";
inline constexpr const char kCloseNoMemory[] = "关闭: 内存不足。";
inline constexpr const char kJoinNoMemory[] = "内存不足, 捕捉失败。";
inline constexpr const char kCopyLineNoMemory[] = "CopyFrom, 内存不足";

// Line lists
inline constexpr const char kLineFileUnreadable[] = "读取线文件失败。";
// Why a generate file was refused, shown under the import's read error:
// "%lld" the line number, "%s" its text.
inline constexpr const char kGenerateVertexCommaFormat[] = "第 %lld 行 “%s” 不是顶点的两个数 (x,y), 文件没有导入。";
inline constexpr const char kGenerateVertexFormat[] = "第 %lld 行 “%s” 不是顶点的两个数 (x y), 文件没有导入。";
inline constexpr const char kGenerateVertexOutsideFormat[] =
    "第 %lld 行 “%s”: 顶点不能换算为图像坐标, 或超出了像素的整数范围, 文件没有导入。";
inline constexpr const char kGenerateBadIdFormat[] = "第 %lld 行 “%s”: ID 不是有限的数, 文件没有导入。";
inline constexpr const char kGenerateEmpty[] = "文件是空的, 文件没有导入。";
// "%lld": the last line of the file.
inline constexpr const char kGenerateNoEndFormat[] = "文件在第 %lld 行之后结束, 缺少结尾的 END, 文件没有导入。";
inline constexpr const char kSnapLinesNoMemory[] = "内存不足。捕捉线段失败。";
inline constexpr const char kPolygonsNoMemory[] = "内存不足。生成多边形失败。";
inline constexpr const char kPolygonError[] = "多边形处理错误!";

// Layers
inline constexpr const char kLayerNameFormat[] = "图层%d";  // the name of a new layer
inline constexpr const char kDefaultLayerName[] = "默认值";
inline constexpr const char kUntitled[] = "无标题";  // a layer, or a window without a file
inline constexpr const char kCannotOpenFileStop[] = "不能打开文件。";
// A layer text file: the heading of a file that brought no layer (refused)
// or of one whose lines were passed over in part, then a line each ("%lld":
// the line number, "%s": its text), the lines after the count, and how many
// more were passed over.
inline constexpr const char kLayerFileNoLayer[] = "图层文件中没有一行能读作图层, 现有的图层没有改变。";
inline constexpr const char kLayerFileLinesPassedOver[] = "图层已经载入, 但图层文件中下列各行没有读作图层:";
inline constexpr const char kLayerLineFieldsFormat[] = "第 %lld 行 “%s”: 不能读作“名称 红 绿 蓝 宽度 单位”六项。";
inline constexpr const char kLayerLineWidthFormat[] =
    "第 %lld 行 “%s”: 宽度不是数, 或换算后超过 4095 像素, 不能作为图层的线宽。";
// "%lld": the first line, "%lld": how many lines, "%d": the count.
inline constexpr const char kLayerLinesAfterCountFormat[] =
    "第 %lld 行起的 %lld 行在第一行给出的层数 %d 之后, 没有读取。";
// "%lld": the line the file ends after, "%d": the count.
inline constexpr const char kLayerFileEndsFormat[] = "文件在第 %lld 行之后结束, 没有图层行 (第一行给出的层数是 %d)。";
inline constexpr const char kLayerLinesMoreFormat[] = "另有 %lld 行也没有读作图层。";

// Annotations
inline constexpr const char kNoteFileSaveError[] = "保存注释文件出错。";
inline constexpr const char kNoteFileReadError[] = "读取注释文件出错。";
inline constexpr const char kNoteFileInvalid[] = "无效的注释文件";
inline constexpr const char kNoteFileLosesCharacters[] = "注释文件不能保存下列注释中的这些字符, 文件中写成了 \"?\":";

// Characters a file of code page 936 cannot hold: under the writer's
// heading, a line a text ("%s": the text, then its lost characters), and
// how many more texts lose some ("%lld").
inline constexpr const char kLostCharactersLineFormat[] = "“%s”: %s";
inline constexpr const char kLostCharactersMoreFormat[] = "另有 %lld 个也是这样。";

// Text blocks
inline constexpr const char kDetectTextNoMemory[] = "DetectText: 内存不足, 不能继续。";
inline constexpr const char kTextBlockFileSaveError[] = "保存文本块文件出错。";
inline constexpr const char kTextBlockFileReadError[] = "读取文本块文件出错。";
inline constexpr const char kTextBlockFileInvalid[] = "无效的文本块文件。";

}  // namespace qzn::res::text
