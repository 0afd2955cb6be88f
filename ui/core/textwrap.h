#pragma once
// Long messages broken into lines, as the desktop's message box breaks them:
// a question or a help text of one long line would otherwise make a box
// wider than a small screen.

#include <functional>
#include <string>
#include <string_view>

namespace qzn {

// The text with line breaks added so that no line is wider than maxWidth,
// as `width` measures a piece of text. Lines break after a blank (dropped
// at the break), between two Chinese characters, or between a Chinese
// character and a word; a closing mark (，。、；：？！ and closing brackets)
// stays with what it closes, and an opening bracket with what it opens. A
// word (a path, a number) wider than a line is broken where it must. The
// text's own line breaks stay.
std::string WrapText(std::string_view utf8, double maxWidth, const std::function<double(std::string_view)>& width);

}  // namespace qzn
