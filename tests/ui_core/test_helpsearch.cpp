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
