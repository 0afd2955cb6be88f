// Texts of the help: the help window's title and tabs, and what is said
// when the book cannot be shown. The book's own pages, their titles
// included, are in resources/help/.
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

// The book is not where the program looks for it ("%s": the places, one a
// line), or it is there but cannot be read ("%s": its path).
inline constexpr const char kHelpBookMissing[] = "找不到帮助文件。程序在以下位置查找:\n%s";
inline constexpr const char kHelpBookDamaged[] = "帮助文件已损坏, 无法显示:\n%s";

}  // namespace qzn::res::text
