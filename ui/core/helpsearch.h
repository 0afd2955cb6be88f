// What the help's search looks for when the user types several words, or
// Chinese and Latin run together ("导出 shp", "导入DXF", "生成DEM"): the
// toolkit's viewer finds a page only where the whole text typed stands as
// one run of characters, so it found none of these. The help window finds
// the pages that hold every word (ui/help.cpp), each word as the viewer
// finds one.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace qzn {

// The words of a search: what the user typed cut at blanks (ASCII and the
// ideographic space) and between a Latin letter or digit and a character
// beyond ASCII (Chinese), in the order typed, each once. A Chinese run
// stays whole: it has no blanks to cut at ("四个控制点" is one word).
std::vector<std::string> HelpSearchWords(std::string_view typed);

}  // namespace qzn
