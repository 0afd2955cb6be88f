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

// A page of the book (UTF-8 HTML) as the search reads it: every tag a
// blank, the five entities the page converter writes ("&amp;" and the
// like) as their characters, runs of white space one blank, with a blank
// at each end so that whole words can be matched at the edges. Made once a
// page: a search over the book then costs a scan of plain text, where the
// viewer's own engine decoded and stripped every page again for every
// entry of the contents.
std::string HelpPageSearchText(std::string_view html);

// Whether a page's search text holds the word: Latin letters in any case
// unless caseSensitive; with wholeWords only where blanks stand on both
// sides of it, as the viewer's "whole words" box finds one. Chinese has no
// case and no blanks: a Chinese word is found wherever it stands.
bool HelpPageHolds(std::string_view pageText, std::string_view word, bool caseSensitive, bool wholeWords);

}  // namespace qzn
