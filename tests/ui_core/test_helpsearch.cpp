// The words the help's search looks for: what the user typed, cut at blanks
// and where Chinese meets Latin letters or digits; Chinese runs and Latin
// words with their punctuation stay whole.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ui/core/helpsearch.h"

using namespace qzn;

TEST(HelpSearchWords, CutAtBlanksAndWhereChineseMeetsLatin) {
  const struct {
    const char* typed;
    std::vector<std::string> words;
  } cases[] = {
      {"导出", {"导出"}},
      {"导出 shp", {"导出", "shp"}},
      {"  导出\tshp  ", {"导出", "shp"}},
      {"导出\xE3\x80\x80shp", {"导出", "shp"}},  // the ideographic space
      {"导入DXF", {"导入", "DXF"}},
      {"生成DEM文件", {"生成", "DEM", "文件"}},
      {"3D视图", {"3D", "视图"}},
      {"四个控制点", {"四个控制点"}},
      {"qzn -i", {"qzn", "-i"}},
      {"Ctrl+O", {"Ctrl+O"}},
      {"输出矢量(E)...", {"输出矢量(E)..."}},
      {"24 位 RGB -> 调色板", {"24", "位", "RGB", "->", "调色板"}},
      {"DXF dxf DXF", {"DXF", "dxf"}},
      {"", {}},
      {"   ", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(HelpSearchWords(c.typed), c.words) << c.typed;
}

// A page as the search reads it: tags are blanks, so a word broken by the
// line-break tags between Chinese characters is only found in the page's
// hidden search text, which holds it whole; entities are their characters;
// Latin letters match in any case unless asked; whole words need blanks.
TEST(HelpPageSearch, TagsAreBlanksAndWordsAreFoundAsTheBoxesSay) {
  const std::string page = HelpPageSearchText(
      "<html><head><title>输出矢量</title></head><body><h1>输<wbr>出</h1>"
      "<p>选择 <strong>ArcView (*.shp)</strong> &amp; DXF&lt;R12&gt;</p>"
      "<searchtext> 输出矢量 导出 shp </searchtext></body></html>");
  const struct {
    const char* word;
    bool caseSensitive, wholeWords, found;
  } cases[] = {
      {"输出矢量", false, false, true},  // the title, and the search text
      {"导出", false, false, true},
      {"ARCVIEW", false, false, true},
      {"ARCVIEW", true, false, false},
      {"ArcView", true, false, true},
      {"& DXF<R12>", false, false, true},
      {"amp", false, false, false},
      {"shp", false, true, true},   // " shp " in the search text
      {"sh", false, true, false},
      {"sh", false, false, true},
      {"输 出", false, false, true},  // the heading's tag is a blank
      {"wbr", false, false, false},
      {"   ", false, false, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(HelpPageHolds(page, c.word, c.caseSensitive, c.wholeWords), c.found)
        << c.word << (c.caseSensitive ? " case" : "") << (c.wholeWords ? " whole" : "");
}
