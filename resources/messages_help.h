// Texts of the help: the help window's title and tabs, the titles of the
// book's pages as its contents list them, and what is said when the book
// cannot be shown.
#pragma once

namespace qzn::res::text {

// The book's own title (the search's choice of books) and the window's,
// "%s" standing for the title of the page shown.
inline constexpr const char kHelpBookTitle[] = "QZN 帮助";
inline constexpr const char kHelpWindowTitle[] = "QZN 帮助 - %s";
// The tabs beside the pages.
inline constexpr const char kHelpTabContents[] = "目录";
inline constexpr const char kHelpTabIndex[] = "索引";
inline constexpr const char kHelpTabSearch[] = "搜索";

// The pages, in the order of the contents.
inline constexpr const char kHelpPageWindow[] = "主窗口";
inline constexpr const char kHelpPageViewCommands[] = "菜单命令";
inline constexpr const char kHelpPageEditTools[] = "编辑工具";
inline constexpr const char kHelpPageDialogs[] = "选项对话框";
inline constexpr const char kHelpPageShortcuts[] = "快捷键";
inline constexpr const char kHelpPageImageFiles[] = "图像文件";
inline constexpr const char kHelpPageScanning[] = "扫描";
inline constexpr const char kHelpPageProjectFile[] = "方案文件";
inline constexpr const char kHelpPageRasterOps[] = "二值化、细化、滤波和颜色分类";
inline constexpr const char kHelpPageImageGeometry[] = "图像几何与合成";
inline constexpr const char kHelpPageCommands[] = "图像命令、矢量命令和批处理";
inline constexpr const char kHelpPageLineOperations[] = "线段操作";
inline constexpr const char kHelpPageLineTracking[] = "半自动线追踪";
inline constexpr const char kHelpPageOcr[] = "地图文字识别 (OCR)";
inline constexpr const char kHelpPageGeoreference[] = "地理参考";
inline constexpr const char kHelpPageProjections[] = "地图投影";
inline constexpr const char kHelpPageVectorExport[] = "输出矢量";
inline constexpr const char kHelpPageVectorImport[] = "输入矢量";
inline constexpr const char kHelpPagePrinting[] = "复制、保存和打印";
inline constexpr const char kHelpPageTerrain[] = "高程网格、DEM 和 3D 模型";
inline constexpr const char kHelpPage3DView[] = "3D 窗口";
inline constexpr const char kHelpPageCommandLine[] = "命令行";

// The book is not where the program looks for it ("%s": the places, one a
// line), or it is there but cannot be read ("%s": its path).
inline constexpr const char kHelpBookMissing[] = "找不到帮助文件。程序在以下位置查找:\n%s";
inline constexpr const char kHelpBookDamaged[] = "帮助文件已损坏, 无法显示:\n%s";

}  // namespace qzn::res::text
